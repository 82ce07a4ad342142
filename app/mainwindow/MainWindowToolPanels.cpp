// The tool panels of the right bar: the developer button shows their developer controls, and
// the smart-editing and colour panels get what they ask of the window.
#include "ColorWidget.h"
#include "Environment.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "SmartEditingWidget.h"
#include "Startup.h"

namespace {

// The panels whose developer controls the developer button shows (the crop panel is
// connected with the crop wiring).
const char* const kDeveloperPanels[] = {"aicolorWidget", "toneWidget", "colorWidget",
                                        "preprocessWidget", "skinToolWidget"};

}  // namespace

void MainWindow::connectToolPanels() {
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
