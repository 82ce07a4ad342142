// The analytics address and help links, the What's New schedule and the About dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <cstdlib>

#include "AboutDialog.h"
#include "Environment.h"
#include "WhatsNewDialog.h"

// Checks addresses, versions and texts that the application derives from its settings and
// environment variables, then the state of two dialogs built from them. QSettings and the
// environment are shared by the whole process, so the order of lines within a case matters: each
// step sets or removes a value and then calls functions that read it afresh. The dialogs are
// constructed but not shown by the cases themselves, so visibility is asked relative to the
// dialog.
TEST(AnalyticsAddress, EndpointSchemeAndLoopbackRule) {
    QSettings settings;
    unsetenv("TOLVANE_APP_MANAGER_SCHEME");
    settings.remove("analyticsEndpoint");
    EXPECT_FALSE(Environment::appTrackUrl().isValid());  // no endpoint: no uploads
    EXPECT_FALSE(Environment::analyticsUploadConsent());

    settings.setValue("analyticsEndpoint", "https://metrics.example.org");
    // An endpoint without a port gets the explicit 443, and the fixed path is appended to it.
    EXPECT_EQ(Environment::appTrackUrl().toString(),
              "https://metrics.example.org:443/v0.1/metrics/macosx/uid");
    // The variable overrides the endpoint's own scheme: the https endpoint is now treated as http
    // and refused, because its host is not this machine.
    setenv("TOLVANE_APP_MANAGER_SCHEME", "http", 1);
    EXPECT_FALSE(Environment::appTrackUrl().isValid());  // plain HTTP only to this machine
    setenv("TOLVANE_APP_MANAGER_SCHEME", "ftp", 1);
    EXPECT_FALSE(Environment::appTrackUrl().isValid());
    // With a loopback host plain HTTP is accepted, and the endpoint's own port 8123 is kept.
    settings.setValue("analyticsEndpoint", "http://127.0.0.1:8123");
    setenv("TOLVANE_APP_MANAGER_SCHEME", "http", 1);
    EXPECT_EQ(Environment::appTrackUrl().toString(),
              "http://127.0.0.1:8123/v0.1/metrics/macosx/uid");
    unsetenv("TOLVANE_APP_MANAGER_SCHEME");
    // With the variable gone, the scheme comes from the endpoint text again.
    EXPECT_EQ(Environment::appTrackUrl().scheme(), "http");
    settings.remove("analyticsEndpoint");

    EXPECT_EQ(Environment::configString("x"), "x");
    settings.remove("helpSite");
    // Without a help site the links lead to a file on this machine; with one, the same
    // "assets/redirect" path is put behind that host.
    EXPECT_TRUE(Environment::learnMoreUrl().isLocalFile());
    EXPECT_TRUE(Environment::learnMoreUrl().toString().endsWith(
        "/help/assets/redirect/lumorakestrumv4-learn.html"));
    settings.setValue("helpSite", "https://help.example.org");
    EXPECT_EQ(Environment::supportUrl().toString(),
              "https://help.example.org/assets/redirect/b2b-support.html");
    EXPECT_EQ(Environment::userManualUrl().toString(),
              "https://help.example.org/assets/redirect/lumorakestrumv4-manual.html");
    settings.remove("helpSite");
}

TEST(WhatsNew, VersionTextsAndTheOneTimeSchedule) {
    // Parts that are absent become -1, so "3" is {3, -1, -1}, and a fourth number is dropped. Text
    // without a number gives major 0 rather than -1, while a written "-1" is taken as it stands.
    const struct {
        const char* text;
        WhatsNewDialog::Version version;
    } cases[] = {{"5.1.0.3237", {5, 1, 0}}, {"3", {3, -1, -1}}, {"4.6", {4, 6, -1}},
                 {"abc", {0, -1, -1}},      {"", {0, -1, -1}},  {"-1.-1.-1", {-1, -1, -1}}};
    for (const auto& c : cases)
        EXPECT_EQ(WhatsNewDialog::parseVersion(c.text), c.version) << c.text;

    QSettings settings;
    const struct {
        const char* stored;  // null: none
        bool shown;
    } schedule[] = {{nullptr, true}, {"4.5.9", true},  {"3", true},        {"4.6", true},
                    {"abc", true},   {"4.6.0", false}, {"4.6.0.1", false}, {"5.0.0", false}};
    for (const auto& s : schedule) {
        if (s.stored)
            settings.setValue("WhatsNewDialog/LastShownVersion", s.stored);
        else
            settings.remove("WhatsNewDialog/LastShownVersion");
        {
            // The parent goes before the event loop runs: nothing opens.
            auto* parent = new QWidget;
            // The return value tells whether the dialog is due, which can be checked without a
            // window ever opening.
            EXPECT_EQ(WhatsNewDialog::launch(parent, false), s.shown)
                << (s.stored ? s.stored : "none");
            delete parent;
            QCoreApplication::processEvents();
        }
        // The current version is stored in every row, whether or not the dialog was due, so a
        // second launch straight afterwards returns false.
        EXPECT_EQ(settings.value("WhatsNewDialog/LastShownVersion").toString(), "5.1.0.3237");
        QWidget parent;
        EXPECT_FALSE(WhatsNewDialog::launch(&parent, false));
    }
    EXPECT_TRUE(WhatsNewDialog::pictureFor(2).endsWith("_2x.jpg"));
    EXPECT_FALSE(WhatsNewDialog::pictureFor(1).endsWith("_2x.jpg"));
    EXPECT_TRUE(WhatsNewDialog::learnMoreUrl().endsWith("/assets/redirect/v5-km-whats-new.html"));

    WhatsNewDialog dialog(nullptr, false);
    EXPECT_EQ(dialog.size(), QSize(785, 675));
    EXPECT_EQ(dialog.windowTitle(), "What's New");
    auto* text = dialog.findChild<QLabel*>("textLabel");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(
        text->text().contains("<h2>Welcome to Lumora Kestrum V5! This version includes:</h2>"));
    // isVisibleTo asks whether the button would show if the dialog did. Plain isVisible would be
    // false for each child of a dialog that has not been shown.
    EXPECT_FALSE(dialog.findChild<QPushButton*>("updatePushButton")->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.findChild<QLabel*>("contentLabel")->size(), QSize(737, 300));
}

TEST(About, NamesVersionCopyAndDevelopmentMode) {
    // The suffix carries its own leading space, so it can be appended directly to a version, and
    // an unknown architecture adds nothing.
    EXPECT_EQ(AboutDialog::architectureSuffix("x86_64"), " (Intel)");
    EXPECT_EQ(AboutDialog::architectureSuffix("arm64"), " (ARM)");
    EXPECT_EQ(AboutDialog::architectureSuffix("riscv64"), "");
    EXPECT_EQ(AboutDialog::displayName("Lumora Kestrum v5"), "Lumora Kestrum V5");
    EXPECT_EQ(AboutDialog::displayName("Other"), "Other");
    EXPECT_EQ(AboutDialog::iconFor("Other"), ":/images/lmv-icon.png");
    EXPECT_EQ(AboutDialog::iconFor("My Kestrum"), ":/images/kestrum-icon.png");

    // Only the exact lower-case "true" turns development mode on. The variable is set before the
    // dialog is built, and each mode gets a new dialog.
    for (const char* mode : {"", "True", "1", "true"}) {
        setenv("ZENTHO_DEV_MODE", mode, 1);
        AboutDialog dialog("Lumora Kestrum v5", "5.1.0.3237",
                           static_cast<MainWindowOptions*>(nullptr));
        EXPECT_EQ(dialog.findChild<QPushButton*>("updateButton")->isVisibleTo(&dialog),
                  std::string(mode) == "true")
            << mode;
    }
    unsetenv("ZENTHO_DEV_MODE");
    AboutDialog dialog("Lumora Kestrum v5", "5.1.0.3237", static_cast<MainWindowOptions*>(nullptr));
    EXPECT_EQ(dialog.windowTitle(), "Manage App");
    EXPECT_EQ(dialog.size(), QSize(520, 650));
    // The expected suffix is computed from the running machine, so the check holds on Intel and
    // ARM alike.
    EXPECT_EQ(dialog.findChild<QLabel*>("labelVersion")->text(),
              "Current version: v5.1.0.3237" +
                  AboutDialog::architectureSuffix(QSysInfo::currentCpuArchitecture()));
    EXPECT_FALSE(dialog.findChild<QWidget*>("languageComboBox")->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.findChild<QWidget*>("labelUpdateStatus")->isVisibleTo(&dialog));
    auto* copy = dialog.findChild<QPushButton*>("copyVersionButton");
    // The clipboard gets the bare number, without the "v" that the label shows.
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "5.1.0.3237");
    EXPECT_EQ(copy->toolTip(), "Copied!");
    // The tooltip returns to its first text by itself after a while. qWaitFor keeps events running
    // so that this can happen, and ends as soon as the text is back, with ten seconds as the
    // limit.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return copy->toolTip() == "Copy version to clipboard"; }, 10000))
        << copy->toolTip().toStdString();
    dialog.updateUpdateStatus(true, "5.2");
    EXPECT_EQ(dialog.findChild<QLabel*>("labelUpdateStatus")->text(),
              "New version available: v5.2");
    // With false the version argument plays no part in the text, so a null string will do.
    dialog.updateUpdateStatus(false, QString());
    EXPECT_EQ(dialog.findChild<QLabel*>("labelUpdateStatus")->text(), "You're up to date!");
}
