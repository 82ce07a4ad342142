// Orientation and scaling of pictures, RAW names, drawing contexts and scaled transfers.
#include <gtest/gtest.h>

#include <QPainter>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "BitmapUtils.h"

namespace {

// A w x h RGBA picture whose pixel (x, y) holds (x, y, x ^ y, 255).
std::unique_ptr<BitmapImageRep> numbered(int w, int h) {
    // Values wrap at 256, so pixels stay distinct only while both sides are at most 256. Rows are
    // packed at 4 * w bytes, 32 bits per pixel.
    auto rep =
        std::make_unique<BitmapImageRep>(w, h, 8, 4, true, false, kDeviceRGBColorSpace, 4 * w, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = rep->bitmapData() + size_t(y) * rep->bytesPerRow() + 4 * x;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x ^ y);
            p[3] = 255;
        }
    return rep;
}

// Steps by the picture's own row length and bits per pixel, so it works with padded rows, 16-bit
// samples and an unused fourth sample alike. Coordinates are not checked. The pointer is valid
// only as long as the picture lives.
const uint8_t* at(const BitmapImageRep& rep, int x, int y) {
    return rep.bitmapData() + size_t(y) * rep.bytesPerRow() + size_t(x) * (rep.bitsPerPixel() / 8);
}

// A transfer over `pixels`: w x h, interleaved, 8-bit (format 0) or 16-bit (1) samples.
LMVImageTransfer transferOver(std::vector<uint8_t>& pixels, int w, int h, int format,
                              int bytesPerPixel, bool hasAlpha) {
    // Samples are interleaved, so the three channel pointers lie one sample apart in the same
    // buffer: bytes 0, 1, 2 for 8 bits and bytes 0, 2, 4 for 16 bits. The transfer only points
    // into the vector, which must outlive it and must not be resized meanwhile.
    const int sample = format ? 2 : 1;
    LMVImageTransfer t{};
    t.format = format;
    t.width = w;
    t.height = h;
    t.stride = w * bytesPerPixel;
    t.bytesPerPixel = bytesPerPixel;
    t.hasAlpha = hasAlpha;
    t.data[0] = pixels.data();
    t.data[1] = pixels.data() + sample;
    t.data[2] = pixels.data() + 2 * sample;
    return t;
}

// Compares row by row because the two pictures may have different row lengths, and padding must
// not count. The 4 bytes per pixel fit 8-bit RGBA only; with 16-bit samples half of each row would
// go unchecked.
bool samePixels(const BitmapImageRep& a, const BitmapImageRep& b) {
    if (a.pixelsWide() != b.pixelsWide() || a.pixelsHigh() != b.pixelsHigh()) return false;
    for (int y = 0; y < a.pixelsHigh(); ++y)
        if (std::memcmp(at(a, 0, y), at(b, 0, y), size_t(a.pixelsWide()) * 4) != 0) return false;
    return true;
}

}  // namespace

// Every orientation moves the source point (x, y) to the output point of the mapping table,
// measured from the top-left corner with W and H the source sides.
TEST(ImageReadScale, OrientationMappingTable) {
    // Unequal sides make a missing swap of width and height show, and with so few pixels each one
    // has its own value.
    const int W = 5, H = 3;
    std::unique_ptr<BitmapImageRep> src = numbered(W, H);
    struct Mapping {
        int orientation;
        std::function<std::pair<int, int>(int, int)> out;
    };
    // For example, orientation 6 sends the stored top-left (0, 0) to (2, 0), the top right of the
    // 3 x 5 result, and the stored bottom-right (4, 2) to (0, 4), the bottom left.
    const Mapping table[] = {
        {1, [](int x, int y) { return std::make_pair(x, y); }},
        {2, [&](int x, int y) { return std::make_pair(W - 1 - x, y); }},
        {3, [&](int x, int y) { return std::make_pair(W - 1 - x, H - 1 - y); }},
        {4, [&](int x, int y) { return std::make_pair(x, H - 1 - y); }},
        {5, [](int x, int y) { return std::make_pair(y, x); }},
        {6, [&](int x, int y) { return std::make_pair(H - 1 - y, x); }},
        {7, [&](int x, int y) { return std::make_pair(H - 1 - y, W - 1 - x); }},
        {8, [&](int x, int y) { return std::make_pair(y, W - 1 - x); }},
    };
    for (const Mapping& m : table) {
        SCOPED_TRACE(m.orientation);
        // A limit of 100 exceeds both sides, so nothing is resampled and the pixels can be
        // compared byte for byte.
        std::unique_ptr<BitmapImageRep> out =
            BitmapUtils::scaledImageRep(*src, m.orientation, 100, 8, kDeviceRGBColorSpace);
        ASSERT_TRUE(out);
        // Orientations 5 to 8 exchange the sides; 1 to 4 keep them.
        EXPECT_EQ(out->pixelsWide(), m.orientation < 5 ? W : H);
        EXPECT_EQ(out->pixelsHigh(), m.orientation < 5 ? H : W);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                auto o = m.out(x, y);
                EXPECT_EQ(0, std::memcmp(at(*out, o.first, o.second), at(*src, x, y), 4))
                    << "source " << x << "," << y;
            }
        // The inverse turns it back into the stored picture.
        std::unique_ptr<BitmapImageRep> back =
            BitmapUtils::scaledImageRep(*out, -m.orientation, 100, 8, kDeviceRGBColorSpace);
        ASSERT_TRUE(back);
        EXPECT_TRUE(samePixels(*back, *src));
    }
    // 0 and values above 8 keep the stored orientation.
    for (int o : {0, 9, -9, 100}) {
        std::unique_ptr<BitmapImageRep> out =
            BitmapUtils::scaledImageRep(*src, o, 100, 8, kDeviceRGBColorSpace);
        ASSERT_TRUE(out);
        EXPECT_TRUE(samePixels(*out, *src)) << o;
    }
}

// Turning alone moves whole pixels of any sample size out of padded rows: 16-bit samples with
// alpha below 100 %, rows longer than the pixels, every orientation and its inverse.
TEST(ImageReadScale, TurningMovesPaddedDeepPixels) {
    // A pixel takes 8 bytes (four 16-bit samples), so a row is 72 bytes of pixels and 24 of
    // padding, 96 in all.
    const int W = 9, H = 4, stride = 8 * W + 24;
    BitmapImageRep src(W, H, 16, 4, true, false, kDeviceRGBColorSpace, stride, 64);
    // None of the pixel values written below is 0xEEEE, so padding moved into the picture by a
    // wrong row step shows as a mismatch.
    std::memset(src.bitmapData(), 0xEE, src.byteCount());  // the padding
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The row offset is added in bytes before the cast and the column offset in 16-bit
            // samples after it, so 4 * x advances 8 bytes per pixel.
            uint16_t* p =
                reinterpret_cast<uint16_t*>(src.bitmapData() + size_t(y) * stride) + 4 * x;
            // Alpha runs from 40000 to 40056, different for each pixel and never opaque, so
            // multiplying the colours by alpha or dividing them by it on the way would alter the
            // bytes.
            const uint16_t v[4] = {uint16_t(x * 4097), uint16_t(y * 9001 + 3), uint16_t(x * y + 1),
                                   uint16_t(40000 + x + 16 * y)};
            std::memcpy(p, v, 8);
        }
    // Only the round trip and the turned width are checked here; where each pixel lands is checked
    // by the mapping table test on 8-bit pictures.
    for (int o = 2; o <= 8; ++o) {
        SCOPED_TRACE(o);
        std::unique_ptr<BitmapImageRep> out =
            BitmapUtils::scaledImageRep(src, o, 100, 16, kDeviceRGBColorSpace);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->pixelsWide(), o < 5 ? W : H);
        std::unique_ptr<BitmapImageRep> back =
            BitmapUtils::scaledImageRep(*out, -o, 100, 16, kDeviceRGBColorSpace);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->pixelsWide(), W);
        // The returned picture may have a row length of its own, so each row is found through its
        // own picture and compared over the 72 pixel bytes only.
        for (int y = 0; y < H; ++y)
            EXPECT_EQ(0, std::memcmp(at(*back, 0, y), at(src, 0, y), size_t(W) * 8)) << "row " << y;
    }
}

// Turned 90 degrees clockwise and reduced to fit 1000: 750 x 1000, upright.
TEST(ImageReadScale, OrientationSixReducesToFit) {
    // Only the red quarter is written below, so the black expected elsewhere rests on a new
    // picture starting out zeroed.
    BitmapImageRep src(4000, 3000, 8, 4, true, false, kDeviceRGBColorSpace, 16000, 32);
    // The top-left quarter is red, everything else black.
    for (int y = 0; y < 1500; ++y)
        for (int x = 0; x < 2000; ++x) {
            uint8_t* p = src.bitmapData() + size_t(y) * 16000 + 4 * x;
            p[0] = 255;
            p[3] = 255;
        }
    std::unique_ptr<BitmapImageRep> out =
        BitmapUtils::scaledImageRep(src, 6, 1000, 8, kSRGBColorSpace);
    // The turn gives 3000 x 4000, and the limit applies to the longer side: 4000 to 1000 is a
    // factor of 4, which makes the width 750.
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pixelsWide(), 750);
    EXPECT_EQ(out->pixelsHigh(), 1000);
    EXPECT_EQ(out->bytesPerRow(), 3000);
    // The result carries the colour space that was asked for, not the one of the source.
    EXPECT_EQ(out->colorSpaceName(), kSRGBColorSpace);
    // After a clockwise turn the stored top-left lies at the top right.
    EXPECT_EQ(at(*out, 700, 100)[0], 255);
    EXPECT_EQ(at(*out, 100, 100)[0], 0);
    EXPECT_EQ(at(*out, 700, 900)[0], 0);
}

TEST(ImageReadScale, ReductionAveragesAndNeverEnlarges) {
    // 4 x 4 made of 2 x 2 blocks of 0, 100, 200, 40 in red.
    auto src =
        std::make_unique<BitmapImageRep>(4, 4, 8, 4, true, false, kDeviceRGBColorSpace, 16, 32);
    const uint8_t blocks[2][2] = {{0, 100}, {200, 40}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = src->bitmapData() + y * 16 + 4 * x;
            p[0] = blocks[y / 2][x / 2];
            p[3] = 255;
        }
    // Halving puts exactly one block under each output pixel, so the block values must come back
    // unchanged; a filter reaching into the neighbouring blocks would mix them.
    std::unique_ptr<BitmapImageRep> half =
        BitmapUtils::scaledImageRep(*src, 1, 2, 8, kDeviceRGBColorSpace);
    ASSERT_TRUE(half);
    ASSERT_EQ(half->pixelsWide(), 2);
    EXPECT_EQ(at(*half, 0, 0)[0], 0);
    EXPECT_EQ(at(*half, 1, 0)[0], 100);
    EXPECT_EQ(at(*half, 0, 1)[0], 200);
    EXPECT_EQ(at(*half, 1, 1)[0], 40);
    std::unique_ptr<BitmapImageRep> one =
        BitmapUtils::scaledImageRep(*src, 1, 1, 8, kDeviceRGBColorSpace);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->pixelsWide(), 1);
    // The mean of all four blocks: (0 + 100 + 200 + 40) / 4 = 85. Picking a single source pixel
    // would give one of the four values instead.
    EXPECT_EQ(at(*one, 0, 0)[0], 85);

    // The limit is an upper bound, not a target size: a 4 x 4 picture under a limit of 4000 comes
    // back as it was.
    std::unique_ptr<BitmapImageRep> same =
        BitmapUtils::scaledImageRep(*src, 1, 4000, 8, kDeviceRGBColorSpace);
    ASSERT_TRUE(same);
    EXPECT_TRUE(samePixels(*same, *src));

    // A picture one pixel wide keeps a side of one pixel.
    std::unique_ptr<BitmapImageRep> thin = numbered(1, 200);
    // The factor of 10 would take the width to 0.1, so the short side has to be held at one pixel.
    std::unique_ptr<BitmapImageRep> small =
        BitmapUtils::scaledImageRep(*thin, 1, 20, 8, kDeviceRGBColorSpace);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixelsWide(), 1);
    EXPECT_EQ(small->pixelsHigh(), 20);
}

// 16-bit RGB without alpha, as a RAW development delivers it, becomes 8-bit opaque RGBA, and
// 8-bit pictures widen to 16 bits.
TEST(ImageReadScale, ConvertsSampleDepthAndAlpha) {
    const int w = 6, h = 4;
    std::vector<uint16_t> px(size_t(w) * h * 3);
    for (size_t i = 0; i < px.size(); i += 3) {
        px[i] = 65535;
        px[i + 1] = 32896;  // 128.5 in 8 bits
        px[i + 2] = 0;
    }
    // Three 16-bit samples make 6 bytes or 48 bits per pixel, with no padding between rows.
    BitmapImageRep rgb16(reinterpret_cast<uint8_t*>(px.data()), nullptr, w, h, 16, 3, false, false,
                         kDeviceRGBColorSpace, w * 6, 48);
    std::unique_ptr<BitmapImageRep> out =
        BitmapUtils::scaledImageRep(rgb16, 6, 100, 8, kDeviceRGBColorSpace);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pixelsWide(), h);
    EXPECT_EQ(out->pixelsHigh(), w);
    EXPECT_EQ(out->bitsPerSample(), 8);
    EXPECT_EQ(out->bytesPerRow(), 4 * h);
    // All source pixels are equal, so any point will do; the turn shows in the exchanged sides
    // alone.
    const uint8_t* p = at(*out, 1, 1);
    EXPECT_EQ(p[0], 255);
    // 32896 divided by 256 is 128.5 and divided by 257 is 128, so the tolerance of one admits
    // either scaling and either rounding.
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 255);

    std::unique_ptr<BitmapImageRep> wide =
        BitmapUtils::scaledImageRep(*out, 1, 100, 16, kDeviceRGBColorSpace);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->bytesPerRow(), 8 * h);
    EXPECT_EQ(wide->bitsPerPixel(), 64);
    uint16_t s[4];
    // Copying the bytes out avoids reading 16-bit values through a cast byte pointer.
    std::memcpy(s, at(*wide, 2, 2), 8);
    // Full 8-bit values must widen to full 16-bit ones: 255 becomes 65535, where a plain shift by
    // 8 bits would stop at 65280.
    EXPECT_EQ(s[0], 65535);
    EXPECT_EQ(s[3], 65535);

    // Four samples without alpha: the fourth is padding and the result is opaque.
    std::vector<uint8_t> rgbx(size_t(w) * h * 4, 0);
    // The fourth byte stays 0. If it were taken for alpha, the result would be transparent instead
    // of opaque.
    for (size_t i = 0; i < rgbx.size(); i += 4) rgbx[i] = 90;
    BitmapImageRep padded(rgbx.data(), nullptr, w, h, 8, 4, false, false, kDeviceRGBColorSpace,
                          w * 4, 32);
    // 100 keeps the 6 x 4 size and 3 reduces it to 3 x 2, so the padding sample is checked both
    // with and without resampling.
    for (int maxDim : {100, 3}) {
        std::unique_ptr<BitmapImageRep> opaque =
            BitmapUtils::scaledImageRep(padded, 1, maxDim, 8, kDeviceRGBColorSpace);
        ASSERT_TRUE(opaque);
        EXPECT_EQ(at(*opaque, 0, 0)[0], 90);
        EXPECT_EQ(at(*opaque, 0, 0)[3], 255);
    }
    // A limit of 0 and a depth of 12 bits are answered with a null picture.
    EXPECT_FALSE(BitmapUtils::scaledImageRep(padded, 1, 0, 8, kDeviceRGBColorSpace));
    EXPECT_FALSE(BitmapUtils::scaledImageRep(padded, 1, 100, 12, kDeviceRGBColorSpace));
}

TEST(ImageReadScale, ExifCompensationAtFullSize) {
    std::unique_ptr<BitmapImageRep> rep = numbered(7, 3);
    const BitmapImageRep* before = rep.get();
    // The function takes the owning pointer by reference and may replace the picture. With
    // orientation 1 it must leave the very same object, hence the comparison of addresses.
    BitmapUtils::bitmapExifCompensated(rep, 1, false);
    EXPECT_EQ(rep.get(), before);

    // A separate copy is needed because the next calls replace the picture that rep holds.
    std::unique_ptr<BitmapImageRep> original = numbered(7, 3);
    BitmapUtils::bitmapExifCompensated(rep, 6, false);
    EXPECT_EQ(rep->pixelsWide(), 3);
    EXPECT_EQ(rep->pixelsHigh(), 7);
    // The last argument set to true undoes the turn, taking the 3 x 7 picture back to 7 x 3.
    BitmapUtils::bitmapExifCompensated(rep, 6, true);
    EXPECT_TRUE(samePixels(*rep, *original));
}

TEST(ImageReadScale, RawIsToldByExtension) {
    // The table pins the rule by exclusion: the listed common picture extensions are not RAW, in
    // upper or lower case, while an extension outside them, a missing one or a bare dot counts as
    // RAW. Note that HEIC and heif fall on different sides.
    const std::pair<const char*, bool> cases[] = {
        {"/p/a.jpg", false}, {"/p/a.JPEG", false}, {"a.tif", false},   {"a.TIFF", false},
        {"a.bmp", false},    {"a.png", false},     {"a.gif", false},   {"/p/IMG.HEIC", false},
        {"a.heif", true},    {"a.NEF", true},      {"/p/noext", true}, {"/p.d/noext", true},
        {"a.dng", true},     {"a.", true},
    };
    for (const auto& c : cases) EXPECT_EQ(BitmapUtils::isRaw(c.first), c.second) << c.first;
}

TEST(ImageReadScale, DrawingContextOverPixels) {
    std::vector<uint8_t> pixels(8 * 4 * 4, 0);
    // A missing colour space is refused without a message, while the two refusals after it must
    // say why on stderr. Each capture has to be collected before the next starts, as the test
    // library allows one at a time.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(BitmapUtils::CreateARGBBitmapContext(8, 4, nullptr, pixels.data(), 8, 32));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(BitmapUtils::CreateARGBBitmapContext(8, 4, kSRGBColorSpace, nullptr, 8, 32));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Memory not allocated!"),
              std::string::npos);
    testing::internal::CaptureStderr();
    // 16 bits per pixel cannot hold four samples of 8 bits.
    EXPECT_FALSE(BitmapUtils::CreateARGBBitmapContext(8, 4, kSRGBColorSpace, pixels.data(), 8, 16));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Context not created!"),
              std::string::npos);

    std::unique_ptr<BitmapContext> ctx =
        BitmapUtils::CreateARGBBitmapContext(8, 4, kSRGBColorSpace, pixels.data(), 8, 32);
    ASSERT_TRUE(ctx);
    {
        // The inner scope ends the painter before the pixels are read and before the context with
        // its image goes away.
        QPainter painter(&ctx->image());
        painter.fillRect(0, 0, 8, 4, QColor(10, 20, 30));
    }
    // The drawing lands directly in the caller's buffer, with the bytes in the order red, green,
    // blue, alpha.
    EXPECT_EQ(pixels[0], 10);
    EXPECT_EQ(pixels[1], 20);
    EXPECT_EQ(pixels[2], 30);
    EXPECT_EQ(pixels[3], 255);
    // With 16-bit samples a pixel takes 8 bytes, so the buffer is twice as large.
    std::vector<uint8_t> wide(8 * 4 * 8, 0);
    EXPECT_TRUE(BitmapUtils::CreateARGBBitmapContext(8, 4, kSRGBColorSpace, wide.data(), 16, 64));
}

TEST(ImageReadScale, ScaledTransfer) {
    struct Case {
        int format;
        int bytesPerPixel;
        bool hasAlpha;
    };
    for (const Case& c :
         {Case{0, 4, true}, Case{0, 3, false}, Case{1, 8, true}, Case{1, 6, false}}) {
        SCOPED_TRACE(c.bytesPerPixel);
        const int w = 1200, h = 800;
        // Each byte is 0x40, so a 16-bit sample is 0x4040 and an average of equal samples keeps
        // 0x40 in every byte, whatever the layout.
        std::vector<uint8_t> pixels(size_t(w) * h * c.bytesPerPixel, 0x40);
        LMVImageTransfer src = transferOver(pixels, w, h, c.format, c.bytesPerPixel, c.hasAlpha);
        // Set to a value other than the zeroed default, so the check below proves that the flag is
        // carried over.
        src.isBGR = true;
        // The result belongs to the caller and is given back through deleteTransfer. 1200 x 800 at
        // a width of 300 is a factor of 4, so the height is 200.
        LMVImageTransfer* out = BitmapUtils::allocScaledTransfer(&src, 300);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width, 300);
        EXPECT_EQ(out->height, 200);
        EXPECT_EQ(out->stride, 300 * c.bytesPerPixel);
        EXPECT_EQ(out->format, c.format);
        EXPECT_EQ(out->bytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(out->hasAlpha, c.hasAlpha);
        EXPECT_TRUE(out->isBGR);
        const int sample = c.format ? 2 : 1;
        EXPECT_EQ(out->data[1], out->data[0] + sample);
        EXPECT_EQ(out->data[2], out->data[0] + 2 * sample);
        // Reads from row 199, the last one, to show that the result is filled to its end.
        EXPECT_EQ(out->data[0][out->stride * 199 + 5], 0x40);
        BitmapUtils::deleteTransfer(out);
    }
    // A zeroed transfer has no size and no pixels; it and a null one give null, and deleting null
    // is allowed.
    LMVImageTransfer bad{};
    EXPECT_FALSE(BitmapUtils::allocScaledTransfer(&bad, 300));
    EXPECT_FALSE(BitmapUtils::allocScaledTransfer(nullptr, 300));
    BitmapUtils::deleteTransfer(nullptr);
}

// Scaled transfers keep the pixels the resampler has always made: FNV-1a hashes of the results
// for each layout (8 and 16 bits, 3 and 4 channels, with and without alpha), reduced by 2, by an
// odd ratio and enlarged, from a picture whose every sample differs from its neighbours. A change
// to the arithmetic or its order (a fused multiply-add, sums in another order, another rounding)
// changes them.
TEST(ImageReadScale, ScaledTransfersKeepTheirPixels) {
    struct Layout {
        int format, bytesPerPixel;
        bool hasAlpha;
    };
    const Layout layouts[] = {
        {0, 4, true}, {0, 3, false}, {0, 4, false}, {1, 8, true}, {1, 6, false}};
    const int widths[] = {640, 517, 2900};  // from 1280 x 720: by 2, by an odd ratio, enlarged
    // One row per layout and one column per width, in the order of the two arrays above;
    // reordering either of them means reordering this table.
    const uint64_t expected[5][3] = {
        {3886128211114285094ull, 11446459253434049514ull, 8703955418592038667ull},
        {10606082446400930489ull, 7647840279510535280ull, 1542230054878268204ull},
        {13995703876861990941ull, 2992218241710652091ull, 2394091560642950311ull},
        {12578397315649116801ull, 1290958622327572095ull, 18444327407554556875ull},
        {13835737257111093681ull, 17580125049415238612ull, 12924696520769608758ull}};
    const int w = 1280, h = 720;
    for (int l = 0; l < 5; ++l) {
        const Layout& c = layouts[l];
        std::vector<uint8_t> pixels(size_t(w) * h * c.bytesPerPixel);
        // The seed restarts for each layout, so a layout's pixels do not depend on those before it
        // and layouts can be added without disturbing the other hashes.
        uint32_t seed = 12345;
        for (size_t i = 0; i < pixels.size(); ++i) {
            // A linear congruential step whose unsigned overflow wraps by definition, giving the
            // same sequence everywhere.
            seed = seed * 1103515245u + 12345u;
            const int x = int((i / c.bytesPerPixel) % w), y = int((i / c.bytesPerPixel) / w);
            // A slanted ramp, wrapping at 256, plus noise from 0 to 31. The noise comes from bit
            // 16 upwards because the low bits of such a generator repeat quickly. The first step
            // gives 3554416254, whose bits 16 to 20 are 28, so the first byte is 0 + 28. The fill
            // goes byte by byte, so a 16-bit sample is made of two such bytes.
            pixels[i] = uint8_t(((x * 3 + y * 5) >> 2) + ((seed >> 16) & 31));
        }
        LMVImageTransfer src = transferOver(pixels, w, h, c.format, c.bytesPerPixel, c.hasAlpha);
        for (int k = 0; k < 3; ++k) {
            // Unlike scaledImageRep, this call does enlarge: the width of 2900 is more than twice
            // the source's 1280.
            LMVImageTransfer* out = BitmapUtils::allocScaledTransfer(&src, widths[k]);
            ASSERT_TRUE(out);
            uint64_t hash = 1469598103934665603ull;
            // Hashes the pixel bytes of each row and leaves out any padding after them, so the
            // stride does not affect the result. The channels are interleaved, so data[0] reaches
            // them all.
            for (int y = 0; y < out->height; ++y)
                for (int i = 0; i < out->width * out->bytesPerPixel; ++i) {
                    // The expected numbers hold only for this start value, this multiplier and
                    // this order of xor before multiply.
                    hash ^= out->data[0][size_t(y) * size_t(out->stride) + size_t(i)];
                    hash *= 1099511628211ull;
                }
            EXPECT_EQ(hash, expected[l][k]) << "layout " << l << " width " << widths[k];
            BitmapUtils::deleteTransfer(out);
        }
    }
}
