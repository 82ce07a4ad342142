/*
 * Tests measuring a backdrop colour, moving an image toward a target colour, building a background
 * mask and choosing a sharpness amount. Colours are measured either into a profile that collects
 * several images or directly from a band of rows whose height depends on the faces. The correction
 * then scales pixels from a current colour toward a target, optionally weighted by a mask. Inputs
 * are small synthetic pictures, so most expected values can be worked out by hand; the sharpness
 * tests compare a sharp picture with its blurred copy instead.
 */
#include "background.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Owns the pixels and a view whose data pointer refers to them. Use it by reference: a copy's view
// would still point at the original's pixels. Rows have no padding, so the stride is w * 3.
struct Image {
    int w, h;
    std::vector<uint8_t> px;
    LMVIMAGE view;
    Image(int w_, int h_, uint8_t r, uint8_t g, uint8_t b) : w(w_), h(h_), px(w_ * h_ * 3) {
        for (size_t i = 0; i < px.size(); i += 3) px[i] = r, px[i + 1] = g, px[i + 2] = b;
        view = {w, h, w * 3, LMV_FMT_RGB8, px.data()};
    }
    uint8_t* at(int x, int y) { return &px[(y * w + x) * 3]; }
};

// Only top in relation to height matters to the tests: face(40, 100) is a face starting 40 % down
// the analysed picture. The zero fill leaves next null, so one record is already a complete list.
LMVFaceRect* face(int top, int height) {
    auto* f = static_cast<LMVFaceRect*>(std::calloc(1, sizeof(LMVFaceRect)));
    f->faceRect = {10, top, 20, 20};
    f->analysisWidth = 100;
    f->analysisHeight = height;
    return f;
}

TEST(Background, ProfileAccumulatesTheMeasuredColour) {
    Image img(64, 48, 120, 121, 122);
    LMVENGINE* engine = LMV_CreateEngine();
    LMVBGPROFILE* p = LMV_CreateBGProfile();
    double r = -1, g = -1, b = -1;
    LMV_RGBFromBGProfile(p, &r, &g, &b);
    EXPECT_EQ(r, -1);  // fresh profile: untouched
    EXPECT_EQ(LMV_BGSyncCalc(&img.view, engine, p, 0), 0);
    EXPECT_EQ(LMV_BGSyncCalc(&img.view, engine, p, 0), 0);
    // Two equal measurements must still give 120 and not 240: the profile collects sums or
    // weights, but the query answers with the mean.
    LMV_RGBFromBGProfile(p, &r, &g, &b);
    EXPECT_EQ(r, 120);
    EXPECT_EQ(g, 121);
    EXPECT_EQ(b, 122);
    EXPECT_EQ(p->count, 2);
    LMVBGPROFILE* q = LMV_CreateBGProfile();
    LMV_CombineBGProfile(q, p);
    // Only red gets a factor other than 1, so 120 becomes 60.
    LMV_ScaleBGProfile(q, 0.5, 1, 1);
    LMV_RGBFromBGProfile(q, &r, &g, &b);
    EXPECT_EQ(r, 60);
    LMV_ResetBGProfile(q);
    EXPECT_EQ(q->count, 0);
    LMV_ReleaseBGProfile(q);
    LMV_ReleaseBGProfile(p);
    LMV_DestroyEngine(engine);
}

TEST(Background, MeasuredBandFollowsTheFaces) {
    // Rows 0..9 are 200, the rest 50; columns of the middle half are 0 everywhere.
    Image img(40, 100, 50, 50, 50);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 40; ++x) {
            uint8_t v = y < 10 ? 200 : 50;
            if (x >= 10 && x <= 30) v = 0;
            img.at(x, y)[0] = img.at(x, y)[1] = img.at(x, y)[2] = v;
        }
    // No faces: top 20 rows -> half 200, half 50.
    EXPECT_EQ(FindBGColor(&img.view, 0, 1, nullptr, 0) & 0xFF, 125u);
    // A face at 10 %: the top 5 rows.
    LMVFaceRect* f = face(10, 100);
    EXPECT_EQ(FindBGColor(&img.view, 0, 4, f, 1) & 0xFF, 200u);
    // Faces with negative tops only: the whole height.
    f = face(-5, 100);
    f->next = face(-20, 100);
    // Ten rows of 200 and ninety of 50 give 6500 / 100 = 65.
    EXPECT_EQ(FindBGColor(&img.view, 0, 2, f, 1) & 0xFF, (10u * 200 + 90u * 50) / 100);
    // A face at 40 %: the top 20 %.
    f = face(40, 100);
    EXPECT_EQ(FindBGColor(&img.view, 0, 1, f, 1) & 0xFF, 125u);
    EXPECT_EQ(
        CalcAverageColor(img.px.data(), img.px.data() + 1, img.px.data() + 2, 3, 10, 3, 0, 120, 1),
        0u);
}

TEST(Background, SyncMovesTowardTheTargetWithinTolerance) {
    LMVENGINE* engine = LMV_CreateEngine();
    Image img(8, 4, 100, 100, 100);
    auto before = img.px;
    // closer than the tolerance: unchanged
    LMV_BGSyncApply(&img.view, nullptr, engine, nullptr, 0, 20, 110, 100, 100, 100, 100, 100, 100,
                    100);
    EXPECT_EQ(img.px, before);
    // tolerance 0, 10 levels in red: the new colour lies 9 levels from the current one
    LMV_BGSyncApply(&img.view, nullptr, engine, nullptr, 0, 0, 110, 100, 100, 100, 100, 100, 0, 0);
    // The gain is 110 / 101, so 100 becomes 108.9 and the cast cuts it to 108. The 1 added to both
    // sides keeps the divisor above zero even for a current level of 0.
    EXPECT_EQ(img.px[0], static_cast<uint8_t>(100 * (1.0f + 109) / (1 + 100)));
    EXPECT_EQ(img.px[1], 100);
    // 255 stays 255
    Image white(2, 2, 255, 255, 255);
    LMV_BGSyncApply(&white.view, nullptr, engine, nullptr, 0, 0, 150, 150, 150, 100, 100, 100, 100,
                    100);
    EXPECT_EQ(white.px[0], 255);
    // dark channels take the mean factor of the others; all dark changes nothing
    Image dark(2, 2, 5, 100, 100);
    LMV_BGSyncApply(&dark.view, nullptr, engine, nullptr, 0, 0, 5, 120, 120, 5, 100, 100, 100, 100);
    // Red is too dark to give a usable ratio of its own and borrows the gain of green and blue,
    // about 1.19: 5 becomes 5.96, cut to 5.
    EXPECT_EQ(dark.px[0], static_cast<uint8_t>(5 * ((1.0f + 119.4f) / 101)));
    Image black(2, 2, 4, 4, 4);
    auto b0 = black.px;
    LMV_BGSyncApply(&black.view, nullptr, engine, nullptr, 0, 0, 8, 8, 8, 4, 4, 4, 100, 100);
    EXPECT_EQ(black.px, b0);
    // a target profile with count 0 changes nothing
    LMVBGPROFILE empty{};
    LMV_BGSyncApply(&img.view, nullptr, engine, &empty, 0, 0, 0, 0, 0, 0, 0, 0, 100, 100);
    LMV_DestroyEngine(engine);
}

TEST(Background, MaskWeightsTheCorrection) {
    Image img(4, 1, 100, 100, 100);
    // One weight per pixel: 255 corrects fully, 0 protects the subject and 128 lands between. The
    // fourth pixel is not checked. Indices 0, 3 and 6 below are the red bytes of the first three
    // pixels.
    const uint8_t mask[4] = {255, 0, 128, 255};
    LMV_BGSyncApply(&img.view, mask, nullptr, nullptr, 0, 0, 150, 150, 150, 100, 100, 100, 100, 0);
    EXPECT_GT(img.px[0], 140);
    EXPECT_EQ(img.px[3], 100);  // subject weight 0
    EXPECT_GT(img.px[6], 110);
    EXPECT_LT(img.px[6], img.px[0]);
}

TEST(Background, FillMaskErrorsAndBackdrop) {
    Image img(80, 60, 200, 200, 210);
    // a dark subject in the middle
    for (int y = 20; y < 60; ++y)
        for (int x = 30; x < 50; ++x)
            img.at(x, y)[0] = 40, img.at(x, y)[1] = 30, img.at(x, y)[2] = 20;
    // The filler 7 is neither result, so the zeros found after the rejected call prove that the
    // call itself cleared the mask.
    std::vector<uint8_t> mask(80 * 60, 7);
    LMVBGMASKPARAM s{};
    s.version = 6;
    EXPECT_EQ(LMV_FillBGMask(&img.view, nullptr, nullptr, mask.data(), &s), LMV_ERR_CANCELLED);
    for (uint8_t v : mask) EXPECT_EQ(v, 0);
    s.version = 7;
    s.fillHoles = 1;
    s.removeSmallSubject = 1;
    s.smallestSubject = 10;
    s.connectivity = 4;
    std::vector<uint16_t> deep(80 * 60 * 3);
    LMVIMAGE deepView{80, 60, 80 * 6, LMV_FMT_RGB16, deep.data()};
    EXPECT_EQ(LMV_FillBGMask(&deepView, nullptr, nullptr, mask.data(), &s), LMV_ERR_CANCELLED);
    ASSERT_EQ(LMV_FillBGMask(&img.view, nullptr, nullptr, mask.data(), &s), 0);
    // Row 5, column 5 lies in the backdrop; row 45, column 40 lies inside the dark block. High
    // values mean background, the same sense as the weights given to LMV_BGSyncApply.
    EXPECT_GT(mask[5 * 80 + 5], 200);   // backdrop
    EXPECT_LT(mask[45 * 80 + 40], 50);  // subject
    LumoraImageTransfer t;
    EXPECT_EQ(LMVImageToLMIT8(&deepView, &t), LMV_ERR_FORMAT);
    LMVIMAGE bgr{80, 60, 240, LMV_FMT_BGR8, img.px.data()};
    ASSERT_EQ(LMVImageToLMIT8(&bgr, &t), 0);
    // In BGR order the red byte is the third of each pixel, so the red plane starts two bytes in.
    EXPECT_EQ(t.red, img.px.data() + 2);
    EXPECT_EQ(t.bytesPerPixel, 3);
}

// Overlapping flat rectangles of random grey levels: sparse, sharp edges.
std::vector<uint8_t> rectangles(int w, int h) {
    std::vector<uint8_t> grey(w * h, 128);
    unsigned seed = 7;
    // A small linear congruential generator with a fixed seed, so the picture is the same on each
    // run. Unsigned overflow wraps by definition, and the upper bits are used because the low ones
    // repeat after short cycles. n must be positive.
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % n);
    };
    for (int k = 0; k < 60; ++k) {
        // Declarators are evaluated from left to right, which fixes the order of the draws and
        // with it the layout. Sides run from 20 to 119 pixels and are cut at the picture's border.
        const int x0 = next(w), y0 = next(h), rw = 20 + next(100), rh = 20 + next(100);
        const uint8_t v = static_cast<uint8_t>(30 + next(200));
        for (int y = y0; y < std::min(h, y0 + rh); ++y)
            for (int x = x0; x < std::min(w, x0 + rw); ++x) grey[y * w + x] = v;
    }
    return grey;
}

// Mean over a square of 2r + 1 pixels a side, 49 samples for r = 3. Clamped coordinates repeat the
// border pixels, so n is the same everywhere. The result goes to a separate buffer because later
// windows still need the unblurred neighbours.
std::vector<uint8_t> boxBlur(const std::vector<uint8_t>& g, int w, int h, int r) {
    std::vector<uint8_t> out(g.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0, n = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int yy = std::clamp(y + dy, 0, h - 1), xx = std::clamp(x + dx, 0, w - 1);
                    sum += g[yy * w + xx];
                    ++n;
                }
            out[y * w + x] = static_cast<uint8_t>(sum / n);
        }
    return out;
}

std::vector<uint8_t> toRGB(const std::vector<uint8_t>& g) {
    std::vector<uint8_t> px(g.size() * 3);
    for (size_t i = 0; i < g.size(); ++i) px[3 * i] = px[3 * i + 1] = px[3 * i + 2] = g[i];
    return px;
}

TEST(AutoSharpness, BlurredImagesGetMore) {
    const int W = 512, H = 512;
    const auto grey = rectangles(W, H);
    auto sharp = toRGB(grey), blurred = toRGB(boxBlur(grey, W, H, 3));
    LMVIMAGE a{W, H, W * 3, LMV_FMT_RGB8, sharp.data()},
        b{W, H, W * 3, LMV_FMT_RGB8, blurred.data()};
    float amountA, measureA, noiseA, amountB, measureB, noiseB;
    CalcAutoSharpness(&a, &amountA, &measureA, &noiseA, nullptr);
    CalcAutoSharpness(&b, &amountB, &measureB, &noiseB, nullptr);
    EXPECT_GT(measureA, 0.5f);  // edges about one pixel wide
    EXPECT_GT(measureA, 2 * measureB);
    EXPECT_GT(amountB, amountA);
    // 16-bit copy of the high bytes gives the same amount
    std::vector<uint16_t> deep(W * H * 3);
    // The low byte 0x5A is noise to be ignored: level 100 becomes 0x645A and must count as 100.
    for (size_t i = 0; i < deep.size(); ++i)
        deep[i] = static_cast<uint16_t>(blurred[i] << 8 | 0x5A);
    LMVIMAGE d{W, H, W * 6, LMV_FMT_RGB16, deep.data()};
    float amountD, measureD, noiseD;
    CalcAutoSharpness(&d, &amountD, &measureD, &noiseD, nullptr);
    EXPECT_EQ(amountD, amountB);
    EXPECT_EQ(measureD, measureB);
}

TEST(AutoSharpness, SmallAndFlatImagesAndProfiles) {
    std::vector<uint8_t> flat(100 * 100 * 3, 128);
    LMVIMAGE img{100, 100, 300, LMV_FMT_RGB8, flat.data()};
    float amount, measure, noise;
    // Starts at 9 so that the 128 read back proves the grey plane was written.
    std::vector<uint8_t> grey(100 * 100, 9);
    ASSERT_EQ(LMV_CalcAutoSharpness(&img, nullptr, &amount, &measure, &noise, grey.data()), 0);
    EXPECT_EQ(measure, 0);
    EXPECT_EQ(amount, 150);  // no noise
    EXPECT_EQ(grey[0], 128);
    EXPECT_EQ(LMV_CalcAutoSharpness(nullptr, nullptr, &amount, &measure, &noise, nullptr),
              LMV_ERR_IMAGE);
}

}  // namespace
