// The registry's panels follow the window's context by themselves: the Retouching 2.0 switch
// sets the retouch road that the eyes, face, skin and makeup panels adapt to, developer mode's
// controls show on the context's word, and the skin tone panel keeps its current photograph.
#include <QAbstractButton>
#include <functional>
#include <map>
#include <memory>

#include "LmvImage.h"
#include "PanelContext.h"
#include "PanelRegistry.h"
#include "ProductProfile.h"
#include "SkinToolWidget.h"
#include "panel_support.h"

namespace {

class PanelContextTest : public ::testing::Test {
protected:
    // The registry's panel of that name, made with the context (or none).
    ParameterPanel* made(const char* name, PanelContext* with) {
        for (const PanelEntry& entry : panelRegistry()) {
            if (QLatin1String(entry.name) != QLatin1String(name)) continue;
            panels.emplace_back(entry.make(nullptr, nullptr, with));
            return panels.back().get();
        }
        ADD_FAILURE() << "no panel " << name;
        return nullptr;
    }
    ParameterPanel* made(const char* name) { return made(name, &context); }

    ProductProfile product;
    PanelContext context{product, true};
    std::vector<std::unique_ptr<ParameterPanel>> panels;
};

// Whether the control itself is switched off (its panel's switch aside).
bool off(QWidget* panel, const char* name) {
    QWidget* found = control(panel, name);
    return found && found->testAttribute(Qt::WA_ForceDisabled);
}

// How each face panel shows the road: true where it shows Retouching 2.0.
struct RoadCase {
    const char* panel;
    std::function<bool(QWidget*)> showsRetouching;
};

const RoadCase kRoadCases[] = {
    {"eyesWidget", [](QWidget* p) { return off(p, "catchlightsCheckBox"); }},
    {"faceWidget",
     [](QWidget* p) {
         return off(p, "contouringCheckBox") && off(p, "sharpeningCheckBox") &&
                !off(p, "depthAndVolumeCheckBox");
     }},
    {"skinWidget", [](QWidget* p) { return off(p, "typeLabel") && off(p, "areaLabel"); }},
    {"makeupWidget", [](QWidget* p) { return p->isHidden(); }},
};

}  // namespace

TEST_F(PanelContextTest, TheFacePanelsFollowTheRoadTheRetouchingSwitchSets) {
    ParameterPanel* retouching = made("retouchingWidget");
    std::map<const char*, ParameterPanel*> followers;
    for (const RoadCase& c : kRoadCases) followers[c.panel] = made(c.panel);
    const auto expectRoad = [&](bool on, const char* how) {
        EXPECT_EQ(context.retouchRoad(), on) << how;
        for (const RoadCase& c : kRoadCases)
            EXPECT_EQ(c.showsRetouching(followers[c.panel]), on) << c.panel << " " << how;
    };

    // A user's toggle, without any photograph.
    enabler(retouching)->click();
    expectRoad(true, "switched on");
    enabler(retouching)->click();
    expectRoad(false, "switched off");

    // A read of a layer on that road, and of one on the other.
    QLMVParams stack(4);
    stack.params[0].bComplexionAdjustment = true;
    retouching->readParams(&stack);
    expectRoad(true, "read on");
    stack.params[0].bComplexionAdjustment = false;
    retouching->readParams(&stack);
    expectRoad(false, "read off");

    // The road set anew tells the panels again, though it stays: their rows may have been put
    // back to a fresh start meanwhile.
    context.setRetouchRoad(true);
    expectRoad(true, "set on");
    followers["makeupWidget"]->show();
    context.setRetouchRoad(true);
    expectRoad(true, "set on again");
}

TEST_F(PanelContextTest, APanelTakesUpTheRoadItIsMadeOnAndOneWithoutContextIsLeftAlone) {
    context.setRetouchRoad(true);
    PanelContext other{product, true};
    for (const RoadCase& c : kRoadCases) {
        EXPECT_TRUE(c.showsRetouching(made(c.panel))) << c.panel << " made on the road";
        ParameterPanel* alone = made(c.panel, nullptr);
        EXPECT_FALSE(alone->context());
        const bool before = c.showsRetouching(alone);
        context.setRetouchRoad(false);
        other.setRetouchRoad(true);
        EXPECT_EQ(c.showsRetouching(alone), before) << c.panel << " follows no context";
        context.setRetouchRoad(true);
    }
}

TEST_F(PanelContextTest, DeveloperControlsShowOnTheContextsWordInDeveloperModeOnly) {
    const struct {
        const char* panel;
        const char* control;
    } cases[] = {{"toneWidget", "maxSlider"},
                 {"colorWidget", "tintCorrectionSlider"},
                 {"preprocessWidget", "evSlider"},
                 {"skinToolWidget", "lutStrengthSlider"}};
    PanelContext plain{product, false};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        QWidget* developer = control(made(c.panel), c.control);
        QWidget* outside = control(made(c.panel, &plain), c.control);
        ASSERT_TRUE(developer && outside);
        EXPECT_TRUE(developer->isHidden());
        context.setDeveloperControls(true);
        plain.setDeveloperControls(true);
        EXPECT_FALSE(developer->isHidden());
        EXPECT_TRUE(outside->isHidden()) << "outside developer mode";
        EXPECT_FALSE(plain.developerControls());
        // A panel made while they are shown shows them at once.
        EXPECT_FALSE(control(made(c.panel), c.control)->isHidden());
        context.setDeveloperControls(false);
        EXPECT_TRUE(developer->isHidden());
    }
}

TEST_F(PanelContextTest, TheSkinTonePanelKeepsTheContextsPhotograph) {
    auto* skinTone = static_cast<SkinToolWidget*>(made("skinToolWidget"));
    const SharedLmvImage image(new LmvImage(QStringLiteral("/nowhere/portrait.jpg")));
    context.setImage(image);
    EXPECT_EQ(skinTone->currentImage(), image);
    EXPECT_EQ(static_cast<SkinToolWidget*>(made("skinToolWidget"))->currentImage(), image)
        << "made while a photograph is current";
    context.setImage(nullptr);
    EXPECT_FALSE(skinTone->currentImage());
}
