// The roads to a saved file: the job's Save All and a single save of the same photograph and
// preset, with the same output settings, write the same file.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUndoStack>

#include "../support/event_waits.h"
#include "ImageLoader.h"
#include "JobSaveFilesTask.h"
#include "LmvSaveFilesTask.h"
#include "Preset.h"
#include "PresetManager.h"
#include "SFBFacesModel.h"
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
    test_support::processQueued();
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

namespace {

// The face kit's road with smoothing and catchlights at 100, or with both off.
void faceKitControls(const SharedLmvImage& image, bool on) {
    LMVParams* layer = image->preset()->params(0);
    layer->bComplexionAdjustment = 0;
    layer->bGroupSkin = layer->bGroupEyes = 1;
    layer->fbSmoothOn = layer->fbCatchlightOn = on;
    layer->fbSmooth = layer->fbCatchlight = 100;
}

// The picture a single save of the photograph writes.
QImage savedPicture(const SharedLmvImage& image) {
    QTemporaryDir out;
    SaveDialogOptions options;
    options.saveLocation = 1;
    options.customSaveLocation = out.path();
    options.overwriteMode = 1;
    auto task =
        QSharedPointer<LmvSaveFilesTask>::create(QList<SharedLmvImage>{image}, options, false);
    const SaveRecord record = runSave(task.data());
    EXPECT_EQ(record.failed, 0);
    return QImage(onlyFileIn(out.path())).convertToFormat(QImage::Format_RGB888);
}

// Photographs opened as the program opens them: the loader, with the faces model the face
// selection edits.
class OpenedPhotos {
public:
    OpenedPhotos() : m_loader(true) { m_loader.setPresetManager(&m_presets); }
    ~OpenedPhotos() { EXPECT_TRUE(test_support::waitForPool()); }
    SharedLmvImage open(const QString& path) {
        SharedLmvImage image(new LmvImage(path), &QObject::deleteLater);
        image->setPresetManager(&m_presets);
        if (!shown(m_loader.loadForDisplay(image), image)) return {};
        return image;
    }
    // Lets the document go and opens it again, as when it comes back into view.
    bool reopen(const SharedLmvImage& image) {
        const QFuture<void> gone = m_loader.unloadForDisplay(image);
        if (!save_test::waitUntil([&] { return gone.isFinished(); }, 120000)) return false;
        return shown(m_loader.loadForDisplay(image), image);
    }

private:
    static bool shown(const QFuture<void>& load, const SharedLmvImage& image) {
        return save_test::waitUntil([&] { return load.isFinished(); }, 120000) &&
               image->loadStatus() == LmvImage::Synced && image->sfbFacesModel();
    }
    PresetManager m_presets;
    ImageLoader m_loader;
};

}  // namespace

// A false face added on the background and removed again leaves the saved file as if it never
// existed; removing every face saves the photograph with no face retouching, which undo, redo and
// opening the document again keep as they are.
TEST(SaveRoads, RemovedFacesLeaveTheSavedFileAsIfTheyNeverExisted) {
    ASSERT_TRUE(QFileInfo::exists(kPortrait)) << kPortrait << " (opencv-doc)";
    QTemporaryDir in;
    const QString source = in.filePath(QStringLiteral("portrait.jpg"));
    ASSERT_TRUE(QFile::copy(kPortrait, source));
    OpenedPhotos photos;
    const SharedLmvImage fresh = photos.open(source);
    ASSERT_TRUE(fresh);
    faceKitControls(fresh, false);
    const QImage plain = savedPicture(fresh);
    faceKitControls(fresh, true);
    const QImage retouched = savedPicture(fresh);
    ASSERT_FALSE(plain.isNull());
    ASSERT_NE(retouched, plain) << "the face kit retouched no face";

    const SharedLmvImage image = photos.open(source);
    ASSERT_TRUE(image);
    faceKitControls(image, true);
    SFBFacesModel* model = image->sfbFacesModel();
    const QList<SFBFace> found = model->faces();
    ASSERT_FALSE(found.isEmpty());
    // A false face on the background, clear of the faces found.
    model->startFaceCreation();
    const int temporary = model->currentlyAddedFaceId();
    const QSize size = image->sizeFullRes();
    ASSERT_EQ(model->addEye({size.width() - 90, 40}), 0);
    ASSERT_EQ(model->addEye({size.width() - 50, 40}), 1);
    model->endFaceCreation(temporary, true);
    ASSERT_EQ(model->faces().size(), found.size() + 1);
    const int added = model->faces().last().id;
    EXPECT_NE(savedPicture(image), retouched) << "the added face was not retouched";
    ASSERT_TRUE(model->deleteFace(added));
    EXPECT_EQ(savedPicture(image), retouched);

    for (const SFBFace& face : found) ASSERT_TRUE(model->deleteFace(face.id));
    ASSERT_TRUE(model->faces().isEmpty());
    EXPECT_EQ(savedPicture(image), plain) << "every face removed";
    image->undoStack()->undo();
    EXPECT_EQ(model->faces().size(), 1);
    if (found.size() == 1) EXPECT_EQ(savedPicture(image), retouched) << "after undo";
    image->undoStack()->redo();
    EXPECT_TRUE(model->faces().isEmpty());
    EXPECT_EQ(savedPicture(image), plain) << "after redo";
    ASSERT_TRUE(photos.reopen(image));
    EXPECT_TRUE(image->sfbFacesModel()->faces().isEmpty());
    EXPECT_EQ(savedPicture(image), plain) << "opened again";
}
