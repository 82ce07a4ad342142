/*
 * Checks image correction done in the caller's own buffer: the preset entry against the explicit
 * parameter entry, 16-bit samples, and images that are refused. Each test builds pixels with photo
 * and wraps them in an LMVIMAGE, which only points at the vector, so the library's writes show up
 * in the vector itself. The results are therefore compared with a copy or with source values taken
 * before the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "LumoraPro.h"

namespace {

// A dark, photograph-like picture: gradients with fine grain (a flat synthetic gradient is
// taken for clip art and refused).
std::vector<uint8_t> photo(int w, int h) {
    std::vector<uint8_t> px(w * h * 3);
    // The fixed seed makes repeated calls of one size return identical pixels.
    std::mt19937 rng(5);
    std::normal_distribution<float> grain(0.0f, 6.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(y * w + x) * 3];
            const float base[3] = {40.0f + (x * 120.0f) / w, 30.0f + (y * 100.0f) / h,
                                   20.0f + ((x + y) * 60.0f) / (w + h)};
            // Grain can push a dark level below 0, and converting a negative float to uint8_t is
            // undefined, so the clamp has to come before the cast.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(std::clamp(base[c] + grain(rng), 0.0f, 255.0f));
        }
    return px;
}

TEST(AutoCorrect, PresetEqualsSetParamThenAutoCorrect) {
    const int W = 160, H = 120;
    auto a = photo(W, H), b = a, original = a;
    LMVIMAGE ia{W, H, W * 3, LMV_FMT_RGB8, a.data()}, ib{W, H, W * 3, LMV_FMT_RGB8, b.data()};
    const int ra = LMV_AutoCorrectPreset(&ia, nullptr, 2, -1, nullptr, 0, nullptr, nullptr);
    LMVPARAM p;
    LMV_SetParam(&p, 2);
    const int rb = LMV_AutoCorrect(&ib, nullptr, &p, -1, nullptr, 0, nullptr, nullptr, 0);
    EXPECT_EQ(ra, rb);
    EXPECT_GE(ra, 0);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, original);  // a dark photograph is corrected
}

TEST(AutoCorrect, SixteenBitKeepsLowBytes) {
    const int W = 96, H = 64;
    auto eight = photo(W, H);
    std::vector<uint16_t> deep(W * H * 4);
    // Level 0x64 becomes 0x6437. The low byte and the alpha value are markers that must survive
    // while the high colour bytes change.
    for (int i = 0; i < W * H; ++i) {
        for (int c = 0; c < 3; ++c)
            deep[i * 4 + c] = static_cast<uint16_t>(eight[i * 3 + c] << 8 | 0x37);
        deep[i * 4 + 3] = 0xBEEF;
    }
    LMVIMAGE image{W, H, W * 8, LMV_FMT_RGBA16, deep.data()};
    LMVPARAM p;
    LMV_SetParam(&p, 7);
    ASSERT_GE(LMV_AutoCorrect(&image, nullptr, &p, -1, nullptr, 0, nullptr, nullptr, 0), 0);
    bool changed = false;
    for (int i = 0; i < W * H; ++i) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(deep[i * 4 + c] & 0xFF, 0x37);
            changed |= (deep[i * 4 + c] >> 8) != eight[i * 3 + c];
        }
        EXPECT_EQ(deep[i * 4 + 3], 0xBEEF);
    }
    EXPECT_TRUE(changed);
}

TEST(AutoCorrect, RefusedAndBadImages) {
    auto px = photo(20, 2000);
    auto original = px;
    LMVIMAGE thin{20, 2000, 60, LMV_FMT_RGB8, px.data()};
    LMVPARAM p;
    LMV_SetParam(&p, 7);
    const int r = LMV_AutoCorrect(&thin, nullptr, &p, -1, nullptr, 0, nullptr, nullptr, 0);
    EXPECT_NE(r, 0);
    // The code sits in bits 8 to 15 of the result, hence the shift before the comparison.
    EXPECT_EQ((r >> 8) & 0xFF, 6);
    EXPECT_EQ(px, original);
    EXPECT_EQ(LMV_AutoCorrect(nullptr, nullptr, &p, -1, nullptr, 0, nullptr, nullptr, 0),
              LMV_ERR_IMAGE);
    // The small views reuse px: 20 rows of 60 bytes fit easily into its 120000.
    LMVIMAGE bad{20, 20, 60, 9, px.data()};
    EXPECT_EQ(LMV_AutoCorrect(&bad, nullptr, &p, -1, nullptr, 0, nullptr, nullptr, 0),
              LMV_ERR_FORMAT);
    LMVIMAGE ok{20, 20, 60, LMV_FMT_RGB8, px.data()};
    // A nonzero answer from the callback stops the call.
    auto cancelAtOnce = [](int) { return 1; };
    EXPECT_EQ(LMV_AutoCorrect(&ok, nullptr, &p, -1, nullptr, 0, cancelAtOnce, nullptr, 0),
              LMV_ERR_CANCELLED);
}

}  // namespace
