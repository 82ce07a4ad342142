// Runs the main-window tests inside a QApplication whose home, configuration, data and cache
// folders lie in a fresh temporary folder, over the build's correction libraries and models.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QThreadPool>
#include <cstdlib>

#include "../../support/test_home.h"
#include "Environment.h"

// System libraries that keep what they allocate for the process: fontconfig's caches, libdbus's
// connection data and the offscreen platform's screen.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libqoffscreen\nleak:QScreen::QScreen\n";
}

// Kept to the end of the process: the offscreen platform does not release its screen when the
// application object goes.
static QApplication* g_app = nullptr;

int main(int argc, char** argv) {
    test_support::TestHome home("KESTRUM_WINDOW_TEST_HOME", "kestrum-window");
    if (!home.valid()) return 2;
    g_app = new QApplication(argc, argv);
    Environment::initApp(QStringLiteral("Lumora"), QStringLiteral("Lumora Kestrum v5"),
                         QStringLiteral("5.1.0.3237"));
    Environment::setProductId("Lumora Kestrum v5");
    Environment::setBinDirectory(QStringLiteral(LMV_LIB_DIR));
    Environment::setResourcesDirectory(QStringLiteral(KESTRUM_RESOURCES_DIR));
    Environment::ensurePathsExist();
    QStringList types{QStringLiteral("JPEG"), QStringLiteral("TIF")};
    types << Environment::supportedRawExtensions() << QStringLiteral("bmp")
          << QStringLiteral("png");
    Environment::setSupportedFileTypes(types);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Work a test's teardown started ends before the process tears down its static objects.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
