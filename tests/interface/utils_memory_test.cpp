// Shortage of memory inside the image utilities: a negative status, the caller's pixels as
// they were. Run in a child process whose address space is capped (not under AddressSanitizer,
// which needs far more address space than any cap allows).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "../support/address_space_cap.h"
#include "LumoraPro.h"

namespace {

using test_support::capAddressSpace;
using test_support::kSanitized;

// Runs `call` under the cap; the child exits 0 when the status is LMV_ERR_NO_MEMORY and the
// bytes are unchanged.
// Caps in kilobytes: one that refuses the first working image, one that lets the first ones
// through and refuses a later one.
void expectRefusedUnchanged(std::vector<uint8_t>& bytes, const std::function<int()>& call,
                            std::initializer_list<size_t> sparesKB) {
    for (size_t spareKB : sparesKB) {
        const size_t spare = spareKB << 10;
        EXPECT_EXIT(
            {
                const std::vector<uint8_t> before = bytes;
                capAddressSpace(spare);
                const int status = call();
                std::_Exit(status == LMV_ERR_NO_MEMORY && bytes == before ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << "spare " << (spare >> 10) << " KB";
    }
}

TEST(UtilsMemoryDeathTest, ShortageLeavesPixelsUnchanged) {
    if (kSanitized) GTEST_SKIP() << "address-space cap is incompatible with the sanitizer";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int w = 3000, h = 2000;
    std::vector<uint8_t> src(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 31);
    std::vector<uint8_t> dst(static_cast<size_t>(2 * w) * 2 * h * 3, 7);

    LMVIMAGE in{w, h, w * 3, LMV_FMT_RGB8, src.data()};
    LMVIMAGE out{2 * w, 2 * h, 2 * w * 3, LMV_FMT_RGB8, dst.data()};
    // The 8-bit resize reads and writes the caller's pixels in place: its one large scratch is
    // the source's rows resampled across (36 MB here), made before it writes.
    expectRefusedUnchanged(dst, [&] { return LMV_Resize(&in, &out); }, {16 << 10, 30 << 10});

    std::vector<uint8_t> src16(static_cast<size_t>(w) * h * 6, 3);
    LMVIMAGE in16{w, h, w * 6, LMV_FMT_RGB16, src16.data()};
    std::vector<uint8_t> dst16(static_cast<size_t>(w) * h * 6, 9);
    LMVIMAGE out16{w, h, w * 6, LMV_FMT_RGB16, dst16.data()};
    expectRefusedUnchanged(dst16, [&] { return LMV_Resize(&in16, &out16); }, {16 << 10, 60 << 10});

    // 8-bit sharpening takes one scratch band of about 512 KB per worker, all before it writes;
    // a cap below one band refuses it whatever the number of cores.
    expectRefusedUnchanged(src, [&] { return LMV_Sharpen(&in, 100, 0, 2.0f); }, {0, 256});
    expectRefusedUnchanged(src16, [&] { return LMV_Sharpen(&in16, 100, 0, 2.0f); },
                           {16 << 10, 60 << 10});
    expectRefusedUnchanged(src,
                           [&] {
                               LMVIMAGE turned = in;
                               const int status = LMV_TransposeExif(&turned, 6);
                               return std::memcmp(&turned, &in, sizeof in) == 0 ? status : 0;
                           },
                           {16 << 10, 30 << 10});
}

}  // namespace
