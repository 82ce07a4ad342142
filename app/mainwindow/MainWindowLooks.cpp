// The look folders: the user's input and output looks and the built-in sky and foliage tables,
// each read by its own loader while the window is built, and the looks panel's rows.
#include "Environment.h"
#include "FloatingWidget.h"
#include "GraduatedFilterWidget.h"
#include "ImageArea.h"
#include "ImageEditing.h"
#include "LmvImage.h"
#include "LookDirectoryLoader.h"
#include "LookFile.h"
#include "LookGroup.h"
#include "LooksViewWidget.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "PageGridView.h"

namespace {

// The groups belong to `owner`, the catalogues to `files`.
QList<LookGroup*> readLooks(const QString& folder, const QString& guidPrefix, QObject* owner,
                            std::vector<std::unique_ptr<LookFile>>& files) {
    LookDirectoryLoader loader(folder);
    loader.load(guidPrefix);
    for (LookFile* file : loader.files()) files.emplace_back(file);
    const QList<LookGroup*> groups = loader.groups();
    for (LookGroup* group : groups) group->setParent(owner);
    return groups;
}

}  // namespace

void MainWindow::loadLooks() {
    const QString looks = Environment::looksLocation();
    const QString builtIn = Environment::binDirectory() + QStringLiteral("/lut");
    // Made after the form, so the panels that show the groups go before them.
    auto* owner = new QObject(this);
    const QString none;
    const QString foliage = QStringLiteral("foliage/");
    d->inputLooks = readLooks(looks + QStringLiteral("/Input"), none, owner, d->lookFiles);
    d->outputLooks = readLooks(looks + QStringLiteral("/Output"), none, owner, d->lookFiles);
    d->skyLooks = readLooks(builtIn + QStringLiteral("/sky"), none, owner, d->lookFiles);
    d->greenFoliageLooks =
        readLooks(builtIn + QStringLiteral("/foliage/green"), foliage, owner, d->lookFiles);
    d->brownFoliageLooks =
        readLooks(builtIn + QStringLiteral("/foliage/brown"), foliage, owner, d->lookFiles);
    // The input, sky and foliage groups are kept for the panels that list them.
    if (d->ui->looksViewWidget) d->ui->looksViewWidget->setOutputLooks(d->outputLooks);
}

void MainWindow::connectLooksPanel() {
    LooksViewWidget* panel = d->ui->looksViewWidget;
    if (!panel) return;
    // Before the window stores the change (connectPanels), the floating panel shows the strength.
    connect(panel, &LooksViewWidget::changed, this, [this, panel] {
        if (d->floatingWidget) d->floatingWidget->setLooks(panel->strength());
    });
    connect(panel, &LooksViewWidget::appEventGenerated, this, &MainWindow::appEventTriggered);
    panel->refreshExpandedState();
}

void MainWindow::connectLocalTools() {
    GraduatedFilterWidget* graduated = d->ui->graduatedFilterWidget;
    if (!graduated) return;
    graduated->setGlobalOpsManager(d->globalOpsManager);
    graduated->setBuiltinLooksSky(d->skyLooks);
    graduated->setBuiltinLooksFoliage(d->greenFoliageLooks, d->brownFoliageLooks);
    graduated->activeImageAreaChanged(0, activeArea());
    connect(d->ui->pageGridView, &PageGridView::activeImageAreaChanged, graduated,
            [graduated](int index, ImageArea* area, ImageArea*) {
                graduated->activeImageAreaChanged(index, area);
            });
    // The mask preview of the current photograph shows while a geometry slider moves.
    connect(graduated, &GraduatedFilterWidget::maskChanging, this, [this] {
        if (d->editing->image()) d->editing->image()->showMask();
    });
    connect(graduated, &GraduatedFilterWidget::maskChangeFinished, this, [this] {
        if (d->editing->image()) d->editing->image()->hideMask();
    });
}
