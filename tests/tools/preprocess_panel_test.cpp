// The preprocessing panel: the exposure coding, reading and filling layer 0, the input looks,
// what reaches changed(), the developer controls and the open state.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "LookDirectoryLoader.h"
#include "LookGroup.h"
#include "ParamFunctions.h"
#include "PreprocessWidget.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "TreeComboBox.h"

namespace {

// Gives each test a fresh, closed panel: the stored open state is removed before the panel is
// built, as a value left by another test would otherwise carry over. Tests that need looks call
// installLooks() before they read a stack, because a stored look is shown only if the panel has it
// in its list.
class PreprocessPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings().remove(QStringLiteral("ShowPreprocessTool"));
        panel = std::make_unique<PreprocessWidget>();
    }
    template <typename T>
    T* child(const char* name) {
        T* found = panel->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Two input-look groups in a temporary looks folder: A holds two looks, B one.
    void installLooks() {
        ASSERT_TRUE(looksDir.isValid());
        const QDir root(looksDir.path());
        for (const char* file : {"A/warm.cube", "A/cool.cube", "B/film.cube"}) {
            // QFile creates a file but not its folder, so A and B are made first. The files stay
            // empty, as the tests go only by their folders and names.
            root.mkpath(QFileInfo(root.filePath(QLatin1String(file))).path());
            QFile f(root.filePath(QLatin1String(file)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        LookDirectoryLoader loader(looksDir.path());
        loader.load(QString());
        QList<LookGroup*> found = loader.groups();
        // Sorting by name makes groups[0] A and groups[1] B in whatever order the loader returns
        // them.
        std::sort(found.begin(), found.end(),
                  [](LookGroup* a, LookGroup* b) { return a->name() < b->name(); });
        // The fixture takes ownership here, because the panel is handed plain pointers and the
        // loader ends with this method.
        for (LookGroup* group : found) groups.emplace_back(group);
        ASSERT_EQ(groups.size(), 2u);
        panel->setInputLooks({groups[0].get(), groups[1].get()});
    }
    // The looks inside a group are not sorted, so the tests identify a look by its guid and do not
    // assume whether A's first one is warm or cool.
    QString guidOf(int group, int look) const { return groups[group]->looks()[look]->guid(); }

    std::unique_ptr<PreprocessWidget> panel;
    QTemporaryDir looksDir;
    std::vector<std::unique_ptr<LookGroup>> groups;
};

TEST(PreprocessCoding, StoredExposureReadsAsDocumented) {
    // Twenty steps make one EV, the sign is reversed and the magnitude starts at 20: -50 gives (50
    // - 20) / 20 = 1.5, and 30 gives -(30 - 20) / 20 = -0.5. The stored values -20, 0 and 20 all
    // read as 0.
    const struct {
        int stored;
        double ev;
    } cases[] = {{-20, 0},  {0, 0},    {20, 0},    {-21, 0.05}, {21, -0.05},
                 {-120, 5}, {120, -5}, {-50, 1.5}, {30, -0.5}};
    for (const auto& c : cases)
        EXPECT_NEAR(PreprocessWidget::decodeEV(c.stored), c.ev, 1e-9) << c.stored;
    // Of the stored values that read as 0, encoding picks -20, so a stored 0 or 20 would not come
    // back as the same number.
    EXPECT_EQ(PreprocessWidget::encodeEV(0), -20);
    EXPECT_EQ(PreprocessWidget::encodeEV(1.5), -50);
    EXPECT_EQ(PreprocessWidget::encodeEV(-0.5), 30);
}

// Every slider position survives fill and read: the slider is rounded, not truncated.
TEST_F(PreprocessPanelTest, EverySliderPositionSurvivesARoundTrip) {
    auto* evCheck = child<QCheckBox>("evCheckBox");
    auto* evSpin = child<DoubleSpinBoxWrapper>("evDoubleSpinBox");
    auto* evSlider = child<SliderWrapper>("evSlider");
    evCheck->setChecked(true);
    // v counts slider steps of 1/20 EV, so -100 to 100 covers -5 to 5 EV. For v = -7 the spin box
    // holds -0.35, the layer stores 27, and the read has to bring -7 back.
    for (int v = -100; v <= 100; ++v) {
        evSpin->QDoubleSpinBox::setValue(v / 20.0);
        QLMVParams stack(4);
        panel->fillParams(&stack);
        ASSERT_TRUE(stack.params[0].bPreprocessEV);
        // Moves the slider away from v, so that the check below sees what the read sets and not
        // what the edit left behind.
        evSlider->setValue(0);
        panel->readParams(&stack);
        EXPECT_EQ(evSlider->value(), v) << "stored " << stack.params[0].iPreprocessEV;
        EXPECT_NEAR(evSpin->value(), v / 20.0, 1e-9);
    }
}

TEST_F(PreprocessPanelTest, ReadShowsTheLayerAndFillWritesItBack) {
    installLooks();
    QLMVParams stack(4);
    LMVParams& layer = stack.params[0];
    layer.bGroupPreprocess = true;
    layer.bPreprocessEV = true;
    layer.iPreprocessEV = -50;
    layer.bNeutralDensity = true;
    layer.iNeutralDensity = 140;
    layer.binLUT = true;
    // This is the only look of group B. The combo box shows it under its file name without the
    // ending.
    layer.inLUT = guidFromString(guidOf(1, 0).toStdString());
    layer.iInLUTstrength = 35;
    panel->readParams(&stack);

    EXPECT_TRUE(child<QRadioButton>("preprocessRadioButton")->isChecked());
    EXPECT_TRUE(child<QWidget>("groupBox")->isEnabled());
    // The stored -50 stands for 1.5 EV, which is 30 slider steps of 1/20.
    EXPECT_EQ(child<SliderWrapper>("evSlider")->value(), 30);
    EXPECT_EQ(child<SliderWrapper>("ndStrengthSlider")->value(), 140);
    EXPECT_EQ(child<SpinBoxWrapper>("ndStrengthSpinBox")->value(), 140);
    EXPECT_TRUE(child<SliderWrapper>("ndStrengthSlider")->isEnabled());
    EXPECT_EQ(child<SpinBoxWrapper>("lutStrengthSpinBox")->value(), 35);
    EXPECT_EQ(child<TreeComboBox>("lutComboBox")->currentText(), QStringLiteral("film"));

    QLMVParams filled(4);
    // A pattern in every byte of layer 0 makes untouched fields recognisable: whatever the panel
    // does not write still reads 0x5a afterwards.
    std::memset(filled.params, 0x5a, sizeof(LMVParams));
    panel->fillParams(&filled);
    const LMVParams& out = filled.params[0];
    EXPECT_TRUE(out.bGroupPreprocess);
    EXPECT_TRUE(out.bPreprocessEV);
    EXPECT_EQ(out.iPreprocessEV, -50);
    EXPECT_TRUE(out.bNeutralDensity);
    EXPECT_EQ(out.iNeutralDensity, 140);
    EXPECT_TRUE(out.binLUT);
    EXPECT_EQ(QString::fromStdString(stringFromGuid(out.inLUT)), guidOf(1, 0));
    EXPECT_EQ(out.iInLUTstrength, 35);
    // Fields of other panels stay as they were.
    EXPECT_EQ(out.iDynamic, static_cast<int32_t>(0x5a5a5a5a));
}

TEST_F(PreprocessPanelTest, SwitchedOffOptionsKeepTheirStoredValues) {
    installLooks();
    QLMVParams stack(4);
    stack.params[0].bPreprocessEV = false;
    // This decodes to (77 - 20) / 20 = 2.85 EV. With the switch off it has to come out of the fill
    // as it went in, not as -20, the code for 0 EV.
    stack.params[0].iPreprocessEV = -77;
    stack.params[0].binLUT = false;
    stack.params[0].inLUT = guidFromString(guidOf(0, 1).toStdString());
    panel->readParams(&stack);
    QLMVParams filled(&stack);
    panel->fillParams(&filled);
    EXPECT_FALSE(filled.params[0].bPreprocessEV);
    EXPECT_EQ(filled.params[0].iPreprocessEV, -77);
    EXPECT_FALSE(filled.params[0].binLUT);
    EXPECT_EQ(QString::fromStdString(stringFromGuid(filled.params[0].inLUT)), guidOf(0, 1));
}

// Another photo's look never reaches this one: a zero or unknown look shows no entry, and the
// filter switched on then stores no look.
TEST_F(PreprocessPanelTest, ANoneOrUnknownLookShowsNoEntry) {
    installLooks();
    auto* combo = child<TreeComboBox>("lutComboBox");
    QLMVParams withLook(4);
    withLook.params[0].binLUT = true;
    withLook.params[0].inLUT = guidFromString(guidOf(0, 0).toStdString());
    const LMV_GUID unknown = guidFromString("00112233445566778899aabbccddeeff");
    for (const LMV_GUID& stored : {zeroGuid(), unknown}) {
        // Each round shows a real look first. Otherwise the index of -1 below could simply be the
        // combo box's starting state and not the effect of the second read.
        panel->readParams(&withLook);
        ASSERT_FALSE(combo->currentText().isEmpty());
        QLMVParams other(4);
        other.params[0].binLUT = true;
        other.params[0].inLUT = stored;
        panel->readParams(&other);
        EXPECT_EQ(combo->currentIndex(), -1);
        QLMVParams filled(4);
        panel->fillParams(&filled);
        EXPECT_TRUE(filled.params[0].binLUT);
        EXPECT_TRUE(isZeroGuid(filled.params[0].inLUT));
    }
}

TEST_F(PreprocessPanelTest, LookGroupsAreHeadingsThatCannotBeChosen) {
    installLooks();
    auto* model = qobject_cast<QStandardItemModel*>(child<TreeComboBox>("lutComboBox")->model());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 2);
    QStandardItem* a = model->item(0);
    EXPECT_EQ(a->text(), QStringLiteral("A"));
    // This is an equality and not a test of one bit: the heading is enabled and nothing more, so
    // it is not greyed out but cannot be selected.
    EXPECT_EQ(a->flags(), Qt::ItemIsEnabled);
    ASSERT_EQ(a->rowCount(), 2);
    EXPECT_EQ(a->child(0)->data(Qt::UserRole).toString(), guidOf(0, 0));
    EXPECT_EQ(a->child(0)->toolTip(), a->child(0)->text());
    EXPECT_TRUE(a->child(0)->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(child<QCheckBox>("lutCheckBox")->isCheckable());

    // Qt does not check a button that is not checkable, whether by click() or by setChecked(), and
    // that is what keeps the box off in both attempts below.
    panel->setInputLooks({});
    EXPECT_FALSE(child<QCheckBox>("lutCheckBox")->isCheckable());
    // Without looks the filter cannot be switched on, neither by a click nor by a stack.
    child<QCheckBox>("lutCheckBox")->click();
    EXPECT_FALSE(child<QCheckBox>("lutCheckBox")->isChecked());
    QLMVParams stack(4);
    stack.params[0].binLUT = true;
    panel->readParams(&stack);
    EXPECT_FALSE(child<QCheckBox>("lutCheckBox")->isChecked());
}

TEST_F(PreprocessPanelTest, ValueControlsReportLaterTogglesAtOnceReadingNever) {
    QSignalSpy spy(panel.get(), &PreprocessWidget::changed);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    QLMVParams stack(4);
    // With the group off its box is disabled, and the slider would ignore the mouse click further
    // down.
    stack.params[0].bGroupPreprocess = true;
    stack.params[0].bNeutralDensity = true;
    panel->readParams(&stack);
    // Delivers whatever the read may have queued. Without this an unwanted report would arrive
    // only after the count was checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);

    auto* slider = child<SliderWrapper>("ndStrengthSlider");
    QTest::mouseClick(slider, Qt::LeftButton, {},
                      QPoint(slider->width() / 4, slider->height() / 2));
    EXPECT_EQ(spy.count(), 0) << "value controls report queued";
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    // The value a click gives depends on the slider's width and style, so the test compares the
    // two controls with each other and not with a number.
    EXPECT_EQ(child<SpinBoxWrapper>("ndStrengthSpinBox")->value(), slider->value());

    spy.clear();
    child<QCheckBox>("ndCheckBox")->click();
    ASSERT_EQ(spy.count(), 1) << "toggles report directly";
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    // The master switch has been on since the read, so this click turns it off. The count rises
    // without another round of events, as it did for the checkbox.
    child<QRadioButton>("preprocessRadioButton")->click();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(child<QWidget>("groupBox")->isEnabled());
}

TEST_F(PreprocessPanelTest, AStackWithoutLayersIsLeftAlone) {
    // A zeroed stack has no layer array, so the panel has to look at the stack before it touches
    // layer 0. The unchecked button at the end shows that nothing was displayed from it either.
    LMVParamsStack empty{};
    QLMVParams view(&empty);
    ASSERT_EQ(view.count(), 0);
    panel->readParams(&view);
    panel->fillParams(&view);
    panel->readParams(nullptr);
    panel->fillParams(nullptr);
    EXPECT_FALSE(child<QRadioButton>("preprocessRadioButton")->isChecked());
}

TEST_F(PreprocessPanelTest, DeveloperControlsShowOnlyInDeveloperMode) {
    auto* evSlider = child<SliderWrapper>("evSlider");
    // The panel itself is not shown in this test, so isVisible() would be false for every control.
    // isHidden() asks for the control's own state, whatever its parents are.
    for (const char* name : {"evCheckBox", "evLabel", "evLabel2", "evSlider", "evDoubleSpinBox"})
        EXPECT_TRUE(child<QWidget>(name)->isHidden()) << name;
    panel->enableDevParams(true);
    for (const char* name : {"evCheckBox", "evLabel", "evLabel2", "evSlider"})
        EXPECT_FALSE(child<QWidget>(name)->isHidden()) << name;
    // The exact spin box stays hidden even in developer mode; only the slider and its labels
    // appear.
    EXPECT_TRUE(child<QWidget>("evDoubleSpinBox")->isHidden());
    // The height limit changes together with the visibility, 40 when shown and 0 when hidden, so
    // both have to be switched in each direction.
    EXPECT_EQ(evSlider->maximumHeight(), 40);
    panel->enableDevParams(false);
    EXPECT_TRUE(evSlider->isHidden());
    EXPECT_EQ(evSlider->maximumHeight(), 0);
}

TEST_F(PreprocessPanelTest, OpenStateIsRememberedButNeverAnnounced) {
    QSignalSpy opened(panel.get(), &GenericToolWidget::toolOpenChanged);
    auto* show = child<QToolButton>("showButton");
    EXPECT_FALSE(show->isChecked());
    EXPECT_EQ(show->arrowType(), Qt::RightArrow);
    EXPECT_FALSE(panel->isToolOpen());
    EXPECT_EQ(panel->showAction()->shortcut(), QKeySequence(Qt::Key_P));
    panel->showAction()->trigger();
    EXPECT_TRUE(show->isChecked());
    EXPECT_EQ(show->arrowType(), Qt::DownArrow);
    EXPECT_TRUE(panel->isToolOpen());
    EXPECT_TRUE(QSettings().value(QStringLiteral("ShowPreprocessTool")).toBool());
    child<QPushButton>("pushButton")->click();
    EXPECT_FALSE(panel->isToolOpen());
    EXPECT_FALSE(QSettings().value(QStringLiteral("ShowPreprocessTool")).toBool());
    // Opened once and closed once since the spy was made, yet without a signal: the state goes to
    // the settings only.
    EXPECT_EQ(opened.count(), 0);
}

}  // namespace
