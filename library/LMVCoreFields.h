// The scalar fields of the correction record LMVCOREPARAM, listed once in the record's order.
// Every form of a field is built from its line: the built-in parameter sets (LMV_SetParam), the
// strength rule (LMV_ApplyStrengthToParam), the record read from a preset (ReadPresets), the
// platform's hand-over of its run set, and the engine's settings (CorrectionSettings) with the
// hand-over that fills them. A new field is one line here, plus the stage that uses its value;
// the record itself is declared in LMVParam.h, whose layout never changes.
//
// X(type, member, key, preset, handover, scale, low, high, feed, engine, element, default,
//   sets...):
//   type      B a switch, I an integer (both int32_t in the record), F a float
//   member    the member of LMVCOREPARAM
//   key       the preset element (a member of tagCorrection) and the member of the application's
//             run set ParametersLM that the field comes from; `_` for none
//   preset    how ReadPresets fills it from the correction block: Plain the key as it is; a
//             group (Color, Tone, Details) the key while that group is on; Exposure while the
//             tone group and the exposure are on; Skintone while the skin-tone group and switch
//             are on; Split while the split colour is on; Hand written by hand; None left 0
//   handover  how the platform fills it from its run set: Copy as it is, Flag 0 or 1, Per100
//             the key / 100, Pct floor(key x 100), Hand written by hand, None left 0
//   scale     how the overall strength moves it: Scale between low and high, Fixed not at all
//   feed      how it reaches the engine: Copy into the settings member `engine`, Ratio as
//             member / 100 into the float `engine`, None not at all (`engine` is `_`)
//   element   the kind of the key's element in the preset's correction block (FLAG, INT, NUM,
//             INT100 read as x / 100, NUMT100 read as a number, None for no element), and
//   default   its value in a correction block that does not have it
//   sets      its value in the built-in sets 0 to 6, 8, 9 and the default set
#ifndef LMV_CORE_FIELDS_H
#define LMV_CORE_FIELDS_H

// clang-format off
#define LMV_CORE_FIELDS(X) \
    X(B, bEnabled,                       _,                         Hand,     Hand,   Fixed, 0, 0,    None,  _,                      None,    0,     1, 1, 1, 1, 1, 1, 1, 1, 1, 1) \
    X(B, bAbnormalTintRemoval,           tintOn,                    Color,    Flag,   Fixed, 0, 0,    Copy,  bAbnormalTintRemoval,   FLAG,    0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 0) \
    X(I, eTintMode,                      tintMethod,                Plain,    Copy,   Fixed, 0, 0,    Copy,  eTintMode,              INT,     3,     1, 1, 1, 1, 3, 3, 3, 3, 1, 3) \
    X(F, fTintScale,                     tintScale,                 Plain,    Copy,   Scale, 0, 1.5f, Copy,  fTintScale,             INT100,  0.5f,  0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.49f, 0.49f, 0.49f, 0.49f, 0.49f) \
    X(I, iBlackEnhancement,              iBlackEnhance,             Plain,    Copy,   Scale, 0, 25,   Copy,  iBlackEnhancement,      INT,     12,    12, 12, 12, 12, 12, 12, 12, 12, 12, 12) \
    X(B, bVibrancy,                      TCCOn,                     Color,    Flag,   Fixed, 0, 0,    Copy,  bVibrancy,              FLAG,    1,     0, 0, 1, 1, 1, 1, 1, 1, 0, 1) \
    X(I, iVibrancy,                      TCC,                       Plain,    Copy,   Scale, 0, 200,  Copy,  iVibrancy,              INT,     0,     13, 13, 5, 5, 0, 0, 0, 0, 0, 0) \
    X(I, iStrength,                      strength,                  Exposure, Hand,   Scale, 0, 150,  Copy,  iStrength,              INT,     80,    20, 20, 100, 100, 100, 71, 71, 60, 19, 60) \
    X(B, bContrast,                      contrastOn,                Tone,     Flag,   Fixed, 0, 0,    Copy,  bContrast,              FLAG,    1,     1, 0, 1, 1, 1, 1, 1, 1, 0, 1) \
    X(I, eContrastMode,                  contrastMode,              Plain,    Copy,   Fixed, 0, 0,    Copy,  eContrastMode,          INT,     0,     0, 0, 1, 0, 1, 1, 1, 1, 0, 1) \
    X(I, iContrast,                      contrast,                  Plain,    Pct,    Scale, 0, 100,  Ratio, fContrast,              INT,     93,    42, 35, 93, 93, 93, 87, 87, 87, 70, 87) \
    X(I, eBiasMode,                      skinDepthBias,             Hand,     Hand,   Fixed, 0, 0,    Copy,  eBiasMode,              INT,     2,     0, 0, 2, 0, 2, 2, 2, 3, 0, 5) \
    X(F, fBiasScale,                     skinDepth,                 Plain,    Hand,   Scale, 0, 2,    Copy,  fBiasScale,             INT100,  0,     0.5f, 0.5f, 0.3f, 0.5f, 0.3f, 0.09f, 0.09f, 1.05f, 0, 0.76f) \
    X(I, iHighlightPreservation,         iHighlightPreservation,    Plain,    Copy,   Scale, 0, 100,  Copy,  iHighlightPreservation, INT,     0,     0, 0, 0, 0, 0, 66, 66, 50, 50, 50) \
    X(B, bHighlightPreservation,         bHighlightPreservation,    Plain,    Flag,   Fixed, 0, 0,    Copy,  bHighlightPreservation, FLAG,    0,     0, 0, 0, 0, 0, 1, 1, 0, 0, 0) \
    X(B, bSharpen,                       sharpenOn,                 Details,  None,   Fixed, 0, 0,    Copy,  bSharpen,               FLAG,    1,     1, 1, 1, 1, 1, 1, 1, 1, 1, 1) \
    X(F, fSharpenScale,                  shrp_scal_1,               Plain,    Copy,   Scale, 0, 2,    None,  _,                      NUM,     0.6f,  0.5f, 0.5f, 0.6f, 0.5f, 0.6f, 1, 1, 1, 0.7f, 1) \
    X(B, bUseAutomaticStrengthSelection, ASSOn,                     Exposure, Hand,   Fixed, 0, 0,    None,  _,                      FLAG,    1,     0, 0, 1, 1, 1, 1, 1, 1, 1, 1) \
    X(B, bUseFAE,                        bFAE,                      Exposure, Flag,   Fixed, 0, 0,    None,  _,                      FLAG,    1,     1, 1, 1, 1, 1, 1, 1, 1, 1, 1) \
    X(I, eAggressiveness,                aggressive,                Exposure, Copy,   Fixed, 0, 0,    None,  _,                      INT,     1,     1, 1, 1, 1, 1, 2, 2, 2, 0, 2) \
    X(I, iMaxStrength,                   governor,                  Exposure, Copy,   Fixed, 0, 0,    None,  _,                      INT,     100,   100, 100, 100, 100, 100, 125, 125, 125, 25, 125) \
    X(B, bInfrared,                      skinToneCorrectionOn,      Hand,     Flag,   Fixed, 0, 0,    Copy,  bInfrared,              FLAG,    1,     1, 1, 1, 1, 1, 1, 1, 1, 1, 1) \
    X(F, fInfrared,                      skinToneScale,             Plain,    Copy,   Scale, 0, 1,    Copy,  fInfrared,              NUM,     0.75f, 0.71f, 0.71f, 0.75f, 0.75f, 0.75f, 1, 1, 1, 0.8f, 1) \
    X(B, bLightDiffusion,                lightDiffusionOn,          Tone,     Flag,   Fixed, 0, 0,    Copy,  bLightDiffusion,        FLAG,    0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 0) \
    X(F, fLightDiffusion,                iLightDiffusion,           Plain,    Per100, Scale, 0, 1,    Copy,  fLightDiffusion,        NUMT100, 0.5f,  0.5f, 0.5f, 0, 0.5f, 0.5f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f) \
    X(B, bDynamicRange,                  iDynamicRangeMode,         Hand,     Hand,   Fixed, 0, 0,    Copy,  bDynamicRange,          INT,     1,     1, 1, 1, 1, 1, 1, 1, 1, 1, 1) \
    X(B, bDCF,                           DCFOn,                     Color,    Flag,   Fixed, 0, 0,    Copy,  bDCF,                   FLAG,    0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 0) \
    X(I, eDCFMode,                       DCF,                       Plain,    Copy,   Fixed, 0, 0,    Copy,  eDCFMode,               INT,     0,     1, 1, 0, 0, 0, 0, 0, 0, 0, 0) \
    X(F, fDCF,                           iFidelity,                 Plain,    Per100, Scale, 0, 1,    Copy,  fDCF,                   NUMT100, 0.5f,  0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f) \
    X(I, iLocalContrast,                 iLocalContrast,            Plain,    Copy,   Scale, 0, 50,   None,  _,                      INT,     0,     0, 0, 0, 0, 0, 0, 0, 15, 7, 15) \
    X(B, bLocalContrast,                 bLocalContrast,            Tone,     None,   Fixed, 0, 0,    None,  _,                      FLAG,    0,     0, 0, 0, 0, 0, 0, 0, 1, 1, 1) \
    X(I, iMinStrength,                   MinStrength,               Exposure, Copy,   Fixed, 0, 0,    None,  _,                      INT,     0,     0, 0, 0, 0, 0, 0, 0, 0, 10, 0) \
    X(I, iSkintoneType,                  iSkintoneType,             Plain,    None,   Fixed, 0, 0,    None,  _,                      INT,     0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 0) \
    X(I, iSkintoneStrengthLut,           iSkintoneStrengthLut,      Skintone, None,   Fixed, 0, 0,    None,  _,                      INT,     0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 0) \
    X(I, iSkintoneStrengthExposure,      iSkintoneStrengthExposure, Skintone, Copy,   Fixed, 0, 0,    None,  _,                      INT,     0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 0) \
    X(B, bSkintoneAuto,                  bSkintoneAuto,             Skintone, None,   Fixed, 0, 0,    None,  _,                      FLAG,    0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 0) \
    X(I, iSkintoneAutoStrength,          iSkintoneAutoStrength,     Skintone, None,   Fixed, 0, 0,    None,  _,                      INT,     0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 0) \
    X(I, iSplitColorWarm,                iSplitColorWarm,           Split,    None,   Fixed, 0, 0,    None,  _,                      INT,     0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 0) \
    X(I, iSplitColorCold,                iSplitColorCold,           Split,    None,   Fixed, 0, 0,    None,  _,                      INT,     0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 0) \
    X(B, bSelectiveColor,                bSelectiveColor,           Plain,    Flag,   Fixed, 0, 0,    None,  _,                      FLAG,    0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
// clang-format on
// The selective-colour ranges (selectiveColor, bSelectiveColor2, selectiveColor2) follow the
// last line in the record and are handed over by hand.

// The positional arguments of the strength-variable correction entry (_ApplyImageParamMT)
// between the image scale and the thread count, in its order: X(C type, name, use), where Set
// copies the argument into the engine setting of that name, Own is read by the entry itself and
// Unused is not read. The entry's declaration, definition and settings are built from this list.
// clang-format off
#define LMV_CORE_PARAMMT_ARGS(X) \
    X(int32_t,         bAbnormalTintRemoval,   Set) \
    X(TINTCORRECTION,  eTintMode,              Set) \
    X(float,           fTintScale,             Set) \
    X(int32_t,         bVibrancy,              Set) \
    X(int32_t,         iVibrancy,              Set) \
    X(int32_t,         bAutoStrength,          Own) \
    X(int32_t,         eAggressiveness,        Own) \
    X(int32_t,         iMaxStrength,           Own) \
    X(int32_t*,        pStrength,              Own) \
    X(int32_t,         bContrast,              Set) \
    X(float,           fContrast,              Set) \
    X(int32_t,         eContrastMode,          Set) \
    X(int32_t,         iBlackEnhancement,      Set) \
    X(BIASCURVE,       eBiasMode,              Set) \
    X(float,           fBiasScale,             Set) \
    X(int32_t,         iHighlightPreservation, Set) \
    X(int32_t,         bHighlightPreservation, Set) \
    X(int32_t,         bSharpen,               Set) \
    X(float,           fSharpenScale,          Unused) \
    X(int32_t,         bInfrared,              Set) \
    X(SKINTONEVERSION, eSkintoneVersion,       Unused) \
    X(float,           fInfrared,              Set) \
    X(int32_t,         bDCF,                   Set) \
    X(DCFMODE,         eDCFMode,               Set) \
    X(float,           fDCF,                   Set) \
    X(int32_t,         bLightDiffusion,        Set) \
    X(float,           fLightDiffusion,        Set) \
    X(int32_t,         bDynamicRange,          Set)
// clang-format on
#define LMV_CORE_PARAMMT_PARAM(type, name, use) , type name
#define LMV_CORE_PARAMMT_SET_Set(s, name) (s).name = name;
#define LMV_CORE_PARAMMT_SET_Own(s, name)
#define LMV_CORE_PARAMMT_SET_Unused(s, name) (void)name;
#define LMV_CORE_PARAMMT_SET(type, name, use) LMV_CORE_PARAMMT_SET_##use(s, name)

// C types of the type column.
#define LMV_CORE_TYPE_B int32_t
#define LMV_CORE_TYPE_I int32_t
#define LMV_CORE_TYPE_F float

// The record's members are the table's lines in order, 32 bits each, then the ranges
// (LMV_CORE_CHECK_LAYOUT(); where LMVParam.h and <cstddef> are included).
#define LMV_CORE_OFFSET_OF(type, member, ...) offsetof(LMVCOREPARAM, member),
#define LMV_CORE_SIZE_OF(type, ...) sizeof(LMV_CORE_TYPE_##type),
#define LMV_CORE_CHECK_LAYOUT()                                             \
    static_assert(                                                          \
        [] {                                                                \
            const size_t offsets[] = {LMV_CORE_FIELDS(LMV_CORE_OFFSET_OF)}; \
            const size_t sizes[] = {LMV_CORE_FIELDS(LMV_CORE_SIZE_OF)};     \
            size_t at = 0;                                                  \
            for (size_t i = 0; i < sizeof offsets / sizeof *offsets; ++i) { \
                if (offsets[i] != at) return false;                         \
                at += sizes[i];                                             \
            }                                                               \
            return at == offsetof(LMVCOREPARAM, selectiveColor);            \
        }(),                                                                \
        "LMV_CORE_FIELDS lists every scalar member of LMVCOREPARAM, in order")

#endif
