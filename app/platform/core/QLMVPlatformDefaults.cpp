/*
 * Produces the starting values of parameter layers, RAW settings and detector records. Both
 * product lines begin with the same field table, which zero-fills the layer and writes one default
 * per field; line-specific values and the selective-colour ranges must come after it, or they
 * would be erased. The two globals at the end are built by these same functions before main runs,
 * so static initialisers in other source files cannot count on finding them filled.
 */
#include <cstring>

#include "HueRamp.h"
#include "ParamFunctions.h"
#include "QLMVPlatform.h"
#include "RawDefaults.h"

namespace {

// The looks and the version that the default column of LMVParamFields.h names.
constexpr LMV_GUID lookGuid(const char (&hex)[33]) {
    LMV_GUID guid{};
    // Accepts lower-case hex digits only: 'A' would give 65 - 97 + 10 = -22. The pair "72" becomes
    // 7 * 16 + 2 = 114.
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (int i = 0; i < 16; ++i)
        guid.bytes[i] = static_cast<uint8_t>(digit(hex[2 * i]) * 16 + digit(hex[2 * i + 1]));
    return guid;
}

// Every field's default; the ranges are filled by the callers.
void writeDefaults(LMVParams* p) {
    constexpr LMV_GUID kGreenLook = lookGuid("7215dd55be396c262099798f7d37f084");
    constexpr LMV_GUID kBrownLook = lookGuid("a5dc5b180d3e730407cdf780dd7e3a8c");
    const int32_t kCurrentVersion = kLMVParamsVersion;
    std::memset(p, 0, sizeof *p);
#define LMV_DEFAULT_B(name, value) p->name = value;
#define LMV_DEFAULT_I(name, value) p->name = value;
#define LMV_DEFAULT_F(name, value) p->name = value;
#define LMV_DEFAULT_U(name, value) p->name = value;
#define LMV_DEFAULT_G(name, value) p->name = value;
#define LMV_DEFAULT_R(name, value)
// The type letter is pasted onto the macro name to pick the assignment. Type R expands to nothing,
// so those fields keep the zeros of the memset until setRange fills them.
#define LMV_DEFAULT(type, name, run, xml, row, value, ...) LMV_DEFAULT_##type(name, value)
    LMV_PARAM_FIELDS(LMV_DEFAULT)
#undef LMV_DEFAULT
#undef LMV_DEFAULT_B
#undef LMV_DEFAULT_I
#undef LMV_DEFAULT_F
#undef LMV_DEFAULT_U
#undef LMV_DEFAULT_G
#undef LMV_DEFAULT_R
}

// Range i of both selective-colour arrays: the ramp of width 15 and feather 15 around the
// range's centre; the black-and-white mixer starts fully desaturated.
void setRange(LMVParams* p, int i, int r, int a, int m, int q) {
    p->selectiveColor[i] = LMVP_SELECTIVECOLOR{r, a, m, q, 0, 0, 0};
    p->selectiveColor2[i] = LMVP_SELECTIVECOLOR{r, a, m, q, 0, -100, 0};
}

}  // namespace

void QLMVPlatform::initializeDefaultParams(LMVParams* params, ProductLine line) {
    if (!params) return;
    if (line == ProductLine::Sorvel) {
        initializeDefaultSorvelParams(params);
        return;
    }
    writeDefaults(params);
    for (int i = 0; i < LMV_SELECTIVE_COLOR_RANGES; ++i) {
        int r, a, m, q;
        // Takes the range index i itself, while the Sorvel variant passes a centre in degrees.
        HueRamp::rangefeather2ramp(&r, &a, &m, &q, i, 15, 15);
        setRange(params, i, r, a, m, q);
    }
}

void QLMVPlatform::initializeDefaultSorvelParams(LMVParams* params) {
    if (!params) return;
    writeDefaults(params);
    LMVParams* p = params;
    // From here on the table's values are overridden for this line.
    p->tintScale = 0.375f;
    p->contrast = 0.2f;
    p->shrp_scal_1 = 0.4f;
    p->skinToneScale = 0.4f;
    p->contrastMode = 1;
    p->skinDepthBias = 5;
    p->fbSmooth = p->fbTeeth = p->fbFaceSlim = p->fbBlemish = p->fbDeflash = p->fbSkinToning =
        p->fbLipSharp = 25;
    p->fbEyeEnlarge = 5;
    p->fbEyeCircles = p->fbCatchlight = 35;
    p->fbDepthVolume = 50;
    p->iInLUTstrength = 50;
    p->colorSkinToning = p->colorBlush = 0xFF7D4040u;
    p->iBuiltinInLutSky = 0;
    p->iLightDiffusion = 10;
    p->iFidelity = 15;
    p->iLocalContrast = 10;
    p->iDynamic = p->iDynamicWB = 50;
    p->iDarkSkin = 20;
    p->iSkintoneAutoStrength = 20;
    // Six ranges; ranges 6 and 7 stay all zero.
    static const int centers[6] = {0, 60, 120, 180, 240, 300};
    for (int i = 0; i < 6; ++i) {
        int r, a, m, q;
        HueRamp::rampAroundCenter(&r, &a, &m, &q, centers[i], 15, 15);
        setRange(params, i, r, a, m, q);
    }
}

void QLMVPlatform::initializeEmptyParams(LMVParams* params) {
    if (!params) return;
    std::memset(params, 0, sizeof *params);
    params->lmOpacity = 100;
}

LMVParams* QLMVPlatform::defaultParams(ProductLine line) {
    LMVParams* params = new LMVParams;
    initializeDefaultParams(params, line);
    return params;
}

void QLMVPlatform::initializeDefaultRawParams(QSharedPointer<LMVRAWParams> params) {
    // The leading :: reaches the free function; without it the lookup would stop at this member,
    // which takes a shared pointer.
    if (params) ::initializeDefaultRawParams(params.data());
}

QSharedPointer<LMVRAWParams> QLMVPlatform::defaultRawParams() {
    QSharedPointer<LMVRAWParams> params(new LMVRAWParams);
    // The zeroing is what gives the embedded layer its values, as the call below leaves that layer
    // untouched.
    std::memset(params.data(), 0, sizeof(LMVRAWParams));
    initializeDefaultRawParams(params);
    return params;
}

LMVDetector QLMVPlatform::defaultDetector() {
    LMVDetector detector;
    std::memset(&detector, 0, sizeof detector);
    return detector;
}

void QLMVPlatform::resetDetector(LMVDetector* detector, bool doBG) {
    if (!detector) return;
    // Depends on the declaration order in LMVDetector: a result field declared after
    // MonolithDetected would survive the reset. The flag is written after the clear so that it is
    // not wiped.
    std::memset(detector, 0, offsetof(LMVDetector, MonolithDetected) + sizeof(bool));
    detector->bDoBGDetection = doBG;
}

namespace LMV {

static LMVParams makeDefaultParams() {
    LMVParams params;
    QLMVPlatform::initializeDefaultParams(&params, ProductLine::Kestrum);
    return params;
}

LMVParams DEFAULT_PARAMS = makeDefaultParams();
QSharedPointer<LMVRAWParams> DEFAULT_RAW_PARAMS = QLMVPlatform::defaultRawParams();

}  // namespace LMV
