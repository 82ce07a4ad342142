#include "noise_remove.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "../support/address_space_cap.h"
#include "noise_common.h"
#include "noise_detect.h"
#include "noise_test_images.h"

namespace {

// A block whose level-0 and level-5 profiles come from a noisy image of the same kind.
BlockPtr measuredBlock(const NoiseTestImage& img) {
    return BlockPtr(PrecalcNoise(&img.image, -1, nullptr));
}

NoiseTestImage copyOf(const NoiseTestImage& img) {
    NoiseTestImage c = img;
    c.image.data = c.pixels.data();
    return c;
}

TEST(NoiseRemove, NoisyFlatImageComesOutClearlyLessNoisy) {
    struct Case {
        int32_t width, height, threads, preset;
        double sigma;
    } cases[] = {
        {512, 384, 4, 4, 3.0},   // level 5, two strips
        {400, 1100, 4, 3, 4.0},  // nine strips with cross-fades
        {300, 200, 1, 0, 1.0},   // level 0, one piece; height not a multiple of 16
        {40, 40, 1, 4, 3.0},     // smaller than the pyramid's 64-sample minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " preset " << c.preset);
        NoiseTestImage img(c.width, c.height, LMV_FMT_RGB8);
        fillFlatNoise(img, 120, 128, 110, c.sigma);
        BlockPtr block;
        if (c.width < 64) {
            // Too small to measure: borrow the profile of a larger image of the same noise.
            NoiseTestImage big(512, 384, LMV_FMT_RGB8);
            fillFlatNoise(big, 120, 128, 110, c.sigma);
            block = measuredBlock(big);
            block->iWidth = c.width;
        } else {
            block = measuredBlock(img);
        }
        ASSERT_TRUE(block);
        ASSERT_EQ(IsNoiseDetected(block.get(), c.preset), 1);
        const double before = img.lumaSigma();
        ASSERT_EQ(RemoveNoisePreset(&img.image, block.get(), c.preset, 0, 0, c.threads), 0);
        const double after = img.lumaSigma();
        EXPECT_LT(after, 0.6 * before) << before << " -> " << after;
    }
}

TEST(NoiseRemove, StripPlan) {
    LMVNStrip s[kMaxNoiseStrips];
    EXPECT_EQ(PlanNoiseStrips(255, 4, s), 0);   // one piece
    EXPECT_EQ(PlanNoiseStrips(4000, 1, s), 0);  // one thread
    ASSERT_EQ(PlanNoiseStrips(1024, 4, s), 8);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(s[k].firstRow, 128 * k);
        EXPECT_EQ(s[k].rows, 128);
        EXPECT_EQ(s[k].copied, k < 7 ? 144 : 128);
    }
    ASSERT_EQ(PlanNoiseStrips(1100, 4, s), 9);
    EXPECT_EQ(s[8].firstRow, 1024);
    EXPECT_EQ(s[8].rows, 76);
    EXPECT_EQ(s[8].copied, 76);
    // The last strip absorbs a remainder of up to 16 rows.
    ASSERT_EQ(PlanNoiseStrips(400, 4, s), 2);
    EXPECT_EQ(s[0].rows, 192);
    EXPECT_EQ(s[1].firstRow, 192);
    EXPECT_EQ(s[1].rows, 192);
    EXPECT_EQ(s[1].copied, 208);
    // Every image row lies in exactly one strip outside the overlaps.
    for (int32_t h : {256, 383, 511, 777, 1151, 3000, 8191}) {
        const int32_t n = PlanNoiseStrips(h, 8, s);
        ASSERT_GT(n, 1) << h;
        ASSERT_LE(n, 9) << h;
        EXPECT_EQ(s[n - 1].firstRow + s[n - 1].copied, h) << h;
        for (int k = 0; k + 1 < n; ++k) {
            EXPECT_EQ(s[k].firstRow + s[k].rows, s[k + 1].firstRow) << h;
            EXPECT_EQ(s[k].copied, s[k].rows + 16) << h;
            EXPECT_EQ(s[k].rows % 32, 0) << h;
        }
    }
}

TEST(NoiseRemove, AlphaAndLowBytesAreUntouched) {
    for (int32_t format : {LMV_FMT_RGBA16, LMV_FMT_BGR16, LMV_FMT_BGRA8}) {
        SCOPED_TRACE(format);
        NoiseTestImage img(256, 600, format);
        fillFlatNoise(img, 120, 128, 110, 3.0);
        const LMVNPixelLayout l = img.layout();
        // Alpha: a pattern of its own.
        if (l.pixelSize == 4 || l.pixelSize == 8)
            for (int32_t y = 0; y < 600; ++y)
                for (int32_t x = 0; x < 256; ++x) {
                    uint8_t* p = img.at(x, y);
                    p[l.pixelSize - 1] = static_cast<uint8_t>(x ^ y);
                    if (l.wide) p[l.pixelSize - 2] = static_cast<uint8_t>(x + y);
                }
        const NoiseTestImage original = copyOf(img);
        BlockPtr block = measuredBlock(img);
        ASSERT_TRUE(block);
        ASSERT_EQ(RemoveNoisePreset(&img.image, block.get(), 4, 0, 0, 4), 0);
        size_t changed = 0;
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t x = 0; x < 256; ++x) {
                const uint8_t* a = img.at(x, y);
                const uint8_t* b = original.pixels.data() +
                                   static_cast<size_t>(y) * img.image.stride +
                                   static_cast<size_t>(x) * l.pixelSize;
                for (int32_t i = 0; i < l.pixelSize; ++i) {
                    const bool colourHigh = i == l.red || i == l.green || i == l.blue;
                    if (colourHigh)
                        changed += a[i] != b[i];
                    else
                        ASSERT_EQ(a[i], b[i]) << "byte " << i << " at " << x << "," << y;
                }
            }
        EXPECT_GT(changed, 10000u);
        // Row padding is never written either.
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t i = 256 * l.pixelSize; i < img.image.stride; ++i)
                ASSERT_EQ(img.pixels[static_cast<size_t>(y) * img.image.stride + i], 0);
    }
}

TEST(NoiseRemove, EveryPixelLayoutGivesTheColoursOfRGB) {
    // The same colours in other orders, with alpha before or after them, and 16 bits: the
    // same filtered colours, on a width that leaves pixels after every run of eight.
    NoiseTestImage rgb(331, 700, LMV_FMT_RGB8);
    fillNoisyBlocks(rgb);
    BlockPtr block = measuredBlock(rgb);
    ASSERT_TRUE(block);
    NoiseTestImage want = copyOf(rgb);
    ASSERT_EQ(RemoveNoisePreset(&want.image, block.get(), 3, 0, 0, 4), 0);
    for (int32_t format : {LMV_FMT_BGR8, LMV_FMT_RGBA8, LMV_FMT_BGRA8, LMV_FMT_RGBA16}) {
        SCOPED_TRACE(format);
        NoiseTestImage img(331, 700, format);
        for (int32_t y = 0; y < 700; ++y)
            for (int32_t x = 0; x < 331; ++x) {
                const uint8_t* p = rgb.at(x, y);
                img.set(x, y, p[0], p[1], p[2]);
            }
        ASSERT_EQ(RemoveNoisePreset(&img.image, block.get(), 3, 0, 0, 4), 0);
        const LMVNPixelLayout l = img.layout();
        for (int32_t y = 0; y < 700; ++y)
            for (int32_t x = 0; x < 331; ++x) {
                const uint8_t *got = img.at(x, y), *expected = want.at(x, y);
                ASSERT_EQ(got[l.red], expected[0]) << x << "," << y;
                ASSERT_EQ(got[l.green], expected[1]) << x << "," << y;
                ASSERT_EQ(got[l.blue], expected[2]) << x << "," << y;
            }
    }
}

TEST(NoiseRemove, StrengthZeroLeavesAGreyImageUnchanged) {
    // Grey pixels carry no chroma, so with strength 0 nothing may change at all.
    NoiseTestImage img(300, 520, LMV_FMT_RGB8);
    fillFlatNoise(img, 128, 128, 128, 3.0);
    BlockPtr block = measuredBlock(img);
    ASSERT_TRUE(block);
    const NoiseTestImage original = copyOf(img);
    for (int32_t threads : {1, 4}) {
        ASSERT_EQ(RemoveNoisePreset(&img.image, block.get(), 4, -100, 0, threads), 0);
        EXPECT_EQ(img.pixels, original.pixels) << threads;
    }
    // Full strength changes it.
    ASSERT_EQ(RemoveNoisePreset(&img.image, block.get(), 4, 100, 0, 4), 0);
    EXPECT_NE(img.pixels, original.pixels);
}

TEST(NoiseRemove, ThreadedStripsAreDeterministicAndCloseToOnePiece) {
    NoiseTestImage img(320, 1100, LMV_FMT_BGR8);
    fillFlatNoise(img, 90, 140, 60, 4.0);
    BlockPtr block = measuredBlock(img);
    ASSERT_TRUE(block);
    NoiseTestImage a = copyOf(img), b = copyOf(img), single = copyOf(img);
    ASSERT_EQ(RemoveNoisePreset(&a.image, block.get(), 3, 0, 0, 8), 0);
    ASSERT_EQ(RemoveNoisePreset(&b.image, block.get(), 3, 0, 0, 8), 0);
    ASSERT_EQ(RemoveNoisePreset(&single.image, block.get(), 3, 0, 0, 1), 0);
    // Every strip draws its dither from its own generator, so runs repeat exactly.
    EXPECT_EQ(a.pixels, b.pixels);
    // Strips and the one-piece filter differ only by dither and the seams' cross-fades.
    double diff = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        diff += std::abs(static_cast<int>(a.pixels[i]) - single.pixels[i]);
    EXPECT_LT(diff / a.pixels.size(), 1.5);
}

TEST(NoiseRemove, OutputIsPinned) {
    // Any change to the measurement or the filter's arithmetic or order changes these values;
    // the image has edges (blocks of other colours) as well as noise. From 2 threads on the
    // cut into strips depends on the height alone, whatever the count of threads that filter
    // the strips and their planes; at 1130 rows the last strip is filtered in overlapping
    // bands.
    const struct {
        int32_t height, threads, preset;
        uint64_t expected;
    } cases[] = {{1040, 8, 3, 13580519291721379394ull}, {1040, 2, 3, 13580519291721379394ull},
                 {1040, 5, 3, 13580519291721379394ull}, {1040, 15, 3, 13580519291721379394ull},
                 {1040, 1, 4, 14259440849351935437ull}, {1130, 8, 3, 15639908591000526635ull},
                 {1130, 3, 3, 15639908591000526635ull}, {1130, 15, 3, 15639908591000526635ull}};
    auto fingerprint = [](const std::vector<uint8_t>& v) {
        uint64_t h = 1469598103934665603ull;
        for (uint8_t b : v) h = (h ^ b) * 1099511628211ull;
        return h;
    };
    for (int32_t height : {1040, 1130}) {
        NoiseTestImage img(328, height, LMV_FMT_RGB8);
        fillNoisyBlocks(img);
        BlockPtr block = measuredBlock(img);
        ASSERT_TRUE(block);
        for (const auto& c : cases) {
            if (c.height != height) continue;
            NoiseTestImage out = copyOf(img);
            ASSERT_EQ(RemoveNoisePreset(&out.image, block.get(), c.preset, 0, 0, c.threads), 0);
            EXPECT_NE(out.pixels, img.pixels);
            EXPECT_EQ(fingerprint(out.pixels), c.expected)
                << height << " rows, " << c.threads << " threads";
        }
    }
}

TEST(NoiseRemove, StripMemoryBudgetKeepsTheOutput) {
    // Down to one strip in flight with its planes filtered one after the other, the strips
    // write the same pixels as with every strip and plane at once. 0 and 1 MB take one strip
    // plane by plane, 2 MB one strip with its planes at once, 4 MB two such strips.
    for (int32_t format : {LMV_FMT_RGB8, LMV_FMT_BGRA16}) {
        for (int32_t height : {1040, 1130}) {
            NoiseTestImage img(328, height, format);
            fillNoisyBlocks(img);
            BlockPtr block = measuredBlock(img);
            ASSERT_TRUE(block);
            NoiseTestImage expected = copyOf(img);
            ASSERT_EQ(RemoveNoisePreset(&expected.image, block.get(), 3, 0, 0, 8), 0);
            ASSERT_NE(expected.pixels, img.pixels);
            for (size_t budgetMB : {size_t{0}, size_t{1}, size_t{2}, size_t{4}, size_t{1} << 20})
                for (int32_t threads : {2, 8}) {
                    NoiseTestImage out = copyOf(img);
                    ASSERT_EQ(RemoveNoiseWithin(&out.image, block.get(), 3, 0, 0, threads,
                                                budgetMB << 20),
                              0);
                    EXPECT_TRUE(out.pixels == expected.pixels)
                        << "format " << format << ", " << height << " rows, " << budgetMB << " MB, "
                        << threads << " threads";
                }
        }
    }
}

TEST(NoiseRemove, PyramidEdgeChunksMatchTheWholePlane) {
    // Each level's edge step runs in row bands and, in each band, in chunks of rows whose
    // neighbour rows come from the whole level: every chunk size and band count must give the
    // pyramid's result on whole planes (one band, one chunk). Heights that split into bands
    // and chunks across one another, and levels of odd sizes.
    NoiseTestImage measured(328, 400, LMV_FMT_RGB8);
    fillNoisyBlocks(measured);
    BlockPtr block = measuredBlock(measured);
    ASSERT_TRUE(block && block->pProfile0);
    const LMVNProfile& profile = *block->pProfile0;
    std::vector<uint8_t> sqrtTable(kSqrtTableSize), orientTable(kOrientationTableSize),
        clampTable(512), dither4(kDitherTableSize), dither5(kDitherTableSize);
    BuildSqrtTable(sqrtTable.data());
    BuildOrientationTable4(orientTable.data());
    for (int32_t i = 0; i < 512; ++i)
        clampTable[i] = static_cast<uint8_t>(std::clamp(i - 128, 0, 255));
    NoiseDitherGenerator generator(1);
    for (int32_t i = 0; i < kDitherTableSize; ++i) {
        dither4[i] = static_cast<uint8_t>(generator() & 15u);
        dither5[i] = static_cast<uint8_t>(generator() & 31u);
    }
    const struct {
        int32_t width, height, levels;
    } sizes[] = {{74, 58, 1}, {336, 144, 4}, {208, 400, 4}, {48, 272, 3}, {200, 36, 2}};
    for (const auto& size : sizes) {
        NoiseTestImage img(size.width, size.height, LMV_FMT_RGB8);
        fillNoisyBlocks(img);
        for (int32_t channel = 0; channel < 3; ++channel) {
            std::vector<uint8_t> plane(static_cast<size_t>(size.width) * size.height);
            for (int32_t y = 0; y < size.height; ++y)
                for (int32_t x = 0; x < size.width; ++x) {
                    const uint8_t* p = img.at(x, y);
                    const int32_t r = p[0], g = p[1], b = p[2];
                    plane[static_cast<size_t>(y) * size.width + x] =
                        static_cast<uint8_t>(channel == 0   ? NoiseLuma(r, g, b)
                                             : channel == 1 ? NoiseChromaU(r, g, b)
                                                            : NoiseChromaV(r, g, b));
                }
            auto filter = [&](int32_t chunkRows, int32_t threads, int32_t* ditherIndex) {
                std::vector<uint8_t> out(plane.size());
                *ditherIndex = 7;
                EXPECT_TRUE(ProcessYUVPyramidInChunks(
                    plane.data(),
                    {out.data(), size.width, size.height, size.levels, channel, 2.0, 10, &profile},
                    {sqrtTable.data(), orientTable.data(), clampTable.data(), dither4.data(),
                     dither5.data()},
                    ditherIndex, chunkRows, threads));
                return out;
            };
            int32_t wholeIndex = 0;
            const std::vector<uint8_t> whole = filter(size.height, 1, &wholeIndex);
            ASSERT_NE(whole, plane);
            for (int32_t chunkRows : {1, 3, 8, 13})
                for (int32_t threads : {1, 4}) {
                    int32_t index = 0;
                    EXPECT_TRUE(filter(chunkRows, threads, &index) == whole)
                        << size.width << "x" << size.height << ", channel " << channel << ", "
                        << chunkRows << " rows a chunk, " << threads << " threads";
                    EXPECT_EQ(index, wholeIndex);
                }
        }
    }
}

#if defined(__GLIBC__)
TEST(NoiseRemove, UnclearedWorkMemoryKeepsTheOutput) {
    // The working memory comes uncleared from the heap, where freed blocks serve the next
    // call: with every block handed out filled with a pattern (and every freed one too), the
    // removal writes the same pixels, one strip or eight, planes at once or one by one.
    for (int32_t format : {LMV_FMT_RGB8, LMV_FMT_BGRA16}) {
        NoiseTestImage img(1200, 1040, format);
        fillNoisyBlocks(img);
        BlockPtr block = measuredBlock(img);
        ASSERT_TRUE(block);
        for (int32_t threads : {1, 8})
            for (size_t budgetMB : {size_t{1}, size_t{96}}) {
                NoiseTestImage expected = copyOf(img), out = copyOf(img);
                ASSERT_EQ(RemoveNoiseWithin(&expected.image, block.get(), 3, 0, 0, threads,
                                            budgetMB << 20),
                          0);
                mallopt(M_PERTURB, 0x5A);
                const int32_t status =
                    RemoveNoiseWithin(&out.image, block.get(), 3, 0, 0, threads, budgetMB << 20);
                mallopt(M_PERTURB, 0);
                ASSERT_EQ(status, 0);
                EXPECT_TRUE(out.pixels == expected.pixels)
                    << "format " << format << ", " << threads << " threads, " << budgetMB << " MB";
            }
    }
}
#endif

// Address-space caps do not work under AddressSanitizer, so sanitizer builds leave it out.
#if !LMV_ADDRESS_SANITIZED
TEST(NoiseRemoveMemoryDeathTest, ShortageLeavesThePixelsUnchanged) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    NoiseTestImage img(328, 1040, LMV_FMT_RGB8);
    fillNoisyBlocks(img);
    BlockPtr block = measuredBlock(img);
    ASSERT_TRUE(block);
    // Strips write back as they finish, so all their memory is taken first; below one
    // strip's memory nothing is written.
    EXPECT_EXIT(
        {
            const std::vector<uint8_t> before = img.pixels;
            test_support::capAddressSpace(256 << 10);
            const int32_t status = RemoveNoisePreset(&img.image, block.get(), 3, 0, 0, 4);
            std::_Exit(status == LMVN_REMOVE_FAILED && img.pixels == before ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

TEST(NoiseRemove, MissingProfileAndBadArguments) {
    NoiseTestImage img(256, 256, LMV_FMT_RGB8);
    fillFlatNoise(img, 120, 128, 110, 3.0);
    BlockPtr block(PrecalcNoisePreset(&img.image, 3, -1, nullptr));
    ASSERT_TRUE(block);
    ASSERT_EQ(block->iStatus0, 4);
    ASSERT_EQ(block->iStatus5, 0);
    const NoiseTestImage original = copyOf(img);
    EXPECT_EQ(RemoveNoisePreset(&img.image, block.get(), 1, 0, 0, 4), 7);
    EXPECT_EQ(RemoveNoise(&img.image, block.get(), 0, 0, 0, 4), 7);
    EXPECT_EQ(img.pixels, original.pixels);
    EXPECT_EQ(RemoveNoise(&img.image, block.get(), 3, 0, 0, 4), 0);
    EXPECT_NE(img.pixels, original.pixels);
    EXPECT_EQ(RemoveNoisePreset(&img.image, nullptr, 3, 0, 0, 4), 7);
    EXPECT_EQ(RemoveNoisePreset(nullptr, block.get(), 3, 0, 0, 4), 5);
    block->iStatus5 = 4;
    EXPECT_EQ(RemoveNoisePreset(&img.image, block.get(), 3, 0, 0, 4), 7);

    LMVNProfile profile{};
    LMVNParams params{-1, 0, 101, 10, nullptr};
    const uint8_t layout = NoiseLayoutFlags(LMV_FMT_RGB8);
    EXPECT_EQ(NoiseFilter(&params, 0, img.pixels.data(), layout, 256, 256, 0, img.image.stride,
                          nullptr, nullptr, &profile),
              3);
    params.iStrength = 50;
    params.iDetail = 21;
    EXPECT_EQ(NoiseFilter(&params, 0, img.pixels.data(), layout, 256, 256, 0, img.image.stride,
                          nullptr, nullptr, &profile),
              3);
    params.iDetail = 20;
    EXPECT_EQ(NoiseFilter(&params, 0, img.pixels.data(), layout, 256, 256, 0, img.image.stride,
                          nullptr, nullptr, nullptr),
              3);
    EXPECT_EQ(NoiseFilter(&params, 0, img.pixels.data(), layout, 256, 256, 0, img.image.stride,
                          nullptr, nullptr, &profile),
              0);
}

bool stopInSecondBand(int percent, int total) {
    return total == 100 && percent >= 55;
}

TEST(NoiseRemove, BandedFilterAndCallbackStop) {
    // A height that is not a multiple of 16 with more than 300000 bytes runs in bands.
    NoiseTestImage img(400, 1001, LMV_FMT_RGB8);
    fillFlatNoise(img, 120, 128, 110, 3.0);
    BlockPtr block = measuredBlock(img);
    ASSERT_TRUE(block);
    NoiseTestImage banded = copyOf(img);
    LMVNParams params{-1, 5, 60, 10, nullptr};
    const uint8_t layout = NoiseLayoutFlags(LMV_FMT_RGB8);
    const double before = banded.lumaSigma();
    ASSERT_EQ(NoiseFilter(&params, 4, banded.pixels.data(), layout, 400, 1001, 0,
                          banded.image.stride, nullptr, nullptr, block->pProfile5),
              0);
    EXPECT_LT(banded.lumaSigma(), 0.6 * before);

    // The callback stops at a band boundary: earlier bands stay filtered, the rest untouched.
    NoiseTestImage stopped = copyOf(img);
    EXPECT_EQ(NoiseFilter(&params, 4, stopped.pixels.data(), layout, 400, 1001, 0,
                          stopped.image.stride, stopInSecondBand, nullptr, block->pProfile5),
              1);
    const size_t rowBytes = static_cast<size_t>(stopped.image.stride);
    EXPECT_NE(std::memcmp(stopped.pixels.data(), img.pixels.data(), rowBytes * 100), 0);
    EXPECT_EQ(std::memcmp(stopped.pixels.data() + rowBytes * 1000,
                          img.pixels.data() + rowBytes * 1000, rowBytes),
              0);
}

TEST(NoiseRemove, NoiseFilterMTHandlesLowImages) {
    for (int32_t height : {100, 255, 700}) {
        NoiseTestImage img(200, height, LMV_FMT_RGB8);
        fillFlatNoise(img, 120, 128, 110, 3.0);
        NoiseTestImage big(512, 384, LMV_FMT_RGB8);
        fillFlatNoise(big, 120, 128, 110, 3.0);
        BlockPtr block = measuredBlock(big);
        ASSERT_TRUE(block);
        LMVNParams params{-1, 5, 60, 10, nullptr};
        const double before = img.lumaSigma();
        EXPECT_EQ(NoiseFilterMT(&params, 4, img.pixels.data(), NoiseLayoutFlags(LMV_FMT_RGB8), 200,
                                height, img.image.stride, nullptr, nullptr, block->pProfile5),
                  0);
        EXPECT_LT(img.lumaSigma(), 0.7 * before) << height;
    }
}

TEST(NoiseRemove, ProfileScaling) {
    LMVNProfile in;
    for (int j = 0; j < 4; ++j) {
        for (int b = 0; b < 9; ++b) {
            in.sigmaY[j][b] = 10 * (j + 1) + b;
            in.sigmaU[j][b] = 100 * (j + 1) + b;
            in.sigmaV[j][b] = 1000 * (j + 1) + b;
        }
        in.gainY[j] = in.gainU[j] = in.gainV[j] = 2 + j;
    }
    LMVNProfile out;
    // 1000 -> 2000 pixels: plain copy, scale reported out of range.
    EXPECT_EQ(ScaledownNoiseProfile(&out, &in, 2.0), 3);
    EXPECT_EQ(std::memcmp(&out, &in, sizeof out), 0);
    // 1000 -> 400 pixels: every step moves one finer, step 0 keeps the start values.
    EXPECT_EQ(ScaledownNoiseProfile(&out, &in, 400.0 / 1000.0), 0);
    for (int b = 0; b < 9; ++b) {
        EXPECT_EQ(out.sigmaY[0][b], 0.0);
        for (int j = 1; j < 4; ++j) {
            EXPECT_EQ(out.sigmaY[j][b], in.sigmaY[j - 1][b]);
            EXPECT_EQ(out.sigmaV[j][b], in.sigmaV[j - 1][b]);
        }
    }
    EXPECT_EQ(out.gainY[0], 1.0);
    EXPECT_EQ(out.gainU[3], in.gainU[2]);
    // 0.7: halfway blend between the starting values and the steps.
    EXPECT_EQ(ScaledownNoiseProfile(&out, &in, 0.7), 0);
    EXPECT_DOUBLE_EQ(out.sigmaY[0][0], 0.4 * in.sigmaY[0][0]);
    EXPECT_DOUBLE_EQ(out.sigmaY[2][3], in.sigmaY[1][3] + 0.4 * (in.sigmaY[2][3] - in.sigmaY[1][3]));
    EXPECT_DOUBLE_EQ(out.gainY[0], 1 + 0.4 * (in.gainY[0] - 1));
    // Tiny: only the full-resolution step, from the coarsest input step.
    EXPECT_EQ(ScaledownNoiseProfile(&out, &in, 0.01), 0);
    EXPECT_EQ(out.sigmaY[3][4], in.sigmaY[0][4]);
    EXPECT_EQ(out.sigmaY[2][4], 0.0);
    EXPECT_EQ(ScaledownNoiseProfile(&out, &in, -1), 3);
    EXPECT_EQ(ScaledownNoiseProfile(&out, &in, std::nan("")), 3);
    EXPECT_EQ(std::memcmp(&out, &in, sizeof out), 0);
    // In place.
    LMVNProfile same = in;
    EXPECT_EQ(ScaledownNoiseProfile(&same, &same, 0.5), 0);
    EXPECT_EQ(same.sigmaY[3][0], in.sigmaY[2][0]);
    EXPECT_EQ(ScaledownNoiseProfile(&out, nullptr, 1.0), 4);
}

TEST(NoiseRemove, DetailControlsAndOffsets) {
    struct Case {
        int32_t detail, passes, passes2;
        double a0;
    } cases[] = {{0, 8, 4, 5.0}, {10, 5, 2, 4.0}, {20, 3, 1, 3.0}, {4, 7, 3, 4.6}};
    for (const Case& c : cases) {
        const LMVNDetailControls d = NoiseDetailControls(c.detail);
        EXPECT_EQ(d.passes, c.passes) << c.detail;
        EXPECT_EQ(d.passes2, c.passes2) << c.detail;
        EXPECT_DOUBLE_EQ(d.a0, c.a0) << c.detail;
    }
    struct Offset {
        int32_t strength, detail, ds, dd, wantS, wantD;
    } offsets[] = {{60, 5, -80, 10, 0, 10},
                   {60, 5, 80, -10, 100, 0},
                   {55, 15, 0, 0, 55, 10},
                   {60, 10, INT32_MAX, INT32_MIN, 100, 0}};
    for (const Offset& o : offsets) {
        LMVNParams p{-1, 0, o.strength, o.detail, nullptr};
        AdjustNoiseParams(&p, o.ds, o.dd);
        EXPECT_EQ(p.iStrength, o.wantS);
        EXPECT_EQ(p.iDetail, o.wantD);
    }
}

}  // namespace
