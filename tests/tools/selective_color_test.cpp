// The selective colour panel against a host that stores what the panel fills and reads it back,
// as the main window does with the current image.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <array>
#include <memory>

#include "ColorSlider.h"
#include "FourHandleSlider.h"
#include "HueDialog.h"
#include "HueRamp.h"
#include "Preset.h"
#include "QLMVParams.h"
#include "SelectiveColorWidget.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "ToolHeaderWidget.h"
#include "ToolPresetManager.h"
#include "ToolPresetWidget.h"

namespace {

using Ramp = std::array<int, 4>;

// Takes the four stored degrees in ramp order, so that one comparison covers the whole shape and
// prints it on failure. H, S and L are left out and checked on their own.
Ramp ramp(const LMVP_SELECTIVECOLOR& c) {
    return {c.r, c.a, c.m, c.p};
}

// The text holds the four ramp degrees and then H, S and L: "355|10|25|40|5|-7|9" is a ramp from
// 355 over 10 and 25 to 40, with a hue shift of 5, saturation -7 and luminance 9.
LMVP_SELECTIVECOLOR block(const char* text) {
    LMVP_SELECTIVECOLOR b{};
    Preset::readSelectiveColorBlock(&b, text);
    return b;
}

// The panel's hue-dialog question answered by the test.
class Panel : public SelectiveColorWidget {
public:
    int dialogHue = -1;  // -1: the dialog is cancelled
    // Stays -1 until the panel asks for a hue, so a test can tell a cancelled question from one
    // that was never asked.
    int dialogOpenedOn = -1;

protected:
    // Answers at once, since a real modal dialog would hold up the test. On a cancel the output is
    // left unwritten, so the caller has to go by the return value.
    bool chooseHue(int hue, int* chosen) override {
        dialogOpenedOn = hue;
        if (dialogHue < 0) return false;
        *chosen = dialogHue;
        return true;
    }
};

// Stores every reported change as the main window does: a copy of the image's stack filled by
// the panel becomes the image's stack, which is read back into the panel.
class Host : public QObject {
public:
    explicit Host(SelectiveColorWidget* panel) : panel(panel), image(4) {
        // The read at the end must not report a change, or every store would set off the next one.
        // Passing this object as the context ends the connection when the host is destroyed.
        connect(panel, &SelectiveColorWidget::changed, this, [this] {
            // The fill works on a copy that already holds the image's values, so whatever the
            // panel leaves alone keeps its stored value when the copy replaces the image.
            QLMVParams stack(4);
            stack.CopyParams(&image);
            this->panel->fillParams(&stack);
            image.CopyParams(&stack);
            ++stores;
            this->panel->readParams(&image);
        });
    }
    LMVParams& layer() { return image.params[0]; }
    void show() { panel->readParams(&image); }

    SelectiveColorWidget* panel;
    QLMVParams image;
    int stores = 0;
};

// Runs an open panel together with the host that stores its changes. The settings are written
// before the panel is built, because it takes its open state from them. A test edits host->layer()
// first and then calls select(), which is what brings those values into the controls.
class SelectiveColor : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings().setValue("ShowSelectiveColorTool", true);
        QSettings().remove("SelectiveColorIndex");
        panel = std::make_unique<Panel>();
        host = std::make_unique<Host>(panel.get());
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    void TearDown() override {
        // The host goes first, as it holds a plain pointer to the panel and listens to its signal.
        host.reset();
        panel.reset();
    }
    static void settle() {
        // One round may not be enough: a queued report makes the host store and read back, and
        // that can queue more events.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    void select(int index) {
        // The panel takes the current range from this setting when it reads a stack, so the index
        // has to be stored before the read.
        QSettings().setValue("SelectiveColorIndex", index);
        host->show();
    }
    QAbstractButton* enabler() const { return panel->toolHeaderWidget->getEnablerButton(); }
    QString buttonStyle(int index) const { return panel->colorButtons[index]->styleSheet(); }

    std::unique_ptr<Panel> panel;
    std::unique_ptr<Host> host;
};

}  // namespace

TEST_F(SelectiveColor, FormAndStartingState) {
    EXPECT_EQ(panel->width(), 305);
    EXPECT_EQ(panel->toolHeaderWidget->title(), "Selective Color");
    EXPECT_FALSE(panel->fourHandleSlider->isVisible());
    EXPECT_EQ(panel->fourHandleSlider->width(), 100);
    EXPECT_FALSE(panel->eyeDropperPlusButton->isVisible());
    EXPECT_FALSE(panel->eyeDropperMinusButton->isVisible());
    // The header switch starts off, and with it everything below is disabled.
    EXPECT_FALSE(panel->groupSelectiveControls->isEnabled());
    EXPECT_FALSE(panel->colorButtonGroup->isEnabled());
    EXPECT_FALSE(panel->splitColorWarmth->isEnabled());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(panel->colorButtons[i]->property("index").toInt(), i);
    // The preset listing read every built-in file; the last one's index stays in the setting.
    EXPECT_EQ(QSettings().value("SelectiveColorIndex").toInt(), 5);
    EXPECT_EQ(panel->toolPresetWidget->comboBox()->findText("Teal & Orange") >= 0, true);
    // The hue slider is set up for range 1 (centre 20): from hue 320 to hue 80.
    EXPECT_EQ(panel->hueSlider->getColor(0).hslHue(), 320);
    // The span is 60 degrees to either side of the centre: 20 + 60 = 80, while 20 - 60 = -40 wraps
    // round to 320.
    EXPECT_EQ(panel->hueSlider->getColor(1).hslHue(), 80);
    EXPECT_EQ(panel->hueSpinBox->suffix(), QString::fromUtf8("°"));
}

TEST_F(SelectiveColor, ReadingShowsTheStoredRangeAndCentresEveryButton) {
    host->layer().bSelectiveColor = true;
    host->layer().bGroupSelectiveColor = true;
    host->layer().bSplitColor = true;
    host->layer().iSplitColorWarm = 12;
    host->layer().iSplitColorCold = -30;
    // The first slope crosses hue 0: from 355 to 10 is 15 degrees, not -345. The full stretch from
    // 10 to 25 and the slope from 25 to 40 are 15 wide too, which gives the range and feather
    // values below.
    host->layer().selectiveColor[2] = block("355|10|25|40|5|-7|9");
    select(2);
    EXPECT_TRUE(panel->selectivColorCheckbox->isChecked());
    EXPECT_TRUE(enabler()->isChecked());
    EXPECT_TRUE(panel->groupSelectiveControls->isEnabled());
    EXPECT_TRUE(panel->splitColorWarmth->isEnabled());
    EXPECT_EQ(panel->warmSlider->value(), 12);
    EXPECT_EQ(panel->coolSpinBox->value(), -30);
    EXPECT_EQ(panel->hueSlider->value(), 5);
    EXPECT_EQ(panel->saturationSpinBox->value(), -7);
    EXPECT_EQ(panel->luminanceSlider->value(), 9);
    EXPECT_EQ(panel->rangeSlider->value(), 15);
    EXPECT_EQ(panel->featherSpinBox->value(), 15);
    EXPECT_EQ(panel->rampLabel->text(), QString::fromUtf8("355°/10° -- 25°\\40°"));
    // The odd stretch 10..25 centres on its upper middle degree.
    EXPECT_EQ(panel->rangeCenter(2), 18);
    // The fill of a button shows its range's centre, and the second colour in the style marks the
    // selected button: #C6C6C7 for the current range, #252730 for the others.
    EXPECT_TRUE(buttonStyle(2).contains("hsl(18, 255, 128)"));
    EXPECT_TRUE(buttonStyle(2).contains("#C6C6C7"));
    EXPECT_TRUE(buttonStyle(1).contains("hsl(20, 255, 128)"));
    EXPECT_TRUE(buttonStyle(1).contains("#252730"));
    // A read that sets this many controls still must not store anything.
    EXPECT_EQ(host->stores, 0);
}

TEST_F(SelectiveColor, ShowingOrSelectingARangeChangesNothing) {
    host->layer().bSelectiveColor = true;
    host->layer().bGroupSelectiveColor = true;
    // Starts on another range, so that the click on button 1 is a real change of selection.
    select(0);
    QSignalSpy changed(panel.get(), &SelectiveColorWidget::changed);
    // Range 1 is stored as 357|12|27|42, whose stretch 12..27 is odd: its middle for the hidden
    // slider is one degree below the panel's centre.
    QTest::mouseClick(panel->colorButtons[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(QSettings().value("SelectiveColorIndex").toInt(), 1);
    EXPECT_EQ(panel->rangeSlider->value(), 15);
    EXPECT_EQ(panel->featherSlider->value(), 15);
    EXPECT_EQ(panel->rangeCenter(1), 20);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(host->stores, 0);
    // If the widths were turned back into a ramp around the slider's middle, 19, and not around
    // the centre, 20, all four degrees would move down by one. Merely looking at a range must not
    // do that.
    EXPECT_EQ(ramp(host->layer().selectiveColor[1]), (Ramp{357, 12, 27, 42}));
    // A click on the button that is already selected takes its own path and must be just as quiet.
    QTest::mouseClick(panel->colorButtons[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(changed.count(), 0);
    // The selected range's colour drives the saturation gradient.
    EXPECT_EQ(panel->currentColor().hslHue(), 20);
    EXPECT_EQ(panel->selectiveWidgetSaturationSlider->getColor(1).hslHue(), 20);
}

TEST_F(SelectiveColor, AnEyedropperPickMovesTheNarrowRangeOntoThePickedHue) {
    host->layer().selectiveColor[4] = block("157|172|187|202|3|-4|5");
    select(4);
    QSignalSpy eyedropper(panel.get(), &SelectiveColorWidget::eyedropperclicked);
    // The panel is off: the click turns it on, then arms the eyedropper, which switches
    // selective colour on before any pick.
    QTest::mouseClick(panel->eyedropper_button, Qt::LeftButton);
    settle();
    EXPECT_TRUE(enabler()->isChecked());
    ASSERT_EQ(eyedropper.count(), 1);
    // The signal was sent once although the click did two things, turning the panel on and arming
    // the eyedropper.
    EXPECT_EQ(eyedropper.at(0), (QList<QVariant>{true, true}));
    EXPECT_TRUE(panel->eyedropper_button->isChecked());
    EXPECT_TRUE(panel->selectivColorCheckbox->isChecked());
    EXPECT_TRUE(host->layer().bSelectiveColor);

    QSignalSpy changed(panel.get(), &SelectiveColorWidget::changed);
    panel->setColorHue(200, 120, 90);
    EXPECT_FALSE(panel->eyedropper_button->isChecked());
    // The pick releases the button without a second signal, so a listener hears of the arming but
    // not of the end of the pick.
    EXPECT_EQ(eyedropper.count(), 1);
    EXPECT_GE(changed.count(), 1);
    // The range keeps its widths (15 at full strength, 15 on either slope), centred on the pick.
    EXPECT_EQ(panel->rangeSlider->value(), 15);
    EXPECT_EQ(panel->featherSlider->value(), 15);
    EXPECT_EQ(panel->rangeCenter(4), 200);
    EXPECT_TRUE(buttonStyle(4).contains("hsl(200, 255, 128)"));
    const LMVP_SELECTIVECOLOR stored = host->layer().selectiveColor[4];
    // The stretch of 15 around 200 runs from 192 to 207, whose middle of 199.5 rounds up to 200.
    // The slopes of 15 then give 192 - 15 = 177 and 207 + 15 = 222.
    EXPECT_EQ(ramp(stored), (Ramp{177, 192, 207, 222}));
    EXPECT_EQ(stored.H, 3);
    EXPECT_EQ(stored.S, -4);
    EXPECT_EQ(stored.L, 5);
    // The program's own centre table and the default ranges stay as they were.
    EXPECT_EQ(kHueRangeCenters[4], 180);
    // A new stack is built after the pick, so a changed default table would show up here.
    const QLMVParams defaults(4);
    EXPECT_EQ(ramp(defaults.params[0].selectiveColor[4]), (Ramp{157, 172, 187, 202}));
}

TEST_F(SelectiveColor, AGreenPickLeavesSkinHuesOutOfTheRange) {
    // A green background picked for the green range: skin (hues 0 to 50) gets none of the shift.
    host->layer().bSelectiveColor = true;
    host->layer().bGroupSelectiveColor = true;
    // The picks follow one another on the same range, so each starts from the widths the one
    // before it left. A width that grew with every pick would break the limit on the reach.
    select(3);
    for (const int hue : {90, 100, 120, 150}) {
        panel->eyedropper_button->click();
        ASSERT_TRUE(panel->eyedropper_button->isChecked());
        panel->setColorHue(hue, 150, 100);
        settle();
        const LMVP_SELECTIVECOLOR stored = host->layer().selectiveColor[3];
        // This is the whole width of the ramp, counted upwards from its start; adding 360 keeps it
        // positive when the ramp crosses hue 0. For the pick at 90 the ramp is 67 to 112, so the
        // reach is 45.
        const int reach = (stored.p - stored.r + 360) % 360;
        EXPECT_LE(reach, 60) << "pick " << hue;
        // Measured upwards from the ramp's start, a hue is outside when its distance exceeds the
        // reach. Skin hue 50 lies (50 - 67 + 360) % 360 = 343 above a start of 67, far beyond 45.
        for (int skin = 0; skin <= 50; ++skin)
            EXPECT_GT((skin - stored.r + 360) % 360, reach) << "pick " << hue << ", skin " << skin;
    }
}

TEST_F(SelectiveColor, AGreyPickEndsThePickAndChangesNothing) {
    host->layer().bSelectiveColor = true;
    host->layer().bGroupSelectiveColor = true;
    select(3);
    panel->eyedropper_button->click();
    ASSERT_TRUE(panel->eyedropper_button->isChecked());
    // Taken after the eyedropper is armed, so that only stores caused by the pick itself would
    // count.
    const int stores = host->stores;
    // Qt gives a grey colour the hue -1, as it has none. Taken as a number it would move the range
    // to just below 0 degrees.
    panel->setColorHue(-1, 0, 128);
    settle();
    EXPECT_FALSE(panel->eyedropper_button->isChecked());
    EXPECT_EQ(host->stores, stores);
    EXPECT_EQ(panel->rangeCenter(3), 120);
    EXPECT_EQ(ramp(host->layer().selectiveColor[3]), (Ramp{97, 112, 127, 142}));
}

TEST_F(SelectiveColor, TheHueDialogCentresTheDoubleClickedRange) {
    host->layer().bSelectiveColor = true;
    host->layer().bGroupSelectiveColor = true;
    select(0);
    // A double-click as the window system delivers it: a click, then the double-click.
    auto doubleClick = [this] {
        // The plain click selects the range before the dialog is asked for, so the hue chosen
        // there goes to the button under the mouse and not to range 0.
        QTest::mouseClick(panel->colorButtons[3], Qt::LeftButton);
        QTest::mouseDClick(panel->colorButtons[3], Qt::LeftButton);
        QTest::mouseRelease(panel->colorButtons[3], Qt::LeftButton);
    };
    // Cancelled: nothing happens.
    doubleClick();
    settle();
    // The question was asked, on the range's present centre, which shows that the missing store
    // below comes from the cancel.
    EXPECT_EQ(panel->dialogOpenedOn, 120);
    EXPECT_EQ(host->stores, 0);
    EXPECT_EQ(panel->rangeCenter(3), 120);

    panel->dialogHue = 100;
    doubleClick();
    settle();
    EXPECT_EQ(QSettings().value("SelectiveColorIndex").toInt(), 3);
    EXPECT_EQ(panel->rangeCenter(3), 100);
    EXPECT_TRUE(buttonStyle(3).contains("hsl(100, 255, 128)"));
    // Unlike an eyedropper pick, the dialog does not keep the range's widths: the stretch becomes
    // 60 wide, 70 to 130 around 100, and each slope 60, which gives 10 and 190.
    EXPECT_EQ(ramp(host->layer().selectiveColor[3]), (Ramp{10, 70, 130, 190}));
    EXPECT_EQ(panel->rangeSlider->value(), 60);
    EXPECT_EQ(kHueRangeCenters[3], 120);
}

TEST_F(SelectiveColor, EditsReportAndTheFillTakesTheSliders) {
    host->layer().bSelectiveColor = true;
    host->layer().bGroupSelectiveColor = true;
    select(6);
    QSignalSpy changed(panel.get(), &SelectiveColorWidget::changed);
    // A spin-box edit moves its slider; the report comes after the event.
    static_cast<QSpinBox*>(panel->featherSpinBox)->setValue(20);
    EXPECT_EQ(panel->featherSlider->value(), 20);
    // The slider has moved already, but the report is queued and waits for the event loop.
    EXPECT_EQ(changed.count(), 0);
    settle();
    // The box and its slider both changed, yet the edit is reported once.
    EXPECT_EQ(changed.count(), 1);
    int range = 0, feather = 0;
    const LMVP_SELECTIVECOLOR six = host->layer().selectiveColor[6];
    // Turns the stored ramp back into its widths. The stretch still runs from 272 to 287 around
    // 280, so a new feather moves the slopes only.
    HueRamp::ramp2rangefeather(six.r, six.a, six.m, six.p, &range, &feather);
    EXPECT_EQ(range, 15);
    EXPECT_EQ(feather, 20);
    EXPECT_EQ(HueRamp::rampCenter(six.a, six.m), 280);
    // A slider edit moves its spin box; the hue shift reaches the current range only.
    static_cast<QSlider*>(panel->hueSlider)->setValue(-25);
    EXPECT_EQ(panel->hueSpinBox->value(), -25);
    settle();
    EXPECT_EQ(host->layer().selectiveColor[6].H, -25);
    // The neighbouring range is checked because the sliders are shared by all eight, and a fill
    // writes them to the selected one.
    EXPECT_EQ(host->layer().selectiveColor[5].H, 0);
    static_cast<QSlider*>(panel->warmSlider)->setValue(40);
    settle();
    EXPECT_EQ(host->layer().iSplitColorWarm, 40);
}

TEST_F(SelectiveColor, OnlyUserEditsOfTheToolDropTheChosenPreset) {
    QSignalSpy changed(panel.get(), &SelectiveColorWidget::changed);
    QSignalSpy dropped(panel.get(), &SelectiveColorWidget::deactivateCurrentPreset);
    enabler()->setChecked(true);
    // Counted without a round of events, so the header switch reports directly. It turns the tool
    // on or off without changing its values, and the chosen preset therefore stays.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed.at(0).at(0).toBool());
    EXPECT_EQ(dropped.count(), 0);
    EXPECT_TRUE(host->layer().bGroupSelectiveColor);
    for (QCheckBox* box : {panel->selectivColorCheckbox, panel->splitColorWarmthCheckbox}) {
        // Compares with the count before each click, so that each switch has to drop the preset
        // exactly once on its own.
        const int before = dropped.count();
        box->setChecked(true);
        EXPECT_EQ(dropped.count(), before + 1) << box->objectName().toStdString();
    }
    EXPECT_TRUE(host->layer().bSelectiveColor);
    EXPECT_TRUE(host->layer().bSplitColor);
}

TEST_F(SelectiveColor, TheStoredIndexIsHeldToTheEightRanges) {
    host->layer().bSelectiveColor = true;
    // The two ends of the list get hue shifts of opposite sign, 9 and -9, so the number shown
    // tells which range an index outside the list was held to.
    host->layer().selectiveColor[7] = block("290|300|310|320|9|0|0");
    host->layer().selectiveColor[0] = block("337|352|7|22|-9|0|0");
    const struct { int stored, shown, hue; } cases[] = {{12, 7, 9}, {8, 7, 9}, {-3, 0, -9}};
    for (const auto& c : cases) {
        select(c.stored);
        EXPECT_EQ(SelectiveColorWidget::currentIndex(), c.shown) << c.stored;
        EXPECT_EQ(panel->hueSpinBox->value(), c.hue) << c.stored;
        // The fill has to use the same held index as the read: with 12 stored it must land in
        // range 7 and not beyond the array.
        QLMVParams stack(4);
        stack.CopyParams(&host->image);
        panel->fillParams(&stack);
        EXPECT_EQ(stack.params[0].selectiveColor[c.shown].H, c.hue) << c.stored;
    }
}

TEST_F(SelectiveColor, ResetRestoresDefaultRangesAndKeepsTheSwitchAndRange) {
    host->layer().bSelectiveColor = true;
    host->layer().bGroupSelectiveColor = true;
    host->layer().bSplitColor = true;
    host->layer().iSplitColorWarm = 30;
    // A range far from its default: 40 degrees at full strength around 60, with slopes of 10.
    host->layer().selectiveColor[2] = block("30|40|80|90|10|20|30");
    select(2);
    // No eyedropper is armed here, and the hue is taken all the same. It moves the button's centre
    // away from the default, which the reset has to undo as well as the stored values.
    panel->setColorHue(75, 0, 0);
    ASSERT_EQ(panel->rangeCenter(2), 75);
    auto* reset = qobject_cast<QAbstractButton*>(panel->toolHeaderWidget->getResetParamsButton());
    // The reset button shows while the tool's values differ from the defaults, and it is gone
    // again after the reset.
    ASSERT_TRUE(reset->isVisible());
    reset->click();
    settle();
    const LMVParams& layer = host->layer();
    // The header switch survives the reset, while the two switches inside the tool go back to off.
    EXPECT_TRUE(layer.bGroupSelectiveColor);
    EXPECT_FALSE(layer.bSelectiveColor);
    EXPECT_FALSE(layer.bSplitColor);
    EXPECT_EQ(layer.iSplitColorWarm, 0);
    const QLMVParams defaults(4);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ramp(layer.selectiveColor[i]), ramp(defaults.params[0].selectiveColor[i])) << i;
        EXPECT_EQ(layer.selectiveColor[i].H, 0) << i;
        EXPECT_EQ(panel->rangeCenter(i), kHueRangeCenters[i]) << i;
    }
    // The selected range is a matter of the view and not of the image, so it keeps its index and
    // its highlighted button.
    EXPECT_EQ(SelectiveColorWidget::currentIndex(), 2);
    EXPECT_TRUE(buttonStyle(2).contains("#C6C6C7"));
    EXPECT_FALSE(reset->isVisible());
}

TEST_F(SelectiveColor, BuiltInPresetsReachTheHost) {
    const struct {
        const char* name;
        int index;
        int range;
        const char* block;
        bool split;
    } cases[] = {
        {"Clear White Background", 5, 5, "215|230|245|260|0|-5|2", false},
        {"Deep Blues", 4, 6, "183|198|213|228|4|-4|-9", false},
        {"Desaturated Greens", 2, 3, "96|111|126|141|5|-8|-10", false},
        {"Desaturated Reds", 7, 1, "355|10|25|40|0|-1|1", false},
        {"Teal & Orange", 5, 1, "354|9|24|39|0|10|12", true},
    };
    // The presets are applied one after the other to the same panel, so each has to bring its own
    // switches and selection and cannot count on a fresh start.
    for (const auto& c : cases) {
        ASSERT_TRUE(panel->toolPresetManager()->activatePreset(c.name, ToolPresetType::BuiltIn))
            << c.name;
        const LMVParams& layer = host->layer();
        EXPECT_TRUE(layer.bSelectiveColor && layer.bGroupSelectiveColor) << c.name;
        EXPECT_EQ(layer.bSplitColor, c.split) << c.name;
        // The range a preset selects need not be the one whose block is checked: "Deep Blues"
        // selects 4 while its values are in 6.
        EXPECT_EQ(SelectiveColorWidget::currentIndex(), c.index) << c.name;
        // Writing the stored block back as text compares all seven numbers at once, in the form
        // the table uses.
        EXPECT_EQ(Preset::writeSelectiveColorBlock(&layer.selectiveColor[c.range]), c.block)
            << c.name;
        EXPECT_TRUE(panel->selectivColorCheckbox->isChecked()) << c.name;
    }
    // These come from "Teal & Orange", the last preset applied and the only one here with split
    // colour on.
    EXPECT_EQ(host->layer().iSplitColorWarm, 13);
    EXPECT_EQ(host->layer().iSplitColorCold, -17);
    EXPECT_EQ(panel->warmSlider->value(), 13);
}

TEST(SelectiveColorDialog, ADoubleClickOpensTheHueDialogOnTheRangesCentre) {
    QSettings().setValue("ShowSelectiveColorTool", true);
    // The widget itself is used and not the subclass above, so the double-click opens the real
    // dialog. The host is declared after the panel and is therefore destroyed before it.
    SelectiveColorWidget panel;
    Host host(&panel);
    host.layer().bSelectiveColor = true;
    host.layer().bGroupSelectiveColor = true;
    QSettings().setValue("SelectiveColorIndex", 6);
    host.show();
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    int openedOn = -1;
    // The modal dialog runs its own event loop inside the double-click, so the test's next line is
    // not reached while it is open. A timer keeps firing in that loop and can operate the dialog
    // from within.
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<HueDialog*>(QApplication::activeModalWidget());
        // Until the dialog is up there is no modal widget to find; the timer simply tries again 20
        // ms later.
        if (!dialog) return;
        // Stopped before the dialog is used, so that no later tick can handle it a second time.
        timer.stop();
        openedOn = dialog->spinBox()->value();
        dialog->slider()->setValue(250);
        dialog->accept();
    });
    timer.start();
    QTest::mouseClick(panel.colorButtons[6], Qt::LeftButton);
    QTest::mouseDClick(panel.colorButtons[6], Qt::LeftButton);
    QTest::mouseRelease(panel.colorButtons[6], Qt::LeftButton);
    // The default centre of range 6. It would still be -1 if the dialog had never appeared.
    EXPECT_EQ(openedOn, 280);
    EXPECT_EQ(panel.rangeCenter(6), 250);
    // The host's copy is checked as well as the panel, without waiting for events: the chosen hue
    // has been stored by the time the double-click returns.
    EXPECT_EQ(
        HueRamp::rampCenter(host.layer().selectiveColor[6].a, host.layer().selectiveColor[6].m),
        250);
}
