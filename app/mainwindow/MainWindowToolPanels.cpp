// The tool panels of the right bar: opening a panel shows its tab and scrolls to it, the panels'
// one-key shortcuts work anywhere in the window, the developer button shows their developer
// controls, and the smart-editing and colour panels get what they ask of the window.
#include <QAction>
#include <QScrollArea>
#include <QTabWidget>

#include "ColorWidget.h"
#include "Environment.h"
#include "GenericToolWidget.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "SmartEditingWidget.h"
#include "Startup.h"

namespace {

struct ToolEntry {
    const char* panel;
    int tab;
};

// The panels that a show action opens, with the tab that holds them (0 edit, 1 retouch).
const ToolEntry kToolOpening[] = {
    {"toneWidget", 0},          {"colorWidget", 0},      {"detailsWidget", 0},
    {"preprocessWidget", 0},    {"faceSelectionWidget", 1}, {"retouchingWidget", 1},
    {"eyesWidget", 1},          {"faceWidget", 1},       {"skinWidget", 1},
    {"makeupWidget", 1},        {"selectiveColorWidget", 0}};

const char* const kDeveloperPanels[] = {"aicolorWidget",   "toneWidget",     "colorWidget",
                                        "preprocessWidget", "skinToolWidget", "cropWidgetV2"};

}  // namespace

void MainWindow::connectToolPanels() {
    QScrollArea* const areas[] = {ui->scrollAreaEdit, ui->scrollAreaRetouch};
    for (const ToolEntry& entry : kToolOpening) {
        auto* panel = findChild<GenericToolWidget*>(QLatin1String(entry.panel));
        if (!panel)
            continue;
        for (QAction* action : panel->actions())
            if (!action->shortcut().isEmpty())
                addAction(action);
        QScrollArea* area = areas[entry.tab];
        const int tab = entry.tab;
        connect(panel, &GenericToolWidget::toolOpenChanged, this, [this, panel, area, tab](bool open) {
            if (!open)
                return;
            ui->toolTabWidget->setCurrentIndex(tab);
            area->ensureWidgetVisible(panel, 50, 50);
        });
    }

    if (m_options->developerMode) {
        for (const char* name : kDeveloperPanels) {
            QObject* panel = findChild<QObject*>(QLatin1String(name));
            if (panel && panel->metaObject()->indexOfSlot("enableDevParams(bool)") >= 0)
                connect(ui->devViewButton, SIGNAL(toggled(bool)), panel,
                        SLOT(enableDevParams(bool)));
        }
    }

    if (SmartEditingWidget* smart = ui->smartEditingWidget) {
        connect(smart, &SmartEditingWidget::requestCategoryPreset, this,
                &MainWindow::applyDetectedCategoryPreset);
        connect(smart, &SmartEditingWidget::requestRootOrSubcategoryPreset, this,
                &MainWindow::requestRootOrSubcategoryPreset);
    }

    if (ColorWidget* color = ui->colorWidget) {
        color->setBuiltinLooksSky(m_skyLooks);
        color->setBuiltinLooksFoliage(m_greenFoliageLooks, m_brownFoliageLooks);
    }
}
