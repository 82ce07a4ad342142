// The job save task: where outputs go by output mode, what happens to each original by backup
// mode, which configurations save nothing, and when an original may be removed.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <functional>

#include "../support/event_waits.h"
#include "JobSaveFilesTask.h"
#include "save_fixtures.h"

using save_test::SaveRecord;

using save_test::readFile;
using save_test::writeFile;

namespace {

// Every file below root, relative to it.
QSet<QString> tree(const QString& root) {
    // Folders are not listed, so empty ones left behind do not matter to a comparison. Hidden
    // files are, which exposes leftover temporary files.
    QSet<QString> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
    return files;
}

// Writes "out:<source name>" by temporary file and rename, or fails for chosen sources.
class FakeWriterJob : public JobSaveFilesTask {
public:
    using JobSaveFilesTask::JobSaveFilesTask;
    // Holds bare file names such as "c.jpg", not paths, so a name fails in whichever folder it
    // occurs.
    QSet<QString> failFor;

protected:
    // Stands in for the real image writer: 0 reports success and -1 a failure. The content names
    // its source, so a test can tell an output from the original and see which source it came
    // from.
    int writeOutput(const WriteRequest& request) override {
        const QString name = QFileInfo(request.sourcePath).fileName();
        // Returns before anything is opened, so a chosen source leaves no output behind.
        if (failFor.contains(name)) return -1;
        QSaveFile out(request.destinationPath);
        if (!out.open(QIODevice::WriteOnly)) return -1;
        out.write("out:" + name.toUtf8());
        // The destination appears under its name only with the commit; until then the bytes are in
        // a temporary file.
        return out.commit() ? 0 : -1;
    }
};

class JobSave : public ::testing::Test {
protected:
    // Some tests call this again in their loops to write back the originals that the previous job
    // removed or overwrote. It does not clear other files, so those loops do that themselves.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        in = root.filePath("in");
        ASSERT_TRUE(writeFile(in + "/a/b.jpg", "original b"));
        ASSERT_TRUE(writeFile(in + "/c.jpg", "original c"));
    }
    // Output 0 mirrors into an absolute folder, 1 uses a folder name below the source folder and 2
    // overwrites the originals. Backup 0 and 1 follow the same split between path and name, 2
    // deletes the originals without a copy and 3 leaves them. Modes that need no folder still get
    // a name.
    JobConfiguration configuration(int output, int backup) const {
        JobConfiguration c;
        c.sourceFolder = QDir(in);
        c.outputMode = output;
        c.backupMode = backup;
        c.outputFolder = output == 0 ? root.filePath("out") : QStringLiteral("Corrected");
        c.backupFolder = backup == 0 ? root.filePath("bak") : QStringLiteral("Originals");
        return c;
    }
    // Runs one job to its end and returns what it reported. The caller's shared pointer has to
    // live through the call; a temporary in the argument does, since it lasts until the full
    // expression ends.
    SaveRecord runJob(JobSaveFilesTask* task) {
        SaveRecord record;
        // Connected before start, so that no signal of a quick job is missed.
        save_test::record(task, &record);
        task->start();
        EXPECT_TRUE(save_test::waitUntil([&] { return record.finishedCount > 0; }));
        test_support::processQueued();  // the removal handler runs queued behind each file
        return record;
    }
    // Builds a job for both fixture files unless sources are given. The template parameter lets a
    // test swap the fake writer for the real one.
    template <typename Task = FakeWriterJob>
    QSharedPointer<Task> job(const JobConfiguration& c, QStringList sources = {}) {
        if (sources.isEmpty()) sources = QStringList{in + "/a/b.jpg", in + "/c.jpg"};
        return QSharedPointer<Task>::create(save_test::documentsFor(sources), c, false);
    }
    QTemporaryDir root;
    QString in;
};

}  // namespace

TEST_F(JobSave, OutputAndBackupMatrix) {
    // Indexed by output mode. The absolute folder keeps the subfolder a/, while the relative one
    // takes the files flat, so in/a/b.jpg becomes in/Corrected/b.jpg.
    const QSet<QString> outputs[] = {
        {"out/a/b.jpg", "out/c.jpg"},
        {"in/Corrected/b.jpg", "in/Corrected/c.jpg"},
        {},  // over the originals
    };
    // Indexed by backup mode; modes 2 and 3 make no copies, hence the two empty sets.
    const QSet<QString> backups[] = {
        {"bak/a/b.jpg", "bak/c.jpg"}, {"in/Originals/b.jpg", "in/Originals/c.jpg"}, {}, {}};
    const QSet<QString> originals{"in/a/b.jpg", "in/c.jpg"};
    for (int output = 0; output <= 2; ++output) {
        for (int backup = 0; backup <= 3; ++backup) {
            // Restores both originals, as the previous combination may have removed or overwritten
            // them.
            SetUp();
            for (const QString& stale : tree(root.path()))
                if (!originals.contains(stale)) QFile::remove(root.filePath(stale));
            const SaveRecord record = runJob(job(configuration(output, backup)).data());
            EXPECT_EQ(record.failed, 0);
            // For output 0 with backup 1 this gives out/a/b.jpg, out/c.jpg, in/Originals/b.jpg and
            // in/Originals/c.jpg, with both originals gone.
            QSet<QString> expected = outputs[output] + backups[backup];
            // Originals go only in backup modes 0 to 2, and never when they were overwritten.
            if (backup == 3 || output == 2) expected += originals;
            // The whole tree is compared, so an extra file fails the test as much as a missing
            // one.
            EXPECT_EQ(tree(root.path()), expected) << "output " << output << " backup " << backup;
            const QString b = output == 0   ? root.filePath("out/a/b.jpg")
                              : output == 1 ? root.filePath("in/Corrected/b.jpg")
                                            : in + "/a/b.jpg";
            // The names alone cannot show an overwrite, since with output 2 the path is the
            // original's own; the content can.
            EXPECT_EQ(readFile(b), "out:b.jpg") << output << " " << backup;
            if (backup == 0) EXPECT_EQ(readFile(root.filePath("bak/a/b.jpg")), "original b");
            QDir(root.filePath("out")).removeRecursively();
            QDir(root.filePath("bak")).removeRecursively();
            QDir(in + "/Corrected").removeRecursively();
            QDir(in + "/Originals").removeRecursively();
        }
    }
}

TEST_F(JobSave, AFailedWriteKeepsOriginalAndCopy) {
    // These are the three modes that remove an original after a successful write.
    for (int backup : {0, 1, 2}) {
        SetUp();
        auto task = job(configuration(1, backup));
        task->failFor = {"c.jpg"};
        const SaveRecord record = runJob(task.data());
        EXPECT_EQ(record.failed, 1);
        // One failure does not stop the job: c.jpg keeps its original while b.jpg, written
        // successfully, still loses its own.
        EXPECT_EQ(readFile(in + "/c.jpg"), "original c") << backup;
        EXPECT_FALSE(QFileInfo::exists(in + "/a/b.jpg")) << backup;
        // The copy is there although the write failed, and it is not taken back.
        if (backup == 1) EXPECT_EQ(readFile(in + "/Originals/c.jpg"), "original c");
        QDir(in + "/Corrected").removeRecursively();
        QDir(in + "/Originals").removeRecursively();
        QDir(root.filePath("bak")).removeRecursively();
    }
}

TEST_F(JobSave, BackupClashesGetANumber) {
    // Both b.jpg and b_1.jpg are taken, so the search has to go past its first number to b_2.jpg.
    ASSERT_TRUE(writeFile(in + "/Originals/b.jpg", "older copy"));
    ASSERT_TRUE(writeFile(in + "/Originals/b_1.jpg", "older copy 1"));
    const SaveRecord record = runJob(job(configuration(1, 1)).data());
    EXPECT_EQ(record.failed, 0);
    EXPECT_EQ(readFile(in + "/Originals/b.jpg"), "older copy");
    EXPECT_EQ(readFile(in + "/Originals/b_1.jpg"), "older copy 1");
    EXPECT_EQ(readFile(in + "/Originals/b_2.jpg"), "original b");
    // The numbered copy counts as the backup, so the original may go.
    EXPECT_FALSE(QFileInfo::exists(in + "/a/b.jpg"));
}

TEST_F(JobSave, WithoutAVerifiedBackupTheOriginalStays) {
    JobConfiguration c = configuration(0, 0);
    // A plain file under the folder's name keeps the backup folder from being created, so no copy
    // can be made.
    ASSERT_TRUE(writeFile(root.filePath("bak"), "a file where the folder should be"));
    const SaveRecord record = runJob(job(c).data());
    // A missing backup is not reported as a failed save: the outputs are written and only the
    // removal is withheld.
    EXPECT_EQ(record.failed, 0);
    EXPECT_EQ(readFile(root.filePath("out/c.jpg")), "out:c.jpg");
    EXPECT_EQ(readFile(in + "/c.jpg"), "original c");
    EXPECT_EQ(readFile(in + "/a/b.jpg"), "original b");
}

TEST_F(JobSave, AnOutputOverItsSourceIsRefusedOutsideOverwrite) {
    JobConfiguration c = configuration(0, 2);
    // Each destination becomes its own source, such as in/a/b.jpg. Backup mode 2 would then delete
    // the only file left, so both saves must fail and leave the originals as they are.
    c.outputFolder = in;  // mirrors the source folder onto itself
    const SaveRecord record = runJob(job(c).data());
    EXPECT_EQ(record.failed, 2);
    EXPECT_TRUE(record.processed.isEmpty());
    EXPECT_EQ(readFile(in + "/a/b.jpg"), "original b");
    EXPECT_EQ(readFile(in + "/c.jpg"), "original c");
    // The removal itself never takes a file that is its own output.
    JobSaveFilesTask::deleteOriginalFile(configuration(1, 2), 0, in + "/c.jpg", in + "/../in/c.jpg",
                                         QString());
    // The destination was spelled in/../in/c.jpg, so the two paths match only once they are
    // resolved. Delete mode asks for no copy, which leaves this comparison to protect the file.
    EXPECT_TRUE(QFileInfo::exists(in + "/c.jpg"));
}

TEST_F(JobSave, OutputsThatMeetGetACounterAndOutsidersAreFlattened) {
    // A second b.jpg in another subfolder: the relative output folder drops a/ and d/, so both
    // sources aim at Corrected/b.jpg.
    ASSERT_TRUE(writeFile(in + "/d/b.jpg", "original d/b"));
    ASSERT_TRUE(writeFile(root.filePath("elsewhere/e.jpg"), "original e"));
    const SaveRecord record =
        runJob(job(configuration(1, 3), {in + "/a/b.jpg", in + "/d/b.jpg"}).data());
    EXPECT_EQ(record.failed, 0);
    // The later output gets a dash and a number, b-1.jpg, whereas clashing backups get an
    // underscore.
    EXPECT_EQ(tree(in + "/Corrected"), (QSet<QString>{"b.jpg", "b-1.jpg"}));

    // This file is not below the source folder, so there is no subfolder to mirror and only its
    // name is used.
    const QString outside = root.filePath("elsewhere/e.jpg");
    EXPECT_EQ(JobSaveFilesTask::destinationFor(configuration(0, 3), outside),
              root.filePath("out/e.jpg"));
    EXPECT_EQ(JobSaveFilesTask::destinationFor(configuration(0, 3), in + "/a/b.jpg"),
              root.filePath("out/a/b.jpg"));
    JobConfiguration unknown = configuration(0, 3);
    unknown.outputMode = 5;
    // An unknown mode gives an empty path rather than falling back to one of the known folders.
    EXPECT_TRUE(JobSaveFilesTask::destinationFor(unknown, in + "/c.jpg").isEmpty());
}

TEST_F(JobSave, SettingsComeFromThePrepressBlock) {
    JobConfiguration c = configuration(1, 3);
    c.prepress.bResize = true;
    c.prepress.iResizeMode = 11;
    c.prepress.iCustomW = 640;
    c.prepress.bSharpen = true;
    c.prepress.iSharpen = 30;
    c.prepress.fJpegQuality = 0.5f;
    // An empty image list is enough, because the settings are derived from the configuration
    // alone.
    const LMVSaveSettings s =
        JobSaveFilesTask(QList<SharedLmvImage>(), c, false).getLmvSaveSettings();
    EXPECT_TRUE(s.bResize);
    EXPECT_EQ(s.iResizeMode, 11);
    EXPECT_EQ(s.iCustomW, 640);
    EXPECT_TRUE(s.bSharpen);
    EXPECT_EQ(s.iSharpen, 30);
    // The quality is converted, not copied: 0.5 in the configuration arrives as 0.93.
    EXPECT_FLOAT_EQ(s.fJpegQuality, 0.93f);
    // The test sets none of these four, so they fix the values a job uses when nothing was chosen.
    EXPECT_EQ(s.iColorSpace, 3);
    EXPECT_EQ(s.depth, 0);
    EXPECT_EQ(s.iCalcOption, 0);
    EXPECT_EQ(s.iDefaultDPI, 72);
}

TEST_F(JobSave, RealWriterOverwritesInPlace) {
    const QString photo = in + "/photo.jpg";
    ASSERT_TRUE(save_test::writePicture(photo));
    // Kept in memory, because the job replaces this file and the backup has to be compared with
    // the earlier bytes.
    const QByteArray before = readFile(photo);
    const SaveRecord record = runJob(job<JobSaveFilesTask>(configuration(2, 1), {photo}).data());
    EXPECT_EQ(record.failed, 0);
    EXPECT_FALSE(QImage(photo).isNull());
    // Changed bytes show that the picture was really written again, not skipped.
    EXPECT_NE(readFile(photo), before);
    // The backup equals the earlier bytes, so it must be taken before the overwrite.
    EXPECT_EQ(readFile(in + "/Originals/photo.jpg"), before);
    // No temporary file may stay beside the picture. The listing does not descend, so a/b.jpg and
    // the copy in Originals are absent from it.
    EXPECT_EQ(QDir(in).entryList(QDir::Files | QDir::Hidden), (QStringList{"c.jpg", "photo.jpg"}));
}

TEST_F(JobSave, ConfigurationsThatNameNoSafePlaceAreRefused) {
    struct Case {
        const char* name;
        // Changes a configuration that starts with absolute output and backup folders, so each row
        // states only what differs from a valid setup.
        std::function<void(JobConfiguration&)> change;
        const char* problem;  // part of the reason; empty: the job can be saved
    };
    const QString out = root.filePath("out");
    const Case cases[] = {
        {"folders and relative", [](JobConfiguration&) {}, ""},
        {"relative output, folder backup",
         [&](JobConfiguration& c) {
             // The backup folder stays absolute here; the two sides may mix an absolute path with
             // a relative name.
             c.outputMode = 1;
             c.outputFolder = "Corrected";
         },
         ""},
        {"overwrite with a relative backup",
         [](JobConfiguration& c) {
             // Overwriting is accepted as long as the originals have somewhere to go.
             c.outputMode = 2;
             c.backupMode = 1;
             c.backupFolder = "Originals";
         },
         ""},
        {"delete", [](JobConfiguration& c) { c.backupMode = 2; }, ""},
        {"leave", [](JobConfiguration& c) { c.backupMode = 3; }, ""},
        {"never configured", [](JobConfiguration& c) { c = JobConfiguration(); },
         "no source folder"},
        {"relative source", [](JobConfiguration& c) { c.sourceFolder = QDir("in"); },
         "no source folder"},
        {"empty output folder", [](JobConfiguration& c) { c.outputFolder.clear(); },
         "no output folder"},
        {"relative output folder", [](JobConfiguration& c) { c.outputFolder = "out"; },
         "not an absolute path"},
        {"empty relative output",
         [](JobConfiguration& c) {
             c.outputMode = 1;
             c.outputFolder.clear();
         },
         "no output folder"},
        {"climbing relative output",
         [](JobConfiguration& c) {
             c.outputMode = 1;
             // Taken from the source folder, "../out" would land next to it, although a relative
             // name has to stay below it.
             c.outputFolder = "../out";
         },
         "does not stay inside"},
        {"output over the source", [&](JobConfiguration& c) { c.outputFolder = in + "/a/.."; },
         "output folder is the source folder"},
        {"relative output \".\"",
         [](JobConfiguration& c) {
             c.outputMode = 1;
             // "." is not empty and does not climb, but it resolves to the source folder itself.
             c.outputFolder = ".";
         },
         "output folder is the source folder"},
        {"unknown output mode", [](JobConfiguration& c) { c.outputMode = 5; }, "unknown"},
        {"empty backup folder", [](JobConfiguration& c) { c.backupFolder.clear(); },
         "no folder for the original files"},
        {"overwrite without a backup folder",
         [](JobConfiguration& c) {
             // Overwriting needs no output folder, yet the backup mode is still 0 and so the
             // backup folder is still required.
             c.outputMode = 2;
             c.backupFolder.clear();
         },
         "no folder for the original files"},
        {"relative backup folder", [](JobConfiguration& c) { c.backupFolder = "bak"; },
         "not an absolute path"},
        {"climbing relative backup",
         [](JobConfiguration& c) {
             c.backupMode = 1;
             // Starts inside the source folder but resolves to "../bak", so looking only for a
             // leading ".." would miss it.
             c.backupFolder = "a/../../bak";
         },
         "does not stay inside"},
        {"backup into the source", [&](JobConfiguration& c) { c.backupFolder = in + "/"; },
         "original files is the source folder"},
        {"output and backup in one folder", [&](JobConfiguration& c) { c.backupFolder = out; },
         "are both"},
        {"one relative name for both",
         [](JobConfiguration& c) {
             c.outputMode = 1;
             c.outputFolder = "Same";
             c.backupMode = 1;
             // The trailing slash makes the names differ as text while they mean the same folder.
             c.backupFolder = "Same/";
         },
         "are both"},
        {"a folder and a relative name that meet",
         [&](JobConfiguration& c) {
             c.outputMode = 1;
             c.outputFolder = "Corrected";
             // One side is absolute and the other relative, so they can be compared only after the
             // relative name is resolved against the source folder.
             c.backupFolder = in + "/Corrected";
         },
         "are both"},
        {"unknown backup mode", [](JobConfiguration& c) { c.backupMode = -1; }, "unknown"},
    };
    for (const Case& test : cases) {
        // A fresh configuration for each row, so that changes do not carry over.
        JobConfiguration c = configuration(0, 0);
        test.change(c);
        const QString problem = JobSaveFilesTask::configurationProblem(c);
        // The empty case needs its own branch, because contains is true for an empty string and
        // would accept every problem.
        if (*test.problem == 0)
            EXPECT_TRUE(problem.isEmpty()) << test.name << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(test.problem))
                << test.name << ": " << problem.toStdString();
    }
}

TEST_F(JobSave, ARefusedJobTouchesNoFile) {
    // Output and copies in one folder: each copy would be replaced by its output.
    JobConfiguration same = configuration(1, 1);
    same.outputFolder = same.backupFolder = QStringLiteral("Same");
    // Taken after the fixture wrote its files and before the job starts; equality afterwards also
    // rules out new files.
    const QSet<QString> before = tree(root.path());
    const SaveRecord record = runJob(job(same).data());
    // A refusal is reported as a failure for each of the two images, and the job still finishes,
    // which runJob waits for.
    EXPECT_EQ(record.failed, 2);
    EXPECT_TRUE(record.processed.isEmpty());
    EXPECT_EQ(tree(root.path()), before);
    EXPECT_EQ(readFile(in + "/a/b.jpg"), "original b");
    EXPECT_EQ(readFile(in + "/c.jpg"), "original c");
}

TEST_F(JobSave, AnOriginalGoesOnlyWhileAnIntactCopyIsElsewhere) {
    const QString original = in + "/c.jpg";
    const QString output = root.filePath("out/c.jpg");
    const QString copy = root.filePath("bak/c.jpg");
    ASSERT_TRUE(writeFile(output, "out:c.jpg"));
    ASSERT_TRUE(writeFile(copy, "original c"));
    // As long as "original c", ten bytes, so comparing sizes would accept it and only the content
    // tells them apart.
    ASSERT_TRUE(writeFile(root.filePath("bak/same-size.jpg"), "original x"));
    ASSERT_TRUE(writeFile(root.filePath("bak/short.jpg"), "original"));
    struct Case {
        const char* name;
        // The first two are the modes passed to configuration; status is the result of the write,
        // 0 for success.
        int output, backup, status;
        QString to, backupPath;
        bool removed;
    };
    // The rows change one condition at a time around the first one. Removal needs a successful
    // write, an existing output that is not the original and, except in delete mode, a separate
    // copy with the same bytes. Leave and overwrite modes never remove, even with a good copy.
    const Case cases[] = {
        {"verified copy", 0, 0, 0, output, copy, true},
        {"failed write", 0, 0, -1, output, copy, false},
        {"no copy made", 0, 0, 0, output, QString(), false},
        {"copy gone", 0, 0, 0, output, root.filePath("bak/gone.jpg"), false},
        // The output was written over the copy: what is there is not the original.
        {"copy replaced by the output", 0, 0, 0, output, output, false},
        {"copy is the original", 0, 0, 0, output, original, false},
        {"copy of other bytes", 0, 0, 0, output, root.filePath("bak/same-size.jpg"), false},
        {"short copy", 0, 0, 0, output, root.filePath("bak/short.jpg"), false},
        {"relative modes", 1, 1, 0, output, copy, true},
        {"output missing", 0, 0, 0, root.filePath("out/none.jpg"), copy, false},
        {"output is the original", 0, 0, 0, original, copy, false},
        {"delete mode", 0, 2, 0, output, QString(), true},
        {"delete mode without output", 0, 2, 0, root.filePath("out/none.jpg"), QString(), false},
        {"leave mode", 0, 3, 0, output, copy, false},
        {"overwrite", 2, 0, 0, output, copy, false},
    };
    for (const Case& test : cases) {
        const JobConfiguration c = configuration(test.output, test.backup);
        EXPECT_EQ(
            JobSaveFilesTask::mayRemoveOriginal(c, test.status, original, test.to, test.backupPath),
            test.removed)
            << test.name;
    }
    // The modes alone look valid, but no source folder is set. Such a configuration must not
    // remove anything, even with a good output and copy at hand.
    JobConfiguration unconfigured;
    unconfigured.outputMode = 0;
    unconfigured.backupMode = 0;
    EXPECT_FALSE(JobSaveFilesTask::mayRemoveOriginal(unconfigured, 0, original, output, copy));

    // Passes the output as the backup, so the content does not match and the original stays. This
    // has to come before the next call, which removes the file for good.
    JobSaveFilesTask::deleteOriginalFile(configuration(0, 0), 0, original, output, output);
    EXPECT_EQ(readFile(original), "original c");
    JobSaveFilesTask::deleteOriginalFile(configuration(0, 0), 0, original, output, copy);
    EXPECT_FALSE(QFileInfo::exists(original));
    // Removing the original leaves the copy intact, now the only place with the original bytes.
    EXPECT_EQ(readFile(copy), "original c");
}
