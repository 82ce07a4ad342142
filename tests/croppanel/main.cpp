// Runs the crop preset and crop panel tests inside a QApplication whose home, configuration and
// data folders lie in a fresh temporary folder.
#include <gtest/gtest.h>

#include <QApplication>

#include "Environment.h"
#include "test_home.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libqoffscreen\nleak:QScreen::QScreen\n";
}

static QApplication* g_app = nullptr;

int main(int argc, char** argv) {
    static test_support::TestHome home("KESTRUM_CROPPANEL_TEST_HOME", "kestrum-croppanel");
    if (!home.valid()) return 2;
    g_app = new QApplication(argc, argv);
    Environment::initApp(QStringLiteral("Lumora"), QStringLiteral("Lumora Kestrum v5"),
                         QStringLiteral("5.1.0.3237"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
