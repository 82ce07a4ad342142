/*
 * Checks in-place recursive smoothing of sample planes, bilinear plane scaling and a histogram
 * mean against a slow reference and hand-computed values. The reference smooths a line forward and
 * then backward in 64-bit arithmetic, and its plane form finishes the rows before it starts the
 * columns. Many tests copy a seeded random plane, run the reference on the copy and the tested
 * filter on the original, then compare whole vectors, so a stray write into the row padding is a
 * mismatch too. A weight table must be built from the same decay as the filter call and cover the
 * longest line smoothed with it.
 */
#include "localcontrast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "failing_host.h"

namespace {

// Straightforward per-line smoothing: samples scaled by `scale`, stored as (acc * w) >> shift.
template <typename T>
void referenceLine(T* x, int32_t n, ptrdiff_t step, const uint16_t* w, float decay, int64_t scale,
                   int shift) {
    // An empty line must stop here, because x[0] and the last sample are read before either loop
    // checks n.
    if (n < 2) return;
    // The decay becomes a truncated 15-bit fraction, so 0.5 gives 16384. Exact comparisons depend
    // on this truncation as well as on the shifts below.
    const int64_t a15 = static_cast<int64_t>(decay * 32768.0f);
    int64_t acc = scale * x[0];
    // The accumulator takes in x[i] before the line below overwrites it. Sample 0 is skipped
    // because w[0] is 32768, which is 1.0 here, and would give the same value back.
    for (int32_t i = 1; i < n; ++i) {
        acc = ((a15 * acc) >> 15) + scale * x[i * step];
        x[i * step] = static_cast<T>((acc * w[i]) >> shift);
    }
    // The backward pass starts from the forward result, not from the original samples. Its weights
    // are indexed by distance from the far end, hence w[n - 1 - i].
    acc = scale * x[(n - 1) * step];
    for (int32_t i = n - 2; i >= 0; --i) {
        acc = ((a15 * acc) >> 15) + scale * x[i * step];
        x[i * step] = static_cast<T>((acc * w[n - 1 - i]) >> shift);
    }
}

template <typename T>
void referencePlane(T* p, int32_t width, int32_t height, int32_t pitch, const uint16_t* w,
                    float decay, int64_t scale, int shift) {
    // Rows have to be finished before columns: each stored sample is truncated, so the opposite
    // order can give slightly different values. One weight table serves both directions, since a
    // weight depends only on the distance from the border.
    for (int32_t y = 0; y < height; ++y)
        referenceLine(p + y * pitch, width, 1, w, decay, scale, shift);
    for (int32_t x = 0; x < width; ++x) referenceLine(p + x, height, pitch, w, decay, scale, shift);
}

template <typename T>
std::vector<T> randomPlane(size_t n, int lo, int hi, unsigned seed) {
    // The same seed and size give the same plane again, which lets a test recreate its input
    // instead of keeping a copy. The distribution draws int because the standard does not allow
    // 8-bit types there.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<T> v(n);
    for (auto& s : v) s = static_cast<T>(d(rng));
    return v;
}

std::vector<uint16_t> weightsFor(int32_t n, float decay) {
    std::vector<uint16_t> w(n);
    L1NormWeights16(w.data(), n, decay);
    return w;
}

TEST(L1NormWeights, BorderWeightsNormaliseThePartialSums) {
    auto w = weightsFor(5, 0.5f);
    // Each weight is 32768 divided by the sum of the decay powers so far, truncated. For 0.5 the
    // sums are 1, 1.5, 1.75, 1.875 and 1.9375, so the second weight is 32768 / 1.5 = 21845.
    EXPECT_EQ(w, (std::vector<uint16_t>{32768, 21845, 18724, 17476, 16912}));
    auto flat = weightsFor(4, 0.0f);
    EXPECT_EQ(flat, (std::vector<uint16_t>(4, 32768)));
    std::vector<float> f(3);
    L1NormWeightsF(f.data(), 3, 0.5f);
    EXPECT_FLOAT_EQ(f[0], 1.0f);
    EXPECT_FLOAT_EQ(f[2], 1.0f / 1.75f);
}

TEST(L1NormFilters, HandComputedLines) {
    auto w = weightsFor(3, 0.5f);
    int16_t up[3] = {0, 0, 300};
    L1NormFilter16H(up, 3, 1, w.data(), 0.5f, 0, 3);
    // Forward, 300 * 18724 >> 15 gives 171. Backward, the accumulator halves to 85 and 85 * 21845
    // >> 15 gives 56; it halves again to 42, and 42 * 18724 >> 15 gives 23.
    EXPECT_EQ(std::vector<int16_t>(up, up + 3), (std::vector<int16_t>{23, 56, 171}));
    // Negative samples: arithmetic shifts round toward minus infinity.
    int16_t down[3] = {0, 0, -300};
    L1NormFilter16H(down, 3, 1, w.data(), 0.5f, 0, 3);
    EXPECT_EQ(std::vector<int16_t>(down, down + 3), (std::vector<int16_t>{-25, -58, -172}));
    // The unsigned 8-bit form keeps 8 more bits in its accumulator.
    uint8_t bytes[3] = {0, 0, 200};
    L1NormFilter8H(bytes, 3, 1, w.data(), 0.5f, 0, 3);
    // Without the extra 8 bits the accumulator would go 114, 57, 28 and the first sample would be
    // 15. With them the halved 57 keeps its fraction and the result is 16.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), (std::vector<uint8_t>{16, 37, 114}));
    // Columns give the same as rows.
    int16_t column[9] = {0, 7, 7, 0, 7, 7, 300, 7, 7};
    L1NormFilter16V(column, 1, 3, w.data(), 0.5f, 0, 3);
    EXPECT_EQ(column[0], 23);
    EXPECT_EQ(column[3], 56);
    EXPECT_EQ(column[6], 171);
    EXPECT_EQ(column[1], 7);  // columns outside the band are not touched
}

TEST(L1NormFilters, RowAndColumnBandsMatchTheReference) {
    const int32_t width = 70, height = 45, pitch = 77;
    const float decay = 0.93f;
    auto w = weightsFor(70, decay);
    {
        auto plane = randomPlane<int16_t>(pitch * height, -32768, 32767, 1);
        auto expect = plane;
        for (int32_t y = 5; y < 5 + 30; ++y)
            referenceLine(expect.data() + y * pitch, width, 1, w.data(), decay, 1, 15);
        // The last two arguments are the first row of the band and the pitch, so this call covers
        // rows 5 to 34. The column form takes its first column in the same place.
        L1NormFilter16H(plane.data(), width, 30, w.data(), decay, 5, pitch);
        EXPECT_EQ(plane, expect);
        // 67 columns from column 3: whole blocks and a remainder.
        for (int32_t x = 3; x < 70; ++x)
            referenceLine(expect.data() + x, height, pitch, w.data(), decay, 1, 15);
        L1NormFilter16V(plane.data(), 67, height, w.data(), decay, 3, pitch);
        EXPECT_EQ(plane, expect);
    }
    {
        auto plane = randomPlane<uint8_t>(pitch * height, 0, 255, 2);
        auto expect = plane;
        for (int32_t y = 0; y < height; ++y)
            referenceLine(expect.data() + y * pitch, width, 1, w.data(), decay, 256, 23);
        for (int32_t x = 1; x < 6; ++x)
            referenceLine(expect.data() + x, height, pitch, w.data(), decay, 256, 23);
        L1NormFilter8H(plane.data(), width, height, w.data(), decay, 0, pitch);
        L1NormFilter8V(plane.data(), 5, height, w.data(), decay, 1, pitch);
        EXPECT_EQ(plane, expect);
    }
    {
        auto plane = randomPlane<int8_t>(pitch * height, -128, 127, 3);
        auto expect = plane;
        for (int32_t y = 2; y < 4; ++y)
            referenceLine(expect.data() + y * pitch, width, 1, w.data(), decay, 1, 15);
        for (int32_t x = 0; x < width; ++x)
            referenceLine(expect.data() + x, height, pitch, w.data(), decay, 1, 15);
        L1NormFilter8HSigned(plane.data(), width, 2, w.data(), decay, 2, pitch);
        L1NormFilter8VSigned(plane.data(), width, height, w.data(), decay, 0, pitch);
        EXPECT_EQ(plane, expect);
    }
}

TEST(L1NormFilters, WholePlaneForms) {
    const int32_t width = 40, height = 33;
    const float decay = 0.8f;
    auto w = weightsFor(40, decay);
    auto bytes = randomPlane<uint8_t>(width * height, 0, 255, 4);
    auto expect = bytes;
    // The whole-plane unsigned form is matched without the 8 fraction bits that the row and column
    // band forms keep, so the two are not interchangeable bit for bit.
    referencePlane(expect.data(), width, height, width, w.data(), decay, 1, 15);
    L1NormFilter88(bytes.data(), width, height, w.data(), decay);
    EXPECT_EQ(bytes, expect);

    std::vector<float> wf(40);
    L1NormWeightsF(wf.data(), 40, decay);
    std::vector<float> flat(width * height, 10.0f);
    L1NormFilterF(flat.data(), width, height, wf.data(), decay);
    for (float v : flat) ASSERT_NEAR(v, 10.0f, 1e-4f);  // full normalisation at the borders
    std::vector<float> spike(width * height, 0.0f);
    spike[17 * width + 20] = 1000.0f;
    L1NormFilterF(spike.data(), width, height, wf.data(), decay);
    const float peak = spike[17 * width + 20];
    EXPECT_GT(peak, spike[17 * width + 21]);
    // The sides of the spike are compared with a tolerance because the border weights differ
    // slightly from one column to the next, which keeps the response from being exactly symmetric.
    EXPECT_NEAR(spike[17 * width + 19], spike[17 * width + 21], 0.01f * peak);
    EXPECT_NEAR(spike[16 * width + 20], spike[18 * width + 20], 0.01f * peak);
}

TEST(L1NormFilters, DegenerateInputsLeaveThePlaneUnchanged) {
    auto w = weightsFor(64, 0.9f);
    // Width 1: rows have nothing to smooth; height 1: columns neither.
    auto column = randomPlane<int16_t>(64, -500, 500, 5);
    auto before = column;
    L1NormFilter16H(column.data(), 1, 64, w.data(), 0.9f, 0, 1);
    EXPECT_EQ(column, before);
    auto row = randomPlane<int16_t>(64, -500, 500, 6);
    before = row;
    L1NormFilter16V(row.data(), 64, 1, w.data(), 0.9f, 0, 64);
    EXPECT_EQ(row, before);
    // Decay 0: all weights are 32768 and each sample is its own average. A NaN decay counts
    // as 0.
    auto zero = weightsFor(64, 0.0f);
    for (float decay : {0.0f, std::nanf("")}) {
        auto plane = randomPlane<int16_t>(64 * 8, -32768, 32767, 7);
        before = plane;
        ASSERT_EQ(L1NormTask::DoL1NormTasks(plane.data(), 64, 8, 64, zero.data(), decay,
                                            L1NormTask::kSigned16, 1),
                  1);
        EXPECT_EQ(plane, before);
    }
}

TEST(L1NormFilters, ExtremeSamplesSaturateInsteadOfWrapping) {
    const float decay = 0.999f;
    auto w = weightsFor(300, decay);
    std::vector<int16_t> low(300, INT16_MIN), high(300, INT16_MAX);
    L1NormFilter16H(low.data(), 300, 1, w.data(), decay, 0, 300);
    L1NormFilter16H(high.data(), 300, 1, w.data(), decay, 0, 300);
    // A result just below -32768 that was stored without clamping would wrap to a large positive
    // number, so these bounds catch wrapping as well as lost normalisation.
    for (int i = 0; i < 300; ++i) {
        ASSERT_LT(low[i], -32000) << i;
        ASSERT_GT(high[i], 32000) << i;
    }
    // The whole-plane 8-bit form with a decay close to 1 overflows no 32-bit product.
    const int32_t n = 4000;
    const float slow = 0.9995f;
    auto ws = weightsFor(n, slow);
    std::vector<uint8_t> bright(n * 2, 255);
    auto expect = bright;
    referencePlane(expect.data(), n, 2, n, ws.data(), slow, 1, 15);
    L1NormFilter88(bright.data(), n, 2, ws.data(), slow);
    EXPECT_EQ(bright, expect);
    for (int i = 0; i < n * 2; ++i) ASSERT_GE(bright[i], 200) << i;
}

TEST(L1NormTasks, ColumnBands) {
    // The expected widths fit rounding the even share up to a multiple of 4: 300 / 4 = 75 becomes
    // 76, and the last band takes the remaining 72.
    EXPECT_EQ(L1NormColumnBand(300, 4), 76);
    EXPECT_EQ(300 - 3 * L1NormColumnBand(300, 4), 72);
    EXPECT_EQ(L1NormColumnBand(256, 4), 64);
    EXPECT_EQ(L1NormColumnBand(258, 3), 88);
    // Rounding up would leave the last band without columns: fall back to width / threads.
    EXPECT_EQ(L1NormColumnBand(9, 4), 2);
    EXPECT_EQ(L1NormColumnBand(100, 1), 100);
}

TEST(L1NormTasks, ThreadedBandsGiveTheSingleThreadResult) {
    const float decay = std::exp(-1.0f / ((300 / 5) * 0.5f));
    for (auto [width, height, pitch] : {std::tuple{300, 300, 300}, std::tuple{301, 257, 308},
                                        std::tuple{255, 600, 256}, std::tuple{517, 263, 520}}) {
        // Rows and columns share this table, so it has to be as long as the larger side.
        auto w = weightsFor(std::max(width, height), decay);
        auto single = randomPlane<int16_t>(pitch * height, 0, 32640, 8);
        auto expect = single;
        referencePlane(expect.data(), width, height, pitch, w.data(), decay, 1, 15);
        ASSERT_EQ(L1NormTask::DoL1NormTasks(single.data(), width, height, pitch, w.data(), decay,
                                            L1NormTask::kSigned16, 1),
                  1);
        EXPECT_EQ(single, expect) << width << "x" << height;
        // The result may not depend on the thread count. That requires all row bands to finish
        // before a column band starts, since a column pass that read unsmoothed rows would give
        // other values.
        for (int32_t threads : {2, 5, 8, 15, 16, 40}) {
            auto threaded = randomPlane<int16_t>(pitch * height, 0, 32640, 8);
            ASSERT_EQ(L1NormTask::DoL1NormTasks(threaded.data(), width, height, pitch, w.data(),
                                                decay, L1NormTask::kSigned16, threads),
                      1);
            EXPECT_EQ(threaded, expect) << width << "x" << height << ", " << threads << " threads";
        }
    }
}

TEST(L1NormTasks, EightBitAndFloatPlanesStayInTheirOwnType) {
    const int32_t width = 260, height = 258, pitch = 264;
    const float decay = 0.97f;
    auto w = weightsFor(260, decay);
    // Large planes of 8-bit samples run on the calling thread with their own filter, never
    // as 16-bit bands; padding beyond the width is left alone.
    auto bytes = randomPlane<uint8_t>(pitch * height, 0, 255, 9);
    auto expect = bytes;
    referencePlane(expect.data(), width, height, pitch, w.data(), decay, 1, 15);
    ASSERT_EQ(L1NormTask::DoL1NormTasks(bytes.data(), width, height, pitch, w.data(), decay,
                                        L1NormTask::kUnsigned8, 4),
              1);
    EXPECT_EQ(bytes, expect);

    auto signedBytes = randomPlane<int8_t>(pitch * height, -128, 127, 10);
    auto expectSigned = signedBytes;
    referencePlane(expectSigned.data(), width, height, pitch, w.data(), decay, 1, 15);
    ASSERT_EQ(L1NormTask::DoL1NormTasks(signedBytes.data(), width, height, pitch, w.data(), decay,
                                        L1NormTask::kSigned8, 4),
              1);
    EXPECT_EQ(signedBytes, expectSigned);

    std::vector<float> wf(260);
    // Float planes take float weights with 1.0 as the full weight, while the integer sample types
    // take the 16-bit table; the type argument and the table must agree.
    L1NormWeightsF(wf.data(), 260, decay);
    std::vector<float> packed(width * height);
    for (size_t i = 0; i < packed.size(); ++i) packed[i] = static_cast<float>(i % 97);
    // The padding holds -1, a value the source pattern of 0 to 96 does not contain, so smoothing
    // that ran over the pitch instead of the width would show.
    auto padded = std::vector<float>(pitch * height, -1.0f);
    for (int32_t y = 0; y < height; ++y)
        std::copy(packed.begin() + y * width, packed.begin() + (y + 1) * width,
                  padded.begin() + y * pitch);
    L1NormFilterF(packed.data(), width, height, wf.data(), decay);
    ASSERT_EQ(L1NormTask::DoL1NormTasks(padded.data(), width, height, pitch, wf.data(), decay,
                                        L1NormTask::kFloat32, 4),
              1);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            ASSERT_FLOAT_EQ(padded[y * pitch + x], packed[y * width + x]) << x << "," << y;
        ASSERT_EQ(padded[y * pitch + width], -1.0f);
    }
}

TEST(L1NormTasks, FailuresAreReportedAndLeaveThePlaneUnfiltered) {
    auto w = weightsFor(300, 0.9f);
    auto plane = randomPlane<int16_t>(300 * 300, 0, 30000, 11);
    auto before = plane;
    // The failing case needs a second core. The host object lives only inside this block, so it is
    // gone before the argument checks that follow.
    if (WorkerThread::NumCores() >= 2) {
        FailingHost host;
        EXPECT_EQ(L1NormTask::DoL1NormTasks(plane.data(), 300, 300, 300, w.data(), 0.9f,
                                            L1NormTask::kSigned16, 4),
                  0);
        // An unchanged plane together with the result 0 means the failure has to surface before
        // the first sample is written.
        EXPECT_EQ(plane, before);
    }
    // A pitch of 299 is smaller than the width of 300, so neighbouring rows would overlap; the
    // call is refused with 0.
    EXPECT_EQ(L1NormTask::DoL1NormTasks(plane.data(), 300, 300, 299, w.data(), 0.9f,
                                        L1NormTask::kSigned16, 4),
              0);
    EXPECT_EQ(
        L1NormTask::DoL1NormTasks(nullptr, 300, 300, 300, w.data(), 0.9f, L1NormTask::kSigned16, 4),
        0);
    EXPECT_EQ(L1NormTask::DoL1NormTasks(plane.data(), 300, 300, 300, nullptr, 0.9f,
                                        L1NormTask::kSigned16, 4),
              0);
    EXPECT_EQ(plane, before);
}

TEST(L1NormTasks, TaskClassesRunTheFilterOfTheirType) {
    const int32_t width = 50, height = 20;
    auto w = weightsFor(50, 0.7f);
    auto plane = randomPlane<int16_t>(width * height, -1000, 1000, 12);
    auto expect = plane;
    L1NormFilter16H(expect.data(), width, 4, w.data(), 0.7f, 3, width);
    L1NormFilter16V(expect.data(), 10, height, w.data(), 0.7f, 8, width);
    // The task constructors take the pitch before the decay and the band start last, unlike the
    // filter functions. This band is rows 3 to 6, and the next one is columns 8 to 17.
    L1NormHTask rows(plane.data(), w.data(), width, 4, width, 0.7f, L1NormTask::kSigned16, 3);
    L1NormVTask columns(plane.data(), w.data(), 10, height, width, 0.7f, L1NormTask::kSigned16, 8);
    WorkerThread worker(false);
    worker.SetTask(&rows);
    worker.Start();
    // Both tasks work in place on the samples where the bands cross, so the rows must be finished
    // before the columns run. The expected plane was built in the same order.
    worker.WaitFinish();
    columns.Run();
    EXPECT_EQ(plane, expect);

    auto bytes = randomPlane<uint8_t>(width * height, 0, 255, 13);
    auto expectBytes = bytes;
    L1NormFilter8V(expectBytes.data(), width, height, w.data(), 0.7f, 0, width);
    L1NormVTask(bytes.data(), w.data(), width, height, width, 0.7f, L1NormTask::kUnsigned8, 0)
        .Run();
    EXPECT_EQ(bytes, expectBytes);
}

TEST(ScaleContrast, ScaleOneCopiesTheSource) {
    const int32_t w = 37, h = 23;
    auto src = randomPlane<int16_t>(40 * h, -30000, 30000, 14);
    std::vector<int16_t> dst(50 * h, 99);
    // Source and destination have different pitches, 40 and 50, so mixing them up would shift the
    // rows from the second one on.
    ScaleContrast16({src.data(), w, h, 40}, {dst.data(), w, h, 50, 1.0f, 0, 0});
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) ASSERT_EQ(dst[y * 50 + x], src[y * 40 + x]);
    EXPECT_EQ(dst[w], 99);  // beyond the width nothing is written
}

TEST(ScaleContrast, FastFormInterpolatesInFixedPoint) {
    // Source columns 0, 100, 200, 300; rows add 1000 each.
    const int32_t sw = 4, sh = 3;
    std::vector<int16_t> src(sw * sh);
    for (int32_t y = 0; y < sh; ++y)
        for (int32_t x = 0; x < sw; ++x) src[y * sw + x] = static_cast<int16_t>(100 * x + 1000 * y);
    std::vector<int16_t> dst(8 * 6);
    ScaleContrast16Fast({src.data(), sw, sh, sw}, {dst.data(), 8, 6, 8, 2.0f, 0, 0});
    // Half steps between samples; the last column and row repeat their neighbour.
    EXPECT_EQ(std::vector<int16_t>(dst.begin(), dst.begin() + 8),
              (std::vector<int16_t>{0, 50, 100, 150, 200, 250, 300, 300}));
    EXPECT_EQ(dst[8 * 1], 500);
    // Row 5 maps to 2.5 and has no row below, so it stays at 2000; column 3 maps to 1.5 and adds
    // 150.
    EXPECT_EQ(dst[8 * 5 + 3], 2150);
    // An offset tile starts at the source position of its offset.
    std::vector<int16_t> tile(4 * 2);
    // Offsets count destination pixels: (4, 2) at scale 2 is source column 2 and row 1, hence 200
    // + 1000.
    ScaleContrast16Fast({src.data(), sw, sh, sw}, {tile.data(), 4, 2, 4, 2.0f, 4, 2});
    EXPECT_EQ(tile[0], 1200);
    EXPECT_EQ(tile[1], 1250);
}

TEST(ScaleContrast, HighDefinitionFormAboveScaleFour) {
    const int32_t sw = 3, sh = 2;
    std::vector<int16_t> src = {0, 800, 1600, -800, 0, 800};
    std::vector<int16_t> dst(16 * 8, 0), direct(16 * 8, 0);
    ScaleContrast16({src.data(), sw, sh, sw}, {dst.data(), 16, 8, 16, 8.0f, 0, 0});
    ScaleContrast16HighDef({src.data(), sw, sh, sw}, {direct.data(), 16, 8, 16, 8.0f, 0, 0});
    EXPECT_EQ(dst, direct);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[4], 400);         // sx = 0.5
    EXPECT_EQ(dst[4 * 16], -400);   // sy = 0.5
    EXPECT_EQ(dst[4 * 16 + 4], 0);  // the middle of four samples
    // Pixel 15 lies at 15 / 8 = 1.875, so the value is 800 + 0.875 * 800.
    EXPECT_EQ(dst[15], 1500);       // sx = 1.875
    // Beyond the last column there is nothing to interpolate with.
    ScaleContrast16HighDef({src.data(), sw, sh, sw}, {direct.data(), 16, 8, 16, 8.0f, 16, 0});
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(direct[x], 1600) << x;
}

TEST(ScaleContrast, OutOfRangeGeometryStaysInsideTheSource) {
    std::vector<int16_t> src = {1, 2, 3, 4};
    // The plane starts at 0, outside the source range of 1 to 4, so a pixel the first call leaves
    // unwritten fails the check.
    std::vector<int16_t> dst(64 * 64, 0);
    for (float scale : {0.0f, -1.0f, 1e-30f, std::nanf(""), 0.01f, 5.0f, 1e30f}) {
        // INT32_MAX plus a pixel index no longer fits in 32 bits, so adding the offset in int32_t
        // would overflow.
        for (int32_t offset : {-100000, 0, 100000, INT32_MAX}) {
            ScaleContrast16({src.data(), 2, 2, 2}, {dst.data(), 64, 64, 64, scale, offset, offset});
            for (int16_t v : dst) ASSERT_TRUE(v >= 1 && v <= 4) << scale << " " << offset;
        }
    }
}

TEST(WeightedAverage, MeanBinIsOneBased) {
    const uint64_t third[] = {0, 0, 5};
    EXPECT_FLOAT_EQ(CalcWeightedAvg(third, 3), 3.0f);
    const uint64_t spread[] = {1, 0, 0, 1};
    // One count in bin 1 and one in bin 4 give (1 + 4) / 2 = 2.5.
    EXPECT_FLOAT_EQ(CalcWeightedAvg(spread, 4), 2.5f);
    const uint64_t empty[] = {0, 0};
    // A total count of zero has no mean and yields NaN, which compares unequal even to itself, so
    // callers have to test with isnan.
    EXPECT_TRUE(std::isnan(CalcWeightedAvg(empty, 2)));
    EXPECT_TRUE(std::isnan(CalcWeightedAvg(third, 0)));
}

}  // namespace
