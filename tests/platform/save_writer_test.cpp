// Writing a corrected picture: orientation, crop, depth, format, metadata from the source,
// resolution, atomic replacement and the failures. Checked with exiftool, tiffinfo, identify.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <tiffio.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <exiv2/exiv2.hpp>
#include <map>
#include <thread>

#include "BatchWriter.h"
#include "ImageDecoders.h"
#include "ImageEncoders.h"
#include "OutputMetadata.h"
#include "PngExif.h"
#include "save_test_support.h"

using savetest::quote;
using savetest::run;

namespace {

// A 60 x 40 JPEG tagged with orientation 6, 118 pixels per centimetre, GPS, keywords in Dublin
// Core and IPTC.
std::string makeSource(const QTemporaryDir& dir) {
    // Builds the source in two passes: the encoder writes the pixels, then Exiv2 adds the
    // metadata. The returned path lies in dir, so the file lives as long as the caller's folder.
    const std::string path = dir.filePath(QStringLiteral("source.jpg")).toStdString();
    savetest::Buffer b = savetest::gradient(60, 40);
    PicturePtr p = OutputBitmaps::pictureFromTransfer(b.transfer, true, OutputColorSpace::sRGB());
    std::string error;
    EncodeOptions options;
    // EXPECT_TRUE is used because ASSERT_TRUE does not compile in a function that returns a value;
    // a failed encode is reported and the function goes on.
    EXPECT_TRUE(encodeJpeg(*p, path, options, error)) << error;
    // Exiv2 wants its XMP parser initialised before several threads use it. Each Writer runs this
    // on the test's own thread, so ConcurrentWritersShareNothing has it done before its threads
    // start.
    Exiv2::XmpParser::initialize();
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData exif;
    // The cast selects the 16-bit Exif type that the orientation tag has.
    exif["Exif.Image.Orientation"] = uint16_t(6);
    exif["Exif.Image.XResolution"] = Exiv2::URational(118, 1);
    exif["Exif.Image.YResolution"] = Exiv2::URational(118, 1);
    exif["Exif.Image.ResolutionUnit"] = uint16_t(3);
    exif["Exif.Image.Make"] = "Maker";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:06 07:08:09";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    Exiv2::URationalValue latitude;
    latitude.read("48/1 30/1 0/1");
    exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &latitude);
    Exiv2::XmpData xmp;
    Exiv2::XmpArrayValue bag(Exiv2::xmpBag);
    // Reading into an XMP array value appends an item, so two calls give a bag of two keywords.
    bag.read("alpha");
    bag.read("beta");
    xmp.add(Exiv2::XmpKey("Xmp.dc.subject"), &bag);
    // A second copy of the orientation, in XMP. The writer is expected to drop it, as it could
    // contradict the EXIF tag of a picture written upright.
    xmp["Xmp.tiff.Orientation"] = "6";
    Exiv2::IptcData iptc;
    iptc["Iptc.Application2.Keywords"] = "iptcword";
    image->setExifData(exif);
    image->setXmpData(xmp);
    image->setIptcData(iptc);
    image->writeMetadata();
    return path;
}

// Holds what one write needs: a folder, a tagged source, settings and the upright pixels. The
// folder is the first member and so is destroyed last. The job points at the settings of this same
// object, so a copied Writer would still use the settings of the first one.
struct Writer {
    QTemporaryDir dir;
    std::string source;
    SaveSettings settings{QStringLiteral("/nonexistent/kestrum/SaveSettings.xml")};
    // A gradient of the turned size, not the decoded source: red is the upright column and green
    // the upright row, which lets tests tell from a colour where a pixel came from.
    savetest::Buffer upright = savetest::gradient(40, 60);  // the source turned upright
    CorrectedImageWrite job;

    Writer() {
        source = makeSource(dir);
        job.sourcePath = source;
        job.settings = &settings;
        job.comment = "Kestrum 5.0";
        job.library = savetest::libraryFunctions();
        // The temporary folder also stands in for the program folder, so no ProPhoto profile is
        // found unless a test writes one there.
        job.binDir = dir.path().toStdString();
    }
    std::string out(const char* name) const {
        return dir.filePath(QString::fromLatin1(name)).toStdString();
    }
    // The transfer is read at the time of the call, so a test may replace the upright buffer or
    // change the job between two writes.
    int write(const std::string& path) {
        job.outputPath = path;
        return writeCorrectedImage(upright.transfer, true, job);
    }
    // Hidden files are listed too, so a temporary file left under a dot name would show up.
    // Folders are not, so supportfiles does not count. QDir sorts by name, which the exact list
    // comparisons need.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

// The options make exiftool print bare values, one per line, as numbers instead of words. A
// missing tag prints nothing, so an empty string means that the tag is absent.
std::string exif(const std::string& args, const std::string& path) {
    return run("exiftool -s3 -n " + args + " " + quote(path));
}

}  // namespace

// The upright 40x60 pixels must be turned back to the source's stored 60x40 and keep tag 6, so
// that a viewer shows them upright once and not turned twice.
TEST(SaveWriter, JpegKeepsStoredOrientationAndMetadata) {
    REQUIRE_TOOL("exiftool");
    REQUIRE_TOOL("identify");
    Writer w;
    w.settings.setDepth(1);  // JPEG is always 8-bit
    const std::string path = w.out("out.jpg");
    ASSERT_EQ(w.write(path), 0);
    EXPECT_EQ(run("identify -format '%w %h %z' " + quote(path)), "60 40 8");
    EXPECT_EQ(exif("-EXIF:Orientation", path), "6");
    EXPECT_EQ(exif("-EXIF:Software", path), "Kestrum 5.0");
    // EXIF keeps the source's own 118 per centimetre, while the JFIF header below gets the value
    // in dots per inch: 118 * 2.54 = 299.72, cut to 299.
    EXPECT_EQ(exif("-EXIF:XResolution -EXIF:ResolutionUnit", path), "118\n3");
    EXPECT_EQ(exif("-JFIF:XResolution", path), "299");
    EXPECT_EQ(exif("-XMP-dc:Subject", path), "alpha, beta");
    EXPECT_EQ(exif("-XMP-tiff:Orientation", path), "");
    EXPECT_EQ(exif("-IPTC:Keywords", path), "iptcword");
    EXPECT_EQ(exif("-GPSLatitude", path), "48.5");
    EXPECT_EQ(exif("-Make -DateTimeOriginal", path), "Maker\n2024:05:06 07:08:09");
    EXPECT_EQ(exif("-ICC_Profile:ProfileDescription", path), "sRGB built-in");
    // Stored pixel (0, 39) is the upright top-left, (59, 39) the upright bottom-left.
    const QImage back(QString::fromStdString(path));
    // The tolerance of 8 allows for JPEG loss. Stored (x, y) shows upright column 39 - y and row
    // x, so stored (0, 0) is the upright top right with red 39.
    EXPECT_NEAR(QColor(back.pixel(0, 39)).green(), 0, 8);
    EXPECT_NEAR(QColor(back.pixel(59, 39)).green(), 59, 8);
    EXPECT_NEAR(QColor(back.pixel(0, 0)).red(), 39, 8);
    // The exact list proves that no temporary file stays behind after a successful write.
    EXPECT_EQ(w.files(), QStringList({"out.jpg", "source.jpg"}));
}

// With upright pixels the tag has to become 1; keeping the source's 6 would make viewers turn the
// picture again.
TEST(SaveWriter, FixOrientationWritesUprightWithTagOne) {
    REQUIRE_TOOL("exiftool");
    Writer w;
    w.job.fixOrientation = true;
    const std::string path = w.out("upright.jpg");
    ASSERT_EQ(w.write(path), 0);
    EXPECT_EQ(exif("-ImageWidth -ImageHeight -EXIF:Orientation", path), "40\n60\n1");
}

TEST(SaveWriter, CropOnTheUprightPictureCoversTheSameScene) {
    Writer w;
    PlatformCropSettings crop;  // left half of the upright picture: red below 20
    // The crop is given in fractions of the upright picture: centre 0.25 and width 0.5 cover 0 to
    // 0.5, which is columns 0 to 19 of 40.
    crop.setCrop_center_x(0.25f);
    crop.setCrop_w(0.5f);
    w.job.crop = &crop;
    for (bool fix : {false, true}) {
        w.job.fixOrientation = fix;
        const std::string path = w.out(fix ? "crop-fixed.png" : "crop.png");
        ASSERT_EQ(w.write(path), 0);
        const QImage back(QString::fromStdString(path));
        // The crop is 20x60 upright and so 60x20 when stored turned. Had it been applied to the
        // stored picture, the size would be 30x40 and red would reach 39, since the stored left
        // half is the upright top half.
        EXPECT_EQ(back.width(), fix ? 20 : 60);
        EXPECT_EQ(back.height(), fix ? 60 : 20);
        int maxRed = 0;
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x)
                maxRed = std::max(maxRed, QColor(back.pixel(x, y)).red());
        EXPECT_LE(maxRed, 20) << fix;
    }
}

// The same source goes out at both depths: 16 bits without compression and 8 bits with LZW. Both
// extensions, tif and tiff, must lead to the TIFF encoder.
TEST(SaveWriter, TiffDepthsAndMetadata) {
    REQUIRE_TOOL("identify");
    REQUIRE_TOOL("tiffinfo");
    REQUIRE_TOOL("exiftool");
    Writer w;
    w.settings.setDepth(1);
    const std::string deep = w.out("deep.tif"), eight = w.out("eight.tiff");
    ASSERT_EQ(w.write(deep), 0);
    w.settings.setDepth(0);
    ASSERT_EQ(w.write(eight), 0);
    // Messages on the error stream are joined to the output so that a libtiff warning appears in
    // the text of a failed check.
    const std::string a = run("tiffinfo " + quote(deep) + " 2>&1");
    EXPECT_NE(a.find("Bits/Sample: 16"), std::string::npos) << a;
    EXPECT_NE(a.find("Compression Scheme: None"), std::string::npos) << a;
    const std::string b = run("tiffinfo " + quote(eight) + " 2>&1");
    EXPECT_NE(b.find("Bits/Sample: 8"), std::string::npos) << b;
    EXPECT_NE(b.find("Compression Scheme: LZW"), std::string::npos) << b;
    EXPECT_NE(b.find("Software: Kestrum 5.0"), std::string::npos) << b;
    // This is tiffinfo's wording for orientation 6, so TIFF keeps the stored orientation just as
    // JPEG does.
    EXPECT_NE(b.find("Orientation: row 0 rhs, col 0 top"), std::string::npos) << b;
    EXPECT_EQ(exif("-ImageWidth -ImageHeight -XMP-dc:Subject -IPTC:Keywords", eight),
              "60\n40\nalpha, beta\niptcword");
    EXPECT_EQ(exif("-ICC_Profile:ProfileDescription", eight), "sRGB built-in");
    EXPECT_EQ(run("identify -format '%w %h %z' " + quote(deep)), "60 40 16");
}

TEST(SaveWriter, PngSixteenBitAdobeAndLibraryResize) {
    REQUIRE_TOOL("identify");
    REQUIRE_TOOL("exiftool");
    Writer w;
    w.settings.setDepth(1);
    w.settings.setIColorSpace(2);
    w.settings.setBResize(true);
    // For mode 7 getScaledSize returns the box itself, here 30x30. The written picture still keeps
    // its 3:2 shape: 60x40 fitted into the box gives 30x20.
    w.settings.setIResizeMode(7);
    w.settings.setICustomW(30);
    w.settings.setICustomH(30);
    const std::string path = w.out("small.png");
    ASSERT_EQ(w.write(path), 0);
    EXPECT_EQ(run("identify -format '%w %h %z %[icc:description]' " + quote(path)),
              "30 20 16 Adobe RGB (1998)");
    EXPECT_EQ(exif("-XMP-dc:Subject", path), "alpha, beta");
    // PNG counts pixels per metre: 299 / 0.0254 = 11771.65, rounded to 11772.
    EXPECT_EQ(exif("-PNG:PixelsPerUnitX", path), "11772");  // 299 dpi
}

TEST(SaveWriter, ProPhotoFromTheProgramFolder) {
    REQUIRE_TOOL("identify");
    Writer w;
    QDir(w.dir.path()).mkpath(QStringLiteral("supportfiles/Profiles"));
    // The folder has to exist before the profile is written, and the profile before the save:
    // without the file, option 1 gives sRGB and the description below would differ.
    ASSERT_TRUE(writeProPhotoProfile(proPhotoProfilePath(w.job.binDir)));
    w.settings.setIColorSpace(1);
    const std::string path = w.out("wide.jpg");
    ASSERT_EQ(w.write(path), 0);
    EXPECT_EQ(run("identify -format '%[icc:description]' " + quote(path)), "ProPhoto RGB");
}

TEST(SaveWriter, BmpIsWrittenWithoutCropOrMetadata) {
    Writer w;
    PlatformCropSettings crop;
    // A crop to half the width would leave 60x20 in stored orientation, so the full 60x40 below
    // shows that the crop is ignored for BMP while the turning still takes place.
    crop.setCrop_w(0.5f);
    w.job.crop = &crop;
    const std::string path = w.out("plain.bmp");
    ASSERT_EQ(w.write(path), 0);
    const QImage back(QString::fromStdString(path));
    EXPECT_EQ(back.width(), 60);
    EXPECT_EQ(back.height(), 40);
}

TEST(SaveWriter, FailuresWriteNothing) {
    Writer w;
    // An extension outside the table fails.
    EXPECT_EQ(w.write(w.out("picture.gif")), -1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(w.out("picture.gif"))));
    // A folder that cannot be written to.
    for (const char* name : {"missing/out.jpg", "missing/out.tif", "missing/out.png"}) {
        // Capturing has to be started anew for each name, because fetching the captured text ends
        // it. The text must hold the error and must not hold the line that reports success.
        testing::internal::CaptureStderr();
        EXPECT_EQ(w.write(w.out(name)), -1) << name;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("failed, probably insufficient rights!"), std::string::npos) << log;
        EXPECT_EQ(log.find("image processed to"), std::string::npos) << log;
    }
    // A file that is not a profile where the ProPhoto profile should be: the existing output
    // stays as it was and no temporary file is left.
    const std::string existing = w.out("keep.jpg");
    {
        QFile f(QString::fromStdString(existing));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    // The profile file is present but damaged, which yields no colour space and fails the save. A
    // missing file would give sRGB and the save would succeed.
    QDir(w.dir.path()).mkpath(QStringLiteral("supportfiles/Profiles"));
    {
        QFile f(QString::fromStdString(proPhotoProfilePath(w.job.binDir)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a profile");
    }
    w.settings.setIColorSpace(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(w.write(existing), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("image processed to"), std::string::npos);
    // The 12 bytes of "old contents" are still there, so the target is replaced only after the new
    // picture is complete.
    EXPECT_EQ(savetest::readFile(existing).size(), 12u);
    EXPECT_EQ(w.files(), QStringList({"keep.jpg", "source.jpg"}));
    // A successful write replaces it whole.
    w.settings.setIColorSpace(0);
    // Option 0 does not need the damaged profile, so the same target can now be written.
    ASSERT_EQ(w.write(existing), 0);
    EXPECT_FALSE(QImage(QString::fromStdString(existing)).isNull());
    // No source metadata at all still writes.
    w.job.sourcePath = w.out("absent.jpg");
    EXPECT_EQ(w.write(w.out("nometa.jpg")), 0);
    // A bad transfer is refused.
    w.upright.transfer.data[0] = nullptr;
    EXPECT_EQ(w.write(w.out("null.jpg")), -1);
}

namespace {

// An APP13 segment after SOI holding one IPTC resource of `size` data bytes followed by
// `after` (the next resource or a pad), the segment ending with `tail`.
std::vector<uint8_t> app13(uint32_t size, std::vector<uint8_t> after, std::vector<uint8_t> tail,
                           int lengthAdjust = 0) {
    // These 14 bytes, with the closing zero, mark a Photoshop segment. The 12 bytes after them are
    // the resource header: signature, number 0x0404 for IPTC, an empty padded name and the data
    // size with the high byte first.
    std::vector<uint8_t> body = {'P', 'h', 'o', 't', 'o', 's', 'h',
                                 'o', 'p', ' ', '3', '.', '0', 0};
    const uint8_t head[] = {'8',
                            'B',
                            'I',
                            'M',
                            4,
                            4,
                            0,
                            0,
                            uint8_t(size >> 24),
                            uint8_t(size >> 16),
                            uint8_t(size >> 8),
                            uint8_t(size)};
    body.insert(body.end(), head, head + 12);
    // The cap of 4096 lets a test declare a huge size, such as 0x7FFFFFFF, without building that
    // much data.
    for (uint32_t i = 0; i < size && i < 4096; ++i) body.push_back(uint8_t(0x1C + (i % 50)));
    body.insert(body.end(), after.begin(), after.end());
    body.insert(body.end(), tail.begin(), tail.end());
    // A JPEG segment length counts its own two bytes but not the marker. The adjustment makes the
    // length disagree with the data on purpose.
    const int length = int(body.size()) + 2 + lengthAdjust;
    // The first two bytes are SOI, then come the APP13 marker and the length, so the body starts
    // at offset 6 and the IPTC data at 6 + 14 + 12 = 32.
    std::vector<uint8_t> file = {0xFF, 0xD8, 0xFF, 0xED, uint8_t(length >> 8), uint8_t(length)};
    file.insert(file.end(), body.begin(), body.end());
    const uint8_t end[] = {0xFF, 0xD9};
    file.insert(file.end(), end, end + 2);
    return file;
}

}  // namespace

TEST(SaveWriter, IptcPadRepair) {
    // A second resource with two data bytes. Resource data is padded to an even length, so after
    // 45 bytes one zero belongs before this header.
    const std::vector<uint8_t> next = {'8', 'B', 'I', 'M', 4, 0x25, 0, 0, 0, 0, 0, 2, 'a', 'b'};
    {
        // 45 bytes directly followed by the next resource, the segment ending with a spare 0.
        std::vector<uint8_t> bytes = app13(45, next, {0});
        const std::vector<uint8_t> before = bytes;
        ASSERT_TRUE(patchIptcBytes(bytes));
        ASSERT_EQ(bytes.size(), before.size());
        // The missing pad belongs at 32 + 45 = 77, directly behind the IPTC data.
        const size_t pad = 6 + 14 + 12 + 45;
        EXPECT_EQ(bytes[pad], 0);
        // The bytes from the old offset 77 on must move back by one. The last three are left out:
        // the spare zero, which is used up, and the two bytes of the end marker.
        EXPECT_TRUE(std::equal(before.begin() + pad, before.end() - 3, bytes.begin() + pad + 1));
        // The spare zero makes room for the pad, so the file size and the segment length stay the
        // same.
        EXPECT_EQ(bytes[4], before[4]);
        EXPECT_EQ(bytes[5], before[5]);
        EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
    }
    {
        // No spare byte: the segment grows by one.
        std::vector<uint8_t> bytes = app13(45, next, {});
        // Taken before the repair, since the length bytes are changed in place.
        const size_t length = (size_t(bytes[4]) << 8) | bytes[5];
        ASSERT_TRUE(patchIptcBytes(bytes));
        EXPECT_EQ((size_t(bytes[4]) << 8) | bytes[5], length + 1);
        EXPECT_EQ(bytes[6 + 14 + 12 + 45], 0);
    }
    // Left alone: even size, already padded, data past the segment, a segment at its limit.
    for (auto bytes : {app13(44, next, {0}), app13(45, {0}, {0}), app13(0x7FFFFFFF, {}, {0}),
                       app13(45, next, {0}, -20)}) {
        // In the last case the length is short by 20: the body has 86 bytes but the segment claims
        // 66, while the IPTC data end at 14 + 12 + 45 = 71. False must mean that not one byte was
        // changed.
        const std::vector<uint8_t> before = bytes;
        EXPECT_FALSE(patchIptcBytes(bytes));
        EXPECT_EQ(bytes, before);
    }
    std::vector<uint8_t> full = app13(45, next, {});
    // What remains is SOI, the marker and a length that points past the end of the buffer.
    full.resize(6);
    EXPECT_FALSE(patchIptcBytes(full));
    std::vector<uint8_t> empty;
    EXPECT_FALSE(patchIptcBytes(empty));
    std::vector<uint8_t> huge = app13(45, next, std::vector<uint8_t>(65535 - 90, 1));
    huge[4] = 0xFF;
    huge[5] = 0xFF;
    EXPECT_FALSE(patchIptcBytes(huge));
}

TEST(SaveWriter, AlphaIsKeptOnlyWhenTheSourceHasIt) {
    Writer w;
    // Assigning the returned buffer moves its vector, which keeps the storage, so the transfer's
    // data pointers stay good. A copied Buffer would still point into the first one.
    w.upright = savetest::gradient(40, 60, 4);
    // Sample 3 of each pixel is alpha. The colours are left undivided and unmultiplied: red 30 at
    // alpha 128 would be about 15 if it had been multiplied.
    for (size_t i = 3; i < w.upright.bytes.size(); i += 4) w.upright.bytes[i] = 128;
    w.job.fixOrientation = true;
    w.job.sourceHasAlpha = true;
    const std::string path = w.out("alpha.png");
    w.job.outputPath = path;
    // The call is made directly because write() passes true as the second argument and this test
    // needs false; the output path therefore has to be set by hand above.
    ASSERT_EQ(writeCorrectedImage(w.upright.transfer, false, w.job), 0);
    QImage back(QString::fromStdString(path));
    ASSERT_TRUE(back.hasAlphaChannel());
    // The picture is written upright, so column 30 and row 50 give red 30 and green 50 straight
    // from the gradient.
    const QColor c = back.pixelColor(30, 50);
    EXPECT_EQ(c.alpha(), 128);
    EXPECT_NEAR(c.red(), 30, 2);
    EXPECT_NEAR(c.green(), 50, 2);
    // Without alpha in the source the colours are written as they are, opaque.
    w.job.sourceHasAlpha = false;
    // The buffer still holds alpha 128. Red must stay near 30, so the alpha is dropped and not
    // blended into the colour.
    ASSERT_EQ(writeCorrectedImage(w.upright.transfer, false, w.job), 0);
    back = QImage(QString::fromStdString(path));
    EXPECT_FALSE(back.hasAlphaChannel());
    EXPECT_NEAR(back.pixelColor(30, 50).red(), 30, 2);
}

namespace {

void embedProfile(const std::string& path, const std::vector<uint8_t>& icc) {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    // Reading first loads the existing tags, which the final write then puts back; without it the
    // source would lose its EXIF, XMP and IPTC.
    image->readMetadata();
    Exiv2::DataBuf buffer(icc.data(), long(icc.size()));
    // The false switches off Exiv2's check of the profile, so the bytes are taken as given.
    image->setIccProfile(buffer, false);
    image->writeMetadata();
}

}  // namespace

TEST(SaveWriter, SourceProfileKeptOrRefused) {
    REQUIRE_TOOL("identify");
    Writer w;
    embedProfile(w.source, OutputColorSpace::adobeRGB1998()->icc());
    w.settings.setIColorSpace(3);  // keep the source's colour space
    const std::string kept = w.out("kept.tif");
    ASSERT_EQ(w.write(kept), 0);
    EXPECT_EQ(run("identify -format '%[icc:description]' " + quote(kept)), "Adobe RGB (1998)");
    // A grey profile cannot take RGB output: logged, and the output falls back to sRGB.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    // The first call, without a buffer, asks for the size; the second fills a buffer of that size.
    cmsSaveProfileToMem(grey, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(grey, bytes.data(), &size);
    cmsCloseProfile(grey);
    embedProfile(w.source, bytes);
    w.settings.setIColorSpace(5);
    const std::string refused = w.out("refused.jpg");
    testing::internal::CaptureStderr();
    // The refused profile is not an error: the write returns 0, and both the reasons and the
    // success line are expected in the log.
    ASSERT_EQ(w.write(refused), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("non-RGB source image, unsupported"), std::string::npos) << log;
    EXPECT_NE(log.find("source color space does not support output"), std::string::npos) << log;
    EXPECT_NE(log.find("image processed to " + refused), std::string::npos) << log;
    // Option 5 without the source variant is Adobe RGB (1998).
    EXPECT_EQ(run("identify -format '%[icc:description]' " + quote(refused)), "Adobe RGB (1998)");
}

TEST(SaveWriter, ConcurrentWritersShareNothing) {
    Writer w;
    std::vector<std::thread> threads;
    // Results start at 1, so a thread that stored nothing would be noticed, since success is 0.
    std::vector<int> results(4, 1);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // Settings and job are local to the thread and outlive the call that uses them. What
            // the threads share is the source file and the upright pixels.
            SaveSettings settings(QStringLiteral("/nonexistent/kestrum/SaveSettings.xml"));
            settings.setIColorSpace(i % 3);
            settings.setBSharpen(true);
            CorrectedImageWrite job = w.job;
            job.settings = &settings;
            const char* names[] = {"t0.jpg", "t1.tif", "t2.png", "t3.jpg"};
            job.outputPath = w.out(names[i]);
            // Each thread writes its own element of a vector that does not change size, so no lock
            // is needed.
            results[size_t(i)] = writeCorrectedImage(w.upright.transfer, true, job);
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(results, std::vector<int>(4, 0));
    // Four outputs and the source; a fifth kind of file would be a temporary one left by a thread.
    EXPECT_EQ(w.files().size(), 5);
}

namespace {

// A textured opaque picture with edges: noise on coloured blocks.
savetest::Buffer texture(int width, int height, int samples, bool sixteen) {
    // Starting from the gradient sets up the transfer and an alpha of 255; the loop below replaces
    // the three colour samples only, so the picture stays opaque.
    savetest::Buffer b = savetest::gradient(width, height, samples, sixteen);
    // The fixed seed gives the same pixels at every call. The pinned fingerprints and the tests
    // that build a picture twice depend on it.
    uint32_t seed = 12345;
    const int bps = sixteen ? 2 : 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                // Blocks of 23x17 pixels take the values 0, 90 or 180, shifted by one step per
                // channel. The top five bits of the seed add noise of 0 to 31, so the highest
                // value is 211.
                const int block = ((x / 23 + y / 17 + c) % 3) * 90;
                const int v = std::min(255, block + int(seed >> 27));
                uint8_t* p = &b.bytes[((size_t(y) * width + x) * samples + c) * bps];
                if (sixteen) {
                    // Multiplying by 257 spreads 8 bits over 16, and the added 0 to 255 fills the
                    // low bits, so a path that drops to 8 bits changes the result. The highest
                    // value, 211 * 257 + 255 = 54482, still fits.
                    const uint16_t s = uint16_t(v * 257 + (seed >> 20 & 0xFF));
                    std::memcpy(p, &s, 2);
                } else {
                    *p = uint8_t(v);
                }
            }
    return b;
}

uint64_t fnv(uint64_t h, const uint8_t* p, size_t n) {
    // The hash of one row is the start for the next, so the order of the rows counts as well as
    // their content.
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// FNV-1a of the decoded pixels: TIFF rows as stored, others as 8-bit or 16-bit RGBA rows.
uint64_t pixelFingerprint(const std::string& path, bool sixteen) {
    uint64_t h = 1469598103934665603ull;
    // Only the ending .tif takes this branch, which reads through libtiff and ignores the sixteen
    // argument; a name ending in .tiff would go to QImage.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".tif") == 0) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        if (!tif) return 0;
        uint32_t rows = 0;
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows);
        std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif)));
        for (uint32_t y = 0; y < rows; ++y) {
            if (TIFFReadScanline(tif, line.data(), y) < 0) h = 0;
            h = fnv(h, line.data(), line.size());
        }
        TIFFClose(tif);
        return h;
    }
    QImage image(QString::fromStdString(path));
    // One common format makes RGB and RGBA files comparable and hides how Qt happens to hold each
    // of them.
    image = image.convertToFormat(sixteen ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
    // Only the pixel bytes of a row are hashed. QImage may pad its rows, and padding has no
    // defined content.
    const size_t rowBytes = size_t(image.width()) * (sixteen ? 8 : 4);
    for (int y = 0; y < image.height(); ++y) h = fnv(h, image.constScanLine(y), rowBytes);
    // A file that cannot be read gives 0 and not the untouched starting value, which would look
    // like a real fingerprint.
    return image.isNull() ? 0 : h;
}

// Translucent pixels (premultiplied) in some rows of a texture: whole rows, and one pixel of a
// row otherwise opaque.
void makeRowsTranslucent(savetest::Buffer& b, bool sixteen) {
    const int w = b.transfer.width, h = b.transfer.height, bps = sixteen ? 2 : 1;
    for (int y = 0; y < h; ++y) {
        // Of each five rows, row 2 becomes translucent throughout and row 4 in one pixel, at
        // column y % w. The other three stay opaque, so both kinds of row lie next to each other.
        if (y % 5 != 2 && y % 5 != 4) continue;
        for (int x = 0; x < w; ++x) {
            if (y % 5 == 4 && x != y % w) continue;
            // Alpha runs from 40 to 239, so none of these pixels is fully opaque or fully clear.
            const int alpha = 40 + (x * 7 + y) % 200;  // of 255
            for (int c = 0; c < 4; ++c) {
                uint8_t* p = &b.bytes[((size_t(y) * w + x) * 4 + c) * bps];
                if (sixteen) {
                    uint16_t v;
                    std::memcpy(&v, p, 2);
                    // Premultiplied colour may not exceed alpha, and this formula keeps to that:
                    // 65535 * alpha / 255 is alpha * 257, the 16-bit alpha itself. At 8 bits, a
                    // sample of 200 with alpha 100 becomes 78.
                    v = c == 3 ? uint16_t(alpha * 257) : uint16_t(v * alpha / 255);
                    std::memcpy(p, &v, 2);
                } else {
                    *p = c == 3 ? uint8_t(alpha) : uint8_t(*p * alpha / 255);
                }
            }
        }
    }
}

// The conversion as one premultiplied pass of lcms over the whole picture.
void onePremultipliedPass(QImage& image, bool sixteen, const OutputColorSpace& target) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE dst =
        cmsOpenProfileFromMem(target.icc().data(), cmsUInt32Number(target.icc().size()));
    // Input and output have the same format, which the conversion in place needs.
    const cmsUInt32Number format = sixteen ? TYPE_RGBA_16_PREMUL : TYPE_RGBA_8_PREMUL;
    cmsHTRANSFORM t = cmsCreateTransform(srgb, format, dst, format, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_COPY_ALPHA | cmsFLAGS_BLACKPOINTCOMPENSATION);
    // A failure leaves only this helper, with the image unchanged; the comparison with the
    // converted output in the caller then fails too.
    ASSERT_TRUE(t);
    // The row length is passed separately from the width because QImage decides how long a row is
    // in memory. The last two zeros are plane distances, which interleaved samples do not use.
    cmsDoTransformLineStride(t, image.bits(), image.bits(), cmsUInt32Number(image.width()),
                             cmsUInt32Number(image.height()), cmsUInt32Number(image.bytesPerLine()),
                             cmsUInt32Number(image.bytesPerLine()), 0, 0);
    cmsDeleteTransform(t);
    cmsCloseProfile(dst);
    cmsCloseProfile(srgb);
}

}  // namespace

// The conversion into an output profile runs over bands of rows at once, opaque rows as
// straight samples: every sample is the one a single premultiplied pass over the whole picture
// gives, at 8 and 16 bits, opaque and translucent, into two wide-gamut profiles.
TEST(SaveWriter, ProfileConversionInBandsMatchesOnePass) {
    const ColorSpaceRef spaces[] = {OutputColorSpace::adobeRGB1998(), OutputColorSpace::proPhoto()};
    for (const ColorSpaceRef& space : spaces) {
        for (bool sixteen : {false, true}) {
            for (bool translucent : {false, true}) {
                SCOPED_TRACE(std::string(sixteen ? "16 bits" : "8 bits") +
                             (translucent ? ", translucent rows" : ", opaque"));
                // The odd number of rows means that bands of an even height cannot divide the
                // picture evenly, so a shorter last band is covered.
                savetest::Buffer b = texture(331, 1029, 4, sixteen);
                if (translucent) makeRowsTranslucent(b, sixteen);
                PicturePtr source =
                    OutputBitmaps::pictureFromTransfer(b.transfer, true, OutputColorSpace::sRGB());
                ASSERT_TRUE(source);
                SaveSettings settings{QStringLiteral("/nonexistent/kestrum/SaveSettings.xml")};
                settings.setDepth(sixteen ? 1 : 0);
                PlatformCropSettings crop;
                // The crop is left at its defaults, so size and position stay as they are and the
                // colour conversion alone separates the result from the source.
                PicturePtr out = OutputBitmaps::createFlipRotated90(*source, crop, settings, space);
                ASSERT_TRUE(out);
                // A deep copy, because the source must stay unconverted for the check that the
                // conversion changes something.
                QImage whole = source->image.copy();
                onePremultipliedPass(whole, sixteen, *space);
                // Format and byte count must agree first, otherwise memcmp could read past the
                // smaller image.
                ASSERT_EQ(out->image.format(), whole.format());
                ASSERT_EQ(out->image.sizeInBytes(), whole.sizeInBytes());
                EXPECT_EQ(std::memcmp(out->image.constBits(), whole.constBits(),
                                      size_t(whole.sizeInBytes())),
                          0);
                // Guards the comparison above: if both ways left the pixels alone, they would
                // agree without proving anything.
                EXPECT_NE(std::memcmp(source->image.constBits(), whole.constBits(),
                                      size_t(whole.sizeInBytes())),
                          0);
                // The conversion function is also called by itself, in place on a fresh copy, so a
                // difference can be traced either to it or to the code around it.
                QImage viaFunction = source->image.copy();
                ASSERT_TRUE(convertFromSRGB(viaFunction.bits(), viaFunction.width(),
                                            viaFunction.height(), viaFunction.bytesPerLine(),
                                            sixteen ? 16 : 8, true, *space));
                EXPECT_EQ(viaFunction, whole);
            }
        }
    }
}

// The sharpened output, pixel for pixel, as it was before the writer's passes were reworked:
// opaque RGBA and RGB sources, manual and automatic sharpening, 8 and 16 bits, PNG, TIFF, JPEG,
// with the writer on a copy of the pixels and on the caller's own.
TEST(SaveWriter, SharpenedPixelsArePinned) {
    struct Case {
        const char* name;
        int samples;
        bool sixteen, automatic;
        int amount, depth;
        uint64_t fingerprint;
    };
    // The fingerprints belong to these exact inputs: texture size, seed, samples, amount and
    // depth. A change to one of them, or to what the encoders and decoders yield, needs new
    // numbers. The JPEG value also depends on the lossy coding.
    const Case cases[] = {
        {"rgba.png", 4, false, false, 50, 0, 17056698548334201369ull},
        {"rgb.png", 3, false, false, 120, 0, 1823178894966786560ull},
        {"auto.png", 4, false, true, 30, 0, 5671505182634932501ull},
        {"deep.png", 4, true, false, 80, 1, 16100861553274651295ull},
        {"deep.tif", 3, true, true, -20, 1, 3426130662611373444ull},
        {"eight.tif", 4, false, false, 50, 0, 12848368693760164766ull},
        {"photo.jpg", 4, false, false, 50, 0, 12579560552506590103ull},
    };
    Writer w;
    w.job.fixOrientation = true;
    // The same pixels whether the writer works on a copy or on the caller's buffer.
    for (bool writable : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (writable ? " in place" : " on a copy"));
            // With this flag the writer may sharpen in the caller's buffer, so the texture has to
            // be built anew for each case; the next one would otherwise start from sharpened
            // pixels.
            w.job.uprightWritable = writable;
            w.upright = texture(331, 257, c.samples, c.sixteen);
            // The settings object is shared by all the cases, so each one sets every value that it
            // depends on.
            w.settings.setBSharpen(true);
            w.settings.setBAutoShapren(c.automatic);
            w.settings.setISharpen(c.amount);
            w.settings.setDepth(c.depth);
            const std::string path = w.out(c.name);
            ASSERT_EQ(w.write(path), 0);
            EXPECT_EQ(pixelFingerprint(path, c.sixteen), c.fingerprint);
        }
    }
}

namespace {

std::string softwareTag(const std::string& path) {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Software"));
    // An empty string stands for a missing tag, which is what a BMP is expected to give.
    return it == exif.end() ? std::string() : it->toString();
}

}  // namespace

// A source's many tags all reach the output, each once; of tags given twice the last one counts,
// and the written picture's own tags (Software) are the writer's.
TEST(SaveWriter, ManySourceTagsAreEachKeptOnce) {
    Writer w;
    {
        // The scope ends Exiv2's hold on the source before the writer opens it.
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(w.source);
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        Exiv2::XmpData xmp = image->xmpData();
        // The index is both name and value, so a mixed-up tag would be noticed as well as a lost
        // one.
        for (int i = 0; i < 1500; ++i) xmp["Xmp.xmp.Note" + std::to_string(i)] = std::to_string(i);
        image->setXmpData(xmp);
        Exiv2::AsciiValue first, second;
        first.read("first");
        second.read("second");
        // add() does not look for an existing key, unlike the index operator, so this really puts
        // two Artist tags in the list.
        exif.add(Exiv2::ExifKey("Exif.Image.Artist"), &first);
        exif.add(Exiv2::ExifKey("Exif.Image.Artist"), &second);
        exif["Exif.Image.Software"] = "another program";
        image->setExifData(exif);
        image->writeMetadata();
    }
    const std::string path = w.out("many.jpg");
    ASSERT_EQ(w.write(path), 0);
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const Exiv2::XmpData& xmp = image->xmpData();
    // Counting needs a walk over the whole list, since findKey stops at the first match and would
    // hide a duplicate.
    std::map<std::string, int> seen;
    for (const Exiv2::Exifdatum& datum : exif) ++seen[datum.key()];
    for (const Exiv2::Xmpdatum& datum : xmp) ++seen[datum.key()];
    // Every seventh note is looked up, 215 of the 1500, spread from the first to number 1498.
    for (int i = 0; i < 1500; i += 7) {
        const std::string key = "Xmp.xmp.Note" + std::to_string(i);
        ASSERT_EQ(seen[key], 1) << key;
        EXPECT_EQ(xmp.findKey(Exiv2::XmpKey(key))->toString(), std::to_string(i));
    }
    EXPECT_EQ(seen["Exif.Image.Artist"], 1);
    EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Artist"))->toString(), "second");
    EXPECT_EQ(seen["Exif.Image.Software"], 1);
    EXPECT_EQ(softwareTag(path), "Kestrum 5.0");
    EXPECT_EQ(seen["Exif.Photo.DateTimeOriginal"], 1);
}

// The caller's release runs once, when nothing reads the upright pixels any more (after a copy
// turned to the stored orientation, else after the encoding): spoiling them there changes no
// written pixel in any format, and the metadata is still added.
TEST(SaveWriter, UprightPixelsAreReleasedOnceEncoded) {
    Writer w;
    w.job.uprightWritable = true;
    w.settings.setBSharpen(true);
    w.settings.setISharpen(50);
    for (bool fix : {true, false})
        for (const char* name : {"release.jpg", "release.tif", "release.png", "release.bmp"}) {
            SCOPED_TRACE(std::string(name) + (fix ? " upright" : " as stored"));
            const bool bmp = std::string(name) == "release.bmp";
            const std::string path = w.out(name);
            w.job.fixOrientation = fix;
            // The callback of the previous round refers to a counter that no longer exists, so it
            // must be removed before the reference write.
            w.job.releaseUpright = nullptr;
            // The writer may change these pixels, so both the reference write and the write with a
            // callback start from a newly built texture.
            w.upright = texture(131, 97, 4, false);
            ASSERT_EQ(w.write(path), 0);
            const uint64_t expected = pixelFingerprint(path, false);

            w.upright = texture(131, 97, 4, false);
            int calls = 0;
            // Overwriting everything with 0x5A stands for memory that is reused at once. If the
            // writer read a pixel after the callback, the fingerprint would change.
            w.job.releaseUpright = [&] {
                ++calls;
                std::fill(w.upright.bytes.begin(), w.upright.bytes.end(), uint8_t(0x5A));
            };
            ASSERT_EQ(w.write(path), 0);
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(pixelFingerprint(path, false), expected);
            // The Software tag is in the file although the pixels are already gone, so adding the
            // metadata does not need them. BMP carries none.
            EXPECT_EQ(softwareTag(path), bmp ? "" : "Kestrum 5.0");
        }
}

// TIFF depth from the depth option (0: 8, 1: 16, others: the picture's own), LZW only at 8 bits.
TEST(SaveWriter, TiffDepthAndCompressionFollowTheDepthOption) {
    struct Case {
        bool sixteenBitPicture;
        int depth;
        uint16_t bits, compression;
    };
    const Case cases[] = {{false, 0, 8, COMPRESSION_LZW},  {false, 1, 16, COMPRESSION_NONE},
                          {false, 2, 8, COMPRESSION_LZW},  {true, 0, 8, COMPRESSION_LZW},
                          {true, 2, 16, COMPRESSION_NONE}, {true, 1, 16, COMPRESSION_NONE}};
    Writer w;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sixteenBitPicture) + " depth " + std::to_string(c.depth));
        // The buffer changes between 8 and 16 bits, so rows with the same depth option show which
        // part comes from the option and which from the picture: option 2 gives 8 for one and 16
        // for the other.
        w.upright = savetest::gradient(40, 60, 3, c.sixteenBitPicture);
        w.settings.setDepth(c.depth);
        const std::string path = w.out("depth.tif");
        ASSERT_EQ(w.write(path), 0);
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        uint16_t bits = 0, compression = 0;
        TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFClose(tif);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(compression, c.compression);
    }
}

// Encode folders that an interrupted save left in the temporary folder go at the next start:
// only ours by name, only stale ones, only folders holding plain files; the rest stays.
TEST(BatchWriterLeftovers, StaleEncodeFoldersAreRemovedAndNothingElse) {
    QTemporaryDir temp;
    const QDir dir(temp.path());
    auto folderWith = [&dir](const QString& name, const QString& file, bool old) {
        dir.mkpath(name);
        QFile f(dir.filePath(name + "/" + file));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("partial encode");
        // Closed before the times are set back, because a later flush would make the file look new
        // again.
        f.close();
        if (old) {
            // Both the file and its folder are aged, and after the file is in place: creating an
            // entry renews the folder's own time.
            const QString touch =
                QStringLiteral("touch -h -d '3 hours ago' %1 %2")
                    .arg(quote(dir.filePath(name + "/" + file).toStdString()).c_str(),
                         quote(dir.filePath(name).toStdString()).c_str());
            EXPECT_EQ(std::system(touch.toLocal8Bit().constData()), 0);
        }
    };
    folderWith("kestrum-writer-AbC123", "x1.jpg", true);    // stale: removed
    folderWith("kestrum-writer-Zz9999", "x2.tif", false);   // a save running now: kept
    folderWith("kestrum-writer-toolong1", "x3.jpg", true);  // not our name pattern
    folderWith("other-AbC123", "x4.jpg", true);             // not ours
    dir.mkpath("kestrum-writer-Sub000/inner");              // holds a folder: kept
    const QString touch =
        QStringLiteral("touch -d '3 hours ago' %1")
            .arg(quote(dir.filePath("kestrum-writer-Sub000").toStdString()).c_str());
    ASSERT_EQ(std::system(touch.toLocal8Bit().constData()), 0);
    // The return value counts removed folders. One of the five qualifies, and it must go together
    // with the file in it.
    EXPECT_EQ(removeStaleWriterFolders(temp.path()), 1);
    EXPECT_FALSE(dir.exists("kestrum-writer-AbC123"));
    for (const char* kept : {"kestrum-writer-Zz9999/x2.tif", "kestrum-writer-toolong1/x3.jpg",
                             "other-AbC123/x4.jpg", "kestrum-writer-Sub000/inner"})
        EXPECT_TRUE(dir.exists(kept)) << kept;
}

namespace {

// The 1998 "sRGB IEC61966-2.1" profile that cameras embed, taken from a photograph of package
// plasma-workspace-wallpapers.
std::vector<uint8_t> cameraSRGBProfile() {
    // The result is empty when the photograph is not installed; the test that uses it checks this
    // first and names the package.
    return readSourceInfo("/usr/share/wallpapers/Path/contents/images/2560x1600.jpg").icc;
}

// Takes over the handle: the profile is closed here, so the caller may pass a newly created one
// and must not use it again.
std::vector<uint8_t> profileBytes(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// The chunk types of a PNG file in order, with the data of each.
std::vector<std::pair<std::string, std::vector<uint8_t>>> pngChunks(const std::string& path) {
    const std::vector<uint8_t> bytes = savetest::readFile(path);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> chunks;
    // Starts behind the 8-byte signature. A chunk takes 12 bytes besides its data: four each for
    // length, type and checksum.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const size_t length = (size_t(bytes[at]) << 24) | (size_t(bytes[at + 1]) << 16) |
                              (size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        // A chunk that claims more than the rest of the file ends the list, so the copies below
        // stay inside the buffer. The checksum is not looked at.
        if (at + 12 + length > bytes.size()) break;
        chunks.emplace_back(
            std::string(bytes.begin() + at + 4, bytes.begin() + at + 8),
            std::vector<uint8_t>(bytes.begin() + at + 8, bytes.begin() + at + 8 + length));
        at += 12 + length;
    }
    return chunks;
}

bool hasChunk(const std::string& path, const char* type) {
    for (const auto& chunk : pngChunks(path))
        if (chunk.first == type) return true;
    return false;
}

std::vector<uint8_t> embeddedProfile(const std::string& path) {
    return readSourceInfo(path).icc;
}

}  // namespace

// Every source profile with every output format and colour-space choice: the file lands, is
// logged as done, and states the space the choice gives: the source's profile for the "same as
// original" choices (sRGB for a source without one), else the named space. A PNG states sRGB
// with an sRGB chunk, any other space with the profile's own bytes, as JPEG and TIFF do always.
TEST(SaveWriter, EverySourceProfileFormatAndColourSpaceLands) {
    const std::vector<uint8_t> camera = cameraSRGBProfile();
    ASSERT_FALSE(camera.empty()) << "package plasma-workspace-wallpapers is not installed";
    const std::vector<uint8_t> adobe = OutputColorSpace::adobeRGB1998()->icc();
    const std::vector<uint8_t> builtIn = OutputColorSpace::sRGB()->icc();
    // The flag tells whether a PNG that keeps this profile should say so with an sRGB chunk. It is
    // given by hand, so the test does not rely on the writer's own judgement of the profile.
    const struct {
        const char* name;
        std::vector<uint8_t> icc;
        bool srgb;
    } sources[] = {{"1998 sRGB", camera, true},
                   {"Adobe RGB", adobe, false},
                   {"v4 sRGB", profileBytes(cmsCreate_sRGBProfile()), true},
                   {"no profile", {}, true}};
    for (const auto& source : sources) {
        Writer w;
        QDir(w.dir.path()).mkpath(QStringLiteral("supportfiles/Profiles"));
        // Without this file choices 1 and 4 would fall back to sRGB, and the expected ProPhoto
        // bytes could not be read either.
        ASSERT_TRUE(writeProPhotoProfile(proPhotoProfilePath(w.job.binDir)));
        const std::vector<uint8_t> proPhoto = savetest::readFile(proPhotoProfilePath(w.job.binDir));
        if (!source.icc.empty()) embedProfile(w.source, source.icc);
        for (const char* ext : {"jpg", "png", "tif"})
            for (int choice = 0; choice <= 5; ++choice) {
                const std::string name = std::string("out") + std::to_string(choice) + "." + ext;
                SCOPED_TRACE(std::string(source.name) + " to " + name);
                w.settings.setIColorSpace(choice);
                const std::string path = w.out(name.c_str());
                testing::internal::CaptureStderr();
                const int status = w.write(path);
                const std::string log = testing::internal::GetCapturedStderr();
                ASSERT_EQ(status, 0) << log;
                EXPECT_NE(log.find("image processed to " + path), std::string::npos) << log;
                ASSERT_TRUE(readSourceInfo(path).readable);
                // Choices 3 to 5 repeat 0 to 2 with the source's profile going first, so the
                // remainder by 3 gives the named space: 1 and 4 are both ProPhoto.
                const std::vector<uint8_t>& named = choice % 3 == 0   ? builtIn
                                                    : choice % 3 == 1 ? proPhoto
                                                                      : adobe;
                const bool kept = choice >= 3;
                const std::vector<uint8_t>& expected =
                    kept ? (source.icc.empty() ? builtIn : source.icc) : named;
                // With the Adobe source, choice 4 keeps the source, so the PNG must hold the Adobe
                // bytes. With the camera profile, choice 3 keeps it too, but as an sRGB chunk.
                const bool srgb = kept ? source.srgb : choice % 3 == 0;
                if (std::string(ext) == "png" && srgb) {
                    EXPECT_TRUE(hasChunk(path, "sRGB"));
                    // The PNG standard advises against having both chunks in one file, so the
                    // absence of the second is checked as well.
                    EXPECT_FALSE(hasChunk(path, "iCCP"));
                } else {
                    // Compared inside EXPECT_TRUE so that a failure does not print two whole
                    // profiles byte by byte.
                    EXPECT_TRUE(embeddedProfile(path) == expected);
                }
            }
    }
}

// A profile that lcms reads but libpng will not store (its header gives another length): a PNG
// kept in the choice's other space lands, said so in the log; TIFF keeps the profile itself.
TEST(SaveWriter, ProfileThatPngCannotStoreFallsBackToTheChoice) {
    std::vector<uint8_t> odd = OutputColorSpace::adobeRGB1998()->icc();
    const uint32_t declared = uint32_t(odd.size() + 4);
    // An ICC profile begins with its own length in four bytes, high byte first. The loop shifts by
    // 24, 16, 8 and 0 and so declares four bytes more than there are.
    for (int i = 0; i < 4; ++i) odd[size_t(i)] = uint8_t(declared >> (24 - 8 * i));
    const ColorSpaceRef space = OutputColorSpace::fromIcc(odd);
    // lcms must still accept the altered profile, otherwise the write would take the path for
    // unusable sources and not the one meant here.
    ASSERT_TRUE(space && space->supportsOutput());
    std::string why;
    EXPECT_FALSE(pngCanStore(*space, why));
    EXPECT_NE(why.find("length"), std::string::npos) << why;
    // The unaltered profile passes, so the refusal above is due to the length alone.
    EXPECT_TRUE(pngCanStore(*OutputColorSpace::adobeRGB1998(), why)) << why;

    // A TIFF source: libtiff stores the profile as it is.
    Writer w;
    w.job.sourcePath = w.out("odd-source.tif");
    {
        savetest::Buffer b = savetest::gradient(60, 40);
        PicturePtr p = OutputBitmaps::pictureFromTransfer(b.transfer, true, space);
        p->space = space;
        ASSERT_TRUE(encodeTiff(*p, w.job.sourcePath, EncodeOptions(), why)) << why;
    }
    // Makes sure that the source really carries the altered bytes before the outputs are judged.
    ASSERT_TRUE(embeddedProfile(w.job.sourcePath) == odd);
    w.settings.setIColorSpace(4);  // same as original, else ProPhoto (sRGB without its file)
    const std::string png = w.out("odd.png"), tif = w.out("odd.tif");
    testing::internal::CaptureStderr();
    const int status = w.write(png);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("source color space cannot be stored in PNG"), std::string::npos) << log;
    // No ProPhoto file was written in this test, so choice 4 ends at sRGB when the source's space
    // is turned down.
    EXPECT_TRUE(hasChunk(png, "sRGB"));
    EXPECT_FALSE(hasChunk(png, "iCCP"));
    ASSERT_EQ(w.write(tif), 0);
    EXPECT_TRUE(embeddedProfile(tif) == odd);
}

namespace {

uint32_t pngCrc(const std::string& type, const std::vector<uint8_t>& data) {
    uint32_t crc = 0xFFFFFFFFu;
    auto add = [&crc](uint8_t byte) {
        crc ^= byte;
        // The subtraction gives a mask of all ones when the lowest bit is set and zero otherwise,
        // so the polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    };
    // A PNG checksum covers the type and the data but not the length.
    for (char c : type) add(uint8_t(c));
    for (uint8_t b : data) add(b);
    return crc ^ 0xFFFFFFFFu;
}

void putBE32(std::vector<uint8_t>& out, uint32_t value) {
    // The high byte goes first: 300 becomes 0, 0, 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// Puts a chunk right after the header of a PNG file.
void insertPngChunk(const std::string& path, const std::string& type,
                    const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes = savetest::readFile(path);
    std::vector<uint8_t> chunk;
    putBE32(chunk, uint32_t(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    putBE32(chunk, pngCrc(type, data));
    // IHDR must stay the first chunk. It takes 12 + 13 = 25 bytes behind the 8-byte signature, so
    // the new chunk goes in at offset 33, ahead of the picture data.
    bytes.insert(bytes.begin() + 8 + 25, chunk.begin(), chunk.end());  // signature, IHDR
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Exiv2::ExifData cameraExif() {
    Exiv2::ExifData exif;
    exif["Exif.Image.Orientation"] = uint16_t(6);
    exif["Exif.Image.Make"] = "Maker";
    exif["Exif.Image.Model"] = "Model X";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:06 07:08:09";
    exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    Exiv2::URationalValue latitude;
    latitude.read("48/1 30/1 0/1");
    exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &latitude);
    return exif;
}

// The text of a raw profile holding `data`, as other programs write it.
std::string rawProfileText(const std::vector<uint8_t>& data) {
    static const char* const kHex = "0123456789abcdef";
    // The length stands right-aligned in eight columns: for four bytes, seven spaces and a 4. The
    // padding is worked out by subtraction, so the length may have at most eight digits.
    std::string text = "\nexif\n" + std::string(8 - std::to_string(data.size()).size(), ' ') +
                       std::to_string(data.size()) + "\n";
    for (size_t i = 0; i < data.size(); ++i) {
        text += kHex[data[i] >> 4];
        text += kHex[data[i] & 15];
        // A line holds 36 bytes, that is 72 hex digits.
        if (i % 36 == 35) text += '\n';
    }
    return text + "\n";
}

enum class PngExifForm { ExifChunk, ExifChunkWithHeader, Exiv2RawProfile, BareRawProfile };

// A 60 x 40 PNG holding cameraExif() in one of the forms PNG files carry it in: an eXIf chunk
// (also with the "Exif" header of a JPEG segment before the TIFF data), the zTXt raw profile
// exiv2 writes, or an iTXt raw profile of the TIFF data alone.
std::string makePngSource(const QTemporaryDir& dir, PngExifForm form) {
    // The number of the form is part of the name, so sources of different forms can share a
    // folder.
    const std::string path =
        dir.filePath(QStringLiteral("source%1.png").arg(int(form))).toStdString();
    savetest::Buffer b = savetest::gradient(60, 40);
    PicturePtr p = OutputBitmaps::pictureFromTransfer(b.transfer, true, OutputColorSpace::sRGB());
    std::string error;
    EXPECT_TRUE(encodePng(*p, path, EncodeOptions(), error)) << error;
    Exiv2::Blob blob;
    // This gives plain TIFF data without the "Exif" header of a JPEG segment. One of the forms
    // below adds the header itself.
    Exiv2::ExifParser::encode(blob, Exiv2::bigEndian, cameraExif());
    switch (form) {
        case PngExifForm::ExifChunk:
            insertPngChunk(path, "eXIf", blob);
            break;
        case PngExifForm::ExifChunkWithHeader: {
            std::vector<uint8_t> data = {'E', 'x', 'i', 'f', 0, 0};
            data.insert(data.end(), blob.begin(), blob.end());
            insertPngChunk(path, "eXIf", data);
            break;
        }
        case PngExifForm::Exiv2RawProfile: {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
            image->readMetadata();
            image->setExifData(cameraExif());
            image->writeMetadata();
            break;
        }
        case PngExifForm::BareRawProfile: {
            const std::string keyword = "Raw profile type exif";
            std::vector<uint8_t> data(keyword.begin(), keyword.end());
            // The five zeros are the end of the keyword, the compression flag, the compression
            // method, and the ends of the empty language and of the empty translated keyword.
            data.insert(data.end(), {0, 0, 0, 0, 0});  // uncompressed, no language
            const std::string text = rawProfileText(blob);
            data.insert(data.end(), text.begin(), text.end());
            insertPngChunk(path, "iTXt", data);
            break;
        }
    }
    return path;
}

}  // namespace

// A PNG source's EXIF, in each form PNG files carry it, reaches JPEG, PNG and TIFF outputs as
// a JPEG source's does, its orientation included, and gives the camera properties.
TEST(SaveWriter, PngSourceExifIsCarried) {
    for (PngExifForm form : {PngExifForm::ExifChunk, PngExifForm::ExifChunkWithHeader,
                             PngExifForm::Exiv2RawProfile, PngExifForm::BareRawProfile}) {
        Writer w;
        w.job.sourcePath = makePngSource(w.dir, form);
        // Checks the source itself: the two raw-profile forms must not contain an eXIf chunk, or
        // they would not test the text path.
        ASSERT_EQ(hasChunk(w.job.sourcePath, "eXIf"),
                  form == PngExifForm::ExifChunk || form == PngExifForm::ExifChunkWithHeader);
        imagedecode::CameraProperties props;
        // An empty decoded image is passed, so the ISO value, orientation and model can only come
        // from the file.
        imagedecode::readCameraProperties(w.job.sourcePath, DecodedImage(), props);
        EXPECT_EQ(props.iso, 400) << int(form);
        EXPECT_EQ(props.orientation, 6) << int(form);
        EXPECT_EQ(props.cameraModel, "Maker Model X") << int(form);
        for (const char* name : {"from-png.jpg", "from-png.png", "from-png.tif"}) {
            SCOPED_TRACE(std::to_string(int(form)) + " to " + name);
            const std::string path = w.out(name);
            ASSERT_EQ(w.write(path), 0);
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
            image->readMetadata();
            const Exiv2::ExifData& exif = image->exifData();
            // A missing tag gives a visible word, so the joined check below can tell an absent
            // width from an empty one.
            auto text = [&exif](const char* key) {
                const auto it = exif.findKey(Exiv2::ExifKey(key));
                return it == exif.end() ? std::string("(none)") : it->toString();
            };
            EXPECT_EQ(text("Exif.Image.Make"), "Maker");
            EXPECT_EQ(text("Exif.Image.Model"), "Model X");
            EXPECT_EQ(text("Exif.Photo.DateTimeOriginal"), "2024:05:06 07:08:09");
            EXPECT_EQ(text("Exif.Photo.ISOSpeedRatings"), "400");
            EXPECT_EQ(text("Exif.GPSInfo.GPSLatitude"), "48/1 30/1 0/1");
            EXPECT_EQ(text("Exif.Image.Orientation"), "6");
            EXPECT_EQ(text("Exif.Image.Software"), "Kestrum 5.0");
            // Stored 60 x 40, turned by the orientation tag.
            EXPECT_EQ(text("Exif.Image.ImageWidth") + text("Exif.Photo.PixelXDimension"),
                      std::string(name) == "from-png.tif" ? "60(none)" : "(none)(none)");
        }
    }
}

// Raw profiles and PNG files that hold no EXIF, or claim more than they hold, give none.
TEST(SaveWriter, PngExifRefusesWhatItCannotRead) {
    const std::vector<uint8_t> four = {'M', 'M', 0, 42};
    EXPECT_EQ(decodeRawProfile(rawProfileText(four), 16), four);
    // A narrower length column and a line break inside the hex digits are accepted.
    EXPECT_EQ(decodeRawProfile("\nexif\n  4\n4d4d\n002a\n", 16), four);
    // In order: nothing, no type line, no length, a blank length, five bytes declared but four
    // given, digits that are not hex, 17 bytes against a cap of 16, and a length of zero.
    for (const char* text :
         {"", "\n", "\nexif\n", "\nexif\n   \n4d4d002a", "\nexif\n   5\n4d4d002a",
          "\nexif\n   4\n4d4d00zz", "\nexif\n  17\n" /* beyond the cap */, "\nexif\n 0\n"})
        EXPECT_TRUE(decodeRawProfile(text, 16).empty()) << text;

    QTemporaryDir dir;
    const std::string good = makePngSource(dir, PngExifForm::ExifChunk);
    // The intact file must give data, otherwise the empty results below would prove nothing.
    ASSERT_FALSE(readPngExif(good).empty());
    EXPECT_TRUE(readPngExif(dir.filePath(QStringLiteral("absent.png")).toStdString()).empty());
    EXPECT_TRUE(readPngExif(dir.path().toStdString()).empty());
    // An eXIf chunk that is not TIFF data, and one that claims more than the file holds.
    const std::string notTiff = dir.filePath(QStringLiteral("nottiff.png")).toStdString();
    {
        savetest::Buffer b = savetest::gradient(8, 8);
        std::string error;
        ASSERT_TRUE(encodePng(*OutputBitmaps::pictureFromTransfer(b.transfer, true, nullptr),
                              notTiff, EncodeOptions(), error));
    }
    // insertPngChunk writes a correct checksum, so what is refused here is the content of the
    // chunk.
    insertPngChunk(notTiff, "eXIf", {'n', 'o', 't', ' ', 't', 'i', 'f', 'f'});
    EXPECT_TRUE(readPngExif(notTiff).empty());
    std::vector<uint8_t> bytes = savetest::readFile(good);
    // The index points at the length field and the type follows four bytes later; the bound keeps
    // the comparison inside the buffer.
    for (size_t i = 0; i + 8 < bytes.size(); ++i)
        if (std::memcmp(&bytes[i + 4], "eXIf", 4) == 0) {
            bytes[i] = 0x7F;  // a length of about 2 GB
            break;
        }
    const std::string claims = dir.filePath(QStringLiteral("claims.png")).toStdString();
    std::ofstream(claims, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_TRUE(readPngExif(claims).empty());
    EXPECT_TRUE(readPngExif(makeSource(dir)).empty());  // a JPEG file
}
