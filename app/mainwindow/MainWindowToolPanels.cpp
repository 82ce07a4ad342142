// The tool panels of the right bar: the developer button shows their developer controls, and
// the smart-editing and colour panels get what they ask of the window.
#include "ColorWidget.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "PanelContext.h"
#include "SmartEditingWidget.h"

void MainWindow::connectToolPanels() {
    // The developer button shows the panels' developer controls through their context (the crop
    // panel is connected with the crop wiring).
    connect(d->ui->devViewButton, &QPushButton::toggled, d->ui->panelContext,
            &PanelContext::setDeveloperControls);

    if (SmartEditingWidget* smart = d->ui->smartEditingWidget) {
        connect(smart, &SmartEditingWidget::requestCategoryPreset, this,
                &MainWindow::applyDetectedCategoryPreset);
        connect(smart, &SmartEditingWidget::requestRootOrSubcategoryPreset, this,
                &MainWindow::requestRootOrSubcategoryPreset);
    }

    if (ColorWidget* color = d->ui->colorWidget) {
        color->setBuiltinLooksSky(d->skyLooks);
        color->setBuiltinLooksFoliage(d->greenFoliageLooks, d->brownFoliageLooks);
    }
}
