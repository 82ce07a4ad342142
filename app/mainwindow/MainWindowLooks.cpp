// The look folders: the user's input and output looks and the built-in sky and foliage tables,
// each read by its own loader while the window is built.
#include "Environment.h"
#include "GraduatedFilterWidget.h"
#include "ImageArea.h"
#include "LmvImage.h"
#include "PageGridView.h"
#include "LookDirectoryLoader.h"
#include "LookGroup.h"
#include "MainWindow.h"
#include "MainWindowForm.h"

namespace {

QList<LookGroup*> readLooks(const QString& folder, const QString& guidPrefix) {
    LookDirectoryLoader loader(folder);
    loader.load(guidPrefix);
    return loader.groups();
}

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
}

void MainWindow::connectLocalTools() {
    GraduatedFilterWidget* graduated = ui->graduatedFilterWidget;
    if (!graduated)
        return;
    graduated->setGlobalOpsManager(m_globalOpsManager);
    graduated->setBuiltinLooksSky(m_skyLooks);
    graduated->setBuiltinLooksFoliage(m_greenFoliageLooks, m_brownFoliageLooks);
    graduated->activeImageAreaChanged(0, activeArea());
    connect(ui->pageGridView, &PageGridView::activeImageAreaChanged, graduated,
            [graduated](int index, ImageArea* area, ImageArea*) {
                graduated->activeImageAreaChanged(index, area);
            });
    // The mask preview of the current photograph shows while a geometry slider moves.
    connect(graduated, &GraduatedFilterWidget::maskChanging, this, [this] {
        if (m_currentImage)
            m_currentImage->showMask();
    });
    connect(graduated, &GraduatedFilterWidget::maskChangeFinished, this, [this] {
        if (m_currentImage)
            m_currentImage->hideMask();
    });
}
