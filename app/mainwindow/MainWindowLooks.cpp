// The look folders: the user's input and output looks and the built-in sky and foliage tables,
// each read by its own loader while the window is built.
#include "Environment.h"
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
