// The thumbnail processor on a real platform with a small generated photograph: loading,
// first jobs, rendering in order, failures and stopping.
#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include "Environment.h"
#include "LutCatalogue.h"
#include "ParamFunctions.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ThumbnailProcessor.h"
#include "looks_support.h"

using looks_test::waitUntil;

namespace {

// Red grows from left to right and green from top to bottom, while blue is constant. The product
// is formed before the integer division, otherwise x / w would be 0 everywhere. At 320 x 200 red
// runs from 40 to 189 and green from 60 to 179, so an inverted channel also stays clear of 0 and
// 255.
QImage ramp(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(40 + 150 * x / w, 60 + 120 * y / h, 90));
    return image;
}

// A job that renders the photograph with nothing but the output look `guid` (empty: none).
ThumbnailInfo job(const QString& uid, const QString& guid = QString()) {
    LMVParams layer;
    // Must come before the assignments below, which change single fields of an otherwise neutral
    // layer.
    QLMVPlatform::initializeEmptyParams(&layer);
    layer.bGroupLooks = 1;
    layer.boutLUT = 1;
    layer.iOutLUTstrength = 100;
    layer.outLUT = guidFromString(guid.toStdString());
    return {uid, QSharedPointer<QLMVParams>::create(&layer)};
}

// Records what a processor sends. Each setThumbnailAsync appends one entry to all four lists, so
// the same position in `uids`, `images`, `paths` and `indicators` describes one job. Using this
// object as the connection context ends the connections when it is destroyed.
struct Results : QObject {
    QList<QVariant> uids;
    QList<QImage> images;
    QStringList paths;
    QList<bool> indicators;
    QList<ThumbnailInfo> first;
    int loadedCalls = 0;
    Qt::HANDLE loadedThread = nullptr;
    void watch(const SharedThumbnailProcessor& p) {
        connect(p.data(), &ThumbnailProcessor::setThumbnailAsync, this,
                [this](QVariant uid, QImage image, QString path, bool indicator) {
                    uids << uid;
                    images << image;
                    paths << path;
                    indicators << indicator;
                });
        // This signal has a return value: what the lambda returns goes back to the emitter as the
        // first jobs to render. The thread is noted so that a test can check where the question
        // was asked.
        connect(p.data(), &ThumbnailProcessor::imageLoaded, this, [this] {
            ++loadedCalls;
            loadedThread = QThread::currentThreadId();
            return first;
        });
    }
};

class Processor : public ::testing::Test {
protected:
    // The folder is a fixture member, so each test gets a fresh one with its own photograph. JPG
    // is lossy, hence colours read back later need a tolerance.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        photo = dir.filePath("photo.jpg");
        ASSERT_TRUE(ramp(320, 200).save(photo, "JPG"));
    }
    // Runs before the fixture's members are destroyed, so no pool task is still reading the
    // photograph when the temporary folder disappears.
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        looks_test::processQueued();
    }
    // Lets the load task and its continuation finish.
    static void settle() {
        // The order matters: first the pool tasks end and have posted their results, then the
        // posted events are delivered. Deferred deletions are sent by hand, since Qt otherwise
        // holds them back until control returns to an event loop.
        QThreadPool::globalInstance()->waitForDone();
        looks_test::processQueued();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QTemporaryDir dir;
    QString photo;
};

}  // namespace

TEST_F(Processor, LoadsOnceAsksForTheFirstJobsAndRendersThemInOrder) {
    // An output look that inverts every colour, where the platform finds user looks.
    const QString looks = Environment::looksLocation();
    // Written before the processor is created, so the look is in place when the jobs ask for it.
    // Two points per axis are enough, because inversion is linear and interpolation between the
    // corners reproduces it.
    ASSERT_TRUE(looks_test::write(looks, "Output/Test/invert.cube",
                                  looks_test::cube(2, [](double& r, double& g, double& b) {
                                      r = 1 - r;
                                      g = 1 - g;
                                      b = 1 - b;
                                  })));
    // The guid of a look is the md5 of its path relative to the looks folder, so this text must
    // match the name given to write above.
    const QString invert = QString::fromStdString(md5("Output/Test/invert.cube"));

    SharedThumbnailProcessor processor = createSharedThumbnailProcessor(nullptr);
    Results r;
    // Nothing enqueues these two; they reach the processor as the answer to imageLoaded. That
    // separates them from "later", which goes through enqueue once the picture is there.
    r.first = {job("plain"), job("inverted", invert)};
    // Connect before start, so that neither the question for the first jobs nor a result can be
    // missed.
    r.watch(processor);
    processor->start(photo);
    EXPECT_EQ(processor->thumbnailFilePath(), photo);
    ASSERT_TRUE(waitUntil([&] { return r.uids.size() == 2; }));
    processor->enqueue({job("later", invert)});
    ASSERT_TRUE(waitUntil([&] { return r.uids.size() == 3; }));
    EXPECT_EQ(r.loadedCalls, 1);
    // The photograph is loaded in the pool, but the question arrives on the thread that runs the
    // test, where widgets may be touched.
    EXPECT_EQ(r.loadedThread, QThread::currentThreadId());
    EXPECT_EQ(r.uids, (QList<QVariant>{"plain", "inverted", "later"}));
    EXPECT_EQ(r.paths, (QStringList{photo, photo, photo}));
    EXPECT_EQ(r.indicators, (QList<bool>{false, false, false}));
    const QImage original = processor->originalThumbnail();
    ASSERT_FALSE(original.isNull());
    EXPECT_EQ(original.size(), QSize(320, 200));
    ASSERT_FALSE(r.images[0].isNull());
    ASSERT_FALSE(r.images[1].isNull());
    const QPoint probe(160, 100);
    const QColor plain = r.images[0].pixelColor(probe), inverted = r.images[1].pixelColor(probe);
    // The probe is the centre of the ramp: red is 40 + 150 * 160 / 320 = 115, and its inverse 140,
    // which add up to 255. Blue gives 90 + 165. The margin of 24 absorbs JPG loss and rounding in
    // the renderer.
    EXPECT_NEAR(plain.red() + inverted.red(), 255, 24) << plain.red() << " " << inverted.red();
    EXPECT_NEAR(plain.blue() + inverted.blue(), 255, 24);
    // "inverted" and "later" use the same look on the same photograph, so their pixels must be
    // equal.
    EXPECT_EQ(r.images[1], r.images[2]) << "every image is a copy of its own";
    processor->stop(true);
}

TEST_F(Processor, WithoutAPhotographNothingIsAskedAndJobsComeBackNull) {
    struct Case {
        const char* name;
        QString path;
    } cases[] = {{"empty path, no source", QString()}, {"unreadable file", QString()}};
    cases[1].path = dir.filePath("text.jpg");
    // The name promises a picture but the content is plain text, so the file exists and opening it
    // succeeds while decoding fails.
    ASSERT_TRUE(looks_test::write(dir.path(), "text.jpg", "not a picture\n"));
    for (const Case& c : cases) {
        SharedThumbnailProcessor processor = createSharedThumbnailProcessor(nullptr);
        Results r;
        r.first = {job("first")};
        r.watch(processor);
        processor->start(c.path);
        settle();
        // Since nobody asked for the first jobs, "first" never enters the queue, and the two
        // results awaited below can be just "a" and "b".
        EXPECT_EQ(r.loadedCalls, 0) << c.name;
        EXPECT_TRUE(processor->originalThumbnail().isNull()) << c.name;
        processor->enqueue({job("a"), job("b")});
        // A job without a picture is still answered, with a null image and the loading indicator
        // off, so a receiver is not left waiting.
        ASSERT_TRUE(waitUntil([&] { return r.uids.size() == 2; })) << c.name;
        EXPECT_TRUE(r.images[0].isNull() && r.images[1].isNull()) << c.name;
        EXPECT_EQ(r.indicators, (QList<bool>{false, false}));
        processor->stop(true);
    }
}

TEST_F(Processor, ASourcePlatformWithAnEmptyPathRendersItsLoadedPicture) {
    QLMVPlatform source(platformSetupFromEnvironment(),
                        QLMVPlatform::LOWRES_ONLY | QLMVPlatform::LOWRES_PRECALC);
    // A result of 0 means the picture was loaded. From here on the source holds the photograph,
    // and the empty path given to start leaves the processor no other place to get it from.
    ASSERT_EQ(source.loadImageFromFile(photo, nullptr, 1200, nullptr, nullptr, nullptr), 0);
    SharedThumbnailProcessor processor = createSharedThumbnailProcessor(&source);
    Results r;
    r.first = {job("only")};
    r.watch(processor);
    processor->start(QString());
    ASSERT_TRUE(waitUntil([&] { return r.uids.size() == 1; }));
    EXPECT_EQ(r.loadedCalls, 1);
    EXPECT_FALSE(processor->originalThumbnail().isNull());
    EXPECT_FALSE(r.images[0].isNull());
    // The results carry the path given to start, even when it is empty and the picture came from
    // the source.
    EXPECT_EQ(r.paths[0], QString());
    processor->stop(true);
}

TEST_F(Processor, StoppingAndQueueingBeforeStart) {
    // stop while loading: the continuation neither keeps a picture nor asks for jobs.
    {
        SharedThumbnailProcessor processor = createSharedThumbnailProcessor(nullptr);
        Results r;
        r.first = {job("x")};
        r.watch(processor);
        processor->start(photo);
        // No events are processed between start and stop, so the continuation meets the stop flag
        // even if the pool has finished loading by then.
        processor->stop(false);
        // Without this wait the checks below would hold merely because nothing had run yet.
        settle();
        EXPECT_EQ(r.loadedCalls, 0);
        EXPECT_TRUE(processor->originalThumbnail().isNull());
        EXPECT_TRUE(r.uids.isEmpty());
        // enqueue after stop: the worker finds the flag and ends; the jobs wait for a start.
        processor->enqueue({job("y")});
        settle();
        EXPECT_TRUE(r.uids.isEmpty());
        EXPECT_FALSE(processor->isRunning());
    }
    // Jobs queued before start wait without a worker; start empties the queue, and jobs
    // queued afterwards are rendered.
    {
        SharedThumbnailProcessor processor = createSharedThumbnailProcessor(nullptr);
        Results r;
        r.watch(processor);
        processor->enqueue({job("early")});
        EXPECT_FALSE(processor->isRunning()) << "no worker without a platform";
        EXPECT_EQ(processor->pendingJobs(), 1);
        processor->start(photo);
        EXPECT_EQ(processor->pendingJobs(), 0);
        // `first` is empty here, so the question is answered with no jobs and the queue stays
        // empty until "late" is added.
        ASSERT_TRUE(waitUntil([&] { return r.loadedCalls == 1; }));
        processor->enqueue({job("late")});
        ASSERT_TRUE(waitUntil([&] { return r.uids.size() == 1; }));
        // A single result named "late" also shows that "early" was dropped by start rather than
        // delayed.
        EXPECT_EQ(r.uids[0], QVariant("late"));
        EXPECT_FALSE(r.images[0].isNull());
        processor->stop(true);
    }
}

TEST_F(Processor, ADroppedProcessorIsDeletedLaterAndItsTasksEndQuietly) {
    // A QPointer turns null when its object is destroyed, so it tells a processor that is merely
    // released from one that is gone.
    QPointer<ThumbnailProcessor> watched;
    // Declared outside the block so that it outlives the processor and would record any late call
    // or result.
    Results r;
    {
        SharedThumbnailProcessor processor = createSharedThumbnailProcessor(nullptr);
        watched = processor.data();
        r.first = {job("a"), job("b"), job("c")};
        r.watch(processor);
        processor->start(photo);
    }
    // Leaving the block dropped the last reference while loading may still be under way. The
    // object survives until settle sends the deferred deletion, after the pool tasks have ended.
    EXPECT_FALSE(watched.isNull()) << "deleted on the next pass of the event loop";
    settle();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(r.loadedCalls, 0);
    EXPECT_TRUE(r.uids.isEmpty());
}
