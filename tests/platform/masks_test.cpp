// Layer masks: primitives, unit canvases, full masks, the weighted blend and face-mesh masks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FaceMeshMask.h"
#include "LayerMasks.h"

namespace {

// Releases with std::free, which must match how the mask functions allocate; the default deleter
// would call delete on this memory. unique_ptr skips the deleter for null, so a failed allocation
// can be wrapped and then tested with ASSERT_TRUE.
struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

LMVMask makeMask(int type, float w, float h, float feather = 0, float transparency = 0,
                 bool invert = false) {
    LMVMask m;
    // Has to come before the assignments. It zeroes the fields that no argument covers, so a test
    // that needs one of those sets it afterwards on the returned copy.
    std::memset(&m, 0, sizeof m);
    m.type = type;
    m.centerX = m.centerY = 0.5f;
    m.width = w;
    m.height = h;
    m.feather = feather;
    m.transparency = transparency;
    m.invert = invert;
    return m;
}

// Describes interleaved pixels without copying them. The record only points into the caller's
// vector, so the vector must outlive the call that uses it and must not be resized meanwhile.
LMVImageTransfer image(void* pixels, int width, int height, int samples, bool is16) {
    LMVImageTransfer t;
    std::memset(&t, 0, sizeof t);
    t.format = is16 ? 1 : 0;
    t.width = width;
    t.height = height;
    // Three samples at 8 bits give 3 bytes per pixel, four samples at 16 bits give 8. Rows are
    // packed, so the stride follows directly with no padding.
    t.bytesPerPixel = samples * (is16 ? 2 : 1);
    t.stride = width * t.bytesPerPixel;
    t.hasAlpha = samples == 4;
    uint8_t* p = static_cast<uint8_t*>(pixels);
    // The three pointers address the first three samples of pixel 0, at byte offsets 0, 1, 2 or,
    // for 16 bits, 0, 2, 4. A fourth sample gets no pointer and is announced only through
    // hasAlpha.
    t.data[0] = p;
    t.data[1] = p + (is16 ? 2 : 1);
    t.data[2] = p + (is16 ? 4 : 2);
    return t;
}

LMVImageTransfer maskImage(void* pixels, int width, int height, bool is16) {
    LMVImageTransfer t = image(pixels, width, height, 1, is16);
    return t;
}

}  // namespace

TEST(MasksPrimitive, ShapesInvertAndTransparency) {
    const int N = 256;
    const struct {
        // The expected partial values are truncated, not rounded: transparency 0.25 gives 0.75 *
        // 255 = 191.25, so 191, and 0.25 * 255 = 63.75, so 63.
        LMVMask mask;
        int centre;
        int corner;
        // topRow and bottomRow are read in the last column, so together with corner they also show
        // whether a row is filled right up to its end.
        int topRow;
        int bottomRow;
    } cases[] = {
        {makeMask(MASK_ALL, 1, 1), 255, 255, 255, 255},
        {makeMask(MASK_ALL, 1, 1, 0, 0.25f), 191, 191, 191, 191},
        {makeMask(MASK_ALL, 1, 1, 0, 0.25f, true), 255, 255, 255, 255},
        // Radial: 0 is the full effect; transparency moves toward 255 because the blend flips
        // the radial invert flag.
        {makeMask(MASK_RADIAL, 0.5f, 0.5f), 0, 255, 255, 255},
        {makeMask(MASK_RADIAL, 0.5f, 0.5f, 0, 0.5f), 127, 255, 255, 255},
        {makeMask(MASK_RADIAL, 0.5f, 0.5f, 0, 0.5f, true), 0, 127, 127, 127},
        // Top: 255 above the gradient, c = 1.5 for aspect 1 so h = 1/6: start row 85.
        {makeMask(MASK_TOP, 0.5f, 0.25f), 0, 255, 255, 0},
        {makeMask(MASK_TOP, 0.5f, 0.25f, 0, 0.25f, true), 63, 255, 255, 63},
        // Bottom: end row floor((1/6 + 0.5) * 256) = 170.
        {makeMask(MASK_BOTTOM, 0.5f, 0.25f), 0, 0, 0, 255},
        {makeMask(MASK_ROUNDRECT, 0.5f, 0.5f), 0, 255, 255, 255},
    };
    for (const auto& c : cases) {
        float scale = 0;
        Buffer p(allocPrimitiveMask(&c.mask, 1.0f, &scale, N));
        // Stops the test on null, because the lines below read through the pointer.
        ASSERT_TRUE(p);
        const uint8_t* v = p.get();
        const std::string what = "type " + std::to_string(c.mask.type) + " transparency " +
                                 std::to_string(c.mask.transparency) + " invert " +
                                 std::to_string(c.mask.invert);
        EXPECT_EQ(v[128 * N + 128], c.centre) << what;
        EXPECT_EQ(v[0], c.corner) << what;
        EXPECT_EQ(v[N - 1], c.topRow) << what;
        EXPECT_EQ(v[(N - 1) * N + N - 1], c.bottomRow) << what;
    }
    // Rows of a gradient hold one value in every column, the last included.
    LMVMask top = makeMask(MASK_TOP, 0.5f, 0.25f, 0.3f);
    float scale = 0;
    Buffer p(allocPrimitiveMask(&top, 1.0f, &scale, N));
    EXPECT_FLOAT_EQ(scale, 1.5f);
    // With c = 1.5 the gradient starts at row floor((0.5 - 1/6) * 256) = 85. Row 84 lies above it
    // and row 85 is its first row, still at 255; by row 100 the feather must have brought the
    // value strictly between the two ends.
    EXPECT_EQ(p.get()[84 * N + N - 1], 255);
    EXPECT_EQ(p.get()[85 * N], 255);
    for (int row = 85; row < N; ++row)
        for (int col = 1; col < N; ++col)
            ASSERT_EQ(p.get()[row * N + col], p.get()[row * N]) << row;
    EXPECT_LT(p.get()[100 * N], 255);
    EXPECT_GT(p.get()[100 * N], 0);
}

TEST(MasksPrimitive, RadialFeatherAndDegenerateSides) {
    const int N = 128;
    float scale = 0;
    LMVMask hard = makeMask(MASK_RADIAL, 0.6f, 0.6f, 0);
    LMVMask soft = makeMask(MASK_RADIAL, 0.6f, 0.6f, 1);
    Buffer h(allocPrimitiveMask(&hard, 1.0f, &scale, N));
    EXPECT_FLOAT_EQ(scale, 1.0f);  // c = 0.9 stays 1
    Buffer s(allocPrimitiveMask(&soft, 1.0f, &scale, N));
    // Both pointers address the middle row, 64, inside buffers still owned by h and s. The loop
    // walks from the centre to the right edge and stops one column early because it also reads col
    // + 1.
    const uint8_t* hr = h.get() + 64 * N;
    const uint8_t* sr = s.get() + 64 * N;
    int steps = 0;
    for (int col = 64; col < N - 1; ++col) {
        EXPECT_TRUE(hr[col] == 0 || hr[col] == 255) << col;
        EXPECT_LE(sr[col], sr[col + 1]) << col;
        // Counts the places where the feathered edge changes value. Monotone growth alone would
        // also accept a single hard step; more than 20 changes prove a real ramp.
        steps += sr[col] != sr[col + 1];
    }
    EXPECT_GT(steps, 20);
    EXPECT_EQ(sr[64], 0);

    // A zero side is kept to at least a pixel: finite work, a thin sliver of effect.
    for (auto wh : {std::make_pair(0.5f, 0.0f), std::make_pair(0.0f, 0.5f),
                    std::make_pair(0.0f, 0.0f), std::make_pair(1e-30f, 0.9f)}) {
        LMVMask thin = makeMask(MASK_RADIAL, wh.first, wh.second, 0.5f);
        Buffer t(allocPrimitiveMask(&thin, 1.0f, &scale, 1024));
        ASSERT_TRUE(t) << wh.first << " " << wh.second;
        // The corner must stay outside the effect, which for a radial mask means 255, however
        // small the sides become.
        EXPECT_EQ(t.get()[0], 255);
    }
}

TEST(MasksUnit, CentreFlipsAndQuarterTurns) {
    const int N = 128;
    LMVMask m = makeMask(MASK_RADIAL, 0.2f, 0.2f);
    m.centerX = 0.25f;
    m.centerY = 0.75f;  // measured upward: the core lies in the upper half of the rows
    float scale = 0;
    Buffer prim(allocPrimitiveMask(&m, 1.0f, &scale, N));
    int w = 0, h = 0;
    // The primitive does not have to be rebuilt for each placement: the same prim buffer serves
    // the plain, flipped and turned canvases, and only the crop settings differ.
    Buffer unit(allocUnitMask(&m, prim.get(), 1.0f, scale, nullptr, &w, &h, N, 2));
    ASSERT_TRUE(unit);
    EXPECT_EQ(w, N);
    EXPECT_EQ(h, N);
    // Centre (0.25, 0.75) lands on column 0.25 * 128 = 32 and row (1 - 0.75) * 128 = 32. The
    // diagonally opposite point (96, 96) must be untouched.
    EXPECT_EQ(unit.get()[32 * N + 32], 0);
    EXPECT_EQ(unit.get()[96 * N + 96], 255);

    LMVCropSettings crop;
    std::memset(&crop, 0, sizeof crop);
    crop.bFlipX = true;
    Buffer flipped(allocUnitMask(&m, prim.get(), 1.0f, scale, &crop, &w, &h, N, 2));
    // Mirroring moves column 32 to 128 - 32 = 96 and leaves the row alone, so the old position now
    // reads 255.
    EXPECT_EQ(flipped.get()[32 * N + 96], 0);
    EXPECT_EQ(flipped.get()[32 * N + 32], 255);

    // The flip is cleared first so that the turn is tested alone.
    crop.bFlipX = false;
    crop.crop_alpha = 90;
    Buffer turned(allocUnitMask(&m, prim.get(), 1.0f, scale, &crop, &w, &h, N, 2));
    // A crop_alpha of 90 takes the core from the upper left to the lower left, row 96 and column
    // 32, which is counterclockwise as the rows are displayed.
    EXPECT_EQ(turned.get()[96 * N + 32], 0);
    EXPECT_EQ(turned.get()[32 * N + 32], 255);

    // A quarter turn swaps the sides of a wide canvas.
    LMVMask all = makeMask(MASK_ALL, 1, 1);
    Buffer allPrim(allocPrimitiveMask(&all, 2.0f, &scale, 64));
    Buffer plain(allocUnitMask(&all, allPrim.get(), 2.0f, scale, nullptr, &w, &h, 64, 2));
    // The size argument is the canvas height and the aspect gives the width: 64 * 2.0 = 128. The
    // crop passed below still carries the quarter turn.
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 64);
    Buffer swapped(allocUnitMask(&all, allPrim.get(), 2.0f, scale, &crop, &w, &h, 64, 2));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 128);
    // Checks every pixel, since a turned canvas that was sampled with the unswapped sides would
    // leave uncovered strips at two edges.
    for (int k = 0; k < w * h; ++k) ASSERT_EQ(swapped.get()[k], 255) << k;

    // The bottom gradient's canvas starts at 0 outside the drawn primitive.
    LMVMask bottom = makeMask(MASK_BOTTOM, 1, 0.25f);
    Buffer bp(allocPrimitiveMask(&bottom, 1.0f, &scale, 64));
    Buffer bu(allocUnitMask(&bottom, bp.get(), 1.0f, scale, nullptr, &w, &h, 64, 2));
    EXPECT_EQ(bu.get()[2 * 64 + 32], 0);
    EXPECT_EQ(bu.get()[61 * 64 + 32], 255);
}

TEST(MasksFull, CropRectangleAndDepth) {
    // The unit mask is 255 throughout, so any 0 in the results below comes from the crop rectangle
    // and not from the mask itself.
    std::vector<uint8_t> unit(16 * 16, 255);
    int stride = 0;
    Buffer full(
        allocFullMask(40, 20, nullptr, nullptr, unit.data(), 16, 16, &stride, nullptr, false));
    ASSERT_TRUE(full);
    EXPECT_EQ(stride, 40);
    for (int k = 0; k < 40 * 20; ++k) ASSERT_EQ(full.get()[k], 255);
    Buffer deep(
        allocFullMask(40, 20, nullptr, nullptr, unit.data(), 16, 16, &stride, nullptr, true));
    EXPECT_EQ(stride, 80);
    // The stride is in bytes but this index is in 16-bit samples. Full 8-bit 255 must widen to
    // 65535, not to 255 * 256 = 65280.
    EXPECT_EQ(reinterpret_cast<uint16_t*>(deep.get())[40 * 20 - 1], 65535);

    // The crop's left half; its centre y counts from the top, so 0.75 is the bottom rows.
    LMVCropSettings crop;
    std::memset(&crop, 0, sizeof crop);
    crop.crop_center_x = 0.25f;
    crop.crop_center_y = 0.75f;
    crop.crop_w = 0.5f;
    crop.crop_h = 0.5f;
    Buffer cropped(
        allocFullMask(40, 20, &crop, nullptr, unit.data(), 16, 16, &stride, nullptr, false));
    const uint8_t* c = cropped.get();
    // The rectangle covers columns 0 to 19 and rows 10 to 19 of the 40 by 20 image. Row 15, column
    // 5 is inside, column 30 is too far right and row 2 is too high.
    EXPECT_EQ(c[15 * 40 + 5], 255);
    EXPECT_EQ(c[15 * 40 + 30], 0);
    EXPECT_EQ(c[2 * 40 + 5], 0);
    crop.bFlipX = true;
    Buffer mirrored(
        allocFullMask(40, 20, &crop, nullptr, unit.data(), 16, 16, &stride, nullptr, false));
    // The flip mirrors the rectangle to columns 20 to 39, so the two probes in row 15 exchange
    // their values.
    EXPECT_EQ(mirrored.get()[15 * 40 + 30], 255);
    EXPECT_EQ(mirrored.get()[15 * 40 + 5], 0);
}

TEST(MasksBlend, ThreadSplit) {
    const std::vector<BlendSlice> s2000 = blendSlices(2000);
    ASSERT_EQ(s2000.size(), 7u);
    for (int k = 0; k < 6; ++k) {
        // 2000 rows in seven slices give 2000 / 7 = 285 rows each by integer division. The last
        // slice takes the remainder, 2000 - 6 * 285 = 290, so no row is lost.
        EXPECT_EQ(s2000[k].first, k * 285);
        EXPECT_EQ(s2000[k].count, 285);
    }
    EXPECT_EQ(s2000[6].first, 1710);
    EXPECT_EQ(s2000[6].count, 290);
    EXPECT_EQ(blendSlices(100).size(), 1u);
    EXPECT_EQ(blendSlices(100)[0].count, 100);
    EXPECT_EQ(blendSlices(5000).size(), 8u);
    EXPECT_EQ(blendSlices(5000)[7].count, 5000 - 7 * 625);
    EXPECT_TRUE(blendSlices(0).empty());
}

TEST(MasksBlend, PercentAndMasks) {
    // Percent without a mask: the destination keeps percent % of itself.
    std::vector<uint8_t> src = {200, 100, 0, 9}, dst = {0, 100, 200, 77};
    // At 100 percent the source weight is 0, and the destination must survive exactly. That rests
    // on the added 255: (65535 * 200 + 255) >> 16 is 200, while without it the result would be
    // 199.
    EXPECT_TRUE(DoBlend(image(src.data(), 1, 1, 4, false), image(dst.data(), 1, 1, 4, false), 100,
                        nullptr, false));
    EXPECT_EQ(dst, (std::vector<uint8_t>{0, 100, 200, 77}));
    DoBlend(image(src.data(), 1, 1, 4, false), image(dst.data(), 1, 1, 4, false), 30, nullptr,
            false);
    // Integer division makes this 65535 - 19660 = 45875. For dst[0] that gives (45875 * 200 + 255)
    // >> 16 = 140, and for dst[2] the remaining 19660 gives 60.
    const unsigned w = 65535 - 30 * 65535 / 100;
    EXPECT_EQ(dst[0], (w * 200 + (65535 - w) * 0 + 255) >> 16);
    EXPECT_EQ(dst[2], (w * 0 + (65535 - w) * 200 + 255) >> 16);
    EXPECT_NEAR(dst[0], 140, 1);
    // The source alpha is 9, so an unchanged 77 shows that the blend leaves the fourth sample
    // alone.
    EXPECT_EQ(dst[3], 77);

    // 16 bits: the same weight, no rounding term.
    std::vector<uint16_t> s16 = {60000, 1000, 0}, d16 = {0, 1000, 60000};
    DoBlend(image(s16.data(), 1, 1, 3, true), image(d16.data(), 1, 1, 3, true), 30, nullptr, false);
    // Without a rounding term the products truncate: 45875 * 60000 >> 16 is 41999 and 19660 *
    // 60000 >> 16 is 17999.
    EXPECT_EQ(d16[0], (uint64_t(w) * 60000) >> 16);
    EXPECT_EQ(d16[2], (uint64_t(65535 - w) * 60000) >> 16);

    // An 8-bit mask is x256, XOR 65535 for invert; a 16-bit mask is taken as it is.
    std::vector<uint8_t> s8(2 * 3, 255), d8(2 * 3, 0);
    std::vector<uint8_t> m8 = {255, 0};
    LMVImageTransfer mask8 = maskImage(m8.data(), 2, 1, false);
    DoBlend(image(s8.data(), 2, 1, 3, false), image(d8.data(), 2, 1, 3, false), 100, &mask8, false);
    // A full 8-bit mask weighs 255 * 256 = 65280, short of 65535, so white over black ends at 254.
    // With a mask, 100 percent lets the source through at mask weight, whereas without one it
    // keeps the destination.
    EXPECT_EQ(d8[0], (65280u * 255 + 255) >> 16);
    EXPECT_EQ(d8[3], 0);
    // DoBlend writes into the destination, so it is reset before the inverted run.
    std::fill(d8.begin(), d8.end(), 0);
    DoBlend(image(s8.data(), 2, 1, 3, false), image(d8.data(), 2, 1, 3, false), 100, &mask8, true);
    // Inverting turns 65280 into 255, which is too small to lift black: (255 * 255 + 255) >> 16 is
    // 0. A mask value of 0 becomes 65535 and yields the full 255.
    EXPECT_EQ(d8[0], (255u * 255 + 255) >> 16);
    EXPECT_EQ(d8[3], 255);
    std::vector<uint16_t> m16 = {65535, 16384};
    LMVImageTransfer mask16 = maskImage(m16.data(), 2, 1, true);
    std::vector<uint16_t> ss(6, 65535), dd(6, 0);
    DoBlend(image(ss.data(), 2, 1, 3, true), image(dd.data(), 2, 1, 3, true), 100, &mask16, false);
    // Even the largest 16-bit weight truncates to 65534 here; the second pixel gives 16384 * 65535
    // >> 16 = 16383.
    EXPECT_EQ(dd[0], (65535ull * 65535) >> 16);
    EXPECT_EQ(dd[3], (16384ull * 65535) >> 16);

    // Records that do not fit are refused and nothing changes.
    std::vector<uint8_t> small = {1};
    LMVImageTransfer tooSmall = maskImage(small.data(), 1, 1, false);
    std::vector<uint8_t> before = d8;
    EXPECT_FALSE(DoBlend(image(s8.data(), 2, 1, 3, false), image(d8.data(), 2, 1, 3, false), 100,
                         &tooSmall, false));
    // Here the source has one pixel and the destination two. Like the undersized mask above, this
    // must be detected before the first write, which the comparison with the saved copy confirms.
    EXPECT_FALSE(DoBlend(image(s8.data(), 1, 1, 3, false), image(d8.data(), 2, 1, 3, false), 50,
                         nullptr, false));
    EXPECT_EQ(d8, before);
}

TEST(MasksBlend, ManyRowsOnSeveralThreads) {
    const int width = 3, height = 2000;
    std::vector<uint8_t> src(width * height * 3), dst(width * height * 3), mask(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each row gets its own weight. A thread that started on the wrong mask, source or
            // destination row would produce neighbouring values that the row-by-row check catches.
            mask[y * width + x] = uint8_t(y % 256);
            for (int c = 0; c < 3; ++c) {
                src[(y * width + x) * 3 + c] = 250;
                dst[(y * width + x) * 3 + c] = 10;
            }
        }
    LMVImageTransfer m = maskImage(mask.data(), width, height, false);
    ASSERT_TRUE(DoBlend(image(src.data(), width, height, 3, false),
                        image(dst.data(), width, height, 3, false), 100, &m, false));
    for (int y = 0; y < height; ++y) {
        // The x256 weight of an 8-bit mask: row 128 gives 32768, so the result is (32768 * 250 +
        // 32767 * 10 + 255) >> 16 = 130.
        const unsigned w = (y % 256) * 256u;
        ASSERT_EQ(dst[(y * width + 2) * 3 + 1], (w * 250 + (65535 - w) * 10 + 255) >> 16) << y;
    }
}

TEST(MasksFaceMesh, MaskFromLandmarks) {
    std::vector<float> mesh(FACEMESH_LANDMARKS * 3, 0.5f);
    auto set = [&](int k, float x, float y, float z) {
        mesh[3 * k] = x;
        mesh[3 * k + 1] = y;
        mesh[3 * k + 2] = z;
    };
    // Puts a group of landmarks at the centre with depth 0, in place of the initial depth 0.5.
    // Landmarks 127 and 356 are in this list too, so their own positions have to be set after the
    // loop.
    for (int k : {127, 143, 154, 6, 463, 380, 249, 446, 265, 356}) set(k, 0.5f, 0.5f, 0);
    set(127, 0.3f, 0.5f, 0);
    set(356, 0.7f, 0.5f, 0);
    set(10, 0.5f, 0.2f, 0.1f);
    set(6, 0.5f, 0.5f, 0);
    set(152, 0.5f, 0.8f, 0);
    set(199, 0.5f, 0.75f, 0.1f);  // depth equal to landmark 10
    set(5, 0.5f, 0.6f, 0);
    set(33, 0.4f, 0.45f, 0);
    set(263, 0.6f, 0.45f, 0);
    LMVMask m;
    lmvmaskFromFaceFeacemesh(&m, mesh.data(), 50);
    EXPECT_EQ(m.type, MASK_RADIAL);
    // Landmarks 127 and 356 lie 0.4 apart, giving a width of 0.5; landmarks 10 and 152 lie 0.6
    // apart, giving a height of 0.66.
    EXPECT_NEAR(m.width, 1.25f * 0.4f, 1e-6);
    EXPECT_NEAR(m.centerX, 0.5f, 1e-6);
    EXPECT_NEAR(m.height, 1.1f * 0.6f, 1e-6);
    EXPECT_NEAR(m.centerY, 0.4f, 1e-6);
    EXPECT_NEAR(m.angle, 0, 1e-6);
    EXPECT_NEAR(m.feather, 0.6f, 1e-6);
    EXPECT_FALSE(m.invert);
    set(263, 0.6f, 0.65f, 0);
    lmvmaskFromFaceFeacemesh(&m, mesh.data(), 0);
    // The line from landmark 33 to 263 now runs 0.2 right and 0.2 down, hence 45 degrees; before,
    // both had the same y and the angle was 0. The feather goes from 0.6 at argument 50 to 0.2 at
    // argument 0.
    EXPECT_NEAR(m.angle, 45, 1e-3);
    EXPECT_NEAR(m.feather, 0.2f, 1e-6);

    int stride = 0;
    Buffer dots(allocFullMaskFacemesh(100, 50, 1, mesh.data(), &stride, 0));
    ASSERT_TRUE(dots);
    EXPECT_EQ(stride, 100);
    EXPECT_EQ(dots.get()[23 * 100 + 48], 255);  // landmarks at (0.5, 0.5): square from (48, 23)
    EXPECT_EQ(dots.get()[0], 0);

    std::vector<uint8_t> rgb(4 * 4 * 3, 0);
    // Position (1.0, 1.0) would fall on pixel 4 of a 4 by 4 image. The dot of size 2 is moved back
    // to cover pixels 2 and 3 in both directions, so pixel (1, 1) stays black.
    drawDot(rgb.data(), 4, 4, 12, false, 0, false, 1.0f, 1.0f, 2, 10, 20, 30);
    EXPECT_EQ(rgb[(3 * 4 + 3) * 3 + 2], 30);  // kept inside the image
    EXPECT_EQ(rgb[(2 * 4 + 2) * 3], 10);
    EXPECT_EQ(rgb[(1 * 4 + 1) * 3], 0);
}
