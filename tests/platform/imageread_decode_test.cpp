// Reading files of every supported type into sRGB pictures, and refusing what cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "BitmapUtils.h"
#include "ImageDecoders.h"
#include "JpegScanGroups.h"
#include "imageread_fixtures.h"

using namespace imageread_fixtures;

namespace {

class ImageReadTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }
    QTemporaryDir dir;
};

std::unique_ptr<BitmapImageRep> readPlain(const std::string& file,
                                          ImageReadReport* report = nullptr,
                                          int previewMaxDim = 0) {
    return BitmapUtils::sRGBA8imageFromFileName(file, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, previewMaxDim,
                                                report);
}

const uint8_t* pixelAt(const BitmapImageRep& rep, int x, int y) {
    return rep.bitmapData() + size_t(y) * rep.bytesPerRow() + size_t(x) * 4;
}

// Copies of a file cut short at two thirds and with 64 bytes at three quarters overwritten.
void writeDamagedCopies(const std::string& from, const std::string& cut,
                        const std::string& spoiled) {
    const std::string whole = readBytes(from);
    writeBytes(cut, whole.substr(0, whole.size() * 2 / 3));
    std::string bytes = whole;
    for (size_t i = bytes.size() * 3 / 4; i < bytes.size() * 3 / 4 + 64; ++i) bytes[i] = '\xFF';
    writeBytes(spoiled, bytes);
}

// A JPEG's rows taken strip by strip, as the upright picture takes them.
struct Strips : imagedecode::JpegRowSink {
    std::vector<uint8_t> pixels;
    bool begin(const DecodedImage& header) override {
        pixels.assign(header.bytesPerRow * size_t(header.height), 0);
        return true;
    }
    void rows(int y0, int count, uint8_t* data, size_t stride) override {
        std::memcpy(pixels.data() + size_t(y0) * stride, data, size_t(count) * stride);
    }
};

std::vector<uint8_t> words16(const std::vector<uint8_t>& px8) {
    std::vector<uint8_t> out(px8.size() * 2);
    for (size_t i = 0; i < px8.size(); ++i) {
        uint16_t v = uint16_t(px8[i] * 257);
        std::memcpy(&out[2 * i], &v, 2);
    }
    return out;
}

}  // namespace

// Each supported type decodes to an 8-bit RGBA picture of the stored size with the stored
// values (within the tolerance of lossy coding).
TEST_F(ImageReadTest, DecodesEveryTypeToRGBA8) {
    const int w = 40, h = 24;
    struct Case {
        std::string name;
        std::string type;
        int tolerance;
        std::function<bool(const std::string&)> write;
    };
    const std::vector<Case> cases = {
        {"rgb.jpg", "public.jpeg", 12, [&](const std::string& p) { return writeJpegRGB(p, w, h); }},
        {"rgb8.png", "public.png", 0,
         [&](const std::string& p) {
             return writePng(p, w, h, PNG_COLOR_TYPE_RGB, 8, gradient(w, h, 3));
         }},
        {"rgb16.png", "public.png", 0,
         [&](const std::string& p) {
             return writePng(p, w, h, PNG_COLOR_TYPE_RGB, 16, words16(gradient(w, h, 3)));
         }},
        {"rgb8.tif", "public.tiff", 0,
         [&](const std::string& p) {
             return writeTiff(p, w, h, 3, 8, PHOTOMETRIC_RGB, gradient(w, h, 3));
         }},
        {"rgb16.tiff", "public.tiff", 0,
         [&](const std::string& p) {
             return writeTiff(p, w, h, 3, 16, PHOTOMETRIC_RGB, words16(gradient(w, h, 3)));
         }},
        {"planes16.tif", "public.tiff", 0,
         [&](const std::string& p) {
             return writeTiff(p, w, h, 3, 16, PHOTOMETRIC_RGB, words16(gradient(w, h, 3)), -1,
                              TiffLayout::SeparatePlanes);
         }},
        {"tiles.tif", "public.tiff", 0,
         [&](const std::string& p) {
             return writeTiff(p, w, h, 3, 8, PHOTOMETRIC_RGB, gradient(w, h, 3), -1,
                              TiffLayout::Tiles);
         }},
        {"rgb.bmp", "com.microsoft.bmp", 0,
         [&](const std::string& p) {
             std::vector<uint8_t> px = gradient(w, h, 3);
             return QImage(px.data(), w, h, w * 3, QImage::Format_RGB888)
                 .save(QString::fromStdString(p), "BMP");
         }},
        // The type is taken from the content, not from the name.
        {"jpeg-named.png", "public.jpeg", 12,
         [&](const std::string& p) { return writeJpegRGB(p, w, h); }},
    };
    const std::vector<uint8_t> expected = gradient(w, h, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name);
        ASSERT_TRUE(c.write(file));
        ImageReadReport report;
        std::unique_ptr<BitmapImageRep> rep = readPlain(file, &report);
        ASSERT_TRUE(rep) << report.error;
        EXPECT_EQ(report.typeIdentifier, c.type);
        EXPECT_TRUE(report.error.empty());
        EXPECT_EQ(rep->pixelsWide(), w);
        EXPECT_EQ(rep->pixelsHigh(), h);
        EXPECT_EQ(rep->bitsPerSample(), 8);
        EXPECT_EQ(rep->samplesPerPixel(), 4);
        EXPECT_TRUE(rep->hasAlpha());
        EXPECT_EQ(rep->bytesPerRow(), 4 * w);
        EXPECT_EQ(rep->colorSpaceName(), kDeviceRGBColorSpace);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = pixelAt(*rep, x, y);
                for (int ch = 0; ch < 3; ++ch)
                    worst = std::max(
                        worst, std::abs(int(p[ch]) - int(expected[(size_t(y) * w + x) * 3 + ch])));
                ASSERT_EQ(p[3], 255);
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

// Alpha comes out premultiplied, whichever way the file stores it.
TEST_F(ImageReadTest, AlphaIsPremultiplied) {
    const int w = 8, h = 8;
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = 200;
        px[i + 1] = 100;
        px[i + 2] = 50;
        px[i + 3] = 128;
    }
    ASSERT_TRUE(writePng(path("a.png"), w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, px));
    ASSERT_TRUE(writeTiff(path("a.tif"), w, h, 4, 8, PHOTOMETRIC_RGB, px, EXTRASAMPLE_UNASSALPHA));
    std::vector<uint8_t> assoc = px;
    for (size_t i = 0; i < assoc.size(); i += 4)
        for (int c = 0; c < 3; ++c) assoc[i + c] = uint8_t((px[i + c] * 128 + 127) / 255);
    ASSERT_TRUE(
        writeTiff(path("p.tif"), w, h, 4, 8, PHOTOMETRIC_RGB, assoc, EXTRASAMPLE_ASSOCALPHA));
    for (const char* name : {"a.png", "a.tif", "p.tif"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<BitmapImageRep> rep = readPlain(path(name));
        ASSERT_TRUE(rep);
        const uint8_t* p = pixelAt(*rep, 3, 3);
        EXPECT_EQ(p[3], 128);
        EXPECT_NEAR(p[0], 100, 1);
        EXPECT_NEAR(p[1], 50, 1);
        EXPECT_NEAR(p[2], 25, 1);
    }
}

// Greyscale sources read as RGB with equal channels, alpha kept.
TEST_F(ImageReadTest, GreySourcesReadWithEqualChannels) {
    const int w = 16, h = 16;
    const std::vector<uint8_t> grey = gradient(w, h, 1);
    ASSERT_TRUE(writeJpeg(path("grey.jpg"), w, h, 1, JCS_GRAYSCALE, grey));
    ASSERT_TRUE(writePng(path("grey.png"), w, h, PNG_COLOR_TYPE_GRAY, 8, grey));
    ASSERT_TRUE(writePng(path("greya.png"), w, h, PNG_COLOR_TYPE_GRAY_ALPHA, 8, gradient(w, h, 2)));
    ASSERT_TRUE(writeTiff(path("grey.tif"), w, h, 1, 8, PHOTOMETRIC_MINISBLACK, grey));
    ASSERT_TRUE(writeTiff(path("grey16.tif"), w, h, 1, 16, PHOTOMETRIC_MINISBLACK, words16(grey)));
    for (const char* name : {"grey.jpg", "grey.png", "greya.png", "grey.tif", "grey16.tif"}) {
        SCOPED_TRACE(name);
        ImageReadReport report;
        std::unique_ptr<BitmapImageRep> rep = readPlain(path(name), &report);
        ASSERT_TRUE(rep) << report.error;
        const bool alpha = std::string(name) == "greya.png";
        for (int y = 0; y < h; y += 5)
            for (int x = 0; x < w; x += 5) {
                const uint8_t* p = pixelAt(*rep, x, y);
                EXPECT_EQ(p[0], p[1]);
                EXPECT_EQ(p[1], p[2]);
                // premultiplied by the alpha the gradient's second channel holds
                const int a = alpha ? y * 255 / (h - 1) : 255;
                EXPECT_EQ(p[3], a);
                EXPECT_NEAR(p[0], (x * 255 / (w - 1)) * a / 255, 4);
            }
    }
}

// CMYK sources become sRGB through their profile or the standard one: no ink is white, full
// black is black, cyan and magenta with yellow keep their hues. A JPEG's samples are stored
// inverted, as the writers that mark them store them.
TEST_F(ImageReadTest, CmykSourcesConvertToSRGB) {
    const int w = 32, h = 32;
    // Four flat quarters: no ink, cyan, magenta + yellow, black.
    const uint8_t inks[4][4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 255, 0}, {0, 0, 0, 255}};
    const auto quarters = [&](bool inverted) {
        std::vector<uint8_t> px(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    px[(size_t(y) * w + x) * 4 + c] =
                        uint8_t(inverted ? 255 - inks[(y / 16) * 2 + x / 16][c]
                                         : inks[(y / 16) * 2 + x / 16][c]);
        return px;
    };
    ASSERT_TRUE(writeTiff(path("cmyk.tif"), w, h, 4, 8, PHOTOMETRIC_SEPARATED, quarters(false)));
    ASSERT_TRUE(writeJpeg(path("cmyk.jpg"), w, h, 4, JCS_CMYK, quarters(true)));
    for (const char* name : {"cmyk.tif", "cmyk.jpg"}) {
        SCOPED_TRACE(name);
        ImageReadReport report;
        std::unique_ptr<BitmapImageRep> rep = readPlain(path(name), &report);
        ASSERT_TRUE(rep) << report.error;
        const uint8_t* white = pixelAt(*rep, 8, 8);
        const uint8_t* cyan = pixelAt(*rep, 24, 8);
        const uint8_t* red = pixelAt(*rep, 8, 24);
        const uint8_t* black = pixelAt(*rep, 24, 24);
        EXPECT_GE(std::min({white[0], white[1], white[2]}), 245);
        EXPECT_LE(std::max({black[0], black[1], black[2]}), 10);
        EXPECT_LE(cyan[0], 30);
        EXPECT_GE(std::min(cyan[1], cyan[2]), 220);
        EXPECT_GE(red[0], 220);
        EXPECT_LE(std::max(red[1], red[2]), 30);
        EXPECT_EQ(white[3], 255);
    }
}

namespace {

// Pixels that change from one sample to the next, so a shifted or swapped channel shows.
std::vector<uint8_t> texture(int w, int h, int components) {
    std::vector<uint8_t> px(size_t(w) * h * components);
    uint32_t seed = 12345;
    for (size_t i = 0; i < px.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const size_t pixel = i / components;
        const int x = int(pixel % w), y = int(pixel / w);
        px[i] = uint8_t((x * 7 + y * 3 + int(i % components) * 60 + int(seed >> 28)) & 255);
    }
    return px;
}

// The JPEG decoded to packed RGB (grey repeated into the three channels) and made a picture
// through the copying conversion, with the file's profile.
std::unique_ptr<BitmapImageRep> readThroughPackedRGB(const std::string& file, int scaleDenom) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return nullptr;
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_stdio_src(&c, f);
    jpeg_save_markers(&c, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&c, TRUE);
    const bool grey = c.jpeg_color_space == JCS_GRAYSCALE;
    DecodedImage image;
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    if (!grey && jpeg_read_icc_profile(&c, &icc, &iccLength) && icc) {
        image.iccProfile.assign(icc, icc + iccLength);
        std::free(icc);
    }
    c.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    c.scale_num = 1;
    c.scale_denom = unsigned(scaleDenom);
    jpeg_start_decompress(&c);
    image.width = int(c.output_width);
    image.height = int(c.output_height);
    image.components = 3;
    image.bytesPerRow = size_t(image.width) * 3;
    image.pixels.resize(image.bytesPerRow * image.height);
    std::vector<uint8_t> line(size_t(image.width) * c.output_components);
    while (c.output_scanline < c.output_height) {
        uint8_t* row = image.pixels.data() + size_t(c.output_scanline) * image.bytesPerRow;
        JSAMPROW target = grey ? line.data() : row;
        jpeg_read_scanlines(&c, &target, 1);
        if (grey)
            for (int x = 0; x < image.width; ++x)
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = line[x];
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    std::fclose(f);
    return BitmapUtils::sRGBAFromCGImageRef(image, 8);
}

::testing::AssertionResult samePixels(const BitmapImageRep& a, const BitmapImageRep& b) {
    if (a.pixelsWide() != b.pixelsWide() || a.pixelsHigh() != b.pixelsHigh())
        return ::testing::AssertionFailure()
               << a.pixelsWide() << "x" << a.pixelsHigh() << " against " << b.pixelsWide() << "x"
               << b.pixelsHigh();
    for (int y = 0; y < a.pixelsHigh(); ++y)
        for (int x = 0; x < a.pixelsWide() * 4; ++x) {
            const uint8_t u = a.bitmapData()[size_t(y) * a.bytesPerRow() + x];
            const uint8_t v = b.bitmapData()[size_t(y) * b.bytesPerRow() + x];
            if (u != v)
                return ::testing::AssertionFailure()
                       << "pixel " << x / 4 << "," << y << " sample " << x % 4 << ": " << int(u)
                       << " against " << int(v);
        }
    return ::testing::AssertionSuccess();
}

uint64_t fingerprint(const BitmapImageRep& rep) {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < rep.pixelsHigh(); ++y)
        for (int x = 0; x < rep.pixelsWide() * 4; ++x) {
            h ^= rep.bitmapData()[size_t(y) * rep.bytesPerRow() + x];
            h *= 1099511628211ull;
        }
    return h;
}

}  // namespace

// A JPEG read straight into the picture's layout gives the bytes of the packed RGB decode
// converted by copy: baseline and progressive, grey, an embedded profile, odd sizes, reduced
// decoding and an EXIF orientation (reported, the pixels stay as stored).
TEST_F(ImageReadTest, JpegReadIntoThePictureMatchesThePackedRGBRead) {
    struct Case {
        const char* name;
        int w, h;
        bool grey, progressive, profile;
        int previewMaxDim, scaleDenom;
        int orientation;
    };
    const Case cases[] = {
        {"baseline", 37, 23, false, false, false, 0, 1, 0},
        {"split across threads", 331, 257, false, false, false, 0, 1, 0},
        {"progressive", 61, 45, false, true, false, 0, 1, 0},
        {"grey", 45, 31, true, false, false, 0, 1, 0},
        {"grey progressive", 1, 19, true, true, false, 0, 1, 0},
        {"profile", 33, 17, false, false, true, 0, 1, 0},
        {"profile across threads", 129, 301, false, true, true, 0, 1, 0},
        {"reduced to a half", 331, 257, false, false, false, 100, 2, 0},
        {"reduced to an eighth, progressive", 331, 257, false, true, true, 20, 8, 0},
        {"one pixel", 1, 1, false, false, false, 0, 1, 0},
        {"turned", 29, 13, false, false, false, 0, 1, 6},
    };
    const std::vector<uint8_t> icc = wideGamutProfile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".jpg");
        const int components = c.grey ? 1 : 3;
        ASSERT_TRUE(writeJpeg(file, c.w, c.h, components, c.grey ? JCS_GRAYSCALE : JCS_RGB,
                              texture(c.w, c.h, components),
                              c.profile ? icc : std::vector<uint8_t>{}, 90, c.progressive));
        if (c.orientation)
            addExif(file, {{"Exif.Image.Orientation", std::to_string(c.orientation)}});
        std::unique_ptr<BitmapImageRep> expected = readThroughPackedRGB(file, c.scaleDenom);
        ASSERT_TRUE(expected);
        int orientation = 0;
        std::unique_ptr<BitmapImageRep> rep = BitmapUtils::sRGBA8imageFromFileName(
            file, nullptr, &orientation, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, c.previewMaxDim, nullptr);
        ASSERT_TRUE(rep);
        EXPECT_TRUE(samePixels(*rep, *expected));
        EXPECT_EQ(orientation, c.orientation ? c.orientation : 1);
    }
}

// Read upright, a file stored turned gives the picture of a plain read turned afterwards, and
// still reports its orientation: every orientation, JPEG rows turned as they are decoded (with a
// profile, grey, reduced, over several strips) and other files turned after the read.
TEST_F(ImageReadTest, UprightReadMatchesTheReadTurnedAfterwards) {
    struct Case {
        const char* name;
        int w, h;
        int orientation;
        bool grey, profile;
        int previewMaxDim;
    };
    const Case cases[] = {
        {"two.jpg", 37, 23, 2, false, false, 0},
        {"three.jpg", 37, 23, 3, false, true, 0},
        {"four.jpg", 37, 23, 4, true, false, 0},
        {"five.jpg", 61, 45, 5, false, false, 0},
        {"six.jpg", 331, 257, 6, false, true, 0},
        {"seven.jpg", 45, 31, 7, true, false, 0},
        {"eight.jpg", 29, 300, 8, false, false, 0},
        {"reduced.jpg", 331, 257, 6, false, false, 100},
        {"strips.jpg", 64, 20000, 6, false, true, 0},
        {"strips3.jpg", 64, 20000, 3, false, false, 0},
        {"one.jpg", 37, 23, 1, false, false, 0},
        {"turned.png", 37, 23, 6, false, true, 0},
        {"cmyk.jpg", 33, 21, 8, false, false, 0},
    };
    const std::vector<uint8_t> icc = wideGamutProfile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name);
        const std::string name = c.name;
        if (name == "turned.png") {
            ASSERT_TRUE(writePng(file, c.w, c.h, PNG_COLOR_TYPE_RGB, 8, texture(c.w, c.h, 3), icc));
        } else if (name == "cmyk.jpg") {
            ASSERT_TRUE(writeJpeg(file, c.w, c.h, 4, JCS_CMYK, texture(c.w, c.h, 4)));
        } else {
            const int components = c.grey ? 1 : 3;
            ASSERT_TRUE(writeJpeg(file, c.w, c.h, components, c.grey ? JCS_GRAYSCALE : JCS_RGB,
                                  texture(c.w, c.h, components),
                                  c.profile ? icc : std::vector<uint8_t>{}));
        }
        addExif(file, {{"Exif.Image.Orientation", std::to_string(c.orientation)}});
        std::unique_ptr<BitmapImageRep> expected = readPlain(file, nullptr, c.previewMaxDim);
        ASSERT_TRUE(expected);
        BitmapUtils::bitmapExifCompensated(expected, c.orientation, false);
        int orientation = 0;
        std::unique_ptr<BitmapImageRep> rep = BitmapUtils::sRGBAimageFromFileName(
            file, nullptr, &orientation, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, c.previewMaxDim, nullptr, true, true);
        ASSERT_TRUE(rep);
        EXPECT_TRUE(samePixels(*rep, *expected));
        EXPECT_EQ(orientation, c.orientation);
    }
}

// Sources whose decoded layout is already four 8-bit samples are converted over their own
// pixels: the same bytes as the copying conversion of the same decoded image (straight and
// associated alpha, an embedded profile with alpha), and CMYK, pinned as read through packed RGB.
TEST_F(ImageReadTest, ConversionOverTheDecodedPixelsMatchesTheCopy) {
    const int w = 67, h = 141;
    std::vector<uint8_t> rgba = texture(w, h, 4);
    ASSERT_TRUE(writePng(path("straight.png"), w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba));
    ASSERT_TRUE(
        writePng(path("profile.png"), w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba, wideGamutProfile()));
    ASSERT_TRUE(
        writeTiff(path("assoc.tif"), w, h, 4, 8, PHOTOMETRIC_RGB, rgba, EXTRASAMPLE_ASSOCALPHA));
    for (const char* name : {"straight.png", "profile.png", "assoc.tif"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<DecodedImage> decoded = BitmapUtils::CreateCGImageFromPath(path(name));
        ASSERT_TRUE(decoded);
        std::unique_ptr<BitmapImageRep> expected = BitmapUtils::sRGBA8FromCGImageRef(*decoded);
        ASSERT_TRUE(expected);
        std::unique_ptr<BitmapImageRep> rep = readPlain(path(name));
        ASSERT_TRUE(rep);
        EXPECT_TRUE(samePixels(*rep, *expected));
    }

    const std::vector<uint8_t> cmyk = texture(w, h, 4);
    ASSERT_TRUE(writeTiff(path("cmyk.tif"), w, h, 4, 8, PHOTOMETRIC_SEPARATED, cmyk));
    ASSERT_TRUE(writeJpeg(path("cmyk.jpg"), w, h, 4, JCS_CMYK, cmyk));
    const struct {
        const char* name;
        uint64_t pixels;
    } pinned[] = {{"cmyk.tif", 0x2063afc4bb02eba9ull}, {"cmyk.jpg", 0x9e3ccda0816729ccull}};
    for (const auto& p : pinned) {
        SCOPED_TRACE(p.name);
        std::unique_ptr<BitmapImageRep> rep = readPlain(path(p.name));
        ASSERT_TRUE(rep);
        EXPECT_EQ(fingerprint(*rep), p.pixels) << std::hex << fingerprint(*rep);
    }
}

// 8-bit RGB and grey PNGs without alpha decode as RGBX, so that their picture is made over the
// decoded pixels instead of beside a converted copy; the pixels are the ones the packed RGB read
// gave (pinned), with and without an embedded profile.
TEST_F(ImageReadTest, OpaqueEightBitPngsDecodeAsRgbxWithTheSamePixels) {
    const int w = 67, h = 141;
    const std::vector<uint8_t> rgb = texture(w, h, 3);
    ASSERT_TRUE(writePng(path("rgb.png"), w, h, PNG_COLOR_TYPE_RGB, 8, rgb));
    ASSERT_TRUE(writePng(path("wide.png"), w, h, PNG_COLOR_TYPE_RGB, 8, rgb, wideGamutProfile()));
    ASSERT_TRUE(writePng(path("grey.png"), w, h, PNG_COLOR_TYPE_GRAY, 8, texture(w, h, 1)));
    const struct {
        const char* name;
        uint64_t pixels;
    } cases[] = {{"rgb.png", 0x44a06eb5a66f16f0ull},
                 {"wide.png", 0x94974eaad97c1b32ull},
                 {"grey.png", 0x2fd2feb74a8598c0ull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DecodedImage> decoded = BitmapUtils::CreateCGImageFromPath(path(c.name));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->components, 4);
        EXPECT_FALSE(decoded->hasAlpha);
        EXPECT_EQ(decoded->bytesPerRow, size_t(w) * 4);
        std::unique_ptr<BitmapImageRep> rep = readPlain(path(c.name));
        ASSERT_TRUE(rep);
        EXPECT_EQ(fingerprint(*rep), c.pixels) << std::hex << fingerprint(*rep);
    }
}

// Palette and animated sources are refused with the one message, and nothing is written to
// the caller's variables.
TEST_F(ImageReadTest, RefusesPaletteSources) {
    const int w = 16, h = 16;
    ASSERT_TRUE(writePng(path("palette.png"), w, h, PNG_COLOR_TYPE_PALETTE, 8, gradient(w, h, 1)));
    QImage indexed(w, h, QImage::Format_Indexed8);
    indexed.setColorCount(2);
    indexed.setColor(0, qRgb(0, 0, 0));
    indexed.setColor(1, qRgb(255, 0, 0));
    indexed.fill(1);
    ASSERT_TRUE(indexed.save(QString::fromStdString(path("palette.bmp")), "BMP"));
    writeBytes(path("anim.gif"), std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13));

    for (const char* name : {"palette.png", "palette.bmp", "anim.gif"}) {
        SCOPED_TRACE(name);
        int iso = 77, orientation = 77;
        bool flash = true;
        std::string camera = "kept", lens = "kept";
        float aperture = 7.f, focal = 7.f, bias = 7.f, shutter = 7.f;
        ImageReadReport report;
        std::unique_ptr<BitmapImageRep> rep = BitmapUtils::sRGBA8imageFromFileName(
            path(name), &iso, &orientation, &flash, &camera, &lens, &aperture, &focal, &bias,
            &shutter, 0, &report);
        EXPECT_FALSE(rep);
        EXPECT_EQ(report.error, "invalid or non-RGB source image, unsupported");
        EXPECT_EQ(iso, 77);
        EXPECT_EQ(orientation, 77);
        EXPECT_TRUE(flash);
        EXPECT_EQ(camera, "kept");
        EXPECT_EQ(lens, "kept");
        EXPECT_EQ(aperture, 7.f);
        EXPECT_EQ(shutter, 7.f);
    }
}

// Broken, empty, oversized and foreign files give null with a reason; none is decoded.
TEST_F(ImageReadTest, RefusesBadInputWithAReason) {
    ASSERT_TRUE(writeJpegRGB(path("whole.jpg"), 256, 160));
    const std::string whole = readBytes(path("whole.jpg"));
    writeBytes(path("truncated.jpg"), whole.substr(0, whole.size() / 2));
    writeBytes(path("header-only.jpg"), whole.substr(0, 400));
    writeBytes(path("empty.jpg"), "");
    writeBytes(path("text.jpg"), "This is not a picture at all.\n");
    writeBytes(path("huge.png"), pngHeaderOnly(100000, 100000));
    writeBytes(path("too-many-pixels.png"), pngHeaderOnly(30000, 30000));
    ASSERT_TRUE(writePng(path("whole.png"), 64, 64, PNG_COLOR_TYPE_RGB, 8, gradient(64, 64, 3)));
    const std::string png = readBytes(path("whole.png"));
    writeBytes(path("truncated.png"), png.substr(0, png.size() * 2 / 3));
    writeBytes(path("data.xyz"), std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10));
    ASSERT_TRUE(writeTiff(path("whole.tif"), 64, 64, 3, 8, PHOTOMETRIC_RGB, gradient(64, 64, 3)));
    const std::string tif = readBytes(path("whole.tif"));
    writeBytes(path("truncated.tif"), tif.substr(0, tif.size() / 3));
    writeBytes(path("broken.heic"), std::string("\0\0\0\x18"
                                                "ftypheic\0\0\0\0mif1heic",
                                                24));

    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"truncated.jpg", "truncated"},
        {"header-only.jpg", "truncated"},
        {"empty.jpg", "empty"},
        {"text.jpg", "unsupported image type"},
        {"huge.png", "100000 x 100000"},
        {"too-many-pixels.png", "exceeds the decoding limit"},
        {"truncated.png", "PNG data cannot be decoded"},
        {"truncated.tif", "TIFF data cannot be decoded"},
        {"broken.heic", "HEIF data cannot be decoded"},
        {"data.xyz", "unsupported image type"},
        {"missing.jpg", "Plugin: file open failed create CGImage from"},
        {"", "Plugin: file open failed create CGImage from"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageReadReport report;
        int orientation = 77;
        std::unique_ptr<BitmapImageRep> rep = BitmapUtils::sRGBA8imageFromFileName(
            *c.name ? path(c.name) : std::string(), nullptr, &orientation, nullptr, nullptr,
            nullptr, nullptr, nullptr, nullptr, nullptr, 0, &report);
        EXPECT_FALSE(rep);
        EXPECT_NE(report.error.find(c.reason), std::string::npos) << report.error;
        EXPECT_EQ(orientation, 77);
    }
    // The directory itself is no file, and the refusal says so.
    ImageReadReport report;
    EXPECT_FALSE(readPlain(dir.path().toStdString(), &report));
    EXPECT_NE(report.error.find(dir.path().toStdString() + ": a folder, not a file"),
              std::string::npos)
        << report.error;
}

// A preview at half the size or less is decoded reduced by the JPEG decoder, never below the
// requested size; the stored size is still reported.
TEST_F(ImageReadTest, ReducedJpegDecodingForPreviews) {
    ASSERT_TRUE(writeJpegRGB(path("big.jpg"), 512, 256));
    struct Case {
        int previewMaxDim;
        int width;
    };
    for (const Case& c :
         {Case{0, 512}, Case{300, 512}, Case{257, 512}, Case{256, 256}, Case{200, 256},
          Case{128, 128}, Case{100, 128}, Case{64, 64}, Case{10, 64}}) {
        SCOPED_TRACE(c.previewMaxDim);
        ImageReadReport report;
        std::unique_ptr<BitmapImageRep> rep = readPlain(path("big.jpg"), &report, c.previewMaxDim);
        ASSERT_TRUE(rep);
        EXPECT_EQ(rep->pixelsWide(), c.width);
        EXPECT_EQ(rep->pixelsHigh(), c.width / 2);
        EXPECT_EQ(report.storedWidth, 512);
        EXPECT_EQ(report.storedHeight, 256);
    }
}

// An embedded profile stays with the decoded JPEG with its APP markers, and pictures are
// converted from it to sRGB.
TEST_F(ImageReadTest, EmbeddedProfileIsKeptAndConverted) {
    const std::vector<uint8_t> icc = wideGamutProfile();
    const int w = 8, h = 8;
    std::vector<uint8_t> green(size_t(w) * h * 3);
    for (size_t i = 0; i < green.size(); i += 3) green[i + 1] = 160;
    ASSERT_TRUE(writeJpeg(path("wide.jpg"), w, h, 3, JCS_RGB, green, icc));
    ASSERT_TRUE(writePng(path("wide.png"), w, h, PNG_COLOR_TYPE_RGB, 8, green, icc));
    ASSERT_TRUE(writePng(path("plain.png"), w, h, PNG_COLOR_TYPE_RGB, 8, green));

    std::unique_ptr<DecodedImage> decoded = BitmapUtils::CreateCGImageFromPath(path("wide.jpg"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->iccProfile, icc);
    bool hasApp2 = false;
    for (const JpegMarker& m : decoded->markers) hasApp2 |= m.code == JPEG_APP0 + 2;
    EXPECT_TRUE(hasApp2);

    std::unique_ptr<BitmapImageRep> plain = readPlain(path("plain.png"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(pixelAt(*plain, 4, 4)[1], 160);
    for (const char* name : {"wide.jpg", "wide.png"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<BitmapImageRep> rep = readPlain(path(name));
        ASSERT_TRUE(rep);
        const uint8_t* p = pixelAt(*rep, 4, 4);
        // A wide-gamut green is more saturated than sRGB can show: green rises, red stays low.
        EXPECT_GT(p[1], 175);
        EXPECT_LT(p[0], 40);
        EXPECT_EQ(p[3], 255);
    }
}

TEST_F(ImageReadTest, CameraPropertiesFromExif) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> exif;
        int iso;
        int orientation;
        bool flashNotFired;
        std::string camera;
        std::string lens;
        float aperture;
        float shutter;
    };
    const std::vector<Case> cases = {
        {"none", {}, 55, 1, false, "unchanged", "", 0.f, 0.f},
        {"iso capped",
         {{"Exif.Photo.ISOSpeedRatings", "6400"}, {"Exif.Photo.Flash", "16"}},
         3200,
         1,
         true,
         "unchanged",
         "",
         0.f,
         0.f},
        {"flash fired",
         {{"Exif.Photo.ISOSpeedRatings", "200"}, {"Exif.Photo.Flash", "1"}},
         200,
         1,
         false,
         "unchanged",
         "",
         0.f,
         0.f},
        {"apex values",
         {{"Exif.Photo.ApertureValue", "4/1"}, {"Exif.Photo.ShutterSpeedValue", "7/1"}},
         55,
         1,
         false,
         "unchanged",
         "",
         4.f,
         1.f / 128.f},
        {"direct values",
         {{"Exif.Photo.FNumber", "28/10"},
          {"Exif.Photo.ApertureValue", "4/1"},
          {"Exif.Photo.ExposureTime", "1/250"},
          {"Exif.Photo.ShutterSpeedValue", "7/1"}},
         55,
         1,
         false,
         "unchanged",
         "",
         2.8f,
         1.f / 250.f},
        {"models",
         {{"Exif.Image.Make", "Kestrum"},
          {"Exif.Image.Model", "K-1"},
          {"Exif.Photo.LensModel", "50mm F1.4"},
          {"Exif.Image.Orientation", "6"}},
         55,
         6,
         false,
         "Kestrum K-1",
         "50mm F1.4",
         0.f,
         0.f},
        {"make only",
         {{"Exif.Image.Make", "Kestrum"}, {"Exif.Image.Orientation", "9"}},
         55,
         1,
         false,
         "Kestrum (null)",
         "",
         0.f,
         0.f},
        {"zero denominators",
         {{"Exif.Photo.FNumber", "28/0"},
          {"Exif.Photo.ExposureTime", "1/0"},
          {"Exif.Image.Orientation", "8"}},
         55,
         8,
         false,
         "unchanged",
         "",
         0.f,
         0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".jpg");
        ASSERT_TRUE(writeJpegRGB(file, 16, 16));
        if (!c.exif.empty()) addExif(file, c.exif);
        int iso = 55, orientation = 0;
        bool flash = true;
        std::string camera = "unchanged", lens = "stale";
        float aperture = -1.f, focal = -1.f, bias = -1.f, shutter = -1.f;
        std::unique_ptr<BitmapImageRep> rep = BitmapUtils::sRGBA8imageFromFileName(
            file, &iso, &orientation, &flash, &camera, &lens, &aperture, &focal, &bias, &shutter);
        ASSERT_TRUE(rep);
        EXPECT_EQ(iso, c.iso);
        EXPECT_EQ(orientation, c.orientation);
        EXPECT_EQ(flash, c.flashNotFired);
        EXPECT_EQ(camera, c.camera);
        EXPECT_EQ(lens, c.lens);
        EXPECT_FLOAT_EQ(aperture, c.aperture);
        EXPECT_FLOAT_EQ(shutter, c.shutter);
        EXPECT_EQ(focal, 0.f);
        EXPECT_EQ(bias, 0.f);
    }

    // Focal length and exposure bias, and a lens text longer than the field is shortened
    // without splitting a character.
    const std::string file = path("long.jpg");
    ASSERT_TRUE(writeJpegRGB(file, 16, 16));
    std::string longLens(509, 'L');
    longLens += "\xC3\xA9\xC3\xA9";  // two 2-byte characters across the 511-byte limit
    addExif(file, {{"Exif.Photo.LensModel", longLens},
                   {"Exif.Photo.FocalLength", "85/1"},
                   {"Exif.Photo.ExposureBiasValue", "-2/3"}});
    std::string lens;
    float focal = 0.f, bias = 0.f;
    ASSERT_TRUE(BitmapUtils::sRGBA8imageFromFileName(file, nullptr, nullptr, nullptr, nullptr,
                                                     &lens, nullptr, &focal, &bias, nullptr));
    EXPECT_EQ(lens, longLens.substr(0, 511));
    EXPECT_FLOAT_EQ(focal, 85.f);
    EXPECT_FLOAT_EQ(bias, -2.f / 3.f);
}

TEST_F(ImageReadTest, DecodesDngThroughTheRawDecoder) {
    ASSERT_TRUE(writeBayerDng(path("tiny.dng"), 64, 48));
    ImageReadReport report;
    std::string camera;
    int orientation = 0;
    std::unique_ptr<BitmapImageRep> rep = BitmapUtils::sRGBA8imageFromFileName(
        path("tiny.dng"), nullptr, &orientation, nullptr, &camera, nullptr, nullptr, nullptr,
        nullptr, nullptr, 0, &report);
    ASSERT_TRUE(rep) << report.error;
    EXPECT_EQ(report.typeIdentifier, "com.adobe.raw-image");
    EXPECT_EQ(rep->pixelsWide(), 64);
    EXPECT_EQ(rep->pixelsHigh(), 48);
    EXPECT_EQ(camera, "Kestrum Test Camera");
    EXPECT_EQ(orientation, 1);
    EXPECT_GT(pixelAt(*rep, 60, 24)[1], pixelAt(*rep, 3, 24)[1]);
    EXPECT_EQ(pixelAt(*rep, 30, 24)[3], 255);

    // A preview of half the size or less is developed at half size.
    std::unique_ptr<BitmapImageRep> half = readPlain(path("tiny.dng"), &report, 32);
    ASSERT_TRUE(half) << report.error;
    EXPECT_EQ(half->pixelsWide(), 32);
    EXPECT_EQ(half->pixelsHigh(), 24);
    EXPECT_EQ(report.storedWidth, 64);
    EXPECT_EQ(report.storedHeight, 48);

    // A file with a RAW name that holds an ordinary picture is read as what it is.
    ASSERT_TRUE(writeJpegRGB(path("renamed.nef"), 24, 16));
    std::unique_ptr<BitmapImageRep> jpeg = readPlain(path("renamed.nef"), &report);
    ASSERT_TRUE(jpeg) << report.error;
    EXPECT_EQ(report.typeIdentifier, "public.jpeg");
}

// A tiny HEIC kept with the tests (64 x 48 gradient; EXIF with ISO 400, Orientation 6): the
// decoder applies the container's transforms, so the picture counts as upright.
TEST(ImageReadHeic, DecodesHeicWithExif) {
    const std::string file = std::string(LMV_TEST_DATA_DIR) + "/images/gradient_64x48.heic";
    ImageReadReport report;
    int iso = 0, orientation = 0;
    std::string camera;
    std::unique_ptr<BitmapImageRep> rep =
        BitmapUtils::sRGBA8imageFromFileName(file, &iso, &orientation, nullptr, &camera, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, 0, &report);
    ASSERT_TRUE(rep) << report.error;
    EXPECT_EQ(report.typeIdentifier, "public.heic");
    EXPECT_EQ(rep->pixelsWide(), 64);
    EXPECT_EQ(rep->pixelsHigh(), 48);
    EXPECT_NEAR(pixelAt(*rep, 62, 24)[0], 250, 16);
    EXPECT_NEAR(pixelAt(*rep, 1, 24)[0], 4, 16);
    EXPECT_NEAR(pixelAt(*rep, 32, 46)[1], 250, 16);
    EXPECT_EQ(iso, 400);
    EXPECT_EQ(camera, "Kestrum Phone");
    EXPECT_EQ(orientation, 1);
}

// Files that broke or strained the readers: each is refused with its reason before the sizes
// they hide inside are allocated.
TEST(ImageReadMalformed, RefusesHiddenSizesAndCorruptData) {
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"heic-grid-64x48-canvas-30000x30000.heic", "30000 x 30000"},
        {"heic-grid-20x14-decodes-34324x2574.heic", "the grid's size is not the declared size"},
        {"heic-tile-25991x33234-in-44x1610-grid.heic", "the grid's size is not the declared size"},
        // the same tile in a grid of the declared size: its coded size is past libheif's limit
        {"heic-tile-25991x33234-in-64x48-grid.heic", "Security limit exceeded"},
        {"jpeg-scan-cut-short-with-eoi.jpg", "Corrupt JPEG data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(LMV_TEST_DATA_DIR) + "/malformed/" + c.name;
        ASSERT_TRUE(QFileInfo(QString::fromStdString(file)).isReadable()) << "missing " << file;
        ImageReadReport report;
        EXPECT_FALSE(readPlain(file, &report));
        EXPECT_NE(report.error.find(c.reason), std::string::npos) << report.error;
    }
}

// A few bytes declaring a picture at the cap: refused as too short for its blocks before the
// picture is allocated, at full size as for a preview.
TEST(ImageReadMalformed, HugeDeclaredJpegWithAShortScanIsRefused) {
    const std::string file =
        std::string(LMV_TEST_DATA_DIR) + "/malformed/jpeg-311-bytes-declares-16384x16384.jpg";
    ASSERT_TRUE(QFileInfo(QString::fromStdString(file)).isReadable()) << "missing " << file;
    for (int preview : {0, 1024}) {
        ImageReadReport report;
        EXPECT_FALSE(readPlain(file, &report, preview));
        EXPECT_NE(report.error.find("311 bytes cannot hold the 16384 x 16384 picture"),
                  std::string::npos)
            << report.error;
        EXPECT_EQ(report.storedWidth, 16384);
    }
}

// A sequential JPEG decoded in bands of rows side by side, into the picture or strip by strip
// to a sink, gives the pixels, and for a damaged file the status and reason, of the decode in
// one pass: generated files of each layout (odd
// sizes, grey, reduced decoding, restart markers), damaged ones, and real photographs.
TEST_F(ImageReadTest, JpegDecodedInBandsMatchesTheOnePassDecode) {
    using namespace imagedecode;
    struct Case {
        std::string file;
        int previewMaxDim;
    };
    std::vector<Case> cases;
    // A texture with detail in every block, so every row costs its own entropy-coded data.
    auto texture = [](int w, int h, int components) {
        std::vector<uint8_t> px(size_t(w) * h * components);
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 2654435761u) >> 13);
        return px;
    };
    ASSERT_TRUE(writeJpeg(path("colour.jpg"), 613, 419, 3, JCS_RGB, texture(613, 419, 3)));
    ASSERT_TRUE(writeJpeg(path("grey.jpg"), 300, 517, 1, JCS_GRAYSCALE, texture(300, 517, 1)));
    cases.push_back({path("colour.jpg"), 0});
    cases.push_back({path("colour.jpg"), 150});
    cases.push_back({path("grey.jpg"), 0});
    {
        // Restart markers every row of blocks.
        FILE* f = std::fopen(path("restarts.jpg").c_str(), "wb");
        ASSERT_TRUE(f);
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        jpeg_stdio_dest(&c, f);
        c.image_width = 400;
        c.image_height = 333;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        c.restart_in_rows = 1;
        jpeg_start_compress(&c, TRUE);
        const std::vector<uint8_t> px = texture(400, 333, 3);
        while (c.next_scanline < c.image_height) {
            JSAMPROW row = const_cast<uint8_t*>(&px[size_t(c.next_scanline) * 400 * 3]);
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::fclose(f);
        cases.push_back({path("restarts.jpg"), 0});
    }
    // Damaged: cut short, and entropy-coded data overwritten in the lower half.
    writeDamagedCopies(path("colour.jpg"), path("cut.jpg"), path("spoiled.jpg"));
    cases.push_back({path("cut.jpg"), 0});
    cases.push_back({path("spoiled.jpg"), 0});
    for (const char* name : {"jpeg-scan-cut-short-with-eoi.jpg", "jpeg-cut-in-half.jpg",
                             "jpeg-cut-in-scan-without-eoi.jpg"})
        cases.push_back({std::string(LMV_TEST_DATA_DIR) + "/malformed/" + name, 0});
    // Photographs of 4:2:0 and 4:2:2 layouts (package plasma-workspace-wallpapers).
    for (const char* name :
         {"SafeLanding/contents/images/5120x2880.jpg", "Shell/contents/images/5120x2880.jpg",
          "BytheWater/contents/images/2560x1600.jpg"}) {
        const std::string file = std::string("/usr/share/wallpapers/") + name;
        ASSERT_TRUE(QFileInfo(QString::fromStdString(file)).isReadable()) << "missing " << file;
        cases.push_back({file, 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " at " + std::to_string(c.previewMaxDim));
        DecodedImage onePass;
        const Result expected = decodeJpeg(c.file, c.previewMaxDim, onePass, nullptr, 1);
        Strips onePassStrips;
        DecodedImage header;
        const Result expectedStrips =
            decodeJpeg(c.file, c.previewMaxDim, header, &onePassStrips, 1);
        EXPECT_EQ(int(expectedStrips.status), int(expected.status));
        if (expected.status == Status::Ok) {
            EXPECT_TRUE(onePassStrips.pixels == onePass.pixels);
        }
        for (int bands : {0, 2, 3, 4, 7}) {
            SCOPED_TRACE(bands);
            DecodedImage banded;
            const Result got = decodeJpeg(c.file, c.previewMaxDim, banded, nullptr, bands);
            EXPECT_EQ(int(got.status), int(expected.status));
            EXPECT_EQ(got.message, expected.message);
            EXPECT_EQ(banded.width, onePass.width);
            EXPECT_EQ(banded.height, onePass.height);
            EXPECT_TRUE(banded.pixels == onePass.pixels);
            Strips strips;
            DecodedImage stripHeader;
            const Result gotStrips =
                decodeJpeg(c.file, c.previewMaxDim, stripHeader, &strips, bands);
            EXPECT_EQ(int(gotStrips.status), int(expectedStrips.status));
            EXPECT_EQ(gotStrips.message, expectedStrips.message);
            if (expectedStrips.status == Status::Ok) {
                EXPECT_TRUE(strips.pixels == onePassStrips.pixels);
            }
        }
    }
}

namespace {

enum class Scans { Progressive, PerComponent, SeparateDC, Incomplete };

// A colour (or grey) JPEG of the given sampling of its first component: progressive, with a
// sequential scan per component, progressive with a DC scan and an AC scan per component, or
// progressive without its last refinements.
bool writeMultiScan(const std::string& file, int w, int h, int components, int hSamp, int vSamp,
                    Scans scans) {
    std::vector<jpeg_scan_info> script;
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < components; ++k) {
            jpeg_scan_info s{};
            s.comps_in_scan = 1;
            s.component_index[0] = k;
            if (scans == Scans::PerComponent && pass == 0) s.Se = 63;
            if (scans == Scans::SeparateDC) {
                s.Ss = pass;
                s.Se = pass == 0 ? 0 : 63;
            }
            if (scans == Scans::PerComponent ? pass == 0 : scans == Scans::SeparateDC)
                script.push_back(s);
        }
    return writeJpegWith(file, w, h, components, components == 1 ? JCS_GRAYSCALE : JCS_RGB,
                         texture(w, h, components), [&](jpeg_compress_struct& c) {
                             jpeg_set_quality(&c, 90, TRUE);
                             c.comp_info[0].h_samp_factor = hSamp;
                             c.comp_info[0].v_samp_factor = vSamp;
                             if (!script.empty()) {
                                 c.scan_info = script.data();
                                 c.num_scans = int(script.size());
                                 return;
                             }
                             jpeg_simple_progression(&c);
                             // Without its last scan (the luminance's final AC refinement) the
                             // file leaves the lowest bit of its AC coefficients unknown.
                             if (scans == Scans::Incomplete) c.num_scans -= 1;
                         });
}

// Whether the file's coefficients are read side by side (else it is decoded in one pass).
bool readSideBySide(const std::string& file) {
    const std::string bytes = readBytes(file);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_calc_output_dimensions(&cinfo);
    imagedecode::JpegScanGroups groups;
    const bool taken = imagedecode::jpegScanGroupBands(cinfo) > 0 &&
                       groups.readCoefficients(reinterpret_cast<const uint8_t*>(bytes.data()),
                                               bytes.size(), cinfo);
    jpeg_destroy_decompress(&cinfo);
    return taken;
}

}  // namespace

// Multi-scan JPEGs (progressive, or sequential with a scan per component) decoded side by side
// give the pixels, status and reason of the decode in one pass, into the picture and to a sink;
// files it does not take are decoded in one pass.
TEST_F(ImageReadTest, MultiScanJpegDecodedSideBySideMatchesTheOnePassDecode) {
    using namespace imagedecode;
    struct Case {
        std::string file;
        int previewMaxDim;
        bool sideBySide;  // taken by the side-by-side decode
    };
    std::vector<Case> cases;
    struct Layout {
        const char* name;
        int w, h, components, hSamp, vSamp;
        Scans scans;
    };
    // Odd sizes over 1 megapixel, every sampling of the luminance.
    const Layout layouts[] = {
        {"444.jpg", 1283, 837, 3, 1, 1, Scans::Progressive},
        {"420.jpg", 1201, 901, 3, 2, 2, Scans::Progressive},
        {"422.jpg", 1367, 811, 3, 2, 1, Scans::Progressive},
        {"440.jpg", 1100, 1003, 3, 1, 2, Scans::Progressive},
        {"grey.jpg", 1031, 1029, 1, 1, 1, Scans::Progressive},
        {"per-component.jpg", 1203, 905, 3, 2, 2, Scans::PerComponent},
        {"separate-dc.jpg", 1129, 931, 3, 2, 1, Scans::SeparateDC},
    };
    for (const Layout& l : layouts) {
        ASSERT_TRUE(
            writeMultiScan(path(l.name), l.w, l.h, l.components, l.hSamp, l.vSamp, l.scans));
        cases.push_back({path(l.name), 0, true});
    }
    // Reduced decoding, to a half and an eighth.
    cases.push_back({path("420.jpg"), 601, true});
    cases.push_back({path("444.jpg"), 150, true});
    cases.push_back({path("422.jpg"), 400, true});
    // Not taken: coefficients left incomplete (libjpeg smooths them), a small picture, a
    // damaged file.
    ASSERT_TRUE(writeMultiScan(path("incomplete.jpg"), 1283, 837, 3, 2, 2, Scans::Incomplete));
    cases.push_back({path("incomplete.jpg"), 0, false});
    ASSERT_TRUE(writeMultiScan(path("small.jpg"), 300, 200, 3, 2, 2, Scans::Progressive));
    cases.push_back({path("small.jpg"), 0, false});
    writeDamagedCopies(path("420.jpg"), path("cut.jpg"), path("spoiled.jpg"));
    const std::string whole = readBytes(path("420.jpg"));
    writeBytes(path("no-eoi.jpg"), whole.substr(0, whole.size() - 2));
    // Without its second scan (the luminance's first AC bits), the refinements that follow
    // break the progression, which the one-pass decode refuses.
    std::vector<size_t> scanStarts;
    for (size_t at = whole.find("\xFF\xDA"); at != std::string::npos;
         at = whole.find("\xFF\xDA", at + 2))
        scanStarts.push_back(at);
    ASSERT_GT(scanStarts.size(), 3u);
    writeBytes(path("bogus.jpg"), whole.substr(0, scanStarts[1]) + whole.substr(scanStarts[2]));
    for (const char* name : {"cut.jpg", "spoiled.jpg", "no-eoi.jpg", "bogus.jpg"})
        cases.push_back({path(name), 0, false});
    DecodedImage refused;
    EXPECT_EQ(int(decodeJpeg(path("bogus.jpg"), 0, refused).status), int(Status::Corrupt));
    // Progressive photographs, 4:4:4 and 4:2:2 (package plasma-workspace-wallpapers).
    for (const char* name :
         {"Autumn/contents/images/2560x1600.jpg", "ColorfulCups/contents/images/2560x1600.jpg",
          "Flow/contents/images/5120x2880.jpg"}) {
        const std::string file = std::string("/usr/share/wallpapers/") + name;
        ASSERT_TRUE(QFileInfo(QString::fromStdString(file)).isReadable()) << "missing " << file;
        cases.push_back({file, 0, true});
        cases.push_back({file, 1200, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " at " + std::to_string(c.previewMaxDim));
        if (c.previewMaxDim == 0) {
            EXPECT_EQ(readSideBySide(c.file), c.sideBySide);
        }
        DecodedImage onePass;
        const Result expected = decodeJpeg(c.file, c.previewMaxDim, onePass, nullptr, 1);
        DecodedImage split;
        const Result got = decodeJpeg(c.file, c.previewMaxDim, split, nullptr, 0);
        EXPECT_EQ(int(got.status), int(expected.status));
        EXPECT_EQ(got.message, expected.message);
        EXPECT_EQ(split.width, onePass.width);
        EXPECT_EQ(split.height, onePass.height);
        EXPECT_TRUE(split.pixels == onePass.pixels);
        EXPECT_EQ(split.iccProfile, onePass.iccProfile);
        EXPECT_EQ(split.markers.size(), onePass.markers.size());
        // Strip by strip to a sink, as the upright picture takes them.
        Strips expectedStrips, strips;
        DecodedImage header, stripHeader;
        EXPECT_EQ(int(decodeJpeg(c.file, c.previewMaxDim, header, &expectedStrips, 1).status),
                  int(expected.status));
        EXPECT_EQ(int(decodeJpeg(c.file, c.previewMaxDim, stripHeader, &strips, 0).status),
                  int(expected.status));
        if (expected.status == Status::Ok) {
            EXPECT_TRUE(expectedStrips.pixels == onePass.pixels);
            EXPECT_TRUE(strips.pixels == onePass.pixels);
        }
    }
}
