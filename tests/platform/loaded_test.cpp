/*
 * Tests how LMVPlatformImpl loads a picture, keeps its original and corrected versions, and
 * corrects them at once or through a queue. A test writes a picture into a temporary directory,
 * loads it, and reads pixels back through image(), comparing sizes, bytes and return codes. The
 * correction tests share the LoadedCorrection fixture, whose start() must run before the platform
 * is used. Queued corrections report through Reports::callback while the test goes on, so those
 * tests wait with eventually() before they judge the result.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "BitmapUtils.h"
#include "LumoraPro.h"
#include "PipelineSeams.h"
#include "imageread_fixtures.h"
#include "loaded_fixtures.h"

using namespace loaded_fixtures;

namespace {

// Here original picks the loaded picture over the corrected one, and full picks the full size over
// the preview. A caller that leaves status out gets the struct even when GetImage fails, so
// failure is checked only where a test passes status.
LMVImageTransfer image(LMVPlatformImpl* p, bool original, bool full, int* status = nullptr) {
    LMVImageTransfer t;
    // Non-zero filler makes fields that GetImage leaves alone visible: a refused request is
    // expected to give zero sizes and a null pointer, which can then only come from GetImage
    // writing them.
    std::memset(&t, 0xAB, sizeof t);
    const int s = p->GetImage(&t, original, full);
    if (status) *status = s;
    return t;
}

// Loads without a parameter stack, unlike LoadedCorrection::start(), which passes one. It gives 0
// for a loaded picture and -1 for a refused one; scale, when given, receives the ratio of preview
// to original size.
int load(LMVPlatformImpl* p, const std::string& path, int previewSize, float* scale = nullptr) {
    return p->LoadImageFromPath(path.c_str(), nullptr, previewSize, scale, nullptr, nullptr,
                                nullptr);
}

// Records the progress reports of queued corrections.
struct Reports {
    // Guards seen, which the correction appends to while the test reads it, and the copy that
    // callback takes of answer.
    std::mutex m;
    std::vector<std::pair<int, int>> seen;
    // Decides what a report returns: true asks the running correction to stop, false lets it go
    // on. Set it before the request is queued.
    std::function<bool(int, int)> answer;
    // Static, so that it fits a plain function pointer; the Reports object travels as the user
    // argument, must match it in type, and has to live as long as reports can arrive.
    static bool callback(int current, int total, void* user) {
        Reports* self = static_cast<Reports*>(user);
        // The answer is copied under the lock and called after it is released. An answer may block
        // for a while, as the gate in the cancellation test does, and saw() and copy() must stay
        // usable meanwhile.
        std::function<bool(int, int)> answer;
        {
            std::lock_guard<std::mutex> lock(self->m);
            self->seen.emplace_back(current, total);
            answer = self->answer;
        }
        // Calling an empty std::function throws, so a missing answer is turned into false, which
        // means carry on.
        return answer ? answer(current, total) : false;
    }
    bool saw(int current, int total) {
        std::lock_guard<std::mutex> lock(m);
        for (auto& p : seen)
            if (p.first == current && p.second == total) return true;
        return false;
    }
    // Hands out a snapshot, so a test can index and loop over it while further reports are still
    // being added to seen.
    std::vector<std::pair<int, int>> copy() {
        std::lock_guard<std::mutex> lock(m);
        return seen;
    }
};

}  // namespace

// The longest side is brought down to the preview size: 600 x 400 at 240 gives a scale of 240 /
// 600 = 0.4, a preview of 240 x 160 and, at 4 bytes per pixel, a stride of 960.
TEST(LoadedImage, ModesDecideWhatIsKeptAndWhetherThePictureIsPrecalculated) {
    QTemporaryDir dir;
    const std::string picture = writePicture(dir, "ramp.png", 600, 400, 0, true);
    // One row per combination of the two platform settings. When fullKept and fullIsPreview are
    // both false, a full-size request must be refused with -1 and an emptied struct.
    struct Case {
        const char* name;
        bool lowResOnly;
        // Modes 0 and 1 both pre-calculate, 1 on the preview; 2 skips the pre-calculation.
        int precalcMode;
        bool fullKept;       // a full-size request answers the 600 x 400 picture
        bool fullIsPreview;  // a full-size request answers the preview
        bool precalculated;
    };
    const Case cases[] = {
        {"default", false, 0, true, false, true},
        {"low resolution only", true, 0, false, true, true},
        {"pre-calculation on the preview", false, 1, false, false, true},
        {"both reduced modes", true, 1, false, true, true},
        {"no pre-calculation", false, 2, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatformPtr p = makePlatform(c.lowResOnly, c.precalcMode);
        float scale = 0;
        ASSERT_EQ(load(p.get(), picture, 240, &scale), 0);
        EXPECT_FLOAT_EQ(scale, 0.4f);
        const LMVImageTransfer preview = image(p.get(), true, false);
        EXPECT_EQ(preview.width, 240);
        EXPECT_EQ(preview.height, 160);
        EXPECT_EQ(preview.stride, 960);
        EXPECT_EQ(preview.bytesPerPixel, 4);
        EXPECT_TRUE(preview.hasAlpha);
        EXPECT_FALSE(preview.isBGR);
        // The channels are interleaved, so the second plane pointer is not a separate buffer but
        // the second byte of the first pixel.
        EXPECT_EQ(preview.data[1], preview.data[0] + 1);
        int status = 0;
        const LMVImageTransfer full = image(p.get(), true, true, &status);
        if (c.fullKept) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(full.width, 600);
            EXPECT_EQ(full.height, 400);
        } else if (c.fullIsPreview) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(full.width, 240);
        } else {
            EXPECT_EQ(status, -1);
            EXPECT_EQ(full.width, 0);
            EXPECT_EQ(full.height, 0);
            EXPECT_EQ(full.stride, 0);
            EXPECT_EQ(full.data[0], nullptr);
        }
        // The reported size is that of the file, so it must stay 600 x 400 even in the modes that
        // hold no more than the preview.
        int w = 0, h = 0;
        EXPECT_EQ(p->GetImageProperties(nullptr, nullptr, nullptr, &w, &h, nullptr, nullptr,
                                        nullptr, nullptr, nullptr),
                  0);
        EXPECT_EQ(w, 600);
        EXPECT_EQ(h, 400);
        EXPECT_EQ(p->loadedImage()->hasPrecalc(), c.precalculated);
        std::string fingerprint;
        ASSERT_EQ(p->GetImageFingerprint(&fingerprint), 0);
        EXPECT_EQ(fingerprint.size(), 32u);
        // Compares two booleans: the fingerprint is 32 zeros exactly when nothing was
        // pre-calculated, and the call still returns 0 in that case.
        EXPECT_EQ(fingerprint == std::string(32, '0'), !c.precalculated);
    }
}

// Orientation 6 is a quarter turn, so the stored 600 x 400 becomes 400 x 600. The scale still
// follows the longest side, 240 / 600 = 0.4, which makes the preview 160 x 240.
TEST(LoadedImage, OrientationTurnsTheFullImageAndSmallPicturesAreNotEnlarged) {
    QTemporaryDir dir;
    const std::string turned = dir.filePath("turned.jpg").toStdString();
    ASSERT_TRUE(imageread_fixtures::writeJpegRGB(turned, 600, 400));
    imageread_fixtures::addExif(turned, {{"Exif.Image.Orientation", "6"},
                                         {"Exif.Photo.ISOSpeedRatings", "400"},
                                         {"Exif.Image.Make", "Maker"},
                                         {"Exif.Image.Model", "Test camera"}});
    PlatformPtr p = makePlatform(false, 2);
    float scale = 0;
    ASSERT_EQ(load(p.get(), turned, 240, &scale), 0);
    EXPECT_FLOAT_EQ(scale, 0.4f);
    const LMVImageTransfer preview = image(p.get(), true, false);
    EXPECT_EQ(preview.width, 160);
    EXPECT_EQ(preview.height, 240);
    int w = 0, h = 0, iso = 0;
    std::string camera;
    ASSERT_EQ(p->GetImageProperties(nullptr, &camera, nullptr, &w, &h, &iso, nullptr, nullptr,
                                    nullptr, nullptr),
              0);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(iso, 400);
    // Looks for the model inside the text, because the camera string may carry more than the model
    // alone.
    EXPECT_NE(camera.find("Test camera"), std::string::npos) << camera;

    // The longest side, 100, is already below the preview size of 240, so the scale stops at 1.0
    // and the preview keeps its width of 100. Loading on the same platform also shows that the new
    // picture replaces the turned one.
    const std::string small = writePicture(dir, "small.png", 100, 50, qRgb(1, 2, 3));
    ASSERT_EQ(load(p.get(), small, 240, &scale), 0);
    EXPECT_FLOAT_EQ(scale, 1.0f);
    EXPECT_EQ(image(p.get(), true, false).width, 100);
}

// The full-size picture a load keeps is the file's picture decoded and turned upright: taken as
// decoded when it is upright 8-bit RGBA, converted otherwise; full and reduced platforms alike
// keep the same preview.
TEST(LoadedImage, TheFullPictureIsTheDecodedPictureTurnedUpright) {
    QTemporaryDir dir;
    const std::string upright = dir.filePath("upright.jpg").toStdString();
    const std::string turned = dir.filePath("turned.jpg").toStdString();
    ASSERT_TRUE(imageread_fixtures::writeJpegRGB(upright, 300, 200));
    ASSERT_TRUE(imageread_fixtures::writeJpegRGB(turned, 300, 200));
    imageread_fixtures::addExif(turned, {{"Exif.Image.Orientation", "6"}});
    const std::string png = writePicture(dir, "ramp.png", 250, 170, qRgb(0, 0, 0), true);
    for (const std::string& path : {upright, turned, png}) {
        SCOPED_TRACE(path);
        int orientation = 1;
        std::unique_ptr<BitmapImageRep> decoded =
            BitmapUtils::sRGBA8imageFromFileName(path, nullptr, &orientation, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(decoded);
        // The target size equals the decoded picture's own longest side, so this call turns
        // without resizing: a 300 x 200 picture with orientation 6 comes out as 200 x 300. That
        // makes it a reference for the kept full picture.
        const std::unique_ptr<BitmapImageRep> expected = BitmapUtils::scaledImageRep(
            *decoded, orientation, std::max(decoded->pixelsWide(), decoded->pixelsHigh()), 8,
            kDeviceRGBColorSpace);
        ASSERT_TRUE(expected);
        PlatformPtr p = makePlatform(false, 0);
        ASSERT_EQ(load(p.get(), path, 120), 0);
        const LMVImageTransfer full = image(p.get(), true, true);
        // These are assertions rather than expectations because memcmp below reads stride * height
        // bytes from both buffers; with differing sizes it would run past the smaller one.
        ASSERT_EQ(full.width, expected->pixelsWide());
        ASSERT_EQ(full.height, expected->pixelsHigh());
        ASSERT_EQ(full.stride, expected->bytesPerRow());
        EXPECT_EQ(std::memcmp(full.data[0], expected->bitmapData(),
                              size_t(full.stride) * size_t(full.height)),
                  0);
        const LMVImageTransfer preview = image(p.get(), true, false);
        const size_t previewBytes = size_t(preview.stride) * size_t(preview.height);
        // The bytes are copied out now, since the pointer in the transfer leads to platform memory
        // and the comparison after the corrections needs the values from before them.
        const std::vector<uint8_t> previewBefore(preview.data[0], preview.data[0] + previewBytes);
        PlatformPtr reduced = makePlatform(true, 0);
        ASSERT_EQ(load(reduced.get(), path, 120), 0);
        const LMVImageTransfer reducedPreview = image(reduced.get(), true, false);
        ASSERT_EQ(reducedPreview.height, preview.height);
        ASSERT_EQ(reducedPreview.stride, preview.stride);
        EXPECT_EQ(std::memcmp(reducedPreview.data[0], preview.data[0], previewBytes), 0);

        // The kept pictures are the decoded ones themselves, never the buffers corrections
        // write to: after corrections they still hold the decoded pixels.
        QLMVParams params(4);
        LMVParamsStack stack{};
        plainStack(params, &stack);
        params.params[0].contrast = 1.0f;
        // Edits to params reach the corrections only through this call; until then the stack still
        // holds the plain values.
        params.ToLMVParamsStack(&stack);
        for (LMVPlatformImpl* platform : {p.get(), reduced.get()}) {
            LMVDetector detector;
            std::memset(&detector, 0, sizeof detector);
            ASSERT_EQ(platform->ApplyCorrection(&stack, &detector, false), 0);
            // Only the full platform gets a full-size correction. On the reduced one such a
            // request means the preview again, and with an unchanged stack that returns -1.
            if (platform == p.get())
                ASSERT_EQ(platform->ApplyCorrection(&stack, &detector, true), 0);
            const LMVImageTransfer kept = image(platform, true, false);
            // The address is compared as well as the content, so a correction that wrote into the
            // kept buffer would be noticed even if it changed no pixel.
            EXPECT_NE(image(platform, false, false).data[0], kept.data[0]);
            EXPECT_EQ(std::memcmp(kept.data[0], previewBefore.data(), previewBytes), 0);
        }
        const LMVImageTransfer keptFull = image(p.get(), true, true);
        EXPECT_NE(image(p.get(), false, true).data[0], keptFull.data[0]);
        EXPECT_EQ(std::memcmp(keptFull.data[0], expected->bitmapData(),
                              size_t(full.stride) * size_t(full.height)),
                  0);
    }
}

TEST(LoadedImage, BadFilesAreRefusedAndDropThePreviousPicture) {
    QTemporaryDir dir;
    const std::string good = writePicture(dir, "good.png", 64, 48, qRgb(50, 60, 70));
    const std::string base = dir.path().toStdString() + "/";
    imageread_fixtures::writeBytes(base + "empty.jpg", "");
    imageread_fixtures::writeBytes(base + "text.jpg", "this is not a picture\n");
    ASSERT_TRUE(imageread_fixtures::writeJpegRGB(base + "whole.jpg", 300, 200));
    const std::string whole = imageread_fixtures::readBytes(base + "whole.jpg");
    // A third of a valid file still has a readable start, so the refusal has to come from the
    // missing picture data, not from an unknown format.
    imageread_fixtures::writeBytes(base + "truncated.jpg", whole.substr(0, whole.size() / 3));
    // The header promises 100000 x 100000 pixels, about 40 GB at 4 bytes each, with no pixel data
    // behind it. The load has to refuse it like the other bad files.
    imageread_fixtures::writeBytes(base + "huge.png",
                                   imageread_fixtures::pngHeaderOnly(100000, 100000));
    // A colour palette is refused although the file itself is well formed; greyscale pictures, by
    // contrast, are accepted in the test below.
    QImage palette(32, 32, QImage::Format_Indexed8);
    palette.setColorCount(2);
    palette.setColor(0, qRgb(0, 0, 0));
    palette.setColor(1, qRgb(255, 0, 0));
    palette.fill(1);
    ASSERT_TRUE(palette.save(QString::fromStdString(base + "palette.bmp"), "BMP"));
    imageread_fixtures::writeBytes(base + "unknown.xyz", std::string(256, '\x42'));
    PlatformPtr p = makePlatform(false, 2);
    for (const char* name : {"empty.jpg", "text.jpg", "truncated.jpg", "huge.png", "palette.bmp",
                             "unknown.xyz", "missing.png"}) {
        SCOPED_TRACE(name);
        // A good picture is loaded before every bad one, so that the -1 from GetImage afterwards
        // proves the bad load dropped it. Without this, the platform would already be empty from
        // the second name on.
        ASSERT_EQ(load(p.get(), good, 32), 0);
        EXPECT_EQ(load(p.get(), base + name, 32), -1);
        int status = 0;
        image(p.get(), true, false, &status);
        EXPECT_EQ(status, -1);
        int w = 1, h = 1;
        EXPECT_EQ(p->GetImageProperties(nullptr, nullptr, nullptr, &w, &h, nullptr, nullptr,
                                        nullptr, nullptr, nullptr),
                  -1);
    }
}

// Greyscale and CMYK pictures load as ordinary photographs.
TEST(LoadedImage, GreyAndCmykPicturesLoad) {
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString() + "/";
    QImage grey(32, 32, QImage::Format_Grayscale8);
    grey.fill(128);
    ASSERT_TRUE(grey.save(QString::fromStdString(base + "grey.png")));
    // Four components per pixel, so the buffer holds 16 * 16 * 4 = 1024 samples, all of value 100.
    ASSERT_TRUE(imageread_fixtures::writeJpeg(base + "cmyk.jpg", 16, 16, 4, JCS_CMYK,
                                              std::vector<uint8_t>(16 * 16 * 4, 100)));
    PlatformPtr p = makePlatform(false, 2);
    for (const char* name : {"grey.png", "cmyk.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(load(p.get(), base + name, 32), 0);
        int w = 0, h = 0;
        EXPECT_EQ(p->GetImageProperties(nullptr, nullptr, nullptr, &w, &h, nullptr, nullptr,
                                        nullptr, nullptr, nullptr),
                  0);
        EXPECT_GT(w, 0);
    }
}

// A loaded 320 x 200 ramp (preview 160) and a plain 4-layer stack.
class LoadedCorrection : public ::testing::Test {
protected:
    // Called from the test bodies instead of SetUp(), so a test can choose lowResOnly and change
    // params first.
    void start(bool lowResOnly = false) {
        ASSERT_TRUE(dir.isValid());
        picture = writePicture(dir, "ramp.png", 320, 200, 0, true);
        p = makePlatform(lowResOnly);
        plainStack(params, &stack);
        ASSERT_EQ(
            p->LoadImageFromPath(picture.c_str(), &stack, 160, nullptr, nullptr, nullptr, nullptr),
            0);
    }
    // Members are destroyed in reverse order, so the directory, declared first, goes last and the
    // picture file outlasts the platform that loaded it.
    QTemporaryDir dir;
    std::string picture;
    PlatformPtr p;
    QLMVParams params{4};
    LMVParamsStack stack{};
};

// A return of -1 has two meanings in these tests: a failure, or, as here, an unchanged stack with
// nothing to do. The detector tells more: bDone is set again even on the skipped run, and the
// caller's isDarkSkin and sceneLabel survive both.
TEST_F(LoadedCorrection, SynchronousCorrectionFillsTheDetectorAndSkipsAnUnchangedStack) {
    start();
    LMVDetector detector;
    std::memset(&detector, 0, sizeof detector);
    detector.isDarkSkin = true;
    detector.sceneLabel = 42;
    EXPECT_EQ(p->ApplyCorrection(&stack, &detector, false), 0);
    EXPECT_TRUE(detector.bDone);
    EXPECT_TRUE(detector.isDarkSkin);
    EXPECT_EQ(detector.sceneLabel, 42);
    // The same stack again without face beautification: nothing to do, detector kept.
    LMVDetector again = detector;
    again.bDone = false;
    EXPECT_EQ(p->ApplyCorrection(&stack, &again, false), -1);
    EXPECT_TRUE(again.bDone);
    EXPECT_EQ(again.sceneLabel, 42);
    // Background detection forces the correction.
    again.bDoBGDetection = true;
    EXPECT_EQ(p->ApplyCorrection(&stack, &again, false), 0);
    // The full-size picture is corrected on request.
    EXPECT_EQ(p->ApplyCorrection(&stack, &detector, true), 0);
}

TEST_F(LoadedCorrection, QueuedCorrectionReportsFromZeroToTotal) {
    start();
    Reports reports;
    ASSERT_EQ(p->ApplyCorrectionFullAsync(&stack, Reports::callback, &reports, nullptr), 0);
    // The report 11 of 11 marks a successful end. Waiting for it keeps the checks below from
    // reading a half-finished list.
    ASSERT_TRUE(eventually([&] { return reports.saw(11, 11); }));
    const auto seen = reports.copy();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(0, 11));
    EXPECT_EQ(seen[1], std::make_pair(1, 11));
    // Progress may repeat a value but never goes back.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].first, seen[i - 1].first);
    EXPECT_TRUE(p->loadedImage()->lastDetector().bDone);
    // A synchronous correction never reports to the stored callback.
    const size_t before = reports.copy().size();
    // Without a changed value the synchronous call would be skipped as unchanged, and the
    // unchanged number of reports would prove nothing.
    params.params[0].contrast = 0.25f;
    params.ToLMVParamsStack(&stack);
    LMVDetector detector;
    std::memset(&detector, 0, sizeof detector);
    EXPECT_EQ(p->ApplyCorrection(&stack, &detector, false), 0);
    EXPECT_EQ(reports.copy().size(), before);
}

TEST_F(LoadedCorrection, NewerRequestCancelsTheRunningOneWhichReportsToTheNewestCallback) {
    start();
    std::mutex gateMutex;
    std::condition_variable gate;
    bool entered = false, open = false;
    Reports first, second;
    // Holds the first run inside its first report until the test opens the gate. It then returns
    // false, so the run's end must come from the newer request, not from this answer.
    first.answer = [&](int, int) {
        std::unique_lock<std::mutex> lock(gateMutex);
        entered = true;
        gate.notify_all();
        gate.wait(lock, [&] { return open; });
        return false;
    };
    ASSERT_EQ(p->ApplyCorrectionFullAsync(&stack, Reports::callback, &first, nullptr), 0);
    {
        // The second request may be queued only once the first run has really begun; otherwise it
        // could take its place before any report, and the count of one for the first would not
        // hold.
        std::unique_lock<std::mutex> lock(gateMutex);
        gate.wait(lock, [&] { return entered; });
    }
    params.params[0].contrast = 0.75f;
    params.ToLMVParamsStack(&stack);
    ASSERT_EQ(p->ApplyCorrectionFullAsync(&stack, Reports::callback, &second, nullptr), 0);
    {
        // The gate opens after the second request is in the queue, so the first run finds itself
        // outdated as soon as its report returns.
        std::lock_guard<std::mutex> lock(gateMutex);
        open = true;
        gate.notify_all();
    }
    ASSERT_TRUE(eventually([&] { return second.saw(11, 11); }));
    // The first run was cancelled during its first report and stopped there.
    EXPECT_EQ(first.copy().size(), 1u);
    const auto seen = second.copy();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(0, 11));
    EXPECT_EQ(seen[1], std::make_pair(1, 11));
    // Exactly one 11 of 11 may arrive; a second would mean that two runs had gone to the end.
    int finals = 0;
    for (auto& r : seen) finals += r == std::make_pair(11, 11);
    EXPECT_EQ(finals, 1);
}

TEST_F(LoadedCorrection, CorrectionStoppedInsideThePipelineIsNotRecordedAsApplied) {
    start();
    Reports stopping;
    // Reports 0 and 1 let the run pass its start, and the report of 2 stops it. That is why at
    // least three reports are awaited below.
    stopping.answer = [](int current, int) { return current >= 2; };
    ASSERT_EQ(p->ApplyCorrectionFullAsync(&stack, Reports::callback, &stopping, nullptr), 0);
    ASSERT_TRUE(eventually([&] { return stopping.copy().size() >= 3; }));
    // Draining the queue makes sure that no late report can arrive after the check that 11 of 11
    // is absent.
    p->loadedImage()->cancelAndWaitFullProcessingQueue();
    EXPECT_FALSE(stopping.saw(11, 11));
    // The same stack runs again in full: the stopped run was not taken as done.
    Reports full;
    ASSERT_EQ(p->ApplyCorrectionFullAsync(&stack, Reports::callback, &full, nullptr), 0);
    // A failed run ends with 12 of 11, so waiting for either ending lets a failure show at once in
    // the two checks below rather than as a timeout.
    ASSERT_TRUE(eventually([&] { return full.saw(11, 11) || full.saw(12, 11); }));
    EXPECT_TRUE(full.saw(11, 11));
    EXPECT_FALSE(full.saw(12, 11));
}

// Makes the last stage of every run fail while it lives.
struct FailingLastStage {
    // The hook is shared by the whole process, so the earlier one is remembered here and put back
    // by the destructor. Runs that should fail must end before that happens.
    FailingLastStage() : before(pipelineSeams().stageEnded) {
        // The hook is a plain function pointer, so the lambda can capture nothing. It replaces the
        // result of one stage and passes the others through unchanged.
        pipelineSeams().stageEnded = [](const char* stage, StageResult result) {
            return std::strcmp(stage, "finishing looks") == 0
                       ? StageResult::failure(stage, StageResult::Source::Library, LMV_ERR_ENGINE)
                       : result;
        };
    }
    ~FailingLastStage() { pipelineSeams().stageEnded = before; }
    StageResult (*before)(const char*, StageResult);
};

TEST_F(LoadedCorrection, AFailedCorrectionLeavesTheOriginalAndSaysWhy) {
    start();
    // A correction that changes the picture: finishing exposure.
    params.params[0].bGroupFinishing = true;
    // The exposure change makes a corrected picture differ from the original. With a plain stack
    // the two could match even after a success, and pictureIsOriginal() could not tell failure
    // from success.
    params.params[0].bFinishExposure = true;
    params.params[0].iFinishExposure = 40;
    params.ToLMVParamsStack(&stack);
    LMVDetector detector;
    std::memset(&detector, 0, sizeof detector);
    // Height and stride are compared first; the short circuit keeps memcmp from running over
    // buffers of different sizes.
    const auto pictureIsOriginal = [&](bool full) {
        LMVImageTransfer corrected{}, original{};
        EXPECT_EQ(p->GetImage(&corrected, false, full), 0);
        EXPECT_EQ(p->GetImage(&original, true, full), 0);
        return corrected.height == original.height && corrected.stride == original.stride &&
               std::memcmp(corrected.data[0], original.data[0],
                           size_t(original.stride) * size_t(original.height)) == 0;
    };
    const std::string expected =
        std::string("finishing looks: ") + lmvResultText(LMV_ERR_ENGINE) + " (library code -2)";
    {
        FailingLastStage failing;
        EXPECT_EQ(p->ApplyCorrection(&stack, &detector, false), -1);
        EXPECT_EQ(p->GetCorrectionError(false), expected);
        EXPECT_TRUE(pictureIsOriginal(false));
        // The queued full-size correction fails the same way and its caller hears the end.
        Reports reports;
        ASSERT_EQ(p->ApplyCorrectionFullAsync(&stack, Reports::callback, &reports, nullptr), 0);
        // One past the total, 12 of 11, is how a queued correction tells its caller that it ended
        // in failure.
        ASSERT_TRUE(eventually([&] { return reports.saw(12, 11); }));
        EXPECT_FALSE(reports.saw(11, 11));
        // The error text is kept for each size: false asks about the preview, true about the full
        // picture.
        EXPECT_EQ(p->GetCorrectionError(true), expected);
        EXPECT_TRUE(pictureIsOriginal(true));
    }
    // The failed run was not recorded as applied: the same stack runs again and corrects.
    EXPECT_EQ(p->ApplyCorrection(&stack, &detector, false), 0);
    // A success clears the earlier error text of that size.
    EXPECT_EQ(p->GetCorrectionError(false), "");
    EXPECT_FALSE(pictureIsOriginal(false));
}

TEST_F(LoadedCorrection, LoadingWhileACorrectionIsQueuedDoesNotDeadlock) {
    start(true);  // low resolution: corrections hold the reload mutex
    Reports reports;
    for (int i = 0; i < 5; ++i) {
        // Contrast runs from 0.1 to 0.5, so each request differs from the one before and none is
        // skipped as unchanged. Each load then meets a correction that may still be waiting or
        // running; a deadlock would show as a hang, not as a failed check.
        params.params[0].contrast = 0.1f * float(i + 1);
        params.ToLMVParamsStack(&stack);
        ASSERT_EQ(p->ApplyCorrectionFullAsync(&stack, Reports::callback, &reports, nullptr), 0);
        ASSERT_EQ(load(p.get(), picture, 160), 0);
    }
    EXPECT_EQ(p->toLowRes(), 0);
}

TEST_F(LoadedCorrection, LowResolutionCorrectionWithBackgroundMaskReadsItsOwnPicture) {
    // The correction holds the reload mutex; the background mask reads the picture through the
    // platform from inside it.
    params.params[0].bgm_bEnable = true;
    start(true);
    LMVDetector detector;
    std::memset(&detector, 0, sizeof detector);
    EXPECT_EQ(p->ApplyCorrection(&stack, &detector, false), 0);
    EXPECT_EQ(p->ApplyCorrection(&stack, &detector, true), -1);  // unchanged: the preview again
}

TEST(LoadedImage, BuffersHandedOutAreFreedByReleaseAndCustomMasksAreCopies) {
    QTemporaryDir dir;
    const std::string picture = dir.filePath("t.jpg").toStdString();
    ASSERT_TRUE(imageread_fixtures::writeJpegRGB(picture, 300, 200));
    PlatformPtr p = makePlatform();
    LMVImageTransfer kept, released, stranger;
    std::memset(&kept, 0, sizeof kept);
    std::memset(&released, 0, sizeof released);
    std::memset(&stranger, 0, sizeof stranger);
    int orientation = 1;
    ASSERT_EQ(p->CreateThumbnail(picture.c_str(), 100, &kept, &orientation, nullptr), 0);
    EXPECT_EQ(kept.width, 100);
    // 200 * 100 / 300 is 66.7, so either way of rounding is accepted.
    EXPECT_NEAR(kept.height, 67, 1);
    ASSERT_EQ(p->CreateThumbnail(picture.c_str(), 50, &released, &orientation, nullptr), 0);
    EXPECT_EQ(p->ReleaseThumbnail(&released), 0);
    EXPECT_EQ(released.data[0], nullptr);
    EXPECT_EQ(p->ReleaseThumbnail(&stranger), 0);  // never handed out: nothing happens
    EXPECT_EQ(
        p->CreateThumbnail((picture + ".missing").c_str(), 50, &stranger, &orientation, nullptr),
        -1);
    EXPECT_EQ(p->GetFinishingLut(nullptr, nullptr, 0, 0, 0, 0), -1);

    std::vector<uint8_t> maskPixels(16 * 8, 200);
    // A single plane 16 wide and 8 high, with a stride of 16 and 1 byte per pixel; the other two
    // plane pointers stay null.
    LMVImageTransfer mask{0, 16, 8, 16, 1, false, false, {maskPixels.data(), nullptr, nullptr}};
    LMVImageTransfer none{};
    p->setCustomMask(mask, none);
    // Overwrites the source in place, since assigning the same size keeps the storage. Reading 200
    // back later proves that setCustomMask took a copy.
    maskPixels.assign(maskPixels.size(), 0);
    LMVImageTransfer out{};
    // 8 x 16 holds as many pixels as 16 x 8 but is refused, so both sides must match, not just the
    // byte count.
    EXPECT_FALSE(p->getCustomMask(&out, 8, 16));
    EXPECT_EQ(out.data[0], nullptr);
    ASSERT_TRUE(p->getCustomMask(&out, 16, 8));
    EXPECT_EQ(out.data[0][5], 200);
    EXPECT_EQ(out.data[1], nullptr);  // a single-plane mask keeps its missing planes null
    EXPECT_EQ(out.data[2], nullptr);
    // Release frees the thumbnail still handed out and the custom mask (checked by the leak
    // detector of the sanitizer build).
}

TEST(LoadedImage, DroppingToLowResolutionServesThePreviewForFullSizeRequests) {
    QTemporaryDir dir;
    const std::string picture = writePicture(dir, "ramp.png", 320, 200, 0, true);
    PlatformPtr p = makePlatform();
    ASSERT_EQ(load(p.get(), picture, 160), 0);
    EXPECT_EQ(image(p.get(), true, true).width, 320);
    EXPECT_EQ(p->toLowRes(), 0);
    EXPECT_TRUE(p->isLowRes());
    // After the drop a full-size request is not refused but answered with the 160 wide preview,
    // while the properties still give the file's 320.
    EXPECT_EQ(image(p.get(), true, true).width, 160);
    int w = 0, h = 0;
    EXPECT_EQ(p->GetImageProperties(nullptr, nullptr, nullptr, &w, &h, nullptr, nullptr, nullptr,
                                    nullptr, nullptr),
              0);
    EXPECT_EQ(w, 320);
}

TEST(LoadedImage, OnTheMainThreadThePrecalculationIsQueuedAndReadersWaitForIt) {
    // QCoreApplication keeps referring to argc and argv, so they are locals declared before it and
    // outlive it. The platform is declared later still and is therefore gone before the
    // application object.
    int argc = 1;
    char name[] = "test_platform";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string picture = writePicture(dir, "ramp.png", 320, 200, 0, true);
    PlatformPtr p = makePlatform();
    ASSERT_EQ(load(p.get(), picture, 160), 0);
    // The load may return while the pre-calculation is still queued. This reader and the
    // fingerprint below have to wait for it, so neither may see a null pointer or the all-zero
    // value.
    ASSERT_NE(p->loadedImage()->getPrecalcParams(), nullptr);
    std::string fingerprint;
    ASSERT_EQ(p->GetImageFingerprint(&fingerprint), 0);
    EXPECT_NE(fingerprint, std::string(32, '0'));
    QLMVParams params(4);
    LMVParamsStack stack;
    plainStack(params, &stack);
    LMVDetector detector{};
    EXPECT_EQ(p->ApplyCorrection(&stack, &detector, false), 0);
}
