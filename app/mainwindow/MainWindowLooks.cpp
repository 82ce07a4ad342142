// The look folders: the user's input and output looks and the built-in sky and foliage tables,
// each read by its own loader while the window is built, and the looks panel's rows.
#include <QAction>
#include <QScrollArea>
#include <QTabWidget>

#include "Environment.h"
#include "FloatingWidget.h"
#include "LookDirectoryLoader.h"
#include "LookGroup.h"
#include "LooksViewWidget.h"
#include "MainWindow.h"
#include "MainWindowForm.h"

namespace {

QList<LookGroup*> readLooks(const QString& folder, const QString& guidPrefix) {
    LookDirectoryLoader loader(folder);
    loader.load(guidPrefix);
    return loader.groups();
}

const int kLooksTab = 2;

}  // namespace

void MainWindow::loadLooks() {
    const QString looks = Environment::looksLocation();
    const QString builtIn = Environment::binDirectory() + QStringLiteral("/lut");
    m_inputLooks = readLooks(looks + QStringLiteral("/Input"), QString());
    m_outputLooks = readLooks(looks + QStringLiteral("/Output"), QString());
    m_skyLooks = readLooks(builtIn + QStringLiteral("/sky"), QString());
    m_greenFoliageLooks = readLooks(builtIn + QStringLiteral("/foliage/green"),
                                    QStringLiteral("foliage/"));
    m_brownFoliageLooks = readLooks(builtIn + QStringLiteral("/foliage/brown"),
                                    QStringLiteral("foliage/"));
    // The input, sky and foliage groups are kept for the panels that list them.
    if (ui->looksViewWidget)
        ui->looksViewWidget->setOutputLooks(m_outputLooks);
}

void MainWindow::connectLooksPanel() {
    LooksViewWidget* panel = ui->looksViewWidget;
    if (!panel)
        return;
    connect(panel, &LooksViewWidget::changed, this, [this, panel](bool moving) {
        if (m_floatingWidget)
            m_floatingWidget->setLooks(panel->strength());
        storePanelSettings(panel, moving);
    });
    connect(panel, &LooksViewWidget::appEventGenerated, this, &MainWindow::appEventTriggered);
    // The panel's shortcut (L) works anywhere in the window; opening the panel shows its tab.
    for (QAction* action : panel->actions())
        if (!action->shortcut().isEmpty())
            addAction(action);
    connect(panel, &GenericToolWidget::toolOpenChanged, this, [this, panel](bool open) {
        if (!open)
            return;
        ui->toolTabWidget->setCurrentIndex(kLooksTab);
        ui->scrollAreaLooks->ensureWidgetVisible(panel, 50, 50);
    });
    panel->refreshExpandedState();
}
