// The widget and icon tests need a QApplication; the platform is chosen by QT_QPA_PLATFORM.
#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KestrumTests"));
    QApplication::setApplicationName(QStringLiteral("test_presetfiles"));
    return RUN_ALL_TESTS();
}
