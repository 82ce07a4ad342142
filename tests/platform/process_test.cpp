// Processing one file through the facade: read, correct and write JPEG, TIFF and PNG with
// turns, flips, crop and resizing; failures leave no file and never damage an existing one.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "BitmapUtils.h"
#include "Environment.h"
#include "FileProcessing.h"
#include "ImageDecoders.h"
#include "LumoraPro.h"
#include "PipelineSeams.h"
#include "PrecalcParams.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SourceHandoff.h"
#include "imageread_fixtures.h"
#include "loaded_fixtures.h"
#include "save_test_support.h"

namespace {

using savetest::noCrop;
using savetest::plainSave;

// The written file read back by our own decoder, in its stored orientation.
struct ReadBack {
    std::unique_ptr<BitmapImageRep> rep;
    int width() const { return rep->pixelsWide(); }
    int height() const { return rep->pixelsHigh(); }
    int sample(int x, int y, int c) const {
        return rep->bitmapData()[size_t(y) * rep->bytesPerRow() + size_t(x) * 4 + c];
    }
};

ReadBack readBack(const std::string& path) {
    return ReadBack{BitmapUtils::sRGBA8imageFromFileName(
        path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)};
}

// The preview equals the one the scene detection's own load (no pre-calculation) stores.
void expectSceneLoadsPreview(const QString& file, int previewSize, const LMVImageTransfer& shared) {
    QLMVPlatform loaded(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
    ASSERT_EQ(loaded.loadImageFromFile(file, nullptr, previewSize, nullptr, nullptr, nullptr, {}),
              0);
    LMVImageTransfer own{};
    ASSERT_EQ(loaded.platform()->GetImage(&own, true, false), 0);
    const auto layout = [](const LMVImageTransfer& t) {
        return std::make_tuple(t.width, t.height, t.stride, t.bytesPerPixel, t.hasAlpha, t.format);
    };
    ASSERT_EQ(layout(shared), layout(own));
    EXPECT_EQ(std::memcmp(shared.data[0], own.data[0], size_t(own.stride) * own.height), 0);
}

class Process : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Environment::setBinDirectory(QString::fromStdString(loaded_fixtures::libDir()));
        Environment::setAiEngine(nullptr);
        source = path("source.jpg");
        ASSERT_TRUE(imageread_fixtures::writeJpegRGB(source, 240, 160));
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    // A `source` started for `in` gives the picture instead of a read.
    int process(const std::string& in, const std::string& out, LMVSaveSettings save,
                LMVCropSettings crop, bool fixOrientation = false,
                std::shared_ptr<SourceRead> source = nullptr) {
        QLMVPlatform facade(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
        QLMVParams params(4);
        return facade.processImageFromPath(QString::fromStdString(in), QString::fromStdString(out),
                                           &params, true, &save, &crop, fixOrientation,
                                           QStringLiteral("Kestrum test"), nullptr, 0, 1, nullptr,
                                           nullptr, {}, nullptr, std::move(source));
    }
    // Files of the folder other than the given ones: leftovers of a failed or finished write.
    QStringList others(const QStringList& expected) const {
        QStringList all = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& e : expected) all.removeAll(e);
        return all;
    }

    QTemporaryDir dir;
    std::string source;
};

TEST_F(Process, WritesEveryFormatWithTurnsFlipsCropAndResize) {
    struct Case {
        const char* name;
        float turn;
        bool flipX;
        float cropW, cropH;
        int resizeMode, boxW, boxH;
        int depth;
        int width, height;
    };
    const Case cases[] = {
        {"plain.jpg", 0, false, 1, 1, 0, 0, 0, 1, 240, 160},
        {"turned.tif", 90, false, 1, 1, 0, 0, 0, 0, 160, 240},
        {"deep.tif", 0, false, 1, 1, 0, 0, 0, 1, 240, 160},
        {"quarter.png", 270, false, 1, 1, 0, 0, 0, 0, 160, 240},
        {"mirrored.png", 0, true, 1, 1, 0, 0, 0, 0, 240, 160},
        {"cropped.png", 0, false, 0.5f, 0.5f, 0, 0, 0, 0, 120, 80},
        {"boxed.jpg", 0, false, 1, 1, 7, 120, 120, 0, 120, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LMVSaveSettings save = plainSave();
        save.depth = c.depth;
        if (c.resizeMode) {
            save.bResize = true;
            save.iResizeMode = c.resizeMode;
            save.iCustomW = c.boxW;
            save.iCustomH = c.boxH;
        }
        LMVCropSettings crop = noCrop();
        crop.crop_alpha = c.turn;
        crop.bFlipX = c.flipX;
        crop.crop_w = c.cropW;
        crop.crop_h = c.cropH;
        const std::string out = path(c.name);
        ASSERT_EQ(process(source, out, save, crop), 0);
        const ReadBack read = readBack(out);
        ASSERT_TRUE(read.rep);
        EXPECT_EQ(read.width(), c.width);
        EXPECT_EQ(read.height(), c.height);
        if (c.turn == 90) {
            // A clockwise quarter turn: the top row is the source's left column, bottom up
            // (green falls from left to right), and red stays low.
            EXPECT_GT(read.sample(0, 0, 1), read.sample(read.width() - 1, 0, 1) + 100);
            EXPECT_LT(read.sample(read.width() / 2, 0, 0), 80);
        }
        if (c.flipX) {
            EXPECT_GT(read.sample(0, 0, 0), 170);  // the right edge comes first
        }
        if (c.turn == 270) {
            // Turned counter-clockwise: the top row is the source's right column (red high).
            EXPECT_GT(read.sample(read.width() / 2, 0, 0), 170);
        }
    }
    EXPECT_TRUE(others({"source.jpg", "plain.jpg", "turned.tif", "deep.tif", "quarter.png",
                        "mirrored.png", "cropped.png", "boxed.jpg"})
                    .isEmpty());

    if (savetest::haveTool("tiffinfo")) {
        const std::string eight = savetest::run("tiffinfo " + savetest::quote(path("turned.tif")));
        EXPECT_NE(eight.find("LZW"), std::string::npos) << eight;
        EXPECT_NE(eight.find("Bits/Sample: 8"), std::string::npos) << eight;
        const std::string deep = savetest::run("tiffinfo " + savetest::quote(path("deep.tif")));
        EXPECT_NE(deep.find("Bits/Sample: 16"), std::string::npos) << deep;
        EXPECT_EQ(deep.find("LZW"), std::string::npos) << deep;
    } else {
        std::printf("tiffinfo is not installed: TIFF tags not checked\n");
    }
    if (savetest::haveTool("identify")) {
        EXPECT_EQ(
            savetest::run("identify -format '%w %h %z' " + savetest::quote(path("plain.jpg"))),
            "240 160 8");  // JPEG is always 8-bit, whatever the depth option
        EXPECT_EQ(savetest::run("identify -format '%w %h' " + savetest::quote(path("quarter.png"))),
                  "160 240");
    } else {
        std::printf("identify is not installed: image sizes not checked from outside\n");
    }
    if (savetest::haveTool("exiftool")) {
        EXPECT_EQ(savetest::run("exiftool -s3 -Software " + savetest::quote(path("plain.jpg"))),
                  "Kestrum test");
    } else {
        std::printf("exiftool is not installed: metadata not checked\n");
    }
}

// 16-bit sources are corrected at 16 bits: a fine gradient written as 16-bit PNG or TIFF keeps
// far more than 256 levels; an 8-bit source stays 8-bit.
TEST_F(Process, SixteenBitSourcesKeepTheirPrecision) {
    const int w = 1024, h = 64;
    std::vector<uint8_t> deep(size_t(w) * h * 3 * 2), flat(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t* p = reinterpret_cast<uint16_t*>(&deep[(size_t(y) * w + x) * 6]);
            p[0] = uint16_t(8192 + 40 * x);
            p[1] = uint16_t(16384 + 24 * x);
            p[2] = uint16_t(12000);
            uint8_t* q = &flat[(size_t(y) * w + x) * 3];
            q[0] = uint8_t(32 + x / 8);
            q[1] = uint8_t(64 + x / 16);
            q[2] = 47;
        }
    const std::string png16 = path("deep16.png"), tif16 = path("deep16.tif"),
                      png8 = path("flat8.png");
    ASSERT_TRUE(imageread_fixtures::writePng(png16, w, h, PNG_COLOR_TYPE_RGB, 16, deep));
    ASSERT_TRUE(imageread_fixtures::writeTiff(tif16, w, h, 3, 16, PHOTOMETRIC_RGB, deep));
    ASSERT_TRUE(imageread_fixtures::writePng(png8, w, h, PNG_COLOR_TYPE_RGB, 8, flat));

    struct Case {
        const std::string* source;
        const char* output;
        bool sixteen;
    };
    const Case cases[] = {
        {&png16, "out16.png", true},     {&png16, "out16.tif", true},
        {&tif16, "fromtif16.tif", true}, {&tif16, "fromtif16.png", true},
        {&png8, "from8.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        LMVSaveSettings save = plainSave();
        save.depth = 1;
        const std::string out = path(c.output);
        ASSERT_EQ(process(*c.source, out, save, noCrop()), 0);
        std::unique_ptr<BitmapImageRep> read = BitmapUtils::sRGBAimageFromFileName(
            out, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
            nullptr, true);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->pixelsWide(), w);
        ASSERT_EQ(read->pixelsHigh(), h);
        ASSERT_EQ(read->bitsPerSample(), 16);  // written at depth 16 in every case
        std::set<uint16_t> levels;
        const uint16_t* row = reinterpret_cast<const uint16_t*>(read->bitmapData());
        for (int x = 0; x < w; ++x) levels.insert(row[4 * x]);
        if (c.sixteen)
            EXPECT_GT(levels.size(), 256u);
        else
            EXPECT_LE(levels.size(), 256u);
        EXPECT_GT(levels.size(), 64u);  // the gradient survives the correction
        EXPECT_LT(row[0], row[4 * (w - 1)]);
    }
}

TEST_F(Process, OrientationIsFixedOrKept) {
    imageread_fixtures::addExif(source, {{"Exif.Image.Orientation", "6"}});
    const std::string upright = path("upright.jpg"), kept = path("kept.jpg");
    ASSERT_EQ(process(source, upright, plainSave(), noCrop(), true), 0);
    ASSERT_EQ(process(source, kept, plainSave(), noCrop(), false), 0);
    // Fixed: upright pixels (the stored 240 x 160 turned) and orientation 1; kept: the stored
    // pixels and orientation 6.
    const ReadBack a = readBack(upright);
    ASSERT_TRUE(a.rep);
    EXPECT_EQ(a.width(), 160);
    EXPECT_EQ(a.height(), 240);
    if (savetest::haveTool("identify")) {
        EXPECT_EQ(savetest::run("identify -format '%w %h' " + savetest::quote(kept)), "240 160");
    } else {
        std::printf("identify is not installed: stored size not checked\n");
    }
    if (savetest::haveTool("exiftool")) {
        EXPECT_EQ(savetest::run("exiftool -n -s3 -Orientation " + savetest::quote(upright)), "1");
        EXPECT_EQ(savetest::run("exiftool -n -s3 -Orientation " + savetest::quote(kept)), "6");
    } else {
        std::printf("exiftool is not installed: orientation tags not checked\n");
    }
}

TEST_F(Process, FailuresAnswerMinusOneAndWriteNothing) {
    // A folder that cannot be written: its parent is a plain file.
    const std::string notAFolder = path("plain-file");
    imageread_fixtures::writeBytes(notAFolder, "x");
    EXPECT_EQ(process(source, notAFolder + "/out.jpg", plainSave(), noCrop()), -1);
    EXPECT_EQ(process(source, notAFolder + "/out.png", plainSave(), noCrop()), -1);
    EXPECT_EQ(process(source, notAFolder + "/out.tif", plainSave(), noCrop()), -1);

    // An unknown output type, asked of the platform itself (the facade renames it to .jpg).
    QLMVPlatform facade(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
    LMVSaveSettings save = plainSave();
    const std::string gif = path("out.gif");
    EXPECT_EQ(facade.platform()->ProcessImageFromPath(
                  source.c_str(), gif.c_str(), nullptr, true, &save, nullptr, false, "", nullptr,
                  nullptr, nullptr, 0, 1, nullptr, nullptr, nullptr, nullptr),
              -1);
    // A missing source, and a picture too small for the pre-calculation (which would otherwise
    // be written uncorrected).
    EXPECT_EQ(process(path("missing.jpg"), path("missing-out.jpg"), plainSave(), noCrop()), -1);
    const std::string tiny = path("tiny.jpg");
    ASSERT_TRUE(imageread_fixtures::writeJpegRGB(tiny, 20, 20));
    EXPECT_EQ(process(tiny, path("tiny-out.jpg"), plainSave(), noCrop()), -1);
    EXPECT_TRUE(others({"source.jpg", "plain-file", "tiny.jpg"}).isEmpty())
        << others({"source.jpg", "plain-file", "tiny.jpg"}).join(' ').toStdString();
}

TEST_F(Process, AFailedCorrectionWritesNothingAndSaysWhy) {
    const std::string out = path("out.jpg");
    QLMVPlatform facade(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
    QLMVParams params(4);
    LMVSaveSettings save = plainSave();
    LMVCropSettings crop = noCrop();
    const auto write = [&] {
        return facade.processImageFromPath(
            QString::fromStdString(source), QString::fromStdString(out), &params, true, &save,
            &crop, false, QString(), nullptr, 0, 1, nullptr, nullptr, {}, nullptr, nullptr);
    };
    PipelineSeams& seams = pipelineSeams();
    StageResult (*const before)(const char*, StageResult) = seams.stageEnded;
    seams.stageEnded = [](const char* stage, StageResult result) {
        return std::strcmp(stage, "finishing looks") == 0
                   ? StageResult::failure(stage, StageResult::Source::Library, LMV_ERR_NO_MEMORY)
                   : result;
    };
    const int failed = write();
    seams.stageEnded = before;
    EXPECT_EQ(failed, -1);
    EXPECT_TRUE(others({"source.jpg"}).isEmpty()) << others({"source.jpg"}).join(' ').toStdString();
    EXPECT_EQ(facade.correctionError(true).toStdString(), std::string("finishing looks: ") +
                                                              lmvResultText(LMV_ERR_NO_MEMORY) +
                                                              " (library code -11)");
    // Once the stage works the same file is written and the reason is gone.
    EXPECT_EQ(write(), 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(out)));
    EXPECT_TRUE(facade.correctionError(true).isEmpty());
}

TEST_F(Process, AnExistingOutputIsReplacedWholeOrKept) {
    const std::string out = path("existing.jpg");
    imageread_fixtures::writeBytes(out, "earlier contents");
    // A failing run keeps the earlier file byte for byte.
    const std::string tiny = path("tiny.jpg");
    ASSERT_TRUE(imageread_fixtures::writeJpegRGB(tiny, 20, 20));
    EXPECT_EQ(process(tiny, out, plainSave(), noCrop()), -1);
    EXPECT_EQ(imageread_fixtures::readBytes(out), "earlier contents");
    EXPECT_EQ(process(path("missing.jpg"), out, plainSave(), noCrop()), -1);
    EXPECT_EQ(imageread_fixtures::readBytes(out), "earlier contents");
    // A successful run replaces it with a complete picture and leaves no temporary file.
    ASSERT_EQ(process(source, out, plainSave(), noCrop()), 0);
    const ReadBack read = readBack(out);
    ASSERT_TRUE(read.rep);
    EXPECT_EQ(read.width(), 240);
    EXPECT_EQ(read.height(), 160);
    EXPECT_TRUE(others({"source.jpg", "tiny.jpg", "existing.jpg"}).isEmpty());
}

// Whether the save's read can give the scene detection its preview is told from a JPEG's
// header before the read ends: the stored size, whatever the orientation; other files and
// broken headers say nothing.
TEST_F(Process, AJpegsStoredSizeComesFromItsHeader) {
    const std::string progressive = path("p.jpg"), turned = path("t.jpg"), png = path("a.png"),
                      cut = path("cut.jpg");
    ASSERT_TRUE(imageread_fixtures::writeJpeg(progressive, 640, 400, 3, JCS_RGB,
                                              imageread_fixtures::gradient(640, 400, 3),
                                              imageread_fixtures::wideGamutProfile(), 90, true));
    ASSERT_TRUE(imageread_fixtures::writeJpegRGB(turned, 300, 200));
    imageread_fixtures::addExif(turned, {{"Exif.Image.Orientation", "6"}});
    ASSERT_TRUE(imageread_fixtures::writePng(png, 30, 20, PNG_COLOR_TYPE_RGB, 8,
                                             imageread_fixtures::gradient(30, 20, 3)));
    imageread_fixtures::writeBytes(cut, imageread_fixtures::readBytes(progressive).substr(0, 40));
    struct Case {
        std::string file;
        bool known;
        int width, height;
    };
    const Case cases[] = {{progressive, true, 640, 400},
                          {turned, true, 300, 200},
                          {png, false, 0, 0},
                          {cut, false, 0, 0},
                          {path("missing.jpg"), false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int width = 0, height = 0;
        ASSERT_EQ(imagedecode::jpegStoredSize(c.file, &width, &height), c.known);
        if (!c.known) continue;
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// The save's own read stands in for the scene detection's reduced load only where it gives the
// very same preview, and is still whole for the write afterwards.
TEST_F(Process, ASourceReadGivesTheReducedLoadsPreview) {
    const std::string wide = path("wide.jpg"), turned = path("turned.jpg"), alpha = path("a.png"),
                      deep = path("deep.png");
    ASSERT_TRUE(
        imageread_fixtures::writeJpegRGB(wide, 640, 400, imageread_fixtures::wideGamutProfile()));
    ASSERT_TRUE(imageread_fixtures::writeJpegRGB(turned, 640, 400));
    imageread_fixtures::addExif(turned, {{"Exif.Image.Orientation", "6"}});
    std::vector<uint8_t> rgba = imageread_fixtures::gradient(300, 200, 4);
    for (size_t i = 3; i < rgba.size(); i += 8) rgba[i] = 40;  // translucent pixels
    ASSERT_TRUE(imageread_fixtures::writePng(alpha, 300, 200, PNG_COLOR_TYPE_RGBA, 8, rgba));
    ASSERT_TRUE(imageread_fixtures::writePng(deep, 300, 200, PNG_COLOR_TYPE_RGB, 16,
                                             imageread_fixtures::gradient(300, 200, 6)));
    struct Case {
        std::string file;
        int previewSize;
        bool served;
    };
    const Case cases[] = {
        {wide, 400, true},    // scaled down, with the profile converted
        {wide, 2400, true},   // kept at its size
        {turned, 500, true},  // turned upright
        {alpha, 150, true},   // premultiplied alpha
        {wide, 200, false},   // the load decodes it reduced, by half
        {deep, 150, false},   // the load reads 16 bits down to 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " at " + std::to_string(c.previewSize));
        const QString file = QString::fromStdString(c.file);
        std::shared_ptr<SourceRead> read = QLMVPlatform::startReadingSource(file, nullptr, nullptr);
        ASSERT_TRUE(read);
        LMVImageTransfer shared{};
        std::shared_ptr<void> held;
        ASSERT_EQ(QLMVPlatform::previewFromSource(read.get(), c.previewSize, &shared, &held),
                  c.served);
        if (!c.served) continue;
        expectSceneLoadsPreview(file, c.previewSize, shared);

        // The write takes the picture the preview was made from, as if nothing had looked.
        const std::string viaRead = path("via-read.jpg"), plain = path("plain.jpg");
        ASSERT_EQ(process(c.file, viaRead, plainSave(), noCrop(), true, read), 0);
        ASSERT_EQ(process(c.file, plain, plainSave(), noCrop(), true), 0);
        EXPECT_EQ(imageread_fixtures::readBytes(viaRead), imageread_fixtures::readBytes(plain));
    }
}

}  // namespace

namespace {

// Loads the file as the program's loads do; the picture let go is kept for a save of the file.
int loadAs(QLMVPlatform::Modes modes, const std::string& file, int previewSize = 2400) {
    QLMVPlatform loaded(platformSetupFromEnvironment(), modes);
    return loaded.loadImageFromFile(QString::fromStdString(file), nullptr, previewSize, nullptr,
                                    nullptr, nullptr, {});
}

struct KeptForSaves {
    KeptForSaves() { QLMVPlatform::keepDecodedPicturesForSaves(true); }
    ~KeptForSaves() { QLMVPlatform::keepDecodedPicturesForSaves(false); }
};

}  // namespace

// In a batch job, a display load (low resolution only, its analysis on the full picture) and
// a load for the save alone (the preview only) keep the full picture they decoded; the save
// takes it in place of its own read only where the read would give the very same pixels and
// metadata, and writes the very same file.
TEST_F(Process, AKeptPictureIsTheSavesReadAndWritesTheSameFile) {
    const KeptForSaves keeping;
    const std::string wide = path("wide.jpg"), alpha = path("a.png"), grey = path("grey.png"),
                      tiff = path("turned.tif"), deep = path("deep.png");
    ASSERT_TRUE(
        imageread_fixtures::writeJpegRGB(wide, 640, 400, imageread_fixtures::wideGamutProfile()));
    imageread_fixtures::addExif(wide, {{"Exif.Image.Model", "Test camera"},
                                       {"Exif.Photo.ISOSpeedRatings", "800"},
                                       {"Exif.Photo.Flash", "16"}});
    std::vector<std::string> turned;
    for (const char* o : {"2", "3", "5", "6", "8"}) {
        turned.push_back(path((std::string("turned") + o + ".jpg").c_str()));
        ASSERT_TRUE(imageread_fixtures::writeJpegRGB(turned.back(), 300, 200));
        imageread_fixtures::addExif(turned.back(), {{"Exif.Image.Orientation", o}});
    }
    std::vector<uint8_t> rgba = imageread_fixtures::gradient(300, 200, 4);
    for (size_t i = 3; i < rgba.size(); i += 8) rgba[i] = 40;  // translucent pixels
    ASSERT_TRUE(imageread_fixtures::writePng(alpha, 300, 200, PNG_COLOR_TYPE_RGBA, 8, rgba));
    ASSERT_TRUE(imageread_fixtures::writePng(grey, 300, 200, PNG_COLOR_TYPE_GRAY, 8,
                                             imageread_fixtures::gradient(300, 200, 1)));
    ASSERT_TRUE(imageread_fixtures::writeTiff(tiff, 300, 200, 3, 8, 2 /* RGB */,
                                              imageread_fixtures::gradient(300, 200, 3)));
    imageread_fixtures::addExif(tiff, {{"Exif.Image.Orientation", "6"}});
    ASSERT_TRUE(imageread_fixtures::writePng(deep, 300, 200, PNG_COLOR_TYPE_RGB, 16,
                                             imageread_fixtures::gradient(300, 200, 6)));
    struct Case {
        std::string file;
        bool kept;
    };
    std::vector<Case> cases = {{wide, true},
                               {alpha, true},
                               {grey, true},
                               {tiff, true},
                               {deep, false}};  // the save reads 16 bits, the load 8
    for (const std::string& t : turned) cases.push_back({t, true});
    const QLMVPlatform::Modes modes[] = {QLMVPlatform::LOWRES_ONLY, QLMVPlatform::PREVIEW_ONLY};
    for (const Case& c : cases) {
        for (const QLMVPlatform::Modes mode : modes) {
            SCOPED_TRACE(c.file + (mode == QLMVPlatform::LOWRES_ONLY ? " shown" : " for the save"));
            ASSERT_EQ(loadAs(mode, c.file), 0);
            SourcePicture kept;
            ASSERT_EQ(SourceHandoff::take(c.file, &kept), c.kept);
            EXPECT_FALSE(SourceHandoff::take(c.file, &kept));  // taken once
            const SourcePicture read = readSourcePicture(c.file, nullptr, nullptr);
            ASSERT_TRUE(read.picture);
            if (!c.kept) continue;
            const BitmapImageRep &a = *kept.picture, &b = *read.picture;
            ASSERT_EQ(a.pixelsWide(), b.pixelsWide());
            ASSERT_EQ(a.pixelsHigh(), b.pixelsHigh());
            ASSERT_EQ(a.bytesPerRow(), b.bytesPerRow());
            EXPECT_EQ(a.bitsPerSample(), b.bitsPerSample());
            EXPECT_EQ(a.samplesPerPixel(), b.samplesPerPixel());
            EXPECT_EQ(a.hasAlpha(), b.hasAlpha());
            EXPECT_EQ(std::memcmp(a.bitmapData(), b.bitmapData(), b.byteCount()), 0);
            const auto metadata = [](const SourcePicture& p) {
                return std::make_tuple(p.iso, p.orientation, p.flashNotFired, p.camera, p.developed,
                                       p.jpeg, p.storedWidth, p.storedHeight);
            };
            EXPECT_EQ(metadata(kept), metadata(read));
        }
        if (!c.kept) continue;
        // The save: its scene preview (the shown load's own, at the load's size) and its write
        // from the kept picture, against a scene load and a save that read the file.
        SCOPED_TRACE(c.file + " saved");
        const SourcePicture plainRead = readSourcePicture(c.file, nullptr, nullptr);
        ASSERT_TRUE(plainRead.picture);
        const int previewSize =
            std::max(plainRead.picture->pixelsWide(), plainRead.picture->pixelsHigh()) - 50;
        ASSERT_EQ(loadAs(QLMVPlatform::LOWRES_ONLY, c.file, previewSize), 0);
        const QString file = QString::fromStdString(c.file);
        std::shared_ptr<SourceRead> source =
            QLMVPlatform::startReadingSource(file, nullptr, nullptr);
        ASSERT_TRUE(source);
        EXPECT_TRUE(source->done);  // nothing was read
        EXPECT_TRUE(source->read.preview && source->read.previewSize == previewSize);
        LMVImageTransfer shared{};
        std::shared_ptr<void> held;
        ASSERT_TRUE(QLMVPlatform::previewFromSource(source.get(), previewSize, &shared, &held));
        expectSceneLoadsPreview(file, previewSize, shared);
        const std::string viaKept = path("via-kept.jpg"), plain = path("plain.jpg");
        ASSERT_EQ(process(c.file, viaKept, plainSave(), noCrop(), true, source), 0);
        ASSERT_EQ(process(c.file, plain, plainSave(), noCrop(), true), 0);
        EXPECT_EQ(imageread_fixtures::readBytes(viaKept), imageread_fixtures::readBytes(plain));
    }
}

// A kept picture serves only the file as it was decoded, only while keeping is on, only within
// the budget, and never a load that decodes reduced.
TEST_F(Process, APictureIsKeptOnlyForTheUnchangedFileWithinTheBudget) {
    SourcePicture kept;
    // Off, as outside a batch job.
    ASSERT_EQ(loadAs(QLMVPlatform::LOWRES_ONLY, source), 0);
    EXPECT_FALSE(SourceHandoff::take(source, &kept));

    const KeptForSaves keeping;
    // Rewritten after the load, or only touched: the save reads the file as it is now.
    ASSERT_EQ(loadAs(QLMVPlatform::PREVIEW_ONLY, source), 0);
    ASSERT_TRUE(imageread_fixtures::writeJpegRGB(source, 160, 240));
    EXPECT_FALSE(SourceHandoff::take(source, &kept));
    ASSERT_EQ(loadAs(QLMVPlatform::PREVIEW_ONLY, source), 0);
    QFile touched(QString::fromStdString(source));
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                    QFileDevice::FileModificationTime));
    touched.close();
    EXPECT_FALSE(SourceHandoff::take(source, &kept));
    // A rewritten file after the load: the save's read gives the new picture.
    ASSERT_EQ(loadAs(QLMVPlatform::PREVIEW_ONLY, source), 0);
    ASSERT_TRUE(imageread_fixtures::writeJpegRGB(source, 200, 100));
    std::shared_ptr<SourceRead> read =
        QLMVPlatform::startReadingSource(QString::fromStdString(source), nullptr, nullptr);
    ASSERT_TRUE(read);
    const SourcePicture& now = waitForSource(*read);
    ASSERT_TRUE(now.picture);
    EXPECT_EQ(now.picture->pixelsWide(), 200);

    // A load that decodes reduced (the save's own scene load) and a platform told not to offer
    // keep nothing.
    ASSERT_EQ(loadAs(QLMVPlatform::NO_PRECALC, source), 0);
    EXPECT_FALSE(SourceHandoff::take(source, &kept));
    {
        QLMVPlatform loaded(platformSetupFromEnvironment(), QLMVPlatform::LOWRES_ONLY);
        loaded.setOffersDecodedPicture(false);
        ASSERT_EQ(loaded.loadImageFromFile(QString::fromStdString(source), nullptr, 2400, nullptr,
                                           nullptr, nullptr, {}),
                  0);
    }
    EXPECT_FALSE(SourceHandoff::take(source, &kept));

    // Within the budget: a picture that does not fit beside those kept is not kept, the first
    // ones stay; dropped, a picture is gone.
    const std::string second = path("second.jpg");
    ASSERT_TRUE(imageread_fixtures::writeJpegRGB(second, 200, 100));
    SourceHandoff::setBudget(200 * 100 * 4 + 100);
    ASSERT_EQ(loadAs(QLMVPlatform::PREVIEW_ONLY, source), 0);
    ASSERT_EQ(loadAs(QLMVPlatform::PREVIEW_ONLY, second), 0);
    EXPECT_EQ(SourceHandoff::heldBytes(), size_t(200 * 100 * 4));
    EXPECT_FALSE(SourceHandoff::take(second, &kept));
    QLMVPlatform::dropPictureKeptForSave(QString::fromStdString(source));
    EXPECT_EQ(SourceHandoff::heldBytes(), 0u);
    EXPECT_FALSE(SourceHandoff::take(source, &kept));
}

// A photograph shown and then saved (a job of one photograph): the save's analysis of the full
// picture is the one its load made of the same pixels, and the file written is the one a save
// analysing on its own writes. Once nothing holds that analysis, a save makes its own again.
TEST_F(Process, ASaveOfAShownPhotographTakesTheAnalysisItsLoadMadeOfTheSamePicture) {
    const std::string photo = path("photo.jpg");
    ASSERT_TRUE(imageread_fixtures::writeJpegRGB(photo, 640, 400));
    imageread_fixtures::addExif(
        photo, {{"Exif.Image.Model", "Test camera"}, {"Exif.Photo.ISOSpeedRatings", "400"}});
    const std::string alone = path("alone.jpg"), shown = path("shown.jpg"),
                      after = path("after.jpg");
    // A stack whose save analyses the picture: tone and noise removal on.
    QLMVParams params(4);
    params.params[0].bGroupTone = true;
    params.params[0].noiseRemovalOn = true;
    const auto save = [&](const std::string& out) {
        QLMVPlatform facade(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
        QLMVParams stack(4);
        stack.CopyParams(&params);
        LMVSaveSettings settings = plainSave();
        LMVCropSettings crop = noCrop();
        return facade.processImageFromPath(
            QString::fromStdString(photo), QString::fromStdString(out), &stack, true, &settings,
            &crop, false, QString(), nullptr, 0, 1, nullptr, nullptr, {}, nullptr, nullptr);
    };
    ASSERT_EQ(save(alone), 0);
    std::vector<uint8_t> fullPixels;
    LMVImageTransfer full{};
    {
        QLMVPlatform loaded(platformSetupFromEnvironment(), QLMVPlatform::Modes());
        ASSERT_EQ(loaded.loadImageFromFile(QString::fromStdString(photo), nullptr, 2400, nullptr,
                                           nullptr, nullptr, {}),
                  0);
        LMVDetector detector = QLMVPlatform::defaultDetector();
        ASSERT_EQ(loaded.applyCorrection(&params, &detector, QLMVAIDetection{}, false), 0);
        ASSERT_EQ(loaded.platform()->GetImage(&full, true, true), 0);
        fullPixels.assign(full.data[0], full.data[0] + size_t(full.stride) * full.height);
        EXPECT_EQ(PrecalcParams::libraryAnalysesOf(full), 1) << "the load's";

        ASSERT_EQ(save(shown), 0);
        EXPECT_EQ(PrecalcParams::libraryAnalysesOf(full), 1) << "the save took the load's";
    }
    EXPECT_EQ(imageread_fixtures::readBytes(shown), imageread_fixtures::readBytes(alone));

    ASSERT_EQ(save(after), 0);
    EXPECT_EQ(imageread_fixtures::readBytes(after), imageread_fixtures::readBytes(alone));
    full.data[0] = fullPixels.data();
    full.data[1] = full.data[0] + 1;
    full.data[2] = full.data[0] + 2;
    EXPECT_EQ(PrecalcParams::libraryAnalysesOf(full), 0) << "nothing is kept once unheld";
}
