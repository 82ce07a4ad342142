/*
 * Drives the image loader on real picture files: display loads, preview corrections,
 * full-resolution upgrades, reloads, unloads, sidecars and a memory budget. The fixture writes
 * pictures into a temporary folder and opens them as documents. A test asks the loader for work
 * and runs the event loop until the returned futures settle, since the work passes between pool
 * threads and the main thread. To force an order of events, tests cut the shared pool to one
 * thread and hold it with a latch. The pool and several switches belong to the whole process, so
 * their state must not leak into the next test.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QUndoStack>
#include <atomic>
#include <cstring>
#include <vector>

#include "Environment.h"
#include "ExecutorTask.h"
#include "ImageLoader.h"
#include "LMVPlatformImpl.h"
#include "LMVPlatformMac.h"
#include "LumoraPro.h"
#include "MemoryBudget.h"
#include "PipelineSeams.h"
#include "PrecalcParams.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "SidecarManager.h"
#include "documents_support.h"

using docs_test::processQueued;
using docs_test::waitForPool;
using docs_test::waitUntil;

namespace {

// Log lines of the loader, captured while a test runs.
struct LogCapture {
    LogCapture() {
        lines().clear();
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                // Pool threads log too, so the list is filled under the lock. Captured lines are
                // not passed on to the previous handler.
                QMutexLocker lock(&mutex());
                lines().push_back({type, text});
            });
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
    // Matches by type and by the start of the line, so a caller can leave out a changing end such
    // as an error code.
    int count(QtMsgType type, const QString& start) const {
        QMutexLocker lock(&mutex());
        int n = 0;
        for (const auto& line : lines())
            if (line.first == type && line.second.startsWith(start)) ++n;
        return n;
    }
    // A Qt message handler is a plain function and cannot carry a pointer to the capture, so the
    // lines are static. The constructor therefore clears what an earlier capture left, and two
    // captures must not overlap.
    static std::vector<std::pair<QtMsgType, QString>>& lines() {
        static std::vector<std::pair<QtMsgType, QString>> all;
        return all;
    }
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    QtMessageHandler previous;
};

// Fills every thread of the shared pool until released, so decodes and corrections queue.
struct GlobalPoolLatch {
    GlobalPoolLatch() {
        QThreadPool* pool = QThreadPool::globalInstance();
        // One task for each thread the pool may have at this moment. A test that wants a single
        // thread must lower the maximum before it makes the latch.
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            tasks.push_back(ExecutorTask<void>::run(100000, [this] {
                started.release();
                gate.acquire();
            }));
        // Returns only when all the tasks are running. Without this wait a thread could still be
        // free and take the work that is meant to queue.
        started.acquire(pool->maxThreadCount());
    }
    // The semaphores must outlive the tasks that wait on them.
    ~GlobalPoolLatch() {
        release();
        for (QFuture<void>& task : tasks) task.waitForFinished();
    }
    // Opens the gate once for each task. The flag lets a test release early, because the
    // destructor calls this again and must not add permits a second time.
    void release() {
        if (!released) gate.release(int(tasks.size()));
        released = true;
    }
    std::vector<QFuture<void>> tasks;
    QSemaphore started, gate;
    bool released = false;
};

// Red grows with x and green with y while blue stays at 90, so neighbouring regions differ. In a
// picture 480 wide, x = 240 gives red 240 * 255 / 480 = 127.
QImage rampPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 90));
    return image;
}

bool writeTiff(const QString& path, const QImage& picture) {
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t) return false;
    // Three bytes for each pixel in one plane, as the tags below declare; the scan lines are
    // handed to the library as they are.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    // TIFFSetField takes variable arguments and reads them by the type the tag expects, so the
    // casts to exact widths are needed.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(rgb.width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(rgb.height()));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    // The whole picture is one strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(rgb.height()));
    bool ok = true;
    // Stops at the first line that fails. The file is closed either way, and the caller gets
    // false.
    for (int y = 0; y < rgb.height() && ok; ++y)
        ok = TIFFWriteScanline(t, const_cast<uchar*>(rgb.constScanLine(y)), uint32_t(y)) >= 0;
    TIFFClose(t);
    return ok;
}

// Gives each test its own folder and preset manager. The documents made by open() point to that
// manager, so work on them must have ended before the fixture goes.
class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        docs_test::app();
        ASSERT_TRUE(dir.isValid());
        Environment::setBinDirectory(LMV_LIB_DIR);
        // Tests cut the shared pool down to one thread, and TearDown puts this number back.
        savedThreads = QThreadPool::globalInstance()->maxThreadCount();
    }
    void TearDown() override {
        // The pool is drained first and the queued calls it left are delivered after that, while
        // the folder and the presets still exist.
        QThreadPool::globalInstance()->waitForDone();
        processQueued();
        QThreadPool::globalInstance()->setMaxThreadCount(savedThreads);
    }

    // The ending picks the writer: TIFF goes through libtiff, and the others through QImage, which
    // takes the format from the ending as well.
    QString picture(const QString& name, int w = 480, int h = 320) {
        const QString path = dir.filePath(name);
        const QImage image = rampPicture(w, h);
        if (name.endsWith(".tif"))
            EXPECT_TRUE(writeTiff(path, image));
        else
            EXPECT_TRUE(image.save(path));
        return path;
    }
    // Writes the bytes as they are, for files that need not be pictures. The file is closed when
    // the QFile goes out of scope on return.
    QString bytes(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    SharedLmvImage open(const QString& path) {
        SharedLmvImage image(new LmvImage(path));
        image->setPresetManager(&presets);
        return image;
    }
    static bool settled(const QFuture<void>& f) { return f.isFinished(); }
    // All three conditions are needed: a file that cannot be read ends its load finished and not
    // cancelled, and only the status tells that no picture came of it.
    static bool showed(ImageLoader& loader, const SharedLmvImage& image) {
        const QFuture<void> shown = loader.loadForDisplay(image);
        return waitUntil([&] { return shown.isFinished(); }) && !shown.isCanceled() &&
               image->loadStatus() == LmvImage::Synced;
    }

    // On a loader with a budget of 4 MB, first.png shown and second.jpg opened beside it: a
    // 480 x 320 picture takes about 1.8 MB once loaded and 3.1 MB while it loads, so the
    // second does not fit beside the first.
    struct TwoPhotos {
        std::shared_ptr<MemoryBudget> budget;
        SharedLmvImage first, second;
    };
    // The first photograph keeps about 1.8 MB and the second wants about 3.1 MB to load, together
    // 4.9 MB against a limit of 4. The expectation inside does not stop the caller, which has to
    // check HasFailure() itself.
    TwoPhotos showFirstOfTwo(ImageLoader& loader) {
        TwoPhotos two{std::make_shared<MemoryBudget>(qint64(4) << 20), open(picture("first.png")),
                      open(picture("second.jpg"))};
        // Set before the first load, so that the memory of that load is already counted.
        loader.setMemoryBudget(two.budget);
        // A photograph with a shown status is served, while one still hidden is only preloaded and
        // may be declined.
        two.first->setVisibilityStatus(LmvImage::ShownLoading);
        EXPECT_TRUE(showed(loader, two.first));
        return two;
    }

    QTemporaryDir dir;
    PresetManager presets;
    int savedThreads = 1;
};

TEST_F(Loader, DisplayLoadOfEachFormatEndsCorrectedWithAThumbnail) {
    for (const QString name : {"a.jpg", "b.png", "c.tif"}) {
        ImageLoader loader(true);
        SharedLmvImage image = open(picture(name));
        QFuture<void> shown = loader.loadForDisplay(image);
        // Asked again before the first load has ended, the loader returns the same future and
        // starts no second decode.
        EXPECT_EQ(loader.loadForDisplay(image), shown) << "a second request joins the first";
        ASSERT_TRUE(waitUntil([&] { return settled(shown); })) << name.toStdString();
        EXPECT_FALSE(shown.isCanceled());
        EXPECT_EQ(image->loadStatus(), LmvImage::Synced) << name.toStdString();
        // Only the two preview pictures are made. The full size is known from the file, but its
        // pictures wait until somebody wishes for them.
        EXPECT_EQ(image->availableImages(), LmvImage::LowResOriginal | LmvImage::LowResCorrected);
        EXPECT_FALSE(image->image(LmvImage::LowResCorrected).isNull());
        EXPECT_EQ(image->sizeFullRes(), QSize(480, 320));
        QPixmap thumb;
        // The pixmap cache is keyed by the path in native separators.
        EXPECT_TRUE(QPixmapCache::find(QDir::toNativeSeparators(image->filePath()), &thumb));
        EXPECT_TRUE(loader.isDisplayed(image));
        EXPECT_NE(image->imageModel(), nullptr);
        EXPECT_NE(image->sfbFacesModel(), nullptr);
    }
}

TEST_F(Loader, APreviewWhoseCorrectionFailsIsTheOriginalAndTheDocumentSaysWhy) {
    PipelineSeams& seams = pipelineSeams();
    StageResult (*const before)(const char*, StageResult) = seams.stageEnded;
    // The seam sees the result of each stage and turns only "finishing looks" into a failure; the
    // other stages pass unchanged.
    seams.stageEnded = [](const char* stage, StageResult result) {
        return std::strcmp(stage, "finishing looks") == 0
                   ? StageResult::failure(stage, StageResult::Source::Library, LMV_ERR_ENGINE)
                   : result;
    };
    ImageLoader loader(true);
    SharedLmvImage image = open(picture("a.png"));
    const bool shown = showed(loader, image);
    // Put back before the assertion, because a failed ASSERT leaves the test at once and the seam
    // would go on failing corrections in later tests.
    seams.stageEnded = before;
    ASSERT_TRUE(shown);
    EXPECT_TRUE(image->correctionError().startsWith("finishing looks: "))
        << image->correctionError().toStdString();
    const QImage corrected = image->image(LmvImage::LowResCorrected);
    const QImage original = image->image(LmvImage::LowResOriginal);
    ASSERT_FALSE(corrected.isNull());
    // Images of different formats do not compare equal, so both are brought to one format and only
    // the pixels count.
    EXPECT_EQ(corrected.convertToFormat(QImage::Format_RGB32),
              original.convertToFormat(QImage::Format_RGB32));
}

// The scene models, the face mesh and the analysis's red-eye, face and dynamic-range steps run
// beside one another, the uncorrected preview is shown before the analysis ends, and the
// correction analyses the tone-corrected preview while it removes its noise: the corrected
// preview of a photograph with a face is the same as when each step waits for the one before.
TEST_F(Loader, TheFirstCorrectedPreviewIsTheSameWhateverRunsSideBySide) {
    const QString photo = QStringLiteral("/usr/share/doc/opencv-doc/examples/data/messi5.jpg");
    ASSERT_TRUE(QFile::exists(photo)) << "no photograph with a face (opencv-doc)";
    QImage corrected[2], original[2];
    QSize sizes[2];
    // The first pass runs the steps one after another and gives the reference, the second runs
    // them side by side.
    for (int sideBySide = 0; sideBySide < 2; ++sideBySide) {
        PrecalcParams::setStepsSideBySide(sideBySide == 1);
        ImageLoader loader(true);
        SharedLmvImage image = open(photo);
        SharedPreset preset(new Preset, &QObject::deleteLater);
        LMVParams* layer = preset->params(0);
        QLMVPlatform::initializeDefaultParams(layer, ProductLine::Kestrum);
        // Tone, exposure, dynamic range and noise removal are on together, so a wrong order among
        // these stages can reach the compared pixels.
        layer->TCCOn = true;
        layer->TCC = 40;
        layer->contrastOn = true;
        layer->contrast = 30;
        layer->exposureOn = true;
        layer->strength = 150;
        layer->bDynamic = true;
        layer->iDynamic = 80;
        layer->bGroupDetails = true;
        layer->noiseRemovalOn = true;
        layer->noiseStrength = 20;
        image->setPreset(preset, QString(), NoPush);
        // Records which pictures each signal announces, in order, to tell that the uncorrected
        // preview came before the corrected one.
        QList<LmvImage::ImageTypes> announced;
        QObject::connect(image.data(), &LmvImage::requestImageChange, image.data(),
                         [&](LmvImage::ImageTypes t) { announced << t; });
        ASSERT_TRUE(showed(loader, image));
        // Deep copies are taken now, because the document gives up its pictures in the unload
        // below.
        corrected[sideBySide] = image->image(LmvImage::LowResCorrected).copy();
        original[sideBySide] = image->image(LmvImage::LowResOriginal).copy();
        sizes[sideBySide] = image->sizeFullRes();
        ASSERT_FALSE(announced.isEmpty());
        EXPECT_EQ(announced.first(), LmvImage::ImageTypes(LmvImage::LowResOriginal))
            << "the uncorrected preview comes first";
        loader.unloadForDisplay(image);
        // Nothing of this pass may still run when the next one flips the switch, and no late
        // signal may reach the list that ends with the pass.
        QThreadPool::globalInstance()->waitForDone();
        processQueued();
    }
    PrecalcParams::setStepsSideBySide(true);
    ASSERT_FALSE(corrected[0].isNull());
    EXPECT_EQ(sizes[0], sizes[1]);
    // Equal originals show that decoding agrees, so a difference in the corrected pictures would
    // come from the analysis or the correction.
    EXPECT_EQ(original[0], original[1]);
    EXPECT_EQ(corrected[0], corrected[1]);
}

// A photograph being shown gets the first stages of its first preview correction (the AI white
// balance, the exposure pre-step, dynamic tone, the fresh analysis of the toned pixels and noise
// removal) made as soon as the analysis and the scene class are there, from its own preset or
// the category preset the load applies: the corrected preview is the one made without them.
TEST_F(Loader, TheFirstStagesMadeWhileThePhotographLoadsGiveTheSameCorrectedPreview) {
    const QString photo = QStringLiteral("/usr/share/doc/opencv-doc/examples/data/messi5.jpg");
    ASSERT_TRUE(QFile::exists(photo)) << "no photograph with a face (opencv-doc)";
    // The program's dynamic-range and AI colour models.
    void* library = dlopen(LMV_AIENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // The factory is looked up by name at run time, so a missing symbol shows as null and is
    // checked before the call.
    auto create = reinterpret_cast<LMVCreateAIEngineFn>(dlsym(library, "createLMVAIEngine"));
    ASSERT_NE(create, nullptr);
    ILMVAIEngine* dynamic = create(LMV_RESOURCES_DIR "/dynamic.pnn");
    ILMVAIEngine* aicolor = create(LMV_RESOURCES_DIR "/aicolor.pnn");
    ASSERT_TRUE(dynamic && aicolor);
    Environment::setAiEngineDynamic(dynamic);
    Environment::setAiEngineAicolor(aicolor);
    // Takes the models out of the environment before it releases them, so that no pointer to a
    // released engine stays behind. As a destructor it runs on a failed ASSERT too.
    struct Release {
        ILMVAIEngine* models[2];
        ~Release() {
            Environment::setAiEngineDynamic(nullptr);
            Environment::setAiEngineAicolor(nullptr);
            for (ILMVAIEngine* m : models) m->release();
        }
    } release{{dynamic, aicolor}};
    const struct {
        bool category;  // the stack comes from the category preset, not the photograph's own
        bool exposure;  // the exposure pre-step changes the pixels before dynamic tone, and
                        // the AI white balance is set by hand
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "category " << c.category << " exposure " << c.exposure);
        QImage corrected[2];
        // The pass number serves twice: it turns the switch on in the second pass, and it is the
        // number of stages taken ahead that the platform should report, 0 and then 1.
        for (int ahead = 0; ahead < 2; ++ahead) {
            PrecalcParams::setStepsSideBySide(ahead == 1);
            // Built anew in each pass, so the second pass cannot inherit anything the first wrote
            // into the preset.
            SharedPreset preset(new Preset, &QObject::deleteLater);
            LMVParams* layer = preset->params(0);
            QLMVPlatform::initializeDefaultParams(layer, ProductLine::Kestrum);
            layer->dp2_bEnable = true;
            layer->dp2_bAuto = !c.exposure;  // else by hand
            layer->dp2_iDeltaR = 12;
            layer->dp2_iDeltaB = -9;
            layer->dp2_fGamma = 1.1f;
            layer->bPreprocessEV = c.exposure;
            layer->iPreprocessEV = 30;
            layer->bDynamic = true;
            layer->iDynamic = 80;
            layer->bGroupDetails = true;
            layer->noiseRemovalOn = true;
            layer->noiseStrength = 20;
            // Declared before the loader and the document, which hold pointers to it, and so
            // destroyed after them.
            PresetManager manager;
            if (c.category) {
                auto* scenes = new PresetGroup("Scenes");
                scenes->setCategoryGroup(true);
                // The preset's uid equals the group's default uid, so it applies whatever class is
                // found for the scene.
                preset->uid = 5;
                scenes->setDefaultUid(5);
                scenes->appendPreset(preset);
                manager.setPresetGroups({scenes});
                manager.setCategoryPresetGroup(scenes);
            }
            ImageLoader loader(true);
            SharedLmvImage image(new LmvImage(photo));
            image->setPresetManager(&manager);
            // On the category path only the loader gets the manager and the document no preset of
            // its own; on the other path the preset is set by hand and the loader knows no
            // manager.
            if (c.category)
                loader.setPresetManager(&manager);
            else
                image->setPreset(preset, QString(), NoPush);
            image->setVisibilityStatus(LmvImage::ShownLoading);
            ASSERT_TRUE(showed(loader, image));
            corrected[ahead] = image->image(LmvImage::LowResCorrected).copy();
            auto* platform = dynamic_cast<LMVPlatformImpl*>(image->platform()->platform());
            ASSERT_NE(platform, nullptr);
            // Equal pixels alone would not prove that the early stages were used, since a
            // correction that ignored them gives the same picture. The counter closes that gap.
            EXPECT_EQ(platform->loadedImage()->previewStagesTakenAhead(), ahead)
                << "the first preview correction took the stages made ahead";
            loader.unloadForDisplay(image);
            QThreadPool::globalInstance()->waitForDone();
            processQueued();
        }
        PrecalcParams::setStepsSideBySide(true);
        ASSERT_FALSE(corrected[0].isNull());
        EXPECT_EQ(corrected[0], corrected[1]);
    }
}

TEST_F(Loader, TheCategoryPresetIsChosenBeforeTheFirstCorrection) {
    auto* scenes = new PresetGroup("Scenes");
    scenes->setCategoryGroup(true);
    SharedPreset scene(new Preset, &QObject::deleteLater);
    scene->setName("No scene");
    scene->uid = 5;
    scenes->setDefaultUid(5);  // what a class without its own scene preset gets
    scene->params(0)->TCC = 33;
    scenes->appendPreset(scene);
    presets.setPresetGroups({scenes});
    presets.setCategoryPresetGroup(scenes);

    ImageLoader loader(true);
    loader.setPresetManager(&presets);
    SharedLmvImage image = open(picture("scene.jpg"));
    // A correction gives one signal when it ends. Had the category preset come after the first
    // correction, a second would have been needed and the count would be 2.
    QSignalSpy corrections(&loader, &ImageLoader::lowResApplicationCountChanged);
    QFuture<void> shown = loader.loadForDisplay(image);
    ASSERT_TRUE(waitUntil([&] { return settled(shown); }));
    EXPECT_EQ(image->categoryPreset(), scene);
    EXPECT_EQ(image->preset()->params(0)->TCC, 33);
    EXPECT_EQ(image->undoStack()->count(), 0) << "no undo step for the category preset";
    EXPECT_EQ(corrections.size(), 1) << "the first correction already used the category preset";
}

TEST_F(Loader, TenEditsDuringOnePreviewCorrectionLeadToOneFollowUp) {
    ImageLoader loader(true);
    SharedLmvImage image = open(picture("edits.jpg"));
    ASSERT_TRUE(showed(loader, image));
    QSignalSpy counts(&loader, &ImageLoader::lowResApplicationCountChanged);

    // The limit comes before the latch, which takes as many tasks as the pool allows. From here on
    // a correction can be queued but not run.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    GlobalPoolLatch latch;
    // Each edit is made from this copy, so TCC goes through start + 1 to start + 10 instead of
    // adding up.
    const LMVParams start = *image->preset()->params(0);
    QFuture<void> first = loader.applyLowResCorrections(image);
    std::vector<QFuture<void>> joined;
    for (int i = 1; i <= 10; ++i) {
        LMVParams layer = start;
        layer.TCC += i;
        image->setCorrectionParams(layer, "settings", PushMergeable);
        joined.push_back(loader.applyLowResCorrections(image));
    }
    // The edits also ask for corrections through queued handlers. Running them now, with the pool
    // still held, makes those requests meet the pending correction as well.
    processQueued();
    for (const QFuture<void>& f : joined)
        EXPECT_TRUE(f.isFinished()) << "a request during a correction starts nothing";
    EXPECT_FALSE(first.isFinished());
    latch.release();
    ASSERT_TRUE(waitUntil([&] { return settled(first); }));
    // Waits for the two expected signals and then for an idle pool, so that a third correction
    // would have ended and been counted before the check.
    ASSERT_TRUE(waitUntil([&] { return counts.size() >= 2; }));
    ASSERT_TRUE(waitForPool());
    EXPECT_EQ(counts.size(), 2) << "the running correction and exactly one follow-up";
    // The signal carries the number of corrections still under way, which is 0 after each of the
    // two: they ran one after the other.
    for (const QVariantList& c : counts) EXPECT_EQ(c.at(0).toInt(), 0);
}

TEST_F(Loader, FullResolutionUpgradeReplacesThePlatform) {
    ImageLoader loader(true);
    SharedLmvImage image = open(picture("upgrade.jpg", 900, 600));
    ASSERT_TRUE(showed(loader, image));
    // A QPointer turns null when its object is deleted, which is how the end of the old platform
    // is noticed below.
    QPointer<QLMVPlatform> old = image->platform();
    QSignalSpy changes(image.data(), &LmvImage::requestImageChange);
    // The wish alone starts the upgrade; the test makes no call to the loader.
    image->setShouldComputeFullRes(true);
    ASSERT_TRUE(
        waitUntil([&] { return image->availableImages().testFlag(LmvImage::FullResOriginal); }));
    EXPECT_TRUE(image->availableImages().testFlag(LmvImage::FullResCorrected));
    // Looks for a single signal that names all three new pictures. Separate signals would let a
    // view draw pictures of the old platform beside those of the new one.
    bool together = false;
    for (const QVariantList& c : changes)
        together = together || c.at(0).value<LmvImage::ImageTypes>() ==
                                   (LmvImage::FullResOriginal | LmvImage::LowResCorrected |
                                    LmvImage::FullResCorrected);
    EXPECT_TRUE(together);
    EXPECT_EQ(image->image(LmvImage::FullResOriginal).size(), QSize(900, 600));
    EXPECT_TRUE(waitUntil([&] { return old.isNull(); })) << "the old platform is released";
    // The upgrade is filed as a display reload of the photograph.
    EXPECT_TRUE(loader.hasDisplayReload(image));
}

// With room for one photograph's pictures: a preload beyond it is declined (not an error, and
// nothing is decoded), the photograph shown is served by letting go of the one shown before, and
// one that does not fit even alone is refused with its reason.
TEST_F(Loader, PreloadsBeyondTheMemoryBudgetAreDeclinedAndTheShownPhotographIsServed) {
    ImageLoader loader(true);
    const auto [budget, first, second] = showFirstOfTwo(loader);
    // The helper only records failures, so the test stops here if the first photograph was not
    // shown.
    ASSERT_FALSE(HasFailure());
    EXPECT_GT(budget->reservedBy(first.data()), 0);
    // While loading, the photograph needs about 3.1 MB; once loaded, the reservation must have
    // dropped to the 1.8 MB or so that its pictures take.
    EXPECT_LT(budget->reservedBy(first.data()), qint64(3) << 20) << "what stays, not the peak";

    // The photograph after it is preloaded: it does not fit beside the shown one.
    const QFuture<void> preload = loader.loadForDisplay(second);
    ASSERT_TRUE(waitUntil([&] { return preload.isFinished(); }));
    EXPECT_TRUE(preload.isCanceled());
    // A declined preload leaves the document as if it had not been asked for: not failed, not
    // unreadable and without a platform, so that it can be loaded later.
    EXPECT_EQ(second->loadStatus(), LmvImage::NotLoaded);
    EXPECT_FALSE(second->isUnreadable());
    EXPECT_EQ(second->platform(), nullptr);
    EXPECT_TRUE(loader.wasDeclined(second));
    EXPECT_FALSE(budget->holds(second.data()));
    EXPECT_EQ(first->loadStatus(), LmvImage::Synced) << "the shown one keeps its pictures";

    // Paging on: the second is shown and takes the first's place.
    first->setVisibilityStatus(LmvImage::Hidden);
    second->setVisibilityStatus(LmvImage::ShownLoading);
    ASSERT_TRUE(showed(loader, second));
    ASSERT_TRUE(waitUntil([&] { return !loader.isDisplayed(first); }));
    EXPECT_EQ(first->loadStatus(), LmvImage::Unloaded);
    EXPECT_EQ(first->platform(), nullptr);
    EXPECT_FALSE(budget->holds(first.data()));
    EXPECT_LE(budget->used(), budget->limit());

    // Too large even alone: refused, naming the file and the memory it needs.
    SharedLmvImage large = open(picture("large.png", 1200, 900));
    large->setVisibilityStatus(LmvImage::ShownLoading);
    const QFuture<void> refused = loader.loadForDisplay(large);
    ASSERT_TRUE(waitUntil([&] { return refused.isFinished(); }));
    EXPECT_TRUE(large->isUnreadable());
    EXPECT_TRUE(large->loadError().contains(QStringLiteral("large.png")));
    EXPECT_TRUE(large->loadError().contains(QStringLiteral("memory")));
    EXPECT_FALSE(budget->holds(large.data()));
    // Since the large one cannot fit anyway, releasing the second would gain nothing; it keeps its
    // pictures.
    EXPECT_EQ(second->loadStatus(), LmvImage::Synced) << "a refusal lets go of nothing";
}

// A photograph shown right after its preload was declined is loaded, even before the loader has
// heard that the preload ended.
TEST_F(Loader, APhotographShownAsItsPreloadIsDeclinedIsLoaded) {
    ImageLoader loader(true);
    const auto [budget, first, second] = showFirstOfTwo(loader);
    ASSERT_FALSE(HasFailure());
    const QFuture<void> preload = loader.loadForDisplay(second);
    // The photograph shows as soon as the preload has ended, before the loader hears of it.
    QElapsedTimer waited;
    waited.start();
    while (!preload.isFinished() && waited.elapsed() < 20000) QCoreApplication::processEvents();
    ASSERT_TRUE(preload.isFinished());
    ASSERT_TRUE(preload.isCanceled());
    // No events are run between the end of the preload and these changes, so the loader may still
    // have the declined load on its books when the photograph is asked for again. Joining that
    // cancelled load would make showed() fail.
    first->setVisibilityStatus(LmvImage::Hidden);
    second->setVisibilityStatus(LmvImage::ShownLoading);
    EXPECT_TRUE(showed(loader, second));
}

// A full-resolution copy that does not fit is not made: the photograph stays at its preview,
// and the window is told why.
TEST_F(Loader, AFullResolutionCopyBeyondTheBudgetIsDeclinedWithAReason) {
    ImageLoader loader(true);
    // Enough for the preview of a 900 x 600 picture, but not for its full-resolution copy beside
    // it.
    auto budget = std::make_shared<MemoryBudget>(qint64(12) << 20);
    loader.setMemoryBudget(budget);
    SharedLmvImage image = open(picture("full.jpg", 900, 600));
    image->setVisibilityStatus(LmvImage::ShownLoaded);
    ASSERT_TRUE(showed(loader, image));
    // What the preview holds; a declined copy must leave exactly this amount reserved.
    const qint64 held = budget->reservedBy(image.data());
    QSignalSpy declined(&loader, &ImageLoader::fullResDeclined);
    image->setShouldComputeFullRes(true);
    ASSERT_TRUE(waitUntil([&] { return declined.count() == 1; }));
    EXPECT_TRUE(declined.at(0).at(1).toString().contains(QStringLiteral("full.jpg")));
    // With the pool idle, no late upgrade can add a picture after the checks.
    ASSERT_TRUE(waitForPool());
    EXPECT_FALSE(image->availableImages().testFlag(LmvImage::FullResOriginal));
    EXPECT_EQ(budget->reservedBy(image.data()), held);

    // With room for it, the copy is made and its pictures are accounted.
    budget->setLimit(qint64(64) << 20);
    // The wish is withdrawn and made again, so that the loader is asked afresh under the new
    // limit.
    image->setShouldComputeFullRes(false);
    image->setShouldComputeFullRes(true);
    ASSERT_TRUE(
        waitUntil([&] { return image->availableImages().testFlag(LmvImage::FullResOriginal); }));
    EXPECT_GT(budget->reservedBy(image.data()), held);
}

// Film-strip thumbnails are square, so a crop of another shape changes no thumbnail's aspect;
// the preview strip follows the crop's shape at a height of 200.
TEST_F(Loader, ThumbnailsStaySquareWhilePreviewsFollowTheCrop) {
    ImageLoader loader(true);
    SharedLmvImage image = open(picture("aspect.jpg", 600, 400));
    QSignalSpy thumbs(image.data(), &LmvImage::requestThumbChanged);
    ASSERT_TRUE(showed(loader, image));
    ASSERT_GE(thumbs.size(), 1);
    EXPECT_FALSE(thumbs.first().at(1).toBool()) << "the first thumbnail of a path";
    const QString key = QDir::toNativeSeparators(image->filePath());

    struct Case {
        QRectF crop;
        int previewWidth;
    };
    // The source is 600 x 400. The left half is 300 x 400, which at a height of 200 gives a width
    // of 150; the lower half is 600 x 200 and gives 600; the full frame gives 300.
    for (const Case& c : {Case{QRectF(0, 0, 0.5, 1), 150}, Case{QRectF(0, 0.5, 1, 0.5), 600},
                          Case{QRectF(0, 0, 1, 1), 300}}) {
        CropSettings crop = image->cropSettings();
        crop.cropRect = c.crop;
        image->setCropSettings(crop, PushNew);
        // Setting the crop may lead to a thumbnail of its own. Its signals are delivered and
        // cleared first, so that the one counted below comes from the direct call.
        processQueued();
        thumbs.clear();
        ASSERT_TRUE(image->createAndCacheThumbnail());
        ASSERT_EQ(thumbs.size(), 1);
        EXPECT_FALSE(thumbs.last().at(1).toBool());
        QPixmap thumb, preview;
        ASSERT_TRUE(QPixmapCache::find(key, &thumb));
        // The preview strip's picture lies in the same cache, under the path with a suffix.
        ASSERT_TRUE(QPixmapCache::find(key + "_preview", &preview));
        EXPECT_EQ(thumb.size(), QSize(112, 112));
        EXPECT_EQ(preview.size(), QSize(c.previewWidth, 200)) << c.previewWidth;
    }
}

// Scaling to 64 x 64 first makes pictures of different sizes comparable and fixes the cost at 4096
// pixels. The result lies between 0 and 255.
double meanGrey(const QImage& picture) {
    const QImage small = picture.scaled(64, 64).convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) sum += qGray(small.pixel(x, y));
    return sum / (small.width() * small.height());
}

// An edit made while the upgrade task loads the file is corrected on the old platform first;
// once the new platform is in place, both sizes must show the edit, not the stack the upgrade
// copied when it started.
TEST_F(Loader, AnEditDuringTheUpgradeIsCorrectedOnTheNewPlatform) {
    ImageLoader loader(true);
    std::atomic<int> fullResPlatforms{0};
    loader.setPlatformFactory([&](QLMVPlatform::Modes modes, QObject* parent) {
        // The preview platform is made with LOWRES_ONLY, so an empty set of modes tells the
        // upgrade's platform apart. The count shows the test when the upgrade has begun.
        if (modes == QLMVPlatform::Modes()) ++fullResPlatforms;
        return new QLMVPlatform(platformSetupFromEnvironment(), modes, parent);
    });
    SharedLmvImage image = open(picture("edit-upgrade.jpg", 900, 600));
    ASSERT_TRUE(showed(loader, image));
    const double before = meanGrey(image->image(LmvImage::LowResCorrected));

    QThreadPool::globalInstance()->setMaxThreadCount(1);
    {
        // The latch keeps the upgrade's task in the queue, so the edit below falls between the
        // copy of the stack and the end of the upgrade.
        GlobalPoolLatch latch;
        image->setShouldComputeFullRes(true);
        ASSERT_TRUE(waitUntil([&] { return fullResPlatforms == 1; })) << "upgrade queued";
        LMVParams layer = *image->preset()->params(0);
        layer.bGroupTone = true;
        layer.exposureOn = true;
        layer.ASSOn = false;
        layer.strength = 200;
        image->setCorrectionParams(layer, "settings");
        processQueued();  // the queued handler queues the preview correction on the old platform
    }
    // The full-size picture can be there while a follow-up correction is still to come, so the
    // reload and the last correction must have ended too.
    ASSERT_TRUE(waitUntil([&] {
        return image->availableImages().testFlag(LmvImage::FullResCorrected) &&
               loader.displayReload(image).isFinished() && !loader.isCorrecting(image);
    })) << "the upgrade and every follow-up end";
    // Both pictures are kept before the correction below replaces the preview in the document.
    const QImage preview = image->image(LmvImage::LowResCorrected);
    const QImage full = image->image(LmvImage::FullResCorrected);

    // The same stack corrected once more on the new platform, with nothing racing.
    const QFuture<void> again = loader.applyLowResCorrections(image);
    ASSERT_TRUE(waitUntil([&] { return again.isFinished(); }));
    const QImage reference = image->image(LmvImage::LowResCorrected);
    // Guards the comparison after it: if the edit changed nothing visible, a preview made from the
    // old stack would pass as well.
    ASSERT_GT(std::abs(meanGrey(reference) - before), 8.0) << "the edit is visible";
    EXPECT_EQ(preview, reference) << "the preview shows the edit";
    // The full-size picture has other pixels than the preview, so only the mean brightness is
    // compared, with room for 3 levels of scaling difference.
    EXPECT_NEAR(meanGrey(full), meanGrey(reference), 3.0) << "the full size shows the edit";
}

TEST_F(Loader, UnloadDuringACorrectionEndsUnloadedWithoutPlatform) {
    ImageLoader loader(true);
    SharedLmvImage image = open(picture("unload.jpg"));
    ASSERT_TRUE(showed(loader, image));
    LogCapture log;
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QFuture<void> gone;
    {
        // The single thread is held, so the correction is queued but cannot end before the unload
        // is asked for.
        GlobalPoolLatch latch;
        LMVParams layer = *image->preset()->params(0);
        layer.TCC += 4;
        image->setCorrectionParams(layer, "settings");
        processQueued();  // the queued handler starts the preview correction
        gone = loader.unloadForDisplay(image);
        // Gives the unload the chance to go ahead too early, which the next line would notice.
        processQueued();
        EXPECT_FALSE(gone.isFinished()) << "the unload waits for the correction";
    }
    ASSERT_TRUE(waitUntil([&] { return settled(gone); }));
    EXPECT_EQ(image->loadStatus(), LmvImage::Unloaded);
    EXPECT_EQ(image->platform(), nullptr);
    EXPECT_EQ(image->availableImages(), LmvImage::ImageTypes());
    EXPECT_FALSE(loader.isDisplayed(image));
    // One log line shows that the unload step ran once, although it was put off.
    EXPECT_EQ(log.count(QtDebugMsg, "UNLOADED: "), 1);
}

// A display load with no unload to wait for starts its decode before it returns; one that
// follows an unload of the same photograph starts it once the unload ended.
TEST_F(Loader, ADisplayLoadStartsItsDecodeAtOnceUnlessAnUnloadIsPending) {
    ImageLoader loader(true);
    SharedLmvImage image = open(picture("at_once.jpg"));
    QFuture<void> shown = loader.loadForDisplay(image);
    // Read straight after the call, with no events run in between, so the decode must have been
    // queued by loadForDisplay itself.
    EXPECT_EQ(loader.numPendingLoads(), 1);
    ASSERT_TRUE(waitUntil([&] { return settled(shown); }));
    ASSERT_EQ(image->loadStatus(), LmvImage::Synced);

    const QFuture<void> gone = loader.unloadForDisplay(image);
    ASSERT_FALSE(gone.isFinished());
    // This request meets an unload under way. It must not join it or be cancelled by it, but line
    // up behind it.
    shown = loader.loadForDisplay(image);
    EXPECT_EQ(loader.numPendingLoads(), 0) << "the decode waits for the unload";
    ASSERT_TRUE(waitUntil([&] { return settled(shown); }));
    // By the end of the load the unload has ended as well, which gives the order of the two.
    EXPECT_TRUE(gone.isFinished());
    EXPECT_FALSE(shown.isCanceled());
    EXPECT_EQ(image->loadStatus(), LmvImage::Synced);
    EXPECT_TRUE(loader.isDisplayed(image));
}

// A photograph read for its save, whose face search gives way to those of a page loading
// beside it, gets the scene class a display load of it finds alone.
TEST_F(Loader, APhotographReadForItsSaveBesideAPageGetsTheClassItsDisplayLoadFinds) {
    const QString portrait =
        QStringLiteral("/usr/share/doc/opencv-doc/opencv4/html/230501201_1.jpg");
    const QString messi = QStringLiteral("/usr/share/doc/opencv-doc/examples/data/messi5.jpg");
    // The class each photograph gets when it is loaded with nothing beside it, by path; this is
    // the reference for the combined run.
    QHash<QString, int> alone;
    for (const QString& path : {portrait, messi}) {
        ImageLoader loader(true);
        SharedLmvImage image = open(path);
        ASSERT_TRUE(showed(loader, image)) << path.toStdString();
        alone.insert(path, image->detectedClass().classId);
    }
    ImageLoader loader(true);
    SharedLmvImage page = open(messi), saved = open(portrait);
    // Both are asked for before any event is run, so the page load and the read for the save are
    // under way together.
    const QFuture<void> shown = loader.loadForDisplay(page);
    const QFuture<void> read = loader.prepareForSave(saved);
    ASSERT_TRUE(waitUntil([&] { return settled(shown) && settled(read); }));
    EXPECT_FALSE(read.isCanceled());
    EXPECT_TRUE(loader.isPreparedForSave(saved));
    EXPECT_EQ(saved->loadStatus(), LmvImage::NotLoaded) << "read for the save only";
    EXPECT_EQ(saved->detectedClass().classId, alone.value(portrait));
    EXPECT_EQ(page->detectedClass().classId, alone.value(messi));
}

TEST_F(Loader, AQueuedDecodeIsCancelledUnrun) {
    ImageLoader loader(true);
    SharedLmvImage image = open(picture("queued.jpg"));
    // With one thread and the latch on it, the decode is still in the queue when the unload
    // arrives.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QFuture<void> shown, gone;
    {
        GlobalPoolLatch latch;
        shown = loader.loadForDisplay(image);
        processQueued();
        ASSERT_EQ(loader.numPendingLoads(), 1);
        gone = loader.unloadForDisplay(image);
        // The count falls to 0 while the thread is still held, so the decode was taken out of the
        // queue without having run.
        EXPECT_EQ(loader.numPendingLoads(), 0);
    }

    ASSERT_TRUE(waitUntil([&] { return settled(shown); })) << "display load";
    ASSERT_TRUE(waitUntil([&] { return settled(gone); })) << "display unload";
    EXPECT_TRUE(shown.isCanceled());
    EXPECT_FALSE(gone.isCanceled()) << "the unload goes ahead however the load ended";
    // A cancelled decode leaves the status of a failed load, although no file was read.
    EXPECT_EQ(image->loadStatus(), LmvImage::LoadFailed);
    EXPECT_EQ(image->platform(), nullptr);
    EXPECT_TRUE(loader.imagesInCache().isEmpty());
    EXPECT_FALSE(loader.hasPendingDisplayLoad(image));
    EXPECT_FALSE(loader.hasPendingDisplayUnload(image));

    // Neither that status nor the cancelled future stands in the way of a new request.
    QFuture<void> again = loader.loadForDisplay(image);
    ASSERT_TRUE(waitUntil([&] { return settled(again); }));
    EXPECT_EQ(image->loadStatus(), LmvImage::Synced);
}

TEST_F(Loader, UnreadableFilesFailCleanly) {
    // A whole JPEG is read back so that it can be cut: its first third starts as a proper picture
    // and then breaks off.
    const QByteArray jpeg = [&] {
        QFile f(picture("whole.jpg"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QString files[] = {bytes("truncated.jpg", jpeg.left(jpeg.size() / 3)),
                             bytes("empty.jpg", QByteArray()),
                             bytes("text.jpg", "this is not a picture\n")};
    for (const QString& path : files) {
        // A new capture for each file starts with an empty list, so the expected count is 1 each
        // time.
        LogCapture log;
        ImageLoader loader(true);
        SharedLmvImage image = open(path);
        QFuture<void> shown = loader.loadForDisplay(image);
        ASSERT_TRUE(waitUntil([&] { return settled(shown); })) << path.toStdString();
        // A file that cannot be read still finishes its load in the normal way. Callers learn of
        // the failure from the status, not from the future.
        EXPECT_FALSE(shown.isCanceled());
        EXPECT_EQ(image->loadStatus(), LmvImage::LoadFailed) << path.toStdString();
        EXPECT_EQ(image->platform(), nullptr);
        EXPECT_EQ(image->detector(), nullptr);
        // The text ends just before the return code, which may differ between the three files.
        EXPECT_EQ(log.count(QtWarningMsg, "lmvplatform can't load image from " +
                                              QDir::toNativeSeparators(path) + " with ret code "),
                  1);
        // An unload must end as well when there is no platform to let go of.
        QFuture<void> gone = loader.unloadForDisplay(image);
        ASSERT_TRUE(waitUntil([&] { return settled(gone); }));
    }
}

TEST_F(Loader, RawChangeDecodesAgainOnceAndReloadResetsTheCrop) {
    ImageLoader loader(true);
    SharedLmvImage image = open(picture("raw.jpg"));
    ASSERT_TRUE(showed(loader, image));
    {
        // Captures only the reload: the first display has already logged its own load.
        LogCapture log;
        auto raw = QSharedPointer<LMVRAWParams>::create(*image->rawParams());
        raw->iContrast += 10;
        image->setCorrectionParamsRaw(raw);
        // The RAW change reaches the loader later, through the event loop, so the reload has to
        // appear before its future can be fetched.
        ASSERT_TRUE(waitUntil([&] { return loader.hasDisplayReload(image); }));
        QFuture<void> reloaded = loader.displayReload(image);
        ASSERT_TRUE(waitUntil([&] { return settled(reloaded); }));
        EXPECT_EQ(image->loadStatus(), LmvImage::Synced);
        EXPECT_EQ(log.count(QtDebugMsg, "load: raw.jpg"), 1);
    }
    CropSettings crop;
    crop.cropRect = QRectF(0.1, 0.1, 0.5, 0.5);
    image->setCropSettings(crop);
    // Counted after the crop was set, so the one step more expected below belongs to the reload's
    // reset of the crop.
    const int steps = image->undoStack()->count();
    QFuture<void> reloaded = loader.reload(image);
    ASSERT_TRUE(waitUntil([&] { return settled(reloaded); }));
    EXPECT_EQ(image->cropSettings(), CropSettings());
    EXPECT_EQ(image->undoStack()->count(), steps + 1);
    EXPECT_EQ(image->loadStatus(), LmvImage::Synced);
}

// A RAW change reloads the photograph: its unload step, then a load. An unload for display
// asked for between the two waits for the reload, which then must not load again (it would
// wait for the unload in turn); a RAW change that comes after the unload loads nothing either.
TEST_F(Loader, AnUnloadAskedDuringAReloadEndsItWithoutLoadingAgain) {
    ImageLoader loader(true);
    SharedLmvImage image = open(picture("reloaded.jpg"));
    ASSERT_TRUE(showed(loader, image));
    // Started after the first display, so a later "load:" line can only stem from the reload.
    LogCapture log;
    bool asked = false;
    QFuture<void> reloaded, gone;
    QObject::connect(image.data(), &LmvImage::requestLoadStatusChange, &loader,
                     [&](LmvImage::LoadStatus status) {
                         // The Unloaded status is announced between the reload's two halves, the
                         // moment this test needs. The flag keeps later announcements of the same
                         // status from asking again.
                         if (status != LmvImage::Unloaded || asked) return;
                         asked = true;
                         // The reload's future is fetched here, while it is under way, to check
                         // afterwards that it ended and did not wait for the unload in turn.
                         reloaded = loader.displayReload(image);
                         gone = loader.unloadForDisplay(image);
                     });
    auto raw = QSharedPointer<LMVRAWParams>::create(*image->rawParams());
    raw->iContrast += 10;
    image->setCorrectionParamsRaw(raw);
    ASSERT_TRUE(waitUntil([&] { return asked; })) << "the reload unloads first";
    ASSERT_TRUE(waitUntil([&] { return settled(gone); })) << "the unload ends";
    EXPECT_TRUE(settled(reloaded));
    EXPECT_EQ(image->loadStatus(), LmvImage::Unloaded);
    EXPECT_EQ(image->platform(), nullptr);
    EXPECT_TRUE(image->image(LmvImage::LowResOriginal).isNull()) << "no copy of a picture is kept";
    EXPECT_FALSE(loader.isDisplayed(image));
    EXPECT_FALSE(loader.hasPendingDisplayLoad(image));
    EXPECT_FALSE(loader.hasPendingDisplayUnload(image));

    // The photograph is no longer displayed, so this reload has nothing to bring back and must end
    // without a decode.
    loader.reloadRaw(image);
    ASSERT_TRUE(waitUntil([&] { return settled(loader.displayReload(image)); }));
    // A wrongly started decode would have ended and logged its line by the time the pool is idle.
    ASSERT_TRUE(waitForPool());
    EXPECT_EQ(image->loadStatus(), LmvImage::Unloaded);
    EXPECT_EQ(image->platform(), nullptr);
    EXPECT_EQ(log.count(QtDebugMsg, "load: reloaded.jpg"), 0) << "nothing is decoded again";

    ASSERT_TRUE(showed(loader, image)) << "it is displayed again when asked";
}

TEST_F(Loader, ASidecarIsReadOnLoadAndItsRequestsReload) {
    ImageLoader loader(true);
    SidecarManager sidecars(presets, true);
    ASSERT_TRUE(sidecars.sidecarLoadingEnabled());
    loader.setSidecarManager(&sidecars);
    SharedLmvImage image = open(picture("side.jpg"));
    CropSettings crop;
    crop.cropRect = QRectF(0.2, 0.2, 0.5, 0.5);
    // The crop is saved to the sidecar and then taken off the document, so the crop found after
    // the load can only come from the file.
    image->setCropSettings(crop, NoPush);
    ASSERT_TRUE(sidecars.saveSidecar(image));
    image->setCropSettings(CropSettings(), NoPush);

    ASSERT_TRUE(showed(loader, image));
    EXPECT_EQ(image->cropSettings(), crop) << "the sidecar's crop came with the load";
    EXPECT_FALSE(image->needsCategoryPreset()) << "a sidecar's preset stands";

    image->setVisibilityStatus(LmvImage::ShownLoaded);
    QList<int> statuses;
    QObject::connect(image.data(), &LmvImage::requestVisibilityStatusChange,
                     [&statuses](LmvImage::VisibilityStatus s) { statuses << int(s); });
    ASSERT_TRUE(sidecars.deleteSidecar(image));
    // Checked without running any event: deleting the sidecar has asked for the reload before it
    // returns.
    ASSERT_TRUE(loader.hasDisplayReload(image));
    QFuture<void> reloaded = loader.displayReload(image);
    ASSERT_TRUE(waitUntil([&] { return settled(reloaded); }));
    ASSERT_TRUE(waitForPool());
    // The photograph stood at the shown and loaded status, so exactly two changes are expected: to
    // loading at the start and back at the end.
    EXPECT_EQ(statuses, QList<int>({2, 3})) << "shown as loading for the time of the reload";
    EXPECT_EQ(image->cropSettings(), CropSettings()) << "no sidecar: the reload's full frame";

    image->setVisibilityStatus(LmvImage::Hidden);
    // Hiding the photograph was itself recorded, so the list is emptied before the reload under
    // test.
    statuses.clear();
    emit sidecars.reloadAllImages();  // as a change of the reading switch asks
    reloaded = loader.displayReload(image);
    ASSERT_TRUE(waitUntil([&] { return settled(reloaded); }));
    EXPECT_TRUE(statuses.isEmpty()) << "an image off the page keeps its status";
}

}  // namespace
