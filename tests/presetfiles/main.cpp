// The widget and icon tests need a QApplication; the platform is chosen by QT_QPA_PLATFORM.
// Settings and standard paths live in Qt's test locations under names of their own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include "../support/test_home.h"

namespace {
int g_argc = 1;
char g_arg0[] = "test_presetfiles";
char* g_argv[] = {g_arg0, nullptr};
// Lives to the end of the process: the offscreen platform's screens are not freed on exit.
QApplication* g_app = nullptr;
}  // namespace

// Under the leak checker: the font configuration library and Qt's offscreen platform keep
// allocations until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libqoffscreen\n";
}

int main(int argc, char** argv) {
    // Each test runs in a process of its own, side by side with the others: each gets its own
    // home, so no test sees settings another one is writing.
    test_support::TestHome home("KESTRUM_PRESETFILES_TEST_HOME", "kestrum-presetfiles");
    if (!home.valid()) return 2;
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setOrganizationName(QStringLiteral("KestrumTests"));
    QApplication::setApplicationName(QStringLiteral("test_presetfiles"));
    g_app = new QApplication(g_argc, g_argv);
    const int result = RUN_ALL_TESTS();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
