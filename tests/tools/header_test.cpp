// The tool header bar: title and arrow, the enabler and the reset button, visibilities, help.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "Environment.h"
#include "ToolHeaderWidget.h"

// Checks the header bar through its own buttons and signals: its initial state, the title and
// arrow toggling together, the enabler driving the reset button, the deferred visibilities and the
// addresses that help refuses. Tests that click the title or ask for visibility show the header
// and wait until it is exposed, because a child of a hidden window never counts as visible. The
// help test works on temporary folders and a setting that it removes at its end.
TEST(ToolHeaderWidget, BuildsItsFormWithTheStyleSheetsNames) {
    ToolHeaderWidget header;
    EXPECT_EQ(header.objectName(), QStringLiteral("toolHeaderWidget"));
    EXPECT_TRUE(header.property("isGroup").toBool());
    EXPECT_EQ(header.frameShape(), QFrame::NoFrame);
    for (const char* name :
         {"showButton", "pushButton", "resetParamsButton", "helpButton", "enablerButton"})
        EXPECT_NE(header.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_TRUE(header.getShowButton()->isChecked());
    EXPECT_EQ(header.getShowButton()->arrowType(), Qt::DownArrow);
    EXPECT_FALSE(header.getEnablerButton()->isChecked());
    EXPECT_FALSE(header.getResetParamsButton()->isEnabled());
    EXPECT_FALSE(header.getHelpButton()->icon().isNull()) << "the info picture is built in";
    header.setTitle(QStringLiteral("Tone"));
    EXPECT_EQ(header.titleButton()->text(), QStringLiteral("Tone"));
}

// The arrow starts checked, so the title click must report false, and the toggle after it brings
// it back to true.
TEST(ToolHeaderWidget, ATitleClickTogglesLikeTheArrow) {
    ToolHeaderWidget header;
    header.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&header));
    QSignalSpy shown(&header, &ToolHeaderWidget::showButtonToggled);
    QTest::mouseClick(header.titleButton(), Qt::LeftButton);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_FALSE(shown.first().at(0).toBool());
    header.toggleShowButton();
    ASSERT_EQ(shown.count(), 2);
    EXPECT_TRUE(shown.last().at(0).toBool());
}

TEST(ToolHeaderWidget, TheEnablerSignalsBeforeItEnablesReset) {
    ToolHeaderWidget header;
    // Starts as true, so the test also fails if the signal never arrives.
    bool resetEnabledWhenSignalled = true;
    QObject::connect(&header, &ToolHeaderWidget::enablerButtonToggled, [&](bool) {
        // Runs inside the click, which makes it see the reset button as it is at the moment of the
        // signal.
        resetEnabledWhenSignalled = header.getResetParamsButton()->isEnabled();
    });
    header.getEnablerButton()->click();
    EXPECT_TRUE(header.getEnablerButton()->isChecked());
    EXPECT_FALSE(resetEnabledWhenSignalled) << "the signal comes first";
    EXPECT_TRUE(header.getResetParamsButton()->isEnabled());
    EXPECT_FALSE(header.getResetParamsButton()->isVisible()) << "enabled, still not shown";
    header.getEnablerButton()->click();
    EXPECT_FALSE(header.getEnablerButton()->isChecked()) << "each click switches";
    EXPECT_FALSE(header.getResetParamsButton()->isEnabled());

    // The reset button follows the enabler's signal, not its state. Code that sets the enabler
    // silently, as here, leaves reset disabled even though the enabler is checked.
    header.getEnablerButton()->blockSignals(true);
    header.getEnablerButton()->setChecked(true);
    header.getEnablerButton()->blockSignals(false);
    EXPECT_FALSE(header.getResetParamsButton()->isEnabled());
}

// The setters differ: the enabler's value waits for resetButtonsVisibility, the reset button's
// acts at once, and the help button stays hidden even after both calls.
TEST(ToolHeaderWidget, VisibilitiesApplyWhenTheirPartsSay) {
    ToolHeaderWidget header;
    header.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&header));
    EXPECT_FALSE(header.getResetParamsButton()->isVisible());
    EXPECT_FALSE(header.getHelpButton()->isVisible());
    EXPECT_TRUE(header.getEnablerButton()->isVisible());
    header.setEnablerButtonVisible(false);
    EXPECT_TRUE(header.getEnablerButton()->isVisible()) << "only remembered";
    header.resetButtonsVisibility();
    EXPECT_FALSE(header.getEnablerButton()->isVisible());
    header.setResetParamsButtonVisible(true);
    EXPECT_TRUE(header.getResetParamsButton()->isVisible());
    header.setHelpButtonVisible(true);
    header.resetButtonsVisibility();
    EXPECT_FALSE(header.getHelpButton()->isVisible()) << "the help button stays hidden";
}

TEST(ToolHeaderWidget, HelpOpensOnlyPagesOfTheHelpFolderOrHttps) {
    QTemporaryDir site;
    ASSERT_TRUE(QDir(site.path()).mkpath("assets/redirect"));
    QFile page(site.filePath("assets/redirect/v4-help-tone.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    QTemporaryDir elsewhere;
    // This file exists, so its refusal below comes from where it lies and not from its absence.
    QFile outside(elsewhere.filePath("x.html"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // Sets the root of the permitted help folder for the calls below. The assertions that can end
    // the test early stand before it, so they cannot leave the setting behind for other tests.
    QSettings().setValue("helpSite", QUrl::fromLocalFile(site.path()).toString());
    // Only the refusals are checked: opening would start the desktop's handler.
    EXPECT_FALSE(ToolHeaderWidget::openHelp(QUrl()));
    // Plain http is refused too, not just unusual schemes.
    EXPECT_FALSE(ToolHeaderWidget::openHelp(QUrl("http://example.org/help.html")));
    EXPECT_FALSE(ToolHeaderWidget::openHelp(QUrl("ftp://example.org/help.html")));
    EXPECT_FALSE(ToolHeaderWidget::openHelp(QUrl::fromLocalFile(outside.fileName())));
    // The path begins with the help folder but climbs out of it: the three steps up lead from
    // redirect to assets, to the site and to its parent. Comparing only the beginning of the path
    // would let it through.
    EXPECT_FALSE(ToolHeaderWidget::openHelp(
        QUrl::fromLocalFile(site.filePath("assets/redirect/../../../x.html"))));
    // Lies in the right folder but does not exist.
    EXPECT_FALSE(ToolHeaderWidget::openHelp(QUrl::fromLocalFile(site.filePath("missing.html"))));
    QSettings().remove("helpSite");
}
