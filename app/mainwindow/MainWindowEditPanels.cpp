// The preprocessing, AI white-balance and background-balancing panels in the window: the input
// looks, the option that leaves out the AI white balance, and background balancing through
// the open-file manager.
#include "AicolorWidget.h"
#include "ImageEditing.h"
#include "JobOpening.h"
#include "JobPostprocessingWidget.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "OpenFileManager.h"
#include "PreprocessWidget.h"
#include "QLMVParams.h"
#include "Startup.h"

void MainWindow::setupEditPanels() {
    if (d->options->hideAiColorPanel && d->ui->aicolorWidget) {
        // The panel leaves the list before it is deleted, because loops such as the one in
        // updateControls call every listed panel without a check. The form's pointer is then
        // nulled, which is what setCurrentImage and showEmptyState test.
        d->ui->parameterPanels.removeOne(d->ui->aicolorWidget);
        delete d->ui->aicolorWidget;
        d->ui->aicolorWidget = nullptr;
    }
    if (d->ui->preprocessWidget) d->ui->preprocessWidget->setInputLooks(d->inputLooks);

    if (JobPostprocessingWidget* panel = d->ui->jobPostprocessingWidget) {
        connect(panel, &JobPostprocessingWidget::jobPostprocessingAction, this,
                [this](JobPostprocessingWidget::JobPostrpocessAction action) {
                    onJobPostprocessingAction(action);
                });
        // At startup the options alone decide whether the panel shows; onJobSessionConfigured
        // decides again from the job's own configuration.
        panel->setVisible(!d->options->hideJobPostprocessingPanel &&
                          d->options->jobCalculateBackground);
        panel->readParams(nullptr);
    }
}

// Follows the configured job: the panel shows only if the job balances backgrounds and the options
// do not hide it, so the hiding option wins over the job.
void MainWindow::onJobSessionConfigured() {
    JobPostprocessingWidget* panel = d->ui->jobPostprocessingWidget;
    if (!panel) return;
    const bool balancing = d->jobOpening->jobConfiguration().calcBG;
    panel->setBGBalEnabled(balancing ? 1 : 2);
    panel->setVisible(!d->options->hideJobPostprocessingPanel && balancing);
    panel->readParams(nullptr);
}

void MainWindow::onJobPostprocessingAction(int action) {
    JobPostprocessingWidget* panel = d->ui->jobPostprocessingWidget;
    if (!panel) return;
    QLMVParams filled(4);
    panel->fillParams(&filled);
    // The manager gets the panel's present values before the action is looked at, so every action,
    // even one the switch does not know, updates them.
    d->openFileManager->setJobBGMaskParam(&filled);
    const SharedLmvImage current = d->openFileManager->currentImage();
    const bool anyImage = !d->openFileManager->images().isEmpty();
    switch (action) {
        case JobPostprocessingWidget::SyncAllToCurrent: {
            unsigned int background = 0;
            // The detector is asked only when there is a current image. If it yields no
            // background, no synchronization starts and the panel is told that balancing failed.
            const bool balance =
                d->editing->image() && d->editing->image()->getDetectorBG(&background);
            if (balance) {
                initLongProgressIndication();
                d->openFileManager->synchronizePostprocessingBG(
                    true, background, {}, d->openFileManager->jobBGMaskParams());
            }
            panel->balancingResult(balance && anyImage);
            break;
        }
        case JobPostprocessingWidget::SyncAllToAverage: {
            const unsigned int background = d->openFileManager->initialBG(1.0);
            // Zero counts as no common background: no progress is started and balancingResult gets
            // false. It also gets false when no photograph is open.
            if (background != 0) {
                initLongProgressIndication();
                d->openFileManager->synchronizePostprocessingBG(true, background, {}, &filled);
            }
            panel->balancingResult(background != 0 && anyImage);
            break;
        }
        case JobPostprocessingWidget::DisableAll:
            // An empty image list goes with the actions on the whole set; the two
            // single-photograph actions below pass {current} instead.
            d->openFileManager->synchronizePostprocessingBG(false, 0, {}, &filled);
            break;
        case JobPostprocessingWidget::ApplyToCurrent:
            // Applying to one photograph reuses the colour already applied to the set, so without
            // an applied background, or without a current photograph, nothing happens.
            if (d->openFileManager->backgroundApplied() && current)
                d->openFileManager->synchronizePostprocessingBG(
                    true, d->openFileManager->backgroundColor(), {current}, &filled, true);
            break;
        case JobPostprocessingWidget::DisableCurrent:
            if (current)
                d->openFileManager->synchronizePostprocessingBG(false, 0, {current}, &filled);
            break;
        default:
            break;
    }
}
