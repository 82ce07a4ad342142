// The quick-corrections panel: shown values, reported clicks, its switch, the parameter
// interface, the commands and the remembered open state.
#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>

#include "ParamFunctions.h"
#include "QLMVParams.h"
#include "QuickCorrectWidget.h"
#include "pages_support.h"

using namespace pages_test;

namespace {

// Drives the quick-corrections panel from outside, through its public calls and its child widgets,
// and checks the texts, button states and signals that come back. Values enter through
// setQuickCorrectValue or readParams and leave through fillParams; a press on a value button
// leaves as quickCorrectChanged, a turn of the switch as changed. Values put in by code must stay
// silent, which several tests check by counting changed. Two tests touch state shared by the whole
// process, the application name and a stored setting, and clear it up at their end.
template <class T>
T* child(QWidget* panel, const char* name) {
    // Both the type and the object name must match: showButton is found as a QToolButton but not
    // as a QPushButton. The search goes through nested children too.
    T* found = panel->findChild<T*>(QLatin1String(name));
    // The message names the child looked for; without it a failure would not tell which of the
    // many lookups missed.
    EXPECT_TRUE(found) << name;
    return found;
}

// Fills layer 0 alone, the layer these tests change and compare.
void setDefaults(QLMVParams& stack) {
    QLMVPlatform::initializeDefaultParams(&stack.params[0], ProductLine::Kestrum);
}

}  // namespace

// The exposure text is held to -100..150, so 200 shows as 150 and -130 as -100, while a colour as
// far out as -300 is shown as given.
TEST(QuickCorrectWidget, ShowsValuesWithinTheirLimits) {
    QuickCorrectWidget panel;
    EXPECT_EQ(panel.width(), 305);
    EXPECT_EQ(panel.objectName(), QStringLiteral("QuickCorrectWidget"));
    struct Case {
        QuickCorrectAction action;
        int value;
        QString exposure, red;
    };
    const QList<Case> cases = {
        {QuickCorrectExposure, 200, "Exposure: 150", "R: 0"},
        {QuickCorrectExposure, -130, "Exposure: -100", "R: 0"},
        {QuickCorrectStrength, 100, "Exposure: 100", "R: 0"},  // the form's text stays
        {QuickCorrectRed, -300, "Exposure: 100", "R: -300"},   // colours are shown unchanged
    };
    // A fresh panel for each row keeps the rows independent. The strength row expects the
    // untouched text "Exposure: 100"; on a shared panel it would still read -100 from the row
    // before.
    for (const Case& c : cases) {
        QuickCorrectWidget fresh;
        QSignalSpy changed(&fresh, &QuickCorrectWidget::changed);
        fresh.setQuickCorrectValue(c.action, c.value);
        EXPECT_EQ(fresh.button(QuickCorrectExposure)->text(), c.exposure);
        EXPECT_EQ(fresh.button(QuickCorrectRed)->text(), c.red);
        // Setting a value from code is not an edit by the user, so it must not emit changed.
        EXPECT_EQ(changed.count(), 0);
    }
    // Strength is an action without a button of its own, and asking for its button gives null.
    // That is why setting it above leaves both texts alone.
    EXPECT_EQ(panel.button(QuickCorrectStrength), nullptr);
    // The panel is not shown in this test, so isVisible would be false for both buttons.
    // isVisibleTo answers whether the child would appear if the panel were shown.
    EXPECT_FALSE(child<QPushButton>(&panel, "helpButton")->isVisibleTo(&panel));
    EXPECT_TRUE(child<QPushButton>(&panel, "exposureBigButton")->isVisibleTo(&panel));
}

TEST(QuickCorrectWidget, AClickIsReportedAndNoChangedFollows) {
    QuickCorrectWidget panel;
    panel.show();
    // The simulated presses below go to a real window, so the test stops here if it does not
    // appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // A value other than 0 lets the last check tell that the press left the button's value as it
    // was.
    panel.setQuickCorrectValue(QuickCorrectRed, 4);
    QStringList events;
    // Both signals write into one list, so a single comparison checks the arguments, the order and
    // that no changed came in between.
    QObject::connect(
        &panel, &QuickCorrectWidget::quickCorrectChanged, &panel,
        [&](QuickCorrectAction a, Qt::MouseButton b, Qt::KeyboardModifiers m) {
            events << QStringLiteral("qc %1 %2 %3").arg(int(a)).arg(int(b)).arg(int(m));
        });
    QObject::connect(&panel, &QuickCorrectWidget::changed, &panel,
                     [&](bool moving) { events << QStringLiteral("changed %1").arg(moving); });
    // The switch is on, so the click only reports.
    child<QRadioButton>(&panel, "quickCorrectionsRadioButton")->setChecked(true);
    // Turning the switch on has itself emitted changed; dropping that entry leaves only what the
    // presses cause.
    events.clear();
    press(panel.button(QuickCorrectRed), Qt::LeftButton, Qt::AltModifier);
    press(panel.button(QuickCorrectExposure), Qt::RightButton, Qt::NoModifier);
    // The numbers are the enum values: red is action 2 and the left button 1, exposure is action 1
    // and the right button 2, and 0 means no modifier.
    EXPECT_EQ(events, QStringList({QStringLiteral("qc 2 1 %1").arg(int(Qt::AltModifier)),
                                   QStringLiteral("qc 1 2 0")}));
    EXPECT_EQ(panel.button(QuickCorrectRed)->value().toInt(), 4);
}

// Turning the switch on and then off gives exactly two signals, both with false, the value for an
// edit that is not still moving.
TEST(QuickCorrectWidget, TheSwitchReportsAFinishedEditEitherWay) {
    QuickCorrectWidget panel;
    QList<bool> moving;
    QObject::connect(&panel, &QuickCorrectWidget::changed, &panel,
                     [&](bool m) { moving.append(m); });
    child<QRadioButton>(&panel, "quickCorrectionsRadioButton")->setChecked(true);
    child<QRadioButton>(&panel, "quickCorrectionsRadioButton")->setChecked(false);
    EXPECT_EQ(moving, QList<bool>({false, false}));
    EXPECT_FALSE(panel.isToolEnabled());
}

// With the switch off, a click does two things: it turns the switch on and still carries out its
// own work. The test tries this with a command button and then with a value button.
TEST(QuickCorrectWidget, AClickWhileSwitchedOffSwitchesThePanelOn) {
    QuickCorrectWidget panel;
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QAction sync;
    int synced = 0;
    QObject::connect(&sync, &QAction::triggered, &panel, [&] { ++synced; });
    // Actions may be left null; only sync is needed here.
    panel.setupActions(&sync, nullptr, nullptr, nullptr);
    QTest::mouseClick(child<QPushButton>(&panel, "syncButton"), Qt::LeftButton);
    EXPECT_TRUE(panel.isToolEnabled());
    // Exactly one trigger: the click that switched the panel on was neither swallowed nor doubled.
    EXPECT_EQ(synced, 1);
    child<QRadioButton>(&panel, "quickCorrectionsRadioButton")->setChecked(false);
    press(panel.button(QuickCorrectGreen), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(panel.isToolEnabled());
}

TEST(QuickCorrectWidget, CommandsTriggerTheirActionsOnceSet) {
    QuickCorrectWidget panel;
    // Before the actions are set the buttons do nothing.
    child<QPushButton>(&panel, "syncButton")->click();
    child<QPushButton>(&panel, "skipButton")->click();
    QAction sync, copy, paste, skip;
    QStringList fired;
    // Each action reports under its own name, so two arguments swapped in setupActions would show
    // up as a changed order in fired. The name is copied into the lambda as a QString.
    for (auto [action, name] : {std::pair<QAction*, const char*>{&sync, "sync"},
                                {&copy, "copy"},
                                {&paste, "paste"},
                                {&skip, "skip"}})
        QObject::connect(action, &QAction::triggered, &panel,
                         [&fired, name = QString::fromLatin1(name)] { fired << name; });
    panel.setupActions(&sync, &copy, &paste, &skip);
    child<QPushButton>(&panel, "syncButton")->click();
    child<QPushButton>(&panel, "copyButton")->click();
    child<QPushButton>(&panel, "pasteButton")->click();
    child<QPushButton>(&panel, "skipButton")->click();
    EXPECT_EQ(fired, QStringList({"sync", "copy", "paste", "skip"}));
}

// Reads the same layer twice, first with its flags set and then cleared, so that the widgets are
// shown to follow the parameters in both directions.
TEST(QuickCorrectWidget, ReadsTheParametersWithoutSignalling) {
    QuickCorrectWidget panel;
    QSignalSpy changed(&panel, &QuickCorrectWidget::changed);
    QLMVParams stack(4);
    setDefaults(stack);
    LMVParams& layer = stack.params[0];
    layer.bGroupQuickCorrect = true;
    layer.bSkipped = true;
    // With automatic exposure off the exposure button shows strength, here 70; with it on, a
    // detected value could take its place.
    layer.ASSOn = false;
    layer.strength = 70;
    layer.iDeltaR = 3;
    layer.iDeltaG = -4;
    layer.iDeltaB = 250;
    panel.readParams(&stack);
    EXPECT_TRUE(child<QRadioButton>(&panel, "quickCorrectionsRadioButton")->isChecked());
    EXPECT_TRUE(child<QPushButton>(&panel, "skipButton")->isChecked());
    EXPECT_EQ(child<QPushButton>(&panel, "skipButton")->text(), QStringLiteral("SKIPPED"));
    EXPECT_EQ(panel.button(QuickCorrectExposure)->text(), QStringLiteral("Exposure: 70"));
    EXPECT_EQ(panel.button(QuickCorrectBlue)->text(), QStringLiteral("B: 250"));
    layer.bSkipped = false;
    layer.bGroupQuickCorrect = false;
    panel.readParams(&stack);
    EXPECT_FALSE(child<QPushButton>(&panel, "skipButton")->isChecked());
    EXPECT_EQ(child<QPushButton>(&panel, "skipButton")->text(), QStringLiteral("SKIP"));
    EXPECT_FALSE(child<QRadioButton>(&panel, "quickCorrectionsRadioButton")->isChecked());
    // The switch was turned on and off by the two reads, and setChecked on it would have emitted
    // changed. Reading must suppress that, or showing a photograph's values would count as an
    // edit.
    EXPECT_EQ(changed.count(), 0);
    // A null stack is accepted; the check is that the call returns.
    panel.readParams(nullptr);
}

// postApply hands over the detector's result and the next readParams uses it: 35 replaces the
// strength of 60 while the detection is marked as done, and 60 returns once it is not.
TEST(QuickCorrectWidget, ShowsTheDetectedExposureWhileAutomaticExposureIsOn) {
    QuickCorrectWidget panel;
    QLMVParams stack(4);
    setDefaults(stack);
    stack.params[0].ASSOn = true;
    stack.params[0].strength = 60;
    LMVDetector detector{};
    detector.bAutoExposureDone = true;
    detector.iAutoexposure = 35;
    panel.postApply(&stack, &detector);
    panel.readParams(&stack);
    EXPECT_EQ(panel.button(QuickCorrectExposure)->value().toInt(), 35);
    detector.bAutoExposureDone = false;
    panel.postApply(&stack, &detector);
    panel.readParams(&stack);
    EXPECT_EQ(panel.button(QuickCorrectExposure)->value().toInt(), 60);
}

TEST(QuickCorrectWidget, AZeroExposureShowsTheFinishingExposureOnlyInTheDeskEdition) {
    QuickCorrectWidget panel;
    QLMVParams stack(4);
    setDefaults(stack);
    LMVParams& layer = stack.params[0];
    layer.ASSOn = false;
    // Zero strength without automatic exposure is the one case tried here in which the finishing
    // exposure may take over.
    layer.strength = 0;
    layer.bFinishExposure = true;
    layer.bGroupFinishing = true;
    layer.iFinishExposure = -30;
    panel.readParams(&stack);
    EXPECT_EQ(panel.button(QuickCorrectExposure)->value().toInt(), 0);
    // The application name belongs to the whole process and also decides where a default QSettings
    // stores its values, so it is kept here and put back at the end.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Lumora Ilvex Desk"));
    // The panel was built under the old name, so the edition must be looked up when parameters are
    // read, not once at construction.
    panel.readParams(&stack);
    EXPECT_EQ(panel.button(QuickCorrectExposure)->value().toInt(), -30);
    // The finishing group has to be on as well: bFinishExposure is still set, yet the button goes
    // back to 0.
    layer.bGroupFinishing = false;
    panel.readParams(&stack);
    EXPECT_EQ(panel.button(QuickCorrectExposure)->value().toInt(), 0);
    QCoreApplication::setApplicationName(name);
}

TEST(QuickCorrectWidget, FillsTheSwitchAndTheColourBalanceOnly) {
    QuickCorrectWidget panel;
    child<QRadioButton>(&panel, "quickCorrectionsRadioButton")->setChecked(true);
    panel.setQuickCorrectValue(QuickCorrectRed, 8);
    panel.setQuickCorrectValue(QuickCorrectGreen, -9);
    panel.setQuickCorrectValue(QuickCorrectBlue, 10);
    // Set only to prove that it goes nowhere: fillParams must not write the shown exposure into
    // strength.
    panel.setQuickCorrectValue(QuickCorrectExposure, 120);
    QLMVParams stack(4);
    setDefaults(stack);
    QLMVParams filled(&stack);
    panel.fillParams(&filled);
    // The expected layer is the source layer with just four fields changed, so a further field
    // written by fillParams would make the comparison fail.
    LMVParams expected = stack.params[0];
    expected.bGroupQuickCorrect = true;
    expected.iDeltaR = 8;
    expected.iDeltaG = -9;
    expected.iDeltaB = 10;
    EXPECT_TRUE(filled.params[0] == expected);
    EXPECT_EQ(filled.params[0].strength, stack.params[0].strength);
    panel.fillParams(nullptr);
}

TEST(QuickCorrectWidget, TheSkipButtonFollowsTheFollowedPhotograph) {
    QuickCorrectWidget panel;
    SharedLmvImage first = document();
    SharedLmvImage second = document();
    panel.setImage(first);
    // Following a second photograph has to end the link to the first.
    panel.setImage(second);
    second->setSkipped(true);
    // The panel takes over the skipped state on this signal, which the test emits itself.
    emit second->requestImageChange(LmvImage::LowResCorrected);
    EXPECT_TRUE(child<QPushButton>(&panel, "skipButton")->isChecked());
    // The photograph followed before no longer reaches the panel.
    emit first->requestImageChange(LmvImage::LowResCorrected);
    EXPECT_TRUE(child<QPushButton>(&panel, "skipButton")->isChecked());
    // An empty pointer ends the following. The button then keeps its last state, checked, although
    // the photograph is no longer skipped.
    panel.setImage(SharedLmvImage());
    second->setSkipped(false);
    emit second->requestImageChange(LmvImage::LowResCorrected);
    EXPECT_TRUE(child<QPushButton>(&panel, "skipButton")->isChecked());
}

TEST(QuickCorrectWidget, TheOpenStateIsRemembered) {
    // Stored before the panel is built, so that the panel finds it and starts closed.
    QSettings().setValue(QStringLiteral("ShowQuickCorrectionsTool"), false);
    {
        QuickCorrectWidget panel;
        panel.show();
        EXPECT_FALSE(child<QWidget>(&panel, "groupBox")->isVisible());
        EXPECT_EQ(child<QToolButton>(&panel, "showButton")->arrowType(), Qt::RightArrow);
        // The header button and the show action are two ways to the same state; each must move the
        // group box and store the new value at once.
        QTest::mouseClick(child<QPushButton>(&panel, "pushButton"), Qt::LeftButton);
        EXPECT_TRUE(child<QWidget>(&panel, "groupBox")->isVisible());
        EXPECT_EQ(child<QToolButton>(&panel, "showButton")->arrowType(), Qt::DownArrow);
        EXPECT_TRUE(QSettings().value(QStringLiteral("ShowQuickCorrectionsTool")).toBool());
        panel.showAction()->toggle();
        EXPECT_FALSE(child<QWidget>(&panel, "groupBox")->isVisible());
        EXPECT_FALSE(QSettings().value(QStringLiteral("ShowQuickCorrectionsTool")).toBool());
    }
    // The first panel is gone by now, so nothing of it affects the next one. With no stored value
    // a panel starts open, and later tests find the setting absent.
    QSettings().remove(QStringLiteral("ShowQuickCorrectionsTool"));
    QuickCorrectWidget panel;
    panel.show();
    EXPECT_TRUE(child<QWidget>(&panel, "groupBox")->isVisible());
}
