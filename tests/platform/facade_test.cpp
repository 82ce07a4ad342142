/*
 * Drives QLMVPlatform with small pictures written to a temporary directory and checks the images,
 * histograms, detections and return codes it gives back. Most tests go through loaded(), which
 * builds a platform from the current Environment settings and loads one picture, so those settings
 * have to be in place first. The detection tests register a ScriptedEngine in Environment and
 * change its answers between calls. Environment is shared by the whole process, so the fixture
 * resets the engines and the skin-tone flag before and after each test.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "Environment.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "imageread_fixtures.h"
#include "loaded_fixtures.h"

using namespace loaded_fixtures;

namespace {

// A model whose answers the test sets.
struct ScriptedEngine : ILMVAIEngine {
    // The platform sees the model through getInfo() and the run calls, which copy these records
    // out. A test can therefore change an answer between two detections without registering the
    // engine again.
    LMVAIInfo info{};
    LMVAIResult result{};
    bool skintone = true;
    int runs = 0, lastWidth = 0, lastHeight = 0;
    LMVAIResult lastMetadata{};
    // Both run variants count in the same counter and record the input size, so a test can tell
    // that a model was not run at all, whichever way it would have been called.
    void run(LMVAIResult* r, const void*, int32_t w, int32_t h, int32_t, int32_t, int32_t, int32_t,
             void*, void*, void*) override {
        ++runs;
        lastWidth = w;
        lastHeight = h;
        *r = result;
    }
    // The metadata is kept because it shows what the platform passes on from one model to the
    // next: the skin-tone model receives the scene model's result here.
    void runWithMetadata(LMVAIResult* r, const void*, int32_t w, int32_t h, int32_t, int32_t,
                         int32_t, int32_t, LMVAIResult metadata) override {
        ++runs;
        lastWidth = w;
        lastHeight = h;
        lastMetadata = metadata;
        *r = result;
    }
    bool isSkintone(LMVAIResult) override { return skintone; }
    void getInfo(LMVAIInfo* i, int32_t) override { *i = info; }
    bool getEmbeddedData(int32_t*, char*) override { return false; }
    // The engines are locals of the tests, so release() must not delete anything.
    void release() override {}
};

// The fixed 77, 3 and 9 are distinct so that a swapped field would show: they must come back as
// score, skin type and auxiliary value of the detection.
LMVAIResult sceneResult(int classId, int darkSkin, int valid = 1) {
    return LMVAIResult{classId, 77, 3, 9, valid, darkSkin};
}

// GoogleTest builds a new fixture for each test, so each has its own directory and names such as
// "p.png" can be used again without clashing.
class Facade : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs without
        // a place for its files.
        ASSERT_TRUE(dir.isValid());
        Environment::setBinDirectory(QString::fromStdString(libDir()));
        Environment::setAiEngine(nullptr);
        Environment::setAiEngineSkintone(nullptr);
        Environment::setAiEngineAicolor(nullptr);
        Environment::setNeedSkintoneDetection(false);
    }
    // By now the engines declared in the test body are destroyed while Environment may still point
    // at them. Running the same reset again drops those pointers before another test can call
    // through them.
    void TearDown() override { SetUp(); }

    // The preview size limits the longer side: 300 x 200 with the default 240 becomes 240 x 160.
    // The load is checked with EXPECT because ASSERT needs a function returning void, so the
    // platform is returned even if loading failed.
    std::unique_ptr<QLMVPlatform> loaded(const std::string& path, QLMVPlatform::Modes modes,
                                         int previewSize = 240) {
        auto facade = std::make_unique<QLMVPlatform>(platformSetupFromEnvironment(), modes);
        EXPECT_EQ(facade->loadImageFromFile(QString::fromStdString(path), nullptr, previewSize,
                                            nullptr, nullptr, nullptr),
                  0);
        return facade;
    }

    QTemporaryDir dir;
};

}  // namespace

// The platform's pictures hold premultiplied samples, and the images it hands out say so: a
// translucent pixel reads back as its own colour, and an opaque picture scales to the very pixels
// it did when labelled straight, without a converted copy first.
TEST_F(Facade, ImagesAreLabelledPremultiplied) {
    // The preview size of 300 used below equals the longer side, so no scaling blurs the colour
    // before it is compared.
    QImage translucent(300, 200, QImage::Format_RGBA8888);
    translucent.fill(QColor(200, 100, 40, 128));
    const std::string glass = dir.filePath("glass.png").toStdString();
    ASSERT_TRUE(translucent.save(QString::fromStdString(glass)));
    auto facade = loaded(glass, QLMVPlatform::NO_PRECALC, 300);
    QImage image;
    // The second argument chooses the picture as loaded (true) or the corrected one (false), the
    // third the full size (true) or the preview (false).
    ASSERT_EQ(facade->getImage(image, true, false), 0);
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888_Premultiplied);
    // pixelColor() divides the alpha out again. Red 200 at alpha 128 is stored as 200 * 128 / 255,
    // about 100, and reads back as 100 * 255 / 128, about 199, hence the tolerance of 2. Labelled
    // as straight alpha, it would read as about 100.
    const QColor seen = image.pixelColor(10, 10);
    EXPECT_EQ(seen.alpha(), 128);
    EXPECT_NEAR(seen.red(), 200, 2);
    EXPECT_NEAR(seen.green(), 100, 2);
    EXPECT_NEAR(seen.blue(), 40, 2);

    const std::string ramp = writePicture(dir, "ramp.png", 300, 200, qRgb(0, 0, 0), true);
    auto opaque = loaded(ramp, QLMVPlatform::NO_PRECALC, 300);
    QImage picture;
    ASSERT_EQ(opaque->getImage(picture, true, false), 0);
    QImage straight = picture.copy();
    // This changes the label and leaves the bytes alone, so both images hold the same samples.
    // With alpha 255 throughout, premultiplied and straight values are equal and the scaled
    // results must match exactly.
    straight.reinterpretAsFormat(QImage::Format_RGBA8888);
    // Both results are brought to one format because the comparison should be about pixels and not
    // about labels. At 97 x 61 the scaler has to blend neighbouring pixels.
    const QImage a = picture.scaled(97, 61, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32);
    const QImage b = straight.scaled(97, 61, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(a, b);
}

TEST_F(Facade, ImagesKeepTheirPixelsWhateverThePlatformDoesNext) {
    const std::string red = writePicture(dir, "red.png", 300, 200, qRgb(200, 10, 10));
    const std::string blue = writePicture(dir, "blue.png", 300, 200, qRgb(10, 10, 200));
    auto facade = loaded(red, QLMVPlatform::NO_PRECALC);
    QImage image;
    ASSERT_EQ(facade->getImage(image, true, false), 0);
    EXPECT_EQ(image.size(), QSize(240, 160));
    EXPECT_NE(image.text("owned"), "platform") << "nothing to copy before the platform goes";
    EXPECT_EQ(facade->lowResImageSize(), QSize(240, 160));
    // The next load frees the platform's buffers; the copy keeps its pixels.
    ASSERT_EQ(facade->loadImageFromFile(QString::fromStdString(blue), nullptr, 240, nullptr,
                                        nullptr, nullptr),
              0);
    // PNG is lossless and the picture has a single colour, so the exact value 200 can be expected
    // even after scaling.
    EXPECT_EQ(qRed(image.pixel(10, 10)), 200);
    QImage second;
    ASSERT_EQ(facade->getImage(second, true, false), 0);
    EXPECT_EQ(qBlue(second.pixel(10, 10)), 200);

    QLMVPlatform empty(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
    QImage none;
    // With nothing loaded the call fails with -1 and leaves the image null, while the size query
    // answers 0 x 0 instead of failing.
    EXPECT_EQ(empty.getImage(none, true, false), -1);
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(empty.fullResImageSize(), QSize(0, 0));
}

// A corrected picture handed out shares the platform's pixels; a correction while it is held
// writes a new buffer (the picture held stays valid and as it was), and with nothing held the
// correction works in place again, giving the same pixels.
// A preview-only platform makes its preview as a display platform does, from the whole
// picture (a reduced decode, as the no-pre-calculation mode reads large files, gives other
// pixels), and keeps no full-size picture.
TEST_F(Facade, APreviewOnlyPlatformHasTheDisplayPlatformsPreview) {
    QImage noise(1000, 640, QImage::Format_RGB32);
    // A fixed seed and unsigned arithmetic, which wraps modulo 2^32, give the same noise on each
    // run. Noise matters because a flat or smooth picture could come out alike from a whole and a
    // reduced decode, and the test would then prove nothing.
    quint32 state = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            // Red and green come from the upper bits of the state, as the low bits of such a
            // generator repeat after short periods.
            noise.setPixel(x, y, qRgb(state >> 24, (state >> 16) & 0xff, (x + y) & 0xff));
        }
    const QString path = dir.filePath("noise.jpg");
    ASSERT_TRUE(noise.save(path, "JPEG", 90));
    auto preview = [&](QLMVPlatform::Modes modes) {
        auto facade = loaded(path.toStdString(), modes);
        QImage image;
        EXPECT_EQ(facade->getImage(image, true, false), 0);
        // The platform is destroyed when the lambda returns. Converting from the premultiplied
        // format makes a new buffer, so the returned image does not depend on it.
        return image.convertToFormat(QImage::Format_RGB32);
    };
    const QImage display = preview(QLMVPlatform::LOWRES_ONLY);
    ASSERT_FALSE(display.isNull());
    EXPECT_EQ(preview(QLMVPlatform::PREVIEW_ONLY), display);
    // This is the control for the check above: it shows that the noise does tell the two ways of
    // decoding apart.
    EXPECT_NE(preview(QLMVPlatform::NO_PRECALC), display);

    auto only = loaded(path.toStdString(), QLMVPlatform::PREVIEW_ONLY);
    QImage full;
    // Asking for the full size still succeeds here, but gives the preview-sized picture. Callers
    // of a preview-only platform cannot take success as proof of a full-size image.
    ASSERT_EQ(only->getImage(full, true, true), 0);
    EXPECT_EQ(full.size(), display.size()) << "no full-size picture is kept";
}

TEST_F(Facade, ACorrectionNeverChangesAPictureHandedOut) {
    const std::string grey = writePicture(dir, "grey.png", 300, 200, qRgb(90, 100, 110));
    auto facade = loaded(grey, QLMVPlatform::LOWRES_ONLY);
    QLMVParams params(4);
    QLMVPlatform::initializeDefaultParams(&params.params[0], ProductLine::Kestrum);
    LMVDetector detector = QLMVPlatform::defaultDetector();
    ASSERT_EQ(facade->applyCorrection(&params, &detector, QLMVAIDetection{}, false), 0);
    QImage first;
    ASSERT_EQ(facade->getImage(first, false, false), 0);
    // copy() is a deep copy, so it stays a fixed reference whatever is done to the buffer that
    // `first` shares.
    const QImage firstCopy = first.copy();
    // Background detection asked for: the same stack is corrected again.
    detector.bDoBGDetection = true;
    ASSERT_EQ(facade->applyCorrection(&params, &detector, QLMVAIDetection{}, false), 0);
    QImage second;
    ASSERT_EQ(facade->getImage(second, false, false), 0);
    EXPECT_NE(first.constBits(), second.constBits()) << "the held picture was not written over";
    EXPECT_EQ(first, firstCopy);
    EXPECT_EQ(second, firstCopy) << "the same correction, the same pixels";

    // Only the address is remembered, for comparison. `second` itself keeps the buffer alive, so a
    // new buffer cannot turn up at the same address.
    const uchar* held = second.constBits();
    // Just the first picture is let go. The next correction may use its buffer again, but has to
    // keep away from the one `second` holds.
    first = QImage();
    ASSERT_EQ(facade->applyCorrection(&params, &detector, QLMVAIDetection{}, false), 0);
    QImage third;
    ASSERT_EQ(facade->getImage(third, false, false), 0);
    EXPECT_EQ(third, firstCopy);
    EXPECT_NE(third.constBits(), held) << "the second picture is still held";
}

TEST_F(Facade, HistogramOfUniformPicturesAndRegions) {
    struct Case {
        int grey;
        int colourBin, lumBin;
    };
    // Two greys are needed: 100 falls in bin 100 of all four tables, while 128 falls in bin 128 of
    // the colour tables but in bin 127 for luminance.
    for (const Case c : {Case{100, 100, 100}, Case{128, 128, 127}}) {
        SCOPED_TRACE(c.grey);
        const std::string path =
            writePicture(dir, "grey.png", 64, 48, qRgb(c.grey, c.grey, c.grey));
        auto facade = loaded(path, QLMVPlatform::NO_PRECALC, 64);
        LMV_HISTOGRAM h;
        ASSERT_EQ(facade->getHistogram(&h, nullptr, true), 0);
        const uint8_t* tables[4] = {h.red, h.green, h.blue, h.luminance};
        // The values are scaled, not counted: all 64 * 48 = 3072 pixels share one bin, which reads
        // 255, and the other bins read 0. Table 3 is luminance and has its own expected bin.
        for (int t = 0; t < 4; ++t)
            for (int i = 0; i < 256; ++i)
                EXPECT_EQ(tables[t][i], i == (t == 3 ? c.lumBin : c.colourBin) ? 255 : 0)
                    << "table " << t << " bin " << i;
    }
    // Left half black, right half white: a crop over the right half that reaches past the
    // picture counts only the white pixels inside it.
    QImage halves(64, 48, QImage::Format_RGB888);
    // A new QImage has undefined contents, so the black half has to be painted as well.
    halves.fill(qRgb(0, 0, 0));
    for (int y = 0; y < 48; ++y)
        for (int x = 32; x < 64; ++x) halves.setPixel(x, y, qRgb(255, 255, 255));
    const std::string path = dir.filePath("halves.png").toStdString();
    halves.save(QString::fromStdString(path));
    auto facade = loaded(path, QLMVPlatform::NO_PRECALC, 64);
    LMVCropSettings crop{false, false, 0, 0.9f, 0.5f, 0.6f, 1.0f, 0};
    LMV_HISTOGRAM h;
    ASSERT_EQ(facade->getHistogram(&h, &crop, true), 0);
    EXPECT_EQ(h.red[255], 255);
    // An empty bin 0 shows that the black left half was not counted and that the area beyond the
    // edge did not enter as black pixels.
    EXPECT_EQ(h.red[0], 0);
    // An empty region gives an all-zero histogram.
    crop.crop_w = 0;
    crop.crop_h = 0;
    // The record is filled with 7s so that the zeros checked below must have been written by this
    // call. An empty region counts as success, with return value 0.
    std::memset(&h, 7, sizeof h);
    ASSERT_EQ(facade->getHistogram(&h, &crop, true), 0);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(h.red[i], 0);
        EXPECT_EQ(h.luminance[i], 0);
    }
    // Without a picture: -3 and the record untouched.
    QLMVPlatform empty(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
    // The same filling serves the opposite purpose here: a 7 that is still there shows that the
    // failed call did not write to it.
    std::memset(&h, 7, sizeof h);
    EXPECT_EQ(empty.getHistogram(&h, nullptr, true), -3);
    EXPECT_EQ(h.red[0], 7);
    LMV_FACE* faces = nullptr;
    int count = 0;
    EXPECT_EQ(empty.getFaceList(&faces, &count), -3);
}

// The type is matched without regard to case and a path that is kept retains its spelling, as with
// a.PNG. Otherwise only the last extension is replaced, so a.b.heic becomes a.b.jpg, and a name
// without one gets .jpg appended.
TEST_F(Facade, OutputPathsKeepWritableTypesAndOtherwiseBecomeJpeg) {
    const std::pair<QString, QString> cases[] = {
        {"/out/a.PNG", "/out/a.PNG"},     {"/out/a.jpeg", "/out/a.jpeg"},
        {"/out/a.tif", "/out/a.tif"},     {"/out/a.webp", "/out/a.jpg"},
        {"/out/noext", "/out/noext.jpg"}, {"/out/a.b.heic", "/out/a.b.jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(QLMVPlatform::outputPathFor(c.first), c.second);
}

TEST_F(Facade, SquareThumbnailIsCutFromTheCentre) {
    const std::string path = dir.filePath("thumb.jpg").toStdString();
    ASSERT_TRUE(imageread_fixtures::writeJpegRGB(path, 300, 200));
    // No picture is loaded into this platform: getThumbnail() reads the file it is given.
    QLMVPlatform facade(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
    QImage thumb;
    ASSERT_EQ(facade.getThumbnail(thumb, QString::fromStdString(path), QSize(100, 100)), 0);
    // Fitting 300 x 200 into the box would give 100 x 67, so a full 100 x 100 shows that the
    // picture was not merely fitted. A path with no file behind it gives -1 below.
    EXPECT_EQ(thumb.size(), QSize(100, 100));
    EXPECT_EQ(thumb.text("owned"), "app");
    QImage bad;
    EXPECT_EQ(facade.getThumbnail(bad, dir.filePath("missing.jpg"), QSize(100, 100)), -1);
}

TEST_F(Facade, MaskImagesShowLayerARedAndLayerBBlue) {
    QLMVPlatform facade(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
    QLMVParams params(4);
    params.masks[1].type = MASK_TOP;
    params.masks[1].feather = 0.2f;
    params.masks[2].type = MASK_BOTTOM;
    params.masks[2].feather = 0.2f;
    params.setGradFiltersEnabled(true);
    QImage a, b;
    // The numbers 1 and 2 are the indices of the two masks set up above, drawn into `a` and `b` in
    // that order. No loaded picture is needed, as the size is passed in.
    ASSERT_EQ(facade.getMask(a, b, 1, 2, QSize(200, 100), &params), 0);
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(a.text("owned"), "app");
    // The counts guard against an empty result: two entirely black images would pass each channel
    // check in the loop.
    int redSeen = 0, blueSeen = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            ASSERT_EQ(qGreen(pa), 0);
            ASSERT_EQ(qBlue(pa), 0);
            // Layer A never covers more than about half, 127 of 255, so whatever lies under the
            // mask stays visible.
            ASSERT_LE(qAlpha(pa), 127);
            ASSERT_EQ(qRed(pb), 0);
            ASSERT_EQ(qGreen(pb), 0);
            redSeen += qRed(pa) > 0;
            blueSeen += qBlue(pb) > 0;
        }
    EXPECT_GT(redSeen, 0);
    EXPECT_GT(blueSeen, 0);
    // Two requests must be refused: the same layer for both images, and index 8 with parameters
    // made for 4.
    EXPECT_NE(facade.getMask(a, b, 1, 1, QSize(200, 100), &params), 0);
    EXPECT_NE(facade.getMask(a, b, 1, 3 + 5, QSize(200, 100), &params), 0);
}

TEST_F(Facade, WrappedPlatformOutlivesItsFacadeAndCopiesStayLowResolution) {
    ILMVPlatform* raw = LmvPlatformCreate("kestrum", libDir().c_str(), "/tmp", "", true, 0);
    // With the flag set to true, deleting the facade leaves the wrapped platform alone. The load
    // that follows still uses `raw` and would touch freed memory otherwise.
    delete new QLMVPlatform(raw, true, PlatformSetup());
    const std::string path = writePicture(dir, "p.png", 120, 80, qRgb(30, 40, 50));
    EXPECT_EQ(raw->LoadImageFromPath(path.c_str(), nullptr, 60, nullptr, nullptr, nullptr, nullptr),
              0);
    // The flag is false this time, and the test makes no call of its own to free `raw`.
    QLMVPlatform owner(raw, false, PlatformSetup());
    // The modes asked for are empty, so the low-resolution state checked below does not come from
    // them. The caller owns the returned copy, hence the unique_ptr.
    std::unique_ptr<QLMVPlatform> copy(owner.createCopy(QLMVPlatform::Modes()));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(static_cast<LMVPlatformImpl*>(copy->platform())->isLowRes());
    // The loaded picture travels with the copy: 120 x 80 limited to 60 gives 60 x 40, without
    // another load.
    EXPECT_EQ(copy->lowResImageSize(), QSize(60, 40));
}

TEST_F(Facade, FullSizeProgressArrivesAsASignal) {
    const std::string path = writePicture(dir, "ramp.png", 320, 200, 0, true);
    auto facade = loaded(path, QLMVPlatform::Modes(), 160);
    std::mutex m;
    std::vector<std::pair<int, int>> seen;
    // A lambda connected without a context object runs directly in the thread that emits the
    // signal. The list can thus be filled from a worker while the test thread reads it, and both
    // sides need the mutex.
    QObject::connect(facade.get(), &QLMVPlatform::progress, [&](int current, int total) {
        std::lock_guard<std::mutex> lock(m);
        seen.emplace_back(current, total);
    });
    QLMVParams params(4);
    LMVDetector detector = QLMVPlatform::defaultDetector();
    QLMVAIDetection detection{};
    ASSERT_EQ(facade->applyCorrectionFullAsync(&params, &detector, detection), 0);
    // A return value of 0 says only that the work was accepted. The test waits for 11 of 11, which
    // is the report that marks the end, before it looks at the first one.
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> lock(m);
        return !seen.empty() && seen.back() == std::make_pair(11, 11);
    }));
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(seen.front(), std::make_pair(0, 11));
}

// A full-size correction that cannot run is refused at once: a caller told it was queued
// waits for a last report that would never come.
TEST_F(Facade, FullSizeCorrectionWithNothingToCorrectIsRefused) {
    const std::string path = writePicture(dir, "ramp.png", 320, 200, 0, true);
    // Three states are compared: no picture at all, a picture loaded without pre-calculation, and
    // one with it. Only the last can be corrected at full size.
    QLMVPlatform unloaded{platformSetupFromEnvironment(), QLMVPlatform::Modes()};
    auto none = loaded(path, QLMVPlatform::NO_PRECALC, 160);
    QLMVParams params(4);
    LMVDetector detector = QLMVPlatform::defaultDetector();
    EXPECT_NE(unloaded.applyCorrectionFullAsync(&params, &detector, {}), 0) << "no picture";
    EXPECT_NE(none->applyCorrectionFullAsync(&params, &detector, {}), 0) << "no pre-calculation";
    // Locals are destroyed in reverse order, so `params` and `detector`, declared earlier, outlive
    // this platform and the pointers passed to it stay valid as long as it exists.
    auto ready = loaded(path, QLMVPlatform::Modes(), 160);
    EXPECT_EQ(ready->applyCorrectionFullAsync(&params, &detector, {}), 0);
}

TEST_F(Facade, FacesAreAddedOneAtATimeAndFaceMeshPointsKept) {
    const std::string path = writePicture(dir, "p.png", 120, 80, qRgb(30, 40, 50));
    auto facade = loaded(path, QLMVPlatform::NO_PRECALC, 60);
    LMV_FACE faces[2];
    std::memset(faces, 0, sizeof faces);
    // Two faces at once are refused with -1, and the ids stay at 0, so a refused call does not
    // number part of the array.
    EXPECT_EQ(facade->addFaces(faces, 2), -1);
    EXPECT_EQ(faces[0].id, 0u);

    // A short mesh is kept for the view only; the platform reads 478 points per face.
    std::vector<float> landmarks(2 * 3 * 3);
    for (size_t i = 0; i < landmarks.size(); ++i) landmarks[i] = float(i);
    facade->setDetectionFacemesh(2, landmarks.data(), nullptr, 3, 1);
    auto mesh = facade->detectionFacemesh();
    ASSERT_EQ(mesh.size(), 2u);
    ASSERT_EQ(mesh[1].size(), 3u);
    // Each point takes three floats and the view keeps the first two. Point 2 of face 1 starts at
    // (1 * 3 + 2) * 3 = 15, and as each float holds its own index, the point reads (15, 16).
    EXPECT_EQ(mesh[1][2], QPointF(15, 16));
    DetectionData* data = static_cast<LMVPlatformImpl*>(facade->platform())->detectionData();
    EXPECT_EQ(data->facemeshLandmarks(1)[0], 0.f);

    std::vector<float> full(2 * 478 * 3, 0.25f);
    // 478 * 3 skips face 0 and 3 more skips point 0 of face 1, so this is the x of point 1. The
    // view shows it as (0.5, 0.25), and the platform's data has it at offset 3 of face 1.
    full[478 * 3 + 3] = 0.5f;
    facade->setDetectionFacemesh(2, full.data(), nullptr, 478, 1);
    mesh = facade->detectionFacemesh();
    ASSERT_EQ(mesh[1].size(), 478u);
    EXPECT_EQ(mesh[1][1], QPointF(0.5, 0.25));
    EXPECT_EQ(data->faceMeshFaceCount(), 2);
    EXPECT_EQ(data->facemeshLandmarks(1)[3], 0.5f);
    EXPECT_EQ(*data->skintype(1), 1);
    // Zero faces clears the stored mesh, and null landmarks are accepted in that case.
    facade->setDetectionFacemesh(0, nullptr, nullptr, 3, 1);
    EXPECT_TRUE(facade->detectionFacemesh().empty());
}

TEST_F(Facade, SceneDetectionClassesAndDarkSkin) {
    const std::string path = writePicture(dir, "p.png", 300, 200, qRgb(120, 90, 80));
    auto facade = loaded(path, QLMVPlatform::NO_PRECALC, 240);
    // The fixture has cleared the engines, so this is the answer without any model: class -1 and
    // not valid, rather than an error.
    LMVAIDetection none = facade->detectClass();
    EXPECT_EQ(none.classId, -1);
    EXPECT_EQ(none.valid, 0);

    ScriptedEngine scene, skin;
    scene.info = LMVAIInfo{2, 64, 1, 0, 1, 42};
    Environment::setAiEngine(&scene);
    struct Case {
        int classId, darkSkin;
        bool skintoneDetection;
        int expected;
    };
    // Dark skin adds 1000 to class 12, giving 1012, but only while skin-tone detection is off.
    // Class 100 stays as it is even then, so the offset does not apply to every class.
    const Case cases[] = {
        {12, 1, false, 1012}, {100, 1, false, 100}, {12, 0, false, 12}, {12, 1, true, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classId * 10 + c.darkSkin);
        scene.result = sceneResult(c.classId, c.darkSkin);
        Environment::setNeedSkintoneDetection(c.skintoneDetection);
        const LMVAIDetection d = facade->detectClass();
        EXPECT_EQ(d.classId, c.expected);
        EXPECT_EQ(d.score, 77);
        EXPECT_EQ(d.skintoneType, 3);
        EXPECT_EQ(d.auxValue, 9);
        EXPECT_EQ(d.valid, 1);
        EXPECT_EQ(d.darkSkin, c.darkSkin);
    }
    // The model input keeps the picture's aspect: 96 x 64.
    EXPECT_EQ(scene.lastWidth, 96);
    EXPECT_EQ(scene.lastHeight, 64);

    // The skin-tone model's class replaces the skin type when it applies.
    skin.info = LMVAIInfo{3, 32, 1, 1, 1, 0};
    skin.result = LMVAIResult{5, 0, 0, 0, 1, 0};
    Environment::setAiEngineSkintone(&skin);
    Environment::setNeedSkintoneDetection(true);
    scene.result = sceneResult(12, 1);
    EXPECT_EQ(facade->detectClass().skintoneType, 5);
    // The models run in a fixed order, scene first, because the skin-tone model is given the scene
    // class, 12 here, as metadata.
    EXPECT_EQ(skin.lastMetadata.value1, 12);
    EXPECT_EQ(skin.lastWidth, 32);
    skin.skintone = false;
    // When isSkintone() rejects the result, the detection falls back to the 3 that the scene model
    // reported.
    EXPECT_EQ(facade->detectClass().skintoneType, 3);

    // A model that is not ready, the dynamic-range kind and an invalid result detect nothing.
    scene.info.loaded = 0;
    EXPECT_EQ(facade->detectClass().classId, -1);
    // Writing the whole record again undoes the flag cleared above, so this check differs from the
    // working setup in the model kind alone.
    scene.info = LMVAIInfo{1, 64, 1, 0, 1, 42};
    EXPECT_EQ(facade->detectClass().classId, -1);
    scene.info = LMVAIInfo{2, 64, 0, 0, 1, 42};
    scene.result = sceneResult(12, 0, 0);
    EXPECT_EQ(facade->detectClass().classId, -1);
}

// Remembered answers come back for the same pixels read by the same models, without running
// them; other pixels, another model or a detection that is not remembered run the models.
TEST_F(Facade, RememberedDetectionsAreThoseOfTheSamePixels) {
    const std::string first = writePicture(dir, "a.png", 300, 200, qRgb(120, 90, 80));
    const std::string same = writePicture(dir, "b.png", 300, 200, qRgb(120, 90, 80));
    // Blue differs by a single level, 81 instead of 80, so even the smallest change in the pixels
    // has to count as another picture.
    const std::string other = writePicture(dir, "c.png", 300, 200, qRgb(120, 90, 81));
    // Three separate platforms are used because the answers are remembered across platforms: what
    // `a` detects is later returned to `b`.
    auto a = loaded(first, QLMVPlatform::NO_PRECALC, 240);
    auto b = loaded(same, QLMVPlatform::NO_PRECALC, 240);
    auto c = loaded(other, QLMVPlatform::NO_PRECALC, 240);
    ScriptedEngine scene, colour;
    // No other test here uses these model ids, so an answer found under them was remembered by
    // this one.
    scene.info = LMVAIInfo{2, 64, 1, 0, 1, 4242};
    colour.info = LMVAIInfo{6, 64, 1, 1, 1, 4243};
    Environment::setAiEngine(&scene);
    Environment::setAiEngineAicolor(&colour);

    scene.result = sceneResult(12, 0);
    colour.result = LMVAIResult{65025, 0, 65025, 0, 1, 0};
    EXPECT_EQ(a->detectClass(nullptr, true).classId, 12);
    EXPECT_EQ(a->detectAicolorParams(nullptr, true).dp2_iDeltaR, 0);
    const int sceneRuns = scene.runs, colourRuns = colour.runs;

    // A model that would now answer otherwise shows which answers were remembered.
    scene.result = sceneResult(30, 0);
    colour.result = LMVAIResult{0, 0, 65025, 0, 1, 0};
    EXPECT_EQ(b->detectClass(nullptr, true).classId, 12);
    EXPECT_EQ(b->detectAicolorParams(nullptr, true).dp2_iDeltaR, 0);
    // Equal answers alone could come from another run, so the counters confirm that neither model
    // was called.
    EXPECT_EQ(scene.runs, sceneRuns);
    EXPECT_EQ(colour.runs, colourRuns);

    EXPECT_EQ(c->detectClass(nullptr, true).classId, 30);
    EXPECT_EQ(c->detectAicolorParams(nullptr, true).dp2_iDeltaR, -100);
    // Without the second argument the models run again and their new answers are returned,
    // although older ones are remembered for these pixels.
    EXPECT_EQ(b->detectClass().classId, 30);
    EXPECT_EQ(b->detectAicolorParams().dp2_iDeltaR, -100);
    // The model id is part of what an answer is remembered under. With new ids, the pixels of `a`
    // no longer find the answers stored for the old ones.
    scene.info.modelId = 4244;
    colour.info.modelId = 4245;
    EXPECT_EQ(a->detectClass(nullptr, true).classId, 30);
    EXPECT_EQ(a->detectAicolorParams(nullptr, true).dp2_iDeltaR, -100);
    // With skin-tone detection on the answer is another one.
    Environment::setNeedSkintoneDetection(true);
    scene.result = sceneResult(31, 0);
    EXPECT_EQ(a->detectClass(nullptr, true).classId, 31);
}

TEST_F(Facade, AIColourOffsetsFromTheModelsGains) {
    const std::string path = writePicture(dir, "p.png", 300, 200, qRgb(120, 90, 80));
    auto facade = loaded(path, QLMVPlatform::NO_PRECALC, 240);
    ScriptedEngine colour;
    colour.info = LMVAIInfo{6, 64, 1, 1, 1, 0};
    Environment::setAiEngineAicolor(&colour);
    struct Case {
        int r, b, deltaR, deltaB;
    };
    // 65025 means no change and 0 gives -100. The scale between is not linear: a quarter gives
    // -46, not -75, and double gives 36, not 100. A negative value yields offset 0 instead of
    // running past -100.
    for (const Case c : {Case{65025, 65025, 0, 0}, Case{0, 65025, -100, 0},
                         Case{65025 / 4, 65025 * 2, -46, 36}, Case{-5, 65025, 0, 0}}) {
        SCOPED_TRACE(c.r);
        colour.result = LMVAIResult{c.r, 0, c.b, 0, 1, 0};
        const LMVParams p = facade->detectAicolorParams();
        EXPECT_TRUE(p.dp2_bEnable);
        EXPECT_FLOAT_EQ(p.dp2_fGamma, 1.0f);
        EXPECT_EQ(p.dp2_iDeltaR, c.deltaR);
        EXPECT_EQ(p.dp2_iDeltaG, 0);
        EXPECT_EQ(p.dp2_iDeltaB, c.deltaB);
    }
    // The slot alone is not enough: a model of another kind registered there is ignored, and the
    // returned parameters stay disabled.
    colour.info.kind = 2;
    EXPECT_FALSE(facade->detectAicolorParams().dp2_bEnable);
}

TEST_F(Facade, AutomaticValuesAreFilledOnceIntoTheLayer) {
    QLMVPlatform facade(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
    LMVParams layer;
    QLMVPlatform::initializeDefaultParams(&layer, ProductLine::Kestrum);
    layer.bSkintoneAuto = false;
    layer.iSkintoneStrengthLut = 40;
    layer.iSkintoneStrengthExposure = 30;
    layer.iSkintoneAutoStrength = 50;
    layer.dp2_bEnable = true;
    layer.dp2_bAuto = true;
    layer.dp2_iContrast = 9;
    QLMVAIDetection detection{};
    detection.aiColorValid = true;
    detection.aiColorDeltaR = 12;
    detection.aiColorDeltaB = -7;
    facade.updateLmvParamsForApply(&layer, detection);
    // The strengths are scaled by the automatic strength in percent: 40 * 50 / 100 = 20 and 30 *
    // 50 / 100 = 15.
    EXPECT_EQ(layer.iSkintoneStrengthLut, 20);
    EXPECT_EQ(layer.iSkintoneStrengthExposure, 15);
    EXPECT_EQ(layer.dp2_iDeltaR, 12);
    EXPECT_EQ(layer.dp2_iDeltaB, -7);
    EXPECT_EQ(layer.dp2_iContrast, 0);
    // Clearing this flag is what makes the colour values a one-time fill: the second pass finds it
    // off and keeps 12 instead of taking 50.
    EXPECT_FALSE(layer.dp2_bAuto);
    EXPECT_FALSE(layer.bSkintoneAuto);
    // A second pass only scales the strengths again; the AI colour values stay.
    detection.aiColorDeltaR = 50;
    facade.updateLmvParamsForApply(&layer, detection);
    EXPECT_EQ(layer.dp2_iDeltaR, 12);
    // The strength scaling has no such guard, so 20 becomes 10. Calling this twice on one layer
    // weakens its skin tone each time.
    EXPECT_EQ(layer.iSkintoneStrengthLut, 10);

    // Automatic skin tone asks the library for the class's strengths.
    layer.bSkintoneAuto = true;
    // At 100 percent the scaling changes nothing, so the layer can be compared directly with the
    // library's own numbers.
    layer.iSkintoneAutoStrength = 100;
    detection.skintoneValid = 1;
    detection.skintoneType = 2;
    int lut = -1, exposure = -1;
    facade.GetAutoSkintoneParameters(2, &lut, &exposure);
    facade.updateLmvParamsForApply(&layer, detection);
    EXPECT_EQ(layer.iSkintoneType, 2);
    EXPECT_EQ(layer.iSkintoneStrengthLut, lut);
    EXPECT_EQ(layer.iSkintoneStrengthExposure, exposure);
}

TEST_F(Facade, EveryFileTypeLoadsAtPreviewAndFullSizeAndIsCorrected) {
    using namespace imageread_fixtures;
    const std::string base = dir.path().toStdString() + "/";
    struct Case {
        std::string path;
        int width, height;  // upright full size
    };
    // The fixture files are asserted first, so that a failure to write one is not mistaken for a
    // failure to load it.
    ASSERT_TRUE(writeJpegRGB(base + "a.jpg", 300, 200));
    ASSERT_TRUE(writeTiff(base + "a.tif", 120, 80, 3, 8, PHOTOMETRIC_RGB, gradient(120, 80, 3)));
    ASSERT_TRUE(writeBayerDng(base + "a.dng", 64, 48));
    const Case cases[] = {
        {base + "a.jpg", 300, 200},
        {writePicture(dir, "a.png", 90, 60, 0, true), 90, 60},
        {base + "a.tif", 120, 80},
        // The container turns the picture itself; its EXIF orientation is not applied again.
        {std::string(LMV_TEST_DATA_DIR) + "/images/gradient_64x48.heic", 64, 48},
        {base + "a.dng", 64, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // One limit is above each picture's size and one below. Previews are not enlarged: a 300 x
        // 200 picture gives 300 with 2400, and 40 with 40.
        for (const int previewSize : {2400, 40}) {
            auto facade = loaded(c.path, QLMVPlatform::Modes(), previewSize);
            QImage full, preview, corrected;
            ASSERT_EQ(facade->getImage(full, true, true), 0);
            // The full size must come out the same for both limits, so a small preview does not
            // reduce the picture kept for full-size work.
            EXPECT_EQ(full.size(), QSize(c.width, c.height));
            ASSERT_EQ(facade->getImage(preview, true, false), 0);
            EXPECT_EQ(std::max(preview.width(), preview.height()),
                      std::min(previewSize, std::max(c.width, c.height)));
            QLMVParams params(4);
            LMVDetector detector = QLMVPlatform::defaultDetector();
            // The last argument asks for the full size as well, which is why the corrected picture
            // can be fetched at full size below. The detector is the caller's own and is marked
            // done by the call.
            EXPECT_EQ(facade->applyCorrection(&params, &detector, QLMVAIDetection{}, true), 0);
            EXPECT_TRUE(detector.bDone);
            ASSERT_EQ(facade->getImage(corrected, false, true), 0);
            EXPECT_EQ(corrected.size(), full.size());
        }
    }
}
