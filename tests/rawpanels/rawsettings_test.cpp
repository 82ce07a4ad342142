// The RAW settings panel of the RAW editor: the white-balance mapping, the remembered custom
// pair, one report per edit, the reset, the properties and records, the R key, and records of
// a real DNG read and filled back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <functional>

#include "Environment.h"
#include "LMVRawEngine.h"
#include "QLMVPlatform.h"
#include "RAWAdjustmentsWidget.h"
#include "RAWWidget.h"
#include "imageread_fixtures.h"
#include "raw_development.h"

namespace {

// The panel shown for a supported image, with typed access to its controls.
class Panel {
public:
    explicit Panel(bool supported = true) {
        panel.show();
        // Without support the panel stays exactly as built, which the tests of the starting state
        // rely on.
        if (supported) panel.setRawProperties(true, "Kestrum Test Camera", "Wide 24mm");
    }
    template <typename T>
    T* get(const char* name) {
        T* found = panel.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QRadioButton* master() { return get<QRadioButton>("RawRadioButton"); }
    QFrame* body() { return get<QFrame>("groupBox"); }
    QComboBox* list() { return get<QComboBox>("RawWBComboBox"); }
    QCheckBox* box(const char* name) { return get<QCheckBox>(name); }
    QSlider* slider(const char* name) { return get<QSlider>(name); }
    QSpinBox* spin(const char* name) { return get<QSpinBox>(name); }
    QDoubleSpinBox* dspin(const char* name) { return get<QDoubleSpinBox>(name); }
    // Each call fills a fresh default record, so results taken at different moments do not share
    // data, and a field the panel does not write shows its default.
    QSharedPointer<LMVRAWParams> filled() {
        auto record = QLMVPlatform::defaultRawParams();
        panel.fillParamsRaw(record);
        return record;
    }
    // A user's slider edit: the base setter reports the value, as a drag's release does.
    void moveSlider(const char* name, int value) {
        // setValue is not virtual, so the type of the pointer decides which one runs. Calling
        // through the base class passes by any setValue that a derived slider declares for itself.
        static_cast<QAbstractSlider*>(slider(name))->setValue(value);
    }
    // A value entered in an integer spin box.
    void enter(const char* name, int value) { static_cast<QSpinBox*>(spin(name))->setValue(value); }

    RAWWidget panel;
};

// Tint comes before temperature, and both are plain integers: recordWith(129, 40, 3200) means tint
// 40 at 3200. The remaining fields keep their defaults.
QSharedPointer<LMVRAWParams> recordWith(int mode, int tint, int temperature) {
    auto record = QLMVPlatform::defaultRawParams();
    record->bWhiteBalance = true;
    record->iWhiteBalance = mode;
    record->iTint = tint;
    record->iTemperature = temperature;
    return record;
}

}  // namespace

TEST(RawSettings, StartsUnsupportedAndShownWithTheFormsValues) {
    QSettings().setValue("ShowRawTool", false);  // never read: the panel starts shown
    Panel p(false);
    EXPECT_FALSE(p.master()->isChecked());
    EXPECT_FALSE(p.body()->isEnabled());
    EXPECT_FALSE(p.body()->isHidden());
    EXPECT_TRUE(p.get<QToolButton>("showButton")->isChecked());
    EXPECT_TRUE(p.get<QLabel>("RawNotSupportedLabel")->isHidden());
    EXPECT_TRUE(p.get<QPushButton>("helpButton")->isHidden());
    const QStringList items = {"As Shot", "Incandescent", "Fluorescent", "Sunny",
                               "Cloudy",  "Shady",        "Flash",       "Custom"};
    // The order matters as much as the texts, because the tests below choose entries by index,
    // such as 4 for Cloudy and 7 for Custom, and the modes are mapped to these positions.
    ASSERT_EQ(p.list()->count(), items.size());
    for (int i = 0; i < items.size(); ++i) EXPECT_EQ(p.list()->itemText(i), items[i]);
    EXPECT_EQ(p.list()->currentIndex(), 0);
    EXPECT_EQ(p.spin("RawTempSpinBox")->value(), 5000);
    EXPECT_EQ(p.slider("RawTempSlider")->value(), 5000);
    EXPECT_EQ(p.spin("RawTintSpinBox")->value(), 0);
    EXPECT_TRUE(p.spin("RawTintSpinBox")->suffix().isEmpty());
    // The highlight slider keeps the default range while its spin box reaches 100.
    EXPECT_EQ(p.slider("RawHighlightsSlider")->maximum(), 99);
    EXPECT_EQ(p.spin("RawHighlightSpinBox")->maximum(), 100);
    // Without tracking, a drag moves only the slider's position; its value, and with it the
    // valueChanged signal, waits for the release.
    EXPECT_FALSE(p.slider("RawExposureSlider")->hasTracking());
    // The remembered custom pair starts from the default record.
    p.panel.setRawProperties(true, "c", "l");
    // No record has been read yet, so choosing Custom moves the temperature from the form's 5000
    // to the 6500 of the default record.
    p.list()->setCurrentIndex(7);
    EXPECT_EQ(p.spin("RawTintSpinBox")->value(), 0);
    EXPECT_EQ(p.spin("RawTempSpinBox")->value(), 6500);
    EXPECT_EQ(p.slider("RawTempSlider")->value(), 6500);
}

TEST(RawSettings, WhiteBalanceModesMapToTheListAndBack) {
    const struct {
        // Modes 0 to 6 are their own list positions. From 7 upwards they all show Custom and are
        // written as 129, so 100 is read as index 7 and comes back as 129. A mode of -1 selects
        // nothing and is written as 0.
        int mode, index, written;
    } cases[] = {{0, 0, 0},     {1, 1, 1},     {2, 2, 2},   {3, 3, 3},     {4, 4, 4},
                 {5, 5, 5},     {6, 6, 6},     {7, 7, 129}, {100, 7, 129}, {128, 7, 129},
                 {129, 7, 129}, {200, 7, 129}, {-1, -1, 0}};
    Panel p;
    for (const auto& c : cases) {
        // One panel serves all the cases, so each starts from the selection of the one before: the
        // -1 case has to clear the Custom entry that 200 left.
        p.panel.readParamsRaw(recordWith(c.mode, 12, 4300));
        EXPECT_EQ(p.list()->currentIndex(), c.index) << c.mode;
        EXPECT_EQ(p.panel.mapWBfromCombo(), c.written) << c.mode;
        EXPECT_EQ(p.filled()->iWhiteBalance, c.written) << c.mode;
    }
    // Nothing selected after reading no record: As Shot is written.
    p.panel.readParamsRaw({});
    EXPECT_EQ(p.list()->currentIndex(), -1);
    EXPECT_EQ(p.filled()->iWhiteBalance, 0);
}

TEST(RawSettings, ACustomRecordKeepsItsOwnPairAndTheEditedPairIsRemembered) {
    Panel p;
    // The user sets a custom pair on one photograph.
    p.panel.readParamsRaw(recordWith(3, 5, 5500));
    QSignalSpy changed(&p.panel, &RAWWidget::changed);
    // Moving the tint away from a preset also switches the list to Custom. That second change
    // belongs to the same edit and must not add a report of its own.
    p.moveSlider("RawTintSlider", -20);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(p.list()->currentIndex(), 7);
    EXPECT_EQ(p.spin("RawTintSpinBox")->value(), -20);
    p.enter("RawTempSpinBox", 3900);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(p.slider("RawTempSlider")->value(), 3900);

    // Another photograph's custom record shows and keeps its own pair...
    p.panel.readParamsRaw(recordWith(129, 40, 3200));
    // The remembered pair was -20 and 3900 at this point. A custom record must win over it, or
    // opening a photograph would replace its stored white balance with that of another.
    EXPECT_EQ(p.spin("RawTintSpinBox")->value(), 40);
    EXPECT_EQ(p.slider("RawTintSlider")->value(), 40);
    EXPECT_EQ(p.spin("RawTempSpinBox")->value(), 3200);
    auto written = p.filled();
    EXPECT_EQ(written->iWhiteBalance, 129);
    EXPECT_EQ(written->iTint, 40);
    EXPECT_EQ(written->iTemperature, 3200);
    EXPECT_EQ(changed.count(), 2);

    // ...which then is the pair that choosing Custom brings back on a third one.
    p.panel.readParamsRaw(recordWith(0, 0, 6500));
    // The As Shot record read just before shows 0 and 6500 but leaves the remembered pair alone,
    // so Custom still finds 40 and 3200. Choosing it is a user edit and is reported once.
    p.list()->setCurrentIndex(7);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(p.spin("RawTintSpinBox")->value(), 40);
    EXPECT_EQ(p.spin("RawTempSpinBox")->value(), 3200);

    // Without a custom edit in between, the pair edited by the user comes back.
    Panel q;
    q.panel.readParamsRaw(recordWith(1, 0, 6500));
    // The edit turns Fluorescent or any other preset into Custom, here from Incandescent, and 4100
    // is remembered. The next record shows 6500, so getting 4100 back proves that it came from
    // memory and not from the controls.
    q.moveSlider("RawTempSlider", 4100);
    q.panel.readParamsRaw(recordWith(2, 0, 6500));
    q.list()->setCurrentIndex(7);
    EXPECT_EQ(q.spin("RawTempSpinBox")->value(), 4100);
}

TEST(RawSettings, EachUserEditIsOneChange) {
    const struct {
        const char* what;
        // The edit receives its panel as an argument, so the table can be built before any panel
        // exists and each row runs on a new one.
        std::function<void(Panel&)> edit;
    } edits[] = {
        {"exposure slider", [](Panel& p) { p.moveSlider("RawExposureSlider", 120); }},
        {"exposure typed", [](Panel& p) { p.dspin("RawExposureDoubleSpinBox")->setValue(-0.7); }},
        {"fill slider", [](Panel& p) { p.moveSlider("RawFillSlider", 20); }},
        {"fill typed", [](Panel& p) { p.dspin("RawFillDoubleSpinBox")->setValue(1.2); }},
        {"highlight slider", [](Panel& p) { p.moveSlider("RawHighlightsSlider", 30); }},
        {"highlight typed", [](Panel& p) { p.enter("RawHighlightSpinBox", 100); }},
        {"tint slider", [](Panel& p) { p.moveSlider("RawTintSlider", 15); }},
        {"tint typed", [](Panel& p) { p.enter("RawTintSpinBox", -15); }},
        {"temperature slider", [](Panel& p) { p.moveSlider("RawTempSlider", 7000); }},
        {"white balance chosen", [](Panel& p) { p.list()->setCurrentIndex(4); }},
        {"custom chosen", [](Panel& p) { p.list()->setCurrentIndex(7); }},
        {"exposure switch", [](Panel& p) { p.box("RawExposureCheckBox")->toggle(); }},
        {"white-balance switch", [](Panel& p) { p.box("RawWBCheckBox")->toggle(); }},
        {"lens switch", [](Panel& p) { p.box("RawLensCheckBox")->toggle(); }},
        {"master switch", [](Panel& p) { p.master()->toggle(); }},
    };
    for (const auto& e : edits) {
        Panel p;
        // Starting from a preset makes both list rows real changes, and forces the tint and
        // temperature rows to switch the list to Custom as well. The spy is created after the
        // read, so it counts the edit alone.
        p.panel.readParamsRaw(recordWith(2, 0, 6500));
        QSignalSpy changed(&p.panel, &RAWWidget::changed);
        e.edit(p);
        // A slider and its box set each other, and some edits also move the list; a count of 2
        // would mean that such an echo was reported too.
        EXPECT_EQ(changed.count(), 1) << e.what;
    }
}

TEST(RawSettings, SlidersAndSpinBoxesFollowEachOther) {
    Panel p;
    auto record = QLMVPlatform::defaultRawParams();
    record->fExposure = 1.5f;
    p.panel.readParamsRaw(record);
    EXPECT_EQ(p.dspin("RawExposureDoubleSpinBox")->text(), "1.50");
    // The exposure slider counts hundredths, so 1.5 stands at 150.
    EXPECT_EQ(p.slider("RawExposureSlider")->value(), 150);

    p.moveSlider("RawFillSlider", 20);
    // The fill slider has 40 steps to one unit of fill light: 20 / 40 = 0.5.
    EXPECT_DOUBLE_EQ(p.filled()->dFillLight, 0.5);
    // The one-decimal fill box rounds and the slider follows the rounded value.
    p.dspin("RawFillDoubleSpinBox")->setValue(0.74);
    // The box turns 0.74 into 0.7, and 0.7 * 40 = 28. Taken from the unrounded value, the slider
    // would stand near 29.6 and disagree with the number shown.
    EXPECT_EQ(p.slider("RawFillSlider")->value(), 28);

    p.enter("RawHighlightSpinBox", 100);
    // The slider stops at its maximum of 99, but that must not travel back into the box, or an
    // entered 100 could never reach the record.
    EXPECT_EQ(p.slider("RawHighlightsSlider")->value(), 99);
    EXPECT_EQ(p.filled()->iHighlights, 100);

    // Hundredths whose binary form lies just below (0.29, 1.15, 2.55) keep their position.
    for (int position : {29, 115, 255, -255, -116}) {
        // 0.29 * 100 comes out just under 29 in binary, so cutting off the fraction would move the
        // handle to 28. The value has to be rounded, and the negative positions check this below
        // zero too.
        p.moveSlider("RawExposureSlider", position);
        EXPECT_EQ(p.slider("RawExposureSlider")->value(), position);
        EXPECT_FLOAT_EQ(p.filled()->fExposure, position / 100.f);
    }
    // The same rounding is needed on the way in from a record, where the float 0.29f is also
    // slightly less than 0.29.
    record->fExposure = 0.29f;
    p.panel.readParamsRaw(record);
    EXPECT_EQ(p.slider("RawExposureSlider")->value(), 29);
}

// A drag of the mouse on a slider: press on the handle's centre, move by dx in steps, and
// release there. Gives the position the handle showed just before the release.
int dragHandle(QSlider* slider, int dx) {
    // The slider's own initStyleOption is protected, so the option is filled by hand. It must
    // match the slider's range, position and orientation, because the style works out the handle's
    // place from them.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.subControls = QStyle::SC_All;
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    // Pressing on the handle itself starts a drag; a press on the groove would be handled as a
    // page step or a jump, depending on the style.
    const QPoint start =
        slider->style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
            .center();
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, start);
    const int steps = 5;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps the steps even and makes the last one land exactly on
        // dx: 30 gives 6, 12, 18, 24 and 30.
        const QPoint at = start + QPoint(dx * i / steps, 0);
        // A move event names no button as its cause, while the held left button is passed in the
        // button state. Without that state the slider would not take the move as part of a drag.
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &move);
    }
    // Read from sliderPosition and before the release, since value does not follow the handle
    // during a drag when tracking is off.
    const int shown = slider->sliderPosition();
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, start + QPoint(dx, 0));
    return shown;
}

TEST(RawSettings, ADragEndsWhereTheHandleIsLetGoInBothDirections) {
    using Read = std::function<double(const LMVRAWParams&)>;
    // The readers turn a record field back into slider steps so that it can be compared with the
    // handle: exposure times 100, fill light times 40, the others as they are.
    const Read exposure = [](const LMVRAWParams& r) { return r.fExposure * 100.0; };
    const Read highlights = [](const LMVRAWParams& r) { return double(r.iHighlights); };
    const Read fill = [](const LMVRAWParams& r) { return r.dFillLight * 40; };
    const Read temperature = [](const LMVRAWParams& r) { return double(r.iTemperature); };
    const Read tint = [](const LMVRAWParams& r) { return double(r.iTint); };
    const struct {
        const char* slider;
        float exposure;
        int highlights;
        double fill;
        int temperature;
        int tint;
        int dx;
        Read read;
        // Half of what one step of the box is worth: the fill box moves by 0.1, which is 4 slider
        // steps, so rounding shifts the handle by at most 2. Exposure moves by 0.01, one step,
        // hence 0.5. Whole-number boxes need no allowance.
        double tolerance;  // the spin box's resolution in slider steps
    } cases[] = {
        {"RawExposureSlider", 0, 0, 0, 5000, 0, 30, exposure, 0.5},
        {"RawExposureSlider", -2.39f, 0, 0, 5000, 0, 200, exposure, 0.5},
        {"RawExposureSlider", 1.0f, 0, 0, 5000, 0, -30, exposure, 0.5},
        {"RawHighlightsSlider", 0, 10, 0, 5000, 0, 30, highlights, 0},
        {"RawHighlightsSlider", 0, 70, 0, 5000, 0, -30, highlights, 0},
        {"RawFillSlider", 0, 0, 0, 5000, 0, 40, fill, 2},
        {"RawFillSlider", 0, 0, 2.0, 5000, 0, -30, fill, 2},
        {"RawTempSlider", 0, 0, 0, 5000, 0, 25, temperature, 0},
        {"RawTempSlider", 0, 0, 0, 8000, 0, -25, temperature, 0},
        {"RawTintSlider", 0, 0, 0, 5000, 0, 20, tint, 0},
        {"RawTintSlider", 0, 0, 0, 5000, 40, -20, tint, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.slider) + (c.dx > 0 ? " right" : " left"));
        Panel p;
        auto record = recordWith(RAWWidget::kCustomWhiteBalance, c.tint, c.temperature);
        // A correction that is switched off disables its slider, and a disabled slider takes no
        // mouse input, so the three are switched on whichever slider is dragged.
        record->bExposure = record->bHighlights = record->bFillLight = true;
        record->fExposure = c.exposure;
        record->iHighlights = c.highlights;
        record->dFillLight = c.fill;
        p.panel.readParamsRaw(record);
        QSlider* slider = p.slider(c.slider);
        ASSERT_TRUE(slider->isEnabled());
        const int before = slider->value();
        QSignalSpy changed(&p.panel, &RAWWidget::changed);
        const int shown = dragHandle(slider, c.dx);
        // The product is positive only if the handle moved in the direction of dx; it is 0 when
        // the handle did not move at all.
        EXPECT_GT((shown - before) * c.dx, 0) << "the handle follows the pointer";
        EXPECT_NEAR(slider->value(), shown, c.tolerance) << "from " << before;
        // The small extra allows for float fields such as -2.39f, which are not exact once
        // multiplied by 100.
        EXPECT_NEAR(c.read(*p.filled()), shown, c.tolerance + 1e-3) << "from " << before;
        EXPECT_GE(changed.count(), 1);
    }
}

TEST(RawSettings, ResetRestoresTheCorrectionsAndKeepsTheSwitches) {
    Panel p;
    auto record = recordWith(3, 30, 4000);
    // The corrections are switched off and given values other than neutral, so the reset has to
    // change each of them. The count of reports below depends on that: two boxes, four switches,
    // the list and the closing report make 8.
    record->bExposure = false;
    record->fExposure = 1.f;
    record->bHighlights = false;
    record->iHighlights = 50;
    record->bFillLight = false;
    record->dFillLight = 1.0;
    record->bLensCorrection = false;
    p.panel.readParamsRaw(record);
    QSignalSpy changed(&p.panel, &RAWWidget::changed);
    QTest::mouseClick(p.get<QPushButton>("resetRawButton"), Qt::LeftButton);
    // Exposure and fill boxes, the exposure, fill, highlight and lens switches, the list, and
    // the closing report; the silent highlight setters say nothing. One click, one reset.
    EXPECT_EQ(changed.count(), 8);
    auto written = p.filled();
    EXPECT_TRUE(written->bEnabled);
    EXPECT_TRUE(written->bExposure && written->bHighlights && written->bFillLight &&
                written->bLensCorrection);
    EXPECT_EQ(written->fExposure, 0.f);
    EXPECT_EQ(written->iHighlights, 0);
    EXPECT_EQ(written->dFillLight, 0.0);
    EXPECT_EQ(p.slider("RawExposureSlider")->value(), 0);
    EXPECT_EQ(p.slider("RawHighlightsSlider")->value(), 0);
    EXPECT_EQ(written->iWhiteBalance, 0);
    EXPECT_TRUE(written->bWhiteBalance);
    // Tint and temperature keep their values but stay disabled under the switched-on box...
    EXPECT_EQ(written->iTint, 30);
    EXPECT_EQ(written->iTemperature, 4000);
    EXPECT_FALSE(p.slider("RawTintSlider")->isEnabled());
    EXPECT_FALSE(p.spin("RawTempSpinBox")->isEnabled());
    EXPECT_TRUE(p.list()->isEnabled());
    // ...until the box is switched off and on again, or a record is read.
    p.box("RawWBCheckBox")->toggle();
    p.box("RawWBCheckBox")->toggle();
    // Switching the box on enables the pair again even though the list still says As Shot, so the
    // enabled state depends on what happened last and not on the selection alone.
    EXPECT_TRUE(p.slider("RawTintSlider")->isEnabled());
    QTest::mouseClick(p.get<QPushButton>("resetRawButton"), Qt::LeftButton);
    // The second reset has disabled the pair again, so this read alone must be what enables it.
    p.panel.readParamsRaw(record);
    EXPECT_TRUE(p.spin("RawTempSpinBox")->isEnabled());
}

TEST(RawSettings, PropertiesDecideWhatTheSwitchAndClicksDo) {
    Panel p(false);
    p.panel.setRawProperties(false, QString(), QString());
    QSignalSpy changed(&p.panel, &RAWWidget::changed);
    auto* exposureBox = p.box("RawExposureCheckBox");
    // Not supported: clicks on the disabled controls do nothing.
    QTest::mouseClick(exposureBox, Qt::LeftButton);
    EXPECT_FALSE(p.master()->isChecked());
    EXPECT_FALSE(exposureBox->isChecked());

    p.panel.setRawProperties(true, "Kestrum Test Camera", "Wide 24mm");
    EXPECT_TRUE(p.master()->isChecked());
    EXPECT_TRUE(p.body()->isEnabled());
    EXPECT_TRUE(p.get<QLabel>("RawNotSupportedLabel")->isHidden());
    EXPECT_FALSE(p.get<QPushButton>("resetRawButton")->isHidden());
    EXPECT_EQ(p.get<QLabel>("RawCameraLabel")->text(), "Kestrum Test Camera");
    EXPECT_EQ(p.get<QLabel>("RawLensLabel")->text(), "Wide 24mm\nnot in the lens database");
    // Neither the click on the unsupported panel nor the change of properties counts as an edit.
    EXPECT_EQ(changed.count(), 0);

    // Supported and switched off: a click on a disabled group box turns switch and box on.
    p.master()->setChecked(false);
    EXPECT_FALSE(p.body()->isEnabled());
    EXPECT_EQ(changed.count(), 1);
    // The same click did nothing at the start of the test; what differs now is that the image is
    // supported.
    QTest::mouseClick(exposureBox, Qt::LeftButton);
    EXPECT_TRUE(p.master()->isChecked());
    EXPECT_TRUE(exposureBox->isChecked());
    EXPECT_TRUE(p.body()->isEnabled());

    p.panel.setRawProperties(false, "x", "y");
    EXPECT_TRUE(p.master()->isChecked());  // kept
    EXPECT_FALSE(p.body()->isEnabled());
    EXPECT_FALSE(p.get<QLabel>("RawNotSupportedLabel")->isHidden());
    EXPECT_TRUE(p.get<QPushButton>("resetRawButton")->isHidden());
    // The names passed in were not empty, yet for an unsupported image they are dropped and not
    // shown.
    EXPECT_TRUE(p.get<QLabel>("RawCameraLabel")->text().isEmpty());
    EXPECT_TRUE(p.get<QLabel>("RawLensLabel")->text().isEmpty());
    // The click above may have sent more than one report, so the count is compared with a fresh
    // baseline and not with a fixed number.
    const int before = changed.count();
    p.master()->setChecked(false);  // the handler only acts for a supported image
    EXPECT_EQ(changed.count(), before);
}

TEST(RawSettings, RecordsAreShownAndWrittenWithoutReports) {
    Panel p;
    QSignalSpy changed(&p.panel, &RAWWidget::changed);
    // The record's own switch is not shown: a supported image is developed.
    auto off = QLMVPlatform::defaultRawParams();
    off->bEnabled = false;
    p.panel.readParamsRaw(off);
    EXPECT_TRUE(p.master()->isChecked());
    EXPECT_TRUE(p.filled()->bEnabled);

    auto record = recordWith(4, -35, 7200);
    record->bExposure = true;
    record->fExposure = -2.25f;
    record->bHighlights = false;
    record->iHighlights = 64;
    record->bFillLight = true;
    record->dFillLight = 1.7;
    record->bLensCorrection = false;
    record->dBlacks = 0.3;
    record->iSharpen = 9;
    p.panel.readParamsRaw(record);
    auto written = QLMVPlatform::defaultRawParams();
    // These two differ from the 0.3 and 9 in the record that was read. If the panel carried hidden
    // fields from one record to the other, they would turn up here.
    written->dBlacks = 0.7;
    written->iSharpen = 1;
    p.panel.fillParamsRaw(written);
    EXPECT_TRUE(written->bEnabled);
    EXPECT_EQ(written->bExposure, record->bExposure);
    EXPECT_EQ(written->fExposure, record->fExposure);
    EXPECT_EQ(written->bHighlights, record->bHighlights);
    // A correction that is switched off still keeps its value through reading and writing, so
    // switching it on later brings back 64 and not 0.
    EXPECT_EQ(written->iHighlights, record->iHighlights);
    EXPECT_EQ(written->bFillLight, record->bFillLight);
    EXPECT_DOUBLE_EQ(written->dFillLight, record->dFillLight);
    EXPECT_EQ(written->bWhiteBalance, record->bWhiteBalance);
    EXPECT_EQ(written->iWhiteBalance, 4);
    EXPECT_EQ(written->iTint, -35);
    EXPECT_EQ(written->iTemperature, 7200);
    EXPECT_EQ(written->bLensCorrection, false);
    // Fields the panel does not show are left alone.
    EXPECT_EQ(written->dBlacks, 0.7);
    EXPECT_EQ(written->iSharpen, 1);
    EXPECT_FALSE(p.slider("RawHighlightsSlider")->isEnabled());

    // After a new development the shown pair follows the record unless it is custom.
    p.panel.postApplyRaw(recordWith(3, 11, 5100));
    // The record has mode 3, but only the pair is taken from it: the list stays at 4, the entry
    // the user was shown.
    EXPECT_EQ(p.spin("RawTintSpinBox")->value(), 11);
    EXPECT_EQ(p.slider("RawTempSlider")->value(), 5100);
    EXPECT_EQ(p.list()->currentIndex(), 4);
    p.panel.postApplyRaw(recordWith(129, 90, 9000));
    // The custom record's 90 is ignored and the tint stays at 11 from the call before.
    EXPECT_EQ(p.spin("RawTintSpinBox")->value(), 11);
    p.panel.postApplyRaw({});
    EXPECT_EQ(changed.count(), 0);

    // No record: the cleared controls, and a null record is never written.
    p.panel.readParamsRaw({});
    EXPECT_FALSE(p.master()->isChecked());
    // With no record the controls go back to the form's 5000, not to the 6500 of the default
    // record.
    EXPECT_EQ(p.spin("RawTempSpinBox")->value(), 5000);
    EXPECT_EQ(p.dspin("RawExposureDoubleSpinBox")->value(), 0.0);
    p.panel.fillParamsRaw({});
    EXPECT_EQ(changed.count(), 0);
}

TEST(RawSettings, ReadingKeepsTheKeyboardFocus) {
    Panel p;
    // hasFocus is true only in the active window, so the panel has to be exposed and activated
    // before the box is given the focus. The first read comes earlier too, since a disabled box
    // would not accept it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.panel));
    p.panel.activateWindow();
    QApplication::setActiveWindow(&p.panel);
    p.panel.readParamsRaw(QLMVPlatform::defaultRawParams());
    auto* exposure = p.dspin("RawExposureDoubleSpinBox");
    exposure->setFocus();
    ASSERT_TRUE(exposure->hasFocus());
    auto record = QLMVPlatform::defaultRawParams();
    record->fExposure = 0.5f;
    // Writes 0.5 into the very box that has the focus; a read that disabled its controls for a
    // moment would lose the focus here.
    p.panel.readParamsRaw(record);
    EXPECT_TRUE(exposure->hasFocus());
}

TEST(RawSettings, TheRKeyActsInItsOwnWindowOnly) {
    // The main window's RAW panel and the editor's settings panel, each in its own window.
    QSettings().setValue("ShowRawTool", true);
    QWidget mainWindow;
    // The setting was stored first because this panel starts open or closed by it, unlike the
    // editor's panel, which starts shown in any case.
    auto* adjustments = new RAWAdjustmentsWidget(&mainWindow);
    (new QHBoxLayout(&mainWindow))->addWidget(adjustments);
    mainWindow.show();
    Panel editor;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor.panel));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    auto* adjustmentsShow = adjustments->findChild<QToolButton*>("showButton");
    ASSERT_TRUE(adjustmentsShow->isChecked());

    QApplication::setActiveWindow(&editor.panel);
    QTest::keyClick(&editor.panel, Qt::Key_R);
    EXPECT_TRUE(editor.body()->isHidden());
    EXPECT_EQ(editor.get<QToolButton>("showButton")->arrowType(), Qt::RightArrow);
    EXPECT_FALSE(QSettings().value("ShowRawTool").toBool());
    // Both panels store their state under the same key, but a panel that is already open does not
    // follow the key's new value; only its own window's key press moves it.
    EXPECT_TRUE(adjustmentsShow->isChecked());
    QTest::keyClick(&editor.panel, Qt::Key_R);
    EXPECT_FALSE(editor.body()->isHidden());
    EXPECT_EQ(editor.get<QToolButton>("showButton")->arrowType(), Qt::DownArrow);
    EXPECT_TRUE(QSettings().value("ShowRawTool").toBool());

    QApplication::setActiveWindow(&mainWindow);
    // Now the other way round: the press closes the main window's panel and leaves the editor's
    // open.
    QTest::keyClick(&mainWindow, Qt::Key_R);
    EXPECT_FALSE(adjustmentsShow->isChecked());
    EXPECT_FALSE(editor.body()->isHidden());
    // The header's title opens and closes too.
    editor.get<QPushButton>("pushButton")->click();
    EXPECT_TRUE(editor.body()->isHidden());
}

TEST(RawSettings, ADngsRecordReadAndFilledBackDevelopsTheSamePicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Environment::setBinDirectory(QStringLiteral(LMV_LIB_DIR));
    // Set before the first call of develop, so that both developments run under the same settings
    // and their pictures can be compared.
    Environment::setAiEngine(nullptr);
    Environment::setAiEngineSkintone(nullptr);
    Environment::setAiEngineAicolor(nullptr);
    Environment::setNeedSkintoneDetection(false);
    const std::string dng = dir.filePath("shot.dng").toStdString();
    ASSERT_TRUE(imageread_fixtures::writeBayerDng(dng, 64, 48));
    const std::string jpeg = dir.filePath("photo.jpg").toStdString();
    ASSERT_TRUE(imageread_fixtures::writeJpegRGB(jpeg, 64, 48));
    void* handle = LmvPlatformRawLinkedHandle();
    ASSERT_NE(handle, nullptr);

    using raw_development::Development;
    // Every development goes through the same handle, so two runs on one file differ only in the
    // record they are given.
    auto develop = [handle](const std::string& path, LMVRAWParams* record) {
        return raw_development::develop(path, handle, record);
    };

    // The values are ones the panel can hold exactly: exposure in whole hundredths, fill light
    // with one decimal, and 129 as the mode the panel itself writes for Custom. A mode of 128
    // would come back as 129 and break the byte comparison below.
    auto record = QLMVPlatform::defaultRawParams();
    record->bEnabled = true;
    record->fExposure = 1.5f;
    record->iHighlights = 40;
    record->dFillLight = 0.5;
    record->iWhiteBalance = 129;
    record->iTint = 20;
    record->iTemperature = 4800;
    const Development first = develop(dng, record.data());
    ASSERT_EQ(first.status, 0);
    ASSERT_TRUE(first.raw);

    Panel p(false);
    p.panel.setRawProperties(first.raw, QString::fromStdString(first.camera),
                             QString::fromStdString(first.lens));
    p.panel.readParamsRaw(record);
    p.panel.postApplyRaw(record);
    EXPECT_EQ(p.get<QLabel>("RawCameraLabel")->text(), "Kestrum Test Camera");
    auto filled = QLMVPlatform::defaultRawParams();
    p.panel.fillParamsRaw(filled);
    // Comparing the bytes covers the fields the panel does not show as well. They can match
    // because both records started from the same defaults and fillParamsRaw leaves them alone.
    EXPECT_EQ(std::memcmp(filled.data(), record.data(), sizeof(LMVRAWParams)), 0);
    const Development again = develop(dng, filled.data());
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(again.picture, first.picture);

    // An edit in the panel changes the development.
    p.moveSlider("RawExposureSlider", -100);
    // The record is filled a second time with only the exposure moved, from 1.5 to -1.0, so a
    // different picture can be put down to that edit.
    p.panel.fillParamsRaw(filled);
    EXPECT_NE(develop(dng, filled.data()).picture, first.picture);

    const Development photo = develop(jpeg, nullptr);
    ASSERT_EQ(photo.status, 0);
    // The panel was showing a supported image until now, so it has to take that state back when
    // the JPEG's properties arrive.
    p.panel.setRawProperties(photo.raw, QString(), QString());
    EXPECT_FALSE(p.get<QLabel>("RawNotSupportedLabel")->isHidden());
    EXPECT_FALSE(p.body()->isEnabled());
}
