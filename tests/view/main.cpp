// Runs the view and the tool-panel tests inside a QApplication whose home and settings lie in
// a fresh temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <cstdlib>

#include "../support/test_home.h"
#include "Environment.h"

// What lives as long as the process: fontconfig's caches, the offscreen platform's screen,
// which outlives the application object, and the touch device a test registers.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libqoffscreen\nleak:QScreen::QScreen\n"
           "leak:QTest::createTouchDevice\n";
}

static QApplication* g_app = nullptr;

int main(int argc, char** argv) {
    test_support::TestHome home("KESTRUM_VIEW_TEST_HOME", "kestrum-view");
    if (!home.valid()) return 2;
    g_app = new QApplication(argc, argv);
    Environment::initApp(QStringLiteral("Lumora"), QStringLiteral("Lumora Kestrum v5"),
                         QStringLiteral("5.1.0.3237"));
    Environment::setBinDirectory(LMV_LIB_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    return result;
}
