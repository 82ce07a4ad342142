// The skin tone panel over a real loaded photograph: automatic and manual skin tone with the
// library's strengths, the bias buttons, the infrared scale, and the AI rows by preset version.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "../view/view_support.h"
#include "CategoryBroadcaster.h"
#include "Preset.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SkinToolWidget.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "ToolHeaderWidget.h"
#include "round_trip.h"
#include "ui_SkinToolWidget.h"

namespace {

// Both fields start at zero, so a lookup that leaves them untouched compares as no strength at
// all.
struct Strengths {
    int lut = 0, exposure = 0;
};

// Asks the library itself, through a short-lived platform created without precalculation, so the
// tests compare the panel with the library's current table and not with numbers copied into this
// file.
Strengths libraryStrengths(int type) {
    Strengths s;
    QLMVPlatform platform(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
    platform.GetAutoSkintoneParameters(type, &s.lut, &s.exposure);
    return s;
}

// Each test gets a newly loaded photograph with a detected class and a new panel. Members are
// destroyed in reverse order, so the panel goes before the image and the photo loader it was used
// with.
struct SkinTone : testing::Test {
    void SetUp() override {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(200, 150, 120));
        image = photos.load(picture);
        // A failed assertion here ends the set-up and makes the framework skip the test body, so
        // no test runs with a null panel.
        ASSERT_TRUE(image) << "the photograph did not load";
        LMVAIDetection detection{};
        // No test stores type 4 or moves the slider to it, so a 4 on the slider or in a written
        // layer can be traced to the detection.
        detection.skintoneType = 4;
        detection.valid = 1;
        image->setDetectedClass(detection);
        panel.reset(new SkinToolWidget);
        panel->imageChanged(image);
        panel->enableDevParams(true);
    }
    LMVParams roundTrip(const LMVParams& stored, const LMVParams* target = nullptr) {
        // The namespace is needed: an unqualified call would find this member first, not the
        // shared helper.
        return facetools_test::roundTrip(*panel, stored, target);
    }
    Ui::SkinToolWidgetForm& ui() { return *panel->form(); }
    static LMVParams layer() { return facetools_test::layer(); }

    view_test::Photos photos;
    SharedLmvImage image;
    std::unique_ptr<SkinToolWidget> panel;
};

}  // namespace

TEST_F(SkinTone, TheLibraryHasStrengthsForTheTypes) {
    // The tests below compare against the table; it must not be all zero.
    const Strengths three = libraryStrengths(3);
    EXPECT_TRUE(three.lut != 0 || three.exposure != 0);
    // 12 is beyond the known types, and both strengths are expected to be zero for it.
    const Strengths outside = libraryStrengths(12);
    EXPECT_EQ(outside.lut, 0);
    EXPECT_EQ(outside.exposure, 0);
}

TEST_F(SkinTone, ManualTypeFromTheSliderWithTheLibraryStrengths) {
    LMVParams s = layer();
    s.bGroupSkintone = true;
    s.bSkintone = true;
    s.bSkintoneAuto = true;
    // Called only to load the panel in automatic mode; the returned layer is not needed. The spy
    // is created afterwards so that it counts nothing emitted during the read.
    roundTrip(s);
    ASSERT_TRUE(ui().SkinToneAutoOn->isChecked());
    QSignalSpy changed(panel.get(), &SkinToolWidget::changed);
    // The qualified name calls the base slider's setter, whatever the slider's own class declares
    // under that name. The move alone must switch to manual, fetch the strengths of type 3 and
    // emit one change.
    ui().skin_tone_slider->QSlider::setValue(3);
    EXPECT_TRUE(ui().SkinToneAutoOff->isChecked());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    const Strengths three = libraryStrengths(3);
    EXPECT_EQ(ui().lutStrengthSpinBox->value(), three.lut);
    EXPECT_EQ(ui().skinExposureSlider->value(), three.exposure);
    EXPECT_EQ(ui().detectedSkinToneLabel->text(), "Pale (Light)");
    QLMVParams out(1);
    panel->fillParams(&out);
    EXPECT_FALSE(out.params[0].bSkintoneAuto);
    EXPECT_EQ(out.params[0].iSkintoneType, 3);
    EXPECT_EQ(out.params[0].iSkintoneStrengthLut, three.lut);
    EXPECT_EQ(out.params[0].iSkintoneStrengthExposure, three.exposure);
}

// In manual mode -1 and 0 both sit at position 0 and are written as -1, while 11 is cut to the
// last position, 10.
TEST_F(SkinTone, TypesAndPositions) {
    LMVParams s = layer();
    s.bSkintone = true;
    s.bSkintoneAuto = false;
    struct Case {
        int stored, position, written;
        const char* name;
    };
    for (const Case& c : {Case{-1, 0, -1, "none"}, Case{0, 0, -1, "none"},
                          Case{11, 10, 10, "Dark (Medium)"}, Case{5, 5, 5, "Light"}}) {
        s.iSkintoneType = c.stored;
        // These strengths must come back as stored: reading a manual layer does not replace them
        // with the library's values for its type.
        s.iSkintoneStrengthLut = 40, s.iSkintoneStrengthExposure = -7;
        const LMVParams out = roundTrip(s);
        EXPECT_EQ(ui().skin_tone_slider->value(), c.position) << c.stored;
        EXPECT_EQ(ui().detectedSkinToneLabel->text(), c.name) << c.stored;
        EXPECT_EQ(out.iSkintoneType, c.written) << c.stored;
        EXPECT_EQ(out.iSkintoneStrengthLut, 40);
        EXPECT_EQ(out.iSkintoneStrengthExposure, -7);
    }
}

TEST_F(SkinTone, AutomaticModeShowsAndWritesTheDetectedClassOnly) {
    LMVParams s = layer();
    s.bSkintone = true;
    s.bSkintoneAuto = true;
    s.iSkintoneType = 9;
    s.iSkintoneStrengthLut = 33, s.iSkintoneStrengthExposure = 11;
    // The stored layer is also the target, so 33 and 11 in the result show that filling left the
    // strength fields alone, although the panel displays the library's strengths for type 4. Only
    // the type changes, from 9 to 4.
    const LMVParams out = roundTrip(s, &s);
    EXPECT_EQ(ui().skin_tone_slider->value(), 4);
    const Strengths four = libraryStrengths(4);
    EXPECT_EQ(ui().lutStrengthSlider->value(), four.lut);
    EXPECT_EQ(ui().skinExposureSpinBox->value(), four.exposure);
    EXPECT_TRUE(out.bSkintoneAuto);
    EXPECT_EQ(out.iSkintoneType, 4);
    EXPECT_EQ(out.iSkintoneStrengthLut, 33);
    EXPECT_EQ(out.iSkintoneStrengthExposure, 11);

    // An image that is not loaded yet never lends its class: the stored type stays.
    panel->imageChanged(SharedLmvImage(new LmvImage(QStringLiteral("/nowhere/else.jpg"))));
    const LMVParams other = roundTrip(s, &s);
    EXPECT_EQ(other.iSkintoneType, 9);
}

TEST_F(SkinTone, SwitchedOffRowsKeepTheirFieldsAndOutOfRangeValuesClamp) {
    LMVParams target = layer();
    target.iSkintoneType = 7, target.iSkintoneAutoStrength = 12, target.bSkintoneAuto = true;
    target.skinDepth = 44, target.skinDepthBias = 3, target.skinToneScale = 0.3f;
    LMVParams off = layer();
    off.bSkintone = off.skinDepthOn = off.skinToneCorrectionOn = false;
    // The stored layer contributes just the cleared switches; each value checked below is the
    // target's own and has to survive the fill.
    LMVParams out = roundTrip(off, &target);
    EXPECT_FALSE(out.bSkintone || out.skinDepthOn || out.skinToneCorrectionOn);
    EXPECT_EQ(out.iSkintoneType, 7);
    EXPECT_EQ(out.iSkintoneAutoStrength, 12);
    EXPECT_TRUE(out.bSkintoneAuto);
    EXPECT_EQ(out.skinDepth, 44);
    EXPECT_EQ(out.skinDepthBias, 3);
    EXPECT_FLOAT_EQ(out.skinToneScale, 0.3f);

    LMVParams s = layer();
    // 150 and the strength of 140 are both above the limit of 100, so the panel shows and writes
    // 100 for each.
    s.bSkintone = true, s.bSkintoneAuto = false, s.iSkintoneAutoStrength = 150;
    s.iSkintoneStrengthLut = 140;
    out = roundTrip(s);
    EXPECT_EQ(ui().AiSkinToneSpinBox->value(), 100);
    EXPECT_EQ(out.iSkintoneAutoStrength, 100);
    EXPECT_EQ(ui().lutStrengthSpinBox->maximum(), 100);
    EXPECT_EQ(out.iSkintoneStrengthLut, 100);
}

TEST_F(SkinTone, BiasButtonsAndInfraredScale) {
    LMVParams s = layer();
    s.skinDepthOn = true, s.skinDepth = 120, s.skinToneCorrectionOn = true;
    // The order matters: 5 comes last, so it is the button still checked when the value 4 is read
    // below.
    for (int bias : {2, 3, 5}) {
        s.skinDepthBias = bias;
        EXPECT_EQ(roundTrip(s).skinDepthBias, bias);
    }
    // A value without a button leaves the buttons as they were (Auto from the last read).
    s.skinDepthBias = 4;
    EXPECT_EQ(roundTrip(s).skinDepthBias, 5);
    EXPECT_TRUE(ui().autoBiasButton->isChecked());
    EXPECT_EQ(ui().skinDepthSpinBox->value(), 120);
    // The slider stops at 100 while the spin box beside it keeps the full 120.
    EXPECT_EQ(ui().skinDepthBiasSlider->value(), 100);

    // The scale reads back rounded: 0.29 is stored as a float just under it.
    struct Case {
        float stored;
        int shown;
    };
    // In double arithmetic 0.29f times 100 is about 28.9999992, which a plain cast to int would
    // cut to 28 instead of 29. The last case, 1.2, goes past the slider's end and is still written
    // back whole.
    for (const Case& c : {Case{0.5f, 50}, Case{0.29f, 29}, Case{0.57f, 57}, Case{1.2f, 120}}) {
        s.skinToneScale = c.stored;
        const LMVParams out = roundTrip(s);
        EXPECT_EQ(ui().infraredSpinBox->value(), c.shown) << c.stored;
        EXPECT_FLOAT_EQ(out.skinToneScale, c.shown / 100.0f);
    }
    EXPECT_EQ(ui().infraredSlider->value(), 100);
}

// This panel never receives an image, so reading must not enable the tool and filling must leave
// the target alone; 13 is a marker that would be lost if the depth were written.
TEST_F(SkinTone, NothingHappensBeforeTheFirstImage) {
    SkinToolWidget fresh;
    LMVParams s = layer();
    s.bGroupSkintone = true;
    QLMVParams in(1);
    in.params[0] = s;
    fresh.readParams(&in);
    EXPECT_FALSE(fresh.isToolEnabled());
    QLMVParams out(1);
    out.params[0].skinDepth = 13;
    fresh.fillParams(&out);
    EXPECT_EQ(out.params[0].skinDepth, 13);
    EXPECT_FALSE(out.params[0].bGroupSkintone);
    // The skin tone slider starts enabled with its check box unchecked.
    EXPECT_TRUE(fresh.form()->skin_tone_slider->isEnabledTo(fresh.form()->groupBox));
    EXPECT_FALSE(fresh.form()->AiSkinToneCheckBox->isChecked());
}

TEST_F(SkinTone, AiRowsFollowThePresetVersion) {
    auto preset = QSharedPointer<Preset>::create();
    // The order crosses version 6 at every step, so the rows must go hidden, shown, hidden, shown,
    // and a panel that ignored a change would fail.
    for (int version : {5, 6, 4, 7}) {
        preset->version = version;
        CategoryBroadcaster::instance()->setCurrentImagePresets(preset, nullptr);
        // The panel is never shown here, so isVisible() would be false for every version;
        // isHidden() tells whether the row itself was hidden.
        EXPECT_EQ(ui().skin_tone_slider->isHidden(), version < 6) << version;
        EXPECT_EQ(ui().AiSkinToneCheckBox->isHidden(), version < 6) << version;
    }
    // The broadcaster is one shared instance, so the preset is withdrawn before the test ends.
    // Without a preset the rows stay shown.
    CategoryBroadcaster::instance()->setCurrentImagePresets(nullptr, nullptr);
    EXPECT_FALSE(ui().skin_tone_slider->isHidden());
}

TEST_F(SkinTone, DeveloperStrengthEditsSwitchToManual) {
    LMVParams s = layer();
    s.bSkintone = true, s.bSkintoneAuto = true;
    roundTrip(s);
    QSignalSpy changed(panel.get(), &SkinToolWidget::changed);
    // Emits the signal directly, so the handlers run although the box's own value is not changed.
    emit ui().lutStrengthSpinBox->valueChanged(20, true);
    EXPECT_TRUE(ui().SkinToneAutoOff->isChecked());
    EXPECT_EQ(changed.count(), 1);
    // Runs the event loop once to deliver the queued second notification; before this only the
    // immediate one has been counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 2);  // once at once, once queued
    EXPECT_TRUE(changed.at(1).at(0).toBool());
}
