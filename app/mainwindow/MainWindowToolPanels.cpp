// The tool panels of the window: their shortcuts work anywhere in the window, an opened panel
// is brought into view, the developer button shows their developer controls; the input looks
// reach the preprocessing panel and background balancing runs through the open-file manager.
#include <QDir>
#include <QScrollArea>
#include <QTabWidget>

#include "AicolorWidget.h"
#include "Environment.h"
#include "GenericToolWidget.h"
#include "JobOpening.h"
#include "JobPostprocessingWidget.h"
#include "LookGroup.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "PreprocessWidget.h"
#include "QLMVParams.h"
#include "Startup.h"

namespace {

// The groups of a look folder: one per sub-folder in name order, after the looks that lie in
// the folder itself.
std::vector<std::unique_ptr<LookGroup>> lookGroups(const QString& root) {
    std::vector<std::unique_ptr<LookGroup>> groups;
    auto top = std::make_unique<LookGroup>(root, QString());
    if (!top->looks().isEmpty())
        groups.push_back(std::move(top));
    const QStringList folders =
        QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
    for (const QString& folder : folders) {
        auto group = std::make_unique<LookGroup>(root, folder);
        if (!group->looks().isEmpty())
            groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace

void MainWindow::setupToolPanels() {
    if (m_options->hideAiColorPanel && ui->aicolorWidget) {
        delete ui->aicolorWidget;
        ui->aicolorWidget = nullptr;
    }
    const struct {
        QScrollArea* area;
        int tab;
    } tabs[] = {{ui->scrollAreaEdit, 0}, {ui->scrollAreaRetouch, 1}, {ui->scrollAreaLooks, 2}};
    for (const auto& tab : tabs) {
        for (GenericToolWidget* panel : tab.area->widget()->findChildren<GenericToolWidget*>()) {
            // A panel's one-key shortcut works anywhere in the window.
            for (QAction* action : panel->actions())
                if (!action->shortcut().isEmpty())
                    addAction(action);
            QScrollArea* area = tab.area;
            const int index = tab.tab;
            connect(panel, &GenericToolWidget::toolOpenChanged, this,
                    [this, panel, area, index](bool open) {
                        if (!open)
                            return;
                        ui->toolTabWidget->setCurrentIndex(index);
                        area->ensureWidgetVisible(panel, 50, 50);
                    });
        }
    }

    if (m_options->developerMode) {
        for (const char* name : {"aicolorWidget", "toneWidget", "colorWidget", "preprocessWidget",
                                 "skinToolWidget", "cropWidgetV2"}) {
            QObject* panel = findChild<QObject*>(QLatin1String(name));
            if (panel && panel->metaObject()->indexOfSlot("enableDevParams(bool)") >= 0)
                connect(ui->devViewButton, SIGNAL(toggled(bool)), panel,
                        SLOT(enableDevParams(bool)));
        }
    }

    if (ui->preprocessWidget) {
        m_inputLookGroups = lookGroups(Environment::looksLocation() + QStringLiteral("/Input"));
        QList<LookGroup*> groups;
        for (const auto& group : m_inputLookGroups)
            groups << group.get();
        ui->preprocessWidget->setInputLooks(groups);
    }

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
    if (!panel)
        return;
    const bool balancing = m_jobOpening->jobConfiguration().calcBG;
    panel->setBGBalEnabled(balancing ? 1 : 2);
    panel->setVisible(!m_options->hideJobPostprocessingPanel && balancing);
    panel->readParams(nullptr);
}

void MainWindow::onJobPostprocessingAction(int action) {
    JobPostprocessingWidget* panel = ui->jobPostprocessingWidget;
    if (!panel)
        return;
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
            m_openFileManager->synchronizePostprocessingBG(true, background, {},
                                                           m_openFileManager->jobBGMaskParams());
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
