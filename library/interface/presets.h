// Reading correction presets from the preset XML format into preset records, and mapping a
// preset onto the parameter block.
#ifndef LMV_PRESETS_H
#define LMV_PRESETS_H

#include <stdint.h>

#include "LMVCoreFields.h"
#include "LumoraPro.h"

namespace tinyxml2 {
// The prototypes below only pass pointers to these classes, so forward declarations are enough and
// a file that includes this header need not pull in tinyxml2. Code that calls a method on one of
// them has to include the library's own header first, because the types are incomplete here.
class XMLDocument;
class XMLElement;
class XMLNode;
}  // namespace tinyxml2

// Plain aggregate with no constructor or destructor: assigning one block to another copies the
// pointer and not the characters, so both then refer to the same text and only one of them may
// free it.
struct tagStringBlock {
    // Since the count takes in the terminator, "abc" is stored as 4. Subtract 1 for the number of
    // characters, but test for 0 first, or an empty block yields -1.
    int32_t length;  // text length + 1; 0 when empty
    char* text;
};

// Element kinds of the correction block.
#define LMV_PRESET_FLAG int32_t
// Same storage as FLAG, yet a separate kind: the tables paste the kind's name into a macro name,
// so code that expands them can treat switches and numbers differently although both are int32_t.
#define LMV_PRESET_INT int32_t
#define LMV_PRESET_NUM float
// INT100, NUMT100 and NUM all store a float, so the member's type does not tell which kind a row
// has. Code that needs to know must take it from the table row, not from the field.
#define LMV_PRESET_INT100 float
#define LMV_PRESET_NUMT100 float
// Needs 64 bits because the defaults in the table have the top bit of 32 set: 0xFFF5BCA9 is
// 4294294697, above the int32_t maximum of 2147483647, and would turn into -672599 there. The LL
// suffix on those defaults matches this type.
#define LMV_PRESET_COLOR int64_t
#define LMV_PRESET_SELCOL SELECTIVECOLOR
// A struct rather than a number, so the 0 in the default column of STRING rows is a placeholder
// that cannot be assigned to the field directly. An LMV_FIELD that applies defaults has to handle
// this kind separately.
#define LMV_PRESET_STRING tagStringBlock

// X(field, element name, kind, default) for the elements of a "correction" block that no field
// of the correction record reads; LMV_ALL_CORRECTION_ELEMENTS has them all.
// clang-format off
#define LMV_CORRECTION_ELEMENTS(X)                                      \
    X(skinDepthOn, "skinDepthOn", FLAG, 0)                              \
    X(SelectiveColor0, "SelectiveColor0", SELCOL, 0)                    \
    X(SelectiveColor1, "SelectiveColor1", SELCOL, 0)                    \
    X(SelectiveColor2, "SelectiveColor2", SELCOL, 0)                    \
    X(SelectiveColor3, "SelectiveColor3", SELCOL, 0)                    \
    X(SelectiveColor4, "SelectiveColor4", SELCOL, 0)                    \
    X(SelectiveColor5, "SelectiveColor5", SELCOL, 0)                    \
    X(SelectiveColor6, "SelectiveColor6", SELCOL, 0)                    \
    X(SelectiveColor7, "SelectiveColor7", SELCOL, 0)                    \
    X(fbSmoothOn, "fbSmoothOn", FLAG, 0)                                \
    X(fbSmooth, "fbSmooth", INT, 0)                                     \
    X(fbSmoothMode, "fbSmoothMode", INT, 1)                             \
    X(fbSmoothType, "fbSmoothType", INT, 1)                             \
    X(fbEyeEnlargeOn, "fbEyeEnlargeOn", FLAG, 0)                        \
    X(fbEyeEnlarge, "fbEyeEnlarge", INT, 0)                             \
    X(fbEyeEnhanceOn, "fbEyeEnhanceOn", FLAG, 0)                        \
    X(fbEyeEnhance, "fbEyeEnhance", INT, 0)                             \
    X(fbEyeCirclesOn, "fbEyeCirclesOn", FLAG, 0)                        \
    X(fbEyeCircles, "fbEyeCircles", INT, 0)                             \
    X(fbTeethOn, "fbTeethOn", FLAG, 0)                                  \
    X(fbTeeth, "fbTeeth", INT, 0)                                       \
    X(fbBlemishOn, "fbBlemishOn", FLAG, 0)                              \
    X(fbBlemish, "fbBlemish", INT, 0)                                   \
    X(fbFaceSlimOn, "fbFaceSlimOn", FLAG, 0)                            \
    X(fbFaceSlim, "fbFaceSlim", INT, 0)                                 \
    X(fbDeflashOn, "fbDeflashOn", FLAG, 0)                              \
    X(fbDeflash, "fbDeflash", INT, 0)                                   \
    X(fbCatchlightOn, "fbCatchlightOn", FLAG, 0)                        \
    X(fbCatchlight, "fbCatchlight", INT, 0)                             \
    X(fbCatchlightMode, "fbCatchlightMode", INT, 1)                     \
    X(fbSkinToningOn, "fbSkinToningOn", FLAG, 0)                        \
    X(fbSkinToning, "fbSkinToning", INT, 0)                             \
    X(fbSkinToningMode, "fbSkinToningMode", INT, 1)                     \
    X(fbSkinToningType, "fbSkinToningType", INT, 1)                     \
    X(fbLipSharpOn, "fbLipSharpOn", FLAG, 0)                            \
    X(fbLipSharp, "fbLipSharp", INT, 0)                                 \
    X(fbLipSharpType, "fbLipSharpType", INT, 1)                         \
    X(fbBlushOn, "fbBlushOn", FLAG, 0)                                  \
    X(fbBlush, "fbBlush", INT, 0)                                       \
    X(colorSkinToning, "colorSkinToning", COLOR, 0xFFF5BCA9LL)          \
    X(colorBlush, "colorBlush", COLOR, 0xFFFD7171LL)                    \
    X(noiseRemovalOn, "noiseRemovalOn", FLAG, 0)                        \
    X(presetNumber, "presetNumber", INT, 0)                             \
    X(noiseStrength, "noiseStrength", INT, 0)                           \
    X(noiseDetail, "noiseDetail", INT, 0)                               \
    X(dp2_iDensity, "dp2_iDensity", INT, 0)                             \
    X(dp2_iDeltaR, "dp2_iDeltaR", INT, 0)                               \
    X(dp2_iDeltaG, "dp2_iDeltaG", INT, 0)                               \
    X(dp2_iDeltaB, "dp2_iDeltaB", INT, 0)                               \
    X(dp2_fGamma, "dp2_fGamma", NUM, 1.0f)                              \
    X(dp2_iContrast, "dp2_iContrast", INT, 0)                           \
    X(dp2_iSaturation, "dp2_iSaturation", INT, 0)                       \
    X(dp2_mode, "dp2_mode", INT, 0)                                     \
    X(dp2_bAuto, "dp2_bAuto", FLAG, 0)                                  \
    X(dp2_bEnable, "dp2_bEnable", FLAG, 0)                              \
    X(exposureOn, "exposureOn", FLAG, 1)                                \
    X(lmOpacity, "lmOpacity", INT, 100)                                 \
    X(fbMascaraOn, "fbMascaraOn", FLAG, 0)                              \
    X(fbMascara, "fbMascara", INT, 0)                                   \
    X(fbEyeshadowOn, "fbEyeshadowOn", FLAG, 0)                          \
    X(fbEyeshadow, "fbEyeshadow", INT, 0)                               \
    X(fbEyelinerOn, "fbEyelinerOn", FLAG, 0)                            \
    X(fbEyeliner, "fbEyeliner", INT, 0)                                 \
    X(fbLipstickOn, "fbLipstickOn", FLAG, 0)                            \
    X(fbLipstick, "fbLipstick", INT, 0)                                 \
    X(fbLiplinerON, "fbLiplinerON", FLAG, 0)                            \
    X(fbLipliner, "fbLipliner", INT, 0)                                 \
    X(bPreprocessEV, "bPreprocessEV", FLAG, 0)                          \
    X(iPreprocessEV, "iPreprocessEV", INT, 0)                           \
    X(bNeutralDensity, "bNeutralDensity", FLAG, 0)                      \
    X(iNeutralDensity, "iNeutralDensity", INT, 70)                      \
    X(bBuiltinOutLutVibrancy, "bBuiltinOutLutVibrancy", FLAG, 0)        \
    X(iBuiltinOutLutVibrancy, "iBuiltinOutLutVibrancy", INT, 10)        \
    X(binLUT, "binLUT", FLAG, 0)                                        \
    X(iInLUTstrength, "iInLUTstrength", INT, 0)                         \
    X(inLUT, "inLUT", STRING, 0)                                        \
    X(boutLUT, "boutLUT", FLAG, 0)                                      \
    X(iOutLUTstrength, "iOutLUTstrength", INT, 0)                       \
    X(outLUT, "outLUT", STRING, 0)                                      \
    X(colorEyeshadowHi, "colorEyeshadowHi", COLOR, 0xFFFACBACLL)        \
    X(colorEyeshadowMed, "colorEyeshadowMed", COLOR, 0xFFFF8284LL)      \
    X(colorEyeshadowLo, "colorEyeshadowLo", COLOR, 0xFF401F1ALL)        \
    X(colorLipstick, "colorLipstick", COLOR, 0xFFFF5655LL)              \
    X(colorLipLiner, "colorLipLiner", COLOR, 0xFF960000LL)              \
    X(fbMascaraBottomType, "fbMascaraBottomType", INT, 1)               \
    X(fbMascaraTopType, "fbMascaraTopType", INT, 1)                     \
    X(fbEyelinerType, "fbEyelinerType", INT, 1)                         \
    X(fbEyeshadowType, "fbEyeshadowType", INT, 1)                       \
    X(bBuiltinInLutSky, "bBuiltinInLutSky", FLAG, 0)                    \
    X(iBuiltinInLutSky, "iBuiltinInLutSky", INT, 0)                     \
    X(guidBuiltinInlutSky, "guidBuiltinInlutSky", STRING, 0)            \
    X(bBuiltinInLutFoliage, "bBuiltinInLutFoliage", FLAG, 0)            \
    X(iBuiltinInLutFoliageGreen, "iBuiltinInLutFoliageGreen", INT, 10)  \
    X(guidBuiltinInlutFoliageGreen, "guidBuiltinInlutFoliageGreen", STRING, 0) \
    X(iBuiltinInLutFoliageBrown, "iBuiltinInLutFoliageBrown", INT, 0)   \
    X(guidBuiltinInlutFoliageBrown, "guidBuiltinInlutFoliageBrown", STRING, 0) \
    X(bGroupTone, "bGroupTone", FLAG, 1)                                \
    X(bGroupColor, "bGroupColor", FLAG, 1)                              \
    X(bGroupDetails, "bGroupDetails", FLAG, 1)                          \
    X(bGroupFace, "bGroupFace", FLAG, 1)                                \
    X(bGroupEyes, "bGroupEyes", FLAG, 1)                                \
    X(bGroupSkin, "bGroupSkin", FLAG, 1)                                \
    X(bGroupMakeup, "bGroupMakeup", FLAG, 1)                            \
    X(bGroupLooks, "bGroupLooks", FLAG, 1)                              \
    X(bGroupPreprocess, "bGroupPreprocess", FLAG, 1)                    \
    X(bGroupGradfilter, "bGroupGradfilter", FLAG, 0)                    \
    X(bFinishPositiveContrast, "bFinishPositiveContrast", FLAG, 0)      \
    X(iFinishPositiveContrast, "iFinishPositiveContrast", INT, 0)       \
    X(bGroupQuickCorrect, "bGroupQuickCorrect", FLAG, 1)                \
    X(iDeltaR, "iDeltaR", INT, 0)                                       \
    X(iDeltaG, "iDeltaG", INT, 0)                                       \
    X(iDeltaB, "iDeltaB", INT, 0)                                       \
    X(bDynamic, "bDynamic", FLAG, 0)                                    \
    X(iDynamic, "iDynamic", INT, 0)                                     \
    X(iDynamicWB, "iDynamicWB", INT, 0)                                 \
    X(bDarkSkin, "bDarkSkin", FLAG, 1)                                  \
    X(iDarkSkin, "iDarkSkin", INT, 0)                                   \
    X(bGroupSkintone, "bGroupSkintone", FLAG, 0)                        \
    X(bSkintone, "bSkintone", FLAG, 0)                                  \
    X(iOutLUTcontrast, "iOutLUTcontrast", INT, 0)                       \
    X(iOutLUTsaturation, "iOutLUTsaturation", INT, 0)                   \
    X(bSplitColor, "bSplitColor", FLAG, 0)
// clang-format on

// X(field, element name, kind) for every element of a correction layer (no defaults: zero).
// clang-format off
#define LMV_LAYER_ELEMENTS(X)                                              \
    X(binLUT, "binLUT", FLAG)                                              \
    X(iInLUTstrength, "iInLUTstrength", INT)                               \
    X(inLUT, "inLUT", STRING)                                              \
    X(boutLUT, "boutLUT", FLAG)                                            \
    X(iOutLUTstrength, "iOutLUTstrength", INT)                             \
    X(outLUT, "outLUT", STRING)                                            \
    X(bBuiltinInLutSky, "bBuiltinInLutSky", FLAG)                          \
    X(iBuiltinInLutSky, "iBuiltinInLutSky", INT)                           \
    X(guidBuiltinInlutSky, "guidBuiltinInlutSky", STRING)                  \
    X(bBuiltinInLutFoliage, "bBuiltinInLutFoliage", FLAG)                  \
    X(iBuiltinInLutFoliageGreen, "iBuiltinInLutFoliageGreen", INT)         \
    X(guidBuiltinInlutFoliageGreen, "guidBuiltinInlutFoliageGreen", STRING) \
    X(iBuiltinInLutFoliageBrown, "iBuiltinInLutFoliageBrown", INT)         \
    X(guidBuiltinInlutFoliageBrown, "guidBuiltinInlutFoliageBrown", STRING) \
    X(bGroupFinishing, "bGroupFinishing", FLAG)
// clang-format on

// clang-format off
#define LMV_FINISHING_ELEMENTS(X)                                          \
    X(Temp) X(Tint) X(Exposure) X(Blacks) X(Shadows) X(Highlights) X(Whites) \
    X(Saturation) X(Vibrancy) X(Contrast)
// clang-format on

// clang-format off
#define LMV_MASK_ELEMENTS(X)                                                 \
    X(centerX, "mask.centerX") X(centerY, "mask.centerY") X(width, "mask.width") \
    X(height, "mask.height") X(radius, "mask.radius") X(feather, "mask.feather") \
    X(angle, "mask.angle") X(transparency, "mask.transparency")
// clang-format on

// Every element of a "correction" block, the correction record's keys first, each as
// LMV_FIELD(field, element name, kind, default) with the user's LMV_FIELD.
#define LMV_CORE_ELEMENT_None(key, def)
// The # operator turns the key into the element name, so member and element share one spelling: a
// key foo gives LMV_FIELD(foo, "foo", FLAG, def). Renaming such a key therefore also changes the
// element name that users of the table see.
#define LMV_CORE_ELEMENT_FLAG(key, def) LMV_FIELD(key, #key, FLAG, def)
#define LMV_CORE_ELEMENT_INT(key, def) LMV_FIELD(key, #key, INT, def)
#define LMV_CORE_ELEMENT_NUM(key, def) LMV_FIELD(key, #key, NUM, def)
#define LMV_CORE_ELEMENT_INT100(key, def) LMV_FIELD(key, #key, INT100, def)
#define LMV_CORE_ELEMENT_NUMT100(key, def) LMV_FIELD(key, #key, NUMT100, def)
// Adapts one row of LMV_CORE_FIELDS: only key, element and def are used, and the trailing ...
// absorbs further columns. The element column is pasted onto LMV_CORE_ELEMENT_ to choose a macro
// above, so a None row expands to nothing and gets no member. A new kind in that column needs both
// an LMV_CORE_ELEMENT_ macro and an LMV_PRESET_ type; COLOR, SELCOL and STRING have only the
// latter, so they can appear only in LMV_CORRECTION_ELEMENTS.
#define LMV_CORE_ELEMENT(type, member, key, preset, handover, scale, low, high, feed, engine, \
                         element, def, ...)                                                   \
    LMV_CORE_ELEMENT_##element(key, def)
// Takes no argument, because the core rows reach LMV_FIELD by name: it must be defined with four
// parameters where this is expanded, and undefined afterwards so that the next user can give it
// another shape. A key may stand in only one of the two lists, since a duplicate would declare the
// same member twice in tagCorrection.
#define LMV_ALL_CORRECTION_ELEMENTS() \
    LMV_CORE_FIELDS(LMV_CORE_ELEMENT) LMV_CORRECTION_ELEMENTS(LMV_FIELD)

// The members are generated in table order, core keys first, so adding, removing or moving a row
// changes the layout and everything that shares this struct has to be rebuilt together. The struct
// carries no initialisers: the default column is dropped here and takes effect only where code
// expands the table again to apply it.
struct tagCorrection {
// Only the field and kind columns matter here. The row X(fbSmoothMode, "fbSmoothMode", INT, 1)
// becomes LMV_PRESET_INT fbSmoothMode; and so int32_t fbSmoothMode; while its default of 1
// disappears.
#define LMV_FIELD(field, name, kind, def) LMV_PRESET_##kind field;
    LMV_ALL_CORRECTION_ELEMENTS()
#undef LMV_FIELD
};

// Each name in the table yields two neighbouring integers, one prefixed b and one prefixed i: Temp
// gives bTemp and iTemp. The ten names make 20 members, 80 bytes. Unlike the other tables this one
// holds no element names or kinds, so its users have to build both from the bare name.
struct tagFINISHING {
#define LMV_FIELD(name) \
    int32_t b##name;    \
    int32_t i##name;
    LMV_FINISHING_ELEMENTS(LMV_FIELD)
#undef LMV_FIELD
};

// The first two members are integers outside LMV_MASK_ELEMENTS, so code that walks the table
// reaches only the eight floats and must treat type and invert on its own.
struct tagMASK {
    int32_t type;
    int32_t invert;
// Field and element name are separate columns because names such as "mask.centerX" contain a dot,
// which a C++ identifier cannot.
#define LMV_FIELD(field, name) float field;
    LMV_MASK_ELEMENTS(LMV_FIELD)
#undef LMV_FIELD
};

// All table rows except bGroupFinishing repeat names found in tagCorrection, but the defaults do
// not carry over: iBuiltinInLutFoliageGreen has 10 there and none here. The finishing and mask
// members lie outside the table, so a pass over LMV_LAYER_ELEMENTS does not touch them.
struct tagCORRECTIONLAYER {
#define LMV_FIELD(field, name, kind) LMV_PRESET_##kind field;
    LMV_LAYER_ELEMENTS(LMV_FIELD)
#undef LMV_FIELD
    tagFINISHING finishing;
    tagMASK mask;
};

// One node of a singly linked list, with the correction and the layers held by value. The text is
// not inline: five string blocks in the correction, five in each of the three layers, and the two
// names make 22 text pointers, which code that frees or deep-copies a node has to cover.
struct tagLMVPRESET {
    tagCorrection correction;
    // The array has a fixed size and the record keeps no count of layers in use, so a reader must
    // not store beyond index 2.
    tagCORRECTIONLAYER layers[3];
    tagStringBlock name;
    tagStringBlock groupName;
    int32_t LMVersion;
    int32_t uid;
    int32_t mapto;
    int32_t redeye;  // the profile's red-eye switch (its integer is 1)
    int32_t groupUuid;
    int32_t groupDefaultUid;
    // Copying a node by value copies this link too, so the copy leads into the same remaining list
    // as the original until it is reset.
    tagLMVPRESET* next;
};

LMV_EXPORT tagLMVPRESET* ImportPresetFromFile(const char* path, int* error);
LMV_EXPORT tagLMVPRESET* ImportPresetFromStream(const char* text, int* error);
LMV_EXPORT tagLMVPRESET* ImportPresetFromXMLDocument(tinyxml2::XMLDocument* doc, int parseResult,
                                                     int* error);
LMV_EXPORT tagLMVPRESET* ImportPresetXML(tinyxml2::XMLDocument* doc, int parseResult, int* error);
LMV_EXPORT tagLMVPRESET* ReadPreset(tinyxml2::XMLNode* parent);
LMV_EXPORT void ReadCorrectionParam(tinyxml2::XMLElement* block, tagCorrection* out);
LMV_EXPORT void ReadCorrectionLayer(tinyxml2::XMLElement* block, tagCORRECTIONLAYER* out);
LMV_EXPORT int32_t ReadStringBlock(tinyxml2::XMLElement* parent, tagStringBlock* out,
                                   const char* name);
LMV_EXPORT int32_t ReadSelectiveColorBlock(SELECTIVECOLOR* out, const char* text);
// Clearing the memory is no substitute for the table's defaults, as several are not zero:
// dp2_fGamma is 1.0, exposureOn is 1, lmOpacity is 100 and iNeutralDensity is 70.
LMV_EXPORT void InitCorrectionParam(tagCorrection* c);
LMV_EXPORT void InitFinishingParam(tagFINISHING* f);
LMV_EXPORT void InitMask(tagMASK* m);
LMV_EXPORT tagLMVPRESET* AllocLMVPRESET();
LMV_EXPORT void ReleaseLMVPRESET(tagLMVPRESET* list);
// The const covers the record itself, including its text pointers, but not the characters they
// point to, which the type still leaves writable.
LMV_EXPORT void ReadPresets(const tagLMVPRESET* preset, LMVPARAM* out);

#endif
