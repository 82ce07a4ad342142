// Parameter sections: fixed runs of value elements for one group of a layer's fields, shared by
// the preset correction blocks and the tool presets.
#include <QSettings>
#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "Environment.h"
#include "Preset.h"
#include "PresetValues.h"
#include "QLMVParams.h"
#include "StoredSetting.h"

using presetxml::Field;
using presetxml::Kind;

namespace {

// Each row ties an element name to a kind and a place in LMVParams. The same table drives reading
// and writing, and its order is the order of the written elements.
const Field kFinishingTools[] = {
    LMV_FIELD(Boolean, bFinishTemp),       LMV_FIELD(Integer, iFinishTemp),
    LMV_FIELD(Boolean, bFinishTint),       LMV_FIELD(Integer, iFinishTint),
    LMV_FIELD(Boolean, bFinishExposure),   LMV_FIELD(Integer, iFinishExposure),
    LMV_FIELD(Boolean, bFinishBlacks),     LMV_FIELD(Integer, iFinishBlacks),
    LMV_FIELD(Boolean, bFinishShadows),    LMV_FIELD(Integer, iFinishShadows),
    LMV_FIELD(Boolean, bFinishHighlights), LMV_FIELD(Integer, iFinishHighlights),
    LMV_FIELD(Boolean, bFinishWhites),     LMV_FIELD(Integer, iFinishWhites),
    LMV_FIELD(Boolean, bFinishSaturation), LMV_FIELD(Integer, iFinishSaturation),
    LMV_FIELD(Boolean, bFinishVibrancy),   LMV_FIELD(Integer, iFinishVibrancy),
    LMV_FIELD(Boolean, bFinishContrast),   LMV_FIELD(Integer, iFinishContrast),
};

const Field kLut[] = {
    LMV_FIELD(Boolean, bBuiltinInLutSky),          LMV_FIELD(Integer, iBuiltinInLutSky),
    LMV_FIELD(Guid, guidBuiltinInlutSky),          LMV_FIELD(Boolean, bBuiltinInLutFoliage),
    LMV_FIELD(Integer, iBuiltinInLutFoliageGreen), LMV_FIELD(Guid, guidBuiltinInlutFoliageGreen),
    LMV_FIELD(Integer, iBuiltinInLutFoliageBrown), LMV_FIELD(Guid, guidBuiltinInlutFoliageBrown),
};

// The mask's numbers (its type, fractions of the crop region, degrees and a weight) share one
// limit.
#define LMV_MASK_FIELD(kind, key, name, limit)                               \
    Field {                                                                  \
        key, Kind::kind, offsetof(LMVMask, name), presetxml::boundFor(limit) \
    }
// The offsets here are into LMVMask, not LMVParams, so this table may be used only with an entry
// of the stack's masks. The helpers take a void pointer and cannot notice a wrong record type.
const Field kMask[] = {
    LMV_MASK_FIELD(Integer, "mask.type", type, 100),
    LMV_MASK_FIELD(Boolean, "mask.invert", invert, 0),
    LMV_MASK_FIELD(Decimal, "mask.centerX", centerX, 100),
    LMV_MASK_FIELD(Decimal, "mask.centerY", centerY, 100),
    LMV_MASK_FIELD(Decimal, "mask.width", width, 100),
    LMV_MASK_FIELD(Decimal, "mask.height", height, 100),
    LMV_MASK_FIELD(Decimal, "mask.radius", radius, 100),
    LMV_MASK_FIELD(Decimal, "mask.feather", feather, 100),
    LMV_MASK_FIELD(Decimal, "mask.angle", angle, 100),
    LMV_MASK_FIELD(Decimal, "mask.transparency", transparency, 100),
};
#undef LMV_MASK_FIELD

// The selective-colour values; the range index is written between the last two.
const Field kSelectiveColorValues[] = {
    LMV_FIELD(Boolean, bSelectiveColor), LMV_FIELD(Boolean, bGroupSelectiveColor),
    LMV_FIELD(Boolean, bSplitColor),     LMV_FIELD(Integer, iSplitColorCold),
    LMV_FIELD(Integer, iSplitColorWarm),
};
// The black-and-white values; the group switch is written only in the other product line.
const Field kBlackWhiteValues[] = {
    LMV_FIELD(Boolean, bSelectiveColor2),
    LMV_FIELD(Boolean, bGroupBlackWhite),
};

// The make-up section; the two switches are written only while the make-up group is on.
const Field kMakeUp[] = {
    LMV_FIELD(Boolean, bGroupMakeup),
    LMV_FIELD(Boolean, fbSkinToningOn),
    LMV_FIELD(Integer, fbSkinToning),
    LMV_FIELD(IndexFrom1, fbSkinToningMode),
    LMV_FIELD(IndexFrom1, fbSkinToningType),
    LMV_FIELD(Boolean, fbBlushOn),
    LMV_FIELD(Integer, fbBlush),
    LMV_FIELD(Unsigned, colorSkinToning),
    LMV_FIELD(Unsigned, colorBlush),
};

// These are the names in the settings store; the elements in the preset file are called
// iSelectiveColorIndex and iBlackWhiteIndex.
const char kSelectiveColorIndex[] = "SelectiveColorIndex";
const char kBlackWhiteIndex[] = "BlackWhiteIndex";

// Names must match exactly, including case; an unknown name gives null.
template <size_t N>
const Field* findField(const Field (&fields)[N], const QStringRef& name) {
    for (const Field& field : fields) {
        if (name == QLatin1String(field.key)) return &field;
    }
    return nullptr;
}

// False means the element has not been consumed, so the caller can still offer it to another
// section.
template <size_t N>
bool readFrom(const Field (&fields)[N], QXmlStreamReader& reader, void* record) {
    const Field* field = findField(fields, reader.name());
    if (!field) return false;
    presetxml::readField(reader, *field, record);
    return true;
}

// Writes every row, whatever its value. The record must be of the type the table's offsets were
// taken from.
template <size_t N>
void writeAll(const Field (&fields)[N], QXmlStreamWriter& writer, const void* record) {
    for (const Field& field : fields) presetxml::writeField(writer, field, record);
}

// Layers count from 0, so a stack of three accepts 0 to 2. A null stack accepts none.
bool validLayer(const QLMVParams* stack, int layer) {
    return stack && layer >= 0 && layer < stack->count();
}

// The index entries hold one of the eight ranges; other numbers leave the entry as it was.
void storeIndex(const char* key, int value) {
    if (value < 0 || value >= LMV_SELECTIVE_COLOR_RANGES) return;
    storeSetting(QLatin1String(key), value);
}

// An index that was never stored reads as 0.
int storedIndex(const char* key) {
    return QSettings().value(QLatin1String(key), 0).toInt();
}

// A block key "<prefix><digit>": reads block 0 to 7, drops 8 and 9; a key ending in no digit
// is left unread.
bool readBlock(LMVP_SELECTIVECOLOR* blocks, QXmlStreamReader& reader) {
    // The last character is copied out before readElementText moves the reader on, since the name
    // refers to the reader's current element.
    const QStringRef name = reader.name();
    const QChar last = name.isEmpty() ? QChar() : name.at(name.size() - 1);
    if (last < QLatin1Char('0') || last > QLatin1Char('9')) return false;
    const QByteArray text = reader.readElementText().toUtf8();
    const int number = last.unicode() - '0';
    // For a name ending in 8 or 9 the text has been read but is not stored, and the result is
    // still true because the element is consumed.
    if (number < LMV_SELECTIVE_COLOR_RANGES)
        Preset::readSelectiveColorBlock(&blocks[number], text.constData());
    return true;
}

// Writes all eight blocks, prefix0 to prefix7, including those that hold only zeros.
void writeBlocks(const LMVP_SELECTIVECOLOR* blocks, const char* prefix, QXmlStreamWriter& writer) {
    for (int i = 0; i < LMV_SELECTIVE_COLOR_RANGES; ++i)
        writer.writeTextElement(QLatin1String(prefix) + QString::number(i),
                                Preset::writeSelectiveColorBlock(&blocks[i]));
}

// The selective-colour and black-and-white sections: their values, then block keys "<prefix>N",
// then the range index, which lives in the settings store.
struct RangeSection {
    const Field* values;
    size_t valueCount;
    const char* blockPrefix;
    // A pointer to the member array lets one reader serve both sections; it is applied to a layer
    // with the .* operator.
    LMVP_SELECTIVECOLOR (LMVParams::*blocks)[LMV_SELECTIVE_COLOR_RANGES];
    const char* indexKey;
    const char* settingsKey;
};

// The value count is taken from the array itself, so a row added to the table is read without a
// change here. The writers address the rows by number and do need one.
const RangeSection kSelectiveColorSection = {
    kSelectiveColorValues,      std::size(kSelectiveColorValues), "SelectiveColor",
    &LMVParams::selectiveColor, "iSelectiveColorIndex",           kSelectiveColorIndex};
const RangeSection kBlackWhiteSection = {kBlackWhiteValues,  std::size(kBlackWhiteValues),
                                         "BlackWhite",       &LMVParams::selectiveColor2,
                                         "iBlackWhiteIndex", kBlackWhiteIndex};

// Tries the plain values, then the blocks, then the index. The index names start with "i", so the
// prefix test cannot catch them. Only the bottom layer is filled.
bool readRanges(const RangeSection& section, QLMVParams* stack, QXmlStreamReader& reader) {
    if (!stack) return false;
    LMVParams& layer = stack->params[0];
    const QStringRef name = reader.name();
    for (size_t i = 0; i < section.valueCount; ++i) {
        if (name == QLatin1String(section.values[i].key)) {
            presetxml::readField(reader, section.values[i], &layer);
            return true;
        }
    }
    if (name.startsWith(QLatin1String(section.blockPrefix)))
        return readBlock(layer.*section.blocks, reader);
    if (name == QLatin1String(section.indexKey)) {
        // The index goes to the settings store, not into the stack, so reading a preset also
        // changes the program's stored range.
        storeIndex(section.settingsKey, presetxml::intFromText(reader.readElementText()));
        return true;
    }
    return false;
}

// One "%d" of a scan: optional blanks, an optional sign and decimal digits within 32 bits.
bool scanInt(const char*& at, int32_t& value) {
    // strtol sets errno on overflow but does not clear it on success, hence the reset beforehand.
    // The explicit 32-bit limits are needed where long has 64 bits. On failure neither the
    // position nor the value is changed.
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(at, &end, 10);
    if (end == at || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) return false;
    value = static_cast<int32_t>(number);
    at = end;
    return true;
}

}  // namespace

// True only when the element was one of this section's and has been read; a bad layer gives false
// and leaves the reader where it is.
bool Preset::readFinishingTools(QLMVParams* stack, QXmlStreamReader& reader, int layer) {
    return validLayer(stack, layer) && readFrom(kFinishingTools, reader, &stack->params[layer]);
}

void Preset::writeFinishingTools(const QLMVParams* stack, QXmlStreamWriter& writer, int layer) {
    if (validLayer(stack, layer)) writeAll(kFinishingTools, writer, &stack->params[layer]);
}

bool Preset::readLut(QLMVParams* stack, QXmlStreamReader& reader, int layer) {
    return validLayer(stack, layer) && readFrom(kLut, reader, &stack->params[layer]);
}

void Preset::writeLut(const QLMVParams* stack, QXmlStreamWriter& writer, int layer) {
    if (validLayer(stack, layer)) writeAll(kLut, writer, &stack->params[layer]);
}

// Layer 0 has no mask in the file: both reading and writing start at layer 1.
bool Preset::readMask(QLMVParams* stack, QXmlStreamReader& reader, int layer) {
    return validLayer(stack, layer) && layer >= 1 && readFrom(kMask, reader, &stack->masks[layer]);
}

// A layer whose mask type is MASK_NONE writes nothing unless the caller asks for it with always.
void Preset::writeMask(const QLMVParams* stack, QXmlStreamWriter& writer, int layer, bool always) {
    if (validLayer(stack, layer) && layer >= 1 && (always || stack->masks[layer].type != MASK_NONE))
        writeAll(kMask, writer, &stack->masks[layer]);
}

bool Preset::readSelectiveColor(QLMVParams* stack, QXmlStreamReader& reader) {
    return readRanges(kSelectiveColorSection, stack, reader);
}

void Preset::writeSelectiveColor(const QLMVParams* stack, QXmlStreamWriter& writer) {
    if (!stack) return;
    const LMVParams& layer = stack->params[0];
    // The first four rows go out here, then the index, then the fifth row, so the index lands
    // between iSplitColorCold and iSplitColorWarm. Reordering the table would change the file's
    // element order.
    for (int i = 0; i < 4; ++i) presetxml::writeField(writer, kSelectiveColorValues[i], &layer);
    presetxml::writeInt(writer, "iSelectiveColorIndex", storedIndex(kSelectiveColorIndex));
    presetxml::writeField(writer, kSelectiveColorValues[4], &layer);
    writeBlocks(layer.selectiveColor, "SelectiveColor", writer);
}

bool Preset::readBlackWhite(QLMVParams* stack, QXmlStreamReader& reader) {
    return readRanges(kBlackWhiteSection, stack, reader);
}

void Preset::writeBlackWhite(const QLMVParams* stack, QXmlStreamWriter& writer) {
    if (!stack) return;
    const LMVParams& layer = stack->params[0];
    presetxml::writeField(writer, kBlackWhiteValues[0], &layer);
    // Only writing depends on the product profile. The reader goes through the whole table and
    // accepts bGroupBlackWhite in either case.
    if (Environment::productProfile().blackWhiteInPresets)
        presetxml::writeField(writer, kBlackWhiteValues[1], &layer);
    presetxml::writeInt(writer, "iBlackWhiteIndex", storedIndex(kBlackWhiteIndex));
    writeBlocks(layer.selectiveColor2, "BlackWhite", writer);
}

bool Preset::readMakeUp(QLMVParams* stack, QXmlStreamReader& reader) {
    return stack && readFrom(kMakeUp, reader, &stack->params[0]);
}

void Preset::writeMakeUp(const QLMVParams* stack, QXmlStreamWriter& writer) {
    if (!stack) return;
    // Works on a copy, so the stack keeps its own switches. With bGroupMakeup off and fbBlushOn
    // on, the file gets fbBlushOn as off, while the amounts and colours are written unchanged.
    LMVParams layer = stack->params[0];
    layer.fbSkinToningOn = layer.fbSkinToningOn && layer.bGroupMakeup;
    layer.fbBlushOn = layer.fbBlushOn && layer.bGroupMakeup;
    writeAll(kMakeUp, writer, &layer);
}

// Parses seven integers separated by "|". For "10|20|0|0|5|-3|7" the block gets r 10, a 20, m 0, p
// 0, H 5, S -3 and L 7. Null text is treated like empty text, and anything after the seventh
// number is ignored.
void Preset::readSelectiveColorBlock(LMVP_SELECTIVECOLOR* block, const char* text) {
    if (!block) return;
    int32_t values[7] = {};
    const char* at = text ? text : "";
    bool complete = true;
    for (int i = 0; i < 7 && complete; ++i) {
        // The separator is checked and skipped before each number but the first. At the end of a
        // short text this meets the terminating zero, and the loop stops before reading beyond it.
        if (i > 0 && *at++ != '|')
            complete = false;
        else
            complete = scanInt(at, values[i]);
    }
    // A block is taken whole or not at all: "10|20" gives seven zeros, not 10 and 20 followed by
    // zeros.
    if (!complete) std::memset(values, 0, sizeof values);
    *block = LMVP_SELECTIVECOLOR{values[0], values[1], values[2], values[3],
                                 values[4], values[5], values[6]};
}

// The order r, a, m, p, H, S, L must stay the same as in readSelectiveColorBlock, which assigns by
// position. A null block gives a null string.
QString Preset::writeSelectiveColorBlock(const LMVP_SELECTIVECOLOR* block) {
    if (!block) return QString();
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(block->r)
        .arg(block->a)
        .arg(block->m)
        .arg(block->p)
        .arg(block->H)
        .arg(block->S)
        .arg(block->L);
}
