// Output encoders, checked from outside with tiffinfo, identify and exiftool.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ImageEncoders.h"
#include "save_test_support.h"

using savetest::quote;
using savetest::run;

namespace {

// Builds a gradient picture and then replaces only its colour space reference. The samples are not
// converted, so tests still know their values while the encoder sees the profile they ask for. A
// null space gives a picture without one.
PicturePtr picture(int w, int h, bool sixteen, ColorSpaceRef space, int samples = 3) {
    savetest::Buffer b = savetest::gradient(w, h, samples, sixteen);
    PicturePtr p = OutputBitmaps::pictureFromTransfer(b.transfer, false, OutputColorSpace::sRGB());
    if (p) p->space = std::move(space);
    return p;
}

// Only forms the path. The directory and its files are deleted when the QTemporaryDir is
// destroyed, so it must outlive each use of the path.
std::string tmp(const QTemporaryDir& dir, const char* name) {
    return dir.filePath(QString::fromLatin1(name)).toStdString();
}

}  // namespace

TEST(Encode, FormatByExtension) {
    const struct {
        // The extension is matched without regard to case and only in the last path component: the
        // dot in dir.jpg/b belongs to a directory, so that path is Unknown.
        const char* path;
        OutputFormat format;
    } cases[] = {{"/a/b.JPG", OutputFormat::Jpeg},    {"b.jpeg", OutputFormat::Jpeg},
                 {"b.Tif", OutputFormat::Tiff},       {"b.tiff", OutputFormat::Tiff},
                 {"b.png", OutputFormat::Png},        {"b.bmp", OutputFormat::Bmp},
                 {"b.gif", OutputFormat::Unknown},    {"b", OutputFormat::Unknown},
                 {"dir.jpg/b", OutputFormat::Unknown}};
    for (const auto& c : cases) EXPECT_EQ(outputFormatForPath(c.path), c.format) << c.path;
}

TEST(Encode, TiffCompressionDepthAndTags) {
    REQUIRE_TOOL("tiffinfo");
    QTemporaryDir dir;
    EncodeOptions options;
    options.software = "Kestrum test";
    options.tiffXResolution = 118;
    options.tiffYResolution = 118;
    // Unit 3 is the centimetre in TIFF, which is why tiffinfo reports pixels/cm below; 118 per
    // centimetre is about 300 per inch.
    options.tiffResolutionUnit = 3;
    std::string error;
    const std::string eight = tmp(dir, "eight.tif"), sixteen = tmp(dir, "sixteen.tif");
    ASSERT_TRUE(encodeTiff(*picture(64, 48, false, OutputColorSpace::adobeRGB1998()), eight,
                           options, error))
        << error;
    ASSERT_TRUE(
        encodeTiff(*picture(64, 48, true, OutputColorSpace::sRGB()), sixteen, options, error))
        << error;
    // Joins the error stream to the output, so warnings from the tool appear in the failure
    // message.
    const std::string a = run("tiffinfo " + quote(eight) + " 2>&1");
    EXPECT_NE(a.find("Compression Scheme: LZW"), std::string::npos) << a;
    EXPECT_NE(a.find("Bits/Sample: 8"), std::string::npos) << a;
    EXPECT_NE(a.find("Software: Kestrum test"), std::string::npos) << a;
    EXPECT_NE(a.find("Resolution: 118, 118 pixels/cm"), std::string::npos) << a;
    EXPECT_NE(a.find("ICC Profile"), std::string::npos) << a;
    const std::string b = run("tiffinfo " + quote(sixteen) + " 2>&1");
    // Compression follows the depth: the same options give LZW for 8 bits and none for 16.
    EXPECT_NE(b.find("Compression Scheme: None"), std::string::npos) << b;
    EXPECT_NE(b.find("Bits/Sample: 16"), std::string::npos) << b;
}

TEST(Encode, PngAndJpegCarryDepthProfileAndResolution) {
    REQUIRE_TOOL("identify");
    QTemporaryDir dir;
    EncodeOptions options;
    options.dpiX = options.dpiY = 300;
    // Takes effect with the four-sample PNG picture, which identify reports as srgba. The JPEG
    // picture below has three samples.
    options.writeAlpha = true;
    std::string error;
    const std::string png = tmp(dir, "deep.png"), jpg = tmp(dir, "photo.jpg");
    ASSERT_TRUE(
        encodePng(*picture(32, 16, true, OutputColorSpace::adobeRGB1998(), 4), png, options, error))
        << error;
    options.jpegQuality = 0.5f;
    ASSERT_TRUE(
        encodeJpeg(*picture(32, 16, false, OutputColorSpace::adobeRGB1998()), jpg, options, error))
        << error;
    EXPECT_EQ(run("identify -format '%w %h %z %[channels]' " + quote(png)), "32 16 16 srgba");
    // Quality 0.5 must arrive as 50 on the usual JPEG scale, together with the 300 dpi set above.
    EXPECT_EQ(run("identify -format '%w %h %z %Q %x' " + quote(jpg)), "32 16 8 50 300");
    EXPECT_EQ(run("identify -format '%[icc:description]' " + quote(jpg)), "Adobe RGB (1998)");
    EXPECT_EQ(run("identify -format '%[icc:description]' " + quote(png)), "Adobe RGB (1998)");
    // The 16-bit samples arrive in order: red of pixel (31, 0) is 31 * 257.
    EXPECT_EQ(run("identify -format '%[fx:int(p{31,0}.r*65535+0.5)]' " + quote(png)), "7967");
}

TEST(Encode, BmpAndFailures) {
    QTemporaryDir dir;
    std::string error;
    const std::string bmp = tmp(dir, "plain.bmp");
    ASSERT_TRUE(encodeBmp(*picture(10, 6, false, nullptr), bmp, error)) << error;
    // Read back through Qt rather than an outside tool. BMP keeps the samples exactly, so red at
    // column 5 of the gradient is 5.
    QImage back(QString::fromStdString(bmp));
    EXPECT_EQ(back.width(), 10);
    EXPECT_EQ(QColor(back.pixel(5, 3)).red(), 5);
    EncodeOptions options;
    // The parent directories do not exist. Each encoder has to return false instead of creating
    // them or reporting success.
    const std::string nowhere = tmp(dir, "missing/dir/x.jpg");
    EXPECT_FALSE(encodeJpeg(*picture(10, 6, false, nullptr), nowhere, options, error));
    EXPECT_FALSE(encodeTiff(*picture(10, 6, false, nullptr), nowhere, options, error));
    EXPECT_FALSE(encodePng(*picture(10, 6, false, nullptr), nowhere, options, error));
}
