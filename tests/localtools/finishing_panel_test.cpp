// The finishing-tools panel over layer 3, and the two tool presets of the local tools.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "FinishingToolsWidget.h"
#include "GraduatedFilterWidget.h"
#include "QLMVParams.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "ToolHeaderWidget.h"
#include "ToolPresetManager.h"
#include "ToolPresets.h"

namespace {

QAbstractButton* enabler(FinishingToolsWidget& panel) {
    return panel.toolHeaderWidget->getEnablerButton();
}

// Slider and spin box edits reach the panel's signals through the event queue, so a spy count
// taken before this runs misses them.
void settle() {
    QCoreApplication::processEvents();
}

// Reads a params block into the preset over what its stack holds.
template <class Preset>
void readBlock(Preset& preset, const QString& body) {
    // The wrapper gives the fragment a single root, and readNextStartElement moves onto it, so
    // deserializeParams starts on the params element with the keys as its children.
    QXmlStreamReader reader(QStringLiteral("<params>") + body + QStringLiteral("</params>"));
    reader.readNextStartElement();
    preset.deserializeParams(reader);
}

template <class Preset>
QString writeBlock(const Preset& preset) {
    // No XML declaration and no auto-formatting: the text begins exactly with the 8 characters of
    // the opening params tag and ends with the 9 of the closing one. The round-trip test below
    // cuts by those lengths.
    QString text;
    QXmlStreamWriter writer(&text);
    writer.writeStartElement(QStringLiteral("params"));
    preset.serializeParams(writer);
    writer.writeEndElement();
    return text;
}

}  // namespace

TEST(FinishingToolsWidget, ReadsTheDefaultStackAsEverythingOff) {
    FinishingToolsWidget panel;
    // The panel is put into a non-default state first, so the checks below prove that readParams
    // overwrites it and not merely that a new panel starts out off.
    enabler(panel)->setChecked(true);
    panel.finishing.check[3]->setChecked(true);
    panel.strengthSlider->setValue(40);
    panel.strengthSpinBox->setValue(40);
    // Four layers are indexes 0 to 3, the smallest stack that has the layer this panel works on.
    const QLMVParams defaults(4);
    QSignalSpy changed(&panel, &FinishingToolsWidget::changed);
    panel.readParams(&defaults);
    settle();
    // Loading must stay silent even after the queue has run; otherwise showing a stack would be
    // reported as a user edit.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(enabler(panel)->isChecked());
    EXPECT_EQ(panel.strengthSlider->value(), 100);
    for (int i = 0; i < LocalControls::kFinishingCount; ++i) {
        EXPECT_FALSE(panel.finishing.check[i]->isChecked()) << i;
        EXPECT_EQ(panel.finishing.slider[i]->value(), 0);
        EXPECT_FALSE(panel.finishing.slider[i]->isEnabled());
        EXPECT_FALSE(panel.finishing.spinBox[i]->isEnabled());
    }
    EXPECT_EQ(panel.finishing.check[8]->text(), "Vibrance");
}

TEST(FinishingToolsWidget, FillsOnlyLayerThreeAndItsMask) {
    FinishingToolsWidget panel;
    enabler(panel)->setChecked(true);
    panel.finishing.check[3]->setChecked(true);
    panel.finishing.slider[3]->setValue(-7);
    panel.strengthSlider->setValue(70);
    QLMVParams stack(4);
    // Marker values: layer 3 must lose its iDeltaR because the whole layer is refilled, while
    // layer 2 and its mask must come through unchanged.
    stack.params[3].iDeltaR = 9;
    stack.params[2].iFinishTemp = 11;
    stack.masks[2].type = 4;
    stack.masks[3].centerX = 0.9f;
    panel.fillParams(&stack);
    EXPECT_TRUE(stack.params[3].bGroupFinishing);
    EXPECT_TRUE(stack.params[3].bFinishBlacks);
    EXPECT_EQ(stack.params[3].iFinishBlacks, -7);
    EXPECT_EQ(stack.params[3].iDeltaR, 0);
    EXPECT_EQ(stack.masks[3].type, 1);
    // The mask stores the complement of the blend strength: 70 becomes 1 - 0.70 = 0.3.
    EXPECT_FLOAT_EQ(stack.masks[3].transparency, 0.3f);
    EXPECT_EQ(stack.params[2].iFinishTemp, 11);
    EXPECT_EQ(stack.masks[2].type, 4);

    enabler(panel)->setChecked(false);
    panel.strengthSlider->setValue(100);
    panel.fillParams(&stack);
    // Switching the enabler off is written as mask type 0, where an enabled panel writes 1.
    EXPECT_EQ(stack.masks[3].type, 0);
    EXPECT_EQ(stack.masks[3].transparency, 0.0f) << "blend 100 is exactly 0";
    // A three-layer stack has no index 3. Both calls must cope with that, and getting through them
    // is the whole check.
    QLMVParams small(3);
    panel.fillParams(&small);
    panel.readParams(&small);
}

TEST(FinishingToolsWidget, BlendRoundTripsAndNearlyEqualTransparencyChangesNothing) {
    // 33 is stored as about 0.67, and in float the way back can land just under 33, so the reading
    // has to round; cutting off decimals could show 32.
    for (int blend : {0, 1, 33, 50, 70, 99, 100}) {
        FinishingToolsWidget source;
        source.strengthSlider->setValue(blend);
        QLMVParams stack(4);
        source.fillParams(&stack);
        FinishingToolsWidget target;
        // The target starts at a different value from the one expected, so a readParams that did
        // nothing would fail for each blend.
        target.strengthSlider->setValue(blend == 50 ? 20 : 50);
        target.readParams(&stack);
        EXPECT_EQ(target.strengthSlider->value(), blend);
        EXPECT_EQ(target.strengthSpinBox->value(), blend);
    }
    FinishingToolsWidget panel;
    panel.strengthSlider->setValue(50);
    QLMVParams stack(4);
    panel.fillParams(&stack);
    // This is 49.9996 as a blend, which must still show as 50 and not drop to 49.
    stack.masks[3].transparency = 0.500004f;
    panel.strengthSlider->setValue(50);
    panel.readParams(&stack);
    EXPECT_EQ(panel.strengthSlider->value(), 50);
}

TEST(FinishingToolsWidget, EditsReportTheirMovingFlagOnceAndQueued) {
    FinishingToolsWidget panel;
    QSignalSpy changed(&panel, &FinishingToolsWidget::changed);
    QSignalSpy deactivate(&panel, &FinishingToolsWidget::deactivateCurrentPreset);
    // Emitting the control's own signal stands in for a drag, with true as the moving flag. The
    // count is still 0 right after it because the report is queued.
    emit panel.finishing.slider[2]->valueChanged(12, true);
    EXPECT_EQ(changed.count(), 0);
    settle();
    // ASSERT and not EXPECT, since at(0) below needs an entry. Exactly one also means that the
    // spin box following the slider did not report a second change.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    EXPECT_EQ(panel.finishing.spinBox[2]->value(), 12) << "the partner follows silently";
    EXPECT_EQ(deactivate.count(), 1);
    emit panel.strengthSpinBox->valueChanged(60, false);
    settle();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(changed.at(1).at(0).toBool());

    panel.finishing.check[0]->setChecked(true);
    // Check boxes report directly, so no settle is needed here, unlike for the sliders and spin
    // boxes.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(deactivate.count(), 3);
    enabler(panel)->setChecked(true);
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(deactivate.count(), 3) << "the enabler keeps the preset";
}

TEST(FinishingToolsWidget, ResetKeepsTheEnabler) {
    for (bool on : {true, false}) {
        FinishingToolsWidget panel;
        enabler(panel)->setChecked(on);
        panel.finishing.check[5]->setChecked(true);
        panel.finishing.slider[5]->setValue(30);
        panel.strengthSlider->setValue(10);
        // Flushes whatever the setup queued, so the spies created next count only what the reset
        // sends.
        settle();
        QSignalSpy changed(&panel, &FinishingToolsWidget::changed);
        QSignalSpy deactivate(&panel, &FinishingToolsWidget::deactivateCurrentPreset);
        panel.on_resetParamsButton_clicked();
        settle();
        EXPECT_EQ(enabler(panel)->isChecked(), on);
        // A reset with the enabler on reports one change more than with it off, yet the preset is
        // deactivated just once in both cases.
        EXPECT_EQ(changed.count(), on ? 2 : 1);
        EXPECT_EQ(deactivate.count(), 1);
        EXPECT_FALSE(panel.finishing.check[5]->isChecked());
        EXPECT_EQ(panel.finishing.slider[5]->value(), 0);
        EXPECT_EQ(panel.strengthSlider->value(), 100);
        EXPECT_FALSE(panel.toolHeaderWidget->getResetParamsButton()->isHidden());
    }
}

TEST(FinishingToolsToolPreset, ReadsKeysOverThePanelAndStopsAtAnUnknownElement) {
    FinishingToolsToolPreset preset;
    QLMVParams* stack = preset.paramsStack();
    stack->params[3].bFinishContrast = true;
    stack->params[3].iFinishContrast = 10;
    // Keys are laid over the existing values: the two Blacks keys change, and Contrast, absent
    // from the text, keeps its true and 10.
    readBlock(preset, "<bFinishBlacks>true</bFinishBlacks><iFinishBlacks>-7</iFinishBlacks>");
    EXPECT_TRUE(stack->params[3].bFinishBlacks);
    EXPECT_EQ(stack->params[3].iFinishBlacks, -7);
    EXPECT_TRUE(stack->params[3].bFinishContrast);
    EXPECT_EQ(stack->params[3].iFinishContrast, 10);

    const struct {
        const char* text;
        int value;
    } values[] = {{"abc", 0}, {"5.5", 0}, {"", 0}, {"-12", -12}};
    for (const auto& v : values) {
        FinishingToolsToolPreset p;
        // 99 tells a failed parse from a skipped key: text that is not a whole number must store
        // 0, not leave the old value. The flag is also accepted with a capital, as True.
        p.paramsStack()->params[3].iFinishTint = 99;
        readBlock(p, QStringLiteral("<bFinishTint>True</bFinishTint><iFinishTint>%1</iFinishTint>")
                         .arg(QLatin1String(v.text)));
        EXPECT_TRUE(p.paramsStack()->params[3].bFinishTint);
        EXPECT_EQ(p.paramsStack()->params[3].iFinishTint, v.value) << v.text;
    }

    FinishingToolsToolPreset stops;
    stops.paramsStack()->params[3].iFinishTemp = 4;
    // Reading ends at the odd element: the flag before it is taken, while iFinishTemp after it
    // stays 4 and the tint flag stays false. The graduated filter preset differs here and skips
    // what it doesn't know.
    readBlock(stops,
              "<bFinishTemp>true</bFinishTemp><odd>1</odd><iFinishTemp>50</iFinishTemp>"
              "<bFinishTint>true</bFinishTint>");
    EXPECT_TRUE(stops.paramsStack()->params[3].bFinishTemp);
    EXPECT_EQ(stops.paramsStack()->params[3].iFinishTemp, 4);
    EXPECT_FALSE(stops.paramsStack()->params[3].bFinishTint);
}

TEST(FinishingToolsToolPreset, WritesTheTwentyKeysOnlyAndComparesThem) {
    FinishingToolsToolPreset preset;
    preset.paramsStack()->params[3].bFinishWhites = true;
    preset.paramsStack()->params[3].iFinishWhites = -3;
    const QString text = writeBlock(preset);
    EXPECT_FALSE(text.contains("bGroupFinishing"));
    EXPECT_FALSE(text.contains("mask"));
    FinishingToolsToolPreset back;
    // Strips the 8-character opening and 9-character closing root tags, 17 in total, because
    // readBlock adds its own.
    readBlock(back, text.mid(8, text.size() - 17));
    EXPECT_EQ(back.paramsStack()->params[3].iFinishWhites, -3);
    EXPECT_TRUE(back.paramsStack()->params[3].bFinishWhites);

    QLMVParams other(4);
    other.CopyParams(preset.paramsStack());
    // These three differences lie outside the written keys, so equality must ignore them; only the
    // change from -3 to -2 in a layer 3 key counts.
    other.params[3].bGroupFinishing = true;
    other.masks[3].transparency = 0.4f;
    other.params[1].iFinishWhites = 8;
    EXPECT_TRUE(preset.paramsEqual(&other));
    other.params[3].iFinishWhites = -2;
    EXPECT_FALSE(preset.paramsEqual(&other));
}

TEST(GraduatedFilterToolPreset, WritesBothLayersAndSkipsUnknownElements) {
    GraduatedFilterWidget panel;
    panel.toolHeaderWidget->getEnablerButton()->setChecked(true);
    panel.radialGradientButton->click();
    GraduatedFilterToolPreset radial;
    panel.fillParams(radial.paramsStack());
    const QString text = writeBlock(radial);
    const int second = text.indexOf("correctionLayer2");
    // indexOf gives -1 when the element is absent, so the test stops here before splitting the
    // text. The first match is the opening tag, which leaves layer 1 on the left and layer 2 on
    // the right.
    ASSERT_GT(second, 0);
    EXPECT_TRUE(text.left(second).contains("<mask.invert>false</mask.invert>"));
    EXPECT_TRUE(text.mid(second).contains("<mask.invert>true</mask.invert>"));
    // The radial button gives both layers the same mask type, 2; the invert flag is what sets them
    // apart.
    EXPECT_EQ(text.count("<mask.type>2</mask.type>"), 2);
    EXPECT_EQ(text.count("guidBuiltinInlutSky"), 4) << "both layers carry the looks";
    EXPECT_FALSE(text.contains("bGroupFinishing"));
    GraduatedFilterToolPreset empty;
    EXPECT_EQ(writeBlock(empty).count("<mask.type>0</mask.type>"), 2) << "no mask is written too";

    GraduatedFilterToolPreset preset;
    QLMVParams* stack = preset.paramsStack();
    stack->params[2].iFinishExposure = 17;
    // correctionLayer1 and correctionLayer2 fill stack indexes 1 and 2. Unknown elements are
    // passed over at both levels: junk beside the layers, and what inside one, after which
    // mask.height is still read.
    readBlock(preset,
              "<junk><correctionLayer1><mask.type>9</mask.type></correctionLayer1></junk>"
              "<correctionLayer1><mask.type>3</mask.type><what>1</what>"
              "<mask.height>0.4</mask.height></correctionLayer1>"
              "<correctionLayer2><bFinishShadows>true</bFinishShadows></correctionLayer2>");
    EXPECT_EQ(stack->masks[1].type, 3);
    EXPECT_FLOAT_EQ(stack->masks[1].height, 0.4f) << "reading goes on after an unknown key";
    EXPECT_TRUE(stack->params[2].bFinishShadows);
    EXPECT_EQ(stack->params[2].iFinishExposure, 17) << "missing keys keep their values";

    QLMVParams same(4);
    same.CopyParams(stack);
    // Layers 0 and 3 don't belong to this tool, so differences there don't matter, but a mask
    // field of layer 2 does.
    same.params[0].iDeltaR = 5;
    same.params[3].iFinishTemp = 5;
    EXPECT_TRUE(preset.paramsEqual(&same));
    same.masks[2].feather = 0.11f;
    EXPECT_FALSE(preset.paramsEqual(&same));
}

TEST(LocalToolPresets, TheBuiltInPresetsAreListed) {
    GraduatedFilterWidget graduated;
    FinishingToolsWidget finishing;
    int count = 0;
    // The names come in groups, so the sizes are added up. Adding or removing a built-in preset
    // means changing the expected totals here.
    for (const QStringList& group : graduated.presetManager()->getBuiltInPresetFileNames())
        count += group.size();
    EXPECT_EQ(count, 12);
    int finishingCount = 0;
    for (const QStringList& group : finishing.presetManager()->getBuiltInPresetFileNames())
        finishingCount += group.size();
    EXPECT_EQ(finishingCount, 1);
}
