// The window's periphery: the preset commands on the current image, the RAW editor hand-off,
// printing and the Help menu, and batch job mode. The work is done by the periphery classes;
// here they get what the window owns.
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>

#include "GroupDialogs.h"
#include "JobOpening.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "PresetActions.h"
#include "PresetInfoDialogs.h"
#include "PresetManager.h"
#include "PresetWidget.h"
#include "PrintHelpActions.h"
#include "QLMVPlatform.h"
#include "RAWAdjustmentsWidget.h"
#include "RawEditorWindow.h"
#include "RawHandOff.h"
#include "Startup.h"

void MainWindow::setupPeriphery() {
    PresetActions::Host presets;
    presets.window = this;
    presets.presetManager = m_presetManager;
    presets.currentImage = [this] { return m_currentImage; };
    presets.savePresetDialog = [this](SharedPreset start, const QString& title) {
        SavePresetDialog dialog(start, m_presetManager, title, QString(), QString(), this);
        PresetActions::SaveAnswer answer;
        answer.accepted = dialog.exec() == QDialog::Accepted;
        answer.groupName = dialog.groupName();
        answer.presetName = dialog.presetName();
        answer.description = dialog.presetDescription();
        answer.setAsDefault = dialog.setAsDefault();
        return answer;
    };
    presets.overwritePresetDialog = [this](SharedPreset preset, const QString& title) {
        OverwritePresetDialog dialog(preset, m_presetManager, title, this);
        return dialog.exec() == QDialog::Accepted;
    };
    // Without the presets panel the saved preset is made current here, as the panel's
    // activation would.
    presets.requestActivatePreset = [this](SharedPreset preset) {
        if (m_currentImage)
            m_currentImage->setPreset(preset, QStringLiteral("presetWidget"), PushNew);
        deactivateCurrentToolPresets();
    };
    // A preset saved as the scene's default goes the way of the presets panel's star.
    presets.defaultPresetChanged = [this](SharedPreset preset) {
        if (ui->presetWidget) emit ui->presetWidget->defaultPresetChanged(preset);
    };
    presets.deactivateToolPresets = [this] { deactivateCurrentToolPresets(); };
    m_presetActions = new PresetActions(presets, this);
    connect(ui->savePresetButton, &QPushButton::clicked, this, &MainWindow::savePreset);

    RawHandOff::Host raw;
    raw.window = this;
    // The RAW panel is shown and its open-action menu decides what opening RAW files does.
    raw.separateRawEditor = false;
    raw.currentImage = [this] { return m_currentImage; };
    raw.rawImages = [this] { return m_openFileManager->rawImages(); };
    raw.isRaw = [this](const QString& path) {
        if (!m_rawProbe) m_rawProbe = new QLMVPlatform(QLMVPlatform::Modes(), this);
        std::string camera, lens;
        return m_rawProbe->isRaw(path, &camera, &lens);
    };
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
    if (ui->RawAdjustmentsWidget) {
        RAWAdjustmentsWidget* panel = ui->RawAdjustmentsWidget;
        panel->setEditorAvailable(bool(raw.createEditor));
        raw.setRawProperties = [panel](bool isRaw, const QString& camera, const QString& lens) {
            panel->setRawProperties(isRaw, camera, lens);
        };
        raw.fillRawParams = [panel](QSharedPointer<LMVRAWParams> record) {
            panel->fillParamsRaw(record);
        };
    }
    m_rawHandOff = new RawHandOff(raw, this);
    if (ui->RawAdjustmentsWidget) {
        // Each edit of the panel is an undoable change of the photograph's RAW settings.
        connect(ui->RawAdjustmentsWidget, &RAWAdjustmentsWidget::changed, m_rawHandOff,
                &RawHandOff::panelChanged);
        connect(ui->RawAdjustmentsWidget, &RAWAdjustmentsWidget::requestEditor, this,
                [this](RAWAdjustmentsWidget::EditorMode mode) {
                    if (!m_currentImage) return;
                    if (mode == RAWAdjustmentsWidget::CurrentImage) {
                        m_rawHandOff->openRawEditor({m_currentImage});
                        return;
                    }
                    const QList<SharedLmvImage> all = m_openFileManager->rawImages();
                    if (!all.isEmpty())
                        m_rawHandOff->openRawEditor(
                            all, all.contains(m_currentImage) ? m_currentImage : all.first());
                });
    }

    PrintHelpActions::Host print;
    print.window = this;
    print.currentImage = [this] { return m_currentImage; };
    print.showAbout = [this] { on_aboutButton_clicked(); };
    m_printHelp = new PrintHelpActions(print, this);

    JobOpening::Host job;
    job.window = this;
    job.presetManager = m_presetManager;
    job.images = [this] { return m_openFileManager->images(); };
    job.removeAllImages = [this] { m_openFileManager->removeAllImages(); };
    job.closeAllImages = [this] { on_actionCloseAll_triggered(); };
    // The files of a new job are opened under it (its background calculation), before the
    // job opening returns.
    job.addFiles = [this](const QStringList& files, bool append) {
        m_jobConfiguration = m_jobOpening->jobConfiguration();
        addFiles(files, append);
    };
    job.filesFromPath = &OpenFileManager::getFilesFromPath;
    job.clearJobPostprocessing = [this] { onJobSessionConfigured(); };
    job.trackEvent = [this](const QString& category, const QString& name) {
        appEventTriggered(category.toStdString(), name.toStdString());
    };
    m_jobOpening =
        new JobOpening(job, m_options->jobCalculateBackground, m_options->jobShowPrepress, this);
}

void MainWindow::savePreset() {
    m_presetActions->savePreset();
}

void MainWindow::updatePreset(QSharedPointer<Preset> preset) {
    m_presetActions->updatePreset(preset);
}

void MainWindow::requestRootOrSubcategoryPreset(bool root, int subCategory) {
    m_presetActions->requestRootOrSubcategoryPreset(root, subCategory);
}

void MainWindow::onExportToAPI(QSharedPointer<Preset> preset) {
    m_presetActions->onExportToAPI(preset);
}

void MainWindow::handleRawFiles(QStringList files) {
    m_rawHandOff->handleRawFiles(files);
}

void MainWindow::openRawEditor(QList<SharedLmvImage> images) {
    m_rawHandOff->openRawEditor(images);
}

void MainWindow::openRawEditor(QList<SharedLmvImage> images, SharedLmvImage current) {
    m_rawHandOff->openRawEditor(images, current);
}

void MainWindow::updateRawWidget() {
    m_rawHandOff->updateRawWidget();
    if (ui->RawAdjustmentsWidget && m_currentImage)
        ui->RawAdjustmentsWidget->readParamsRaw(m_currentImage->rawParams());
}

void MainWindow::on_actionPrint_triggered() {
    m_printHelp->print();
}

void MainWindow::on_actionUserManual_triggered() {
    m_printHelp->openUserManual();
}

void MainWindow::on_actionGetSupport_triggered() {
    m_printHelp->openSupport();
}

void MainWindow::on_actionSendDebuggingData_triggered() {
    m_printHelp->sendDebuggingData();
}

void MainWindow::on_actionAbout_triggered() {
    m_printHelp->about();
}

void MainWindow::openJobFolderDialog() {
    const QString start =
        QSettings()
            .value(QStringLiteral("LastOpenPath"),
                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
            .toString();
    configureJob(QFileDialog::getExistingDirectory(this, tr("Select Source folder"), start,
                                                   QFileDialog::ShowDirsOnly));
}

void MainWindow::handleJobOpening(QStringList paths) {
    m_jobOpening->handleJobOpening(paths);
    m_jobConfiguration = m_jobOpening->jobConfiguration();
}

void MainWindow::configureJob(QString folder) {
    m_jobOpening->configureJob(folder);
    m_jobConfiguration = m_jobOpening->jobConfiguration();
}

void MainWindow::configureJob(QStringList paths) {
    m_jobOpening->configureJob(paths);
    m_jobConfiguration = m_jobOpening->jobConfiguration();
}

void MainWindow::configureJob(JobConfiguration job) {
    m_jobOpening->configureJob(job);
    m_jobConfiguration = m_jobOpening->jobConfiguration();
}

bool MainWindow::openJobDialog(QString folder, JobDialog::OpenType type) {
    const bool adopted = m_jobOpening->openJobDialog(folder, type);
    m_jobConfiguration = m_jobOpening->jobConfiguration();
    return adopted;
}
