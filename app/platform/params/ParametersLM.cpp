/*
 * Turns a correction layer into the member set of one pipeline run, compares two such sets and
 * tells which passes the run needs. The run column of the field list decides what happens to a
 * field: Copy and Int members go through their group's gate, Keep members skip it, and Out and
 * Group fields have no member. Since FromLMVParams applies the gates, IsEqual and the do...
 * questions look at members alone. SetToDefault marks a set as fresh, and FromLMVParams leaves
 * that mark, so a set that has only been filled from a layer compares unequal until CopyParams has
 * written to it.
 */
#include "ParametersLM.h"

#include <cstring>

#include "LMVParamTable.h"
#include "ParamFunctions.h"

// The members of the run set, by the run column of LMVParamFields.h: Copy, Keep and Int fields.
#define PLM_IN_RUN_Copy(...) __VA_ARGS__
#define PLM_IN_RUN_Keep(...) __VA_ARGS__
#define PLM_IN_RUN_Int(...) __VA_ARGS__
// These two drop their argument, so SetToDefault and IsEqual generate no code for fields that have
// no member.
#define PLM_IN_RUN_Out(...)
#define PLM_IN_RUN_Group(...)

ParametersLM::ParametersLM() {
    SetToDefault();
}

ParametersLM::ParametersLM(const ParametersLM* other) {
    // Runs first so that a null source still leaves a complete set, which then stays fresh.
    SetToDefault();
    if (other) CopyParams(other);
}

void ParametersLM::SetToDefault() {
    // Every member at its run default: zero, or the value of the table's last column.
#define PLM_DEFAULT_R(name, value) lmvfield::clear(name);
// Types B, I, F, U and G take the table's run default by plain assignment; R fields ignore that
// column and are cleared.
#define PLM_DEFAULT_B(name, value) name = value;
#define PLM_DEFAULT_I PLM_DEFAULT_B
#define PLM_DEFAULT_F PLM_DEFAULT_B
#define PLM_DEFAULT_U PLM_DEFAULT_B
#define PLM_DEFAULT_G PLM_DEFAULT_B
#define PLM_DEFAULT(type, name, run, xml, row, dflt, max, scale, group, compare, runDefault, ...) \
    PLM_IN_RUN_##run(PLM_DEFAULT_##type(name, runDefault))
    LMV_PARAM_FIELDS(PLM_DEFAULT)
#undef PLM_DEFAULT
#undef PLM_DEFAULT_B
#undef PLM_DEFAULT_I
#undef PLM_DEFAULT_F
#undef PLM_DEFAULT_U
#undef PLM_DEFAULT_G
#undef PLM_DEFAULT_R
    for (LutContext*& context : lutContexts) context = nullptr;
    // A reset also lifts an earlier setDoFB(false), so a caller that wants the face pass
    // suppressed has to say so again afterwards.
    noFaceBeautification = false;
    fresh = true;
}

void ParametersLM::CopyParams(const ParametersLM* other) {
    // The self test matters for the flag: without it, copying a set onto itself would end its
    // fresh state.
    if (!other || other == this) return;
    *this = *other;
    // Has to follow the assignment, which brings the other set's flag along.
    fresh = false;
}

// Works in two steps: the list pass copies and gates each member, then the lines below it correct
// single members. The corrections rely on that order, because the list pass would overwrite them.
void ParametersLM::FromLMVParams(const LMVParams* p) {
    if (!p) return;
        // Every member from its field, cleared when the field's group is off.
#define PLM_GATE(name, group) \
    if (!(LMV_GROUP_ON_##group(*p))) lmvfield::clear(name);
// Copies first and clears afterwards when the group is off, so nothing from an earlier layer
// survives in the member.
#define PLM_FROM_Copy(name, group) \
    lmvfield::copy(name, p->name); \
    PLM_GATE(name, group)
#define PLM_FROM_Keep(name, group) lmvfield::copy(name, p->name);
#define PLM_FROM_Int(name, group) \
    name = p->name;               \
    PLM_GATE(name, group)
#define PLM_FROM_Out(name, group)
#define PLM_FROM_Group(name, group)
#define PLM_FROM(type, name, run, xml, row, dflt, max, scale, group, ...) \
    PLM_FROM_##run(name, group)
    LMV_PARAM_FIELDS(PLM_FROM)
#undef PLM_FROM
#undef PLM_FROM_Copy
#undef PLM_FROM_Keep
#undef PLM_FROM_Int
#undef PLM_FROM_Out
#undef PLM_FROM_Group
#undef PLM_GATE

    // Gates of their own. Layers of the older format gate skin tone and skin depth by the skin
    // and tone groups.
    TCCOn = TCCOn && p->TCC >= 0;
    // Both switches are read from p again and not from the members, because the list pass has
    // already put its own group gate on those.
    if (p->LMVersion < 6) {
        skinToneCorrectionOn = p->bGroupSkin && p->skinToneCorrectionOn;
        skinDepthOn = p->bGroupTone && p->skinDepthOn;
    }
    redeye = redeye == 1 ? 1 : 0;
    // An identifier is kept only while its look is in use. ToLMVParams depends on this, since it
    // derives binLUT and boutLUT from whether the identifier is zero.
    if (!(p->bGroupPreprocess && p->binLUT)) inLUT = ::zeroGuid();
    if (!(p->bGroupLooks && p->boutLUT)) outLUT = ::zeroGuid();
    // doLM asks for the pass when the exposure strength is not 0, so a leftover strength would
    // trigger it with skin tone switched off.
    if (!p->bSkintone) iSkintoneStrengthLut = iSkintoneStrengthExposure = 0;
}

// Writes into an existing layer; Out fields are not touched by the list pass and keep what t held,
// unless a line below sets them.
void ParametersLM::ToLMVParams(LMVParams* t) const {
    if (!t) return;
#define PLM_TO_Copy(name) lmvfield::copy(t->name, name);
#define PLM_TO_Keep PLM_TO_Copy
// Int members hold 0 or 1 and become switches again; only exactly 1 counts as on.
#define PLM_TO_Int(name) t->name = (name == 1);
#define PLM_TO_Out(name)
#define PLM_TO_Group(name)
#define PLM_TO(type, name, run, ...) PLM_TO_##run(name)
    LMV_PARAM_FIELDS(PLM_TO)
#undef PLM_TO
#undef PLM_TO_Copy
#undef PLM_TO_Keep
#undef PLM_TO_Int
#undef PLM_TO_Out
#undef PLM_TO_Group
    t->binLUT = !isZeroGuid(inLUT);
    t->boutLUT = !isZeroGuid(outLUT);
    // The gates are already contained in the members: a gated tool of a disabled group arrives
    // here with its own switch cleared, so enabling the groups does not revive it. Leaving them
    // off would make the next FromLMVParams clear the tools that are on. These are the same groups
    // that disableAllProcessingGroups clears.
    t->bGroupTone = t->bGroupColor = t->bGroupDetails = t->bGroupFace = t->bGroupEyes = true;
    t->bGroupSkin = t->bGroupMakeup = t->bGroupLooks = t->bGroupPreprocess = true;
    t->bGroupQuickCorrect = t->bGroupFinishing = true;
    // With the automatic mode off, groupIsOn answers true for "Skintone" on this layer.
    t->bSkintoneAuto = false;
    t->iSkintoneAutoStrength = 0;
}

bool ParametersLM::IsEqual(const ParametersLM* o) const {
    // Only this set's own mark is tested, not the one of o.
    if (fresh || !o) return false;
    // Exposure: the manual values without automatic strength, its aggressiveness with it.
    if (ASSOn != o->ASSOn || MinStrength != o->MinStrength) return false;
    // ASSOn is known to be equal by now, so the mode of this set stands for both.
    if (ASSOn == 0) {
        if (governor != o->governor || strength != o->strength) return false;
    } else if (aggressive != o->aggressive) {
        return false;
    }
    // Every other member; the AI white-balance values only while neither set detects them.
    const bool whiteBalanceByHand = !dp2_bAuto && !o->dp2_bAuto;
#define PLM_SAME(name) \
    if (!lmvfield::same(name, o->name)) return false;
// Auto and Manual fields expand to nothing because the exposure block above has dealt with the
// mode-dependent values.
#define PLM_EQ_Auto(name)
#define PLM_EQ_Manual(name)
#define PLM_EQ_Wb(name) \
    if (whiteBalanceByHand) PLM_SAME(name)
#define PLM_EQ_Plain PLM_SAME
// Switches need no group test here, unlike in sameCorrection, because the gate was applied when
// the members were filled. Fields that sameCorrection ignores as Never do count here if they have
// a member.
#define PLM_EQ_Switch PLM_SAME
#define PLM_EQ_Look PLM_SAME
#define PLM_EQ_Foliage PLM_SAME
#define PLM_EQ_Skin PLM_SAME
#define PLM_EQ_Bg PLM_SAME
#define PLM_EQ_Quick PLM_SAME
#define PLM_EQ_RedEye PLM_SAME
#define PLM_EQ_Never PLM_SAME
#define PLM_EQ(type, name, run, xml, row, dflt, max, scale, group, compare, ...) \
    PLM_IN_RUN_##run(PLM_EQ_##compare(name))
    LMV_PARAM_FIELDS(PLM_EQ)
#undef PLM_EQ
    return true;
}

// Asks about the same eighteen tools as dependsOnFacelist, but without group switches, and the
// suppression set by setDoFB(false) overrides them all. A tool needs both its switch and an amount
// above 0.
bool ParametersLM::doFB() const {
    if (noFaceBeautification) return false;
    return (fbSmoothOn && fbSmooth > 0) || (fbSkinToningOn && fbSkinToning > 0) ||
           (fbBlushOn && fbBlush > 0) || (fbLipSharpOn && fbLipSharp > 0) ||
           (fbTeethOn && fbTeeth > 0) || (fbFaceSlimOn && fbFaceSlim > 0) ||
           (fbEyeEnhanceOn && fbEyeEnhance > 0) || (fbEyeEnlargeOn && fbEyeEnlarge > 0) ||
           (fbEyeCirclesOn && fbEyeCircles > 0) || (fbCatchlightOn && fbCatchlight > 0) ||
           (fbBlemishOn && fbBlemish > 0) || (fbDeflashOn && fbDeflash > 0) ||
           (fbMascaraOn && fbMascara > 0) || (fbEyeshadowOn && fbEyeshadow > 0) ||
           (fbEyelinerOn && fbEyeliner > 0) || (fbLipstickOn && fbLipstick > 0) ||
           (fbLiplinerON && fbLipliner > 0) || (fbDepthVolumeOn && fbDepthVolume > 0);
}

bool ParametersLM::doLM() const {
    // The black-and-white mixer runs in the library pass: on alone, it needs the pass too.
    return tintOn || exposureOn || contrastOn || TCCOn || DCFOn || sharpenOn || lightDiffusionOn ||
           skinToneCorrectionOn || skinDepthOn || noiseRemovalOn || bSelectiveColor ||
           bSelectiveColor2 || bSplitColor || bPortraitLight || iSkintoneStrengthExposure != 0;
}

// The colour deltas count in either direction, so -5 asks for this step just as 5 does.
bool ParametersLM::doLMVPlatform() const {
    return bPreprocessEV || bBuiltinInLutSky || bBuiltinInLutFoliage || bBuiltinOutLutVibrancy ||
           iDeltaR != 0 || iDeltaG != 0 || iDeltaB != 0;
}

// The same formula as the free uber, but without its clamp: the caller has to keep the strength
// within -100 to 100. At 150, a value of 20 with max 100 would overshoot to 140.
float ParametersLM::Uber(float value, float min, float max, int strength) {
    if (strength > 0) return value + (max - value) * static_cast<float>(strength) / 100.0f;
    return min + (value - min) * static_cast<float>(strength + 100) / 100.0f;
}

// Starts from the defaults and then overrides them, since a run default need not be off. The set
// stays fresh, so IsEqual called on it answers false.
void ParametersLM::SetToDummy() {
    SetToDefault();
    TCCOn = exposureOn = contrastOn = sharpenOn = skinToneCorrectionOn = noiseRemovalOn = 0;
    contrast = 0.0f;
    shrp_scal_1 = 1.0f;
    redeye = 0;
}

// The leading :: selects the free function. Without it the call would find this member and recurse
// without end; the same goes for the two conversions below.
LMV_GUID ParametersLM::zeroGuid() {
    return ::zeroGuid();
}

std::string ParametersLM::stringFromGuid(LMV_GUID guid) {
    return ::stringFromGuid(guid);
}

LMV_GUID ParametersLM::guidFromString(const std::string& text) {
    return ::guidFromString(text);
}

// This and the following getters return 32 lower-case hexadecimal digits, the form stringFromGuid
// writes, so the texts can be compared directly or passed to guidFromString.
std::string ParametersLM::GetVibrancyLutGuid() {
    return "a6a3452137ae3e0e5bb2bbf6baacce92";
}
std::string ParametersLM::GetSkinToneLutGuid() {
    return "64ee352e66c75c1cc76fdd4a17c54db4";
}
std::string ParametersLM::GetNeutralDensityLutGuid() {
    return "9797fcf45953921075dfb2d373c1e8fd";
}
// From here on the looks come in minus and plus pairs; the choice between the two is left to the
// caller.
std::string ParametersLM::GetFinishingSaturationMinusLutGuid() {
    return "ce27d4546def1065c939f91a3f50f939";
}
std::string ParametersLM::GetFinishingSaturationPlusLutGuid() {
    return "c9349a16c36319d67d3e379f87b1bd75";
}
std::string ParametersLM::GetFinishingTempMinusLutGuid() {
    return "8e3a0b3100c52d0fd831ecc197cc1d31";
}
std::string ParametersLM::GetFinishingTempPlusLutGuid() {
    return "a41b6ff52b78417c80598886fb483013";
}
std::string ParametersLM::GetFinishingTintMinusLutGuid() {
    return "dfc07639510386f5efe7d0820184f2ab";
}
std::string ParametersLM::GetFinishingTintPlusLutGuid() {
    return "aad5d9869cf2ad59c079e375cc4f8231";
}
std::string ParametersLM::GetFinishingVibranceMinusLutGuid() {
    return "ef0f6b5a6499e293fd67902dff4ccbd0";
}
std::string ParametersLM::GetFinishingVibrancePlusLutGuid() {
    return "184b5ad4e50a0ef7fcbe7b0de53a1905";
}
std::string ParametersLM::GetSplitColorColdMinusGuid() {
    return "85eaba65db43927fe36c2f8738025564";
}
std::string ParametersLM::GetSplitColorColdPlusGuid() {
    return "0b0ad70beb9a981c0904925b7054203e";
}
std::string ParametersLM::GetSplitColorWarmMinusGuid() {
    return "fad5875b958e9128f5428970bbb23ac7";
}
std::string ParametersLM::GetSplitColorWarmPlusGuid() {
    return "0d767528652b0cc648f7a37a8cd24238";
}
