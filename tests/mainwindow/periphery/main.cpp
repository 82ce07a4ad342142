// Runs the periphery tests inside a QApplication whose home, configuration, data and cache
// folders lie in a fresh temporary folder, so the default settings store is the test's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <cstdlib>

#include "../../support/test_home.h"
#include "Environment.h"
#include "periphery_support.h"

// System libraries that keep what they allocate for the process: fontconfig's caches, libdbus's
// connection data and the offscreen platform's screen.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libqoffscreen\nleak:QScreen::QScreen\n";
}

// Stops the dialog answers a test left waiting.
class ModalPollerReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { stopModalPollers(); }
};

// Kept to the end of the process: the offscreen platform does not release its screen when the
// application object goes.
static QApplication* g_app = nullptr;

int main(int argc, char** argv) {
    test_support::TestHome home("KESTRUM_PERIPHERY_TEST_HOME", "kestrum-periphery");
    if (!home.valid()) return 2;
    g_app = new QApplication(argc, argv);
    // The program's identity and folders, over the build's libraries and models, as start-up
    // sets them for the window.
    Environment::initApp(QStringLiteral("Lumora"), QStringLiteral("Lumora Kestrum v5"),
                         QStringLiteral("5.1.0.3237"));
    Environment::setProductId("Lumora Kestrum v5");
    Environment::setBinDirectory(QStringLiteral(LMV_LIB_DIR));
    Environment::setResourcesDirectory(QStringLiteral(KESTRUM_RESOURCES_DIR));
    Environment::ensurePathsExist();
    QStringList types{QStringLiteral("JPEG"), QStringLiteral("TIF"), QStringLiteral("png")};
    Environment::setSupportedFileTypes(types);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ModalPollerReset);
    return RUN_ALL_TESTS();
}
