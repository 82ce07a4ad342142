// The background-balancing panel: the sync state machine against the requests it sends and the
// labels and buttons it shows, filling and reading, slider colours and the open states.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "JobPostprocessingWidget.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

namespace {

using Panel = JobPostprocessingWidget;

// Replays user actions and window answers on a JobPostprocessingWidget and compares the requests
// it emits, its sync state, its label and its buttons with a table. A Step is one action; a
// SequenceCase lists steps with the result expected after the last of them. The fixture plays the
// window: it records the requests and answers the two sync-all ones at once through
// balancingResult(). The remaining tests cover a delayed answer, reading and filling of
// parameters, slider colours and remembered open states.
enum Step {
    EnableSession,    // setBGBalEnabled(1)
    DisableSession,   // setBGBalEnabled(2)
    ChooseCurrent,    // "Current Image"
    Apply,            // "APPLY ALL"
    DisableAllStep,   // "DISABLE ALL"
    SwitchOff,        // header radio button off
    SwitchOn,         // header radio button on
    ToggleBox,        // "Background Balancing Applied"
    MoveBackground,   // one step of the halo background slider
    NothingToBalance  // later answers of the window: nothing could be balanced
};

// One row of the table. The expectations describe the end of the sequence, except sent, which
// holds the requests of the whole run in order, including the one that enabling the session sends.
struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> sent;
    // In the table 0 means nothing applied yet, 1 applied, -1 disabled with "DISABLE ALL", and 2
    // switched off in the header after applying.
    int state;
    const char* label;  // nullptr: hidden
    bool applyEnabled;
    bool disableEnabled;
};

class BackgroundPanelTest : public ::testing::Test {
protected:
    // Also called by the table test before each row, so it must reset all the state a row can
    // change: the settings, the panel, the recorded requests and the prepared answer.
    void SetUp() override {
        QSettings().remove(QStringLiteral("ShowBGBalTool"));
        QSettings().remove(QStringLiteral("ShowBGBalHaloTool"));
        // Assigning destroys the previous panel and with it the connection made below, so requests
        // are not recorded twice.
        panel = std::make_unique<Panel>();
        sent.clear();
        balances = true;
        // The window answers each "APPLY ALL" directly, as its job handler does.
        QObject::connect(
            panel.get(), &Panel::jobPostprocessingAction, panel.get(),
            [this](Panel::JobPostrpocessAction action) {
                // Recorded before the answer is given, so the list keeps the order of the requests
                // even if an answer leads to another one.
                sent.push_back(action);
                // Only the sync-all requests wait for a result. The answer arrives inside the
                // click, so the state has settled when click() returns.
                if (action == Panel::SyncAllToAverage || action == Panel::SyncAllToCurrent)
                    panel->balancingResult(balances);
            });
    }
    template <typename T>
    T* child(const char* name) {
        T* found = panel->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void run(Step step) {
        switch (step) {
            case EnableSession:
                panel->setBGBalEnabled(1);
                break;
            case DisableSession:
                panel->setBGBalEnabled(2);
                break;
            case ChooseCurrent:
                child<QRadioButton>("btnToCurrent")->click();
                break;
            case Apply:
                child<QPushButton>("SyncAllBGButton")->click();
                break;
            case DisableAllStep:
                child<QPushButton>("UnSyncAllBGButton")->click();
                break;
            case SwitchOff:
                // setChecked() names the wanted position where click() would toggle; it emits
                // nothing if the button is already there.
                child<QRadioButton>("jobPostprocessingRadioButton")->setChecked(false);
                break;
            case SwitchOn:
                child<QRadioButton>("jobPostprocessingRadioButton")->setChecked(true);
                break;
            case ToggleBox:
                child<QCheckBox>("BGEnablecheckBox")->click();
                break;
            case MoveBackground: {
                auto* slider = child<QSlider>("BGSlider");
                // A slider emits valueChanged only for a new value, so the step is taken from the
                // present one. It needs a value above the minimum.
                slider->setValue(slider->value() - 1);
                break;
            }
            case NothingToBalance:
                // Sends nothing itself; it changes the answer to the next sync-all request, so it
                // has to stand before the Apply or SwitchOn it is meant for.
                balances = false;
                break;
        }
    }

    std::unique_ptr<Panel> panel;
    std::vector<int> sent;
    bool balances = true;
};

TEST_F(BackgroundPanelTest, SyncStateMachine) {
    // Plain ints, to compare directly with the recorded list.
    const int kAvg = Panel::SyncAllToAverage, kCur = Panel::SyncAllToCurrent,
              kOff = Panel::DisableAll, kOne = Panel::ApplyToCurrent,
              kNotOne = Panel::DisableCurrent;
    // Take "switch on, nothing". Enabling the session sends kOff and gives state 0; Apply sends
    // kAvg, is answered true and gives 1; SwitchOff sends kOff and gives 2; SwitchOn sends kAvg
    // again, but the answer is now false, so the state stays 2 and only the label changes. A
    // failed request thus keeps the state it started from: 0, -1 or 2. A halo step sends kOne only
    // while the per-photo box is ticked.
    const SequenceCase cases[] = {
        {"session enabled", {EnableSession}, {kOff}, 0, nullptr, true, false},
        {"apply", {EnableSession, Apply}, {kOff, kAvg}, 1, "Applied", false, true},
        {"apply to the current photo",
         {EnableSession, ChooseCurrent, Apply},
         {kOff, kCur},
         1,
         "Applied",
         false,
         true},
        {"nothing to balance",
         {EnableSession, NothingToBalance, Apply},
         {kOff, kAvg},
         0,
         "Nothing to balance",
         true,
         false},
        {"disable all",
         {EnableSession, Apply, DisableAllStep},
         {kOff, kAvg, kOff},
         -1,
         "Disabled",
         true,
         false},
        {"apply after disable",
         {EnableSession, Apply, DisableAllStep, Apply},
         {kOff, kAvg, kOff, kAvg},
         1,
         "Applied",
         false,
         true},
        {"nothing after disable",
         {EnableSession, Apply, DisableAllStep, NothingToBalance, Apply},
         {kOff, kAvg, kOff, kAvg},
         -1,
         "Nothing to balance",
         true,
         false},
        {"switch off before applying",
         {EnableSession, SwitchOff, SwitchOn},
         {kOff},
         0,
         nullptr,
         true,
         false},
        {"switch off after applying",
         {EnableSession, Apply, SwitchOff},
         {kOff, kAvg, kOff},
         2,
         "Disabled",
         false,
         true},
        {"switch on again",
         {EnableSession, Apply, SwitchOff, SwitchOn},
         {kOff, kAvg, kOff, kAvg},
         1,
         "Applied",
         false,
         true},
        {"switch on, nothing",
         {EnableSession, Apply, SwitchOff, NothingToBalance, SwitchOn},
         {kOff, kAvg, kOff, kAvg},
         2,
         "Nothing to balance",
         false,
         true},
        {"per-photo box",
         {EnableSession, Apply, ToggleBox, ToggleBox},
         {kOff, kAvg, kOne, kNotOne},
         1,
         "Applied",
         false,
         true},
        {"halo step while applied",
         {EnableSession, Apply, ToggleBox, MoveBackground},
         {kOff, kAvg, kOne, kOne},
         1,
         "Applied",
         false,
         true},
        {"halo step otherwise",
         {EnableSession, Apply, MoveBackground},
         {kOff, kAvg},
         1,
         "Applied",
         false,
         true},
        {"session reset",
         {EnableSession, Apply, EnableSession},
         {kOff, kAvg, kOff},
         0,
         nullptr,
         true,
         false},
        {"session without balancing",
         {EnableSession, Apply, DisableSession},
         {kOff, kAvg},
         0,
         nullptr,
         false,
         true},
    };
    for (const SequenceCase& c : cases) {
        // GoogleTest has already called this once; calling it again gives each row, the first
        // included, a new panel.
        SetUp();
        for (Step step : c.steps) run(step);
        // Adds the row's name to the failures reported below, which otherwise share the same line
        // numbers.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(panel->syncState(), c.state);
        auto* label = child<QLabel>("applied_label");
        if (c.label) {
            EXPECT_FALSE(label->isHidden());
            EXPECT_EQ(label->text().toStdString(), std::string(c.label));
        } else {
            EXPECT_TRUE(label->isHidden());
        }
        // The buttons' own state; the header's switch may disable the body around them.
        QWidget* body = child<QWidget>("groupBox");
        // In "session without balancing" the body itself is disabled, so isEnabled() would be
        // false for both buttons; isEnabledTo(body) still tells them apart.
        EXPECT_EQ(child<QPushButton>("SyncAllBGButton")->isEnabledTo(body), c.applyEnabled);
        EXPECT_EQ(child<QPushButton>("UnSyncAllBGButton")->isEnabledTo(body), c.disableEnabled);
    }
}

TEST_F(BackgroundPanelTest, FirstApplyShowsWorkingUntilTheWindowAnswers) {
    panel->setBGBalEnabled(1);
    // Removes the fixture's immediate answer, so the request stays open and the label in between
    // can be seen.
    QObject::disconnect(panel.get(), &Panel::jobPostprocessingAction, nullptr, nullptr);
    child<QPushButton>("SyncAllBGButton")->click();
    EXPECT_EQ(child<QLabel>("applied_label")->text(), QStringLiteral("Working..."));
    // The state moves with the answer, not with the click.
    EXPECT_EQ(panel->syncState(), 0);
    panel->balancingResult(true);
    EXPECT_EQ(child<QLabel>("applied_label")->text(), QStringLiteral("Applied"));
    EXPECT_EQ(panel->syncState(), 1);
    EXPECT_TRUE(child<QWidget>("BGImagegroupBox")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>("BGEnablecheckBox")->isEnabled());
    // An answer nobody asked for changes nothing.
    panel->balancingResult(false);
    EXPECT_EQ(child<QLabel>("applied_label")->text(), QStringLiteral("Applied"));
}

TEST_F(BackgroundPanelTest, ASessionWithoutBalancingSaysSo) {
    // Unlike a value of 1, which sends DisableAll, this sends no request, as the empty list at the
    // end shows.
    panel->setBGBalEnabled(2);
    EXPECT_EQ(panel->availability(), 2);
    EXPECT_FALSE(child<QWidget>("topGroup")->isEnabled());
    EXPECT_FALSE(child<QWidget>("groupBox")->isEnabled());
    const QString text = child<QLabel>("mainLabel")->text();
    EXPECT_TRUE(text.contains(QStringLiteral("background-balancing.html")));
    EXPECT_TRUE(text.contains(QStringLiteral("color:red")));
    EXPECT_TRUE(text.contains(QStringLiteral("This feature was disabled")));
    EXPECT_TRUE(sent.empty());
}

TEST_F(BackgroundPanelTest, FillWritesOnlyItsFiveFieldsOverTheDefaults) {
    QLMVParams shown(4);
    shown.params[0].bgm_iExposure = -7;
    shown.params[0].bgm_iTolerance = 13;
    shown.params[0].bgm_iBG = 61;
    shown.params[0].bgm_iFG = 44;
    shown.params[0].bgm_bEnable = true;
    panel->readParams(&shown);

    QLMVParams filled(4);
    // Fills the layer with a pattern that is not the defaults. A field that fillParams() left
    // untouched would keep 0x5a bytes and fail the comparison.
    std::memset(filled.params, 0x5a, sizeof(LMVParams));
    panel->fillParams(&filled);
    LMVParams expected;
    QLMVPlatform::initializeDefaultParams(&expected, ProductLine::Kestrum);
    expected.bgm_iExposure = -7;
    expected.bgm_iTolerance = 13;
    expected.bgm_iBG = 61;
    expected.bgm_iFG = 44;
    expected.bgm_bEnable = true;
    // Compares whole structures, padding included, so it holds as long as fillParams() and
    // initializeDefaultParams() leave the same bytes in the fields and between them.
    EXPECT_EQ(std::memcmp(&filled.params[0], &expected, sizeof(LMVParams)), 0);

    // Out-of-range stored values come back in range; defaults shown on request.
    shown.params[0].bgm_iExposure = 900;
    shown.params[0].bgm_iBG = -3;
    panel->readParams(&shown);
    panel->fillParams(&filled);
    // The limits apply when the values are read into the controls: 900 becomes 25 and -3 becomes
    // 0.
    EXPECT_EQ(filled.params[0].bgm_iExposure, 25);
    EXPECT_EQ(filled.params[0].bgm_iBG, 0);
    // Called directly, as a click on its button would; the five fields filled next are the
    // defaults and no longer the values read above.
    panel->on_btnToDefaultParametersClicked();
    panel->fillParams(&filled);
    EXPECT_EQ(filled.params[0].bgm_iExposure, 0);
    EXPECT_EQ(filled.params[0].bgm_iTolerance, 8);
    EXPECT_EQ(filled.params[0].bgm_iBG, 90);
    EXPECT_EQ(filled.params[0].bgm_iFG, 20);
    EXPECT_FALSE(filled.params[0].bgm_bEnable);
}

TEST_F(BackgroundPanelTest, ReadingSendsNothingAndNoStackDisablesUntilTheNextCorrection) {
    panel->setBGBalEnabled(1);
    child<QPushButton>("SyncAllBGButton")->click();
    child<QCheckBox>("BGEnablecheckBox")->click();
    // Forgets the requests of the preparation. The panel is now applied with the per-photo box
    // ticked, the state in which a slider step by the user does send a request.
    sent.clear();
    QLMVParams stack(4);
    stack.params[0].bgm_iBG = 33;
    stack.params[0].bgm_bEnable = true;
    panel->readParams(&stack);
    // The read moved the slider to 33, yet nothing was sent: loading a photograph's values must
    // not count as an edit.
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(child<QSlider>("BGSlider")->value(), 33);

    panel->readParams(nullptr);
    for (const char* name : {"topGroup", "BGEnablecheckBox", "btnToAverage", "btnToCurrent",
                             "groupBox1", "groupBox", "showHaloControls"})
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
    // A finished correction brings the controls back after the null read, and the sync state has
    // survived, so the label still says "Applied".
    panel->postApply(&stack, nullptr);
    for (const char* name : {"topGroup", "BGEnablecheckBox", "btnToAverage", "groupBox"})
        EXPECT_TRUE(child<QWidget>(name)->isEnabled()) << name;
    EXPECT_EQ(child<QLabel>("applied_label")->text(), QStringLiteral("Applied"));

    // Switched off through the header: the next correction leaves the controls off.
    child<QRadioButton>("jobPostprocessingRadioButton")->setChecked(false);
    // The header switch outranks the correction: controls that the user switched off are not
    // enabled again.
    panel->postApply(&stack, nullptr);
    EXPECT_FALSE(child<QWidget>("topGroup")->isEnabled());
    // With no layers there is nothing to read or fill; both calls have to return without touching
    // params[0].
    LMVParamsStack empty{};
    QLMVParams view(&empty);
    panel->readParams(&view);
    panel->fillParams(&view);
}

TEST_F(BackgroundPanelTest, SliderColoursFollowTheirValues) {
    // The values sit on both sides of each limit. Background: 71 is green, 70 and 51 yellow, 50
    // red. Foreground runs the other way: 29 is green, 30 and 49 yellow, 50 red.
    const struct {
        const char* slider;
        int value;
        const char* colour;
    } cases[] = {{"BGSlider", 70, "yellow"}, {"BGSlider", 71, "green"}, {"BGSlider", 51, "yellow"},
                 {"BGSlider", 50, "red"},    {"FGSlider", 29, "green"}, {"FGSlider", 30, "yellow"},
                 {"FGSlider", 49, "yellow"}, {"FGSlider", 50, "red"}};
    for (const auto& c : cases) {
        auto* slider = child<QSlider>(c.slider);
        // Moves the slider elsewhere first, so that the next line is a real change; setting the
        // value it already has would emit nothing and leave the old colour.
        slider->setValue(c.value == 0 ? 1 : 0);
        slider->setValue(c.value);
        // The space after the colour in the pattern makes the whole word match.
        EXPECT_TRUE(slider->styleSheet().contains(
            QStringLiteral("background-color: %1 ").arg(QLatin1String(c.colour))))
            << c.slider << " " << c.value << ": " << slider->styleSheet().toStdString();
    }
}

TEST_F(BackgroundPanelTest, OpenStatesAreRemembered) {
    QSignalSpy opened(panel.get(), &GenericToolWidget::toolOpenChanged);
    EXPECT_FALSE(panel->isToolOpen());
    EXPECT_EQ(panel->showAction()->shortcut(), QKeySequence(Qt::Key_B));
    panel->showAction()->trigger();
    EXPECT_TRUE(panel->isToolOpen());
    EXPECT_TRUE(QSettings().value(QStringLiteral("ShowBGBalTool")).toBool());
    // Opening this panel through its action is stored but does not emit toolOpenChanged.
    EXPECT_EQ(opened.count(), 0);

    auto* halo = child<QToolButton>("showHaloControls");
    EXPECT_FALSE(halo->isChecked());
    // Done before the halo button is used, since click() has no effect on a disabled button.
    panel->setBGBalEnabled(1);
    EXPECT_TRUE(child<QWidget>("BGImagegroupBox")->isHidden());
    halo->click();
    EXPECT_FALSE(child<QWidget>("BGImagegroupBox")->isHidden());
    EXPECT_EQ(halo->arrowType(), Qt::DownArrow);
    EXPECT_TRUE(QSettings().value(QStringLiteral("ShowBGBalHaloTool")).toBool());
    // A second panel built while the first still exists: it can know both open states only from
    // the settings, so they must have been written at the click and not on destruction.
    Panel reopened;
    EXPECT_TRUE(reopened.isToolOpen());
    EXPECT_FALSE(reopened.findChild<QWidget*>(QStringLiteral("BGImagegroupBox"))->isHidden());
}

}  // namespace
