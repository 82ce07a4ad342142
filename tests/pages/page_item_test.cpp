// The page cell: its form, the values its buttons show and the clicks it reports.
#include <QSignalSpy>
#include <QVariant>

#include "ImageArea.h"
#include "PageItemWidget.h"
#include "pages_support.h"

using namespace pages_test;

// Exercises one page cell on its own, without a grid around it. The cell keeps a number for each
// quick-correct button and shows it as the button's text; the numbers come from a photograph's
// parameters or are set one by one. A press on a button only sends a signal with the action, mouse
// button and modifiers, and leaves the number for the receiver to update. The remaining tests
// cover the space kept by hidden buttons and the difference between the cell's photograph and the
// one loaded in its image area.
TEST(PageItemWidget, ANewCellShowsTheFormTextsAndASplitImageArea) {
    PageItemWidget cell;
    EXPECT_EQ(cell.button(QuickCorrectStrength)->text(), QStringLiteral("S: 0"));
    EXPECT_EQ(cell.button(QuickCorrectExposure)->text(), QStringLiteral("E: 0"));
    for (QuickCorrectAction colour : {QuickCorrectRed, QuickCorrectGreen, QuickCorrectBlue})
        EXPECT_EQ(cell.button(colour)->text(), QStringLiteral("0"));
    EXPECT_EQ(cell.accessibleName(), QStringLiteral("pageItemWidget"));
    EXPECT_EQ(cell.button(QuickCorrectRed)->accessibleName(),
              QStringLiteral("pageItemWidget/redChannelButton"));
    EXPECT_EQ(cell.imageArea()->displayMode(), AbstractImageArea::SHOW_SPLIT);
    // No scene-detection engine in the tests: the exposure button is there.
    EXPECT_FALSE(cell.button(QuickCorrectExposure)->isHidden());
    EXPECT_TRUE(cell.button(QuickCorrectExposure)->isFlat());
    EXPECT_EQ(cell.button(QuickCorrectRed)->maximumWidth(), 36);
    EXPECT_FALSE(cell.styleSheet().isEmpty());
}

// The button names and the parameter names cross over: "S" shows iDynamic, and only while bDynamic
// is on, whereas "E" shows the strength field. A layer with iDynamic 70 and strength 40 therefore
// reads "S: 70" and "E: 40".
TEST(PageItemWidget, ShowsThePhotographsValues) {
    struct Case {
        bool dynamic;
        int iDynamic;
        int strength;
        int r, g, b;
        QString strengthText, exposureText, redText;
    };
    const QList<Case> cases = {
        {true, 70, 40, 5, -6, 7, "S: 70", "E: 40", "5"},
        {false, 70, 40, 0, 0, 0, "S: 0", "E: 40", "0"},  // no dynamic: 0 whatever iDynamic holds
        {true, 10, 180, -255, 1, 2, "S: 10", "E: 150", "-255"},  // exposure limited to 150
        {true, 10, -40, 0, 0, 0, "S: 10", "E: -40", "0"},        // but not from below
    };
    for (const Case& c : cases) {
        PageItemWidget cell;
        SharedLmvImage image = document([&](LMVParams& p) {
            p.bDynamic = c.dynamic;
            p.iDynamic = c.iDynamic;
            // Switched off so that the exposure has to come from strength and not from an
            // automatic one.
            p.ASSOn = false;
            p.strength = c.strength;
            p.iDeltaR = c.r;
            p.iDeltaG = c.g;
            p.iDeltaB = c.b;
        });
        cell.setQuickCorrectValues(image);
        EXPECT_EQ(cell.button(QuickCorrectStrength)->text(), c.strengthText);
        EXPECT_EQ(cell.button(QuickCorrectExposure)->text(), c.exposureText);
        EXPECT_EQ(cell.button(QuickCorrectRed)->text(), c.redText);
        EXPECT_EQ(cell.quickCorrectValue(QuickCorrectGreen), c.g);
        EXPECT_EQ(cell.quickCorrectValue(QuickCorrectBlue), c.b);
        // The stored value is the shown, limited one.
        EXPECT_EQ(cell.quickCorrectValue(QuickCorrectExposure), std::min(c.strength, 150));
    }
}

TEST(PageItemWidget, NoPhotographOrAnUnknownActionChangesNothing) {
    PageItemWidget cell;
    cell.setQuickCorrectValue(QuickCorrectRed, 9);
    cell.setQuickCorrectValues(SharedLmvImage());
    // A null photograph must not reset the cell to zeros; the 9 set before is still there.
    EXPECT_EQ(cell.quickCorrectValue(QuickCorrectRed), 9);
    // The cast makes an action that has no button; reading it gives 0 rather than another button's
    // value.
    EXPECT_EQ(cell.quickCorrectValue(QuickCorrectAction(7)), 0);
    // Nothing is checked afterwards: the call only has to return normally.
    cell.setQuickCorrectValue(QuickCorrectAction(7), 3);  // ignored
}

TEST(PageItemWidget, AClickReportsButtonAndModifiersAndChangesNoValue) {
    PageItemWidget cell;
    cell.resize(528, 200);
    // The presses go to a window that is really on the screen, so the wait for exposure comes
    // before them.
    cell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cell));
    cell.setQuickCorrectValue(QuickCorrectRed, 12);
    QList<Click> clicks;
    QObject::connect(&cell, &PageItemWidget::quickCorrectChanged, &cell,
                     [&](QuickCorrectAction a, Qt::MouseButton b, Qt::KeyboardModifiers m) {
                         clicks.append({a, b, m});
                     });
    press(cell.button(QuickCorrectRed), Qt::RightButton, Qt::ShiftModifier);
    press(cell.button(QuickCorrectStrength), Qt::LeftButton, Qt::NoModifier);
    press(cell.button(QuickCorrectBlue), Qt::LeftButton, Qt::ControlModifier);
    // Whole lists are compared, so a lost, doubled or reordered click fails as well as a wrong
    // modifier.
    const QList<Click> expected = {{QuickCorrectRed, Qt::RightButton, Qt::ShiftModifier},
                                   {QuickCorrectStrength, Qt::LeftButton, Qt::NoModifier},
                                   {QuickCorrectBlue, Qt::LeftButton, Qt::ControlModifier}};
    EXPECT_EQ(clicks, expected);
    // The cell must not count the step itself, or the value would change twice once the receiver
    // writes the new one back.
    EXPECT_EQ(cell.quickCorrectValue(QuickCorrectRed), 12);
}

TEST(PageItemWidget, HiddenButtonsKeepTheirSpaceOnlyWhenAsked) {
    PageItemWidget cell;
    // The first argument is visibility, the second whether the layout keeps the room of the hidden
    // buttons.
    cell.setVisibleQuickCorrectButtons(false, true);
    EXPECT_FALSE(cell.quickCorrectButtonsVisible());
    EXPECT_TRUE(cell.findChild<QWidget*>(QStringLiteral("quickCorrectButtons"))
                    ->sizePolicy()
                    .retainSizeWhenHidden());
    cell.setVisibleQuickCorrectButtons(true, false);
    EXPECT_TRUE(cell.quickCorrectButtonsVisible());
    // The flag is set anew on each call, so the earlier request to keep the space does not linger.
    EXPECT_FALSE(cell.findChild<QWidget*>(QStringLiteral("quickCorrectButtons"))
                     ->sizePolicy()
                     .retainSizeWhenHidden());
}

TEST(PageItemWidget, UnloadingEmptiesTheAreaButKeepsThePhotograph) {
    PageItemWidget cell;
    SharedLmvImage image = document();
    cell.setLmvImage(image);
    EXPECT_EQ(cell.imageArea()->lmvImage(), image);
    // Cell and image area each refer to the photograph. Unloading clears only the area's
    // reference, so the cell still knows which photograph it stands for.
    cell.unloadItem();
    EXPECT_FALSE(cell.imageArea()->lmvImage());
    EXPECT_EQ(cell.lmvImage(), image);
}
