// The preprocessing, AI white-balance and background-balancing panels in the window: the input
// looks, the option that leaves out the AI white balance, and background balancing through
// the open-file manager.
#include "AicolorWidget.h"
#include "JobOpening.h"
#include "JobPostprocessingWidget.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "PreprocessWidget.h"
#include "QLMVParams.h"
#include "Startup.h"

void MainWindow::setupEditPanels() {
    if (m_options->hideAiColorPanel && ui->aicolorWidget) {
        ui->parameterPanels.removeOne(ui->aicolorWidget);
        delete ui->aicolorWidget;
        ui->aicolorWidget = nullptr;
    }
    if (ui->preprocessWidget) ui->preprocessWidget->setInputLooks(m_inputLooks);

    if (JobPostprocessingWidget* panel = ui->jobPostprocessingWidget) {
        connect(panel, &JobPostprocessingWidget::jobPostprocessingAction, this,
                [this](JobPostprocessingWidget::JobPostrpocessAction action) {
                    onJobPostprocessingAction(action);
                });
        panel->setVisible(!m_options->hideJobPostprocessingPanel &&
                          m_options->jobCalculateBackground);
        panel->readParams(nullptr);
    }
}

void MainWindow::onJobSessionConfigured() {
    JobPostprocessingWidget* panel = ui->jobPostprocessingWidget;
    if (!panel) return;
    const bool balancing = m_jobOpening->jobConfiguration().calcBG;
    panel->setBGBalEnabled(balancing ? 1 : 2);
    panel->setVisible(!m_options->hideJobPostprocessingPanel && balancing);
    panel->readParams(nullptr);
}

void MainWindow::onJobPostprocessingAction(int action) {
    JobPostprocessingWidget* panel = ui->jobPostprocessingWidget;
    if (!panel) return;
    QLMVParams filled(4);
    panel->fillParams(&filled);
    m_openFileManager->setJobBGMaskParam(&filled);
    const SharedLmvImage current = m_openFileManager->currentImage();
    const bool anyImage = !m_openFileManager->images().isEmpty();
    switch (action) {
        case JobPostprocessingWidget::SyncAllToCurrent: {
            unsigned int background = 0;
            const bool balance = m_currentImage && m_currentImage->getDetectorBG(&background);
            if (balance) {
                initLongProgressIndication();
                m_openFileManager->synchronizePostprocessingBG(
                    true, background, {}, m_openFileManager->jobBGMaskParams());
            }
            panel->balancingResult(balance && anyImage);
            break;
        }
        case JobPostprocessingWidget::SyncAllToAverage: {
            const unsigned int background = m_openFileManager->initialBG(1.0);
            if (background != 0) {
                initLongProgressIndication();
                m_openFileManager->synchronizePostprocessingBG(true, background, {}, &filled);
            }
            panel->balancingResult(background != 0 && anyImage);
            break;
        }
        case JobPostprocessingWidget::DisableAll:
            m_openFileManager->synchronizePostprocessingBG(false, 0, {}, &filled);
            break;
        case JobPostprocessingWidget::ApplyToCurrent:
            if (m_openFileManager->backgroundApplied() && current)
                m_openFileManager->synchronizePostprocessingBG(
                    true, m_openFileManager->backgroundColor(), {current}, &filled, true);
            break;
        case JobPostprocessingWidget::DisableCurrent:
            if (current)
                m_openFileManager->synchronizePostprocessingBG(false, 0, {current}, &filled);
            break;
        default:
            break;
    }
}
