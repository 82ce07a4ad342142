/*
 * Converts lookup-table identifiers to and from text, and compares, prepares and scales whole
 * correction layers. The per-field work is generated from LMV_PARAM_FIELDS: a pass defines a macro
 * over the list and pastes one column, such as compare or scale, into the name of a helper macro,
 * so a column value without a helper does not compile. groupIsOn reads the same list as a table of
 * offsets, and sameCorrection uses it to decide whether quick correction counts. uberParams chains
 * uberWithOffset, which corrects the strength, and uber, which moves one value. Apart from
 * constant tables, nothing is kept between calls.
 */
#include "ParamFunctions.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>

#include "LMVParamTable.h"
#include "UberSettings.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

LMV_GUID zeroGuid() {
    LMV_GUID guid;
    std::memset(&guid, 0, sizeof guid);
    return guid;
}

// The high half of each byte is written first, so byte 0xa6 becomes "a6", and guidFromString reads
// the result back to the same identifier.
std::string stringFromGuid(LMV_GUID guid) {
    static const char digits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = digits[guid.bytes[i] >> 4];
        text[2 * i + 1] = digits[guid.bytes[i] & 0xF];
    }
    return text;
}

LMV_GUID guidFromString(const std::string& text) {
    LMV_GUID guid = zeroGuid();
    size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        // -1 marks a byte for which no digit has been read, which keeps it apart from a byte whose
        // value is 0.
        int value = -1;
        for (int digits = 0; digits < 2 && at < text.size(); ++digits, ++at) {
            const int digit = hexDigit(text[at]);
            // A character that is no digit ends the byte without being consumed. If it is not
            // white space, the next byte starts on it, finds no digit and the whole result becomes
            // zero.
            if (digit < 0) break;
            // For "a6" the value goes from -1 to 10 and then to 10 * 16 + 6 = 166. A lone digit,
            // as in "a 6", stands for a whole byte, here 10.
            value = (value < 0 ? 0 : value * 16) + digit;
        }
        // A text that is too short gives the zero identifier and not a half-filled one, so callers
        // can test the result with isZeroGuid.
        if (value < 0) return zeroGuid();
        guid.bytes[i] = static_cast<uint8_t>(value);
    }
    return guid;
}

bool operator==(const LMV_GUID& a, const LMV_GUID& b) {
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

bool operator!=(const LMV_GUID& a, const LMV_GUID& b) {
    return !(a == b);
}

bool isZeroGuid(const LMV_GUID& guid) {
    return guid == zeroGuid();
}

namespace {

// A field of a group in the field table, as groupIsOn reads it.
struct GroupMember {
    const char* group;
    const char* name;
    // Byte position in LMVParams; memberIsSet reads the field through it, so one loop can serve
    // fields of different types.
    size_t offset;
    char type;         // B a switch, I an amount; the other types belong to no group
    bool redEyeValue;  // on when 1
};

// Compares the characters, not the pointers. It is constexpr because the table below calls it
// while it is being built at compile time.
constexpr bool sameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// The type letter is the first character of the type column turned into text, and the red-eye mark
// comes from the compare column. Both follow the field list without a second table to maintain.
#define LMV_GROUP_MEMBER(type, name, run, xml, row, dflt, max, scale, group, compare, ...) \
    GroupMember{#group, #name, offsetof(LMVParams, name), #type[0], sameText(#compare, "RedEye")},
constexpr GroupMember kGroupMembers[] = {LMV_PARAM_FIELDS(LMV_GROUP_MEMBER)};
#undef LMV_GROUP_MEMBER

// The preset reader sets the group switches of a file without any from what is on in the
// file, by a rule older than some fields of the table: these group fields mark nothing.
// Skintone's switches give way to the automatic skin tone, which marks it instead.
const char* const kNotMarking[] = {
    "bToneWhitePoint", "bToneBlackPoint",      "iFinishPositiveContrast",  // Tone
    "fbDepthVolumeOn",                                                     // Face
    "skinDepthOn",     "skinToneCorrectionOn",                             // Skintone
};

// The groups that rule sets; the others (Finishing, SelectiveColor, BlackWhite) have nothing on.
const char* const kMarkedGroups[] = {"Tone",       "Color",        "Details", "Face",
                                     "Eyes",       "Skin",         "Makeup",  "Looks",
                                     "Preprocess", "QuickCorrect", "Skintone"};

bool listed(const char* const* begin, const char* const* end, const char* name) {
    return std::any_of(begin, end, [name](const char* s) { return sameText(s, name); });
}

// The field is copied out with memcpy because only its offset is known. Whatever is not a switch
// is read as a 32-bit integer, so a field of another size must not reach this point.
bool memberIsSet(const GroupMember& m, const LMVParams& p) {
    const char* at = reinterpret_cast<const char*>(&p) + m.offset;
    if (m.type == 'B') {
        bool on;
        std::memcpy(&on, at, sizeof on);
        return on;
    }
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return m.redEyeValue ? value == 1 : value != 0;
}

}  // namespace

// The group's own switch plays no part: a group can answer true here while it is switched off. A
// null name or layer, or a name outside kMarkedGroups, answers false before the table is searched.
bool groupIsOn(const char* name, const LMVParams* p) {
    if (!name || !p || !listed(std::begin(kMarkedGroups), std::end(kMarkedGroups), name))
        return false;
    // The automatic skin tone is resolved into the layer later: off, or with a strength, it
    // leaves the group something to do.
    if (sameText(name, "Skintone") && (!p->bSkintoneAuto || p->iSkintoneAutoStrength != 0))
        return true;
    // Skintone gets this far only with the automatic mode on at strength 0; then one of its
    // remaining fields has to be set for the answer to be true.
    for (const GroupMember& m : kGroupMembers)
        if (sameText(m.group, name) &&
            !listed(std::begin(kNotMarking), std::end(kNotMarking), m.name) && memberIsSet(m, *p))
            return true;
    return false;
}

#define LMV_SAME(x) \
    if (!lmvfield::same(a.x, b.x)) return false;

// Each field by the compare column of LMVParamFields.h.
#define LMV_EQ_Plain(x, group) LMV_SAME(x)
// Compares the effective switches. A tool that is on inside a disabled group equals the same tool
// switched off, since both sides come out false.
#define LMV_EQ_Switch(x, group) \
    if ((LMV_GROUP_ON_##group(a) && a.x) != (LMV_GROUP_ON_##group(b) && b.x)) return false;
#define LMV_EQ_Auto(x, group) \
    if (a.ASSOn) LMV_SAME(x)
#define LMV_EQ_Manual(x, group) \
    if (!a.ASSOn) LMV_SAME(x)
#define LMV_EQ_Look(x, group) \
    if (b.bGroupLooks && b.boutLUT) LMV_SAME(x)
#define LMV_EQ_Foliage(x, group) \
    if (a.bBuiltinInLutFoliage) LMV_SAME(x)
#define LMV_EQ_Skin(x, group) \
    if (!a.bSkintoneAuto) LMV_SAME(x)
#define LMV_EQ_Wb(x, group) \
    if (!a.dp2_bAuto) LMV_SAME(x)
#define LMV_EQ_Bg(x, group) \
    if (background) LMV_SAME(x)
#define LMV_EQ_Quick(x, group) \
    if (quick) LMV_SAME(x)
// Only the value 1 means on, so 0 and 2 compare as the same.
#define LMV_EQ_RedEye(x, group) \
    if (LMV_GROUP_ON_##group(a) && (a.x == 1) != (b.x == 1)) return false;
#define LMV_EQ_Never(x, group)

// Expands to one test per field in list order and returns at the first difference. The two locals
// are named inside LMV_EQ_Bg and LMV_EQ_Quick, so renaming them breaks the macros.
bool sameCorrection(const LMVParams& a, const LMVParams& b, bool hostPlugin) {
    const bool background = !hostPlugin;
    // One layer with something on in quick correction is enough to make its fields count; when
    // neither has, differing leftovers there are ignored.
    const bool quick = groupIsOn("QuickCorrect", &a) || groupIsOn("QuickCorrect", &b);
#define LMV_EQ(type, name, run, xml, row, dflt, max, scale, group, compare, ...) \
    LMV_EQ_##compare(name, group)
    LMV_PARAM_FIELDS(LMV_EQ)
#undef LMV_EQ
    return true;
}

bool operator==(const LMVParams& a, const LMVParams& b) {
    return sameCorrection(a, b, false);
}

bool operator!=(const LMVParams& a, const LMVParams& b) {
    return !(a == b);
}

bool operator==(const LMVRAWParams& a, const LMVRAWParams& b) {
    LMV_SAME(bEnabled)
    LMV_SAME(bLensCorrection)
    LMV_SAME(dBlacks)
    LMV_SAME(bExposure)
    LMV_SAME(fExposure)
    LMV_SAME(bHighlights)
    LMV_SAME(iHighlights)
    LMV_SAME(iHighlightRange)
    LMV_SAME(bFillLight)
    LMV_SAME(dFillLight)
    LMV_SAME(dFillRange)
    LMV_SAME(iContrast)
    LMV_SAME(iSharpen)
    LMV_SAME(bWhiteBalance)
    LMV_SAME(iWhiteBalance)
    LMV_SAME(iProfile)
    if (a.iWhiteBalance == 128) {
        LMV_SAME(iCustomWB1)
        LMV_SAME(iCustomWB2)
    }
    if (a.iWhiteBalance == 129) {
        LMV_SAME(iTint)
        LMV_SAME(iTemperature)
    }
    LMV_SAME(bPreviewQuality)
    return true;
}

bool operator!=(const LMVRAWParams& a, const LMVRAWParams& b) {
    return !(a == b);
}

// Only group switches are cleared. The tools' own switches and amounts stay, so switching a group
// on again brings its settings back.
void disableAllProcessingGroups(LMVParams* p) {
    if (!p) return;
    p->bGroupTone = p->bGroupColor = p->bGroupDetails = p->bGroupFace = p->bGroupEyes = false;
    p->bGroupSkin = p->bGroupMakeup = p->bGroupLooks = p->bGroupPreprocess = false;
    p->bGroupQuickCorrect = p->bGroupFinishing = false;
}

namespace {

// A field's key: its name when it already starts with a type letter ("iBlackEnhance") or holds
// an underscore ("shrp_scal_1"), else the name behind the letter of its type ("iStrength").
std::string limitKey(const LMVParamField& field, char typeLetter) {
    const std::string name = field.name;
    const bool lettered = name.size() > 1 && std::islower(static_cast<unsigned char>(name[0])) &&
                          std::isupper(static_cast<unsigned char>(name[1]));
    if (lettered || name.find('_') != std::string::npos) return name;
    // The first letter is wrapped in a std::string so that + joins text; adding two chars would
    // add their codes.
    return typeLetter + std::string(1, char(std::toupper(static_cast<unsigned char>(name[0])))) +
           name.substr(1);
}

}  // namespace

float paramMax(const char* key) {
    // The limits of the fields the develop strength scales from 0, by key; the noise
    // sensitivity is a library value without a field.
    static const std::map<std::string, float> limits = [] {
        // This entry is placed first, and emplace below never replaces an existing key, so the
        // value 6 stands even if a field were to produce the same key.
        std::map<std::string, float> byKey{{"iNoiseSensitivity", 6.0f}};
#define LMV_LIMIT_KEY(type, name, ...) \
    {#name, std::is_floating_point_v<decltype(LMVParams::name)> ? 'f' : 'i'},
        // Needed only while the limits are built. at() throws for a name that the list does not
        // hold, so kLMVParamFields and LMV_PARAM_FIELDS have to name the same fields.
        static const std::map<std::string, char> letters = {LMV_PARAM_FIELDS(LMV_LIMIT_KEY)};
#undef LMV_LIMIT_KEY
        for (const LMVParamField& field : kLMVParamFields) {
            if (field.scaledFromZero)
                byKey.emplace(limitKey(field, letters.at(field.name)), field.max);
        }
        return byKey;
    }();
    // A null key is answered with the general limit; it must not reach find, which would build a
    // std::string from it.
    if (key) {
        const auto found = limits.find(key);
        if (found != limits.end()) return found->second;
    }
    return 100.0f;
}

// The strength is the percentage of the remaining distance. With limits 0 and 100, a value of 20
// becomes 80 * 50 / 100 + 20 = 60 at strength 50, and 20 * 50 / 100 + 0 = 10 at strength -50.
// Strength 0 takes the second formula, where the factor is 100 / 100 and the value stays.
float uber(float value, float min, float max, int strength) {
    const int s = std::clamp(strength, -100, 100);
    if (s > 0) return (max - value) * static_cast<float>(s) / 100.0f + value;
    return (value - min) * static_cast<float>(s + 100) / 100.0f + min;
}

int uberWithOffset(int strength, int offset) {
    // Keeps both divisors below from becoming zero: 100 - offset at offset 100, and offset + 100
    // at offset -100.
    if (offset == 100)
        offset = 99;
    else if (offset == -100)
        offset = -99;
    // How far the strength lies above the one the layer was taken at. With offset 20, strength 160
    // gives d = 40 and 100 + 4000 / 80 = 150, while strength 60 gives d = -60 and 100 + 6000 / 120
    // - 100 = 50. Strength 120 gives exactly 100. Multiplying before dividing keeps the precision
    // that integer division would drop.
    const int d = strength - 100 - offset;
    if (d > 0) return 100 + d * 100 / (100 - offset);
    return 100 + strength * 100 / (offset + 100) - 100;
}

// One layer with either switch on is enough. Group switches are not consulted, and a null pointer
// or a count below 1 answers false.
bool needsFaceMesh(const LMVParams* layers, int count) {
    for (int i = 0; layers && i < count; ++i)
        if (layers[i].bPortraitLight || layers[i].bComplexionAdjustment) return true;
    return false;
}

bool dependsOnFacelist(const LMVParams* p) {
    if (!p) return false;
    // A tool that is switched on with amount 0 does nothing and therefore needs no faces.
    auto on = [](bool active, int32_t amount) { return active && amount > 0; };
    if (p->bGroupSkin && (on(p->fbSmoothOn, p->fbSmooth) || on(p->fbBlemishOn, p->fbBlemish) ||
                          on(p->fbDeflashOn, p->fbDeflash)))
        return true;
    if (p->bGroupMakeup && (on(p->fbSkinToningOn, p->fbSkinToning) || on(p->fbBlushOn, p->fbBlush)))
        return true;
    if (p->bGroupFace &&
        (on(p->fbLipSharpOn, p->fbLipSharp) || on(p->fbTeethOn, p->fbTeeth) ||
         on(p->fbDepthVolumeOn, p->fbDepthVolume) || on(p->fbFaceSlimOn, p->fbFaceSlim)))
        return true;
    if (p->bGroupEyes &&
        (on(p->fbEyeEnhanceOn, p->fbEyeEnhance) || on(p->fbEyeEnlargeOn, p->fbEyeEnlarge) ||
         on(p->fbEyeCirclesOn, p->fbEyeCircles) || on(p->fbCatchlightOn, p->fbCatchlight)))
        return true;
    // These five amounts are tested without a group switch, unlike the tools above.
    return on(p->fbMascaraOn, p->fbMascara) || on(p->fbEyeshadowOn, p->fbEyeshadow) ||
           on(p->fbEyelinerOn, p->fbEyeliner) || on(p->fbLipstickOn, p->fbLipstick) ||
           on(p->fbLiplinerON, p->fbLipliner);
}

// Starts from a full copy and then clears what is not in effect. The conditions and the restored
// switches are read from in, so out has to be a different record. False has two meanings: a null
// argument, with nothing written, or dynamic tone on, with out completely filled.
bool getAPIParams(LMVParams* out, const LMVParams* in) {
    if (!out || !in) return false;
    *out = *in;
    // The effective switches, with the positive contrast added to the tone group; the depth
    // volume and the neutral density pass as they are.
#define LMV_API_Switch(x, group) \
    if (!(LMV_GROUP_ON_##group(*in))) out->x = false;
#define LMV_API(type, name, run, xml, row, dflt, max, scale, group, compare, ...) \
    LMV_API_##compare(name, group)
// Fields of the other compare kinds expand to nothing and keep the copied value; the lines after
// the list handle the exceptions.
#define LMV_API_Plain(x, group)
#define LMV_API_Auto(x, group)
#define LMV_API_Manual(x, group)
#define LMV_API_Look(x, group)
#define LMV_API_Foliage(x, group)
#define LMV_API_Skin(x, group)
#define LMV_API_Wb(x, group)
#define LMV_API_Bg(x, group)
#define LMV_API_Quick(x, group)
#define LMV_API_RedEye(x, group)
#define LMV_API_Never(x, group)
    LMV_PARAM_FIELDS(LMV_API)
#undef LMV_API
    if (!in->bGroupTone) out->bFinishPositiveContrast = false;
    // Puts back the layer's own switches, whatever the list pass made of them; it has to come
    // after that pass.
    out->fbDepthVolumeOn = in->fbDepthVolumeOn;
    out->bNeutralDensity = in->bNeutralDensity;
    // Any red-eye value other than 1 is passed on as 0.
    out->redeye = in->bGroupEyes && in->redeye == 1 ? 1 : 0;
// Tests the switch in out, after the passes above, so a finishing tool switched off there loses
// its amount as well.
#define LMV_FINISH_VALUE(name) \
    if (!out->bFinish##name) out->iFinish##name = 0
    LMV_FINISH_VALUE(Temp);
    LMV_FINISH_VALUE(Tint);
    LMV_FINISH_VALUE(Exposure);
    LMV_FINISH_VALUE(Blacks);
    LMV_FINISH_VALUE(Shadows);
    LMV_FINISH_VALUE(Highlights);
    LMV_FINISH_VALUE(Whites);
    LMV_FINISH_VALUE(Saturation);
    LMV_FINISH_VALUE(Vibrancy);
    LMV_FINISH_VALUE(Contrast);
#undef LMV_FINISH_VALUE
    if (!in->bGroupQuickCorrect) out->iDeltaR = out->iDeltaG = out->iDeltaB = 0;
    if (!in->bDynamic) {
        out->iDynamic = 0;
        out->iDynamicWB = 0;
    }
    return !in->bDynamic;
}

std::string getBucketFromValue(float value, bool enabled, float max) {
    if (value == 0.0f || !enabled) return "off";
    // The bounds belong to the upper bucket: with a limit of 100, 32 gives "1-32", 33 gives
    // "33-66" and 67 gives "67-99". Values above the limit still give "100".
    const float ratio = value / max;
    if (static_cast<double>(ratio) < 0.33) return "1-32";
    if (static_cast<double>(ratio) < 0.67) return "33-66";
    if (ratio < 1.0f) return "67-99";
    return "100";
}

void uberParams(LMVParams* out, const UberSettings& settings, ProductLine line) {
    if (!out) return;
    // c is centred on 100, while uber expects a strength centred on 0. Strength 150 with offset 0
    // gives c = 150, s = 50 and reversed = -50.
    const int c = uberWithOffset(settings.strength, settings.offset);
    const int s = std::clamp(c - 100, -100, 100);
    const int reversed = std::clamp(100 - c, -100, 100);
    *out = settings.params;
    // At an effective strength of 100 the automatic mode is kept; at any other strength a layer
    // with exposure in use leaves it.
    if (out->bGroupTone && out->exposureOn && c != 100) out->ASSOn = false;
    const bool faces = line != ProductLine::Sorvel;
    auto move = [](auto& field, float min, float max, int strength) {
        using Field = std::remove_reference_t<decltype(field)>;
        // The result is cast back to the field's own type, which cuts off fractions for integers:
        // 25 with limit 100 at strength 50 gives 62.5 and is stored as 62.
        field = static_cast<Field>(uber(static_cast<float>(field), min, max, strength));
    };
    // Each field by the scale column of LMVParamFields.h.
#define LMV_SCALE_Fixed(x, max)
#define LMV_SCALE_Scale(x, max) move(out->x, 0.0f, max, s);
#define LMV_SCALE_Face(x, max) \
    if (faces) move(out->x, 0.0f, max, s);
#define LMV_SCALE_Sym(x, max) move(out->x, -(max), max, s);
// Moves the opposite way to Sym. At strength 150 and limit 100, a Sym value of 20 rises to 60,
// while a SymRev value of 20 falls to 120 * 50 / 100 - 100 = -40.
#define LMV_SCALE_SymRev(x, max) move(out->x, -(max), max, reversed);
#define LMV_SCALE(type, name, run, xml, row, dflt, max, scale, ...) \
    LMV_SCALE_##scale(name, float(max))
    LMV_PARAM_FIELDS(LMV_SCALE)
#undef LMV_SCALE
}
