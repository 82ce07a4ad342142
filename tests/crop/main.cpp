// Runs the crop tests inside a QApplication (offscreen unless a platform is set).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "Environment.h"

// System libraries that keep what they allocate for the process: fontconfig's caches and the
// offscreen platform's screen.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libqoffscreen\nleak:QScreen::QScreen\n";
}

static QApplication* g_app = nullptr;

int main(int argc, char** argv) {
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_app = new QApplication(argc, argv);
    Environment::setBinDirectory(QStringLiteral(KESTRUM_LIB_DIR));
    Environment::setResourcesDirectory(QStringLiteral(KESTRUM_RESOURCES_DIR));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
