// The makeup panel: what it shows of a stored layer and writes back, how swatch picks and colour
// edits become the stored type and colour, what it reports, and its makeup preset files.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QXmlStreamReader>
#include <functional>
#include <vector>

#include "ColorSamplerWidget.h"
#include "Environment.h"
#include "HsbColorWidget.h"
#include "MakeupWidget.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "ToolHeaderWidget.h"
#include "ToolPresetManager.h"
#include "ToolPresetWidget.h"
#include "VisualComboBox.h"
#include "ui_MakeupWidget.h"

namespace {

// QRgb keeps alpha in the top byte, so 0xFF in front means opaque. The decimals beside the first
// two are the same values as the plain unsigned numbers that a layer holds and a preset file
// spells out.
constexpr QRgb kWarm = 0xFFFC886E;        // 4294740078
constexpr QRgb kTan = 0xFFB05449;         // 4289745993
constexpr QRgb kFoundation = 0xFFE49070;  // the custom row's swatch
// What the panel writes for both colours when it has not yet read a layer.
constexpr QRgb kOpaqueBlack = 0xFF000000;

// Takes the values a new one-layer stack is constructed with. The layer is returned by value
// because the stack ends with the function.
LMVParams defaults() {
    QLMVParams stack(1);
    return stack.params[0];
}

// The stack lives only for this call, so whatever a later fill writes has to come from the panel's
// own state, not from the layer that was read.
void read(MakeupWidget& panel, const LMVParams& stored) {
    QLMVParams in(1);
    in.params[0] = stored;
    panel.readParams(&in);
}

// Copies the target into a fresh stack and lets the panel write over it. A field the panel leaves
// alone comes back with the target's value, which is how the tests tell "written" from "left as it
// was".
LMVParams fill(MakeupWidget& panel, const LMVParams& target = defaults()) {
    QLMVParams out(1);
    out.params[0] = target;
    panel.fillParams(&out);
    return out.params[0];
}

// A panel on screen with the group and both rows on and its pickers open, so clicks reach them.
struct ShownPanel {
    // The layer is read first so that the group and both rows are enabled; the tool body is then
    // opened and the window shown. The pickers come last, and the clicks in pick() need their
    // lists laid out on screen.
    ShownPanel() {
        LMVParams s = defaults();
        s.bGroupMakeup = s.fbSkinToningOn = s.fbBlushOn = true;
        read(panel, s);
        ui.toolHeaderWidget->getShowButton()->setChecked(true);
        panel.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
        // The casts give the braced list a single element type, which the range loop needs to
        // deduce it.
        for (ColorSamplerWidget* picker : {static_cast<ColorSamplerWidget*>(ui.skinSampler),
                                           static_cast<ColorSamplerWidget*>(ui.blushSampler)}) {
            // isHidden() tells whether the list itself is closed, whatever its parents do. A
            // picker that is already open is left alone, so the click is spent only on opening.
            if (picker->listView()->isHidden())
                picker->findChild<QAbstractButton*>(QStringLiteral("showButton"))->click();
        }
    }
    // A user's click on a swatch.
    void pick(ColorSamplerWidget* picker, int row) {
        // visualRect() answers in viewport coordinates, so the click goes to the viewport and not
        // to the list. An item that is not laid out has an empty rectangle and could not be hit.
        // The ASSERT leaves this helper alone; the calling test runs on after it.
        QListView* list = picker->listView();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    // One step of a drag of an editor's slider.
    static void drag(HsbColorWidget* editor, const char* slider, int value) {
        // The sliders are found by object name inside the editor. The check stops a renamed slider
        // from becoming a null dereference on the next line.
        auto* s = editor->findChild<QAbstractSlider*>(QLatin1String(slider));
        ASSERT_TRUE(s) << slider;
        // Sets the position without a press or release, and the tests expect the panel to report
        // it as a change still in motion.
        s->setSliderPosition(value);
    }
    // Each call fills a new default layer, whose skin type is 2. A type such as 9 or 4 coming back
    // was therefore written by the panel and cannot be left over from an earlier fill.
    LMVParams stored() { return fill(panel); }

    // Has to be declared before ui: members are initialised in declaration order, and ui binds to
    // this panel's form.
    MakeupWidget panel;
    Ui::MakeupWidgetForm& ui = *panel.form();
};

}  // namespace

// A default layer has skin type 2, and the type decides the colour: row 2 is selected and its
// swatch colour replaces the one in the record. Blush has no type, so its stored colour is shown
// as it is, with no row selected when no swatch matches.
TEST(MakeupPanel, DefaultLayerShowsTheWarmSwatchAndStoresItsColour) {
    MakeupWidget panel;
    const Ui::MakeupWidgetForm& ui = *panel.form();
    read(panel, defaults());
    // The group is off by default, yet the values below must still be shown, since a switched-off
    // panel displays the layer too.
    EXPECT_FALSE(panel.isToolEnabled());
    EXPECT_FALSE(ui.groupBox->isEnabled());
    EXPECT_FALSE(ui.toningCheckBox->isChecked());
    EXPECT_EQ(ui.toningSlider->value(), 50);
    // The area is stored as an index into the drop-down: 0 is "Face Only" and 1 is "Full Body", so
    // this entry is written back as mode 1 below.
    EXPECT_EQ(ui.areaComboBox->currentText(), "Full Body");
    EXPECT_EQ(ui.skinSampler->currentRow(), 2);
    EXPECT_EQ(ui.skinSampler->currentColor().rgb(), kWarm);
    EXPECT_EQ(ui.skinHsv->currentColor().rgb(), kWarm);
    EXPECT_EQ(ui.blushSpinBox->value(), 50);
    // Row -1 means that no swatch is selected; the picker can still carry a colour of its own, as
    // the next check shows.
    EXPECT_EQ(ui.blushSampler->currentRow(), -1);
    EXPECT_EQ(ui.blushSampler->currentColor().rgb(), 0xFFFD7171);
    EXPECT_EQ(ui.blushHsv->currentColor().rgb(), 0xFFFD7171);

    const LMVParams out = fill(panel);
    EXPECT_EQ(out.fbSkinToningType, 2);
    EXPECT_EQ(out.colorSkinToning, 4294740078u);  // not the record's #F5BCA9
    // The same number as 0xFFFD7171, so the blush colour goes through the panel unchanged.
    EXPECT_EQ(out.colorBlush, 4294799729u);
    EXPECT_EQ(out.fbSkinToningMode, 1);
}

// Each case is read into the panel, compared with the widgets, and then filled into a layer with
// other values. For "pale" the stored 0xFF123456 is ignored: type 1 selects row 1, and that
// swatch's 0xFFD69B92 is both shown and written.
TEST(MakeupPanel, RoundTripTable) {
    struct Case {
        // The cases below are initialised by position, so the members must stay in this order.
        // Many neighbours are ints or colours, and a swapped pair would still compile.
        const char* what;
        bool group, toningOn, blushOn;
        int toning, mode, type;
        QRgb toningColor;
        int blush;
        QRgb blushColor;
        // Shown: toning strength, area index, swatch row, skin colour, blush strength.
        int shownToning, shownMode, shownRow;
        QRgb shownColor;
        int shownBlush;
        // Written over a layer holding area and type 77: area, type, skin colour, blush colour.
        int mode2, type2;
        QRgb toningColor2, blushColor2;
    };
    // In the "custom" case type 4 would be row 4, but the stored colour differs from that row's
    // swatch, so no row is selected and the colour is kept. Its zero top byte becomes 0xFF:
    // 0x00123456 is shown and written as 0xFF123456.
    const std::vector<Case> cases = {
        {"all on, face only, white", true, true, true, 30, 0, 0, 0xFF010203, 70, 0xFF102030, 30, 0,
         0, 0xFFF6D5D3, 70, 0, 0, 0xFFF6D5D3, 0xFF102030},
        {"pale: the swatch governs", false, true, false, 10, 1, 1, 0xFF123456, 90, 0xFFABCDEF, 10,
         1, 1, 0xFFD69B92, 90, 1, 1, 0xFFD69B92, 0xFFABCDEF},
        {"tan", true, false, true, 0, 1, 3, 0, 100, 0xFF000001, 0, 1, 3, kTan, 100, 1, 3, kTan,
         0xFF000001},
        {"custom: the stored colour, top byte ignored", true, true, true, 50, 1, 4, 0x00123456, 50,
         0x7FFD7171, 50, 1, -1, 0xFF123456, 50, 1, 4, 0xFF123456, 0xFFFD7171},
        {"strengths clamp", true, true, true, -5, 0, 2, 0, 150, 0xFF00FF00, 0, 0, 2, kWarm, 100, 0,
         2, kWarm, 0xFF00FF00},
        {"area without an entry stays", true, true, true, 50, 2, 2, 0, 50, 0xFFFD7171, 50, -1, 2,
         kWarm, 50, 77, 2, kWarm, 0xFFFD7171},
        {"negative area stays", true, true, true, 50, -1, 2, 0, 50, 0xFFFD7171, 50, -1, 2, kWarm,
         50, 77, 2, kWarm, 0xFFFD7171},
        {"type above the swatches keeps type and colour", true, true, true, 50, 1, 5, 0xFF445566,
         50, 0xFFFD7171, 50, 1, -1, 0xFF445566, 50, 1, 5, 0xFF445566, 0xFFFD7171},
        {"negative type keeps type and colour", true, true, true, 50, 1, -1, 0xFF0A0B0C, 50,
         0xFFFD7171, 50, 1, -1, 0xFF0A0B0C, 50, 1, -1, 0xFF0A0B0C, 0xFFFD7171},
    };
    // One panel serves all cases, so each read must also replace what the case before it left,
    // such as a selected row when the next type has none.
    MakeupWidget panel;
    const Ui::MakeupWidgetForm& ui = *panel.form();
    for (const Case& c : cases) {
        // Starting again from the defaults keeps fields of the previous case out of this one.
        LMVParams s = defaults();
        s.bGroupMakeup = c.group;
        s.fbSkinToningOn = c.toningOn;
        s.fbBlushOn = c.blushOn;
        s.fbSkinToning = c.toning;
        s.fbSkinToningMode = c.mode;
        s.fbSkinToningType = c.type;
        s.colorSkinToning = c.toningColor;
        s.fbBlush = c.blush;
        s.colorBlush = c.blushColor;
        read(panel, s);
        EXPECT_EQ(panel.isToolEnabled(), c.group) << c.what;
        // Strengths are held to 0 to 100 when shown. In "strengths clamp" -5 becomes 0 and 150
        // becomes 100, and the fill below writes the clamped numbers, not the stored ones.
        EXPECT_EQ(ui.toningSlider->value(), c.shownToning) << c.what;
        EXPECT_EQ(ui.toningSpinBox->value(), c.shownToning) << c.what;
        // An area without an entry leaves the drop-down at -1 and does not select a nearby entry.
        EXPECT_EQ(ui.areaComboBox->currentIndex(), c.shownMode) << c.what;
        EXPECT_EQ(ui.skinSampler->currentRow(), c.shownRow) << c.what;
        EXPECT_EQ(ui.skinSampler->currentColor().rgb(), c.shownColor) << c.what;
        // The editor must agree with the picker after a read, whether the colour came from a
        // swatch or from the layer.
        EXPECT_EQ(ui.skinHsv->currentColor().rgb(), c.shownColor) << c.what;
        EXPECT_EQ(ui.blushSlider->value(), c.shownBlush) << c.what;
        EXPECT_EQ(ui.groupBox->isEnabled(), c.group) << c.what;
        // isEnabledTo() leaves the group box's own state out, so the row's switch can be checked
        // by itself. In "pale" the group is off and the group box disabled, yet the toning slider
        // must count as enabled because its row is on.
        EXPECT_EQ(ui.toningSlider->isEnabledTo(ui.groupBox), c.toningOn) << c.what;
        EXPECT_EQ(ui.skinSampler->isEnabledTo(ui.groupBox), c.toningOn) << c.what;
        EXPECT_EQ(ui.blushHsv->isEnabledTo(ui.groupBox), c.blushOn) << c.what;
        // The row labels do not follow the check boxes, so this holds for every combination in the
        // table.
        EXPECT_TRUE(ui.label->isEnabledTo(ui.groupBox) && ui.label_2->isEnabledTo(ui.groupBox))
            << c.what;

        // Written into a layer whose area and type differ: 77 is what "left as stored" leaves.
        LMVParams target = defaults();
        target.fbSkinToningMode = 77;
        target.fbSkinToningType = 77;
        // A field that the makeup panel does not own; it has to come out of the fill as 13.
        target.fbSmooth = 13;
        const LMVParams out = fill(panel, target);
        EXPECT_EQ(out.bGroupMakeup, c.group) << c.what;
        EXPECT_EQ(out.fbSkinToningOn, c.toningOn) << c.what;
        EXPECT_EQ(out.fbBlushOn, c.blushOn) << c.what;
        EXPECT_EQ(out.fbSkinToning, c.shownToning) << c.what;
        EXPECT_EQ(out.fbBlush, c.shownBlush) << c.what;
        // An unknown area and an unknown type are treated differently. For the area the panel
        // writes nothing, so the target's 77 stays. The type is remembered from the read and
        // written back, so 5 or -1 replaces the 77.
        EXPECT_EQ(out.fbSkinToningMode, c.mode2) << c.what;
        EXPECT_EQ(out.fbSkinToningType, c.type2) << c.what;
        // With a swatch type this is the swatch's colour. With type 4, or a type that has no
        // swatch, it is the stored colour made opaque.
        EXPECT_EQ(out.colorSkinToning, c.toningColor2) << c.what;
        EXPECT_EQ(out.colorBlush, c.blushColor2) << c.what;
        EXPECT_EQ(out.fbSmooth, 13) << c.what;
    }
}

// Covers a panel that has nothing to show yet: colours fall back to opaque black, and a stack
// without layers or a null stack given to the read must change nothing.
TEST(MakeupPanel, FillBeforeAnyReadStoresOpaqueBlackAndEmptyStacksAreLeftAlone) {
    MakeupWidget panel;
    const LMVParams out = fill(panel);
    EXPECT_EQ(out.colorSkinToning, kOpaqueBlack);
    EXPECT_EQ(out.colorBlush, kOpaqueBlack);
    // A stack with no layers has no params[0], so both calls have to return before indexing it.
    QLMVParams empty(0);
    panel.fillParams(&empty);
    panel.readParams(&empty);
    panel.readParams(nullptr);
    // Still black, so neither the empty stack nor the null pointer put anything into the panel.
    EXPECT_EQ(fill(panel).colorBlush, kOpaqueBlack);
}

// Follows one panel through picks, drags and reads. A pick sets the type to its row; an edit in
// the colour editor sets it to 4, the custom type; a read brings picker and editor back into step
// with the layer.
TEST(MakeupPanel, SwatchPicksAndEditorDragsSetTheStoredTypeAndColour) {
    ShownPanel shown;
    MakeupWidget& panel = shown.panel;
    Ui::MakeupWidgetForm& ui = shown.ui;
    QSignalSpy changed(&panel, &MakeupWidget::changed);
    QSignalSpy deactivated(&panel, &MakeupWidget::deactivateCurrentPreset);

    // "Tan": its row and colour, one finished change.
    shown.pick(ui.skinSampler, 3);
    // This has to be an ASSERT because takeFirst() on an empty spy is invalid. Taking the entry
    // also empties the spy, so the next step counts from zero again.
    ASSERT_EQ(changed.count(), 1);
    // The argument of changed() says whether the control is still moving: false is a finished
    // change, true a step within a drag.
    EXPECT_FALSE(changed.takeFirst().at(0).toBool());
    EXPECT_EQ(deactivated.count(), 1);
    LMVParams out = shown.stored();
    EXPECT_EQ(out.fbSkinToningType, 3);
    EXPECT_EQ(out.colorSkinToning, 4289745993u);

    // Dragging the saturation: every step stores the custom type and the edited colour; the
    // picker leaves its swatch for the edited colour.
    for (int s : {200, 150, 120}) {
        // Each step must report exactly once. The first one leaves "Tan", so the type goes from 3
        // to 4; the next two start from a colour that is already custom.
        ShownPanel::drag(ui.skinHsv, "sSlider", s);
        ASSERT_EQ(changed.count(), 1) << s;
        EXPECT_TRUE(changed.takeFirst().at(0).toBool()) << s;
        const QColor edited = ui.skinHsv->currentColor();
        EXPECT_EQ(edited.hsvSaturation(), s);
        out = shown.stored();
        // The custom type has the same number as the "Foundation" row. It is the colour, not the
        // type, that tells the two apart at the next read.
        EXPECT_EQ(out.fbSkinToningType, 4) << s;
        EXPECT_EQ(out.colorSkinToning, edited.rgb()) << s;
        EXPECT_EQ(ui.skinSampler->currentRow(), -1) << s;
        EXPECT_EQ(ui.skinSampler->currentColor().rgb(), edited.rgb()) << s;
    }
    // Read back, the custom colour shows with no swatch.
    const QRgb edited = out.colorSkinToning;
    // The layer now holds type 4 with a colour other than the Foundation swatch, so the read must
    // not select row 4.
    read(panel, out);
    EXPECT_EQ(ui.skinSampler->currentRow(), -1);
    EXPECT_EQ(ui.skinHsv->currentColor().rgb(), edited);
    EXPECT_EQ(shown.stored().colorSkinToning, edited);

    // "Foundation", then an edit: the picker keeps its row and swatch colour until the next
    // read; the type is 4 throughout.
    shown.pick(ui.skinSampler, 4);
    // Type 4 again, but reached by a pick, so the colour is exactly the swatch's.
    EXPECT_EQ(shown.stored().fbSkinToningType, 4);
    EXPECT_EQ(shown.stored().colorSkinToning, kFoundation);
    read(panel, shown.stored());
    // The counterpart of the custom colour above: type 4 with the swatch's own colour does select
    // row 4.
    EXPECT_EQ(ui.skinSampler->currentRow(), 4);
    ShownPanel::drag(ui.skinHsv, "bSlider", 90);
    // Unlike an edit that starts from "Tan", one that starts here leaves the picker on its swatch.
    // Picker and editor then disagree, and the fill takes the editor's colour.
    EXPECT_EQ(ui.skinSampler->currentRow(), 4);
    EXPECT_EQ(ui.skinSampler->currentColor().rgb(), kFoundation);
    out = shown.stored();
    EXPECT_EQ(out.fbSkinToningType, 4);
    EXPECT_EQ(out.colorSkinToning, ui.skinHsv->currentColor().rgb());
    // Makes sure the drag really moved the colour; without it the line above could pass with an
    // editor still at the swatch.
    EXPECT_NE(out.colorSkinToning, kFoundation);
    read(panel, out);
    EXPECT_EQ(ui.skinSampler->currentRow(), -1);
    EXPECT_EQ(ui.skinSampler->currentColor().rgb(), out.colorSkinToning);

    // A type read without a swatch is kept until a pick replaces it.
    LMVParams odd = out;
    // Type 9 has no swatch. The fill starts from a default layer of type 2, so getting 9 back
    // shows that the panel holds on to the type it read.
    odd.fbSkinToningType = 9;
    read(panel, odd);
    EXPECT_EQ(shown.stored().fbSkinToningType, 9);
    shown.pick(ui.skinSampler, 0);
    EXPECT_EQ(shown.stored().fbSkinToningType, 0);
    // Puts type 9 back after the pick so that the drag starts from an unknown type as well; an
    // edit has to turn that into 4 too.
    read(panel, odd);
    ShownPanel::drag(ui.skinHsv, "hSlider", 30);
    EXPECT_EQ(shown.stored().fbSkinToningType, 4);
}

// Blush has no type field, so picks and edits end up in the colour alone. Picker and editor also
// do not follow each other here: the latest change decides what is stored, and the other one
// catches up at the next read.
TEST(MakeupPanel, BlushPicksAndEditsStoreOnlyTheColour) {
    ShownPanel shown;
    MakeupWidget& panel = shown.panel;
    Ui::MakeupWidgetForm& ui = shown.ui;
    QSignalSpy changed(&panel, &MakeupWidget::changed);
    shown.pick(ui.blushSampler, 9);  // #AC3869
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed.takeFirst().at(0).toBool());
    LMVParams out = shown.stored();
    // The fill already gives the picked colour although the editor still shows the old one, so it
    // cannot be taking the editor's colour at this point.
    EXPECT_EQ(out.colorBlush, 0xFFAC3869);
    // The pick does not move the editor until the next read; the read keeps the swatch.
    EXPECT_EQ(ui.blushHsv->currentColor().rgb(), 0xFFFD7171);
    // The read finds the row from the colour alone: 0xFFAC3869 is the swatch of row 9, so that row
    // stays selected.
    read(panel, out);
    EXPECT_EQ(ui.blushSampler->currentRow(), 9);
    EXPECT_EQ(ui.blushHsv->currentColor().rgb(), 0xFFAC3869);

    ShownPanel::drag(ui.blushHsv, "hSlider", 200);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.takeFirst().at(0).toBool());
    out = shown.stored();
    // After the drag the editor is the source, while the picker still stands on row 9.
    EXPECT_EQ(out.colorBlush, ui.blushHsv->currentColor().rgb());
    EXPECT_EQ(ui.blushSampler->currentRow(), 9);  // catches up at the next read
    read(panel, out);
    // The edited colour matches no swatch, so the read clears the row and the picker carries the
    // colour itself.
    EXPECT_EQ(ui.blushSampler->currentRow(), -1);
    EXPECT_EQ(ui.blushSampler->currentColor().rgb(), out.colorBlush);
    EXPECT_EQ(shown.stored().fbSkinToningType, 2);  // the toning fields are untouched
}

// Each user action must give one changed() with the right moving flag and one
// deactivateCurrentPreset(). The enabler is the exception: it reports a change but keeps the
// chosen preset. Reading a layer reports nothing.
TEST(MakeupPanel, ReportsUserChangesAndDropsTheChosenPresetExceptForTheEnabler) {
    MakeupWidget panel;
    const Ui::MakeupWidgetForm& ui = *panel.form();
    QSignalSpy changed(&panel, &MakeupWidget::changed);
    QSignalSpy deactivated(&panel, &MakeupWidget::deactivateCurrentPreset);
    LMVParams s = defaults();
    s.bGroupMakeup = s.fbSkinToningOn = s.fbBlushOn = true;
    // The default area is 1, and choosing the entry that is already current emits nothing.
    // Starting at 0 makes the "area" step a real change.
    s.fbSkinToningMode = 0;
    read(panel, s);
    // Reports from the value controls are queued, so the event loop has to run before a count of
    // zero means anything.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(deactivated.count(), 0);
    // If a read left the signals blocked, every step below would go unreported.
    EXPECT_FALSE(panel.signalsBlocked());

    struct Step {
        const char* what;
        std::function<void()> act;
        // queued marks reports that arrive only through the event loop, moving is the expected
        // argument of changed(), and deactivates tells whether the chosen preset is dropped.
        bool queued, moving, deactivates;
    };
    // Order matters. The first two steps switch the rows off, which does not hinder the later ones
    // because they emit the controls' signals directly. The enabler comes last: it turns the group
    // off, and click() does nothing on a disabled button.
    const std::vector<Step> steps = {
        {"blush box", [&] { ui.blushCheckBox->click(); }, false, false, true},
        {"toning box", [&] { ui.toningCheckBox->click(); }, false, false, true},
        {"area", [&] { ui.areaComboBox->setCurrentIndex(1); }, false, false, true},
        {"toning drag", [&] { emit ui.toningSlider->valueChanged(70, true); }, true, true, true},
        {"blush release", [&] { emit ui.blushSlider->valueChanged(20, false); }, true, false, true},
        {"toning typed", [&] { emit ui.toningSpinBox->valueChanged(33, true); }, true, true, true},
        {"enabler", [&] { ui.toolHeaderWidget->getEnablerButton()->click(); }, false, false, false},
    };
    for (const Step& step : steps) {
        changed.clear();
        deactivated.clear();
        step.act();
        // Counted before the event loop runs: a queued source must still be silent, a direct one
        // must already have reported.
        EXPECT_EQ(changed.count(), step.queued ? 0 : 1) << step.what;
        QCoreApplication::processEvents();
        // Exactly one after the loop, so a control and its follower must not both report the same
        // change.
        ASSERT_EQ(changed.count(), 1) << step.what;
        EXPECT_EQ(changed.first().at(0).toBool(), step.moving) << step.what;
        EXPECT_EQ(deactivated.count(), step.deactivates ? 1 : 0) << step.what;
    }
    // Each slider and its spin box follow each other.
    EXPECT_EQ(ui.blushSpinBox->value(), 20);
    EXPECT_EQ(ui.toningSlider->value(), 33);
}

TEST(MakeupPanel, FormAndHeader) {
    // Stored before the panel is built, because the panel takes its open state from this setting
    // when it is constructed.
    QSettings().setValue(QStringLiteral("ShowMakeupTool"), true);
    MakeupWidget panel;
    const Ui::MakeupWidgetForm& ui = *panel.form();
    EXPECT_EQ(panel.width(), 305);
    EXPECT_TRUE(panel.isToolOpen());
    EXPECT_TRUE(ui.toolPresetLabel->isHidden());
    EXPECT_TRUE(ui.toolPresetWidget->isHidden());
    // The rows' controls start disabled with their unchecked boxes; their labels do not.
    for (QWidget* w : {static_cast<QWidget*>(ui.toningSpinBox), static_cast<QWidget*>(ui.areaLabel),
                       static_cast<QWidget*>(ui.skinSampler), static_cast<QWidget*>(ui.blushHsv)})
        EXPECT_FALSE(w->isEnabledTo(ui.groupBox)) << w->objectName().toStdString();
    EXPECT_TRUE(ui.label->isEnabledTo(ui.groupBox));
    EXPECT_EQ(ui.areaComboBox->count(), 2);
    EXPECT_EQ(ui.areaComboBox->itemText(0), "Face Only");
    // Asserted so that indexing the first action below stays in range.
    ASSERT_EQ(panel.actions().size(), 1);
    EXPECT_EQ(panel.actions()[0]->shortcut().toString(), "M");
    EXPECT_EQ(panel.actions()[0]->shortcutContext(), Qt::WindowShortcut);
    // Does the same as the shortcut: the open tool closes and the new state goes straight into the
    // settings. Triggering the action then opens it again.
    panel.pressOnKeyboard();
    EXPECT_FALSE(panel.isToolOpen());
    EXPECT_FALSE(QSettings().value(QStringLiteral("ShowMakeupTool")).toBool());
    panel.actions()[0]->trigger();
    EXPECT_TRUE(QSettings().value(QStringLiteral("ShowMakeupTool")).toBool());
    // The live store behind the hidden picker.
    ToolPresetManager* store = panel.presetManager();
    ASSERT_TRUE(store);
    EXPECT_EQ(ui.toolPresetWidget->manager(), store);
    // The panel is the store's QObject parent and deletes it, so the pointer must not outlive the
    // panel or be deleted by hand.
    EXPECT_EQ(store->parent(), &panel);
    EXPECT_EQ(store->getToolWidgetType(), ToolWidgetType::Makeup);
    EXPECT_EQ(store->userDefinedPresetDirectoryPath(), Environment::presetsLocation() + "Makeup");
    EXPECT_EQ(store->getPresetFileExtension(), "makeup");
}

// A default layer has the group and both rows off, so the chip is disabled. A release on it must
// switch on the group and the row it belongs to, and leave the blush row alone.
TEST(MakeupPanel, ReleaseOnTheDisabledPickerChipSwitchesTheToningRowOn) {
    MakeupWidget panel;
    panel.form()->toolHeaderWidget->getShowButton()->setChecked(true);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    read(panel, defaults());
    auto* chip =
        panel.form()->skinSampler->findChild<QWidget*>(QStringLiteral("currentColorLabel"));
    ASSERT_TRUE(chip);
    // Just the release is sent, without a press, since that is the event the panel reacts to.
    QTest::mouseRelease(chip, Qt::LeftButton);
    EXPECT_TRUE(panel.isToolEnabled());
    EXPECT_TRUE(panel.form()->toningCheckBox->isChecked());
    EXPECT_FALSE(panel.form()->blushCheckBox->isChecked());
}

// A click in a number box selects its number, so that what is typed replaces it; Enter applies
// it there rather than reaching the window's Enter shortcut (the program's save).
TEST(MakeupPanel, ClickAndTypeAValueThenEnterAppliesIt) {
    ShownPanel shown;
    QAction accept(&shown.panel);
    // Qt treats Return and the keypad's Enter as two keys, so both are bound here and both are
    // tried below.
    accept.setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    accept.setShortcutContext(Qt::WindowShortcut);
    shown.panel.addAction(&accept);
    QSignalSpy accepted(&accept, &QAction::triggered);
    SpinBoxWrapper* box = shown.ui.toningSpinBox;
    // A three-digit start value exposes a missing selection: typing 50 would then add to the 100
    // and not replace it.
    box->setValue(100);
    auto* edit = box->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    for (Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
        // Lets a selection that is queued behind the click take place before it is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(edit->selectedText(), box->text());
        QTest::keyClicks(edit, enter == Qt::Key_Return ? "50" : "30");
        QTest::keyClick(edit, enter);
        const int typed = enter == Qt::Key_Return ? 50 : 30;
        EXPECT_EQ(box->value(), typed);
        EXPECT_EQ(shown.ui.toningSlider->value(), typed);
        // The typed number must reach the stored layer, not just the box and its slider.
        EXPECT_EQ(shown.stored().fbSkinToning, typed);
    }
    // Had the box passed either key on, the window's action would have fired.
    EXPECT_EQ(accepted.count(), 0);
}

namespace {

// The element names and texts of a makeup preset file's "params".
QList<QPair<QString, QString>> paramsOf(const QString& path) {
    // Returns the pairs in file order, so comparing lists checks the order of the elements too.
    // The function returns a value, so a failed open can only be an EXPECT, and the list then
    // comes back empty.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader reader(&file);
    QList<QPair<QString, QString>> values;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("params")) {
            // The braces evaluate left to right, so the name is taken before readElementText()
            // moves the reader past the element.
            while (reader.readNextStartElement())
                values.append({reader.name().toString(), reader.readElementText()});
            break;
        }
        // The root must not be skipped, as that would consume the whole document. Leaving it open
        // makes the next call step into its children, where "names" is skipped until "params"
        // turns up.
        if (reader.name() != QLatin1String("MakeupPreset")) reader.skipCurrentElement();
    }
    return values;
}

void writeText(const QString& path, const QString& text) {
    // Opening a file for writing does not create its directory, and the Makeup directory may not
    // exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

}  // namespace

// Area and type are written one higher than the layer holds them: area 1 becomes "2", and type 3
// for "Tan" becomes "4". Colours are plain decimal numbers with the alpha byte included.
TEST(MakeupPresetFiles, WrittenFromThePanelWithSwitchesThatFollowTheGroup) {
    ShownPanel shown;
    ToolPresetManager* store = shown.panel.presetManager();
    shown.pick(shown.ui.skinSampler, 3);  // "Tan"
    shown.ui.toningSlider->setValue(64);
    const QString path = store->userDefinedPresetPath(QStringLiteral("Tan look"));
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(store->writePreset(path));
    EXPECT_EQ(QFileInfo(path).suffix(), "makeup");
    // absolutePath() on both sides evens out differences in how the two paths are spelled.
    EXPECT_EQ(QFileInfo(path).absolutePath(),
              QDir(Environment::presetsLocation() + "Makeup").absolutePath());
    const QList<QPair<QString, QString>> on = paramsOf(path);
    const QList<QPair<QString, QString>> expected = {
        {"bGroupMakeup", "true"},  {"fbSkinToningOn", "true"},        {"fbSkinToning", "64"},
        {"fbSkinToningMode", "2"}, {"fbSkinToningType", "4"},         {"fbBlushOn", "true"},
        {"fbBlush", "50"},         {"colorSkinToning", "4289745993"}, {"colorBlush", "4294799729"}};
    EXPECT_EQ(on, expected);
    EXPECT_TRUE(store->getUserDefinedPresetFileNames().contains("Tan look"));

    // With the group off, both switches are written off whatever the rows hold.
    shown.ui.toolHeaderWidget->getEnablerButton()->setChecked(false);
    // The row must still be checked, otherwise the "false" in the file would prove nothing about
    // the group.
    ASSERT_TRUE(shown.ui.toningCheckBox->isChecked());
    ASSERT_TRUE(store->writePreset(path));
    const QList<QPair<QString, QString>> off = paramsOf(path);
    // The size is asserted before indexing. Entries 0, 1 and 5 are the group, the toning switch
    // and the blush switch.
    ASSERT_EQ(off.size(), 9);
    EXPECT_EQ(off[0].second, "false");
    EXPECT_EQ(off[1].second, "false");
    EXPECT_EQ(off[5].second, "false");
    QFile::remove(path);
}

// A preset starts from the panel's current values, and the file overrides those it reaches. The
// file here has odd spellings, texts that are no numbers and an unknown element in the middle.
TEST(MakeupPresetFiles, ReadOverThePanelsValues) {
    MakeupWidget panel;
    ToolPresetManager* store = panel.presetManager();
    LMVParams current = defaults();
    current.bGroupMakeup = true;
    // 61 and 44 differ from the default of 50, so a value taken from the panel cannot be mistaken
    // for a default one.
    current.fbBlush = 61;
    current.fbSkinToning = 44;
    current.colorBlush = 0xFF010101;
    read(panel, current);
    QSignalSpy changed(&panel, &MakeupWidget::changed);

    // Texts that are no numbers read as 0 before the offset; reading ends at the first unknown
    // element, so what follows it keeps the panel's values.
    const QString path = Environment::presetsLocation() + "Makeup/odd.makeup";
    writeText(path,
              "<MakeupPreset><names><name lang=\"user\">odd</name></names><params>"
              "<bGroupMakeup>TRUE</bGroupMakeup><fbSkinToningOn>True</fbSkinToningOn>"
              "<fbSkinToningMode>x</fbSkinToningMode><fbSkinToningType>4</fbSkinToningType>"
              "<colorSkinToning>dark</colorSkinToning><unknown/>"
              "<fbBlush>12</fbBlush><colorBlush>4294967295</colorBlush></params></MakeupPreset>");
    // Parses the file without applying it, so the layer it produces can be checked before the
    // panel changes.
    QSharedPointer<ToolPreset> preset = store->getPreset(path);
    ASSERT_TRUE(preset);
    const LMVParams& p = *preset->params(0);
    // The file spells the switches "TRUE" and "True"; case does not matter.
    EXPECT_TRUE(p.bGroupMakeup);
    EXPECT_TRUE(p.fbSkinToningOn);
    // The file counts from one, so one is taken off: "x" reads as 0 and becomes -1, and "4"
    // becomes 3. Colours have no offset, so "dark" stays 0.
    EXPECT_EQ(p.fbSkinToningMode, -1);
    EXPECT_EQ(p.fbSkinToningType, 3);
    EXPECT_EQ(p.colorSkinToning, 0u);
    EXPECT_EQ(p.fbSkinToning, 44);  // missing: the panel's
    EXPECT_EQ(p.fbBlush, 61);       // after the unknown element: the panel's
    EXPECT_EQ(p.colorBlush, 0xFF010101u);

    // Applying it shows it in the panel and reports one finished change.
    ASSERT_TRUE(store->readPreset(path));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed.first().at(0).toBool());
    EXPECT_TRUE(panel.form()->toningCheckBox->isChecked());
    // Type 3 has a swatch, so the unreadable colour does not matter for the row. The area of -1
    // has no entry, which leaves the drop-down empty.
    EXPECT_EQ(panel.form()->skinSampler->currentRow(), 3);
    EXPECT_EQ(panel.form()->areaComboBox->currentIndex(), -1);

    // Two stacks that differ only in switches the group hides hold the same preset.
    QLMVParams a(4), b(4);
    // With the group off, the differing blush switches must not make the presets unequal;
    // switching the group on makes the same difference count.
    a.params[0].bGroupMakeup = b.params[0].bGroupMakeup = false;
    a.params[0].fbBlushOn = true;
    b.params[0].fbBlushOn = false;
    QSharedPointer<ToolPreset> fromA = ToolPreset::create(ToolWidgetType::Makeup);
    fromA->paramsStack()->CopyParams(&a);
    EXPECT_TRUE(fromA->paramsEqual(&b));
    b.params[0].bGroupMakeup = a.params[0].bGroupMakeup = true;
    // The preset is filled from a again so that both sides of the comparison have the group on.
    fromA->paramsStack()->CopyParams(&a);
    EXPECT_FALSE(fromA->paramsEqual(&b));
    QFile::remove(path);
}
