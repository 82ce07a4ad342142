// The batch save task on the real platform writer: batches, progress, stops, failures and the
// file-system cases (full disk, read-only folder) in a namespace of their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cstring>

#include "../support/event_waits.h"
#include "../support/poll_until.h"
#include "LmvSaveFilesTask.h"
#include "LumoraPro.h"
#include "PipelineSeams.h"
#include "Preset.h"
#include "save_fixtures.h"

using save_test::SaveRecord;

namespace {

// Writes photo0, photo1 and so on, and returns the paths in that order. Several tests pick a
// photograph by these names, such as "photo1.jpg" for the one that fails. A picture that cannot be
// written marks the test as failed, but the list keeps its full length.
QStringList pictures(const QTemporaryDir& dir, int count, const char* suffix = "jpg") {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths << dir.filePath(QStringLiteral("photo%1.%2").arg(i).arg(QLatin1String(suffix)));
        EXPECT_TRUE(save_test::writePicture(paths.last()));
    }
    return paths;
}

// Hidden entries and folders are included, so a temporary file left under a dot name shows up in
// the comparison. The set makes the check independent of the order in which the threads finish.
QSet<QString> entries(const QString& folder) {
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}

// The file name option keeps its default, so photo0.jpg is saved as photo0_Lumora.jpg in the given
// folder. Tests that need replacing (overwriteMode 0) or a question (2) change the mode on the
// returned options.
SaveDialogOptions toFolder(const QString& folder) {
    SaveDialogOptions o;
    o.saveLocation = 1;
    o.customSaveLocation = folder;
    o.overwriteMode = 1;
    o.lmvSaveSettings.fJpegQuality = 0.9f;
    return o;
}

// Counts the destination questions; can stop the save after some files.
class CountingTask : public LmvSaveFilesTask {
public:
    using LmvSaveFilesTask::LmvSaveFilesTask;
    // Mutable because the overridden question is const, and atomic because the test reads the
    // count while pool threads may raise it.
    mutable std::atomic<int> asked{0};
    QString getDestinationPath(SharedLmvImage image, int index) const override {
        ++asked;
        return LmvSaveFilesTask::getDestinationPath(image, index);
    }
};

// A writer that fails for chosen sources and records what it was handed.
class SeamTask : public LmvSaveFilesTask {
public:
    using LmvSaveFilesTask::LmvSaveFilesTask;
    // Holds bare file names, not paths. The writers read it without the lock, so it must be filled
    // before the task starts.
    QSet<QString> failFor;
    QMutex seen;
    QList<LMVCropSettings> crops;

protected:
    int writeOutput(const WriteRequest& request) override {
        {
            // The lock covers just the append and is released before the write; held any longer,
            // it would make the photographs wait for each other. The crop is copied because the
            // request holds only a pointer to it. It is recorded before the failure check, so
            // refused photographs are listed too.
            QMutexLocker lock(&seen);
            crops << *request.crop;
        }
        // Returns the failure without reaching the real writer, so no output file is begun for
        // this photograph.
        if (failFor.contains(QFileInfo(request.sourcePath).fileName())) return -1;
        return LmvSaveFilesTask::writeOutput(request);
    }
};

// Answers "keep both" after a nested event loop, as a modal dialog would run one, and notes
// whether two questions were ever open at once.
class AskingTask : public LmvSaveFilesTask {
public:
    using LmvSaveFilesTask::LmvSaveFilesTask;
    mutable int open = 0;
    mutable int mostOpen = 0;
    mutable int asked = 0;

protected:
    int askAboutCollision(QString&) const override {
        ++asked;
        // One open question gives 1. If a second one opened inside the nested loop, the count
        // would reach 2 and mostOpen would keep that value after both had closed.
        mostOpen = std::max(mostOpen, ++open);
        // The question stays open a while, as a user takes time to answer; no other question
        // opens meanwhile (a second one raises `open` while this one waits).
        test_support::holdsFor([this] { return open == 1; }, 150);
        --open;
        return 1;
    }
};

// The record is connected before the start so that no early signal is missed. The result is false
// if the finish does not come within the waiting time. Signals still queued at that moment are
// delivered by processQueued, which tests call before they check the counts.
bool run(SaveFilesTask* task, SaveRecord* record) {
    save_test::record(task, record);
    task->start();
    return save_test::waitUntil([&] { return record->finishedCount > 0; });
}

}  // namespace

// The saves take the cores the global pool leaves, at least half of them and at most as many
// as the memory holds; a machine of few cores gives them every core.
TEST(SaveBatches, PoolThreadsTable) {
    // The rows fit this sum: the cores minus the busy global threads, at most `wide`, but at least
    // half the cores rounded down, and at least 1. With 15 cores and 6 busy that is 9; with 15
    // busy it is 0, raised to 7. A `wide` of 3 is raised to 7 as well. A negative busy count does
    // not add threads: -1 still gives 15. With fewCores set, busy threads are not subtracted.
    struct Case {
        int ideal, globalActive, wide;
        bool fewCores;
        int threads;
    } cases[] = {
        {15, 0, 15, false, 15},                          // the global pool idle: every core
        {15, 1, 15, false, 14},                          // a display load running keeps its core
        {15, 6, 15, false, 9},  {15, 15, 15, false, 7},  // never below the half
        {15, 0, 10, false, 10},                          // as many as the memory holds
        {15, 0, 3, false, 7},                            // the memory never takes it below the half
        {16, 2, 16, false, 14}, {4, 3, 4, true, 4},      // few cores: all of them
        {1, 1, 1, true, 1},     {0, 0, 0, false, 1},    {15, -1, 15, false, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveFilesTask::poolThreads(c.ideal, c.globalActive, c.wide, c.fewCores),
                  c.threads)
            << c.ideal << " cores, " << c.globalActive << " busy, wide " << c.wide;
}

// Once the global pool is idle the saves take every core, as far as half the available memory
// holds their photographs, and never fewer threads than the half of the cores they start with.
TEST(SaveBatches, WidePoolTable) {
    constexpr qint64 MB = 1 << 20;
    // perFourMP is the memory that one photograph of 2560 by 1600 pixels takes while it is saved.
    // The rows use multiples of it, so they stay right if the bytes per pixel change.
    const qint64 fourMP = 2560 * 1600, perFourMP = fourMP * SaveFilesTask::kBytesPerPixelSaved;
    // Half the available memory is divided by the need of one photograph. Memory for 16 leaves
    // room for 8 threads; memory for 2 leaves room for 1, which is raised to 7, half of 15 cores.
    // Unknown memory or no pixels also gives that half, and 0 cores still give one thread.
    struct Case {
        int ideal;
        qint64 available, pixels;
        int threads;
    } cases[] = {
        {15, 19000 * MB, fourMP, 15},
        {15, 16 * perFourMP, fourMP, 8},                           // memory for eight
        {15, 2 * perFourMP, fourMP, 7},                            // not below the half
        {15, 0, fourMP, 7},                                        // memory unknown
        {15, 19000 * MB, 0, 7},                                    // nothing to save
        {16, 4 * 24'000'000 * SaveFilesTask::kBytesPerPixelSaved,  // sizes not known yet
         SaveFilesTask::kUnknownPixels, 8},
        {1, 19000 * MB, fourMP, 1},
        {4, 19000 * MB, fourMP, 4},
        {0, 19000 * MB, fourMP, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveFilesTask::widePoolThreads(c.ideal, c.available, c.pixels), c.threads)
            << c.ideal << " cores, " << c.available / MB << " MB, " << c.pixels << " pixels";
}

TEST(SaveTask, EmptyListEmitsNothing) {
    auto task = QSharedPointer<LmvSaveFilesTask>::create(QList<SharedLmvImage>(),
                                                         SaveDialogOptions(), false);
    SaveRecord record;
    save_test::record(task.data(), &record);
    // Started directly and not through run(), which would wait its full time for a finish that
    // does not come. Queued signals are processed before the checks, so a late one would still be
    // noticed; -1 means that no start was reported.
    task->start();
    test_support::processQueued();
    EXPECT_EQ(record.started, -1);
    EXPECT_EQ(record.finishedCount, 0);
}

TEST(SaveTask, WritesCompleteFilesAndReportsEach) {
    QTemporaryDir in, out;
    const QStringList sources = pictures(in, 3);
    auto images = save_test::documentsFor(sources);
    auto task = QSharedPointer<LmvSaveFilesTask>::create(images, toFolder(out.path()), true);
    SaveRecord record;
    ASSERT_TRUE(run(task.data(), &record));
    // Delivers what is still queued after the finish, so a second finished signal or a late report
    // would show in the counts below.
    test_support::processQueued();
    EXPECT_EQ(record.started, 3);
    EXPECT_EQ(record.finishedCount, 1);
    EXPECT_EQ(record.failed, 0);
    EXPECT_EQ(record.presets, 3);
    ASSERT_EQ(record.processed.size(), 3);
    // The expected names come from the reported destinations. The folder must then hold exactly
    // what was reported: a missing file, an unreported one or a temporary leftover each fails the
    // comparison.
    QSet<QString> expected;
    for (const auto& p : record.processed) {
        EXPECT_EQ(p.status, 0);
        EXPECT_TRUE(sources.contains(p.from));
        EXPECT_FALSE(QImage(p.to).isNull()) << p.to.toStdString();
        expected << QFileInfo(p.to).fileName();
    }
    EXPECT_EQ(entries(out.path()), expected);  // nothing temporary is left
    EXPECT_EQ(record.savedPaths.size(), 3);
    for (const QString& source : sources) EXPECT_TRUE(QFileInfo::exists(source));
}

TEST(SaveTask, DestinationsOfOneSaveNeverMeet) {
    QTemporaryDir in, out;
    // Both sources have the base name "p" and are saved as jpg, so both ask for p_Lumora.jpg. The
    // second must move to p_Lumora-1.jpg instead of replacing a file this same save has just
    // written. Which source gets which name is left open, as the threads may finish in either
    // order.
    const QString jpg = in.filePath("p.jpg"), png = in.filePath("p.png");
    ASSERT_TRUE(save_test::writePicture(jpg));
    ASSERT_TRUE(save_test::writePicture(png));
    SaveDialogOptions o = toFolder(out.path());
    o.overwriteMode = 0;  // even in replace mode
    auto task =
        QSharedPointer<LmvSaveFilesTask>::create(save_test::documentsFor({jpg, png}), o, false);
    SaveRecord record;
    ASSERT_TRUE(run(task.data(), &record));
    EXPECT_EQ(entries(out.path()), (QSet<QString>{"p_Lumora.jpg", "p_Lumora-1.jpg"}));
    EXPECT_EQ(record.failed, 0);
}

TEST(SaveTask, OneCollisionQuestionAtATime) {
    QTemporaryDir in, out;
    const QStringList sources = pictures(in, 4);
    // Takes all four destination names beforehand, so each photograph leads to one question.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(save_test::writeFile(out.filePath(QStringLiteral("photo%1_Lumora.jpg").arg(i)),
                                         "taken"));
    SaveDialogOptions o = toFolder(out.path());
    o.overwriteMode = 2;
    auto task = QSharedPointer<AskingTask>::create(save_test::documentsFor(sources), o, false);
    SaveRecord record;
    ASSERT_TRUE(run(task.data(), &record));
    EXPECT_EQ(task->asked, 4);
    EXPECT_EQ(task->mostOpen, 1);
    EXPECT_EQ(record.savedPaths.size(), 4);
    // The answer was to keep both, so the earlier files must still hold their text, while the four
    // saved pictures lie beside them under other names.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(save_test::readFile(out.filePath(QStringLiteral("photo%1_Lumora.jpg").arg(i))),
                  "taken");
}

TEST(SaveTask, StopLeavesOnlyCompleteFiles) {
    QTemporaryDir in, out;
    const QStringList sources = pictures(in, 40);
    auto task = QSharedPointer<CountingTask>::create(save_test::documentsFor(sources),
                                                     toFolder(out.path()), false);
    SaveRecord record;
    // The blocking connection holds the reporting worker until stop() has run on the thread the
    // task belongs to, so that worker cannot take another photograph first. Qt requires sender and
    // receiver to be on different threads here, since the call would otherwise deadlock. Files
    // already in progress may report later and call stop() again.
    QObject::connect(
        task.data(), &SaveFilesTask::fileProcessed, task.data(), [&] { task->stop(); },
        Qt::BlockingQueuedConnection);
    ASSERT_TRUE(run(task.data(), &record));
    test_support::processQueued();
    EXPECT_EQ(record.finishedCount, 1);
    EXPECT_LT(task->asked.load(), 40);  // images not yet started were not asked
    // The stop is triggered by a processed file, so at least one must have been saved before it
    // took effect.
    EXPECT_GE(record.savedPaths.size(), 1);
    EXPECT_EQ(record.failed, 0);  // stopped images are not failures
    // Each reported file must decode as a picture, and the folder may hold nothing else: a stopped
    // photograph leaves neither half a file nor a temporary one.
    QSet<QString> written;
    for (const QString& path : record.savedPaths) {
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
        written << QFileInfo(path).fileName();
    }
    EXPECT_EQ(entries(out.path()), written);
}

// The first photograph's write holds until every other has been written: no photograph waits
// for the slowest one saved beside it.
class SlowFirstTask : public LmvSaveFilesTask {
public:
    using LmvSaveFilesTask::LmvSaveFilesTask;
    // Both are atomic because they are shared between the writing threads and the test. `others`
    // is a plain number that must be set before the task starts.
    std::atomic<int> written{0};
    std::atomic<bool> othersDoneFirst{false};
    int others = 0;

protected:
    int writeOutput(const WriteRequest& request) override {
        if (QFileInfo(request.sourcePath).fileName() != QLatin1String("photo0.jpg")) {
            const int status = LmvSaveFilesTask::writeOutput(request);
            // Counted after the real write has returned, so photo0 goes on when the other files
            // are written and not merely begun.
            ++written;
            return status;
        }
        // If the task saved in groups that wait for their slowest member, the later groups could
        // not start while photo0 holds. The poll would then end after ten seconds with false.
        // photo0 is written even so, and the test fails on the flag instead of hanging.
        othersDoneFirst = test_support::pollUntil([this] { return written.load() == others; },
                                                  std::chrono::seconds(10));
        return LmvSaveFilesTask::writeOutput(request);
    }
};

TEST(SaveTask, NoPhotographWaitsForTheSlowestSavedBesideIt) {
    if (QThread::idealThreadCount() < 2) GTEST_SKIP() << "one core saves one photograph at a time";
    QTemporaryDir in, out;
    // Three photographs for each core, more than can be saved at once: with 8 cores there are 24,
    // and photo0 waits for 23.
    const QStringList sources = pictures(in, 3 * QThread::idealThreadCount());
    auto task = QSharedPointer<SlowFirstTask>::create(save_test::documentsFor(sources),
                                                      toFolder(out.path()), false);
    task->others = sources.size() - 1;
    // A display load runs on the global pool throughout.
    std::atomic<bool> saved{false};
    // The pool thread refers to the local `saved`, so it must end before this test returns. That
    // is why the result of run() is kept, the flag set and the pool waited for before the first
    // ASSERT, which could leave the test early.
    QThreadPool::globalInstance()->start(
        [&saved] { test_support::pollUntil([&saved] { return saved.load(); }); });
    SaveRecord record;
    const bool finished = run(task.data(), &record);
    saved = true;
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(task->othersDoneFirst.load());
    EXPECT_EQ(record.savedPaths.size(), sources.size());
    EXPECT_EQ(record.failed, 0);
}

// Writes each photograph twice: from the picture read beside the scene detection, and from a
// read of its own in place, to "<name>-inplace.jpg".
class TwoReadsTask : public LmvSaveFilesTask {
public:
    using LmvSaveFilesTask::LmvSaveFilesTask;
    std::atomic<int> readBeside{0};

protected:
    int writeOutput(const WriteRequest& request) override {
        // A request that carries a source picture uses the one read beside the scene detection.
        // Without it the base writer reads the file itself, which is what the copied request asks
        // for.
        if (request.source) ++readBeside;
        WriteRequest inPlace = request;
        inPlace.source = nullptr;
        const QFileInfo out(request.destinationPath);
        // The second file lies beside the first: wide0_Lumora.jpg gets wide0_Lumora-inplace.jpg.
        inPlace.destinationPath = out.absolutePath() + QLatin1Char('/') + out.completeBaseName() +
                                  QStringLiteral("-inplace.jpg");
        // The regular file is written first. If that fails, its status is returned and the second
        // write is left out, so the failure is not covered by a later success.
        const int status = LmvSaveFilesTask::writeOutput(request);
        return status != 0 ? status : LmvSaveFilesTask::writeOutput(inPlace);
    }
};

// A preset with automatic AI colour makes the save detect the scene, beside which the full
// picture is read.
void askForTheScene(const QList<SharedLmvImage>& images) {
    // Changes the first layer of each photograph's own preset, so it must run before the task
    // starts.
    for (const SharedLmvImage& image : images) {
        LMVParams* layer = image->preset()->params(0);
        layer->dp2_bEnable = 1;
        layer->dp2_bAuto = 1;
    }
}

TEST(SaveTask, ThePictureReadBesideTheSceneDetectionIsThePictureReadInPlace) {
    QTemporaryDir in, out;
    QStringList sources;
    for (int i = 0; i < 3; ++i) {
        // The widths are 900, 937 and 974, so a picture handed to the wrong photograph would
        // already differ in size from the one read in place.
        sources << in.filePath(QStringLiteral("wide%1.jpg").arg(i));
        ASSERT_TRUE(save_test::writePicture(sources.last(), 900 + 37 * i, 600));
    }
    const QList<SharedLmvImage> images = save_test::documentsFor(sources);
    askForTheScene(images);
    auto task = QSharedPointer<TwoReadsTask>::create(images, toFolder(out.path()), false);
    SaveRecord record;
    ASSERT_TRUE(run(task.data(), &record));
    ASSERT_EQ(record.failed, 0);
    // Without this check the comparison could pass for nothing: if no picture were read beside the
    // detection, both files would come from a read in place.
    EXPECT_EQ(task->readBeside.load(), sources.size());
    ASSERT_EQ(record.savedPaths.size(), sources.size());
    for (const QString& path : record.savedPaths) {
        const QFileInfo saved(path);
        const QString inPlace = saved.absolutePath() + QLatin1Char('/') + saved.completeBaseName() +
                                QStringLiteral("-inplace.jpg");
        const QImage beside(path), own(inPlace);
        ASSERT_FALSE(beside.isNull()) << path.toStdString();
        EXPECT_EQ(beside, own) << path.toStdString();
        // Equal pixels do not prove equal files, so the byte counts are compared as well.
        EXPECT_EQ(saved.size(), QFileInfo(inPlace).size()) << path.toStdString();
    }
}

// A photograph that can no longer be read when it is saved is reported and leaves no file,
// read beside the scene detection as in place.
TEST(SaveTask, AnUnreadableSourceIsReportedAndLeavesNoFile) {
    QTemporaryDir in, out;
    const QStringList sources = pictures(in, 3);
    const QList<SharedLmvImage> images = save_test::documentsFor(sources);
    askForTheScene(images);
    // Overwritten after the documents were made, so the source is a picture when its document is
    // created and becomes unreadable before the save reads it.
    ASSERT_TRUE(save_test::writeFile(sources.at(1), "no photograph\n"));
    auto task = QSharedPointer<LmvSaveFilesTask>::create(images, toFolder(out.path()), false);
    SaveRecord record;
    ASSERT_TRUE(run(task.data(), &record));
    EXPECT_EQ(record.failed, 1);
    EXPECT_EQ(record.savedPaths.size(), 2);
    int reported = 0;
    for (const auto& p : record.processed)
        if (p.status != 0) {
            ++reported;
            EXPECT_TRUE(p.from.endsWith("photo1.jpg")) << p.from.toStdString();
        }
    // Exactly one report with a failure status, so the photograph is neither passed over in
    // silence nor reported twice.
    EXPECT_EQ(reported, 1);
    QSet<QString> written;
    for (const QString& path : record.savedPaths) written << QFileInfo(path).fileName();
    EXPECT_EQ(entries(out.path()), written);
}

TEST(SaveTask, AFailedFileIsReportedAndTheRestGoOn) {
    QTemporaryDir in, out;
    const QStringList sources = pictures(in, 4);
    auto task = QSharedPointer<SeamTask>::create(save_test::documentsFor(sources),
                                                 toFolder(out.path()), false);
    task->failFor = {"photo1.jpg"};
    SaveRecord record;
    ASSERT_TRUE(run(task.data(), &record));
    EXPECT_EQ(record.failed, 1);
    EXPECT_EQ(record.savedPaths.size(), 3);
    // The preset count matches the three saved files; the failed photograph adds none.
    EXPECT_EQ(record.presets, 3);
    int failures = 0;
    for (const auto& p : record.processed) {
        if (p.status == 0) continue;
        ++failures;
        EXPECT_TRUE(p.from.endsWith("photo1.jpg"));
        const QString message = SaveFilesTask::failureMessage(p.status, p.from, p.to);
        EXPECT_TRUE(message.contains("photo1.jpg")) << message.toStdString();
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(entries(out.path()).size(), 3);
}

TEST(SaveTask, APhotographWhoseCorrectionFailsIsNotSavedAndTheMessageSaysWhy) {
    QTemporaryDir in, out;
    const QStringList sources = pictures(in, 2);
    auto task = QSharedPointer<LmvSaveFilesTask>::create(save_test::documentsFor(sources),
                                                         toFolder(out.path()), false);
    PipelineSeams& seams = pipelineSeams();
    // The seams are shared with the pipeline that the save runs, so the earlier hook is kept and
    // put back afterwards. The hook is a plain function pointer, hence a lambda without captures
    // that knows its stage by name and passes the other results through unchanged.
    StageResult (*const before)(const char*, StageResult) = seams.stageEnded;
    seams.stageEnded = [](const char* stage, StageResult result) {
        return std::strcmp(stage, "finishing looks") == 0
                   ? StageResult::failure(stage, StageResult::Source::Library, LMV_ERR_ENGINE)
                   : result;
    };
    SaveRecord record;
    const bool ran = run(task.data(), &record);
    // Restored before ASSERT_TRUE, which leaves the test when it fails; the hook would otherwise
    // stay in place and fail the photographs of later tests.
    seams.stageEnded = before;
    ASSERT_TRUE(ran);
    EXPECT_EQ(record.failed, 2);
    EXPECT_TRUE(record.savedPaths.isEmpty());
    EXPECT_TRUE(entries(out.path()).isEmpty());
    ASSERT_EQ(record.processed.size(), 2);
    for (const auto& p : record.processed) {
        EXPECT_NE(p.status, 0);
        EXPECT_TRUE(p.correctionFailure.startsWith("finishing looks: "))
            << p.correctionFailure.toStdString();
        const QString message =
            SaveFilesTask::failureMessage(p.status, p.from, p.to, p.correctionFailure);
        EXPECT_TRUE(message.contains(QFileInfo(p.from).fileName() +
                                     " was not saved: its correction failed (finishing looks: "))
            << message.toStdString();
    }
}

TEST(SaveTask, FailureMessagesNameTheReason) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    ASSERT_TRUE(save_test::writeFile(d.filePath("photo.jpg"), "picture"));
    ASSERT_TRUE(QDir().mkpath(d.filePath("out")));
    // A link can be made without its target. The first one points to nothing and the next two
    // point to each other, so each of the three exists as an entry but cannot be opened.
    ASSERT_TRUE(QFile::link(d.filePath("missing.jpg"), d.filePath("dangling.jpg")));
    ASSERT_TRUE(QFile::link(d.filePath("loop-b.jpg"), d.filePath("loop-a.jpg")));
    ASSERT_TRUE(QFile::link(d.filePath("loop-a.jpg"), d.filePath("loop-b.jpg")));
    // No save runs here: the message is worked out from the paths and what is on disk. An
    // unreadable source is named as the reason, then a missing output folder ("none"). When the
    // photo is readable and the folder exists, the general "could not be written to" remains.
    struct Case {
        const char* source;
        const char* output;
        const char* reason;
    } const cases[] = {
        {"dangling.jpg", "out/dangling.jpg",
         "dangling.jpg was not saved: the photo cannot be read"},
        {"loop-a.jpg", "out/loop-a.jpg", "loop-a.jpg was not saved: the photo cannot be read"},
        {"gone.jpg", "out/gone.jpg", "gone.jpg was not saved: the photo cannot be read"},
        {"photo.jpg", "none/photo.jpg", "does not exist"},
        {"photo.jpg", "out/photo.jpg", "photo.jpg could not be written to"},
    };
    for (const Case& c : cases) {
        const QString message =
            SaveFilesTask::failureMessage(-1, d.filePath(c.source), d.filePath(c.output));
        EXPECT_TRUE(message.contains(c.reason)) << c.source << ": " << message.toStdString();
    }
}

TEST(SaveTask, HeadCropKeepsTheFlipsAndTurns) {
    QTemporaryDir in, out;
    const QStringList sources = pictures(in, 1);
    auto images = save_test::documentsFor(sources);
    CropSettings crop;
    crop.flipX = true;
    crop.rotation = 90;
    crop.angle45 = 3;
    crop.useAHC = true;
    images.first()->setCropSettings(crop, NoPush);
    auto task = QSharedPointer<SeamTask>::create(images, toFolder(out.path()), false);
    SaveRecord record;
    ASSERT_TRUE(run(task.data(), &record));
    ASSERT_EQ(task->crops.size(), 1);
    // Only the flips, the turn and the angle are compared with the photograph's own crop. The
    // rectangle is left out, since the head crop may choose another one.
    const LMVCropSettings written = task->crops.first();
    const LMVCropSettings own = crop.toLMVSettings();
    EXPECT_TRUE(written.bFlipX);
    EXPECT_FALSE(written.bFlipY);
    EXPECT_FLOAT_EQ(written.crop_alpha, own.crop_alpha);
    EXPECT_FLOAT_EQ(written.angle45, own.angle45);
    EXPECT_EQ(record.failed, 0);
}

// The full-disk and read-only cases run the probe over a small tmpfs in a user and mount
// namespace where the kernel allows one; otherwise a file-size limit makes the writes fail.
class SaveFileSystem : public ::testing::Test {
protected:
    // Tries the very steps the tests need: a user and mount namespace with the caller mapped to
    // root, and a tmpfs mounted in it. A missing tool, a refused mount or no answer within ten
    // seconds all count as no, and the tests then take their other way.
    static bool namespacesWork() {
        const QString unshare = QStandardPaths::findExecutable("unshare");
        if (unshare.isEmpty()) return false;
        QProcess probe;
        probe.start(unshare, {"-rm", "sh", "-c", "d=$(mktemp -d) && mount -t tmpfs tmpfs \"$d\""});
        return probe.waitForFinished(10000) && probe.exitCode() == 0;
    }
    // Runs the probe; `setup` is shell text run in the namespace first, with $1 the target.
    static QStringList runProbe(const QString& sources, const QString& target, const QString& setup,
                                const QStringList& extra = {}) {
        QProcess process;
        if (setup.isEmpty()) {
            process.start(KESTRUM_SAVE_PROBE, QStringList{sources, target} + extra);
        } else {
            // The word "sh" after the script fills $0, so $1 is the target, $2 the probe and $3
            // the sources; the probe gets sources and target in the same order as in the direct
            // call. A failed setup stops at && and shows as a non-zero exit code. exec lets the
            // probe's own exit code be the one checked. `extra` is used in the direct call alone.
            const QString script = setup + " && exec \"$2\" \"$3\" \"$1\"";
            process.start(QStandardPaths::findExecutable("unshare"),
                          {"-rm", "sh", "-c", script, "sh", target, KESTRUM_SAVE_PROBE, sources});
        }
        EXPECT_TRUE(process.waitForFinished(180000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromLocal8Bit(process.readAllStandardOutput())
            .split('\n', Qt::SkipEmptyParts);
    }
    // Reads the probe's lines, since a mount made in the namespace cannot be seen from this
    // process. Each "processed" line must have a status other than 0, the reason and a photo's
    // name. For three photographs the closing line must be "finished 0 3". Whole lines are
    // compared, so one entry too many in the target fails the check.
    static void expectAllFailed(const QStringList& lines, int count, const QString& reason,
                                const QString& leftEntries) {
        int processed = 0;
        for (const QString& line : lines) {
            if (!line.startsWith("processed ")) continue;
            ++processed;
            EXPECT_FALSE(line.startsWith("processed 0")) << line.toStdString();
            EXPECT_TRUE(line.contains(reason)) << line.toStdString();
            EXPECT_TRUE(line.contains("photo")) << line.toStdString();
        }
        EXPECT_EQ(processed, count);
        EXPECT_TRUE(lines.contains(QStringLiteral("finished 0 %1").arg(count)))
            << lines.join('|').toStdString();
        EXPECT_TRUE(lines.contains("entries " + leftEntries)) << lines.join('|').toStdString();
    }
};

TEST_F(SaveFileSystem, FullDiskReportsEachFileAndDeletesNothing) {
    QTemporaryDir in, work;
    const QStringList sources = pictures(in, 3);
    const QString target = work.filePath("target");
    ASSERT_TRUE(QDir().mkpath(target));
    if (namespacesWork()) {
        std::printf("full disk: a 64 KiB tmpfs in a user and mount namespace\n");
        RecordProperty("fullDisk", "tmpfs in a namespace");
        // dd tries to write 64 blocks of 4 KiB, 256 KiB in all, into 64 KiB and so fails once the
        // disk is full. The "; true" hides that failure, as the probe would otherwise not start.
        // The filler must be the only entry left: the save may not delete it to make room.
        const QStringList lines =
            runProbe(in.path(), target,
                     "mount -t tmpfs -o size=64k tmpfs \"$1\" && "
                     "(dd if=/dev/zero of=\"$1/filler\" bs=4k count=64 2>/dev/null; true)");
        expectAllFailed(lines, 3, "is full", "filler");
    } else {
        std::printf("full disk: a child process with a file-size limit of 1 KiB\n");
        RecordProperty("fullDisk", "RLIMIT_FSIZE");
        // The disk itself has room here and the limit makes the writes fail, so the general
        // message is expected instead of "is full".
        const QStringList lines = runProbe(in.path(), target, QString(), {"--fsize-limit", "1024"});
        expectAllFailed(lines, 3, "could not be written", "");
    }
    for (const QString& source : sources) EXPECT_TRUE(QFileInfo::exists(source));
}

TEST_F(SaveFileSystem, ReadOnlyFolderReportsEachFile) {
    QTemporaryDir in, work;
    const QStringList sources = pictures(in, 2);
    const QString target = work.filePath("target");
    ASSERT_TRUE(QDir().mkpath(target));
    QStringList lines;
    if (namespacesWork()) {
        std::printf("read-only: a tmpfs remounted read-only in a user and mount namespace\n");
        lines = runProbe(in.path(), target,
                         "mount -t tmpfs -o size=64k tmpfs \"$1\" && mount -o remount,ro \"$1\"");
    } else {
        // Folder permissions do not bind root, so only the namespace serves then.
        ASSERT_NE(getuid(), 0u) << "no mount namespace, and folder permissions do not bind root";
        std::printf("read-only: a folder with mode 555\n");
        ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup |
                                                      QFile::ReadOther | QFile::ExeOther));
        // An empty setup runs the probe directly, under this process's user, whom the folder's
        // mode binds.
        lines = runProbe(in.path(), target, QString());
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    expectAllFailed(lines, 2, "cannot be written", "");
    for (const QString& source : sources) EXPECT_TRUE(QFileInfo::exists(source));
}
