/*
 * Checks the image utilities against results worked out independently: resizing, Gaussian blur,
 * sharpening, turns by orientation tag, centred cropping and the median colour. Img owns a pixel
 * buffer and the LMVIMAGE record that the library reads and changes. The tests either assert
 * values that follow from simple inputs, or compare whole buffers with plain reference code:
 * refAxis, refClip and refResize for resampling, referenceBox for the blur. Images made with
 * kitNew or returned by kitResample belong to the caller and are released with kitDelete.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ExifOrientation.h"
#include "LumoraPro.h"
#include "imaging.h"
#include "lmv_utils.h"

namespace {

int channelsOf(int type) {
    return (type == 2 || type == 4 || type == 5 || type == 7) ? 4 : 3;
}
bool is16(int type) {
    return type == 3 || type == 4 || type == 6 || type == 7;
}

// rec.data points into bytes, so a copied Img must have rec.data set to its own buffer before the
// library gets it. rec is also what px and s16 measure with: once a turn has changed width and
// stride, they address the turned layout.
struct Img {
    std::vector<uint8_t> bytes;
    LMVIMAGE rec{};
    Img(int w, int h, int type, int pad = 0) {
        const int bpp = channelsOf(type) * (is16(type) ? 2 : 1);
        rec = {w, h, w * bpp + pad, type, nullptr};
        // The buffer includes the row padding: 37 RGBA8 pixels with pad 5 give a stride of 148 + 5
        // = 153 bytes.
        bytes.assign(static_cast<size_t>(rec.stride) * h, 0);
        rec.data = bytes.data();
    }
    uint8_t* px(int x, int y) {
        const int bpp = channelsOf(rec.format) * (is16(rec.format) ? 2 : 1);
        return bytes.data() + static_cast<size_t>(y) * rec.stride + static_cast<size_t>(x) * bpp;
    }
    uint16_t s16(int x, int y, int c) {
        uint8_t* p = px(x, y) + 2 * c;
        // Joins two single bytes, low byte first, so an odd stride causes no misaligned 16-bit
        // read; bytes 0x34 0x12 give 0x1234.
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    void set16(int x, int y, int c, uint16_t v) {
        uint8_t* p = px(x, y) + 2 * c;
        p[0] = v & 0xFF;
        p[1] = v >> 8;
    }
};

// Smooth pattern with some texture, 8-bit.
void fillPattern(Img& img) {
    // Counts bytes, not channels, so in 16-bit images the high and low byte of a sample are
    // patterned separately.
    const int c = channelsOf(img.rec.format) * (is16(img.rec.format) ? 2 : 1);
    for (int y = 0; y < img.rec.height; ++y)
        for (int x = 0; x < img.rec.width; ++x)
            for (int k = 0; k < c; ++k)
                img.px(x, y)[k] =
                    static_cast<uint8_t>((x * 7 + y * 13 + k * 50 + (x * y) % 17) & 0xFF);
}

TEST(UtilsKernels, MitchellAndLanczosValues) {
    // The curve has two cubic pieces that meet at 1, where both give about 0.0556, and is zero
    // from 2 on. At 0.5 the inner piece gives 0.25 * (0.5833 - 2) + 0.8889 = 0.5347. The argument
    // -1.5 is checked with the value for 1.5, as the kernel is symmetric.
    EXPECT_NEAR(kitMitchell(0.0), 0.88888888, 1e-9);
    EXPECT_NEAR(kitMitchell(0.5), 0.25 * (1.16666667 * 0.5 - 2.0) + 0.88888888, 1e-9);
    EXPECT_NEAR(kitMitchell(1.0), (-0.3888888 + 2.0 - 3.3333333) + 1.77777778, 1e-9);
    EXPECT_NEAR(kitMitchell(-1.5), ((-0.3888888 * 1.5 + 2.0) * 1.5 - 3.3333333) * 1.5 + 1.77777778,
                1e-9);
    EXPECT_EQ(kitMitchell(2.0), 0.0);
    EXPECT_EQ(kitMitchell(-2.5), 0.0);
    EXPECT_DOUBLE_EQ(kitLanczos(0.0), 1.0);
    EXPECT_NEAR(kitLanczos(1.0), 0.0, 1e-12);
    EXPECT_EQ(kitLanczos(3.0), 0.0);
}

TEST(UtilsResize, EqualSizeIsExactCopyHonouringStrides) {
    // Different paddings give strides of 153 and 151 bytes, so copying the buffer in one piece
    // would shift every row after the first.
    Img src(37, 23, LMV_FMT_RGBA8, 5);
    fillPattern(src);
    Img dst(37, 23, LMV_FMT_RGBA8, 3);
    ASSERT_EQ(LMV_Resize(&src.rec, &dst.rec), 0);
    for (int y = 0; y < 23; ++y) EXPECT_EQ(std::memcmp(src.px(0, y), dst.px(0, y), 37 * 4), 0);
}

TEST(UtilsResize, FlatImagesStayFlatInEveryDirection) {
    for (int type = 0; type < 8; ++type) {
        // From 50 x 40 these shrink both sides, widen while shortening, and enlarge both. A flat
        // image must come through unchanged because the taps of each output pixel sum to 1, also
        // where the border cuts them off.
        for (auto size : std::vector<std::pair<int, int>>{{10, 7}, {100, 30}, {64, 200}}) {
            Img src(50, 40, type);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 50; ++x)
                    for (int c = 0; c < channelsOf(type); ++c) {
                        // Each channel step of 0x0101 adds 1 to both bytes, so the high and low
                        // planes are flat too: channel 2 holds 0x1436.
                        if (is16(type))
                            src.set16(x, y, c, static_cast<uint16_t>(0x1234 + c * 0x0101));
                        else
                            src.px(x, y)[c] = static_cast<uint8_t>(40 + 30 * c);
                    }
            Img dst(size.first, size.second, type);
            ASSERT_EQ(LMV_Resize(&src.rec, &dst.rec), 0) << type;
            for (int y = 0; y < size.second; ++y)
                for (int x = 0; x < size.first; ++x)
                    for (int c = 0; c < channelsOf(type); ++c) {
                        if (is16(type))
                            ASSERT_EQ(dst.s16(x, y, c), 0x1234 + c * 0x0101) << type;
                        else
                            ASSERT_EQ(dst.px(x, y)[c], 40 + 30 * c) << type;
                    }
        }
    }
}

// The kit's result for one filter, as reference.
std::vector<uint8_t> kitResult(Img& src, int w, int h, int filter) {
    KitImage* in = kitNew("RGB", src.rec.width, src.rec.height);
    ImagingFromRGB(in, &src.rec, "RGB");
    const float box[4] = {0, 0, static_cast<float>(src.rec.width),
                          static_cast<float>(src.rec.height)};
    KitImage* out = kitResample(in, w, h, filter, box);
    // The pixels are copied out before kitDelete releases the image. Comparing them with an
    // unpadded Img relies on linesize being w * 3.
    std::vector<uint8_t> r(out->block, out->block + static_cast<size_t>(out->linesize) * h);
    kitDelete(in);
    kitDelete(out);
    return r;
}

TEST(UtilsResize, FilterChoiceFollowsGrowth) {
    Img src(40, 30, LMV_FMT_RGB8);
    fillPattern(src);
    struct Case {
        int w, h, filter;
    } cases[] = {{20, 15, KIT_FILTER_LANCZOS},   // reduces
                 {40, 15, KIT_FILTER_LANCZOS},   // one side equal
                 {60, 15, KIT_FILTER_MITCHELL},  // widens and shortens: Mitchell for both
                 {80, 60, KIT_FILTER_MITCHELL}};
    for (const Case& c : cases) {
        Img dst(c.w, c.h, LMV_FMT_RGB8);
        ASSERT_EQ(LMV_Resize(&src.rec, &dst.rec), 0);
        EXPECT_EQ(dst.bytes, kitResult(src, c.w, c.h, c.filter)) << c.w << "x" << c.h;
        // The result must also differ from the other filter's, otherwise a picture on which both
        // agree would let a wrong choice pass.
        const int other = c.filter == KIT_FILTER_LANCZOS ? KIT_FILTER_MITCHELL : KIT_FILTER_LANCZOS;
        EXPECT_NE(dst.bytes, kitResult(src, c.w, c.h, other)) << c.w << "x" << c.h;
    }
}

TEST(UtilsResize, ReductionAveragesNeighbours) {
    // Alternating columns 0/200 reduce by 2 to about 100.
    Img src(64, 8, LMV_FMT_RGB8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) std::memset(src.px(x, y), x % 2 ? 200 : 0, 3);
    Img dst(32, 8, LMV_FMT_RGB8);
    ASSERT_EQ(LMV_Resize(&src.rec, &dst.rec), 0);
    // Lanczos reaches 3 * 2 = 6 source columns each way here. Output column 4 is centred at 9 and
    // reads columns 3 to 14, and column 27 ends at 60, so no checked pixel has taps cut off by the
    // border.
    for (int x = 4; x < 28; ++x) EXPECT_NEAR(dst.px(x, 4)[0], 100, 2) << x;
}

TEST(UtilsResize, ChannelOrderConversionsIntoRGB8) {
    Img bgr(30, 20, LMV_FMT_BGR8);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            bgr.px(x, y)[0] = 10;
            bgr.px(x, y)[1] = 20;
            bgr.px(x, y)[2] = 30;
        }
    Img rgb(13, 9, LMV_FMT_RGB8);
    ASSERT_EQ(LMV_Resize(&bgr.rec, &rgb.rec), 0);
    EXPECT_EQ(rgb.px(5, 5)[0], 30);
    EXPECT_EQ(rgb.px(5, 5)[1], 20);
    EXPECT_EQ(rgb.px(5, 5)[2], 10);

    Img bgra16(30, 20, LMV_FMT_BGRA16);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            // Only the high byte is expected in the 8-bit result: 0x1E99 gives 0x1E, where
            // rounding would give 0x1F.
            bgra16.set16(x, y, 0, 0x0A77);
            bgra16.set16(x, y, 1, 0x1488);
            bgra16.set16(x, y, 2, 0x1E99);
            bgra16.set16(x, y, 3, 0xFFFF);
        }
    Img rgb2(17, 11, LMV_FMT_RGB8);
    ASSERT_EQ(LMV_Resize(&bgra16.rec, &rgb2.rec), 0);
    EXPECT_EQ(rgb2.px(3, 3)[0], 0x1E);
    EXPECT_EQ(rgb2.px(3, 3)[1], 0x14);
    EXPECT_EQ(rgb2.px(3, 3)[2], 0x0A);
}

TEST(UtilsResize, SixteenBitJoinsSeparatelyResampledBytePlanes) {
    Img src(40, 30, LMV_FMT_RGB16);
    fillPattern(src);
    Img dst(23, 17, LMV_FMT_RGB16);
    ASSERT_EQ(LMV_Resize(&src.rec, &dst.rec), 0);
    Img hi(40, 30, LMV_FMT_RGB8), lo(40, 30, LMV_FMT_RGB8);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c) {
                // Splits 0x1234 into 0x12 and 0x34. Each plane is resized as an image of its own,
                // with its own rounding and clipping, and no carry passes from low to high when
                // they are joined.
                hi.px(x, y)[c] = src.s16(x, y, c) >> 8;
                lo.px(x, y)[c] = src.s16(x, y, c) & 0xFF;
            }
    Img hiOut(23, 17, LMV_FMT_RGB8), loOut(23, 17, LMV_FMT_RGB8);
    ASSERT_EQ(LMV_Resize(&hi.rec, &hiOut.rec), 0);
    ASSERT_EQ(LMV_Resize(&lo.rec, &loOut.rec), 0);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(dst.s16(x, y, c), hiOut.px(x, y)[c] * 256 + loOut.px(x, y)[c]);
}

TEST(UtilsResize, ChecksInOrder) {
    Img src(10, 10, LMV_FMT_RGBA8);
    Img dst16(5, 5, LMV_FMT_RGB16);
    Img dst(5, 5, LMV_FMT_RGBA8);
    EXPECT_EQ(LMV_Resize(nullptr, &dst.rec), LMV_ERR_IMAGE);
    EXPECT_EQ(LMV_Resize(&src.rec, nullptr), LMV_ERR_IMAGE);
    EXPECT_EQ(LMV_Resize(&src.rec, &dst16.rec), LMV_ERR_FORMAT);
    LMVIMAGE zero = dst.rec;
    zero.height = 0;
    EXPECT_EQ(LMV_Resize(&src.rec, &zero), LMV_ERR_FORMAT);
    LMVIMAGE huge = src.rec;
    huge.stride = 1 << 30;  // stride x height above 2^31 - 1
    EXPECT_EQ(LMV_Resize(&huge, &dst.rec), LMV_ERR_FORMAT);
    LMVIMAGE narrow = src.rec;
    narrow.stride = 10;  // rows shorter than the pixels they claim
    EXPECT_EQ(LMV_Resize(&narrow, &dst.rec), LMV_ERR_FORMAT);
    LMVIMAGE empty = src.rec;
    empty.width = 0;
    EXPECT_EQ(LMV_Resize(&empty, &dst.rec), LMV_ERR_FORMAT);
}

// The resampling written out plainly: per output index the filter's taps from its centre,
// normalised and rounded to 22 fraction bits; the rows the vertical pass reads resampled
// across and clipped to bytes, then the columns down.
struct RefAxis {
    std::vector<int> first, count;
    std::vector<std::vector<int32_t>> taps;
};

RefAxis refAxis(int in, int out, double (*filter)(double), double support) {
    RefAxis a;
    // When reducing, the filter is stretched by the scale so that it covers the source pixels in
    // between; when enlarging it keeps its own width. For 64 to 32 with Lanczos, the scale is 2,
    // the reach 6 and ksize 13.
    const double scale = double(in) / out, filterScale = std::max(1.0, scale);
    const double reach = support * filterScale;
    const int ksize = int(std::ceil(reach)) * 2 + 1;
    for (int o = 0; o < out; ++o) {
        const double centre = (o + 0.5) * scale;
        // Adding 0.5 before the cut to int rounds to the nearest pixel edge. For o = 4 in that
        // example the centre is 9, lo = int(3.5) = 3, the end is int(15.5) = 15, and n = 12.
        const int lo = std::max(0, int(centre - reach + 0.5));
        const int n = std::min(std::min(in, int(centre + reach + 0.5)) - lo, ksize);
        std::vector<double> k;
        double total = 0;
        for (int x = 0; x < n; ++x) {
            // Measures from the centre to the middle of source pixel x + lo, in filter units: the
            // first tap above is taken at (3 - 9 + 0.5) / 2 = -2.75.
            k.push_back(filter((x + lo - centre + 0.5) / filterScale));
            total += k.back();
        }
        std::vector<int32_t> fixed;
        for (double v : k) {
            // Dividing by the total keeps flat areas flat even where the border removed taps; a
            // total of zero yields zero taps instead of a division by zero.
            const double f = (total != 0 ? v / total : 0.0) * (1 << 22);
            // The cast cuts toward zero, so half is added or subtracted by sign to round negative
            // lobes the same way as positive ones.
            fixed.push_back(int32_t(f < 0 ? f - 0.5 : f + 0.5));
        }
        a.first.push_back(lo);
        a.count.push_back(std::max(n, 0));
        a.taps.push_back(fixed);
    }
    return a;
}

uint8_t refClip(int32_t sum) {
    // The caller has already added half of 1 << 22, so the shift rounds. The filters' negative
    // lobes can push the result below 0 or above 255, hence the clip.
    const int32_t v = sum >> 22;
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

std::vector<uint8_t> refResize(const Img& in, int ow, int oh) {
    const int w = in.rec.width, h = in.rec.height, bands = channelsOf(in.rec.format);
    const bool grows = ow > w || oh > h;
    double (*filter)(double) = grows ? kitMitchell : kitLanczos;
    const double support = grows ? 2.0 : 3.0;
    const bool needH = ow != w, needV = oh != h;
    const RefAxis across = refAxis(w, ow, filter, support), down = refAxis(h, oh, filter, support);
    // Rows are resampled across only between the first and last row the vertical pass reads. They
    // are stored from y0 on, so later row indexes subtract it; without a vertical pass y0 is 0 and
    // rows map one to one.
    const int y0 = needV ? down.first[0] : 0;
    const int y1 = needV ? down.first[oh - 1] + down.count[oh - 1] : h;
    const int rowBytes = ow * bands;
    std::vector<uint8_t> rows(size_t(y1 - y0) * rowBytes);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* src = in.bytes.data() + size_t(y) * in.rec.stride;
        uint8_t* row = rows.data() + size_t(y - y0) * rowBytes;
        for (int o = 0; o < ow; ++o)
            for (int b = 0; b < bands; ++b) {
                // An axis whose size does not change must be copied, because Mitchell blurs even
                // at scale 1: its centre weight is only 8/9.
                if (!needH) {
                    row[o * bands + b] = src[o * bands + b];
                    continue;
                }
                int32_t sum = 1 << 21;
                for (int t = 0; t < across.count[o]; ++t)
                    sum += src[(across.first[o] + t) * bands + b] * across.taps[o][t];
                // The intermediate row is clipped to a byte before the vertical pass, so the order
                // of the passes can affect the final bytes.
                row[o * bands + b] = refClip(sum);
            }
    }
    std::vector<uint8_t> out(size_t(oh) * rowBytes);
    for (int o = 0; o < oh; ++o)
        for (int i = 0; i < rowBytes; ++i) {
            if (!needV) {
                out[size_t(o) * rowBytes + i] = rows[size_t(o) * rowBytes + i];
                continue;
            }
            int32_t sum = 1 << 21;
            for (int t = 0; t < down.count[o]; ++t)
                sum += rows[size_t(down.first[o] + t - y0) * rowBytes + i] * down.taps[o][t];
            out[size_t(o) * rowBytes + i] = refClip(sum);
        }
    return out;
}

// Reduced and enlarged, odd sizes, one axis alone, padded rows, three and four bytes a pixel,
// and the detector's squares: every byte is the plain arithmetic's, and the rows' padding is
// left alone.
TEST(UtilsResize, ResamplingIsThePlainFixedPointArithmeticToTheLastByte) {
    struct Case {
        int w, h, ow, oh, type, pad;
    };
    const Case cases[] = {
        {1280, 800, 256, 160, LMV_FMT_RGB8, 0},  // the face detector's front square
        {800, 800, 512, 512, LMV_FMT_RGB8, 0},   // a back square
        {640, 640, 512, 512, LMV_FMT_RGB8, 3},  {17, 9, 5, 3, LMV_FMT_RGB8, 1},
        {7, 5, 23, 11, LMV_FMT_RGB8, 2},  // enlarged
        {1, 1, 3, 3, LMV_FMT_RGB8, 0},          {33, 1, 8, 1, LMV_FMT_RGB8, 0},
        {3, 41, 3, 9, LMV_FMT_RGB8, 1},     // down only
        {31, 7, 64, 7, LMV_FMT_RGB8, 0},    // across only, enlarged
        {257, 3, 255, 2, LMV_FMT_RGB8, 0},  // nearly the same width
        {101, 67, 37, 29, LMV_FMT_RGBA8, 4},    {9, 13, 40, 27, LMV_FMT_RGBA8, 0},
        {13, 13, 13, 13, LMV_FMT_RGB8, 5},   // the same size: a copy
        {1500, 9, 37, 4, LMV_FMT_RGBA8, 1},  // many taps a pixel, up to the rows' ends
        {1203, 11, 53, 5, LMV_FMT_RGB8, 0},     {600, 4, 211, 3, LMV_FMT_RGB8, 2},
    };
    uint32_t seed = 12345;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " +
                     std::to_string(c.ow) + "x" + std::to_string(c.oh) + " type " +
                     std::to_string(c.type));
        Img src(c.w, c.h, c.type, c.pad);
        // Noise over a gradient: extremes that clip on the filters' lobes among them.
        for (uint8_t& b : src.bytes) {
            // Unsigned arithmetic wraps by definition, which the generator relies on; the byte
            // comes from bits 16 to 23 because the lowest bits of such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            b = uint8_t((seed >> 16) & 0xFF);
        }
        for (int y = 0; y < c.h; y += 5)
            for (int x = 0; x < c.w; ++x)
                std::memset(src.px(x, y), x % 3 ? 255 : 0, size_t(channelsOf(c.type)));
        Img dst(c.ow, c.oh, c.type, 3);
        // The target has 3 padding bytes a row; the filler 0xA5 reveals a write into them.
        std::fill(dst.bytes.begin(), dst.bytes.end(), uint8_t(0xA5));
        ASSERT_EQ(LMV_Resize(&src.rec, &dst.rec), 0);
        const std::vector<uint8_t> expected = refResize(src, c.ow, c.oh);
        const int rowBytes = c.ow * channelsOf(c.type);
        int wrong = 0;
        for (int y = 0; y < c.oh; ++y) {
            const uint8_t* row = dst.bytes.data() + size_t(y) * dst.rec.stride;
            for (int i = 0; i < rowBytes; ++i)
                wrong += row[i] != expected[size_t(y) * rowBytes + i];
            for (int i = rowBytes; i < dst.rec.stride; ++i) wrong += row[i] != 0xA5;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(UtilsKit, RefusesImpossibleImages) {
    EXPECT_EQ(kitNew("RGB", INT32_MAX, 2), nullptr);
    EXPECT_EQ(kitNew("L", 2, 2), nullptr);
    EXPECT_EQ(kitNew("RGB", -1, 2), nullptr);
}

TEST(UtilsBlur, FlatStaysFlatAndImpulseSpreadsSymmetrically) {
    Img img(41, 41, LMV_FMT_RGB8);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) std::memset(img.px(x, y), 90, 3);
    ASSERT_TRUE(gaussianBlur8(&img.rec, "RGB", 3.0f));
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) ASSERT_EQ(img.px(x, y)[1], 90);

    Img dot(41, 41, LMV_FMT_RGB8);
    std::memset(dot.px(20, 20), 255, 3);
    // Only two channels carry the impulse, so channel 0 must stay 0 if the blur keeps channels
    // apart.
    dot.px(20, 20)[0] = 0;
    ASSERT_TRUE(gaussianBlur8(&dot.rec, "RGB", 1.5f));
    EXPECT_LT(dot.px(20, 20)[1], 255);
    EXPECT_GT(dot.px(20, 20)[1], dot.px(22, 20)[1]);
    EXPECT_EQ(dot.px(18, 20)[1], dot.px(22, 20)[1]);
    EXPECT_EQ(dot.px(20, 17)[1], dot.px(17, 20)[1]);
    EXPECT_EQ(dot.px(20, 20)[0], 0);  // channels are independent
    EXPECT_EQ(dot.px(0, 0)[1], 0);
}

TEST(UtilsSharpen, ThresholdAndPercentRules) {
    for (int type : {LMV_FMT_RGB8, LMV_FMT_BGRA8, LMV_FMT_RGB16, LMV_FMT_BGRA16}) {
        Img img(32, 16, type);
        fillPattern(img);
        const std::vector<uint8_t> before = img.bytes;
        ASSERT_EQ(LMV_Sharpen(&img.rec, 0, 0, 2.0f), 0);
        EXPECT_EQ(img.bytes, before) << type;
        if (!is16(type)) {
            // Two bytes differ by at most 255, so no difference exceeds this threshold, whatever
            // the percentage; 65535 does the same for 16-bit samples. The image is therefore still
            // the original when the last call sharpens it.
            ASSERT_EQ(LMV_Sharpen(&img.rec, 300, 255, 2.0f), 0);
            EXPECT_EQ(img.bytes, before) << type;
        } else {
            ASSERT_EQ(LMV_Sharpen(&img.rec, 300, 65535, 2.0f), 0);
            EXPECT_EQ(img.bytes, before) << type;
        }
        ASSERT_EQ(LMV_Sharpen(&img.rec, 150, 0, 2.0f), 0);
        EXPECT_NE(img.bytes, before) << type;
    }
}

TEST(UtilsSharpen, StepEdgeOvershootsOnBothSides) {
    Img img(40, 4, LMV_FMT_RGB8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 40; ++x) std::memset(img.px(x, y), x < 20 ? 80 : 160, 3);
    ASSERT_EQ(LMV_Sharpen(&img.rec, 100, 2, 1.0f), 0);
    // Sharpening adds the difference from the blur, which lies between 80 and 160 at the step: the
    // dark side drops below 80 and the bright side rises above 160. Columns 0 and 39 are too far
    // from the step to change.
    EXPECT_LT(img.px(19, 2)[0], 80);
    EXPECT_GT(img.px(20, 2)[0], 160);
    EXPECT_EQ(img.px(0, 2)[0], 80);
    EXPECT_EQ(img.px(39, 2)[0], 160);
}

TEST(UtilsSharpen, SixteenBitThresholdIsInSixteenBitUnits) {
    // A step of 200 in 16-bit units: below a threshold of 300 nothing changes; of 50 it does.
    Img img(40, 4, LMV_FMT_RGB16);
    // 30000 is 0x7530 and 30200 is 0x75F8: the high bytes are equal, so the step is visible only
    // to code that works on full 16-bit values.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c) img.set16(x, y, c, x < 20 ? 30000 : 30200);
    const std::vector<uint8_t> before = img.bytes;
    ASSERT_EQ(LMV_Sharpen(&img.rec, 100, 300, 1.0f), 0);
    EXPECT_EQ(img.bytes, before);
    ASSERT_EQ(LMV_Sharpen(&img.rec, 100, 50, 1.0f), 0);
    EXPECT_LT(img.s16(19, 1, 0), 30000);
    EXPECT_GT(img.s16(20, 1, 0), 30200);
}

TEST(UtilsSharpen, Errors) {
    Img img(4, 4, LMV_FMT_RGB8);
    EXPECT_EQ(LMV_Sharpen(nullptr, 100, 0, 1.0f), LMV_ERR_IMAGE);
    LMVIMAGE zero = img.rec;
    zero.width = 0;
    EXPECT_EQ(LMV_Sharpen(&zero, 100, 0, 1.0f), LMV_ERR_FORMAT);
    EXPECT_EQ(LMV_Sharpen(&img.rec, 100, 0, -1.0f), LMV_ERR_PROFILE);
    // NaN compares false with every number, so a plain test for a negative radius would let it
    // through.
    EXPECT_EQ(LMV_Sharpen(&img.rec, 100, 0, NAN), LMV_ERR_PROFILE);
    // A radius far beyond the image blurs to the mean rather than failing.
    EXPECT_EQ(LMV_Sharpen(&img.rec, 100, 0, 1e9f), 0);
}

TEST(UtilsTranspose, OrientationTable) {
    // The sides differ so that a missed swap shows. Both are constants, so the lambdas can use
    // them without a capture and convert to plain function pointers.
    const int W = 5, H = 3;
    struct Case {
        int orientation;
        bool swaps;
        // ox and oy give where stored pixel (x, y) lands. With orientation 6, (0, 2) goes to
        // column 3 - 1 - 2 = 0 and row 0, a quarter turn clockwise. A negative value undoes the
        // turn, so -6 has the mapping of 8 and -8 that of 6.
        int (*ox)(int x, int y);
        int (*oy)(int x, int y);
    } cases[] = {
        {2, false, [](int x, int) { return W - 1 - x; }, [](int, int y) { return y; }},
        {-2, false, [](int x, int) { return W - 1 - x; }, [](int, int y) { return y; }},
        {3, false, [](int x, int) { return W - 1 - x; }, [](int, int y) { return H - 1 - y; }},
        {4, false, [](int x, int) { return x; }, [](int, int y) { return H - 1 - y; }},
        {5, true, [](int, int y) { return y; }, [](int x, int) { return x; }},
        {6, true, [](int, int y) { return H - 1 - y; }, [](int x, int) { return x; }},
        {-8, true, [](int, int y) { return H - 1 - y; }, [](int x, int) { return x; }},
        {7, true, [](int, int y) { return H - 1 - y; }, [](int x, int) { return W - 1 - x; }},
        {8, true, [](int, int y) { return y; }, [](int x, int) { return W - 1 - x; }},
        {-6, true, [](int, int y) { return y; }, [](int x, int) { return W - 1 - x; }},
    };
    for (int type : {LMV_FMT_RGB8, LMV_FMT_BGRA8}) {
        const int bpp = channelsOf(type);
        for (const Case& c : cases) {
            Img img(W, H, type, 2);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) img.px(x, y)[0] = static_cast<uint8_t>(10 * y + x);
            Img orig = img;
            orig.rec.data = orig.bytes.data();
            ASSERT_EQ(LMV_TransposeExif(&img.rec, c.orientation), 0);
            EXPECT_EQ(img.rec.width, c.swaps ? H : W);
            EXPECT_EQ(img.rec.height, c.swaps ? W : H);
            // A turn that swaps the sides packs the rows without padding; the others keep the
            // stride.
            EXPECT_EQ(img.rec.stride, c.swaps ? H * bpp : W * bpp + 2);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    // The turned picture is read from the original buffer with the new stride, as
                    // the result stays in the caller's memory.
                    const uint8_t* p =
                        img.bytes.data() + c.oy(x, y) * img.rec.stride + c.ox(x, y) * bpp;
                    ASSERT_EQ(p[0], 10 * y + x) << "orientation " << c.orientation;
                }
        }
    }
}

// The one orientation table the program's pixel moves read agrees with the library's turns:
// each upright pixel comes from where the table stores it, for every tag and its inverse.
TEST(UtilsTranspose, TurnsFollowTheOrientationTable) {
    const int W = 5, H = 3;
    for (int tag = -8; tag <= 8; ++tag) {
        if (tag >= -1 && tag <= 1) continue;
        const ExifOrientation stored = ExifOrientation::of(tag < 0 ? -tag : tag);
        const ExifOrientation map = tag < 0 ? stored.inverse() : stored;
        EXPECT_EQ(stored.tag(), tag < 0 ? -tag : tag);
        EXPECT_EQ(stored.inverse().inverse(), stored);
        Img img(W, H, LMV_FMT_RGB8);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) img.px(x, y)[0] = static_cast<uint8_t>(10 * y + x);
        ASSERT_EQ(LMV_TransposeExif(&img.rec, tag), 0);
        ASSERT_EQ(img.rec.width, map.swap ? H : W);
        for (int y = 0; y < img.rec.height; ++y)
            for (int x = 0; x < img.rec.width; ++x) {
                int sx = -1, sy = -1;
                // The limits are the last column and row of the stored picture, even when the
                // upright one has its sides swapped. The -1 start values make a missing answer
                // fail.
                map.storedFromUpright(x, y, W - 1, H - 1, sx, sy);
                ASSERT_EQ(img.px(x, y)[0], 10 * sy + sx) << "tag " << tag;
            }
    }
    // Tags 2, 4, 5 and 7 store the picture as seen in a mirror.
    for (int tag = 0; tag <= 9; ++tag)
        EXPECT_EQ(ExifOrientation::of(tag).mirrors(), tag == 2 || tag == 4 || tag == 5 || tag == 7)
            << tag;
    EXPECT_TRUE(ExifOrientation::of(0).upright());
    EXPECT_TRUE(ExifOrientation::of(9).upright());
    EXPECT_EQ(ExifOrientation::of(6).inverse(), ExifOrientation::of(8));
}

TEST(UtilsTranspose, FourByTwoTurnedBySix) {
    Img img(4, 2, LMV_FMT_RGB8);
    fillPattern(img);
    uint8_t bottomLeft[3];
    // Saved first because the turn overwrites the buffer; orientation 6 brings the bottom left
    // pixel to the top left.
    std::memcpy(bottomLeft, img.px(0, 1), 3);
    ASSERT_EQ(LMV_TransposeExif(&img.rec, 6), 0);
    EXPECT_EQ(img.rec.width, 2);
    EXPECT_EQ(img.rec.height, 4);
    EXPECT_EQ(img.rec.stride, 6);
    EXPECT_EQ(std::memcmp(img.bytes.data(), bottomLeft, 3), 0);
}

TEST(UtilsTranspose, InversePairsAndInertValues) {
    for (auto pair :
         std::vector<std::pair<int, int>>{{8, -8}, {6, -6}, {5, -5}, {7, -7}, {3, -3}}) {
        // Without padding the buffers can be compared whole: a swapping turn drops padding, which
        // the second turn would not bring back.
        Img img(7, 4, LMV_FMT_RGBA8);
        fillPattern(img);
        const std::vector<uint8_t> before = img.bytes;
        ASSERT_EQ(LMV_TransposeExif(&img.rec, pair.first), 0);
        ASSERT_EQ(LMV_TransposeExif(&img.rec, pair.second), 0);
        EXPECT_EQ(img.rec.width, 7);
        EXPECT_EQ(img.rec.height, 4);
        EXPECT_EQ(img.bytes, before) << pair.first;
    }
    for (int o : {1, 0, -1, 9, -9}) {
        Img img(3, 2, LMV_FMT_RGB8);
        fillPattern(img);
        const LMVIMAGE rec = img.rec;
        const std::vector<uint8_t> before = img.bytes;
        EXPECT_EQ(LMV_TransposeExif(&img.rec, o), 0);
        EXPECT_EQ(std::memcmp(&rec, &img.rec, sizeof rec), 0);
        EXPECT_EQ(img.bytes, before);
    }
    for (int type : {3, 4, 6, 7}) {
        Img img(3, 2, type);
        EXPECT_EQ(LMV_TransposeExif(&img.rec, 6), LMV_ERR_FORMAT);
    }
    EXPECT_EQ(LMV_TransposeExif(nullptr, 6), LMV_ERR_IMAGE);
}

TEST(UtilsCropToFill, CentredViews) {
    uint8_t pixels[4];
    struct Case {
        // The view is the largest centred part with the target's ratio: 3000 x 2000 at 1:1 keeps
        // 2000 columns from (3000 - 2000) / 2 = 500. A target lying across the source's direction
        // is flipped first: 16:9 on 2000 x 3000 becomes 9:16, the width 3000 * 9 / 16 = 1687.5 is
        // cut to 1687 and the offset 156.5 to 156.
        int sw, sh, tw, th;
        int dw, dh, offX, offY, tw2, th2;
    } cases[] = {
        {3000, 2000, 1, 1, 2000, 2000, 500, 0, 1, 1},
        {2000, 3000, 1, 1, 2000, 2000, 0, 500, 1, 1},
        {2000, 3000, 16, 9, 1687, 3000, 156, 0, 9, 16},
        {3000, 2000, 3, 2, 3000, 2000, 0, 0, 3, 2},
    };
    for (const Case& c : cases) {
        LMVIMAGE src{c.sw, c.sh, c.sw * 3, LMV_FMT_RGB8, pixels};
        LMVIMAGE dst{};
        int tw = c.tw, th = c.th;
        LMV_CropToFill(&src, &dst, &tw, &th);
        EXPECT_EQ(dst.width, c.dw);
        EXPECT_EQ(dst.height, c.dh);
        EXPECT_EQ(dst.stride, src.stride);
        // The view shares the source's memory, so it is checked by the address of its first pixel
        // and keeps the source stride.
        EXPECT_EQ(static_cast<uint8_t*>(dst.data) - pixels,
                  static_cast<ptrdiff_t>(c.offY) * src.stride + c.offX * 3);
        EXPECT_EQ(tw, c.tw2);
        EXPECT_EQ(th, c.th2);
    }
    // A zero target is refused: the view is the whole source.
    LMVIMAGE src{300, 200, 1200, LMV_FMT_RGBA8, pixels};
    LMVIMAGE dst{};
    int tw = 1, th = 0;
    LMV_CropToFill(&src, &dst, &tw, &th);
    EXPECT_EQ(std::memcmp(&src, &dst, sizeof src), 0);
}

TEST(UtilsMedian, UniformImagesInEveryType) {
    for (int type = 0; type < 8; ++type) {
        Img img(120, 130, type);
        // These formats store blue first, so the sample order is reversed and the expected red,
        // green and blue stay the same for each type.
        const bool bgr = type == 0 || type == 3 || type == 4 || type == 5;
        const int r = 200, g = 120, b = 40;
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 120; ++x) {
                const int v[3] = {bgr ? b : r, g, bgr ? r : b};
                for (int c = 0; c < 3; ++c) {
                    // The 77 in the low byte must not show: the result for 16-bit images is the
                    // high byte, 200 and not 200.3.
                    if (is16(type))
                        img.set16(x, y, c, static_cast<uint16_t>(v[c] * 256 + 77));
                    else
                        img.px(x, y)[c] = static_cast<uint8_t>(v[c]);
                }
            }
        float m[3];
        calcMedianColor(&img.rec, &m[0], &m[1], &m[2]);
        EXPECT_EQ(m[0], r) << type;
        EXPECT_EQ(m[1], g) << type;
        EXPECT_EQ(m[2], b) << type;
    }
}

TEST(UtilsMedian, SmallSidesSampleEveryPixel) {
    // One row of three pixels 10, 20, 30: the median is 20, not the first pixel repeated.
    Img img(3, 1, LMV_FMT_RGB8);
    for (int x = 0; x < 3; ++x) std::memset(img.px(x, 0), 10 * (x + 1), 3);
    float m[3];
    calcMedianColor(&img.rec, &m[0], &m[1], &m[2]);
    EXPECT_EQ(m[0], 20);
    // A 1 x 1 image gives its own colour.
    Img one(1, 1, LMV_FMT_RGB8);
    std::memset(one.px(0, 0), 99, 3);
    calcMedianColor(&one.rec, &m[0], &m[1], &m[2]);
    EXPECT_EQ(m[2], 99);
}

// The extended box blur written out plainly with a clamped index on every read: the reference
// of the row and column passes.
void referenceBox(std::vector<uint8_t>& px, int w, int h, int bands, double radius,
                  bool horizontal) {
    // The box is 2 * radius + 1 wide: whole pixels weigh ww and the two partly covered ends fw.
    // Radius 1.5 gives l = 1, a = 0.5, d = 4, so three weights of 4194304 and two of 2097152 add
    // up to 1 << 24.
    const int l = static_cast<int>(radius);
    const double a = radius - l;
    const double d = 2.0 * radius + 1.0;
    const int64_t ww = std::lround((1 << 24) / d), fw = std::lround((1 << 24) * a / d);
    // Reads come from a copy, otherwise pixels already blurred would feed the next sums.
    const std::vector<uint8_t> in = px;
    const int n = horizontal ? w : h;
    for (int line = 0; line < (horizontal ? h : w); ++line)
        for (int b = 0; b < bands; ++b) {
            auto at = [&](int i) -> int64_t {
                i = i < 0 ? 0 : (i >= n ? n - 1 : i);
                const int x = horizontal ? i : line, y = horizontal ? line : i;
                return in[(size_t(y) * w + x) * bands + b];
            };
            for (int i = 0; i < n; ++i) {
                // 64 bits are needed: a fully white box comes to 255 * 2^24, above the 32-bit
                // signed range.
                int64_t sum = 0;
                for (int k = -l; k <= l; ++k) sum += at(i + k);
                const int64_t v =
                    (sum * ww + (at(i - l - 1) + at(i + l + 1)) * fw + (1 << 23)) >> 24;
                const int x = horizontal ? i : line, y = horizontal ? line : i;
                px[(size_t(y) * w + x) * bands + b] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
}

TEST(UtilsBlur, RowAndColumnPassesMatchThePlainBox) {
    struct Case {
        const char* mode;
        int bands, w, h;
        float radius;
    };
    const Case cases[] = {{"RGB", 3, 64, 37, 0.6f},  {"RGB", 3, 64, 37, 3.0f},
                          {"RGBa", 4, 53, 29, 1.5f}, {"RGBa", 4, 40, 45, 12.0f},
                          {"RGB", 3, 5, 3, 10.0f},   {"RGB", 3, 1, 9, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                     " r" + std::to_string(c.radius));
        KitImage* in = kitNew(c.mode, c.w, c.h);
        KitImage* out = kitNew(c.mode, c.w, c.h);
        ASSERT_TRUE(in && out);
        uint32_t seed = 99;
        for (int i = 0; i < in->linesize * c.h; ++i) {
            seed = seed * 1664525u + 1013904223u;
            in->block[i] = uint8_t(seed >> 24);
        }
        std::vector<uint8_t> expected(in->block, in->block + size_t(in->linesize) * c.h);
        // The box of three passes with the variance of the radius, as the blur chooses it.
        const double sigma2 = double(c.radius) * c.radius / 3;
        // A box of length L has variance (L * L - 1) / 12; L is solved for sigma2, and l is its
        // whole half width.
        const double L = std::sqrt(12.0 * sigma2 + 1.0);
        const double l = std::floor((L - 1.0) / 2.0);
        // Finds the fraction that makes the extended box hit the variance. Radius 3 gives sigma2 =
        // 3, L = 6.083, l = 2 and box = 2 + 5 * (6 - 9) / (6 * (3 - 9)) = 2.4167.
        double box =
            l + (2 * l + 1) * (l * (l + 1) - 3 * sigma2) / (6 * (sigma2 - (l + 1) * (l + 1)));
        // Keeps a huge radius from summing far beyond the edges, where only repeated pixels lie.
        box = std::min({std::max(box, 0.0), 2.0 * std::max(c.w, c.h) + 1.0});
        // The row passes all run before the column passes; as each pass rounds to bytes, another
        // order could change the result.
        for (int p = 0; p < 3; ++p) referenceBox(expected, c.w, c.h, c.bands, box, true);
        for (int p = 0; p < 3; ++p) referenceBox(expected, c.w, c.h, c.bands, box, false);
        ASSERT_EQ(kitGaussianBlur(out, in, c.radius, 3), out);
        EXPECT_EQ(std::vector<uint8_t>(out->block, out->block + expected.size()), expected);
        kitDelete(in);
        kitDelete(out);
    }
}

// In-place sharpening in bands agrees with sharpening from a whole blurred image, also when
// the blur reaches across several bands and the image splits over several workers.
TEST(UtilsSharpen, BandsMatchTheWholeImage) {
    struct Case {
        const char* mode;
        int w, h;
        float radius;
        std::vector<int> bandRows;  // 0: the automatic choice
    };
    const Case cases[] = {
        {"RGB", 7, 5, 1.0f, {1, 2, 3, 0}},        {"RGBa", 13, 31, 2.5f, {1, 4, 30, 31, 0}},
        {"RGB", 9, 23, 9.0f, {1, 2, 5, 0}},       {"RGB", 331, 257, 1.0f, {1, 3, 17, 0}},
        {"RGBa", 331, 257, 6.0f, {2, 7, 100, 0}}, {"RGB", 87, 3001, 40.0f, {5, 64, 0}},
        {"RGB", 1, 40, 3.0f, {1, 3, 0}}};
    for (const Case& c : cases) {
        KitImage* in = kitNew(c.mode, c.w, c.h);
        KitImage* whole = kitNew(c.mode, c.w, c.h);
        ASSERT_TRUE(in && whole);
        const size_t bytes = size_t(in->linesize) * c.h;
        uint32_t seed = 7;
        for (size_t i = 0; i < bytes; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // At most 127 + 96 = 223, so the byte does not wrap and bright overshoot has room
            // before it is clipped.
            in->block[i] = uint8_t((seed >> 24) / 2 + (i % 97));
        }
        ASSERT_EQ(kitUnsharpMask(whole, in, c.radius, 180, 2), whole);
        const std::vector<uint8_t> expected(whole->block, whole->block + bytes);
        // Without this, a mask that does nothing would let the comparisons below pass.
        ASSERT_NE(expected, std::vector<uint8_t>(in->block, in->block + bytes));
        for (int rows : c.bandRows) {
            SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.w) + "x" +
                         std::to_string(c.h) + " r" + std::to_string(c.radius) + " band " +
                         std::to_string(rows));
            KitImage* image = kitNew(c.mode, c.w, c.h);
            ASSERT_TRUE(image);
            // Each band height starts from fresh pixels because this variant sharpens in place.
            // The blur of a band depends on neighbouring rows that belong to other bands, and
            // matching the whole image requires their values from before sharpening: radius 40
            // with bands of 5 rows reaches across many bands.
            std::memcpy(image->block, in->block, bytes);
            ASSERT_EQ(kitUnsharpMaskBands(image, c.radius, 180, 2, rows), image);
            EXPECT_EQ(std::vector<uint8_t>(image->block, image->block + bytes), expected);
            kitDelete(image);
        }
        kitDelete(in);
        kitDelete(whole);
    }
}

}  // namespace
