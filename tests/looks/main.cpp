// Runs the looks tests inside a QApplication whose home and settings lie in a fresh temporary
// folder, with the build's libraries and lookup tables as the program's library folder.
#include <gtest/gtest.h>

#include <QApplication>

#include "../support/test_home.h"
#include "Environment.h"

// What lives as long as the process: fontconfig's caches and the offscreen platform's screen.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libqoffscreen\nleak:QScreen::QScreen\n";
}

int main(int argc, char** argv) {
    test_support::TestHome home("KESTRUM_LOOKS_TEST_HOME", "kestrum-looks");
    if (!home.valid()) return 2;
    auto* app = new QApplication(argc, argv);
    Environment::initApp(QStringLiteral("Lumora"), QStringLiteral("Lumora Kestrum v5"),
                         QStringLiteral("5.1.0.3237"));
    Environment::setBinDirectory(LMV_LIB_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    delete app;
    return result;
}
