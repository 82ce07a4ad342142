// The window's periphery: the preset commands on the current image, the RAW editor hand-off,
// printing and the Help menu, and batch job mode. The work is done by the periphery classes;
// here they get what the window owns.
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>

#include "GroupDialogs.h"
#include "ImageEditing.h"
#include "JobOpening.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "OpenFileManager.h"
#include "PresetActions.h"
#include "PresetInfoDialogs.h"
#include "PresetManager.h"
#include "PresetWidget.h"
#include "PrintHelpActions.h"
#include "ProgramSetup.h"
#include "QLMVPlatform.h"
#include "RAWAdjustmentsWidget.h"
#include "RawEditorWindow.h"
#include "RawHandOff.h"
#include "Startup.h"
#include "UnsavedChanges.h"

// Connects the preset, RAW, print and job helpers to the window. For each helper setupPeriphery
// fills a Host with callbacks into the window's state and then creates the helper with the window
// as parent. The short methods after it forward a command to its helper without testing the
// pointer, so setupPeriphery has to run before any of them. The job methods also copy the helper's
// job configuration back into d->jobConfiguration, which is the window's own copy.
void MainWindow::setupPeriphery() {
    PresetActions::Host presets;
    presets.window = this;
    presets.presetManager = d->presetManager;
    // Looks the image up at each call. Capturing the image itself would tie the helper to
    // whichever photograph was current during setup.
    presets.currentImage = [this] { return d->editing->image(); };
    presets.savePresetDialog = [this](SharedPreset start, const QString& title) {
        SavePresetDialog dialog(start, d->presetManager, title, QString(), QString(), this);
        PresetActions::SaveAnswer answer;
        // exec() blocks until the dialog is closed. The fields below are filled in after a cancel
        // as well, so a reader of the answer has to check accepted first.
        answer.accepted = dialog.exec() == QDialog::Accepted;
        answer.groupName = dialog.groupName();
        answer.presetName = dialog.presetName();
        answer.description = dialog.presetDescription();
        answer.setAsDefault = dialog.setAsDefault();
        return answer;
    };
    presets.overwritePresetDialog = [this](SharedPreset preset, const QString& title) {
        OverwritePresetDialog dialog(preset, d->presetManager, title, this);
        return dialog.exec() == QDialog::Accepted;
    };
    // Without the presets panel the saved preset is made current here, as the panel's
    // activation would.
    presets.requestActivatePreset = [this](SharedPreset preset) {
        // With no image open there is nothing to apply the preset to, but the tool presets are
        // still deactivated.
        if (d->editing->image())
            d->editing->image()->setPreset(preset, QStringLiteral("presetWidget"), PushNew);
        deactivateCurrentToolPresets();
    };
    // A preset saved as the scene's default goes the way of the presets panel's star.
    presets.defaultPresetChanged = [this](SharedPreset preset) {
        // Emitting the panel's own signal reaches the handler made in connectPresetsPanelToImage,
        // which stores the default for the scene and for the image. The rule is thus written in
        // one place.
        if (d->ui->presetWidget) emit d->ui->presetWidget->defaultPresetChanged(preset);
    };
    presets.deactivateToolPresets = [this] { deactivateCurrentToolPresets(); };
    d->presetActions = new PresetActions(presets, this);
    connect(d->ui->savePresetButton, &QPushButton::clicked, this, &MainWindow::savePreset);

    RawHandOff::Host raw;
    raw.window = this;
    // The RAW panel is shown and its open-action menu decides what opening RAW files does.
    raw.separateRawEditor = false;
    raw.currentImage = [this] { return d->editing->image(); };
    raw.rawImages = [this] { return d->openFileManager->rawImages(); };
    raw.isRaw = [this](const QString& path) {
        // The probe is made at the first question about a file, then kept in d and reused. The
        // window is its parent and deletes it.
        if (!d->rawProbe)
            d->rawProbe = new QLMVPlatform(programPlatformSetup(), QLMVPlatform::Modes(), this);
        // isRaw also reports camera and lens through these two strings; here only the yes or no is
        // wanted.
        std::string camera, lens;
        return d->rawProbe->isRaw(path, &camera, &lens);
    };
    // The editor gets no parent, so it opens as a window of its own and is not deleted along with
    // the main window. Its closing is reported through the closed callback, and with the editor as
    // context that connection ends when the editor does. RawEditorWindow::Changes must stay
    // convertible to RawHandOff::Changes for the call to compile.
    raw.createEditor = [](const QList<SharedLmvImage>& images, const SharedLmvImage& current,
                          std::function<void(const RawHandOff::Changes&)> closed) -> QWidget* {
        auto* editor = new RawEditorWindow(nullptr);
        QObject::connect(editor, &RawEditorWindow::closed, editor,
                         [closed](const RawEditorWindow::Changes& changes) { closed(changes); });
        editor->setImages(images, current);
        return editor;
    };
    raw.numEvent = [this](const QString& category, const QString& name, int value) {
        appNumEventTriggered(category.toStdString(), name.toStdString(), value);
    };
    // The panel is handled in two steps around the creation of RawHandOff. Callbacks belong in the
    // host before it is passed on, while the connections further down need the finished object as
    // their receiver.
    if (d->ui->RawAdjustmentsWidget) {
        RAWAdjustmentsWidget* panel = d->ui->RawAdjustmentsWidget;
        // True because createEditor was assigned above; moved ahead of that assignment, this would
        // tell the panel that there is no editor.
        panel->setEditorAvailable(bool(raw.createEditor));
        raw.setRawProperties = [panel](bool isRaw, const QString& camera, const QString& lens) {
            panel->setRawProperties(isRaw, camera, lens);
        };
        raw.fillRawParams = [panel](QSharedPointer<LMVRAWParams> record) {
            panel->fillParamsRaw(record);
        };
    }
    d->rawHandOff = new RawHandOff(raw, this);
    if (d->ui->RawAdjustmentsWidget) {
        // Each edit of the panel is an undoable change of the photograph's RAW settings.
        connect(d->ui->RawAdjustmentsWidget, &RAWAdjustmentsWidget::changed, d->rawHandOff,
                &RawHandOff::panelChanged);
        connect(d->ui->RawAdjustmentsWidget, &RAWAdjustmentsWidget::requestEditor, this,
                [this](RAWAdjustmentsWidget::EditorMode mode) {
                    // Without a current image neither mode opens the editor, even if RAW images
                    // are open.
                    if (!d->editing->image()) return;
                    if (mode == RAWAdjustmentsWidget::CurrentImage) {
                        d->rawHandOff->openRawEditor({d->editing->image()});
                        return;
                    }
                    const QList<SharedLmvImage> all = d->openFileManager->rawImages();
                    // The editor starts on the current photograph if it is among the RAW images,
                    // and otherwise on the first of them. With RAW images A and B open and a JPEG
                    // current, it opens both and starts on A. The test for an empty list also
                    // protects first(), which needs at least one element.
                    if (!all.isEmpty())
                        d->rawHandOff->openRawEditor(all, all.contains(d->editing->image())
                                                              ? d->editing->image()
                                                              : all.first());
                });
    }

    PrintHelpActions::Host print;
    print.window = this;
    print.currentImage = [this] { return d->editing->image(); };
    print.showAbout = [this] { on_aboutButton_clicked(); };
    d->printHelp = new PrintHelpActions(print, this);

    JobOpening::Host job;
    job.window = this;
    job.presetManager = d->presetManager;
    job.images = [this] { return d->openFileManager->images(); };
    job.removeAllImages = [this] { d->openFileManager->removeAllImages(); };
    job.closeAllImages = [this] { return closeAllImages(); };
    job.unsavedImageCount = [this] {
        return int(UnsavedChanges::changed(d->openFileManager->images()).size());
    };
    job.resolveUnsavedChanges = [this](const QString& warning) {
        const QList<SharedLmvImage> images = d->openFileManager->images();
        // True only if every open image may be closed: with five images open and four closable,
        // the answer is false.
        return d->unsavedChanges->closable(images, warning).size() == images.size();
    };
    // The files of a new job are opened under it (its background calculation), before the
    // job opening returns.
    job.addFiles = [this](const QStringList& files, bool append) {
        // Reads d->jobOpening, which is assigned only when the constructor below has returned. The
        // callback must therefore not be called from inside that constructor.
        d->jobConfiguration = d->jobOpening->jobConfiguration();
        addFiles(files, append);
    };
    job.filesFromPath = &OpenFileManager::getFilesFromPath;
    job.clearJobPostprocessing = [this] { onJobSessionConfigured(); };
    job.trackEvent = [this](const QString& category, const QString& name) {
        appEventTriggered(category.toStdString(), name.toStdString());
    };
    d->jobOpening =
        new JobOpening(job, d->options->jobCalculateBackground, d->options->jobShowPrepress, this);
}

void MainWindow::savePreset() {
    d->presetActions->savePreset();
}

void MainWindow::updatePreset(QSharedPointer<Preset> preset) {
    d->presetActions->updatePreset(preset);
}

void MainWindow::requestRootOrSubcategoryPreset(bool root, int subCategory) {
    d->presetActions->requestRootOrSubcategoryPreset(root, subCategory);
}

void MainWindow::onExportToAPI(QSharedPointer<Preset> preset) {
    d->presetActions->onExportToAPI(preset);
}

void MainWindow::handleRawFiles(QStringList files) {
    d->rawHandOff->handleRawFiles(files);
}

void MainWindow::openRawEditor(QList<SharedLmvImage> images) {
    d->rawHandOff->openRawEditor(images);
}

void MainWindow::openRawEditor(QList<SharedLmvImage> images, SharedLmvImage current) {
    d->rawHandOff->openRawEditor(images, current);
}

void MainWindow::updateRawWidget() {
    d->rawHandOff->updateRawWidget();
    // Without a current image the panel is handed no new parameters.
    if (d->ui->RawAdjustmentsWidget && d->editing->image())
        d->ui->RawAdjustmentsWidget->readParamsRaw(d->editing->image()->rawParams());
}

void MainWindow::on_actionPrint_triggered() {
    d->printHelp->print();
}

void MainWindow::on_actionUserManual_triggered() {
    d->printHelp->openUserManual();
}

void MainWindow::on_actionGetSupport_triggered() {
    d->printHelp->openSupport();
}

void MainWindow::on_actionSendDebuggingData_triggered() {
    d->printHelp->sendDebuggingData();
}

void MainWindow::on_actionAbout_triggered() {
    d->printHelp->about();
}

void MainWindow::openJobFolderDialog() {
    // Starts in the folder stored as LastOpenPath, or in the user's pictures folder while that
    // setting does not exist.
    const QString start =
        QSettings()
            .value(QStringLiteral("LastOpenPath"),
                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
            .toString();
    // A cancelled dialog returns a null string, which is passed on like any folder, so
    // configureJob has to cope with an empty one.
    configureJob(QFileDialog::getExistingDirectory(this, tr("Select Source folder"), start,
                                                   QFileDialog::ShowDirsOnly));
}

void MainWindow::handleJobOpening(QStringList paths) {
    d->jobOpening->handleJobOpening(paths);
    // Copied after the call because opening paths can change the job. addFiles may already have
    // copied it during the call, but that happens only when files are added.
    d->jobConfiguration = d->jobOpening->jobConfiguration();
}

void MainWindow::configureJob(QString folder) {
    d->jobOpening->configureJob(folder);
    d->jobConfiguration = d->jobOpening->jobConfiguration();
}

void MainWindow::configureJob(QStringList paths) {
    d->jobOpening->configureJob(paths);
    d->jobConfiguration = d->jobOpening->jobConfiguration();
}

void MainWindow::configureJob(JobConfiguration job) {
    d->jobOpening->configureJob(job);
    d->jobConfiguration = d->jobOpening->jobConfiguration();
}

bool MainWindow::openJobDialog(QString folder, JobDialog::OpenType type) {
    const bool adopted = d->jobOpening->openJobDialog(folder, type);
    // The configuration is copied back whatever the dialog's outcome; the return value alone tells
    // the caller whether the job was adopted.
    d->jobConfiguration = d->jobOpening->jobConfiguration();
    return adopted;
}
