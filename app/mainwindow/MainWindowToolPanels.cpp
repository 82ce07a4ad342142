// The tool panels of the right bar: the developer button shows their developer controls, and
// the smart-editing and colour panels get what they ask of the window.
#include <type_traits>

#include "AicolorWidget.h"
#include "ColorWidget.h"
#include "Environment.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "PreprocessWidget.h"
#include "SkinToolWidget.h"
#include "SmartEditingWidget.h"
#include "Startup.h"
#include "ToneWidget.h"

void MainWindow::connectToolPanels() {
    // The panels whose developer controls the developer button shows (the crop panel is
    // connected with the crop wiring).
    if (d->options->developerMode) {
        const auto showDeveloperControls = [this](auto* panel) {
            using Panel = std::remove_pointer_t<decltype(panel)>;
            if (panel)
                connect(d->ui->devViewButton, &QPushButton::toggled, panel,
                        &Panel::enableDevParams);
        };
        showDeveloperControls(d->ui->aicolorWidget);
        showDeveloperControls(d->ui->toneWidget);
        showDeveloperControls(d->ui->colorWidget);
        showDeveloperControls(d->ui->preprocessWidget);
        showDeveloperControls(d->ui->skinToolWidget);
    }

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
