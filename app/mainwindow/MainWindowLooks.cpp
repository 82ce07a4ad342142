// The look folders: the user's input and output looks and the built-in sky and foliage tables,
// each read by its own loader while the window is built, and the looks panel's rows.
#include "Environment.h"
#include "ExecutorTask.h"
#include "FloatingWidget.h"
#include "Futures.h"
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

// What the look folders hold that cannot be read: the catalogues and missing files, known from
// the scan, and the table files, whose content is read later.
struct LookReadings {
    QStringList problems;
    QStringList tables;
};

const int kTableCheckPriority = 0;

// The groups belong to `owner`, the catalogues to `files`.
QList<LookGroup*> readLooks(const QString& folder, const QString& guidPrefix, QObject* owner,
                            std::vector<std::unique_ptr<LookFile>>& files, LookReadings& read) {
    LookDirectoryLoader loader(folder);
    loader.load(guidPrefix);
    read.problems += loader.problems();
    read.tables += loader.tableFiles();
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
    LookReadings read;
    d->inputLooks = readLooks(looks + QStringLiteral("/Input"), none, owner, d->lookFiles, read);
    d->outputLooks = readLooks(looks + QStringLiteral("/Output"), none, owner, d->lookFiles, read);
    d->skyLooks = readLooks(builtIn + QStringLiteral("/sky"), none, owner, d->lookFiles, read);
    d->greenFoliageLooks =
        readLooks(builtIn + QStringLiteral("/foliage/green"), foliage, owner, d->lookFiles, read);
    d->brownFoliageLooks =
        readLooks(builtIn + QStringLiteral("/foliage/brown"), foliage, owner, d->lookFiles, read);
    // The input, sky and foliage groups are kept for the panels that list them.
    LooksViewWidget* panel = d->ui->looksViewWidget;
    if (!panel) return;
    panel->setOutputLooks(d->outputLooks);
    panel->showReadProblems(read.problems);
    // Every table is read whole off the GUI thread; those that do not read join the notice.
    const QStringList tables = read.tables;
    const QFuture<QStringList> check = ExecutorTask<QStringList>::run(
        kTableCheckPriority, [tables] { return LookDirectoryLoader::unreadableTables(tables); });
    Futures::onSettled(
        check, panel,
        [panel, problems = read.problems](const QFuture<QStringList>& done) {
            const QStringList unreadable = done.result();
            if (!unreadable.isEmpty()) panel->showReadProblems(problems + unreadable);
        },
        [] {});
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
