// The Color panel: tint, colour restore and fidelity through readParams and fillParams, the sky
// and foliage look drop-downs with their pictures, the detector's tint verdict and the reset.
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>

#include "ColorWidget.h"
#include "LookGroup.h"
#include "ParamFunctions.h"
#include "QLMVPlatform.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "VisualComboBox.h"
#include "panel_support.h"

namespace {

// Fixture for the Color panel. A test sets fields of layer(), lets readParams bring them into the
// controls, works the controls through w<>() by object name and lets fillParams write them back to
// the same stack, so one layer serves as both input and result.
class ColorPanel : public PanelTest<ColorWidget> {
protected:
    ColorPanel() : PanelTest("ShowColorTool") {}
    // A group of looks named as given, in a folder of that name.
    std::unique_ptr<LookGroup> group(const QString& folder, const QStringList& names) {
        // The folder doubles as the English group name, and each look's path is folder, slash,
        // name: group("foliage/green", {"Forest Green"}) holds "foliage/green/Forest Green.cube".
        // The panel is handed raw pointers, so a test keeps the returned owner in a local while
        // the panel works with the looks.
        auto result = std::make_unique<LookGroup>(
            folder, QMap<QString, QString>{{QStringLiteral("en"), folder}});
        for (const QString& name : names)
            result->appendLook(
                std::make_unique<Look>(folder + QLatin1Char('/') + name + QStringLiteral(".cube"),
                                       QMap<QString, QString>{{QStringLiteral("en"), name}}));
        return result;
    }
    // Turns a look's textual guid into the form the layer stores, so that the two can be compared
    // or assigned.
    static LMV_GUID guidOf(const Look* look) { return guidFromString(look->guid().toStdString()); }
};

}  // namespace

// The box counts in whole steps of 0.015, so 100 is stored as 1.5. Truncating instead of rounding
// on the way back would lose a step at some strengths, which is why the whole range is walked.
TEST_F(ColorPanel, EveryTintStrengthReadsBackAsItself) {
    panel->enableDevParams(true);
    layer().bGroupColor = true;
    layer().tintOn = true;
    panel->readParams(stack.get());
    auto* spin = w<SpinBoxWrapper>("tintCorrectionSpinBox");
    for (int strength = 0; strength <= 100; ++strength) {
        spin->setValue(strength);
        panel->fillParams(stack.get());
        ASSERT_FLOAT_EQ(layer().tintScale, float(strength * 0.015)) << strength;
        // Moves the box off the strength just stored. Without this, a readParams that left the box
        // alone would still find 40 there after storing 40.
        spin->setValue(-1);
        panel->readParams(stack.get());
        ASSERT_EQ(spin->value(), strength) << "stored " << layer().tintScale;
        ASSERT_EQ(w<SliderWrapper>("tintCorrectionSlider")->value(), strength);
    }
    // A scale put straight into the layer: 0.375 / 0.015 = 25.
    layer().tintScale = 0.375f;
    panel->readParams(stack.get());
    EXPECT_EQ(spin->value(), 25);
}

TEST_F(ColorPanel, TheTintMethodMapsBothWays) {
    struct Case {
        int method;
        int index;
        int storedBack;
    };
    // Methods 0 and 2 trade places in the drop-down, while 1 and 3 keep their number. An unknown
    // method such as 7 is shown as entry 1, and the next fill then stores 1, so the unknown number
    // does not survive a read and a fill.
    const Case cases[] = {{0, 2, 0}, {1, 1, 1}, {2, 0, 2}, {3, 3, 3}, {7, 1, 1}, {-1, 1, 1}};
    layer().tintOn = true;
    for (const Case& c : cases) {
        layer().tintMethod = c.method;
        panel->readParams(stack.get());
        EXPECT_EQ(w<QComboBox>("comboBoxTint")->currentIndex(), c.index) << c.method;
        panel->fillParams(stack.get());
        EXPECT_EQ(layer().tintMethod, c.storedBack) << c.method;
    }
    // QComboBox reports index -1 when nothing is selected; the map must still give a valid method
    // for it.
    EXPECT_EQ(ColorWidget::tintMap(-1), 1) << "no entry chosen";
}

TEST_F(ColorPanel, ColourRestoreAndFidelityKeepWhatTheirSwitchesLeave) {
    layer().TCCOn = true;
    layer().TCC = 0;
    panel->readParams(stack.get());
    EXPECT_EQ(w<SliderWrapper>("vibrancySlider")->value(), 1);
    EXPECT_EQ(w<SliderWrapper>("vibrancySlider")->defaultValue().toInt(), 1);
    // A stored 0 is shown as 1, so a strength of 0 cannot be stored as 0 or the next read would
    // raise it to 1. It is written as -1 instead.
    w<SpinBoxWrapper>("vibrancySpinBox")->setValue(0);
    panel->fillParams(stack.get());
    EXPECT_EQ(layer().TCC, -1);

    layer().DCFOn = true;
    layer().DCF = 1;
    panel->readParams(stack.get());
    // Mode 2 matches neither button, so the choice made for mode 1 has to stay.
    layer().DCF = 2;
    panel->readParams(stack.get());
    EXPECT_TRUE(w<QRadioButton>("vividButton")->isChecked())
        << "an unknown mode leaves the buttons";

    // With the switch off, fillParams leaves both mode and fidelity as they were, although the
    // controls now say vivid and 80. The sky row differs: it writes its strength even when off.
    layer().DCFOn = false;
    layer().DCF = 0;
    layer().iFidelity = 33;
    panel->readParams(stack.get());
    w<QRadioButton>("vividButton")->setChecked(true);
    w<SpinBoxWrapper>("fidelitySpinBox")->setValue(80);
    panel->fillParams(stack.get());
    EXPECT_EQ(layer().DCF, 0);
    EXPECT_EQ(layer().iFidelity, 33);
}

TEST_F(ColorPanel, LookRowsGetThePicturesNamedAfterTheirLooks) {
    // Not in the order of the pictures, and one look without a picture.
    auto sky = group("sky", {"Sunset", "Harbour Blue", "Royal"});
    auto green = group("foliage/green", {"Forest Green"});
    auto brown = group("foliage/brown", {"Autumn", "Moss"});
    panel->setBuiltinLooksSky({sky.get()});
    panel->setBuiltinLooksFoliage({green.get()}, {brown.get()});

    const auto pictureOf = [](QComboBox* box, int row) {
        // The picture sits under Qt::UserRole, not in the item's ordinary icon, so itemIcon would
        // not find it.
        return box->model()->index(row, 0).data(Qt::UserRole).value<QIcon>();
    };
    const auto sameAs = [](const QIcon& icon, const QString& group, const QString& item) {
        // QImage compares unequal when the pixel formats differ, so both sides are brought to
        // ARGB32 first.
        const QImage shown =
            icon.pixmap(QSize(160, 50)).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage file = QImage(VisualComboBox::pictureFile(group, item, false))
                                .convertToFormat(QImage::Format_ARGB32);
        // Two null images compare equal, so a picture file that failed to load has to be ruled out
        // explicitly.
        return !file.isNull() && shown == file;
    };
    auto* skyBox = w<QComboBox>("comboBoxSky");
    ASSERT_EQ(skyBox->count(), 3);
    EXPECT_TRUE(sameAs(pictureOf(skyBox, 0), "SKYENHANCE", "Sunset"));
    EXPECT_TRUE(pictureOf(skyBox, 1).isNull()) << "a look without a picture: caption only";
    EXPECT_TRUE(sameAs(pictureOf(skyBox, 2), "SKYENHANCE", "Royal"));
    auto* greenBox = w<QComboBox>("comboBoxFoliage");
    // The foliage lists begin with a "None" row, so one look gives two rows and look n sits at row
    // n + 1. The sky list has no such row.
    ASSERT_EQ(greenBox->count(), 2);
    EXPECT_EQ(greenBox->itemText(0), QStringLiteral("None"));
    EXPECT_TRUE(pictureOf(greenBox, 0).isNull());
    // The caption "Forest Green" finds the picture "ForestGreen": the space is dropped for the
    // lookup.
    EXPECT_TRUE(sameAs(pictureOf(greenBox, 1), "GREENFOLIAGE", "ForestGreen"));
    auto* brownBox = w<QComboBox>("comboBoxFoliageBrown");
    EXPECT_TRUE(sameAs(pictureOf(brownBox, 1), "BROWNFOLIAGE", "Autumn"));
    EXPECT_TRUE(pictureOf(brownBox, 2).isNull());
    EXPECT_TRUE(w<QAbstractButton>("skyEnhancementCheckBox")->isCheckable());
}

TEST_F(ColorPanel, AStoredLookTheDropDownsDoNotHoldIsShownAsWhatTheNextFillWrites) {
    auto sky = group("sky", {"Royal", "Sunset"});
    auto green = group("foliage/green", {"MaxGreen", "Evergreen"});
    auto brown = group("foliage/brown", {"Clay"});
    panel->setBuiltinLooksSky({sky.get()});
    panel->setBuiltinLooksFoliage({green.get()}, {brown.get()});
    auto* skyBox = w<QComboBox>("comboBoxSky");
    auto* greenBox = w<QComboBox>("comboBoxFoliage");
    auto* brownBox = w<QComboBox>("comboBoxFoliageBrown");

    layer().bBuiltinInLutSky = true;
    layer().bBuiltinInLutFoliage = true;
    // Sky look 1 is expected at index 1, but green look 1 at index 2 and brown look 0 at index 1,
    // because of the leading "None".
    layer().guidBuiltinInlutSky = guidOf(sky->looks().at(1));
    layer().guidBuiltinInlutFoliageGreen = guidOf(green->looks().at(1));
    layer().guidBuiltinInlutFoliageBrown = guidOf(brown->looks().at(0));
    panel->readParams(stack.get());
    EXPECT_EQ(skyBox->currentIndex(), 1);
    EXPECT_EQ(greenBox->currentIndex(), 2);
    EXPECT_EQ(brownBox->currentIndex(), 1);

    // Another photograph's stack: no sky look, and foliage looks these drop-downs lack.
    const LMV_GUID unknown = guidFromString("0123456789abcdef0123456789abcdef");
    struct Case {
        const char* what;
        LMV_GUID sky, green;
        int skyIndex, greenIndex;
    };
    // Without a "None" row the sky box can only show an unmatched look as no selection, -1, while
    // foliage falls back to row 0. Either way the next fill writes a zero guid, even over an
    // unknown one.
    const Case cases[] = {{"zero guids", zeroGuid(), zeroGuid(), -1, 0},
                          {"unknown guids", unknown, unknown, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Selects the known looks first, so that the second read has a selection to clear.
        panel->readParams(stack.get());
        layer().guidBuiltinInlutSky = c.sky;
        layer().guidBuiltinInlutFoliageGreen = c.green;
        panel->readParams(stack.get());
        EXPECT_EQ(skyBox->currentIndex(), c.skyIndex);
        EXPECT_EQ(greenBox->currentIndex(), c.greenIndex);
        panel->fillParams(stack.get());
        EXPECT_TRUE(layer().guidBuiltinInlutSky == zeroGuid());
        EXPECT_TRUE(layer().guidBuiltinInlutFoliageGreen == zeroGuid());
        // Puts the known looks back for the next round; the switched-off check below also relies
        // on this sky look being stored.
        layer().guidBuiltinInlutSky = guidOf(sky->looks().at(1));
        layer().guidBuiltinInlutFoliageGreen = guidOf(green->looks().at(1));
    }

    // A switched-off sky row keeps its look and writes its strength.
    layer().bBuiltinInLutSky = false;
    layer().iBuiltinInLutSky = 20;
    panel->readParams(stack.get());
    w<SliderWrapper>("skyEnhancementSlider")->setValue(70);
    // Row 0 is "Royal", but with the row off the layer must go on holding "Sunset".
    skyBox->setCurrentIndex(0);
    panel->fillParams(stack.get());
    EXPECT_FALSE(layer().bBuiltinInLutSky);
    EXPECT_EQ(layer().iBuiltinInLutSky, 70);
    EXPECT_TRUE(layer().guidBuiltinInlutSky == guidOf(sky->looks().at(1)));
}

TEST_F(ColorPanel, WithoutLooksTheirSwitchesCannotBeChecked) {
    // Two forms of having nothing: a group without looks for the sky, and no groups at all for the
    // foliage.
    auto empty = group("sky", {});
    panel->setBuiltinLooksSky({empty.get()});
    panel->setBuiltinLooksFoliage({}, {});
    EXPECT_FALSE(w<QAbstractButton>("skyEnhancementCheckBox")->isCheckable());
    EXPECT_FALSE(w<QAbstractButton>("foliageEnhancementCheckBox")->isCheckable());
}

TEST_F(ColorPanel, TheTintVerdictEnablesTheHiddenTintSwitchOnlyWhenATintWasFound) {
    layer().bGroupColor = true;
    panel->readParams(stack.get());
    // Value initialisation zeroes the detector, so it starts without a tint.
    LMVDetector detector{};
    panel->postApply(stack.get(), &detector);
    EXPECT_FALSE(w("tintCorrectionCheckBox")->isEnabled()) << "developer rows hidden, no tint";
    EXPECT_EQ(w<QLabel>("tintDetectionLabel")->text(), QStringLiteral("No tint detected."));
    detector.bTintDetected = true;
    panel->postApply(stack.get(), &detector);
    EXPECT_TRUE(w("tintCorrectionCheckBox")->isEnabled());
    EXPECT_EQ(w<QLabel>("tintDetectionLabel")->text(), QStringLiteral("Tint has been detected"));
    detector.bTintDetected = false;
    panel->enableDevParams(true);
    panel->postApply(stack.get(), &detector);
    EXPECT_TRUE(w("tintCorrectionCheckBox")->isEnabled()) << "shown rows stay usable";
    // A null detector is accepted and reads as no tint.
    panel->postApply(stack.get(), nullptr);
    EXPECT_EQ(w<QLabel>("tintDetectionLabel")->text(), QStringLiteral("No tint detected."));
}

TEST_F(ColorPanel, ResetReportsOnceWhenSwitchedOnAndNeverWhenOff) {
    layer().bGroupColor = true;
    layer().TCCOn = false;  // the reset button's click must not be taken for this row's
    layer().iFidelity = 90;
    panel->readParams(stack.get());
    // The spy is made after readParams, so it counts what the reset reports and not the loading.
    QSignalSpy changed(panel.get(), &ColorWidget::changed);
    auto* reset = panel->findChild<ToolHeaderWidget*>()->getResetParamsButton();
    ASSERT_TRUE(reset->isVisible());
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(reports(changed), std::vector<bool>{false});
    EXPECT_TRUE(enabler(panel.get())->isChecked());
    EXPECT_EQ(w<SpinBoxWrapper>("fidelitySpinBox")->value(), 50);

    // Switching the group off may report by itself, so the spy is emptied before the reset is
    // tried.
    enabler(panel.get())->setChecked(false);
    changed.clear();
    panel->on_resetParamsButton_clicked();
    EXPECT_TRUE(reports(changed).empty());
}

TEST_F(ColorPanel, ThisProgramNeverWritesTheCorrectiveFilter) {
    layer().binLUT = false;
    layer().bGroupPreprocess = false;
    layer().iInLUTstrength = 77;
    layer().inLUT = guidFromString("0123456789abcdef0123456789abcdef");
    // A copy by value, so later writes to the layer cannot change what it is compared with.
    const LMVParams before = layer();
    panel->readParams(stack.get());
    // The controls are given values unlike the stored ones, 10 against 77 and checked against off,
    // so any write by fillParams would show.
    w<SpinBoxWrapper>("lutStrengthSpinBox")->setValue(10);
    w<QAbstractButton>("lutCheckBox")->setChecked(true);
    panel->fillParams(stack.get());
    EXPECT_FALSE(w("lutCheckBox")->isVisible());
    EXPECT_EQ(layer().binLUT, before.binLUT);
    EXPECT_EQ(layer().bGroupPreprocess, before.bGroupPreprocess);
    EXPECT_EQ(layer().iInLUTstrength, 77);
    EXPECT_TRUE(layer().inLUT == before.inLUT);
}
