// Runs the shell tests inside a QApplication whose home, configuration, data and cache
// folders lie in a fresh temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <cstdlib>

#include "../support/test_home.h"
#include "Environment.h"
#include "shell_test_support.h"

// System libraries that keep what they allocate for the process: fontconfig's caches (font
// metrics of the widgets) and libdbus's connection data (the X11 platform's desktop services).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libqoffscreen\nleak:QScreen::QScreen\n";
}

// Kept to the end of the process, reachable from here: the offscreen platform does not release
// its screen when the application object goes, which the leak checker would report.
static QApplication* g_app = nullptr;

static test_support::TestHome& home() {
    static test_support::TestHome folder("KESTRUM_SHELL_TEST_HOME", "kestrum-shell");
    return folder;
}

QString testHome() {
    return home().path();
}

int main(int argc, char** argv) {
    if (!home().valid()) return 2;
    g_app = new QApplication(argc, argv);
    Environment::initApp(QStringLiteral("Lumora"), QStringLiteral("Lumora Kestrum v5"),
                         QStringLiteral("5.1.0.3237"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    return RUN_ALL_TESTS();
}
