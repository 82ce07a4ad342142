// Runs the save tests inside a widget application whose home, configuration and data folders
// lie in a fresh temporary folder; the platform finds the build's libraries.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QThreadPool>
#include <cstdlib>

#include "../support/test_home.h"
#include "Environment.h"

// System libraries that keep what they allocate for the process: fontconfig's caches, libdbus's
// connection data and the offscreen platform's screen.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libqoffscreen\nleak:QScreen::QScreen\n";
}

// Kept to the end of the process, reachable from here: the offscreen platform does not release
// its screen when the application object goes.
static QApplication* g_app = nullptr;

int main(int argc, char** argv) {
    test_support::TestHome home("KESTRUM_SAVE_TEST_HOME", "kestrum-save");
    if (!home.valid()) return 2;
    g_app = new QApplication(argc, argv);
    Environment::initApp(QStringLiteral("Lumora"), QStringLiteral("Lumora Kestrum v5"),
                         QStringLiteral("5.1.0.3237"));
    Environment::setBinDirectory(QStringLiteral(LMV_LIB_DIR));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
