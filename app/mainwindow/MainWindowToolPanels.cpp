// The tool panels of the right bar: the developer button shows their developer controls.
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "Startup.h"

namespace {

const char* const kDeveloperPanels[] = {"aicolorWidget",   "toneWidget",     "colorWidget",
                                        "preprocessWidget", "skinToolWidget", "cropWidgetV2"};

}  // namespace

void MainWindow::connectToolPanels() {
    if (!m_options->developerMode)
        return;
    for (const char* name : kDeveloperPanels) {
        QObject* panel = findChild<QObject*>(QLatin1String(name));
        if (panel && panel->metaObject()->indexOfSlot("enableDevParams(bool)") >= 0)
            connect(ui->devViewButton, SIGNAL(toggled(bool)), panel, SLOT(enableDevParams(bool)));
    }
}
