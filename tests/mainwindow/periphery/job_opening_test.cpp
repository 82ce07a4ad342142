// Job mode's roads on a host of test doubles: the common folder of a drop, the dialog for
// folders and lists, joining the current job, subfolders, the job preset, and prepared records
// checked whole before anything closes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QUndoStack>

#include "JobOpening.h"
#include "LmvImage.h"
#include "periphery_support.h"

namespace {

// Creates an empty file along with its missing parent folders; an existing file is emptied. A
// failed ASSERT here returns from this helper only, so the calling test is marked failed but still
// runs on.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Serves as the host's filesFromPath. QDirIterator promises no order, so the absolute paths are
// sorted to make the lists comparable. An empty folder gives an empty list. The flag knows only
// this folder or the whole tree below it, nothing in between.
QStringList filesIn(const QString& folder, bool recursive) {
    QStringList files;
    QDirIterator it(folder, QDir::Files,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) files << QFileInfo(it.next()).absoluteFilePath();
    files.sort();
    return files;
}

// Runs a real JobOpening against a Host made of lambdas. The lambdas capture the fixture and read
// its fields when they are called, so a test steers them after SetUp by setting fields such as
// resolve, unsaved or acceptDialog, and then reads the counters and lists they leave behind.
class JobOpeningTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings outlive a single test in the process. A LastOpenPath left by an earlier test
        // would break the check that a refused job writes none.
        QSettings().clear();
        // Symbolic links in the temporary path are resolved once here, so the expected strings do
        // not depend on how the system reaches its temporary folder.
        root = QDir(tmp.path()).canonicalPath();
        // One plain group and one category group, the two kinds a job can choose. The second value
        // of each entry is the category flag.
        registry = makeRegistry({{"Universal", false, false, {"Natural", "Vivid"}},
                                 {"Scenes", true, false, {"Portrait", "Landscape"}}});
        JobOpening::Host host;
        host.presetManager = registry.get();
        host.images = [this] { return images; };
        host.removeAllImages = [this] {
            ++removed;
            images.clear();
        };
        // Unlike removeAllImages this can refuse: with resolve false it reports failure and leaves
        // the images and the counter alone. The tests see it used for prepared records, while jobs
        // from the dialog go through removeAllImages, which is why the two are counted apart.
        host.closeAllImages = [this] {
            if (!resolve) return false;
            ++closed;
            images.clear();
            return true;
        };
        host.unsavedImageCount = [this] { return unsaved; };
        host.resolveUnsavedChanges = [this](const QString& warning) {
            warnings << warning;
            return resolve;
        };
        // Also appends an image for each file, so that the images callback shows the new files and
        // the job's preset has something to be set on. Files already open are not filtered out; a
        // path given twice makes two images.
        host.addFiles = [this](const QStringList& files, bool background) {
            added << files;
            EXPECT_TRUE(background);
            for (const QString& f : files) images.append(SharedLmvImage::create(f));
        };
        host.filesFromPath = filesIn;
        host.clearJobPostprocessing = [this] { ++postprocessingCleared; };
        host.trackEvent = [this](const QString& c, const QString& n) { events << c + "/" + n; };
        // Stands in for running the dialog, which is never shown. The type is inferred from the
        // source folder field, enabled for a folder and disabled for a list, and has to be read
        // before prepareDialog changes any widget. The preparation also runs when the dialog is
        // about to be rejected.
        host.runDialog = [this](JobDialog& dialog) {
            ++dialogs;
            dialogType = dialog.findChild<QLineEdit*>("sourceFolderLineEdit")->isEnabled()
                             ? JobDialog::OpenFolder
                             : JobDialog::OpenFiles;
            dialogSource = dialog.findChild<QLineEdit*>("sourceFolderLineEdit")->text();
            if (prepareDialog) prepareDialog(dialog);
            return acceptDialog ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        jobs = std::make_unique<JobOpening>(host, false, false);
    }

    // Chooses in the dialog the group, the preset and the subfolder switches.
    void choose(const QString& group, const QString& preset, bool sub = false, bool all = false) {
        // The arguments are captured by value because this runs later, inside runDialog. The group
        // is set before the preset, so that the preset is looked up with the right group already
        // chosen.
        prepareDialog = [=](JobDialog& d) {
            d.findChild<QComboBox*>("presetGroupComboBox")->setCurrentText(group);
            d.findChild<QComboBox*>("presetComboBox")->setCurrentText(preset);
            d.findChild<QCheckBox*>("includeSubfoldersCheckBox")->setChecked(sub);
            d.findChild<QCheckBox*>("includeAllSubfoldersCheckBox")->setChecked(all);
        };
    }

    QString path(const QString& relative) const { return root + "/" + relative; }

    QTemporaryDir tmp;
    QString root;
    // Declared before jobs, whose host holds a raw pointer to it. Members are destroyed in reverse
    // order, so the images and jobs go first and the registry outlives them.
    std::unique_ptr<PresetManager> registry;
    std::unique_ptr<JobOpening> jobs;
    QList<SharedLmvImage> images;
    // Files from all addFiles calls run together in one list. Tests with several jobs clear it in
    // between or skip the earlier entries.
    QStringList added, events;
    int removed = 0, closed = 0, postprocessingCleared = 0, dialogs = 0;
    // Open images with unsaved changes, whether the user saves or discards them (not: cancels),
    // and the explanations the question was asked with.
    int unsaved = 0;
    bool resolve = true;
    QStringList warnings;
    JobDialog::OpenType dialogType = JobDialog::OpenFolder;
    QString dialogSource;
    bool acceptDialog = true;
    std::function<void(JobDialog&)> prepareDialog;
};

TEST_F(JobOpeningTest, CommonFolderComparesPathComponents) {
    // Only the folders are made; the image files named in the cases do not exist on disk.
    for (const char* folder : {"a/b", "a/c", "p/ab", "p/abc", "q"}) QDir().mkpath(path(folder));
    struct Case {
        QStringList paths;
        QString common;
    } cases[] = {
        {{path("a/b/x.jpg"), path("a/c/y.jpg")}, path("a")},
        // A folder whose name begins with another's is no folder below it.
        {{path("p/ab/x.jpg"), path("p/abc/y.jpg")}, path("p")},
        {{path("p/abc/x.jpg"), path("p/ab/y.jpg")}, path("p")},
        {{path("a/b/x.jpg"), path("a/b/y.jpg")}, path("a/b")},
        {{path("a/b/x.jpg"), path("q/y.jpg")}, root},
        {{path("a/b/x.jpg")}, path("a/b")},
    };
    // Comparing characters instead of components would give "p/ab" for p/ab/x.jpg and p/abc/y.jpg,
    // where "p" is right. That pair is tried in both orders, so the result cannot hang on which
    // path comes first. A single file gives its own folder.
    for (const Case& c : cases)
        EXPECT_EQ(JobOpening::commonJobFolder(c.paths), c.common)
            << c.paths.join(",").toStdString();
}

TEST_F(JobOpeningTest, OneFolderOpensTheDialogForThatFolder) {
    touch(path("in/1.jpg"));
    touch(path("in/2.jpg"));
    choose("Universal", "Vivid");
    // No image is open, so no confirmation is expected. No poller waits here either, and an
    // unexpected box would hold the test up.
    jobs->handleJobOpening({path("in")});
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(dialogType, JobDialog::OpenFolder);
    EXPECT_EQ(dialogSource, path("in"));
    EXPECT_EQ(added, QStringList({path("in/1.jpg"), path("in/2.jpg")}));
    // The old images are removed even when there are none.
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(postprocessingCleared, 1);
    // The path kept is the parent of the opened folder: for root/in it is root.
    EXPECT_EQ(QSettings().value("LastOpenPath").toString(), root);
    // The job's preset is on every image, without an undo step.
    ASSERT_EQ(images.size(), 2);
    for (const SharedLmvImage& image : images) {
        EXPECT_EQ(image->preset()->name(), "Vivid");
        EXPECT_EQ(image->undoStack()->count(), 0);
    }
}

TEST_F(JobOpeningTest, FilesOpenTheDialogInListModeAndLaterDropsJoinTheJob) {
    touch(path("in/a/1.jpg"));
    touch(path("in/b/2.jpg"));
    touch(path("in/3.jpg"));
    choose("Universal", "Natural");
    // The files lie in in/a and in/b, so the dialog and the job get their common folder "in". That
    // is what lets the later drop of in/3.jpg count as part of the same job.
    jobs->handleJobOpening({path("in/a/1.jpg"), path("in/b/2.jpg")});
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(dialogType, JobDialog::OpenFiles);
    EXPECT_EQ(dialogSource, path("in"));
    EXPECT_EQ(jobs->jobConfiguration().sourceFolder, QDir(path("in")));

    // A later drop in the same folder adds without the close warning or a dialog.
    bool warned = false;
    // Rejects a warning if one comes, so that a wrong result shows up as a failed check and not as
    // a test stuck in a modal loop.
    whenModal<QMessageBox>([](QMessageBox* box) { box->reject(); }, &warned);
    jobs->handleJobOpening({path("in/3.jpg"), path("in/a/1.jpg")});
    QApplication::processEvents();
    EXPECT_FALSE(warned);
    EXPECT_EQ(dialogs, 1);
    // The first two entries come from the opening job. in/a/1.jpg is handed to addFiles a second
    // time, since leaving out files already open is not done before that call.
    EXPECT_EQ(added.mid(2), QStringList({path("in/3.jpg"), path("in/a/1.jpg")}));
    // Images already in the job get the preset again too.
    for (const SharedLmvImage& image : images) EXPECT_EQ(image->preset()->name(), "Natural");
}

TEST_F(JobOpeningTest, BeforeAnyJobNoDropCountsAsTheCurrentJob) {
    // A default record's folder is the working directory; a drop there still asks.
    touch(QDir::currentPath() + "/kestrum-job-probe.jpg");
    // What matters is whether the dialog comes up at all. Rejecting it keeps a job from starting
    // on the working directory.
    acceptDialog = false;
    jobs->handleJobOpening({QDir::currentPath() + "/kestrum-job-probe.jpg"});
    QFile::remove(QDir::currentPath() + "/kestrum-job-probe.jpg");
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(added.isEmpty());
}

// The first switch alone reaches one level down, and both together reach the whole tree. The
// host's file listing has no one-level mode, so the middle case checks that in/one/first.jpg is
// taken while in/one/two/second.jpg is left out.
TEST_F(JobOpeningTest, SubfolderSwitches) {
    touch(path("in/top.jpg"));
    touch(path("in/one/first.jpg"));
    touch(path("in/one/two/second.jpg"));
    struct Case {
        bool sub, all;
        QStringList files;
    } cases[] = {
        {false, false, {"top.jpg"}},
        {true, false, {"one/first.jpg", "top.jpg"}},
        {true, true, {"one/first.jpg", "one/two/second.jpg", "top.jpg"}},
    };
    for (const Case& c : cases) {
        // Clearing the images matters as much as clearing the list: with images open, the next
        // configureJob would ask for confirmation, and nothing here answers it.
        added.clear();
        images.clear();
        choose("Universal", "Natural", c.sub, c.all);
        jobs->configureJob(path("in"));
        QStringList expected;
        for (const QString& f : c.files) expected << path("in/" + f);
        // The order in which the folders are visited is not part of the check. The expected lists
        // are already written in sorted order.
        added.sort();
        EXPECT_EQ(added, expected) << c.sub << c.all;
    }
}

TEST_F(JobOpeningTest, ACategoryJobLeavesPresetsToSceneDetection) {
    touch(path("in/1.jpg"));
    choose("Scenes", "");
    jobs->configureJob(path("in"));
    EXPECT_TRUE(jobs->jobConfiguration().categoryGroup);
    EXPECT_EQ(registry->categoryPresetGroup(), registry->group("Scenes"));
    ASSERT_EQ(images.size(), 1);
    // The image must not get a preset of the category group from the job itself; choosing one is
    // left for later.
    EXPECT_NE(images.first()->preset()->group, registry->group("Scenes"));
}

// With unsaved at 0 the question is a plain message box. The poller has to be set before
// configureJob, because that call returns only once the box is closed.
TEST_F(JobOpeningTest, OpenImagesAreOnlyClosedAfterConfirmation) {
    touch(path("in/1.jpg"));
    images.append(SharedLmvImage::create(path("old.jpg")));
    QString title, text;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::Cancel)->click();
    });
    jobs->configureJob(path("in"));
    EXPECT_EQ(title, "Ilvex");
    EXPECT_EQ(text, "This will terminate your current session.\nAny unsaved changes will be lost.");
    // Cancel stops everything before the dialog, and before the settings are written.
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(removed, 0);
    EXPECT_FALSE(QSettings().contains("LastOpenPath"));

    // Confirmed but the dialog cancelled: only the last open path has changed.
    whenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    acceptDialog = false;
    jobs->configureJob(path("in"));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(images.size(), 1);
    // The path is stored before the dialog's answer is known, so it stays although the job was
    // cancelled.
    EXPECT_EQ(QSettings().value("LastOpenPath").toString(), root);
    EXPECT_FALSE(jobs->hasJob());
}

// With unsaved above 0, resolveUnsavedChanges takes the place of the message box and gets its text
// as the explanation. A false answer ends the job before the dialog.
TEST_F(JobOpeningTest, UnsavedChangesAreSavedOrDiscardedFirstWithTheSessionWarning) {
    touch(path("in/1.jpg"));
    images.append(SharedLmvImage::create(path("old.jpg")));
    unsaved = 1;
    resolve = false;
    jobs->configureJob(path("in"));
    EXPECT_EQ(warnings, QStringList({"This will terminate your current session.\nAny unsaved "
                                     "changes will be lost."}));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(removed, 0);

    resolve = true;
    // The refused attempt left old.jpg open, so the question comes again, which makes two
    // warnings.
    jobs->configureJob(path("in"));
    EXPECT_EQ(warnings.size(), 2);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(jobs->hasJob());

    // A prepared record: the user keeps the photographs at Close All's question.
    JobConfiguration job;
    // The record is valid in every part, so a refusal can only come from closeAllImages and not
    // from the checks on the record.
    job.sourceFolder = QDir(path("in"));
    job.presetGroupName = "Universal";
    job.presetName = "Vivid";
    job.outputMode = 0;
    job.outputFolder = path("out");
    job.backupMode = 3;
    job.files = QStringList{path("in/1.jpg")};
    QDir().mkpath(path("out"));
    images = {SharedLmvImage::create(path("open.jpg"))};
    added.clear();
    resolve = false;
    // Yes agrees to start the new job, but resolve is false, so closeAllImages refuses afterwards.
    // Nothing may be added in that case.
    whenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    jobs->configureJob(job);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(images.size(), 1);
    EXPECT_TRUE(added.isEmpty());
}

TEST_F(JobOpeningTest, ClimbingRelativePathsAreRefused) {
    acceptDialog = false;
    jobs->handleJobOpening({"../../etc/passwd"});
    EXPECT_EQ(dialogs, 0);
    // Follows the depth: "a" goes down to 1, the first ".." back to 0, the second to -1, which is
    // above the start. An absolute path is not counted as climbing, and "..b" is an ordinary name
    // because only a whole ".." component goes up.
    EXPECT_TRUE(JobOpening::isClimbingRelativePath("a/../../b"));
    EXPECT_FALSE(JobOpening::isClimbingRelativePath("/abs/../b"));
    EXPECT_FALSE(JobOpening::isClimbingRelativePath("a/..b"));
}

// One change to an otherwise valid record, with the exact informative text the error box must show
// for it.
struct RecordCase {
    const char* what;
    std::function<void(JobConfiguration&, const QString& root)> change;
    QString error;  // empty: the record is adopted
};

TEST_F(JobOpeningTest, PreparedRecords) {
    QDir().mkpath(path("out"));
    // Builds a fresh record for each case, so no change leaks into the next one.
    auto base = [this] {
        JobConfiguration job;
        job.sourceFolder = QDir(path("in"));
        job.presetGroupName = "universal";  // found without regard to case
        job.presetName = "VIVID";
        job.outputMode = 0;
        // This folder does not exist yet. The record is still accepted, since its parent "out"
        // exists and can be written.
        job.outputFolder = path("out/new");
        job.backupMode = 3;
        job.files = QStringList{path("in/1.jpg")};
        return job;
    };
    touch(path("in/1.jpg"));
    // The trailing space belongs to these texts, which are compared in full.
    const QString noGroup = "Preset group requested in job manifest does not exist. ";
    const QString noPreset = "Preset requested in job manifest does not exist. ";
    const QString badOutput = "Output folder requested in job manifest is not writable. ";
    const QString badBackup = "Backup folder requested in job manifest is not writable. ";
    const RecordCase cases[] = {
        {"valid", [](JobConfiguration&, const QString&) {}, QString()},
        {"unknown group", [](JobConfiguration& j, const QString&) { j.presetGroupName = "x"; },
         noGroup},
        {"unknown preset", [](JobConfiguration& j, const QString&) { j.presetName = "x"; },
         noPreset},
        {"category flag on a plain group",
         [](JobConfiguration& j, const QString&) { j.categoryGroup = true; }, noPreset},
        {"output parent read-only, backup bad too",
         [](JobConfiguration& j, const QString&) {
             // The kernel lets nobody create entries in /proc, not even the superuser, so this
             // also fails when the tests run as root. Both folders are bad, yet only the output
             // error is expected: the output is checked first and the first error ends the check.
             j.outputFolder = "/proc/out";
             j.backupMode = 0;
             j.backupFolder = "/proc/keep";
         },
         badOutput},
        {"backup parent read-only",
         [](JobConfiguration& j, const QString&) {
             j.backupMode = 0;
             j.backupFolder = "/proc/keep";
         },
         badBackup},
        {"relative output leaving the source",
         [](JobConfiguration& j, const QString&) {
             // From root/in this path climbs above root, so it is refused as an output relative to
             // the source.
             j.outputMode = 1;
             j.outputFolder = "../../elsewhere";
         },
         badOutput},
        {"relative output mode with an absolute folder",
         [](JobConfiguration& j, const QString&) {
             // The folder itself is normally writable; it is refused because this mode takes only
             // a relative path.
             j.outputMode = 1;
             j.outputFolder = "/tmp";
         },
         badOutput},
        {"relative backup fine",
         [](JobConfiguration& j, const QString&) {
             // Nothing creates "Originals" beforehand; a relative backup folder may still be
             // missing.
             j.backupMode = 1;
             j.backupFolder = "Originals";
         },
         QString()},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An open image is what brings up the question about starting a new job.
        images = {SharedLmvImage::create(path("open.jpg"))};
        added.clear();
        events.clear();
        closed = 0;
        JobConfiguration job = base();
        c.change(job, root);
        QString shownText, shownError;
        int boxes = 0;
        // First the question about the open job, then (maybe) the error.
        whenModal<QMessageBox>([&](QMessageBox* box) {
            ++boxes;
            EXPECT_EQ(box->text(), "Lumora Kestrum v5 was asked to start a new job.");
            // The second poller is set only while the first box is being answered; set earlier, it
            // could catch that first box as well. For valid records it is left out, because an
            // unused poller would go on waiting and take the question of the next case.
            if (!c.error.isEmpty())
                whenModal<QMessageBox>([&](QMessageBox* error) {
                    ++boxes;
                    shownText = error->text();
                    shownError = error->informativeText();
                    error->accept();
                });
            box->button(QMessageBox::Yes)->click();
        });
        jobs->configureJob(job);
        if (c.error.isEmpty()) {
            EXPECT_EQ(boxes, 1);
            EXPECT_EQ(closed, 1);
            // closeAllImages emptied the list before the files were added, so the single image
            // left is the new one and not open.jpg.
            EXPECT_EQ(added, job.files);
            ASSERT_EQ(images.size(), 1);
            // The record says "VIVID"; the name read back is the registry's own spelling, so the
            // preset was really looked up there.
            EXPECT_EQ(images.first()->preset()->name(), "Vivid");
            EXPECT_EQ(jobs->jobConfiguration().preset->name(), "Vivid");
            EXPECT_EQ(events, QStringList({"import/manifest"}));
        } else {
            // The error comes after the user agreed to the new job but before anything is closed,
            // so a bad record costs no open work.
            EXPECT_EQ(boxes, 2);
            EXPECT_EQ(shownText, "Failed to load job manifest:");
            EXPECT_EQ(shownError, c.error);
            // Nothing closed and no record taken.
            EXPECT_EQ(closed, 0);
            EXPECT_EQ(images.size(), 1);
            EXPECT_TRUE(added.isEmpty());
        }
    }
}

TEST_F(JobOpeningTest, PreparedRecordsThatChangeOriginalsAsk) {
    touch(path("in/1.jpg"));
    const QString manifest = path("job.manifest");
    touch(manifest);
    // Two ways to touch the originals: output mode 2 with no folder, and output mode 1 with backup
    // mode 2. Both must lead to the same question.
    for (int mode : {0, 1}) {
        JobConfiguration job;
        job.sourceFolder = QDir(path("in"));
        job.presetGroupName = "Universal";
        job.presetName = "Natural";
        job.outputMode = mode == 0 ? 2 : 1;  // overwrite, or delete the originals
        job.outputFolder = mode == 0 ? QString() : QString("Corrected");
        job.backupMode = mode == 0 ? 3 : 2;
        job.files = QStringList{path("in/1.jpg")};
        job.manifestPath = manifest;
        added.clear();
        QString question;
        // No image is open at this point, so the question about the current job does not come and
        // the first box is the one about the originals.
        whenModal<QMessageBox>([&](QMessageBox* box) {
            question = box->text();
            box->button(QMessageBox::No)->click();
        });
        jobs->configureJob(job);
        EXPECT_EQ(question, "The new job changes the original files.");
        EXPECT_TRUE(added.isEmpty());
        whenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        // The same record goes in again: a No changes neither the record nor the readiness to take
        // it later.
        jobs->configureJob(job);
        EXPECT_EQ(added, job.files);
        // An image left open would put the other question first in the next round, and the No
        // meant for the originals would answer that one.
        images.clear();
    }
    // A record's manifest path names no file that was read here; it stays.
    EXPECT_TRUE(QFile::exists(manifest));
}

TEST_F(JobOpeningTest, PreparedCategoryRecordSetsTheCategoryGroup) {
    touch(path("in/1.jpg"));
    JobConfiguration job;
    job.presetGroupName = "Scenes";
    // A category record names only its group. The preset name stays empty and is not looked up as
    // a missing preset. No poller is needed, since no image is open and the originals are left
    // alone.
    job.categoryGroup = true;
    job.outputMode = 1;
    job.outputFolder = "Corrected";
    job.backupMode = 3;
    job.files = QStringList{path("in/1.jpg")};
    jobs->configureJob(job);
    EXPECT_EQ(registry->categoryPresetGroup(), registry->group("Scenes"));
    EXPECT_EQ(added, job.files);
}

}  // namespace
