// Runs the view and the tool-panel tests inside a QApplication whose home and settings lie in
// a fresh temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>

#include <cstdlib>

#include "Environment.h"

// What lives as long as the process: fontconfig's caches, the offscreen platform's screen,
// which outlives the application object, and the touch device a test registers.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libqoffscreen\nleak:QScreen::QScreen\n"
           "leak:QTest::createTouchDevice\n";
}

static QApplication* g_app = nullptr;

int main(int argc, char** argv) {
    QByteArray pattern = QDir::tempPath().toUtf8() + "/kestrum-view-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    if (!made)
        return 2;
    const QByteArray home(made);
    setenv("HOME", home.constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", home.constData(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_app = new QApplication(argc, argv);
    Environment::initApp(QStringLiteral("Lumora"), QStringLiteral("Lumora Kestrum v5"),
                         QStringLiteral("5.1.0.3237"));
    Environment::setBinDirectory(LMV_LIB_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(QString::fromUtf8(home)).removeRecursively();
    return result;
}
