/*
 * Saves open images along two roads. The interactive road runs from saveFiles(), through the
 * dialog or the stored options, to saveCorrectedImages(), with one task in m_saveTask whose
 * signals drive showProgress(), updateProgress() and closeProgress(). The job road has
 * saveImages() without a dialog of its own and saveAndCloseImagesWithProgress() with one; both
 * build on makeJobSaveTask() and finishJobSave() and keep their tasks in m_saveTasks. On both
 * roads save points are taken before the task starts and applied to the images that were written.
 */
#include "ImageSaving.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <memory>

#include "ImageLoader.h"
#include "JobSaveFilesTask.h"
#include "LmvSaveFilesTask.h"
#include "OpenFileManager.h"
#include "Preset.h"
#include "SaveFileDialog.h"

namespace {

// The texts keep the translation contexts of the window they were written for: the job saves
// the main window's, the interactive road the program window's.
QString windowTr(const char* text, const char* disambiguation = nullptr, int n = -1) {
    return QCoreApplication::translate("MainWindow", text, disambiguation, n);
}

QString lmvTr(const char* text, const char* disambiguation = nullptr, int n = -1) {
    return QCoreApplication::translate("LMVMainWindow", text, disambiguation, n);
}

// A frameless window-modal progress over `count` files.
QProgressDialog* progressDialog(const QString& text, int count, QWidget* parent,
                                const QString& cancel) {
    auto* dialog = new QProgressDialog(text, cancel, 0, count, parent);
    // Without this the dialog would hide itself at the last file; the handlers of saveFinished
    // hide it instead.
    dialog->setAutoClose(false);
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowTitleHint);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setValue(0);
    dialog->setMinimumWidth(300);
    dialog->setMinimumHeight(100);
    return dialog;
}

// A file that was not written, with the reason, for the report at the end of the save.
void noteFailure(QStringList* failures, int status, const QString& from, const QString& to,
                 const QString& correctionFailure) {
    if (status != 0)
        *failures << SaveFilesTask::failureMessage(status, from, to, correctionFailure);
}

}  // namespace

ImageSaving::ImageSaving(QWidget* window, OpenFileManager* files, ImageLoader* loader)
    : QObject(window), m_window(window), m_files(files), m_loader(loader) {}

ImageSaving::~ImageSaving() {
    if (m_saveTask) {
        // The task may still be working, so it is asked to stop and its signals are cut off before
        // this object goes. The shared pointer's deleter is deleteLater, so the reset does not
        // delete the task on the spot.
        m_saveTask->stop();
        disconnect(m_saveTask.data(), nullptr, this, nullptr);
    }
    m_saveTask.reset();
}

QList<SharedLmvImage> ImageSaving::readable(const QList<SharedLmvImage>& images) {
    QList<SharedLmvImage> result;
    for (const SharedLmvImage& image : images)
        if (image && !image->isUnreadable()) result.append(image);
    return result;
}

ImageSaving::SavePoints ImageSaving::savePoints(const QList<SharedLmvImage>& images) {
    SavePoints points;
    // The point is noted when the save begins. If an image is edited while its file is being
    // written, markSaved() still names the point from before that edit, not the state at the end
    // of the save.
    for (const SharedLmvImage& image : images) points.insert(image.data(), image->savePoint());
    return points;
}

void ImageSaving::markSaved(const QList<SharedLmvImage>& saved, const SavePoints& points) {
    for (const SharedLmvImage& image : saved) {
        const auto it = points.constFind(image.data());
        // An image that has no recorded point is passed over rather than marked with a default
        // one.
        if (it != points.constEnd()) image->markSaved(it.value());
    }
}

void ImageSaving::reportNothingReadable(int count) {
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    windowTr("Nothing was saved: the photo(s) cannot be read.", "", count),
                    QMessageBox::Ok, m_window);
    box.setObjectName(QStringLiteral("smallMessageBox"));
    box.exec();
}

void ImageSaving::saveFiles(QList<SharedLmvImage> asked, bool forceDialog) {
    const QList<SharedLmvImage> images = readable(asked);
    if (images.isEmpty()) {
        // An empty request ends silently, while a request in which no photo can be read is
        // explained to the user. When just some are unreadable, the rest are saved without a
        // message here.
        if (!asked.isEmpty()) reportNothingReadable(asked.size());
        return;
    }
    const bool preserved =
        QSettings().value(QStringLiteral("bShouldUsePreservedSettings"), false).toBool();
    if (!preserved || forceDialog) {
        SaveFileDialog dialog(images, m_window);
        connect(&dialog, &SaveFileDialog::requestSaveImages, this,
                &ImageSaving::saveCorrectedImages);
        // The dialog runs in this thread, so a request to save calls saveCorrectedImages()
        // directly while exec() is still running. On return m_saveTask therefore tells whether a
        // save is under way, which saveForClosing() relies on.
        dialog.exec();
        return;
    }
    saveCorrectedImages(SaveFileDialog::loadOptionsFromSettings(), images);
}

void ImageSaving::saveCorrectedImages(SaveDialogOptions options, QList<SharedLmvImage> images) {
    // The list can come from the dialog's signal as well, so it is filtered again here; the save
    // points below need images that are not null.
    images = readable(images);
    if (images.isEmpty()) return;
    m_saveFailures.clear();
    m_savePoints = savePoints(images);
    // deleteLater lets closeProgress() drop the last reference while it is handling the task's own
    // signal: the object goes later, from the event loop, and not underneath the code that is
    // emitting.
    m_saveTask = QSharedPointer<LmvSaveFilesTask>(new LmvSaveFilesTask(images, options, false),
                                                  &QObject::deleteLater);
    LmvSaveFilesTask* task = m_saveTask.data();
    connect(task, &SaveFilesTask::saveStarted, this, &ImageSaving::showProgress);
    // The sender waits until updateProgress() has returned, so progress and failure notes keep
    // pace with the files. A blocking connection needs fileProcessed to come from another thread
    // than this object's, or it would deadlock. For the same reason the window's thread must not
    // block while waiting for the task; it has to keep handling events.
    connect(task, &SaveFilesTask::fileProcessed, this, &ImageSaving::updateProgress,
            Qt::BlockingQueuedConnection);
    connect(task, &SaveFilesTask::presetGenerated, this, &ImageSaving::imageSaved);
    connect(task, &SaveFilesTask::saveFinished, this, &ImageSaving::closeProgress);
    // Started last, so that no signal is emitted before the connections and the save points are in
    // place.
    task->start();
}

void ImageSaving::showProgress(int filesCount) {
    // closeProgress() merely hides the dialog, so the one from the previous save is deleted here.
    delete m_saveProgressDialog;
    m_saveProgressDialog =
        progressDialog(lmvTr("Processing files..."), filesCount, m_window, lmvTr("Cancel"));
    if (m_saveTask)
        connect(m_saveProgressDialog, &QProgressDialog::canceled, m_saveTask.data(),
                &SaveFilesTask::stop);
    m_saveProgressDialog->show();
}

void ImageSaving::updateProgress(int status, QString fromPath, QString toPath,
                                 QString correctionFailure) {
    // The failure is noted before the dialog is looked at: cancelling hides the dialog, and
    // results that still arrive then must reach the report even though the bar no longer moves.
    noteFailure(&m_saveFailures, status, fromPath, toPath, correctionFailure);
    if (m_saveProgressDialog && m_saveProgressDialog->isVisible())
        m_saveProgressDialog->setValue(m_saveProgressDialog->value() + 1);
}

void ImageSaving::closeProgress(QList<SharedLmvImage> savedImages, QList<QString>,
                                int failedCount) {
    if (m_saveProgressDialog) m_saveProgressDialog->hide();
    int autoCrop = 0;
    for (const SharedLmvImage& image : savedImages)
        autoCrop += image->cropSettings().useAHC ? 1 : 0;
    if (autoCrop > 0) emit usageCounted("AutoCrop", "auto_head_crop", autoCrop);
    // The task is dropped before any signal or dialog below. mayClose() takes an empty m_saveTask
    // to mean that no save is running, so the window can close in answer to closeWindowRequested
    // instead of being asked again.
    m_saveTask.reset();
    markSaved(savedImages, m_savePoints);
    m_savePoints.clear();
    if (m_forClosing) {
        // What was not written stays open, and the user learns why.
        m_savedForClosing = savedImages;
        if (failedCount > 0) reportFailedSaves(failedCount, m_saveFailures);
        // Ends the event loop in saveForClosing(), so the list it returns has to be filled in
        // before this.
        emit closingSaveDone();
        return;
    }
    if (m_closeAfterSave) {
        emit closeWindowRequested();
        return;
    }
    showKeepOrCloseDialog(savedImages, failedCount);
}

void ImageSaving::showKeepOrCloseDialog(QList<SharedLmvImage> savedImages, int failedCount) {
    const int n = savedImages.size();
    QMessageBox box(m_window);
    box.setObjectName(QStringLiteral("largeMessageBox"));
    QString text = lmvTr("Corrections complete, %n photo(s) saved.", "", n);
    QString informative = lmvTr(
                              "Click below to close the photo(s) you just saved, or click 'Done' "
                              "to leave them open in %1.",
                              "", n)
                              .arg(QCoreApplication::applicationName());
    QString keepText = lmvTr("Done");
    if (failedCount > 0) {
        text += QStringLiteral("\n") + lmvTr("%n photo(s) not saved.", "", failedCount);
        informative = lmvTr(
            "Warning: %n photo(s) was not saved.  Click 'Leave Photo(s) Open' and "
            "save again - and verify the folder where the images will be saved.",
            "", failedCount);
        keepText = lmvTr("Leave photo(s) open");
        // Each file that was not written, with the reason; a long list behind the details.
        constexpr int kShownFailures = 5;
        if (!m_saveFailures.isEmpty())
            informative += QStringLiteral("\n\n") +
                           m_saveFailures.mid(0, kShownFailures).join(QLatin1Char('\n'));
        if (m_saveFailures.size() > kShownFailures)
            box.setDetailedText(m_saveFailures.join(QLatin1Char('\n')));
    }
    QPushButton* keep = box.addButton(keepText, QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepButton"));
    box.setText(text);
    box.setInformativeText(informative);
    QPushButton* closeButton = box.addButton(lmvTr("Close photo(s)"), QMessageBox::AcceptRole);
    closeButton->setObjectName(QStringLiteral("closePhotosButton"));
    box.setDefaultButton(closeButton);
    box.exec();
    // Dismissing the box counts as keeping the photos, since nothing but a click on the close
    // button goes further.
    if (box.clickedButton() != closeButton) return;
    // Listeners hear of the closing while the images are still among the open files. Only the
    // saved images are passed on, so photos that failed stay open.
    emit savedImagesClosing(savedImages);
    m_files->removeImages(savedImages);
}

bool ImageSaving::mayClose() {
    // A save that is still running is finished first, unless the user keeps the window open.
    if (!m_saveTask) return true;
    const auto answer =
        QMessageBox::question(m_window, QCoreApplication::applicationName(),
                              lmvTr("Photos are still being saved. Close %1 when they are done?")
                                  .arg(QCoreApplication::applicationName()),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // The answer is false even after Yes: the flag makes closeProgress() ask for the close once
    // the files are written. This question concerns the interactive save; the job saves in
    // m_saveTasks do not take part in it.
    if (answer == QMessageBox::Yes) m_closeAfterSave = true;
    return false;
}

QList<SharedLmvImage> ImageSaving::saveForClosing(const QList<SharedLmvImage>& images) {
    // A second call while a save runs, or from within the event loop below, returns an empty list
    // at once. An empty result therefore means that this call wrote nothing, whether it was
    // refused, cancelled or failed.
    if (m_saveTask || m_forClosing) return {};
    const QList<SharedLmvImage> wanted = readable(images);
    if (wanted.isEmpty()) return {};
    // Set before the save begins, because closeProgress() reads it to choose between storing the
    // result for this method and showing the keep-or-close dialog.
    m_forClosing = true;
    m_savedForClosing.clear();
    saveFiles(wanted, false);
    // The dialog may have been cancelled, or the save be done already.
    if (m_saveTask) {
        // The caller needs the result, but the task's blocking progress calls are handled by this
        // thread. A nested event loop waits while still serving them; a plain wait would hang both
        // sides.
        QEventLoop loop;
        connect(this, &ImageSaving::closingSaveDone, &loop, &QEventLoop::quit);
        loop.exec();
    }
    m_forClosing = false;
    QList<SharedLmvImage> saved;
    // The swap also empties the member, so the images are not held until the next closing save.
    saved.swap(m_savedForClosing);
    return saved;
}

QSharedPointer<JobSaveFilesTask> ImageSaving::makeJobSaveTask(const QList<SharedLmvImage>& images,
                                                              const JobConfiguration& job) {
    // The photographs count as saved where the job wrote them.
    const SavePoints points = savePoints(images);
    QSharedPointer<JobSaveFilesTask> task(new JobSaveFilesTask(images, job, false),
                                          &QObject::deleteLater);
    task->setPriority(100);
    // The points are captured by value, so job saves that overlap each keep their own, unlike the
    // single m_savePoints of the interactive road. This connection is made before the callers add
    // theirs, and slots run in the order of connection, so images are marked as saved before
    // finishJobSave() may unload them.
    connect(task.data(), &SaveFilesTask::saveFinished, this,
            [points](QList<SharedLmvImage> saved) { markSaved(saved, points); });
    // This reference keeps the task alive after the calling method has returned; finishJobSave()
    // gives it up.
    m_saveTasks.append(task);
    return task;
}

void ImageSaving::finishJobSave(const QSharedPointer<JobSaveFilesTask>& task,
                                const QList<SharedLmvImage>& savedImages,
                                const JobConfiguration& job, bool unload) {
    m_saveTasks.removeOne(task);
    int backgroundBalanced = 0;
    int autoCropped = 0;
    for (const SharedLmvImage& image : savedImages) {
        const SharedPreset preset = image->preset();
        emit imageSaved(preset, false);
        // A preset may be null and is then not counted, though imageSaved is still emitted for the
        // image.
        if (preset && preset->params(0)->bgm_bEnable) ++backgroundBalanced;
        if (image->cropSettings().useAHC) ++autoCropped;
        if (unload) m_loader->unloadForDisplay(image);
    }
    if (backgroundBalanced > 0)
        emit usageCounted("BGBal", "background_balanced", backgroundBalanced);
    if (autoCropped > 0) emit usageCounted("AutoCrop", "auto_head_crop", autoCropped);
    // The manifest tells a watcher that the whole job is written; it is made only once.
    if (m_files->images().isEmpty() && job.folderLayout == JobConfiguration::FlatFolderLayout &&
        !job.manifestPath.isEmpty() && !QFile::exists(job.manifestPath)) {
        // The file is created empty, as its presence alone is the message. The open files must be
        // gone first, so a photo that failed and stays open holds the manifest back, and so does a
        // photo that was never part of this job.
        QFile manifest(job.manifestPath);
        if (manifest.open(QIODevice::WriteOnly)) manifest.close();
    }
}

bool ImageSaving::refuseUnsavableJob(const JobConfiguration& job) {
    const QString problem = JobSaveFilesTask::configurationProblem(job);
    // An empty text means that the job can be saved. True is returned only after the user has been
    // told, so callers just stop.
    if (problem.isEmpty()) return false;
    qWarning().noquote() << "Job not saved:" << problem;
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    windowTr("Nothing was saved: the job is not set up to save."), QMessageBox::Ok,
                    m_window);
    box.setObjectName(QStringLiteral("smallMessageBox"));
    box.setInformativeText(problem);
    box.exec();
    return true;
}

void ImageSaving::saveImages(const QList<SharedLmvImage>& asked, const JobConfiguration& job) {
    const QList<SharedLmvImage> images = readable(asked);
    if (images.isEmpty() || refuseUnsavableJob(job)) return;
    const QSharedPointer<JobSaveFilesTask> task = makeJobSaveTask(images, job);
    // Counted before the task starts, so that a finished file cannot be subtracted before it was
    // added. Three images raise the count by 3, and each fileProcessed takes 1 away.
    m_pendingSaves.fetchAndAddOrdered(images.size());
    JobSaveFilesTask* raw = task.data();
    connect(raw, &SaveFilesTask::saveStarted, this, [this] { updatePendingSavesDialog(); });
    // The two handlers below share this list, and each call makes its own, so job saves running at
    // the same time do not mix their failures.
    const auto failures = std::make_shared<QStringList>();
    connect(raw, &SaveFilesTask::fileProcessed, this,
            [this, failures](int status, const QString& from, const QString& to,
                             const QString& correctionFailure) {
                m_pendingSaves.fetchAndSubOrdered(1);
                noteFailure(failures.get(), status, from, to, correctionFailure);
                updatePendingSavesDialog();
            });
    connect(raw, &SaveFilesTask::saveFinished, this,
            [this, raw, job, failures](QList<SharedLmvImage> savedImages, QList<QString>,
                                       int failedCount) {
                // The lambda captures the bare pointer because a shared one, stored in a
                // connection of the task itself, would keep the task alive through its own
                // connection. The reference in m_saveTasks guarantees that the task still exists
                // here, and `self` holds it while finishJobSave() removes that reference.
                const QSharedPointer<JobSaveFilesTask> self =
                    raw->sharedFromThis().staticCast<JobSaveFilesTask>();
                updatePendingSavesDialog();
                finishJobSave(self, savedImages, job, false);
                // Comes last because it opens a modal message box; the task is already off the
                // list and the manifest dealt with by then.
                reportFailedSaves(failedCount, *failures);
            });
    task->start();
}

void ImageSaving::saveAndCloseImagesWithProgress(const QList<SharedLmvImage>& asked,
                                                 const JobConfiguration& job) {
    const QList<SharedLmvImage> images = readable(asked);
    if (images.isEmpty()) {
        if (!asked.isEmpty()) reportNothingReadable(asked.size());
        return;
    }
    if (refuseUnsavableJob(job)) return;
    const QSharedPointer<JobSaveFilesTask> task = makeJobSaveTask(images, job);
    JobSaveFilesTask* raw = task.data();
    connect(raw, &SaveFilesTask::saveStarted, this, [this, raw](int filesCount) {
        delete m_jobSaveProgressDialog;
        // A dialog made ahead is taken over and the member cleared, so that
        // prepareJobProgressDialog() can make the next one. It was built with a maximum of 1, so
        // the real file count is set before the value.
        if (m_preparedJobProgressDialog) {
            m_jobSaveProgressDialog = m_preparedJobProgressDialog;
            m_preparedJobProgressDialog = nullptr;
            m_jobSaveProgressDialog->setMaximum(filesCount);
            m_jobSaveProgressDialog->setValue(0);
        } else {
            m_jobSaveProgressDialog = progressDialog(windowTr("Saving images..."), filesCount,
                                                     m_window, windowTr("Cancel"));
        }
        // Connected for each save, since a prepared dialog does not know the task it will serve
        // until now.
        connect(m_jobSaveProgressDialog, &QProgressDialog::canceled, raw, &SaveFilesTask::stop);
        m_jobSaveProgressDialog->show();
    });
    const auto failures = std::make_shared<QStringList>();
    // As on the interactive road, the sending thread waits for this handler, so it must not be
    // this object's thread.
    connect(
        raw, &SaveFilesTask::fileProcessed, this,
        [this, failures](int status, const QString& from, const QString& to,
                         const QString& correctionFailure) {
            noteFailure(failures.get(), status, from, to, correctionFailure);
            if (m_jobSaveProgressDialog && m_jobSaveProgressDialog->isVisible())
                m_jobSaveProgressDialog->setValue(m_jobSaveProgressDialog->value() + 1);
        },
        Qt::BlockingQueuedConnection);
    connect(raw, &SaveFilesTask::saveFinished, this,
            [this, raw, job, failures](QList<SharedLmvImage> savedImages, QList<QString>,
                                       int failedCount) {
                const QSharedPointer<JobSaveFilesTask> self =
                    raw->sharedFromThis().staticCast<JobSaveFilesTask>();
                if (m_jobSaveProgressDialog) m_jobSaveProgressDialog->hide();
                // Building the next dialog is left to the event loop, after this handler has
                // returned or while a message box below is running its own loop.
                QTimer::singleShot(0, this, &ImageSaving::prepareJobProgressDialog);
                // Removing the images first matters in two ways: finishJobSave() writes the
                // manifest only when no images are open, and it unloads images that should no
                // longer be on display. The list `savedImages` keeps them alive in the meantime.
                // Photos that failed are not in it and stay open.
                m_files->removeImages(savedImages);
                finishJobSave(self, savedImages, job, true);
                reportFailedSaves(failedCount, *failures);
            });
    task->start();
}

void ImageSaving::prepareJobProgressDialog() {
    // One spare is enough: a dialog that no save has taken yet is kept.
    if (m_preparedJobProgressDialog) return;
    QProgressDialog* dialog =
        progressDialog(windowTr("Saving images..."), 1, m_window, windowTr("Cancel"));
    // Not shown by its own timer until a save takes it.
    dialog->reset();
    // Styling, sizing and creating the native window, which winId() forces, are done now, so that
    // showing the dialog at the start of a save has less left to do.
    dialog->ensurePolished();
    dialog->adjustSize();
    dialog->winId();
    m_preparedJobProgressDialog = dialog;
}

void ImageSaving::reportFailedSaves(int failedCount, const QStringList& failures) {
    // Failed photos stay open; the user learns how many and saves them again.
    if (failedCount <= 0) return;
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    windowTr("%n photo(s) not saved.", "", failedCount), QMessageBox::Ok, m_window);
    box.setObjectName(QStringLiteral("smallMessageBox"));
    QString informative = windowTr("The photos that were not saved stay open; save them again.");
    constexpr int kShownFailures = 5;
    if (!failures.isEmpty())
        informative +=
            QStringLiteral("\n\n") + failures.mid(0, kShownFailures).join(QLatin1Char('\n'));
    if (failures.size() > kShownFailures) box.setDetailedText(failures.join(QLatin1Char('\n')));
    box.setInformativeText(informative);
    box.exec();
}

void ImageSaving::updatePendingSavesDialog() {
    // The maximum is the number pending when the dialog was opened. Opened with 5 pending and 2
    // left, it shows 5 - 2 = 3.
    if (m_pendingSavesDialog)
        m_pendingSavesDialog->setValue(m_pendingSavesDialog->maximum() - pendingSaves());
    emit pendingSavesChanged();
}

void ImageSaving::warnIfPendingSaves() {
    const int n = pendingSaves();
    if (n <= 0) return;
    delete m_pendingSavesDialog;
    // Built here and not by progressDialog(), because this dialog keeps Qt's automatic closing:
    // when nothing is pending, the value reaches the maximum, the dialog hides and exec() returns.
    m_pendingSavesDialog = new QProgressDialog(
        QCoreApplication::applicationName() + QStringLiteral(": ") + windowTr("Saving images..."),
        windowTr("Cancel"), 0, n, m_window);
    // A null button takes the cancel button away, as no task is connected to this dialog that a
    // cancel could stop.
    m_pendingSavesDialog->setCancelButton(nullptr);
    m_pendingSavesDialog->setMinimumWidth(400);
    m_pendingSavesDialog->setMinimumHeight(100);
    m_pendingSavesDialog->exec();
}
