// The Smart editing panel: the detected scene from the broadcaster, the dark-skin row of older
// presets, the strength switch led by its hidden check box and the simple-mode frame.
#include <QLabel>
#include <QToolButton>

#include "CategoryBroadcaster.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "SliderWrapper.h"
#include "SmartEditingWidget.h"
#include "SpinBoxWrapper.h"
#include "panel_support.h"

namespace {

// Tests push hand-made presets through the broadcaster, or move layer values with readParams,
// postApply and fillParams, then look widgets up by object name. The broadcaster comes from
// instance() and is not created per test, so each test announces the presets it depends on.
class SmartEditingPanel : public PanelTest<SmartEditingWidget> {
protected:
    SmartEditingPanel() : PanelTest(nullptr) {}
    // The default version 6 hides the dark-skin row, so a test that needs the row passes 5
    // explicitly.
    static SharedPreset preset(const QString& name, int uid = 0, int version = 6) {
        auto p = SharedPreset::create();
        p->setName(name);
        p->uid = uid;
        p->version = version;
        return p;
    }
    // The order matters: first the preset on the image, then the one the AI picked. Either may be
    // a null pointer.
    void announce(SharedPreset current, SharedPreset aiPicked) {
        CategoryBroadcaster::instance()->setCurrentImagePresets(current, aiPicked);
    }
};

}  // namespace

TEST_F(SmartEditingPanel, TheSceneShowsTheRootPresetsNameAsText) {
    auto* detect = w<QToolButton>("detectToolButton");
    EXPECT_FALSE(detect->isEnabled()) << "until the first announcement";
    PresetGroup scenes;
    scenes.setCategoryGroup(true);
    // The name holds markup on purpose. The label wraps it in HTML, so an unescaped name would
    // show a bold word instead of its literal characters.
    const SharedPreset root = preset(QStringLiteral("<b>Beach</b> & Sea"), 3);
    const SharedPreset sub = preset(QStringLiteral("Beach, dark skin"), 1003);
    scenes.appendPreset(root);
    scenes.appendPreset(sub);
    // Only the sub-preset is announced below, so its group is the link to the root whose name must
    // appear. Without that link the label check would mean nothing.
    ASSERT_EQ(sub->group, &scenes);

    announce(sub, sub);
    auto* scene = w<QLabel>("sceneLabel");
    EXPECT_EQ(scene->text(),
              QStringLiteral("<html><center>&lt;b&gt;Beach&lt;/b&gt; &amp; Sea</center></html>"))
        << "the root scene's name, as text";
    EXPECT_TRUE(scene->isVisible());
    EXPECT_FALSE(detect->isEnabled()) << "the photograph already has its AI preset";

    // The current preset now differs from the AI one, so the button has something to offer and one
    // click makes exactly one request.
    announce(preset(QStringLiteral("Mine")), sub);
    EXPECT_TRUE(detect->isEnabled());
    QSignalSpy requested(panel.get(), &SmartEditingWidget::requestCategoryPreset);
    QTest::mouseClick(detect, Qt::LeftButton);
    EXPECT_EQ(requested.count(), 1);

    // With no AI pick the scene label goes, but detection can still be asked for.
    announce(preset(QStringLiteral("Mine")), SharedPreset());
    EXPECT_FALSE(scene->isVisible());
    EXPECT_TRUE(detect->isEnabled());
    announce(SharedPreset(), SharedPreset());
    EXPECT_TRUE(detect->isEnabled()) << "an empty announcement changes nothing";
}

TEST_F(SmartEditingPanel, TheDarkSkinRowServesOlderPresetsAndOnlyWhenDarkSkinWasFound) {
    auto* skin = w<QAbstractButton>("aiSkinCheckBox");
    EXPECT_FALSE(skin->isVisible()) << "hidden by default";
    announce(preset(QStringLiteral("Old"), 0, 5), SharedPreset());
    EXPECT_TRUE(skin->isVisible());
    EXPECT_TRUE(w("aiSkinSlider")->isVisible());

    layer().bDarkSkin = true;
    layer().iDarkSkin = 120;
    QSignalSpy changed(panel.get(), &SmartEditingWidget::changed);
    QSignalSpy request(panel.get(), &SmartEditingWidget::requestRootOrSubcategoryPreset);
    panel->readParams(stack.get());
    EXPECT_EQ(w<SliderWrapper>("aiSkinSlider")->value(), 120);
    EXPECT_EQ(w<SpinBoxWrapper>("aiSkinSpinBox")->value(), 120);
    // Value initialisation leaves isDarkSkin false, so postApply must disable the row.
    LMVDetector detector{};
    panel->postApply(stack.get(), &detector);
    EXPECT_FALSE(skin->isEnabled());
    EXPECT_FALSE(w("aiSkinSlider")->isEnabled());
    // The control and the layer are made to disagree: 10 against the stored 120, and a check box
    // read as true against a flag now false. A fill that wrote from the disabled row would change
    // both.
    w<SpinBoxWrapper>("aiSkinSpinBox")->setValue(10);
    layer().bDarkSkin = false;
    panel->fillParams(stack.get());
    EXPECT_FALSE(layer().bDarkSkin) << "left as the stack had it";
    EXPECT_EQ(layer().iDarkSkin, 120);
    EXPECT_TRUE(reports(changed).empty());
    EXPECT_EQ(request.count(), 0) << "reading reports nothing";

    detector.isDarkSkin = true;
    panel->postApply(stack.get(), &detector);
    EXPECT_TRUE(skin->isEnabled());
    // The box was read as checked, so this click clears it and the request carries false; the
    // second click sends true.
    QTest::mouseClick(skin, Qt::LeftButton);
    EXPECT_EQ(reports(changed), std::vector<bool>{false});
    ASSERT_EQ(request.count(), 1);
    EXPECT_EQ(request.at(0).at(0).toBool(), false);
    EXPECT_EQ(request.at(0).at(1).toInt(), 1);
    QTest::mouseClick(skin, Qt::LeftButton);
    ASSERT_EQ(request.count(), 2);
    EXPECT_EQ(request.at(1).at(0).toBool(), true);
    // Once the row is enabled the strength is written, 120 becoming 10, while the flag keeps the
    // layer's false although the box is checked again.
    panel->fillParams(stack.get());
    EXPECT_FALSE(layer().bDarkSkin);
    EXPECT_EQ(layer().iDarkSkin, 10);

    announce(preset(QStringLiteral("New"), 0, 6), SharedPreset());
    EXPECT_FALSE(skin->isVisible());
}

TEST_F(SmartEditingPanel, AClickOnASwitchedOffStrengthSwitchesTheDynamicCorrectionOn) {
    layer().bDynamic = false;
    layer().iDynamic = 80;
    panel->readParams(stack.get());
    auto* slider = w<SliderWrapper>("dynamicSlider");
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(w("dynamicWBSlider")->isEnabled());
    QSignalSpy changed(panel.get(), &SmartEditingWidget::changed);
    // The slider is disabled here, so the panel itself has to act on the click. A quarter of the
    // width gives about 25, and the tolerance of 1 absorbs pixel rounding.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
                      QPoint(slider->width() / 4, slider->height() / 2));
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_NEAR(slider->value(), 25, 1);
    EXPECT_FALSE(reports(changed).empty());
    panel->fillParams(stack.get());
    EXPECT_TRUE(layer().bDynamic);
    EXPECT_EQ(layer().iDynamic, slider->value());

    // The double-click lands near the left end, so 100 can't come from the position; it is the
    // value a double-click restores.
    QTest::mouseDClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(10, slider->height() / 2));
    EXPECT_EQ(slider->value(), 100);
}

TEST_F(SmartEditingPanel, TheSceneRowFollowsTheWindowsMode) {
    panel->showSDFrame(false);
    EXPECT_FALSE(w("sdFrame")->isVisible());
    EXPECT_FALSE(w("detectToolButton")->isVisible());
    EXPECT_FALSE(w("spacerFrame")->isVisible());
    // Showing the frame again proves the hiding is reversible, while the help button stays hidden.
    panel->showSDFrame(true);
    EXPECT_TRUE(w("sdFrame")->isVisible());
    EXPECT_TRUE(w("detectToolButton")->isVisible());
    EXPECT_FALSE(w("helpButton")->isVisible());
}
