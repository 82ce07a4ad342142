// The face, eyes, skin and Retouching 2.0 panels: what they show of a stored layer, what they
// write back, what they report, and which rows the chosen retouching engine offers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <functional>
#include <vector>

#include "EyesWidget.h"
#include "FaceWidget.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "RetouchingWidget.h"
#include "SkinWidget.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "ToolHeaderWidget.h"
#include "VisualComboBox.h"
#include "round_trip.h"
#include "ui_EyesWidget.h"
#include "ui_FaceWidget.h"
#include "ui_RetouchingWidget.h"
#include "ui_SkinWidget.h"

using facetools_test::layer;
using facetools_test::roundTrip;

// A row that is on carries its value through the panel. A row that is off writes its switch and
// leaves the values of the layer being filled. Each field gets a different number so that mixed-up
// rows would show.
TEST(FacePanel, RoundTripsRowsOnAndLeavesValuesOfRowsOff) {
    FaceWidget panel;
    LMVParams s = layer();
    s.bGroupFace = true;
    s.fbFaceSlimOn = true, s.fbFaceSlim = 33;
    s.fbTeethOn = true, s.fbTeeth = 71;
    s.fbLipSharpOn = true, s.fbLipSharp = 12, s.fbLipSharpType = 2;
    s.fbDepthVolumeOn = true, s.fbDepthVolume = 64;
    s.bPortraitLight = true, s.iPortraitLight = 5, s.iPortraitLightDepth = 6,
    s.iPortraitLightFeather = 7;
    LMVParams out = roundTrip(panel, s);
    EXPECT_TRUE(out.bGroupFace);
    EXPECT_TRUE(out.fbFaceSlimOn && out.fbTeethOn && out.fbLipSharpOn && out.fbDepthVolumeOn);
    // The numbers set above come back through the widgets of their rows.
    EXPECT_EQ(out.fbFaceSlim, 33);
    EXPECT_EQ(out.fbTeeth, 71);
    EXPECT_EQ(out.fbLipSharp, 12);
    EXPECT_EQ(out.fbLipSharpType, 2);
    EXPECT_EQ(out.fbDepthVolume, 64);
    // The hidden face-light row passes its fields through.
    EXPECT_TRUE(out.bPortraitLight);
    EXPECT_EQ(out.iPortraitLight, 5);
    EXPECT_EQ(out.iPortraitLightDepth, 6);
    EXPECT_EQ(out.iPortraitLightFeather, 7);
    // The row has no visible control, yet the layer's portrait light values must survive a read
    // and a write.
    EXPECT_TRUE(panel.form()->facelightSlider->isHidden());

    // Rows off write their switch and keep the target's values.
    LMVParams off = layer();
    off.fbFaceSlimOn = off.fbTeethOn = off.fbLipSharpOn = off.fbDepthVolumeOn = false;
    // These differ from the target's 1, 2, 3 and 0 below, so the results tell whose values were
    // kept.
    off.fbFaceSlim = 33, off.fbTeeth = 71, off.fbLipSharp = 12, off.fbLipSharpType = 2;
    LMVParams target = layer();
    target.fbFaceSlim = 1, target.fbTeeth = 2, target.fbLipSharp = 3, target.fbLipSharpType = 0;
    // The target's switches start on, so a false in the result was written by the panel and was
    // not there before.
    target.fbFaceSlimOn = target.fbTeethOn = target.fbLipSharpOn = true;
    out = roundTrip(panel, off, &target);
    EXPECT_FALSE(out.fbFaceSlimOn || out.fbTeethOn || out.fbLipSharpOn || out.fbDepthVolumeOn);
    EXPECT_EQ(out.fbFaceSlim, 1);
    EXPECT_EQ(out.fbTeeth, 2);
    EXPECT_EQ(out.fbLipSharp, 3);
    EXPECT_EQ(out.fbLipSharpType, 0);
    // An unchecked row has its value control disabled.
    EXPECT_FALSE(panel.form()->contouringSlider->isEnabled());
}

// Strengths and types fail differently: a strength is pulled into 0 to 100 and written back
// changed, so 250 becomes 100 and -9 becomes 0, while a type without an entry selects nothing and
// is not written.
TEST(FacePanel, OutOfRangeValuesShowClampedAndUnknownTypesStayAsStored) {
    FaceWidget panel;
    LMVParams s = layer();
    s.fbFaceSlimOn = s.fbTeethOn = s.fbLipSharpOn = true;
    s.fbFaceSlim = 250, s.fbTeeth = -9;
    // One below the first type, one above the highest that has an entry, and one far outside.
    for (int type : {-1, 3, 77}) {
        s.fbLipSharpType = type;
        const LMVParams out = roundTrip(panel, s);
        EXPECT_EQ(panel.form()->contouringSlider->value(), 100);
        EXPECT_EQ(out.fbFaceSlim, 100);
        EXPECT_EQ(out.fbTeeth, 0);
        EXPECT_EQ(panel.form()->sharpeningTypeComboBox->currentIndex(), -1);
        // The stack copy's own type (the default, Medium) is left as it was.
        EXPECT_EQ(out.fbLipSharpType, layer().fbLipSharpType) << type;
    }
}

// The light shapes are numbered from 1, unlike the zero-based types of the face and skin panels.
TEST(EyesPanel, RoundTripsEveryLightShapeAndRedEye) {
    EyesWidget panel;
    // Until the first read the drop-down shows "Outdoors".
    EXPECT_EQ(panel.form()->catchlightsComboBox->currentText(), "Outdoors");
    LMVParams s = layer();
    s.bGroupEyes = true;
    s.fbEyeEnhanceOn = true, s.fbEyeEnhance = 11;
    s.fbEyeEnlargeOn = true, s.fbEyeEnlarge = 22;
    s.fbEyeCirclesOn = true, s.fbEyeCircles = 33;
    s.fbCatchlightOn = true, s.fbCatchlight = 44;
    // In the order of the stored numbers, so mode 3 is checked against names[2], "Softbox".
    const char* names[] = {"Umbrella", "Ringlight", "Softbox", "Beauty Dish", "Outdoors"};
    for (int mode = 1; mode <= 5; ++mode) {
        s.fbCatchlightMode = mode;
        const LMVParams out = roundTrip(panel, s);
        EXPECT_EQ(panel.form()->catchlightsComboBox->currentText(), names[mode - 1]);
        EXPECT_EQ(out.fbCatchlightMode, mode);
        EXPECT_EQ(out.fbEyeEnhance, 11);
        EXPECT_EQ(out.fbEyeEnlarge, 22);
        EXPECT_EQ(out.fbEyeCircles, 33);
        EXPECT_EQ(out.fbCatchlight, 44);
    }
    // Red-eye: any value but 0 shows checked and writes 1.
    for (int stored : {0, 1, 2}) {
        s.redeye = stored;
        const LMVParams out = roundTrip(panel, s);
        EXPECT_EQ(panel.form()->autoRedeyeCheckBox->isChecked(), stored != 0);
        EXPECT_EQ(out.redeye, stored ? 1 : 0);
    }
    // A new layer shows red-eye checked under a switched-off panel.
    roundTrip(panel, layer());
    EXPECT_TRUE(panel.form()->autoRedeyeCheckBox->isChecked());
    EXPECT_FALSE(panel.isToolEnabled());
}

// A mode outside 1 to 5 leaves the drop-down empty and the field untouched, and a row that is off
// keeps both its strength and its shape.
TEST(EyesPanel, LightShapesWithoutEntryAndSwitchedOffRowsKeepTheStoredFields) {
    EyesWidget panel;
    LMVParams s = layer();
    s.fbCatchlightOn = true;
    // The values right below and right above the valid range, and a negative one.
    for (int mode : {0, 6, -3}) {
        s.fbCatchlightMode = mode;
        LMVParams target = layer();
        // The layer written to holds the same mode, as when a layer is read and stored again.
        // Writing any entry's number over it would show.
        target.fbCatchlightMode = mode;
        const LMVParams out = roundTrip(panel, s, &target);
        EXPECT_EQ(panel.form()->catchlightsComboBox->currentIndex(), -1);
        EXPECT_EQ(out.fbCatchlightMode, mode);
    }
    LMVParams off = layer();
    off.fbCatchlightOn = off.fbEyeEnhanceOn = false;
    LMVParams target = layer();
    // None of these may change while their rows are off, including the shape that goes with the
    // light's strength.
    target.fbCatchlight = 9, target.fbCatchlightMode = 3, target.fbEyeEnhance = 8;
    const LMVParams out = roundTrip(panel, off, &target);
    EXPECT_FALSE(out.fbCatchlightOn);
    EXPECT_EQ(out.fbCatchlight, 9);
    EXPECT_EQ(out.fbCatchlightMode, 3);
    EXPECT_EQ(out.fbEyeEnhance, 8);
}

// Tries every pair of area and type, since both belong to the smoothing row and neither may
// disturb the other.
TEST(SkinPanel, RoundTripsAreasAndTypesAndKeepsRowsOff) {
    SkinWidget panel;
    LMVParams s = layer();
    s.bGroupSkin = true;
    s.fbSmoothOn = s.fbBlemishOn = s.fbDeflashOn = true;
    s.fbSmooth = 40, s.fbBlemish = 80, s.fbDeflash = 55;
    for (int mode : {0, 1})
        for (int type : {0, 1, 2}) {
            s.fbSmoothMode = mode, s.fbSmoothType = type;
            const LMVParams out = roundTrip(panel, s);
            EXPECT_EQ(out.fbSmoothMode, mode);
            EXPECT_EQ(out.fbSmoothType, type);
            EXPECT_EQ(out.fbSmooth, 40);
            EXPECT_EQ(out.fbBlemish, 80);
            EXPECT_EQ(out.fbDeflash, 55);
        }
    EXPECT_EQ(panel.form()->typeComboBox->itemText(0), "Subtle");
    // Unknown area or type: left as in the stack copy.
    s.fbSmoothMode = 2, s.fbSmoothType = -1;
    LMVParams target = layer();
    target.fbSmoothMode = 0, target.fbSmoothType = 2;
    LMVParams out = roundTrip(panel, s, &target);
    EXPECT_EQ(out.fbSmoothMode, 0);
    EXPECT_EQ(out.fbSmoothType, 2);
    // Smoothing off: the switch is written, the rest kept.
    LMVParams off = layer();
    off.fbSmoothOn = false;
    // The target's switch starts on, so the false below must come from the panel, while its
    // strength of 3 and type of 2 stay.
    target.fbSmooth = 3, target.fbSmoothOn = true;
    out = roundTrip(panel, off, &target);
    EXPECT_FALSE(out.fbSmoothOn);
    EXPECT_EQ(out.fbSmooth, 3);
    EXPECT_EQ(out.fbSmoothType, 2);
    // Skin tone fields are not the panel's.
    target.skinToneScale = 0.25f;
    out = roundTrip(panel, s, &target);
    EXPECT_FLOAT_EQ(out.skinToneScale, 0.25f);
}

TEST(RetouchingSwitch, StoresTheEnablerAndReportsOnlyUserToggles) {
    RetouchingWidget panel;
    QSignalSpy changed(&panel, &RetouchingWidget::changed);
    LMVParams s = layer();
    s.bComplexionAdjustment = true;
    LMVParams out = roundTrip(panel, s);
    EXPECT_TRUE(out.bComplexionAdjustment);
    EXPECT_TRUE(panel.isToolEnabled());
    // Reading a layer that turns the switch on is no user action, so it must not be reported.
    EXPECT_EQ(changed.count(), 0);
    panel.form()->toolHeaderWidget->getEnablerButton()->click();
    ASSERT_EQ(changed.count(), 1);
    // The argument tells whether a control is still moving, not the new state of the switch. It is
    // false because a click is a finished change.
    EXPECT_FALSE(changed.at(0).at(0).toBool());
    QLMVParams copy(1);
    // Starts as true so that the false afterwards has to be the panel's doing.
    copy.params[0].bComplexionAdjustment = true;
    panel.fillParams(&copy);
    EXPECT_FALSE(copy.params[0].bComplexionAdjustment);
}

namespace {

// One mesh face of 478 points on a photograph of width x height: the forehead (10) and chin
// (152) `span` pixels apart around `centre`, the cheeks (127, 356) a third closer.
void addMeshFace(std::vector<float>& mesh, QPointF centre, float span, int width, int height) {
    // Three floats per point, x, y and z, with z left at 0. x and y are fractions of the
    // photograph's width and height, not pixels.
    std::vector<float> face(478 * 3, 0.0f);
    auto put = [&](int i, float x, float y) {
        face[3 * i] = x / width;
        face[3 * i + 1] = y / height;
    };
    // Every point is put at the centre first and the four outer ones are moved after it; the other
    // way round this loop would overwrite them. A span of 180 around (200, 200) puts the forehead
    // at y 110 and the chin at y 290, stored as 0.1375 and 0.3625 for a height of 800.
    for (int i = 0; i < 478; ++i) put(i, centre.x(), centre.y());
    put(10, centre.x(), centre.y() - span / 2);
    put(152, centre.x(), centre.y() + span / 2);
    put(127, centre.x() - span / 3, centre.y());
    put(356, centre.x() + span / 3, centre.y());
    // Faces follow each other without gaps, so face n starts at n * 478 * 3 floats.
    mesh.insert(mesh.end(), face.begin(), face.end());
}

LMV_FACE listedFace(int id, QRect r) {
    LMV_FACE f;
    // Clears every field that is not set below, so the face carries no stray values into the
    // count.
    std::memset(&f, 0, sizeof f);
    // The id is unsigned, so -11 wraps around to a very large number; code that looks for negative
    // ids has to convert it back.
    f.id = uint32_t(id);
    f.rect = {r.x(), r.y(), r.width(), r.height()};
    return f;
}

}  // namespace

// Faces the retouch engine leaves out for their size, or because they were added by hand, are
// named under the switch, with the road that would retouch them.
TEST(RetouchingSwitch, NamesTheFacesTheEngineLeavesAlone) {
    const int w = 1000, h = 800;
    // Both faces are added before data() is taken, because adding another could move the buffer.
    std::vector<float> mesh;
    addMeshFace(mesh, {200, 200}, 180, w, h);  // 180 px: too small
    addMeshFace(mesh, {600, 400}, 201, w, h);  // just over the rule
    // The first two rectangles lie around the mesh faces at (200, 200) and (600, 400). The last
    // two have no mesh face in them: id 3 counts as added by hand, while -11 is left out of all
    // three counts.
    const QList<LMV_FACE> listed = {listedFace(1, {100, 100, 200, 200}),
                                    listedFace(2, {500, 300, 200, 200}),
                                    listedFace(3, {800, 600, 100, 100}),   // added by hand
                                    listedFace(-11, {0, 600, 100, 100})};  // still being added

    struct Case {
        const char* name;
        int meshFaces;
        QList<LMV_FACE> listed;
        // The order is retouched, too small, added by hand, so {1, 1, 0} means one face retouched
        // and one too small.
        RetouchFaceCounts counts;
        QStringList words;
    } cases[] = {
        {"only a small face", 1, {listed[0]}, {0, 1, 0}, {"too small", "off"}},
        {"one of two too small", 2, {listed[0], listed[1]}, {1, 1, 0}, {"1 face", "too small"}},
        {"a face added by hand", 2, listed, {1, 1, 1}, {"too small", "added by hand", "(1 here)"}},
    };
    // The same panel takes each set of counts in turn, so each notice has to replace the one
    // before.
    RetouchingWidget panel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RetouchFaceCounts counts =
            RetouchingWidget::countFaces(c.meshFaces, mesh.data(), w, h, c.listed);
        EXPECT_EQ(counts, c.counts);
        panel.setFaceCounts(counts);
        EXPECT_FALSE(panel.noticeLabel()->isHidden());
        for (const QString& word : c.words)
            EXPECT_TRUE(panel.notice().contains(word)) << panel.notice().toStdString();
    }
    // The offset skips the small face, so the count sees just the second one, whose 201 pixels are
    // enough.
    const RetouchFaceCounts big =
        RetouchingWidget::countFaces(1, mesh.data() + 478 * 3, w, h, {listed[1]});
    EXPECT_EQ(big, (RetouchFaceCounts{1, 0, 0}));
    panel.setFaceCounts(big);
    // With every face retouched there is nothing to name. The earlier notice has to disappear,
    // both the label and its text.
    EXPECT_TRUE(panel.noticeLabel()->isHidden());
    EXPECT_TRUE(panel.notice().isEmpty());
    // No mesh at all (not found yet, or no photograph): only faces added by hand are named.
    EXPECT_EQ(RetouchingWidget::countFaces(0, nullptr, w, h, {listed[2]}),
              (RetouchFaceCounts{0, 0, 1}));
}

// The notice names the road that acts in the words of the switch as it stands: with Retouching
// 2.0 on it asks to switch it off, with it off it says the face tools retouch those faces; a
// toggle of the switch and a read of a layer both reword it.
TEST(RetouchingSwitch, TheNoticeMatchesTheSwitchState) {
    RetouchingWidget panel;
    // Covers a small face alone, small faces beside a retouched one, one added by hand, and both
    // reasons together.
    const RetouchFaceCounts cases[] = {{0, 1, 0}, {1, 2, 0}, {1, 0, 1}, {0, 1, 3}};
    for (const RetouchFaceCounts& counts : cases) {
        // The counts are given once per case and not again after a toggle, so a changed wording
        // must come from the panel reacting to its switch.
        panel.setFaceCounts(counts);
        for (bool on : {true, false, true}) {
            SCOPED_TRACE(testing::Message() << counts.retouched << "/" << counts.tooSmall << "/"
                                            << counts.byHand << " on=" << on);
            // The switch is moved only when it differs from what is wanted, since a click would
            // otherwise turn it away. Going on uses a click and going off uses a read, so both
            // ways of changing it are covered.
            if (on != panel.isToolEnabled()) {
                if (on) {
                    panel.form()->toolHeaderWidget->getEnablerButton()->click();
                } else {
                    LMVParams s = layer();
                    s.bComplexionAdjustment = false;
                    roundTrip(panel, s);
                }
            }
            ASSERT_EQ(panel.isToolEnabled(), on);
            const QString text = panel.notice();
            EXPECT_FALSE(panel.noticeLabel()->isHidden());
            // The two phrases exclude each other: one must be there exactly when the switch is on,
            // the other exactly when it is off.
            EXPECT_EQ(text.contains("Switch Retouching 2.0 off"), on) << text.toStdString();
            EXPECT_EQ(text.contains("off, as now"), !on) << text.toStdString();
            EXPECT_EQ(text.contains("added by hand"), counts.byHand > 0) << text.toStdString();
        }
    }
}

// Which controls the chosen engine offers, per panel and switch state, with the row checked.
TEST(RetouchingSwitch, AvailabilityMatrix) {
    FaceWidget face;
    EyesWidget eyes;
    SkinWidget skin;
    LMVParams s = layer();
    // Every group is on, and so are the rows being checked, so a control found disabled in the
    // loop can only be disabled by the engine.
    s.bGroupFace = s.bGroupEyes = s.bGroupSkin = true;
    s.fbFaceSlimOn = s.fbLipSharpOn = s.fbDepthVolumeOn = s.fbTeethOn = true;
    s.fbCatchlightOn = s.fbEyeEnhanceOn = s.fbSmoothOn = true;
    const QString notCompatible = "Not compatible with Retouching 2.0";
    const QString onlyThere = "Available in Retouching 2.0";
    // Each state comes twice, so enabling and tool tips must also be restored and not just set
    // once.
    for (bool on : {true, false, true, false}) {
        s.bComplexionAdjustment = on;
        // The panels are not connected to each other; each takes the engine's state from the layer
        // it reads, so all three have to read it.
        const LMVParams outFace = roundTrip(face, s);
        roundTrip(eyes, s);
        roundTrip(skin, s);
        const Ui::FaceWidgetForm& f = *face.form();
        struct Row {
            // One control with its expected state and tool tip under each engine. An empty tip is
            // expected wherever the control is available, so a tip left from the other state
            // fails.
            QWidget* widget;
            bool enabledWhenOn, enabledWhenOff;
            QString tipWhenOn, tipWhenOff;
        };
        const std::vector<Row> rows = {
            {f.contouringCheckBox, false, true, notCompatible, ""},
            {f.contouringSlider, false, true, notCompatible, ""},
            {f.sharpeningLabel, false, true, notCompatible, ""},
            {f.sharpeningTypeComboBox, false, true, notCompatible, ""},
            {f.depthAndVolumeCheckBox, true, false, "", onlyThere},
            {f.depthAndVolumeSpinBox, true, false, "", onlyThere},
            {f.whiteningSlider, true, true, "", ""},
            {eyes.form()->catchlightsCheckBox, false, true, notCompatible, ""},
            {eyes.form()->catchlightsComboBox, false, true, notCompatible, ""},
            {eyes.form()->enhanceSlider, true, true, "", ""},
            {skin.form()->areaLabel, false, true, notCompatible, ""},
            {skin.form()->typeComboBox, false, true, notCompatible, ""},
            {skin.form()->smoothSlider, true, true, "", ""},
        };
        for (const Row& row : rows) {
            // isEnabled() also depends on the parents, which is why the groups have to be on.
            EXPECT_EQ(row.widget->isEnabled(), on ? row.enabledWhenOn : row.enabledWhenOff)
                << row.widget->objectName().toStdString() << " on=" << on;
            EXPECT_EQ(row.widget->toolTip(), on ? row.tipWhenOn : row.tipWhenOff)
                << row.widget->objectName().toStdString() << " on=" << on;
        }
        // Unavailable rows keep their check boxes and still write them.
        EXPECT_TRUE(f.contouringCheckBox->isChecked());
        EXPECT_TRUE(outFace.fbFaceSlimOn && outFace.fbDepthVolumeOn);
    }
    // Off, an unchecked row's values are disabled though the row is available.
    s.bComplexionAdjustment = false;
    s.fbSmoothOn = false;
    roundTrip(skin, s);
    // The label follows the engine alone, while the drop-down also needs its row to be checked.
    EXPECT_TRUE(skin.form()->areaLabel->isEnabled());
    EXPECT_FALSE(skin.form()->areaComboBox->isEnabled());
}

// How each kind of source reports: reads never, toggles and choices at once with false, value
// controls after the event with their moving flag, once per user change.
TEST(FacePanels, ChangeReporting) {
    SkinWidget panel;
    const Ui::SkinWidgetForm& ui = *panel.form();
    QSignalSpy changed(&panel, &SkinWidget::changed);
    LMVParams s = layer();
    s.bGroupSkin = true;
    s.fbSmoothOn = true;
    // Type 2 is read so that choosing entry 0 below is a real change; choosing the current entry
    // would emit nothing.
    s.fbSmoothType = 2;
    QLMVParams in(1);
    in.params[0] = s;
    panel.readParams(&in);
    // Value controls report through the event loop, so it has to run before the absence of reports
    // counts.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(panel.signalsBlocked());

    ui.typeComboBox->setCurrentIndex(0);
    // Checked without running the event loop, so the choice must have reported directly.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed.takeFirst().at(0).toBool());
    ui.blemishCheckBox->click();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed.takeFirst().at(0).toBool());

    // Emits the slider's own signal as a drag step would, with true for "still moving".
    emit ui.smoothSlider->valueChanged(70, true);
    EXPECT_EQ(changed.count(), 0);  // queued
    QCoreApplication::processEvents();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.takeFirst().at(0).toBool());
    EXPECT_EQ(ui.smoothSpinBox->value(), 70);  // followed silently

    // A double-click on the shine slider restores 50 and reports one finished change.
    ui.shineCheckBox->setChecked(true);
    // Drops the report of the check box so that it cannot be taken for the slider's.
    changed.clear();
    // Moves the slider away from 50 first, so that ending at 50 shows the reset.
    ui.shineSlider->setValue(10);
    // A known size keeps the click at (5, 10) inside the slider and close to its left end, so 50
    // cannot come from a jump to the clicked place.
    ui.shineSlider->resize(136, 20);
    QTest::mouseDClick(ui.shineSlider, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.shineSlider->value(), 50);
    EXPECT_EQ(ui.shineSpinBox->value(), 50);
    // At least one, not exactly one: setting the value and the presses within a double-click may
    // report as well. What counts is that the last report is a finished change.
    ASSERT_GE(changed.count(), 1);
    EXPECT_FALSE(changed.last().at(0).toBool());
}

// The panel is new and has read no layer, so its group and rows are off. The release has to switch
// on both the tool and the smoothing row, after which the control it landed on is usable.
TEST(FacePanels, ReleaseOnADisabledControlSwitchesItsRowOn) {
    SkinWidget panel;
    panel.resize(305, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const Ui::SkinWidgetForm& ui = *panel.form();
    // Opens the tool body that holds the drop-down.
    ui.toolHeaderWidget->getShowButton()->setChecked(true);
    ASSERT_FALSE(ui.typeComboBox->isEnabled());
    QTest::mouseRelease(ui.typeComboBox, Qt::LeftButton);
    EXPECT_TRUE(panel.isToolEnabled());
    EXPECT_TRUE(ui.smoothCheckBox->isChecked());
    EXPECT_TRUE(ui.typeComboBox->isEnabled());
}

TEST(FacePanels, OpenStatesLiveInTheirSettingsWithTheirKeys) {
    struct Case {
        const char* key;
        // A function and not a finished panel, because the setting has to be stored before the
        // panel is constructed.
        std::function<GenericToolWidget*()> make;
        const char* shortcut;
    };
    const std::vector<Case> cases = {
        {"ShowFaceTool", [] { return new FaceWidget; }, "F"},
        {"ShowEyesTool", [] { return new EyesWidget; }, "E"},
        {"ShowSkinTool", [] { return new SkinWidget; }, "S"},
        {"ShowRetouchingTool", [] { return new RetouchingWidget; }, ""},
    };
    for (const Case& c : cases) {
        // Each panel has its own key and reads it when it is built, so this must come before
        // make().
        QSettings().setValue(c.key, true);
        std::unique_ptr<GenericToolWidget> panel(c.make());
        EXPECT_TRUE(panel->isToolOpen()) << c.key;
        // Retouching 2.0 has its action too, with an empty key sequence, so the index below is
        // valid in every case.
        ASSERT_EQ(panel->actions().size(), 1);
        EXPECT_EQ(panel->actions()[0]->shortcut().toString(), c.shortcut);
        EXPECT_EQ(panel->actions()[0]->shortcutContext(), Qt::WindowShortcut);
        // The panel started open, so one trigger closes it, and the new state must be in the
        // settings at once.
        panel->actions()[0]->trigger();
        EXPECT_FALSE(QSettings().value(c.key).toBool()) << c.key;
        EXPECT_EQ(panel->width(), 305);
    }
}
