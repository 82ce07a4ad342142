// What every parameter panel owes the main window: a stack without layers, or none, is left
// alone and crashes nothing.
#include "ColorWidget.h"
#include "DetailsWidget.h"
#include "SmartEditingWidget.h"
#include "ToneWidget.h"
#include "panel_support.h"

TEST(ParameterPanels, AStackWithoutLayersIsLeftAlone) {
    LMVParamsStack empty{};
    QLMVParams view(&empty);
    ASSERT_EQ(view.params, nullptr);
    LMVDetector detector{};
    detector.bDone = detector.bNoiseDetected = detector.bAutoExposureDone = true;
    detector.bTintDetected = detector.isDarkSkin = true;
    ToneWidget tone;
    ColorWidget color;
    DetailsWidget details;
    SmartEditingWidget smart;
    LMVParamsFill* const panels[] = {&tone, &color, &details, &smart};
    for (LMVParamsFill* panel : panels) {
        panel->readParams(&view);
        panel->fillParams(&view);
        panel->postApply(&view, &detector);
        panel->postApply(&view, nullptr);
        panel->postApply(nullptr, &detector);
        panel->readParams(nullptr);
        panel->fillParams(nullptr);
    }
    EXPECT_EQ(view.params, nullptr);
}
