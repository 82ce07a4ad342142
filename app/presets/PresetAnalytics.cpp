#include "PresetAnalytics.h"

#include "LMVParamTable.h"
#include "ParamFunctions.h"
#include "QLMVParams.h"

namespace {

class EventText {
public:
    void item(const std::string& text) { m_text += text + '|'; }
    void integer(int64_t value) { item(std::to_string(value)); }
    // "off" unless the switch, the value and the group are all on; else the value's bucket
    // under the value's limit.
    void bucket(bool on, float value, bool group, float max) {
        item(getBucketFromValue(value, on && group, max));
    }
    void guid(const LMV_GUID& guid, bool on) { item(on ? stringFromGuid(guid) : "off"); }
    void onOff(bool on) { item(on ? "on" : "off"); }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

}  // namespace

std::string getEventStringForParams(const SharedPreset& preset, bool flag) {
    if (!preset) return std::string();
    const QLMVParams* stack = preset->paramsStack();
    const LMVParams& p = stack->params[0];
    EventText t;
    t.item("file");
    t.integer(preset->group.isNull() ? 0 : preset->uid != 0 ? preset->uid : 1);
    t.bucket(p.exposureOn, p.strength, p.bGroupTone, LMVParamMax::strength);
    t.bucket(p.TCCOn, p.TCC, p.bGroupColor, LMVParamMax::TCC);
    t.bucket(p.tintOn, p.tintScale, p.bGroupColor, LMVParamMax::tintScale);
    // The layer carries no noise-sensitivity index, so the item always reads as none.
    t.item("off");
    t.bucket(p.skinToneCorrectionOn, p.skinToneScale, p.bGroupSkin, LMVParamMax::skinToneScale);
    t.bucket(p.fbSmoothOn, p.fbSmooth, p.bGroupSkin, LMVParamMax::fbSmooth);
    t.bucket(p.fbBlemishOn, p.fbBlemish, p.bGroupSkin, LMVParamMax::fbBlemish);
    t.bucket(p.fbFaceSlimOn, p.fbFaceSlim, p.bGroupFace, LMVParamMax::fbFaceSlim);
    t.bucket(p.fbTeethOn, p.fbTeeth, p.bGroupFace, LMVParamMax::fbTeeth);
    t.bucket(p.fbEyeEnhanceOn, p.fbEyeEnhance, p.bGroupEyes, LMVParamMax::fbEyeEnhance);
    t.bucket(p.fbEyeCirclesOn, p.fbEyeCircles, p.bGroupEyes, LMVParamMax::fbEyeCircles);
    t.item(p.redeye > 0 && p.bGroupEyes ? "100" : "off");
    t.bucket(p.contrastOn, p.contrast, p.bGroupTone, LMVParamMax::contrast);
    t.integer(p.contrastMode);
    t.bucket(p.skinDepthOn, p.skinDepth, p.bGroupTone, LMVParamMax::skinDepth);
    t.integer(p.skinDepthBias);
    t.bucket(p.DCFOn, p.iFidelity, p.bGroupColor, LMVParamMax::iFidelity);
    t.integer(p.DCFOn ? int64_t(p.DCF) + 1 : 0);
    t.bucket(p.fbDeflashOn, p.fbDeflash, p.bGroupSkin, LMVParamMax::fbDeflash);
    t.bucket(p.lightDiffusionOn, p.iLightDiffusion, p.bGroupTone, LMVParamMax::iLightDiffusion);
    t.bucket(p.fbEyeEnlargeOn, p.fbEyeEnlarge, p.bGroupEyes, LMVParamMax::fbEyeEnlarge);
    t.bucket(p.fbCatchlightOn, p.fbCatchlight, p.bGroupEyes, LMVParamMax::fbCatchlight);
    t.integer(p.fbCatchlightMode);
    t.integer(p.iDynamicRangeMode);
    t.bucket(p.sharpenOn, p.shrp_scal_1, p.bGroupDetails, LMVParamMax::shrp_scal_1);
    t.bucket(p.fbLipSharpOn, p.fbLipSharp, p.bGroupFace, LMVParamMax::fbLipSharp);
    t.bucket(p.fbSkinToningOn, p.fbSkinToning, p.bGroupMakeup, LMVParamMax::fbSkinToning);
    t.integer(p.fbSkinToningMode);
    t.integer(p.fbSkinToningType);
    t.bucket(p.fbBlushOn, p.fbBlush, p.bGroupMakeup, LMVParamMax::fbBlush);
    t.bucket(p.bBuiltinOutLutVibrancy, p.iBuiltinOutLutVibrancy, p.bGroupColor,
             LMVParamMax::iBuiltinOutLutVibrancy);
    t.bucket(p.bBuiltinInLutSky, p.iBuiltinInLutSky, p.bGroupColor, LMVParamMax::iBuiltinInLutSky);
    t.guid(p.guidBuiltinInlutSky, p.bBuiltinInLutSky && p.bGroupColor);
    t.bucket(p.bBuiltinInLutFoliage, p.iBuiltinInLutFoliageGreen, p.bGroupColor,
             LMVParamMax::iBuiltinInLutFoliageGreen);
    t.bucket(p.bBuiltinInLutFoliage, p.iBuiltinInLutFoliageBrown, p.bGroupColor,
             LMVParamMax::iBuiltinInLutFoliageBrown);
    t.guid(p.guidBuiltinInlutFoliageGreen, p.bBuiltinInLutFoliage && p.bGroupColor);
    t.guid(p.guidBuiltinInlutFoliageBrown, p.bBuiltinInLutFoliage && p.bGroupColor);
    t.bucket(p.boutLUT, p.iOutLUTstrength, p.bGroupLooks, LMVParamMax::iOutLUTstrength);
    t.guid(p.outLUT, p.boutLUT && p.bGroupLooks);
    t.bucket(p.binLUT, p.iInLUTstrength, p.bGroupPreprocess, LMVParamMax::iInLUTstrength);
    t.guid(p.inLUT, p.binLUT && p.bGroupPreprocess);
    t.bucket(p.bPreprocessEV, p.iPreprocessEV, p.bGroupPreprocess, LMVParamMax::iPreprocessEV);
    t.bucket(p.bNeutralDensity, p.iNeutralDensity, p.bGroupPreprocess,
             LMVParamMax::iNeutralDensity);
    t.onOff(flag);
    t.onOff(stack->finishingToolsEnabled());
    t.onOff(stack->gradFiltersEnabled());
    t.bucket(p.bHighlightPreservation, p.iHighlightPreservation, p.bGroupTone,
             LMVParamMax::iHighlightPreservation);
    t.bucket(p.bLocalContrast, p.iLocalContrast, p.bGroupTone, LMVParamMax::iLocalContrast);
    return t.text();
}
