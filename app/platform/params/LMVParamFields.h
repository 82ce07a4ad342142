// The correction fields of a layer, listed once. Every form of a field is built from its line:
// the layer record LMVParams (in this order, which is its stored layout), the platform's run set
// ParametersLM, the layer comparison, the develop-strength limits, the rows of the preset file's
// correction block and the default layer. A new field is one line here, plus the code that uses
// its value.
//
// X(type, name, run, xml, row, default, max, scale, group, compare, run default, version 2,
//   event):
//   type     B bool, I int32_t, F float, U uint32_t (colours), G LMV_GUID, R the eight
//            selective-colour ranges
//   name     the field; also its element name in preset files
//   run      its member of the platform's run set: Copy as it is (cleared while its group is
//            off), Keep as it is also while its group is off, Int an int holding 0 or 1, Out
//            none, Group none (a group switch)
//   xml      how its element in the correction block is written: Bool, Int, Pct (round(x 100)),
//            Dec (6 significant digits), Guid, Idx1 (the value + 1), None (no element)
//   row      the element's place in the block, 0 first; the block is written in this order
//   default  its value in the default layer (the other product line changes a few)
//   max      its upper limit under the develop strength and in the analytics text
//   scale    how the develop strength moves it: Fixed not at all, Scale from 0 to max, Face the
//            same but not in the other product line, Sym from -max to max, SymRev the same with
//            the strength reversed
//   group    the group switch that clears it in a run when off (None: no group)
//   compare  when two layers must agree on it: Plain always, Switch as effective switch (on only
//            with its group), Auto while ASSOn, Manual while not ASSOn, Look while the second
//            layer's output look is on, Foliage while the first layer's foliage looks are on,
//            Skin while the skin tone is not automatic, Wb while the AI white balance is not
//            automatic, Bg unless in the host-editor plug-in, Quick while either layer has a
//            quick correction, RedEye whether it is 1 while the eyes group is on, Never
//   run default  its value in a fresh run set (ranges: cleared)
//   version 2  its element in the correction block of format version 2: _ none, V2(row, form,
//            gate) an element of the field's name, V2N(row, form, gate, "element") one of another
//            name; row its place (0 first), form Bool, Int, Pct (round(x 100)), Pct1 (the same,
//            at most 1), Dec (6 significant digits), Per100 (Dec of x / 100) or Idx1 (x + 1), and
//            gate the group whose switch must be on too for a Bool to be written true
//   event    its item in the analytics text of a preset: _ none; at a place (0 first), EB(place,
//            switch, gate) the value's bucket under its limit, off unless the switch and the
//            gate group are on; EN(place) the value; EN1(place, switch) the value + 1 while the
//            switch is on, else 0; EG(place, switch, gate) the identifier, off the same way
#ifndef KESTRUM_LMVPARAMFIELDS_H
#define KESTRUM_LMVPARAMFIELDS_H

// clang-format off
#define LMV_PARAM_FIELDS(X) \
    X(B, ASSOn,                        Int,   Bool, 5,   1,               100, Fixed,  None,           Plain,   0,           V2(5, Bool, None),                            _)                                     \
    X(B, tintOn,                       Int,   Bool, 0,   0,               100, Fixed,  Color,          Switch,  0,           V2(0, Bool, Color),                           _)                                     \
    X(I, tintMethod,                   Copy,  Int,  22,  1,               100, Fixed,  None,           Plain,   1,           V2(22, Int, None),                            _)                                     \
    X(F, tintScale,                    Copy,  Pct,  1,   0.0f,            1.5, Scale,  None,           Plain,   1.0f,        V2(1, Pct1, None),                            EB(4, tintOn, Color))                  \
    X(B, TCCOn,                        Int,   Bool, 2,   0,               100, Fixed,  Color,          Switch,  1,           V2(2, Bool, Color),                           _)                                     \
    X(I, TCC,                          Copy,  Int,  3,   0,               200, Scale,  None,           Plain,   5,           V2(3, Int, None),                             EB(3, TCCOn, Color))                   \
    X(B, exposureOn,                   Int,   Bool, 4,   1,               100, Fixed,  Tone,           Switch,  1,           V2(4, Bool, Tone),                            _)                                     \
    X(I, aggressive,                   Copy,  Int,  6,   0,               100, Fixed,  None,           Auto,    1,           V2(6, Int, None),                             _)                                     \
    X(I, governor,                     Copy,  Int,  7,   50,              100, Fixed,  None,           Auto,    100,         V2(7, Int, None),                             _)                                     \
    X(I, MinStrength,                  Copy,  Int,  8,   0,               100, Fixed,  None,           Auto,    0,           _,                                            _)                                     \
    X(I, strength,                     Copy,  Int,  10,  100,             150, Scale,  None,           Manual,  0,           V2(9, Int, None),                             EB(2, exposureOn, Tone))               \
    X(B, contrastOn,                   Int,   Bool, 9,   1,               100, Fixed,  Tone,           Switch,  1,           V2(8, Bool, Tone),                            _)                                     \
    X(F, contrast,                     Copy,  Pct,  11,  0.5f,            1,   Scale,  None,           Plain,   0,           V2(10, Pct, None),                            EB(14, contrastOn, Tone))              \
    X(B, sharpenOn,                    Int,   Bool, 12,  1,               100, Fixed,  Details,        Switch,  1,           V2(11, Bool, Details),                        _)                                     \
    X(F, shrp_scal_1,                  Copy,  Dec,  13,  0.5f,            2,   Scale,  None,           Plain,   1.0f,        V2(12, Dec, None),                            EB(26, sharpenOn, Details))            \
    X(B, skinToneCorrectionOn,         Int,   Bool, 14,  0,               100, Fixed,  Skintone,       Switch,  1,           V2(13, Bool, Skin),                           _)                                     \
    X(F, skinToneScale,                Copy,  Dec,  15,  1.0f,            1,   Scale,  None,           Plain,   1.0f,        V2(14, Dec, None),                            EB(6, skinToneCorrectionOn, Skin))     \
    X(B, DCFOn,                        Int,   Bool, 16,  0,               100, Fixed,  Color,          Switch,  0,           V2(15, Bool, Color),                          _)                                     \
    X(I, DCF,                          Copy,  Int,  17,  0,               100, Fixed,  None,           Plain,   0,           V2(16, Int, None),                            EN1(19, DCFOn))                        \
    X(B, lightDiffusionOn,             Int,   Bool, 63,  0,               100, Fixed,  Tone,           Switch,  0,           V2(54, Bool, Tone),                           _)                                     \
    X(B, noiseRemovalOn,               Int,   Bool, 18,  1,               100, Fixed,  Details,        Switch,  1,           V2(18, Bool, Details),                        _)                                     \
    X(I, presetNumber,                 Copy,  Int,  19,  0,               100, Fixed,  None,           Plain,   0,           V2(19, Int, None),                            _)                                     \
    X(I, noiseStrength,                Copy,  Int,  20,  0,               30,  Sym,    None,           Plain,   0,           V2(20, Int, None),                            _)                                     \
    X(I, noiseDetail,                  Copy,  Int,  21,  0,               5,   SymRev, None,           Plain,   0,           V2(21, Int, None),                            _)                                     \
    X(I, redeye,                       Copy,  None, -1,  1,               100, Fixed,  Eyes,           RedEye,  1,           _,                                            _)                                     \
    X(I, lmOpacity,                    Copy,  Int,  37,  100,             100, Fixed,  None,           Never,   100,         V2(37, Int, None),                            _)                                     \
    X(I, contrastMode,                 Copy,  Int,  23,  0,               100, Fixed,  None,           Plain,   0,           V2(23, Int, None),                            EN(15))                                \
    X(B, skinDepthOn,                  Copy,  Bool, 24,  0,               100, Fixed,  Skintone,       Switch,  0,           V2(24, Bool, Tone),                           _)                                     \
    X(I, skinDepth,                    Copy,  Int,  25,  100,             200, Face,   None,           Plain,   50,          V2(25, Int, None),                            EB(16, skinDepthOn, Tone))             \
    X(I, skinDepthBias,                Copy,  Int,  26,  2,               100, Fixed,  None,           Plain,   2,           V2(26, Int, None),                            EN(17))                                \
    X(B, fbSmoothOn,                   Copy,  Bool, 27,  1,               100, Fixed,  Skin,           Switch,  0,           V2(27, Bool, Skin),                           _)                                     \
    X(I, fbSmooth,                     Copy,  Int,  28,  50,              100, Face,   None,           Plain,   50,          V2(28, Int, None),                            EB(7, fbSmoothOn, Skin))               \
    X(I, fbSmoothMode,                 Copy,  Idx1, 29,  1,               100, Fixed,  None,           Plain,   0,           V2(29, Idx1, None),                           _)                                     \
    X(B, fbTeethOn,                    Copy,  Bool, 34,  0,               100, Fixed,  Face,           Switch,  0,           V2(34, Bool, Face),                           _)                                     \
    X(I, fbTeeth,                      Copy,  Int,  35,  50,              100, Face,   None,           Plain,   50,          V2(35, Int, None),                            EB(10, fbTeethOn, Face))               \
    X(B, fbFaceSlimOn,                 Copy,  Bool, 42,  0,               100, Fixed,  Face,           Switch,  0,           V2(43, Bool, Face),                           _)                                     \
    X(I, fbFaceSlim,                   Copy,  Int,  43,  50,              100, Face,   None,           Plain,   50,          V2(44, Int, None),                            EB(9, fbFaceSlimOn, Face))             \
    X(B, fbEyeEnhanceOn,               Copy,  Bool, 32,  0,               100, Fixed,  Eyes,           Switch,  0,           V2(32, Bool, Eyes),                           _)                                     \
    X(I, fbEyeEnhance,                 Copy,  Int,  33,  50,              100, Face,   None,           Plain,   50,          V2(33, Int, None),                            EB(11, fbEyeEnhanceOn, Eyes))          \
    X(B, fbEyeEnlargeOn,               Copy,  Bool, 30,  0,               100, Fixed,  Eyes,           Switch,  0,           V2(30, Bool, Eyes),                           _)                                     \
    X(I, fbEyeEnlarge,                 Copy,  Int,  31,  50,              100, Face,   None,           Plain,   50,          V2(31, Int, None),                            EB(22, fbEyeEnlargeOn, Eyes))          \
    X(B, fbEyeCirclesOn,               Copy,  Bool, 38,  0,               100, Fixed,  Eyes,           Switch,  0,           V2(38, Bool, Eyes),                           _)                                     \
    X(I, fbEyeCircles,                 Copy,  Int,  39,  50,              100, Face,   None,           Plain,   50,          V2(39, Int, None),                            EB(12, fbEyeCirclesOn, Eyes))          \
    X(B, fbCatchlightOn,               Copy,  Bool, 40,  0,               100, Fixed,  Eyes,           Switch,  0,           V2(40, Bool, Eyes),                           _)                                     \
    X(I, fbCatchlight,                 Copy,  Int,  41,  50,              100, Face,   None,           Plain,   50,          V2(41, Int, None),                            EB(23, fbCatchlightOn, Eyes))          \
    X(B, fbBlemishOn,                  Copy,  Bool, 44,  0,               100, Fixed,  Skin,           Switch,  0,           V2(45, Bool, Skin),                           _)                                     \
    X(I, fbBlemish,                    Copy,  Int,  45,  50,              100, Face,   None,           Plain,   50,          V2(46, Int, None),                            EB(8, fbBlemishOn, Skin))              \
    X(B, fbDeflashOn,                  Copy,  Bool, 46,  0,               100, Fixed,  Skin,           Switch,  0,           V2(47, Bool, Skin),                           _)                                     \
    X(I, fbDeflash,                    Copy,  Int,  47,  50,              100, Face,   None,           Plain,   50,          V2(48, Int, None),                            EB(20, fbDeflashOn, Skin))             \
    X(I, fbCatchlightMode,             Copy,  Int,  48,  1,               100, Fixed,  None,           Plain,   1,           V2(42, Int, None),                            EN(24))                                \
    X(I, fbSmoothType,                 Copy,  Idx1, 57,  1,               100, Fixed,  None,           Plain,   2,           V2(50, Idx1, None),                           _)                                     \
    X(B, fbSkinToningOn,               Copy,  Bool, 53,  0,               100, Fixed,  Makeup,         Switch,  0,           _,                                            _)                                     \
    X(I, fbSkinToning,                 Copy,  Int,  54,  50,              100, Face,   None,           Plain,   20,          _,                                            EB(28, fbSkinToningOn, Makeup))        \
    X(I, fbSkinToningMode,             Copy,  Idx1, 55,  1,               100, Fixed,  None,           Plain,   0,           _,                                            EN(29))                                \
    X(I, fbSkinToningType,             Copy,  Idx1, 56,  2,               100, Fixed,  None,           Plain,   2,           _,                                            EN(30))                                \
    X(B, fbBlushOn,                    Copy,  Bool, 61,  0,               100, Fixed,  Makeup,         Switch,  0,           _,                                            _)                                     \
    X(I, fbBlush,                      Copy,  Int,  62,  50,              100, Face,   None,           Plain,   20,          _,                                            EB(31, fbBlushOn, Makeup))             \
    X(B, fbLipSharpOn,                 Copy,  Bool, 58,  0,               100, Fixed,  Face,           Switch,  0,           V2(51, Bool, Face),                           _)                                     \
    X(I, fbLipSharp,                   Copy,  Int,  59,  50,              100, Face,   None,           Plain,   20,          V2(52, Int, None),                            EB(27, fbLipSharpOn, Face))            \
    X(I, fbLipSharpType,               Copy,  Idx1, 60,  1,               100, Fixed,  None,           Plain,   1,           V2(53, Idx1, None),                           _)                                     \
    X(B, bComplexionAdjustment,        Copy,  Bool, 36,  0,               100, Fixed,  None,           Plain,   0,           V2(36, Bool, None),                           _)                                     \
    X(B, fbDepthVolumeOn,              Copy,  Bool, 49,  0,               100, Fixed,  Face,           Switch,  0,           _,                                            _)                                     \
    X(I, fbDepthVolume,                Copy,  Int,  50,  0,               100, Face,   None,           Plain,   50,          _,                                            _)                                     \
    X(I, iDynamicRangeMode,            Copy,  Int,  51,  1,               100, Fixed,  None,           Plain,   0,           V2(49, Int, None),                            EN(25))                                \
    X(G, inLUT,                        Copy,  Guid, 67,  {},              100, Fixed,  None,           Plain,   {},          _,                                            EG(42, binLUT, Preprocess))            \
    X(B, binLUT,                       Out,   Bool, 68,  0,               100, Fixed,  Preprocess,     Switch,  0,           _,                                            _)                                     \
    X(G, outLUT,                       Copy,  Guid, 69,  {},              100, Fixed,  None,           Look,    {},          _,                                            EG(40, boutLUT, Looks))                \
    X(B, boutLUT,                      Out,   Bool, 70,  0,               100, Fixed,  Looks,          Switch,  0,           _,                                            _)                                     \
    X(I, iOutLUTstrength,              Copy,  Int,  71,  100,             100, Fixed,  None,           Look,    100,         _,                                            EB(39, boutLUT, Looks))                \
    X(I, iInLUTstrength,               Copy,  Int,  72,  100,             100, Fixed,  None,           Plain,   100,         _,                                            EB(41, binLUT, Preprocess))            \
    X(U, colorSkinToning,              Copy,  None, -1,  0xFFF5BCA9u,     100, Fixed,  None,           Plain,   0xFFF5BCA9u, _,                                            _)                                     \
    X(U, colorBlush,                   Copy,  None, -1,  0xFFFD7171u,     100, Fixed,  None,           Plain,   0xFFFD7171u, _,                                            _)                                     \
    X(I, iBlackEnhance,                Copy,  Int,  64,  12,              25,  Scale,  None,           Plain,   12,          V2N(56, Int, None, "blackEnhance"),           _)                                     \
    X(B, fbMascaraOn,                  Copy,  None, -1,  0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, fbMascara,                    Copy,  None, -1,  50,              100, Fixed,  None,           Plain,   50,          _,                                            _)                                     \
    X(B, fbEyeshadowOn,                Copy,  None, -1,  0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, fbEyeshadow,                  Copy,  None, -1,  50,              100, Fixed,  None,           Plain,   50,          _,                                            _)                                     \
    X(B, fbEyelinerOn,                 Copy,  None, -1,  0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, fbEyeliner,                   Copy,  None, -1,  50,              100, Fixed,  None,           Plain,   50,          _,                                            _)                                     \
    X(B, fbLipstickOn,                 Copy,  None, -1,  0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, fbLipstick,                   Copy,  None, -1,  50,              100, Fixed,  None,           Plain,   50,          _,                                            _)                                     \
    X(B, fbLiplinerON,                 Copy,  None, -1,  0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, fbLipliner,                   Copy,  None, -1,  50,              100, Fixed,  None,           Plain,   50,          _,                                            _)                                     \
    X(I, fbMascaraBottomType,          Copy,  None, -1,  1,               100, Fixed,  None,           Plain,   1,           _,                                            _)                                     \
    X(I, fbMascaraTopType,             Copy,  None, -1,  1,               100, Fixed,  None,           Plain,   1,           _,                                            _)                                     \
    X(I, fbEyeshadowType,              Copy,  None, -1,  1,               100, Fixed,  None,           Plain,   1,           _,                                            _)                                     \
    X(I, fbEyelinerType,               Copy,  None, -1,  1,               100, Fixed,  None,           Plain,   1,           _,                                            _)                                     \
    X(U, colorEyeshadowHi,             Copy,  None, -1,  0xFFFACBACu,     100, Fixed,  None,           Plain,   0xFFFACBACu, _,                                            _)                                     \
    X(U, colorEyeshadowMed,            Copy,  None, -1,  0xFFFF8284u,     100, Fixed,  None,           Plain,   0xFFFF8284u, _,                                            _)                                     \
    X(U, colorEyeshadowLo,             Copy,  None, -1,  0xFF401F1Au,     100, Fixed,  None,           Plain,   0xFF401F1Au, _,                                            _)                                     \
    X(U, colorLipstick,                Copy,  None, -1,  0xFFFF5655u,     100, Fixed,  None,           Plain,   0xFFFF5655u, _,                                            _)                                     \
    X(U, colorLipLiner,                Copy,  None, -1,  0xFF960000u,     100, Fixed,  None,           Plain,   0xFF960000u, _,                                            _)                                     \
    X(B, bGroupTone,                   Group, Bool, 128, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bGroupColor,                  Group, Bool, 129, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bGroupDetails,                Group, Bool, 130, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bGroupFace,                   Group, Bool, 131, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bGroupEyes,                   Group, Bool, 132, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bGroupSkin,                   Group, Bool, 133, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bGroupMakeup,                 Group, Bool, 134, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bGroupLooks,                  Group, Bool, 135, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bGroupPreprocess,             Group, Bool, 136, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bGroupQuickCorrect,           Group, Bool, 137, 0,               100, Fixed,  None,           Quick,   0,           _,                                            _)                                     \
    X(B, bGroupFinishing,              Group, None, -1,  0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bGroupSkintone,               Group, Bool, 138, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bGroupSelectiveColor,         Group, None, -1,  0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bGroupBlackWhite,             Group, None, -1,  0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bFAE,                         Copy,  Bool, 73,  1,               100, Fixed,  None,           Plain,   0,           V2N(59, Bool, None, "FAEOn"),                 _)                                     \
    X(B, bPreprocessEV,                Copy,  Bool, 74,  0,               100, Fixed,  Preprocess,     Switch,  0,           _,                                            _)                                     \
    X(I, iPreprocessEV,                Copy,  Int,  75,  0,               100, Fixed,  None,           Plain,   0,           _,                                            EB(43, bPreprocessEV, Preprocess))     \
    X(B, bBuiltinOutLutVibrancy,       Copy,  Bool, 78,  0,               100, Fixed,  Color,          Switch,  0,           _,                                            _)                                     \
    X(I, iBuiltinOutLutVibrancy,       Copy,  Int,  79,  10,              100, Fixed,  None,           Plain,   0,           _,                                            EB(32, bBuiltinOutLutVibrancy, Color)) \
    X(B, bBuiltinInLutSky,             Copy,  Bool, 80,  0,               100, Fixed,  Color,          Switch,  0,           _,                                            _)                                     \
    X(G, guidBuiltinInlutSky,          Copy,  Guid, 81,  {},              100, Fixed,  None,           Plain,   {},          _,                                            EG(34, bBuiltinInLutSky, Color))       \
    X(I, iBuiltinInLutSky,             Copy,  Int,  82,  50,              100, Scale,  None,           Plain,   0,           _,                                            EB(33, bBuiltinInLutSky, Color))       \
    X(B, bNeutralDensity,              Copy,  Bool, 76,  0,               100, Fixed,  Preprocess,     Switch,  0,           _,                                            _)                                     \
    X(I, iNeutralDensity,              Copy,  Int,  77,  70,              100, Fixed,  None,           Plain,   0,           _,                                            EB(44, bNeutralDensity, Preprocess))   \
    X(B, bBuiltinInLutFoliage,         Copy,  Bool, 83,  0,               100, Fixed,  Color,          Switch,  0,           _,                                            _)                                     \
    X(G, guidBuiltinInlutFoliageGreen, Copy,  Guid, 84,  kGreenLook,      100, Fixed,  None,           Foliage, {},          _,                                            EG(37, bBuiltinInLutFoliage, Color))   \
    X(I, iBuiltinInLutFoliageGreen,    Copy,  Int,  85,  10,              100, Scale,  None,           Plain,   0,           _,                                            EB(35, bBuiltinInLutFoliage, Color))   \
    X(G, guidBuiltinInlutFoliageBrown, Copy,  Guid, 86,  kBrownLook,      100, Fixed,  None,           Foliage, {},          _,                                            EG(38, bBuiltinInLutFoliage, Color))   \
    X(I, iBuiltinInLutFoliageBrown,    Copy,  Int,  87,  10,              100, Scale,  None,           Plain,   0,           _,                                            EB(36, bBuiltinInLutFoliage, Color))   \
    X(I, iLightDiffusion,              Copy,  Int,  88,  50,              100, Scale,  None,           Plain,   0,           V2N(55, Per100, None, "lightDiffusionLevel"), EB(21, lightDiffusionOn, Tone))        \
    X(I, iFidelity,                    Copy,  Int,  89,  50,              100, Scale,  None,           Plain,   0,           V2N(17, Per100, None, "DCFLevel"),            EB(18, DCFOn, Color))                  \
    X(I, iDeltaR,                      Copy,  Int,  90,  0,               100, Fixed,  QuickCorrect,   Quick,   0,           _,                                            _)                                     \
    X(I, iDeltaG,                      Copy,  Int,  91,  0,               100, Fixed,  QuickCorrect,   Quick,   0,           _,                                            _)                                     \
    X(I, iDeltaB,                      Copy,  Int,  92,  0,               100, Fixed,  QuickCorrect,   Quick,   0,           _,                                            _)                                     \
    X(I, iFinishTemp,                  Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(I, iFinishTint,                  Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(I, iFinishExposure,              Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(I, iFinishBlacks,                Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(I, iFinishShadows,               Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(I, iFinishHighlights,            Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(I, iFinishWhites,                Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(I, iFinishSaturation,            Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(I, iFinishVibrancy,              Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(I, iFinishContrast,              Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(I, iFinishPositiveContrast,      Copy,  Int,  93,  0,               200, Scale,  Tone,           Plain,   0,           _,                                            _)                                     \
    X(B, bFinishTemp,                  Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(B, bFinishTint,                  Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(B, bFinishExposure,              Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(B, bFinishBlacks,                Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(B, bFinishShadows,               Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(B, bFinishHighlights,            Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(B, bFinishWhites,                Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(B, bFinishSaturation,            Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(B, bFinishVibrancy,              Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(B, bFinishContrast,              Copy,  None, -1,  0,               100, Fixed,  Finishing,      Plain,   0,           _,                                            _)                                     \
    X(B, bFinishPositiveContrast,      Copy,  Bool, 94,  0,               100, Fixed,  Tone,           Plain,   0,           _,                                            _)                                     \
    X(B, bgm_bEnable,                  Copy,  None, -1,  0,               100, Fixed,  None,           Bg,      0,           _,                                            _)                                     \
    X(U, bgm_rgbBG,                    Copy,  None, -1,  0u,              100, Fixed,  None,           Bg,      0,           _,                                            _)                                     \
    X(I, bgm_iBG,                      Copy,  Int,  124, 90,              100, Fixed,  None,           Bg,      100,         _,                                            _)                                     \
    X(I, bgm_iFG,                      Copy,  Int,  125, 20,              100, Fixed,  None,           Bg,      0,           _,                                            _)                                     \
    X(I, bgm_iTolerance,               Copy,  Int,  126, 8,               100, Fixed,  None,           Bg,      0,           _,                                            _)                                     \
    X(I, bgm_iMaskParam,               Copy,  None, -1,  32,              100, Fixed,  None,           Never,   32,          _,                                            _)                                     \
    X(I, bgm_iExposure,                Copy,  Int,  127, 0,               100, Fixed,  None,           Bg,      0,           _,                                            _)                                     \
    X(I, bgm_iMinArea,                 Copy,  None, -1,  100,             100, Fixed,  None,           Never,   100,         _,                                            _)                                     \
    X(B, bSkipped,                     Out,   None, -1,  0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, iHighlightPreservation,       Copy,  Int,  65,  50,              100, Scale,  None,           Plain,   0,           V2(57, Int, None),                            EB(48, bHighlightPreservation, Tone))  \
    X(B, bHighlightPreservation,       Keep,  Bool, 66,  0,               100, Fixed,  Tone,           Switch,  0,           V2(58, Bool, None),                           _)                                     \
    X(I, iLocalContrast,               Copy,  Int,  95,  20,              50,  Scale,  None,           Plain,   0,           _,                                            EB(49, bLocalContrast, Tone))          \
    X(B, bLocalContrast,               Copy,  Bool, 96,  0,               100, Fixed,  Tone,           Switch,  0,           _,                                            _)                                     \
    X(B, bDynamic,                     Copy,  Bool, 98,  0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, iDynamic,                     Copy,  Int,  97,  80,              100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, iDynamicWB,                   Copy,  Int,  99,  100,             100, Fixed,  None,           Plain,   100,         _,                                            _)                                     \
    X(B, bDarkSkin,                    Copy,  Bool, 101, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, iDarkSkin,                    Copy,  Int,  100, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, iOutLUTcontrast,              Copy,  Int,  102, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, iOutLUTsaturation,            Copy,  Int,  103, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(F, fSharpenRadius,               Copy,  Dec,  104, 1.0f,            100, Fixed,  None,           Plain,   1.0f,        _,                                            _)                                     \
    X(I, iSharpenThreshold,            Copy,  Int,  105, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bToneWhitePoint,              Copy,  Bool, 108, 0,               100, Fixed,  Tone,           Plain,   0,           _,                                            _)                                     \
    X(I, iToneWhitePoint,              Copy,  Int,  106, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bToneBlackPoint,              Copy,  Bool, 109, 0,               100, Fixed,  Tone,           Plain,   0,           _,                                            _)                                     \
    X(I, iToneBlackPoint,              Copy,  Int,  107, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, LMVersion,                    Out,   None, -1,  kCurrentVersion, 100, Fixed,  None,           Never,   0,           _,                                            _)                                     \
    X(B, bSkintone,                    Out,   Bool, 139, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, iSkintoneType,                Copy,  Int,  140, 0,               100, Fixed,  None,           Skin,    0,           _,                                            _)                                     \
    X(I, iSkintoneStrengthLut,         Copy,  Int,  141, 0,               100, Fixed,  Skintone,       Skin,    0,           _,                                            _)                                     \
    X(I, iSkintoneStrengthExposure,    Copy,  Int,  142, 0,               100, Fixed,  Skintone,       Skin,    0,           _,                                            _)                                     \
    X(B, bSkintoneAuto,                Out,   Bool, 144, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, iSkintoneAutoStrength,        Out,   Int,  143, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, dp2_iDensity,                 Copy,  Int,  112, 0,               100, Fixed,  None,           Wb,      0,           _,                                            _)                                     \
    X(I, dp2_iDeltaR,                  Copy,  Int,  113, 0,               100, Fixed,  None,           Wb,      0,           _,                                            _)                                     \
    X(I, dp2_iDeltaG,                  Copy,  Int,  114, 0,               100, Fixed,  None,           Wb,      0,           _,                                            _)                                     \
    X(I, dp2_iDeltaB,                  Copy,  Int,  115, 0,               100, Fixed,  None,           Wb,      0,           _,                                            _)                                     \
    X(F, dp2_fGamma,                   Copy,  Dec,  119, 1.0f,            100, Fixed,  None,           Wb,      1.0f,        _,                                            _)                                     \
    X(I, dp2_iContrast,                Copy,  Int,  116, 0,               100, Fixed,  None,           Wb,      0,           _,                                            _)                                     \
    X(I, dp2_iSaturation,              Copy,  Int,  117, 0,               100, Fixed,  None,           Wb,      0,           _,                                            _)                                     \
    X(I, dp2_mode,                     Copy,  Int,  118, 0,               100, Fixed,  None,           Wb,      0,           _,                                            _)                                     \
    X(B, dp2_bAuto,                    Copy,  Bool, 111, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, dp2_bEnable,                  Copy,  Bool, 110, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bSplitColor,                  Copy,  None, -1,  0,               100, Fixed,  SelectiveColor, Plain,   0,           _,                                            _)                                     \
    X(I, iSplitColorWarm,              Copy,  None, -1,  0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, iSplitColorCold,              Copy,  None, -1,  0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bSelectiveColor,              Copy,  None, -1,  0,               100, Fixed,  SelectiveColor, Plain,   0,           _,                                            _)                                     \
    X(R, selectiveColor,               Copy,  None, -1,  kRamps,          100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bSelectiveColor2,             Copy,  None, -1,  0,               100, Fixed,  BlackWhite,     Plain,   0,           _,                                            _)                                     \
    X(R, selectiveColor2,              Copy,  None, -1,  kMixerRamps,     100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(B, bPortraitLight,               Copy,  Bool, 123, 0,               100, Fixed,  Face,           Plain,   0,           _,                                            _)                                     \
    X(I, iPortraitLight,               Copy,  Int,  120, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, iPortraitLightDepth,          Copy,  Int,  121, 0,               100, Fixed,  None,           Plain,   0,           _,                                            _)                                     \
    X(I, iPortraitLightFeather,        Copy,  Int,  122, 25,              100, Fixed,  None,           Plain,   0,           _,                                            _)
// clang-format on

// C types of the type column; the ranges are an array.
#define LMV_FIELD_TYPE_B bool
// The last letter of the macro name has to equal the letter in the type column, so that code
// expanding the list can paste the two into a C type. The number is signed because some fields go
// below zero: noiseStrength is Sym with a limit of 30, so the develop strength can take it from
// -30 to 30, and noiseDetail runs from -5 to 5 in reverse. The width is fixed because the list
// order is also the stored layout of LMVParams, and another width would move every field behind
// the first such one.
#define LMV_FIELD_TYPE_I int32_t
// Float fields go into preset files as text in one of two forms, and both can lose digits. Pct
// stores whole hundredths, so a contrast of 0.504 is written as 50 and stands for 0.5. Dec keeps
// six significant digits, as for shrp_scal_1 and dp2_fGamma. The form can also differ between
// format versions: a tintScale at its limit of 1.5 is 150 in the current block, while Pct1 holds
// it at 1, hence 100, in version 2. Compare a value that went through a preset with a tolerance,
// not bit by bit.
#define LMV_FIELD_TYPE_F float
// Colours need the unsigned type because defaults such as 0xFFF5BCA9u lie above 0x7FFFFFFF, the
// largest int32_t. As a signed field, such a constant in a braced initialiser would be a narrowing
// conversion, which C++ rejects. The colour lines have None and -1 in the xml and row columns and
// no version 2 or event entry, so these values live in the layer record and the run set but not in
// the preset's correction block. They are also Fixed, so the develop strength leaves them alone
// and their limit of 100 does not cut them.
#define LMV_FIELD_TYPE_U uint32_t
// Identifiers have the default {} or a named constant. An empty brace pair works in an initialiser
// or on the right of an assignment, but not as an operand of == or of a conditional expression, so
// code that expands the default columns has to use them in one of the first two ways. A brace list
// with commas cannot stand in the list at all: braces do not shield commas from the preprocessor,
// and the line would split into too many macro arguments. This header includes nothing, so
// LMV_GUID must be declared before the list is expanded into fields.
#define LMV_FIELD_TYPE_G LMV_GUID
// This is the type of one range, not of the whole field; selectiveColor and selectiveColor2 become
// arrays only with the matching extent macro behind the name. Being arrays, they need their own
// handling wherever the list is expanded: C++ cannot assign one built-in array to another, and ==
// on two of them compares addresses instead of contents. For the same reason the 0 in their run
// default column is not a value to assign but stands for clearing every range, and the defaults
// kRamps and kMixerRamps have to be copied element by element or as a block.
#define LMV_FIELD_TYPE_R LMVP_SELECTIVECOLOR
#define LMV_FIELD_EXTENT_B
#define LMV_FIELD_EXTENT_I
#define LMV_FIELD_EXTENT_F
#define LMV_FIELD_EXTENT_U
#define LMV_FIELD_EXTENT_G
// C++ puts an array bound after the name, so a declaration needs a type macro before the name and
// an extent macro behind it. For selectiveColor that gives LMVP_SELECTIVECOLOR
// selectiveColor[LMV_SELECTIVE_COLOR_RANGES]; while for a scalar the extent expands to nothing and
// the same pattern still gives a plain member. The bound is part of the stored layout: another
// count would resize both range fields and shift bSelectiveColor2 and the portrait light fields
// after them. It also has to stay in step with the eight entries of kHueRangeCenters.
#define LMV_FIELD_EXTENT_R [LMV_SELECTIVE_COLOR_RANGES]

// Whether the group of the group column is on in layer p; a field without a group always is.
#define LMV_GROUP_ON_None(p) true
// The argument is in parentheses so that an expression such as *layer works, giving
// (*layer).bGroupTone. The result needs none, since member access binds tighter than !, && and ==.
// A correction counts as on only when its own switch and this one are both set: the default layer
// has exposureOn 1 but bGroupTone 0, so exposure is off in effect. Group switches have no member
// in the run set, so a run can only show that a group is off by having its fields cleared.
// bHighlightPreservation is the exception here, as Keep lets it through uncleared.
#define LMV_GROUP_ON_Tone(p) (p).bGroupTone
// Turning this group off clears switches such as tintOn and TCCOn in a run, but not the amounts
// beside them: TCC and tintScale have no group and arrive unchanged, so code reading a run has to
// test the switch before it uses the number. One switch can guard several values;
// bBuiltinInLutFoliage covers two identifiers and two strengths, and all four analytics items are
// off unless it and this group are on. The item for DCF is different, as EN1 looks at DCFOn alone:
// with DCFOn set and DCF 2 it gives 3 whatever this group says.
#define LMV_GROUP_ON_Color(p) (p).bGroupColor
// Sharpening and noise removal hang on this switch, and they show why version 2 of the preset
// format has a gate. That format has no elements for group switches, so it has to fold the group
// into each Bool: with sharpenOn 1 and bGroupDetails 0 it writes false, because a plain true would
// make the correction come on for a reader that cannot see the group. The current block has a row
// for this switch, 130, and so can hold both states apart. A preset written as version 2 therefore
// loses the setting of a switch whose group is off.
#define LMV_GROUP_ON_Details(p) (p).bGroupDetails
// The word Face also appears in the scale column, where it has nothing to do with this switch: it
// says that the develop strength moves a value, except in the other product line. skinDepth, for
// example, scales as Face yet belongs to no group. Fields of this group are not all compared alike
// either. If this switch is off in two layers, a different fbTeethOn does not make them differ,
// because Switch compares the effective state, but a different bPortraitLight does, because Plain
// compares the stored one.
#define LMV_GROUP_ON_Face(p) (p).bGroupFace
// Besides four ordinary switches this group holds redeye, which is an integer and not a bool. It
// is cleared to 0 in a run while the group is off, and two layers are compared only on whether it
// is 1 with this switch on: with the group on in both, 2 and 0 agree, while 1 and 0 differ. A new
// value of redeye that should count as a change therefore needs another compare rule. redeye has
// no preset element, so a preset's correction block carries this switch in row 132 but not the
// red-eye setting itself.
#define LMV_GROUP_ON_Eyes(p) (p).bGroupEyes
// Skin in the compare column is a different word from this group: there it means that a field
// matters only while the skin tone is not automatic, as for iSkintoneType. The group itself covers
// smoothing, blemish and deflash. Of these, fbSmoothOn is the one whose starting values differ, 1
// in the default layer and 0 in a fresh run set, so a run that was never filled from a layer has
// no smoothing. The switch is also the version 2 gate and the analytics gate of
// skinToneCorrectionOn, although that field is cleared by the Skintone group.
#define LMV_GROUP_ON_Skin(p) (p).bGroupSkin
// Just skin toning and blush follow this switch. The mascara, eyeshadow, eyeliner, lipstick and
// lip liner fields have None as their group, so turning makeup off does not clear them in a run;
// giving them this group would change what a run receives and, with a compare rule of Switch, when
// two layers count as equal. In the analytics text the amount of skin toning is off without this
// switch, but fbSkinToningMode and fbSkinToningType are EN items, so their stored values appear
// even then.
#define LMV_GROUP_ON_Makeup(p) (p).bGroupMakeup
// The one field in this group, boutLUT, is marked Out and has no run member. The identifier outLUT
// and its strength do go to the run and have no group, so they are not cleared when looks are off,
// and a run by itself does not show the state of boutLUT. The compare rule Look makes outLUT and
// iOutLUTstrength count only while the second layer's output look is on, which makes the
// comparison depend on the order of its arguments: with the look on in just one layer, swapping
// them decides whether these two fields are looked at.
#define LMV_GROUP_ON_Looks(p) (p).bGroupLooks
// The input look is treated differently from the output look when layers are compared. inLUT and
// iInLUTstrength are Plain, so two layers with different input looks differ even while binLUT or
// this group is off in both. binLUT itself is compared as binLUT and this switch together, and
// like boutLUT it does not reach the run set. The other two switches, bPreprocessEV and
// bNeutralDensity, are copied into a run and cleared there with the group, while their amounts
// stay as stored: iNeutralDensity can arrive as 70 with its switch at 0.
#define LMV_GROUP_ON_Preprocess(p) (p).bGroupPreprocess
// The three deltas have no switches of their own, so this group is what turns them on and off, and
// the values themselves are cleared: iDeltaR 12 with the group off reaches a run as 0, which is
// the same as its run default. Code reading a run can therefore use the deltas without testing a
// switch. The switch itself is compared as Quick and not as Plain like the other group switches,
// so it matters only while at least one of the two layers has a quick correction.
#define LMV_GROUP_ON_QuickCorrect(p) (p).bGroupQuickCorrect
// Here both halves of each pair carry the group: with it off, a run gets 0 for bFinishTemp and for
// iFinishTemp alike. The pair bFinishPositiveContrast and iFinishPositiveContrast belongs to Tone
// in spite of its name, so this switch does not touch it. Neither this switch nor the fields it
// clears have a preset element, so the correction block cannot carry them. They are all compared
// as Plain, which means that two layers with finishing off still differ when a stored finishing
// value differs.
#define LMV_GROUP_ON_Finishing(p) (p).bGroupFinishing
// Skintone and Skin are separate groups, and the ending of the macro has to match the group column
// letter for letter. This one clears skinToneCorrectionOn, skinDepthOn and the two skin tone
// strengths; iSkintoneType has no group and stays in the run. The group column and the version 2
// gate are read separately: skinDepthOn is cleared by this switch but gated by Tone in version 2
// and in the analytics text. Moving a field to another group therefore does not move its gates,
// and each column has to be considered on its own.
#define LMV_GROUP_ON_Skintone(p) (p).bGroupSkintone
// Turning the group off clears bSplitColor and bSelectiveColor in a run but leaves
// iSplitColorWarm, iSplitColorCold and all the ranges of selectiveColor as the layer has them. A
// reader has to go by the switches, since non-empty ranges do not mean that the correction is on.
// As Plain fields, the stored switches and ranges also count in the layer comparison while the
// group is off, so editing a range makes two layers differ even if the picture would not change.
#define LMV_GROUP_ON_SelectiveColor(p) (p).bGroupSelectiveColor
// This guards bSelectiveColor2; its ranges, selectiveColor2, start from kMixerRamps and are not
// cleared with it. There is one macro here for each bGroup line of the list, plus None. A new
// group needs both, and the name used in the group column must be the ending of the macro: without
// it, pasting the two gives an unknown identifier and the build fails where the list is expanded.
// The place of the new bGroup line matters too, because a line put in the middle of the list
// shifts the stored position of every field after it.
#define LMV_GROUP_ON_BlackWhite(p) (p).bGroupBlackWhite

#endif
