/*
 * Reads correction presets from XML and turns one into the engine's parameter block. A file or
 * text is parsed by tinyxml2, ImportPresetXML checks the result and builds a linked list through
 * ReadPreset, and ReadPresets flattens the first entry into LMVPARAM. Field tables expanded with
 * per-kind macros drive defaults, reading and release, so these three stay in step. The list owns
 * copies of its texts and outlives the XML document; it must go back through ReleaseLMVPRESET.
 */
#include "presets.h"

#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LMVCoreFields.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

namespace {

// Names pass through working buffers of this size; longer ones are cut.
constexpr size_t kNameBuffer = 1024;

// Reads leading digits and ignores what follows: "12abc" gives 12, "abc" gives 0. Values beyond
// int32 are clamped, and strtoll itself saturates, so "3000000000" gives INT32_MAX.
int32_t toInt(const char* text) {
    if (!text) return 0;
    errno = 0;
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

float toNumber(const char* text) {
    if (!text) return 0.0f;
    float v = std::strtof(text, nullptr);
    // Overflowing text such as "1e50" becomes infinite and, like "nan", reads as 0, so no such
    // value reaches the parameters.
    return std::isfinite(v) ? v : 0.0f;
}

int32_t truncate(float v) {
    // NaN fails both comparisons and gives 0, as do values out of range; they are not clamped as
    // in toInt.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
    return static_cast<int32_t>(v);
}

// Replaces the text of a block. The old one is freed first, so the block must be zeroed or own a
// malloc'd text, and the new text must not point into it. The limit excludes the terminator but
// length includes it: "abc" gets length 4. A null text or failed allocation leaves the block empty
// with length 0.
void setText(tagStringBlock* block, const char* text, size_t limit) {
    std::free(block->text);
    block->text = nullptr;
    block->length = 0;
    if (!text) return;
    size_t n = std::strlen(text);
    if (n > limit) n = limit;
    block->text = static_cast<char*>(std::malloc(n + 1));
    if (!block->text) return;
    std::memcpy(block->text, text, n);
    block->text[n] = '\0';
    block->length = static_cast<int32_t>(n + 1);
}

void freeText(tagStringBlock* block) {
    std::free(block->text);
    block->text = nullptr;
    block->length = 0;
}

// Readers by kind: a missing element keeps the value already there; one without text
// reads as 0 (a flag as off, a text as empty).
void readValue(const XMLElement* parent, const char* name, int32_t* out, bool flag) {
    const XMLElement* e = parent->FirstChildElement(name);
    if (!e) return;
    // GetText gives null for an element without text. A flag needs text that begins with "true";
    // "1" reads as off.
    const char* t = e->GetText();
    *out = flag ? (t && std::strncmp(t, "true", 4) == 0) : toInt(t);
}

#define LMV_READ_FLAG(parent, name, field) readValue(parent, name, &(field), true)
#define LMV_READ_INT(parent, name, field) readValue(parent, name, &(field), false)
#define LMV_READ_NUM(parent, name, field)                             \
    do {                                                              \
        if (const XMLElement* e_ = (parent)->FirstChildElement(name)) \
            (field) = toNumber(e_->GetText());                        \
    } while (0)
// Percent to fraction through an integer parse, which stops at the first character that isn't a
// digit: "57.9" gives 0.57 and "1e2" gives 0.01.
#define LMV_READ_INT100(parent, name, field)                             \
    do {                                                                 \
        if (const XMLElement* e_ = (parent)->FirstChildElement(name))    \
            (field) = static_cast<float>(toInt(e_->GetText())) / 100.0f; \
    } while (0)
// Parses as a float before truncating, so exponents count: "57.9" gives 0.57 here too, but "1e2"
// gives 1.
#define LMV_READ_NUMT100(parent, name, field)                                         \
    do {                                                                              \
        if (const XMLElement* e_ = (parent)->FirstChildElement(name))                 \
            (field) = static_cast<float>(truncate(toNumber(e_->GetText()))) / 100.0f; \
    } while (0)
// Colours are read in 64 bits because an unsigned value such as 4294967295 would be clamped by
// toInt. ReadPresets later keeps the low 32 bits.
#define LMV_READ_COLOR(parent, name, field)                             \
    do {                                                                \
        if (const XMLElement* e_ = (parent)->FirstChildElement(name)) { \
            const char* t_ = e_->GetText();                             \
            (field) = t_ ? std::strtoll(t_, nullptr, 10) : 0;           \
        }                                                               \
    } while (0)
#define LMV_READ_SELCOL(parent, name, field)                          \
    do {                                                              \
        if (const XMLElement* e_ = (parent)->FirstChildElement(name)) \
            ReadSelectiveColorBlock(&(field), e_->GetText());         \
    } while (0)
// The cast only satisfies the signature of ReadStringBlock, which looks the element up without
// changing it.
#define LMV_READ_STRING(parent, name, field) \
    ReadStringBlock(const_cast<XMLElement*>(parent), &(field), name)

// The first "user" name wins over the first "en" name wherever they stand, and even when it is
// empty. With neither present, out keeps its content.
void readNames(const XMLElement* owner, tagStringBlock* out) {
    const XMLElement* names = owner->FirstChildElement("names");
    if (!names) return;
    const char* user = nullptr;
    const char* english = nullptr;
    bool haveUser = false, haveEnglish = false;
    for (const XMLElement* n = names->FirstChildElement(); n; n = n->NextSiblingElement()) {
        const char* lang = n->Attribute("lang");
        if (!lang) continue;
        if (!haveUser && std::strcmp(lang, "user") == 0) {
            user = n->GetText();
            haveUser = true;
        } else if (!haveEnglish && std::strcmp(lang, "en") == 0) {
            english = n->GetText();
            haveEnglish = true;
        }
    }
    if (haveUser)
        setText(out, user ? user : "", kNameBuffer - 1);
    else if (haveEnglish)
        setText(out, english ? english : "", kNameBuffer - 1);
}

// Walks the field table so that a new text field is released without a change here. A new kind of
// field needs its own LMV_FREE_, LMV_READ_ and LMV_INIT_ macro.
void freeCorrectionTexts(tagCorrection* c) {
#define LMV_FREE_FLAG(f)
#define LMV_FREE_INT(f)
#define LMV_FREE_NUM(f)
#define LMV_FREE_INT100(f)
#define LMV_FREE_NUMT100(f)
#define LMV_FREE_COLOR(f)
#define LMV_FREE_SELCOL(f)
#define LMV_FREE_STRING(f) freeText(&(f));
#define LMV_FIELD(field, name, kind, def) LMV_FREE_##kind(c->field)
    LMV_ALL_CORRECTION_ELEMENTS()
#undef LMV_FIELD
}

// Uses the LMV_FREE_ macros defined in the function above, which stay defined on purpose of both
// tables.
void freeLayerTexts(tagCORRECTIONLAYER* l) {
#define LMV_FIELD(field, name, kind) LMV_FREE_##kind(l->field)
    LMV_LAYER_ELEMENTS(LMV_FIELD)
#undef LMV_FIELD
}

// The cases are numeric values of tinyxml2's XMLError, so they must be checked again if the
// library renumbers that enum. Codes not listed become LMV_ERR_IMAGE.
int mapParseError(int code) {
    switch (code) {
        case 0:
            return 0;
        case 1:
        case 2:
            return LMV_ERR_PROFILE;
        case 3:
            return LMV_ERR_ENGINE;
        case 4:
        case 5:
            return LMV_ERR_CANCELLED;
        case 16:
            return LMV_ERR_FORMAT;
        case 17:
            return LMV_ERR_XML_NO_TEXT;
        case 18:
            return LMV_ERR_XML_DEPTH;
        default:
            return LMV_ERR_IMAGE;
    }
}

// The tail is read only once a head exists. The item's next must be null, which the calloc in
// AllocLMVPRESET ensures.
void appendList(tagLMVPRESET*& head, tagLMVPRESET*& tail, tagLMVPRESET* item) {
    if (!head)
        head = item;
    else
        tail->next = item;
    tail = item;
}

}  // namespace

// Clears everything, then sets the table's defaults. Texts and selective colours have no default
// and stay zero. Text pointers are overwritten without being freed, so it is meant for a record
// that owns none yet.
void InitCorrectionParam(tagCorrection* c) {
    std::memset(c, 0, sizeof *c);
#define LMV_INIT_FLAG(f, d) (f) = (d);
#define LMV_INIT_INT(f, d) (f) = (d);
#define LMV_INIT_NUM(f, d) (f) = (d);
#define LMV_INIT_INT100(f, d) (f) = (d);
#define LMV_INIT_NUMT100(f, d) (f) = (d);
#define LMV_INIT_COLOR(f, d) (f) = (d);
#define LMV_INIT_SELCOL(f, d)
#define LMV_INIT_STRING(f, d)
#define LMV_FIELD(field, name, kind, def) LMV_INIT_##kind(c->field, def)
    LMV_ALL_CORRECTION_ELEMENTS()
#undef LMV_FIELD
}

void InitFinishingParam(tagFINISHING* f) {
    std::memset(f, 0, sizeof *f);
}
void InitMask(tagMASK* m) {
    std::memset(m, 0, sizeof *m);
}

// Needs seven integers joined by "|", in the order r, a, m, p, H, S, L. Fewer clear the whole
// block, yet the count is still returned: "10|20|30" returns 3 and leaves zeros.
int32_t ReadSelectiveColorBlock(SELECTIVECOLOR* out, const char* text) {
    SELECTIVECOLOR v{};
    int n =
        text ? std::sscanf(text, "%d|%d|%d|%d|%d|%d|%d", &v.r, &v.a, &v.m, &v.p, &v.H, &v.S, &v.L)
             : 0;
    // sscanf returns EOF, a negative value, for empty text; callers get 0 instead.
    if (n < 0) n = 0;
    *out = n == 7 ? v : SELECTIVECOLOR{};
    return n;
}

// Returns the text length without the terminator, unlike the stored length. Both a missing and an
// empty element return 0, but only the missing one keeps the old text.
int32_t ReadStringBlock(XMLElement* parent, tagStringBlock* out, const char* name) {
    const XMLElement* e = parent->FirstChildElement(name);
    if (!e) return 0;
    const char* t = e->GetText();
    // In effect no cut; the limit stays one below SIZE_MAX so that n + 1 in setText can't wrap to
    // 0.
    setText(out, t ? t : "", SIZE_MAX - 1);
    return t ? static_cast<int32_t>(std::strlen(t)) : 0;
}

// Elements absent from the block keep the defaults set by InitCorrectionParam, so an incomplete
// preset is still fully defined.
void ReadCorrectionParam(XMLElement* block, tagCorrection* c) {
    // The tint method may come under either name; the later one wins.
    LMV_READ_INT(block, "whiteBalanceType", c->tintMethod);
#define LMV_FIELD(field, name, kind, def) LMV_READ_##kind(block, name, c->field);
    LMV_ALL_CORRECTION_ELEMENTS()
#undef LMV_FIELD
}

// Fills one layer, including its finishing switches and mask. Layers start zeroed by the calloc in
// AllocLMVPRESET, so absent elements mean 0.
void ReadCorrectionLayer(XMLElement* block, tagCORRECTIONLAYER* l) {
#define LMV_FIELD(field, name, kind) LMV_READ_##kind(block, name, l->field);
    LMV_LAYER_ELEMENTS(LMV_FIELD)
#undef LMV_FIELD
#define LMV_FIELD(name)                                          \
    LMV_READ_FLAG(block, "bFinish" #name, l->finishing.b##name); \
    LMV_READ_INT(block, "iFinish" #name, l->finishing.i##name);
    LMV_FINISHING_ELEMENTS(LMV_FIELD)
#undef LMV_FIELD
    LMV_READ_INT(block, "mask.type", l->mask.type);
    // The dot is part of the element name: mask values are direct children of the layer, not
    // nested under a mask element.
    LMV_READ_FLAG(block, "mask.invert", l->mask.invert);
#define LMV_FIELD(field, name) LMV_READ_NUM(block, name, l->mask.field);
    LMV_MASK_ELEMENTS(LMV_FIELD)
#undef LMV_FIELD
}

tagLMVPRESET* AllocLMVPRESET() {
    auto* p = static_cast<tagLMVPRESET*>(std::calloc(1, sizeof(tagLMVPRESET)));
    if (!p) return nullptr;
    // -1 marks "not set": ReadPreset takes a mapto of 0 or more as a real mapping, and
    // readFirstPreset takes another groupUuid as a sign of a group.
    p->mapto = p->groupUuid = p->groupDefaultUid = -1;
    InitCorrectionParam(&p->correction);
    return p;
}

// Frees the given entry and all that follow it, with the texts of the correction, the layers and
// both names. Null is fine. To drop a single entry, it must not be linked to others.
void ReleaseLMVPRESET(tagLMVPRESET* list) {
    while (list) {
        tagLMVPRESET* next = list->next;
        freeCorrectionTexts(&list->correction);
        for (tagCORRECTIONLAYER& l : list->layers) freeLayerTexts(&l);
        freeText(&list->name);
        freeText(&list->groupName);
        std::free(list);
        list = next;
    }
}

// Collects the direct "profile" children in document order. The caller owns the returned list,
// which is null when nothing usable was found.
tagLMVPRESET* ReadPreset(XMLNode* parent) {
    tagLMVPRESET *head = nullptr, *tail = nullptr;
    if (!parent) return nullptr;
    static const char* const kLayers[3] = {"correctionLayer1", "correctionLayer2",
                                           "correctionLayer3"};
    for (XMLElement* e = parent->FirstChildElement("profile"); e;
         e = e->NextSiblingElement("profile")) {
        tagLMVPRESET* p = AllocLMVPRESET();
        // When memory runs out, the presets read so far are still returned.
        if (!p) break;
        readNames(e, &p->name);
        LMV_READ_INT(e, "LMVersion", p->LMVersion);
        int32_t redeye = 0;
        LMV_READ_INT(e, "redeye", redeye);
        // Red-eye is read as a number and just 1 turns it on; "true" reads as 0 and leaves it off.
        p->redeye = redeye == 1;
        LMV_READ_INT(e, "uid", p->uid);
        LMV_READ_INT(e, "mapto", p->mapto);
        XMLElement* correction = e->FirstChildElement("correction");
        if (correction) ReadCorrectionParam(correction, &p->correction);
        for (int i = 0; i < 3; ++i)
            if (XMLElement* layer = e->FirstChildElement(kLayers[i]))
                ReadCorrectionLayer(layer, &p->layers[i]);
        // A profile counts if it brings its own correction or maps to another id; one with neither
        // is dropped. At this point p is not linked yet, so releasing it touches no other entry.
        if (correction || p->mapto >= 0)
            appendList(head, tail, p);
        else
            ReleaseLMVPRESET(p);
    }
    return head;
}

// Accepts a "profiles" root that holds either groups or profiles directly. error is always
// written: 0 exactly when a list is returned.
tagLMVPRESET* ImportPresetXML(XMLDocument* doc, int parseResult, int* error) {
    *error = mapParseError(parseResult);
    if (*error != 0) return nullptr;
    XMLElement* root = doc->RootElement();
    if (!root || std::strcmp(root->Name(), "profiles") != 0 || !root->FirstChildElement()) {
        *error = LMV_ERR_NO_PRESET;
        return nullptr;
    }
    tagLMVPRESET* list = nullptr;
    // The first child alone decides the layout, by the prefix "group". In the grouped case each
    // child of the root is then read as a group, whatever its name.
    if (std::strncmp(root->FirstChildElement()->Name(), "group", 5) == 0) {
        for (XMLElement* g = root->FirstChildElement(); g; g = g->NextSiblingElement()) {
            tagStringBlock groupName{0, nullptr};
            readNames(g, &groupName);
            int32_t defaultUid = -1;
            LMV_READ_INT(g, "default_uid", defaultUid);
            const int32_t uuid = g->IntAttribute("uuid", -1);
            tagLMVPRESET* presets = ReadPreset(g);
            // Every preset gets its own copy of the group name, since each is released separately.
            // A group without a name leaves its presets with groupUuid -1, so they look ungrouped.
            if (groupName.text) {
                for (tagLMVPRESET* p = presets; p; p = p->next) {
                    setText(&p->groupName, groupName.text, kNameBuffer - 1);
                    p->groupUuid = uuid;
                    p->groupDefaultUid = defaultUid;
                }
            }
            freeText(&groupName);
            // The list of the last group is the result.
            ReleaseLMVPRESET(list);
            list = presets;
        }
    } else {
        list = ReadPreset(root);
    }
    // The list is also empty when the last group holds no usable profile, even if earlier groups
    // had some.
    if (!list) *error = LMV_ERR_NO_PRESET;
    return list;
}

tagLMVPRESET* ImportPresetFromXMLDocument(XMLDocument* doc, int parseResult, int* error) {
    return ImportPresetXML(doc, parseResult, error);
}

tagLMVPRESET* ImportPresetFromFile(const char* path, int* error) {
    if (!path) {
        *error = LMV_ERR_ENGINE;
        return nullptr;
    }
    // The document lives only during this call. That is enough because the import copies each text
    // it keeps.
    XMLDocument doc;
    const int result = doc.LoadFile(path);
    return ImportPresetXML(&doc, result, error);
}

tagLMVPRESET* ImportPresetFromStream(const char* text, int* error) {
    XMLDocument doc;
    // A null text takes the same route as an empty document and ends as an error code, not as a
    // parse of null.
    const int result = text ? doc.Parse(text) : tinyxml2::XML_ERROR_EMPTY_DOCUMENT;
    return ImportPresetXML(&doc, result, error);
}

// Converts a single preset; neither its layers nor the entries after it are used. The file's group
// switches don't exist in LMVPARAM, so they are folded into the individual fields here.
void ReadPresets(const tagLMVPRESET* preset, LMVPARAM* out) {
    if (!preset || !out) return;
    std::memset(out, 0, sizeof *out);
    const tagCorrection& c = preset->correction;
    // From version 6 on, skin depth and skin tone correction obey the skin tone group; before,
    // they obeyed the tone and skin groups.
    const bool v6 = preset->LMVersion >= 6;
    const bool toneExposure = c.bGroupTone && c.exposureOn;
    const bool skintone = c.bGroupSkintone && c.bSkintone;
    LMVCOREPARAM& o = out->core;
    // The fields of the table, each from its key under its group; then the rules by hand.
#define LMV_PRESET_GATE_Color c.bGroupColor
// Gates expand to the local names c, toneExposure and skintone, so the table can be expanded only
// where these exist.
#define LMV_PRESET_GATE_Tone c.bGroupTone
#define LMV_PRESET_GATE_Details c.bGroupDetails
#define LMV_PRESET_GATE_Exposure toneExposure
#define LMV_PRESET_GATE_Skintone skintone
#define LMV_PRESET_GATE_Split c.bSplitColor
// A closed gate turns a flag off.
#define LMV_PRESET_SET_B(member, key, gate) o.member = c.key && LMV_PRESET_GATE_##gate;
// A closed gate also zeroes the number, whereas the face levels further down are copied regardless
// of their group.
#define LMV_PRESET_SET_I(member, key, gate) o.member = LMV_PRESET_GATE_##gate ? c.key : 0;
#define LMV_PRESET_READ_Plain(type, member, key) o.member = c.key;
// Hand and None write nothing: a Hand field relies on the code after the table, and a None field
// keeps the 0 from the memset.
#define LMV_PRESET_READ_Hand(type, member, key)
#define LMV_PRESET_READ_None(type, member, key)
#define LMV_PRESET_READ_Color(type, member, key) LMV_PRESET_SET_##type(member, key, Color)
#define LMV_PRESET_READ_Tone(type, member, key) LMV_PRESET_SET_##type(member, key, Tone)
#define LMV_PRESET_READ_Details(type, member, key) LMV_PRESET_SET_##type(member, key, Details)
#define LMV_PRESET_READ_Exposure(type, member, key) LMV_PRESET_SET_##type(member, key, Exposure)
#define LMV_PRESET_READ_Skintone(type, member, key) LMV_PRESET_SET_##type(member, key, Skintone)
#define LMV_PRESET_READ_Split(type, member, key) LMV_PRESET_SET_##type(member, key, Split)
#define LMV_PRESET_READ(type, member, key, preset, ...) LMV_PRESET_READ_##preset(type, member, key)
    LMV_CORE_FIELDS(LMV_PRESET_READ)
#undef LMV_PRESET_READ
    o.bEnabled = 1;
    // The condition covers the whole && expression. With version 5, skinDepthOn set and bGroupTone
    // off, the mode is 0 even if bGroupSkintone is on.
    o.eBiasMode = c.skinDepthOn && (v6 ? c.bGroupSkintone : c.bGroupTone) ? c.skinDepthBias : 0;
    o.bInfrared = c.skinToneCorrectionOn && (v6 ? c.bGroupSkintone : c.bGroupSkin);
    if (c.iDynamicRangeMode == 2)
        o.bDynamicRange = 0;
    else if (c.iDynamicRangeMode == 1)
        o.bDynamicRange = c.bGroupTone && (c.exposureOn || c.contrastOn);
    else
        o.bDynamicRange = 1;
    const SELECTIVECOLOR* ranges[8] = {&c.SelectiveColor0, &c.SelectiveColor1, &c.SelectiveColor2,
                                       &c.SelectiveColor3, &c.SelectiveColor4, &c.SelectiveColor5,
                                       &c.SelectiveColor6, &c.SelectiveColor7};
    // The eight ranges are copied whatever the group switches say.
    for (int i = 0; i < 8; ++i) o.selectiveColor[i] = *ranges[i];

    LMVFBPARAM& fb = out->fb;
    fb.bEnabled = 1;
    // In the face block a group closes only the switch. With fbSmoothOn set but bGroupSkin off,
    // bSmooth is 0 while iSmoothLevel keeps its number, so the switch must be consulted before a
    // level.
    fb.bSmooth = c.fbSmoothOn && c.bGroupSkin;
    fb.iSmoothLevel = c.fbSmooth;
    fb.eSmoothMode = c.fbSmoothMode;
    fb.eSmoothType = c.fbSmoothType;
    fb.bEnlarge = c.fbEyeEnlargeOn && c.bGroupEyes;
    fb.iEnlargeLevel = c.fbEyeEnlarge;
    fb.bEnhance = c.fbEyeEnhanceOn && c.bGroupEyes;
    fb.iEnhanceLevel = c.fbEyeEnhance;
    fb.bEyeCirc = c.fbEyeCirclesOn && c.bGroupEyes;
    fb.iEyeCirc = c.fbEyeCircles;
    fb.bTeeth = c.fbTeethOn && c.bGroupFace;
    fb.iTeethLevel = c.fbTeeth;
    fb.bBlemish = c.fbBlemishOn && c.bGroupSkin;
    fb.iBlemish = c.fbBlemish;
    fb.bSlim = c.fbFaceSlimOn && c.bGroupFace;
    fb.iSlim = c.fbFaceSlim;
    fb.bDeFlash = c.fbDeflashOn && c.bGroupSkin;
    fb.iDeFlash = c.fbDeflash;
    fb.bCatchLight = c.fbCatchlightOn && c.bGroupEyes;
    fb.iCatchLight = c.fbCatchlight;
    fb.iCatchLightMode = c.fbCatchlightMode;
    fb.bSkinToning = c.fbSkinToningOn && c.bGroupMakeup;
    fb.iSkinToning = c.fbSkinToning;
    fb.eSkinToningMode = c.fbSkinToningMode;
    fb.eSkinToningType = c.fbSkinToningType;
    fb.bLipSharpen = c.fbLipSharpOn && c.bGroupFace;
    fb.iLipSharpen = c.fbLipSharp;
    fb.eLipSharpenType = c.fbLipSharpType;
    fb.bBlush = c.fbBlushOn && c.bGroupMakeup;
    fb.iBlush = c.fbBlush;
    // Keeps the low 32 bits of the 64-bit value: a colour written as -1 becomes 4294967295.
    fb.colorSkinToning = static_cast<uint32_t>(c.colorSkinToning & 0xFFFFFFFFLL);
    fb.colorBlush = static_cast<uint32_t>(c.colorBlush & 0xFFFFFFFFLL);

    out->nr.bEnabled = c.noiseRemovalOn && c.bGroupDetails;
    out->nr.iPreset = c.presetNumber;
    out->nr.iStrengthOffset = c.noiseStrength;
    out->nr.iDetailOffset = c.noiseDetail;
    // The red-eye switch comes from the profile itself, not its correction, but still needs the
    // eyes group.
    out->re.bEnabled = preset->redeye && c.bGroupEyes;

    // These values are passed through with no group gate.
    DP2Param& d = out->dp2;
    d.iDensity = c.dp2_iDensity;
    d.iDeltaR = c.dp2_iDeltaR;
    d.iDeltaG = c.dp2_iDeltaG;
    d.iDeltaB = c.dp2_iDeltaB;
    d.fGamma = c.dp2_fGamma;
    d.iContrast = c.dp2_iContrast;
    d.iSaturation = c.dp2_iSaturation;
    d.mode = c.dp2_mode;
    d.bAuto = c.dp2_bAuto;
    d.bEnabled = c.dp2_bEnable;
}

namespace {

// Takes ownership of the list and releases it on both paths. out is written only for an ungrouped
// first preset; a grouped one returns LMV_ERR_PRESET_GROUP, and a null list returns the import
// error.
int readFirstPreset(LMVPARAM* out, tagLMVPRESET* list, int error) {
    if (!list) return error;
    int result = 0;
    if (list->groupUuid != -1 || (list->groupName.text && list->groupName.text[0]))
        result = LMV_ERR_PRESET_GROUP;
    else
        ReadPresets(list, out);
    ReleaseLMVPRESET(list);
    return result;
}

}  // namespace

extern "C" {

// Returns 0 on success. On an error, out keeps its previous content.
int LMV_ReadPresets(LMVPARAM* out, const char* path) {
    int error = 0;
    tagLMVPRESET* list = ImportPresetFromFile(path, &error);
    return readFirstPreset(out, list, error);
}

int LMV_ReadPresetsFromStream(LMVPARAM* out, const char* text) {
    int error = 0;
    tagLMVPRESET* list = ImportPresetFromStream(text, &error);
    return readFirstPreset(out, list, error);
}

}  // extern "C"
