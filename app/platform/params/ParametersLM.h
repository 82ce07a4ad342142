// ParametersLM: the platform's own form of one correction layer, the parameter set of one run
// of the correction pipeline. Made from an LMVParams layer with its group switches applied: a
// feature is on here only when its own switch and its group's switch are on.
#ifndef KESTRUM_PARAMETERSLM_H
#define KESTRUM_PARAMETERSLM_H

#include <string>

#include "LMVParams.h"

struct LutContext;

enum { LMV_LUT_CONTEXT_COUNT = 19 };

// Order of the lookup-table contexts that the look catalogue attaches before a run.
enum LutContextIndex {
    LUT_INPUT = 0,
    LUT_OUTPUT,
    LUT_SKY,
    LUT_FOLIAGE_GREEN,
    LUT_FOLIAGE_BROWN,
    LUT_VIBRANCY,
    LUT_NEUTRAL_DENSITY,
    LUT_DARK_SKIN,
    LUT_SKINTONE_TYPE,
    LUT_SPLIT_WARM,
    LUT_SPLIT_COLD,
    LUT_FINISH_SATURATION_MINUS,
    LUT_FINISH_SATURATION_PLUS,
    LUT_FINISH_TEMP_MINUS,
    LUT_FINISH_TEMP_PLUS,
    LUT_FINISH_TINT_MINUS,
    LUT_FINISH_TINT_PLUS,
    LUT_FINISH_VIBRANCE_MINUS,
    LUT_FINISH_VIBRANCE_PLUS
};

class ParametersLM {
public:
    ParametersLM();
    explicit ParametersLM(const ParametersLM* other);

    void SetToDefault();
    // Copies every member, the look contexts and the face-pass suppression included; the copy
    // is no longer fresh. Null is ignored.
    void CopyParams(const ParametersLM* other);
    // Fills every layer member through its group gate; the look contexts, the suppression and
    // the fresh flag are left alone. Null is ignored.
    void FromLMVParams(const LMVParams* params);
    // Writes the members back into an existing layer with the tool groups switched on.
    void ToLMVParams(LMVParams* params) const;
    // False while this set is fresh; floats compare exactly (a NaN is never equal).
    bool IsEqual(const ParametersLM* other) const;

    bool doFB() const;
    void setDoFB(bool enabled) { noFaceBeautification = !enabled; }
    bool doLM() const;
    bool doLMVPlatform() const;

    static float Uber(float value, float min, float max, int strength);
    void SetToDummy();

    static LMV_GUID zeroGuid();
    static std::string stringFromGuid(LMV_GUID guid);
    static LMV_GUID guidFromString(const std::string& text);

    static std::string GetVibrancyLutGuid();
    static std::string GetSkinToneLutGuid();
    static std::string GetNeutralDensityLutGuid();
    static std::string GetFinishingSaturationMinusLutGuid();
    static std::string GetFinishingSaturationPlusLutGuid();
    static std::string GetFinishingTempMinusLutGuid();
    static std::string GetFinishingTempPlusLutGuid();
    static std::string GetFinishingTintMinusLutGuid();
    static std::string GetFinishingTintPlusLutGuid();
    static std::string GetFinishingVibranceMinusLutGuid();
    static std::string GetFinishingVibrancePlusLutGuid();
    static std::string GetSplitColorColdMinusGuid();
    static std::string GetSplitColorColdPlusGuid();
    static std::string GetSplitColorWarmMinusGuid();
    static std::string GetSplitColorWarmPlusGuid();

    // The layer's fields of LMVParamFields.h with a run form: the core switches are ints
    // holding 0 or 1, every other member has its field's type. inLUT and outLUT are zero unless
    // their look is on.
#define PLM_MEMBER_Copy(type, name) LMV_FIELD_TYPE_##type name LMV_FIELD_EXTENT_##type;
#define PLM_MEMBER_Keep PLM_MEMBER_Copy
#define PLM_MEMBER_Int(type, name) int name;
#define PLM_MEMBER_Out(type, name)
#define PLM_MEMBER_Group(type, name)
#define PLM_MEMBER(type, name, run, ...) PLM_MEMBER_##run(type, name)
    LMV_PARAM_FIELDS(PLM_MEMBER)
#undef PLM_MEMBER
#undef PLM_MEMBER_Copy
#undef PLM_MEMBER_Keep
#undef PLM_MEMBER_Int
#undef PLM_MEMBER_Out
#undef PLM_MEMBER_Group
    bool noFaceBeautification;  // set by setDoFB(false)
    // Borrowed from the loaded image's look cache, never freed here; null when absent.
    LutContext* lutContexts[LMV_LUT_CONTEXT_COUNT];
    bool fresh;  // set by SetToDefault, cleared by CopyParams
};

#endif
