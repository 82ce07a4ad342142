// Runs the preset tests inside a core application, with settings and standard paths in Qt's test
// locations under names of their own, never the user's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStandardPaths>

#include "../support/test_home.h"

int main(int argc, char** argv) {
    // Each test runs in a process of its own, side by side with the others: each gets its own
    // home, so no test sees settings another one is writing.
    test_support::TestHome home("KESTRUM_PRESETS_TEST_HOME", "kestrum-presets");
    if (!home.valid()) return 2;
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("KestrumTests"));
    QCoreApplication::setApplicationName(QStringLiteral("presets-test"));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
