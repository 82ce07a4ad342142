// The parameter panels in the window, on a real photograph with the real loader and platform: a
// drag on one slider of each panel gives a new corrected picture as one undo step, and undo
// brings the earlier picture back; a click off the handle and the drag after it are one step.
#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "AicolorWidget.h"
#include "DetailsWidget.h"
#include "Environment.h"
#include "GenericToolWidget.h"
#include "OpenFileManager.h"
#include "PanelRegistry.h"
#include "Preset.h"
#include "SliderWrapper.h"
#include "Startup.h"
#include "ToolHeaderWidget.h"
#include "window_support.h"

namespace {

// Drives the window's panels with synthetic mouse and key events and checks the results: the
// stored parameters of layer 0, the undo stack, the rendered picture and the settings. The slider
// tests take their cases from tables; openSlider brings the window to the point where the case's
// slider can be dragged, and correctedAfter wraps a change and waits for its correction, so that
// pictures are compared after it has arrived. The tests further down use WindowTest directly, for
// keys, developer controls, detector verdicts and the order of the panels.
const char* const kSamplePhoto = "/usr/share/doc/opencv-doc/examples/data/fruits.jpg";

// One row of the test tables. Both names are Qt object names for findChild, kept as bare pointers,
// so they must be literals or outlive the tests.
struct SliderCase {
    const char* panel;
    const char* slider;
    // What the drag must change in layer 0.
    std::function<double(const LMVParams&)> field;
    // Makes the slider usable; without one, a click on the switched-off slider does, as the
    // enabler groups let a user do.
    std::function<void(QWidget* panel, SliderWrapper* slider)> prepare = nullptr;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SliderCase. Output then reads, for example, toneWidget/depthSlider.
void PrintTo(const SliderCase& c, std::ostream* out) {
    *out << c.panel << '/' << c.slider;
}

// The engines are loaded once per suite, the window is built for each test. A test calls
// openSlider first, since that fills `window`, `image` and `slider`, and then passes its changes
// to correctedAfter. PanelClickTest is a suite of its own and so runs the inherited set-up and
// tear-down again.
class PanelSliderTest : public WindowTest, public ::testing::WithParamInterface<SliderCase> {
protected:
    // The AI models as start-up registers them: the dynamic correction and the AI white
    // balance need theirs.
    static void SetUpTestSuite() {
        // Index i ties a file name to the setter at the same place in registrars(): the last one,
        // /aicolor.pnn, goes to setAiEngineAicolor. Both lists must keep the same order.
        const char* names[kEngines] = {"/dynamic.pnn",  "/fdfront.pnn",   "/fdback.pnn",
                                       "/facemesh.pnn", "/faceshape.pnn", "/skinsegm.pnn",
                                       "/aicolor.pnn"};
        for (int i = 0; i < kEngines; ++i) {
            engines()[i] = std::make_unique<AutoLMVAIEngine>(
                (Environment::resourcesDirectory() + QLatin1String(names[i])).toUtf8().constData(),
                true);
            registrars()[i](engines()[i]->engine);
        }
    }
    static void TearDownTestSuite() {
        for (int i = 0; i < kEngines; ++i) {
            // The registration is cleared before the engine is destroyed, so that Environment is
            // not left with a pointer to a deleted engine.
            registrars()[i](nullptr);
            engines()[i].reset();
        }
    }
    // Sizes the name, engine and setter lists together. If it is raised without a new name, the
    // code still compiles and `names` ends in a null pointer.
    static constexpr int kEngines = 7;
    using Registrar = void (*)(ILMVAIEngine*);
    static std::array<std::unique_ptr<AutoLMVAIEngine>, kEngines>& engines() {
        static std::array<std::unique_ptr<AutoLMVAIEngine>, kEngines> list;
        return list;
    }
    static const std::array<Registrar, kEngines>& registrars() {
        static const std::array<Registrar, kEngines> list = {
            &Environment::setAiEngineDynamic,   &Environment::setAiEngineFDfront,
            &Environment::setAiEngineFDback,    &Environment::setAiEngineFacemesh,
            &Environment::setAiEngineFaceshape, &Environment::setAiEngineSkinsegm,
            &Environment::setAiEngineAicolor};
        return list;
    }

    // Waits for a renewed corrected low-resolution picture after `change`.
    bool correctedAfter(const SharedLmvImage& image, const std::function<void()>& change) {
        // The spy is connected before the change runs, so a renewal signalled from within `change`
        // counts as well.
        QSignalSpy renewed(image.data(), &LmvImage::requestImageChange);
        change();
        // The signal's first argument is a set of flags; a renewal without LowResCorrected does
        // not end the wait.
        const bool done = waitFor([&] {
            for (const QList<QVariant>& args : renewed)
                if (args.at(0).value<LmvImage::ImageTypes>().testFlag(LmvImage::LowResCorrected))
                    return true;
            return false;
        });
        // A correction already queued behind this one finishes too: the picture is renewed no
        // more.
        return done && waitUntilSteady<int>([&] { return renewed.count(); }, 300) &&
               waitFor([&] { return image->loadStatus() == LmvImage::Synced; });
    }
    // The case's slider in the window in edit mode on the sample photograph, shown, enabled and
    // corrected; fatal failures leave `slider` null.
    void openSlider(const SliderCase& c) {
        // A failed ASSERT leaves just this helper, not the calling test, which is why the tests
        // ask HasFatalFailure() right after openSlider.
        ASSERT_TRUE(QFileInfo::exists(kSamplePhoto))
            << kSamplePhoto << " is missing: tools/setup.sh installs opencv-doc";
        window = makeWindow({QString::fromLatin1(kSamplePhoto)});
        window->resize(1400, 1000);
        window->show();
        image = window->openFileManager()->images().first();
        ASSERT_TRUE(waitForShown(image));
        ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
        window->findChild<QPushButton*>(QStringLiteral("modeButtonEdit"))->click();

        auto* panel = window->findChild<QWidget*>(QLatin1String(c.panel));
        ASSERT_TRUE(panel) << "the window has no " << c.panel;
        slider = panel->findChild<SliderWrapper*>(QLatin1String(c.slider));
        ASSERT_TRUE(slider);
        if (auto* tool = qobject_cast<GenericToolWidget*>(panel)) tool->setToolOpen(true);
        // A panel with a header row of its own opens by its arrow.
        if (auto* show = panel->findChild<QToolButton*>(QStringLiteral("showButton")))
            show->setChecked(true);
        QApplication::processEvents();
        // The AI white balance shows itself only once it is prepared.
        if (!c.prepare) ASSERT_TRUE(slider->isVisible());

        if (c.prepare) {
            QUndoStack* undo = image->undoStack();
            // The step count tells whether the preparation stored anything. If it pushed no step,
            // there may be no correction to wait for and the wait could time out.
            const int steps = undo->count();
            QSignalSpy renewed(image.data(), &LmvImage::requestImageChange);
            c.prepare(panel, slider);
            QCoreApplication::processEvents();
            // What the preparation stored is corrected before the drag starts.
            if (undo->count() != steps) ASSERT_TRUE(waitFor([&] { return !renewed.isEmpty(); }));
            // Renewals of any picture type count here. The drag has to wait until their number
            // stops growing, or a late one could be taken for its result.
            ASSERT_TRUE(waitUntilSteady<int>([&] { return renewed.count(); }, 300));
        } else if (!slider->isEnabled()) {
            // A click on the switched-off slider switches its panel and row on.
            ASSERT_TRUE(correctedAfter(image, [&] {
                // This click may change the value too, so the tests read their starting values
                // after openSlider has returned.
                QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
                                  QPoint(slider->width() / 3, slider->height() / 2));
            }));
        }
        QApplication::processEvents();
        ASSERT_TRUE(slider->isVisible());
        ASSERT_TRUE(slider->isEnabled());
    }
    LMVMainWindow* window = nullptr;
    SharedLmvImage image;
    SliderWrapper* slider = nullptr;
};

// The x position whose click the slider maps to its current value.
int positionOfValue(const SliderWrapper* slider) {
    const float span = float(slider->maximum() - slider->minimum());
    // Inverts the mapping by trying each x from the left. With a range of 0 to 100, a width of 200
    // and a value of 25, x = 49 gives 24.5, cut to 24, and x = 50 gives 25, so the result is 50.
    for (int x = 0; x < slider->width(); ++x)
        if (int(float(slider->minimum()) + float(x) / float(slider->width()) * span) ==
            slider->value())
            return x;
    // No position matched. In a range of 0 to 100 this happens for the value 100, because x stays
    // below the width; it can also happen when the slider has fewer pixels than values.
    return -1;
}

void sendMove(QWidget* widget, int x, int y) {
    // No button caused the move, hence NoButton, but the left one is given as held; without it the
    // slider would see hovering and not a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), widget->mapToGlobal(QPoint(x, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

}  // namespace

// Records picture, parameter and undo count before the drag and compares them afterwards. QImage
// equality compares pixels, so the undo has to give exactly the same picture, not a similar one.
TEST_P(PanelSliderTest, ADragIsOneUndoStepThatUndoTakesBack) {
    const SliderCase& c = GetParam();
    openSlider(c);
    if (HasFatalFailure()) return;
    const QImage before = image->image(LmvImage::LowResCorrected);
    ASSERT_FALSE(before.isNull());
    const double fieldBefore = c.field(*image->preset()->params(0));
    QUndoStack* undo = image->undoStack();
    const int steps = undo->count();

    // Press the handle where it stands, drag it well away, release.
    const int y = slider->height() / 2;
    const int x0 = positionOfValue(slider);
    ASSERT_GE(x0, 0);
    // Drags towards the side with more room. Six steps of 8 make 48 pixels: with a width of 200, a
    // handle at 50 ends at 98 and one at 150 ends at 102.
    const int direction = x0 > slider->width() / 2 ? -1 : 1;
    ASSERT_TRUE(correctedAfter(image, [&] {
        // x0 maps back to the present value, so the change is left to the moves and not to the
        // press.
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x0, y));
        QCoreApplication::processEvents();
        int x = x0;
        // The steps follow each other within the undo stack's merge window even on a busy
        // machine: their queued reports are handled together.
        for (int i = 0; i < 6; ++i) {
            x += direction * 8;
            sendMove(slider, x, y);
        }
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        QCoreApplication::processEvents();
    }));
    EXPECT_NE(c.field(*image->preset()->params(0)), fieldBefore);
    EXPECT_EQ(undo->count(), steps + 1) << "one drag, one undo step";
    const QImage after = image->image(LmvImage::LowResCorrected);
    EXPECT_NE(after, before) << "the corrected picture did not change";

    // The correction after an undo arrives later as well; comparing at once could still find the
    // dragged picture.
    ASSERT_TRUE(correctedAfter(image, [&] { undo->undo(); }));
    EXPECT_EQ(c.field(*image->preset()->params(0)), fieldBefore);
    EXPECT_EQ(image->image(LmvImage::LowResCorrected), before)
        << "undo did not bring the earlier corrected picture back";
}

// The same on two panels' sliders: the press jumps the handle, the drag goes on from there.
class PanelClickTest : public PanelSliderTest {};

// Here the press itself changes the value and the moves change it again. If the two were stored
// separately, the single undo would stop at the value of the jump.
TEST_P(PanelClickTest, AClickOffTheHandleAndTheDragAfterItAreOneUndoStep) {
    openSlider(GetParam());
    if (HasFatalFailure()) return;
    const double fieldBefore = GetParam().field(*image->preset()->params(0));
    QUndoStack* undo = image->undoStack();
    const int steps = undo->count();
    const int valueBefore = slider->value();

    // Press a quarter of the width away from the handle (the handle jumps there), then drag on.
    const int y = slider->height() / 2;
    const int x0 = positionOfValue(slider);
    ASSERT_GE(x0, 0);
    const int direction = x0 > slider->width() / 2 ? -1 : 1;
    // The product is formed first, then divided by 4. With a width of 200 and the handle at 50,
    // the press is at 100 and the four moves of 6 end at 124; from 150 the press is at 100 again
    // and they end at 76.
    int x = x0 + direction * slider->width() / 4;
    ASSERT_TRUE(correctedAfter(image, [&] {
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        QCoreApplication::processEvents();
        for (int i = 0; i < 4; ++i) {
            x += direction * 6;
            sendMove(slider, x, y);
        }
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        QCoreApplication::processEvents();
    }));
    EXPECT_NE(slider->value(), valueBefore);
    EXPECT_EQ(undo->count(), steps + 1) << "the jump and the drag after it are one undo step";
    ASSERT_TRUE(correctedAfter(image, [&] { undo->undo(); }));
    EXPECT_EQ(GetParam().field(*image->preset()->params(0)), fieldBefore)
        << "the first undo lands on an in-between value";
    EXPECT_EQ(slider->value(), valueBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Panels, PanelClickTest,
    ::testing::Values(SliderCase{"toneWidget", "depthSlider",
                                 [](const LMVParams& p) { return p.contrast; }},
                      SliderCase{"detailsWidget", "sharpeningSlider",
                                 [](const LMVParams& p) { return p.shrp_scal_1; }}),
    [](const ::testing::TestParamInfo<SliderCase>& info) {
        // GoogleTest allows letters, digits and underscores in these names, so the slash of
        // PrintTo would not do. The result is, for example, toneWidget_depthSlider.
        return std::string(info.param.panel) + "_" + info.param.slider;
    });

INSTANTIATE_TEST_SUITE_P(
    Panels, PanelSliderTest,
    ::testing::Values(
        SliderCase{"toneWidget", "depthSlider", [](const LMVParams& p) { return p.contrast; }},
        SliderCase{"colorWidget", "fidelitySlider", [](const LMVParams& p) { return p.iFidelity; }},
        SliderCase{"detailsWidget", "sharpeningSlider",
                   [](const LMVParams& p) { return p.shrp_scal_1; }},
        SliderCase{"smartEditingWidget", "dynamicSlider",
                   [](const LMVParams& p) { return p.iDynamic; }},
        SliderCase{"preprocessWidget", "ndStrengthSlider",
                   [](const LMVParams& p) { return p.iNeutralDensity; }},
        // The developer button shows the AI white balance; its switch turns it on.
        SliderCase{"aicolorWidget", "redSlider", [](const LMVParams& p) { return p.dp2_iDeltaR; },
                   [](QWidget* panel, SliderWrapper*) {
                       auto* aicolor = static_cast<AicolorWidget*>(panel);
                       aicolor->enableDevParams(true);
                       auto* enabler = aicolor->findChild<ToolHeaderWidget*>()->getEnablerButton();
                       // A click toggles, so it is sent just when the switch is off; otherwise it
                       // would turn the correction off.
                       if (!enabler->isChecked()) enabler->click();
                   }}),
    [](const ::testing::TestParamInfo<SliderCase>& info) {
        return std::string(info.param.panel) + "_" + info.param.slider;
    });

namespace {

// The window's panels by object name.
template <class T = QWidget>
T* inWindow(QWidget* window, const char* panel, const char* name) {
    // The control is searched for below its panel, so a name used in two panels gives the one
    // asked for. A missing panel or control gives null.
    auto* owner = window->findChild<QWidget*>(QLatin1String(panel));
    return owner ? owner->findChild<T*>(QLatin1String(name)) : nullptr;
}

}  // namespace

TEST_F(WindowTest, TCAndDOpenTheirPanelsAndTheOpenStateSurvivesARestart) {
    LMVMainWindow* window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->findChild<QPushButton*>(QStringLiteral("modeButtonEdit"))->click();
    struct Case {
        Qt::Key key;
        const char* panel;
        const char* setting;
    };
    const Case cases[] = {{Qt::Key_T, "toneWidget", "ShowToneTool"},
                          {Qt::Key_C, "colorWidget", "ShowColorTool"},
                          {Qt::Key_D, "detailsWidget", "ShowDetailsTool"}};
    for (const Case& c : cases) {
        auto* panel = window->findChild<GenericToolWidget*>(QLatin1String(c.panel));
        ASSERT_TRUE(panel) << c.panel;
        EXPECT_FALSE(panel->isToolOpen()) << c.panel << " starts closed";
        window->activateWindow();
        QTest::keyClick(window, c.key);
        EXPECT_TRUE(panel->isToolOpen()) << c.panel;
        // Read while the window still exists: the state must be stored when the panel opens, not
        // when the window closes.
        EXPECT_TRUE(QSettings().value(QLatin1String(c.setting)).toBool()) << c.setting;
    }
    // Details closed again; the others stay open.
    QTest::keyClick(window, Qt::Key_D);
    // Pointers to the first window and its panels are dead from here on. What the next window
    // knows of the open state has to come from the settings, with two panels stored open and one
    // closed.
    destroyWindow();

    window = makeWindow();
    window->show();
    EXPECT_TRUE(window->findChild<GenericToolWidget*>(QStringLiteral("toneWidget"))->isToolOpen());
    EXPECT_TRUE(window->findChild<GenericToolWidget*>(QStringLiteral("colorWidget"))->isToolOpen());
    EXPECT_FALSE(
        window->findChild<GenericToolWidget*>(QStringLiteral("detailsWidget"))->isToolOpen());
    auto* smart = window->findChild<QWidget*>(QStringLiteral("smartEditingWidget"));
    ASSERT_TRUE(smart);
    EXPECT_FALSE(smart->findChild<ToolHeaderWidget*>()) << "smart editing has no header";
}

// Builds the window itself and not through makeWindow, because developerMode has to be set in the
// options before the constructor gets them.
TEST_F(WindowTest, TheDeveloperButtonShowsThePanelsDeveloperControls) {
    MainWindowOptions* options = startupOptions({});
    options->developerMode = true;
    m_window = std::make_unique<LMVMainWindow>(nullptr, nullptr, options, nullptr);
    m_window->show();
    m_window->findChild<QPushButton*>(QStringLiteral("modeButtonEdit"))->click();
    // A control in a closed panel would be invisible whatever the developer button does, so the
    // panels are opened first.
    for (const char* panel : {"toneWidget", "colorWidget"})
        m_window->findChild<GenericToolWidget*>(QLatin1String(panel))->setToolOpen(true);
    auto* developer = m_window->findChild<QPushButton*>(QStringLiteral("devViewButton"));
    ASSERT_TRUE(developer && developer->isVisible());
    QWidget* const controls[] = {inWindow(m_window.get(), "toneWidget", "maxSlider"),
                                 inWindow(m_window.get(), "colorWidget", "tintCorrectionSlider")};
    for (QWidget* control : controls) EXPECT_FALSE(control->isVisible());
    developer->click();
    for (QWidget* control : controls) EXPECT_TRUE(control->isVisible());
    developer->click();
    for (QWidget* control : controls) EXPECT_FALSE(control->isVisible());
}

// The expected texts and values are worked out from the image's own detector, so the test holds
// whichever way the detection falls; it checks that panels and detector agree.
TEST_F(WindowTest, ThePanelsShowTheDetectorsVerdictsAfterACorrection) {
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "verdicts.jpg")});
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    const LMVDetector* detector = image->detector();
    ASSERT_TRUE(detector && detector->bDone);
    EXPECT_EQ(inWindow<QLabel>(window, "detailsWidget", "noiseDetectedLabel")->text(),
              DetailsWidget::noiseDetectedFor(*detector, image->preset()->params(0)->presetNumber)
                  ? QStringLiteral("Noise has been detected.")
                  : QStringLiteral("No noise has been detected."));
    EXPECT_EQ(inWindow<QLabel>(window, "colorWidget", "tintDetectionLabel")->text(),
              detector->bTintDetected ? QStringLiteral("Tint has been detected")
                                      : QStringLiteral("No tint detected."));
    EXPECT_EQ(inWindow(window, "smartEditingWidget", "aiSkinCheckBox")->isEnabled(),
              detector->isDarkSkin);
    const LMVParams* layer = image->preset()->params(0);
    // The slider shows the detector's exposure when the layer has ASSOn and the detector has
    // finished that value, and otherwise the layer's own strength.
    if (layer->ASSOn && detector->bAutoExposureDone)
        EXPECT_EQ(inWindow<QSlider>(window, "toneWidget", "exposureToneSlider")->value(),
                  detector->iAutoexposure);
    else
        EXPECT_EQ(inWindow<QSlider>(window, "toneWidget", "exposureToneSlider")->value(),
                  layer->strength);
}

TEST_F(WindowTest, EveryRegisteredPanelStandsInItsPlaceAndIsWalkedInReadOrder) {
    LMVMainWindow* window = makeWindow({});
    WindowParts form(window);
    // The window's list of the panels it holds, in the order it walks them.
    const QList<ParameterPanel*>& walked = window->parameterPanels();
    // A tab used in the registry needs an entry here, as places.at() throws for a missing key.
    const std::map<PanelPlace::Tab, QWidget*> places = {
        {PanelPlace::RightBar, form->right_toolbar},
        {PanelPlace::EditTab, form->scrollAreaWidgetContentsEdit},
        {PanelPlace::RetouchTab, form->scrollAreaWidgetContentsRetouch},
        {PanelPlace::LooksTab, form->scrollAreaWidgetContentsLooks}};
    // Together with the lookups below, equal sizes mean that the walked list holds the registered
    // panels and no others, as long as their names differ.
    ASSERT_EQ(walked.size(), int(panelRegistry().size()));
    for (const PanelEntry& entry : panelRegistry()) {
        SCOPED_TRACE(entry.name);
        auto* panel = window->findChild<ParameterPanel*>(QLatin1String(entry.name));
        ASSERT_TRUE(panel);
        EXPECT_TRUE(walked.contains(panel));
        EXPECT_EQ(panel->parentWidget(), places.at(entry.place.tab));
        EXPECT_EQ(panel->place().readOrder, entry.place.readOrder);
    }
    // The comparison is strict, so two panels sharing a readOrder fail too.
    for (int i = 1; i < walked.size(); ++i)
        EXPECT_LT(walked[i - 1]->place().readOrder, walked[i]->place().readOrder);
    EXPECT_EQ(walked.first()->objectName(), QStringLiteral("smartEditingWidget"));
    EXPECT_EQ(walked.last()->objectName(), QStringLiteral("aicolorWidget"));
}
