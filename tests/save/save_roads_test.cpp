// The roads to a saved file: the job's Save All and a single save of the same photograph and
// preset, with the same output settings, write the same file.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "JobSaveFilesTask.h"
#include "LmvSaveFilesTask.h"
#include "Preset.h"
#include "save_fixtures.h"

using save_test::SaveRecord;

namespace {

// A portrait installed by the setup script (opencv-doc).
const char* const kPortrait = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";

// The photograph's preset with the steps that make the save search faces and the scene: the
// face group (the face mesh), automatic AI colour (the scene and colour models).
void switchOnFaceAndSceneSteps(const SharedLmvImage& image) {
    LMVParams* layer = image->preset()->params(0);
    ASSERT_NE(layer, nullptr);
    layer->bGroupFace = 1;
    layer->dp2_bEnable = 1;
    layer->dp2_bAuto = 1;
}

// The one file a save wrote below folder.
QString onlyFileIn(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    EXPECT_EQ(files.size(), 1) << folder.toStdString();
    return files.value(0);
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

SaveRecord runSave(SaveFilesTask* task) {
    SaveRecord record;
    save_test::record(task, &record);
    task->start();
    EXPECT_TRUE(save_test::waitUntil([&] { return record.finishedCount > 0; }, 240000));
    save_test::spin(50);
    return record;
}

}  // namespace

TEST(SaveRoads, TheJobAndASingleSaveWriteTheSameFile) {
    ASSERT_TRUE(QFileInfo::exists(kPortrait)) << kPortrait << " (opencv-doc)";
    QTemporaryDir in, jobOut, singleOut;
    const QString source = in.filePath(QStringLiteral("portrait.jpg"));
    ASSERT_TRUE(QFile::copy(kPortrait, source));

    JobConfiguration configuration;
    configuration.sourceFolder = QDir(in.path());
    configuration.outputMode = JobConfiguration::OutputToFolder;
    configuration.outputFolder = jobOut.path();
    configuration.backupMode = JobConfiguration::BackupLeave;
    configuration.folderLayout = JobConfiguration::FlatFolderLayout;
    const QList<SharedLmvImage> jobImages = save_test::documentsFor({source});
    switchOnFaceAndSceneSteps(jobImages.first());
    auto job = QSharedPointer<JobSaveFilesTask>::create(jobImages, configuration, false);
    const SaveRecord jobRecord = runSave(job.data());
    ASSERT_EQ(jobRecord.failed, 0);

    SaveDialogOptions options;
    options.saveLocation = 1;
    options.customSaveLocation = singleOut.path();
    options.overwriteMode = 1;
    options.lmvSaveSettings = job->getLmvSaveSettings();
    const QList<SharedLmvImage> singleImages = save_test::documentsFor({source});
    switchOnFaceAndSceneSteps(singleImages.first());
    auto single = QSharedPointer<LmvSaveFilesTask>::create(singleImages, options, false);
    const SaveRecord singleRecord = runSave(single.data());
    ASSERT_EQ(singleRecord.failed, 0);

    const QString jobFile = onlyFileIn(jobOut.path());
    const QString singleFile = onlyFileIn(singleOut.path());
    const QImage jobPicture(jobFile), singlePicture(singleFile), original(source);
    ASSERT_FALSE(jobPicture.isNull());
    ASSERT_EQ(jobPicture.size(), original.size());
    // Corrected: not the original's pixels.
    EXPECT_NE(jobPicture.convertToFormat(QImage::Format_RGB888),
              original.convertToFormat(QImage::Format_RGB888));
    EXPECT_EQ(jobPicture, singlePicture);
    EXPECT_EQ(contentOf(jobFile), contentOf(singleFile));
}
