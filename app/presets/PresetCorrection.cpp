// The "correction" element: layer 0 of a preset's stack as one value element per field, in the
// form of format versions 3 to 6 and of version 2.
#include <QHash>
#include <algorithm>
#include <cstring>
#include <vector>

#include "Environment.h"
#include "LMVParamTable.h"
#include "ParamFunctions.h"
#include "Preset.h"
#include "PresetValues.h"
#include "QLMVParams.h"

using presetxml::Field;
using presetxml::Kind;

namespace {

// The switch belongs to the stack, not to a layer, so it has no row in the table;
// writeCorrection() and readCorrection() each handle this key by hand.
const char kGradFilter[] = "bGroupGradfilter";

// One element of the block: a field of LMVParamFields.h with a row.
struct Row {
    Field field;
    // Whether finding this element in a block keeps readCorrection() from computing the group
    // switches itself.
    bool groupSwitch;
};

// The block in writing order, by the row column of the field list; the graduated-filter switch
// of the stack goes between the preprocessing and quick-correction group switches.
const std::vector<Row>& rows() {
    // Built once, on first use, and not changed afterwards; rowsByKey() keeps pointers into this
    // vector, so it must never be resized or reordered.
    static const std::vector<Row> inOrder = [] {
        // Sized up front so that each field can be put straight at its xmlRow, whatever its place
        // in the field list.
        std::vector<Row> rows(lmvXmlRowCount());
        for (const LMVParamField& field : kLMVParamFields) {
            // A negative xmlRow marks a field that has no element in the block.
            if (field.xmlRow >= 0)
                rows[field.xmlRow] =
                    Row{{field.name, field.xmlKind, field.offset, presetxml::boundFor(field.max)},
                        field.groupSwitch};
        }
        // One field is written at two places. Its slot for the second place is still empty here,
        // which is why the search tests the key before the offset. The result is used directly, so
        // the field must have a row of its own.
        const Row& repeated = *std::find_if(rows.begin(), rows.end(), [](const Row& row) {
            return row.field.key && row.field.offset == kLMVRepeatedXmlRow.offset;
        });
        rows[kLMVRepeatedXmlRow.row] = repeated;
        return rows;
    }();
    return inOrder;
}

// The repeated field inserts its key twice and the later row replaces the earlier one. Both rows
// describe the same field, so a lookup reads into the same member either way.
const QHash<QString, const Row*>& rowsByKey() {
    static const QHash<QString, const Row*> byKey = [] {
        QHash<QString, const Row*> byKey;
        for (const Row& row : rows()) byKey.insert(QLatin1String(row.field.key), &row);
        return byKey;
    }();
    return byKey;
}

// The eleven group switches from the corrections that are on, for blocks without any.
void computeGroupSwitches(LMVParams& p) {
    p.bGroupTone = groupIsOn("Tone", &p);
    p.bGroupColor = groupIsOn("Color", &p);
    p.bGroupDetails = groupIsOn("Details", &p);
    p.bGroupFace = groupIsOn("Face", &p);
    p.bGroupEyes = groupIsOn("Eyes", &p);
    p.bGroupSkin = groupIsOn("Skin", &p);
    p.bGroupMakeup = groupIsOn("Makeup", &p);
    p.bGroupLooks = groupIsOn("Looks", &p);
    p.bGroupPreprocess = groupIsOn("Preprocess", &p);
    p.bGroupQuickCorrect = groupIsOn("QuickCorrect", &p);
    p.bGroupSkintone = groupIsOn("Skintone", &p);
}

// The correction block of format version 2, by the version-2 column of the field list.
enum class Version2Form { Bool, Int, Pct, Pct1, Dec, Per100, Idx1 };

// The form has to match the member's real type, because writeCorrectionVersion2() reads the bytes
// at the offset as bool, int32_t or float by the form alone. Only the Bool form consults the gate.
struct Version2Element {
    int row;  // -1: not in the block
    Version2Form form;
    bool (*gate)(const LMVParams&);
    size_t offset;
    const char* element;
};

// Copies the bytes rather than casting the pointer, which avoids alignment and aliasing trouble; T
// must be the type actually stored there.
template <class T>
T fieldAt(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The lambda captures nothing, so it converts to the plain function pointer in the gate member. A
// null element name means that the element is called like the field.
#define V2_ELEMENT_(name, row, form, gate, element)                                         \
    Version2Element{                                                                        \
        row, Version2Form::form,                                                            \
        []([[maybe_unused]] const LMVParams& p) -> bool { return LMV_GROUP_ON_##gate(p); }, \
        offsetof(LMVParams, name), element ? element : #name},
// The extra step lets the version-2 column expand into its separate values before V2_ELEMENT_
// matches them to its parameters.
#define V2_ELEMENT(name, ...) V2_ELEMENT_(name, __VA_ARGS__)
#define V2_V2(row, form, gate) row, form, gate, nullptr
#define V2_V2N(row, form, gate, element) row, form, gate, element
// For fields that version 2 does not write: row -1 gets the entry removed in version2Elements(),
// and the other values only fill the places.
#define V2__ -1, Int, None, nullptr
#define V2_OF(type, name, run, xml, row, dflt, max, scale, group, compare, runDefault, v2, ...) \
    V2_ELEMENT(name, V2_##v2)

const std::vector<Version2Element>& version2Elements() {
    static const std::vector<Version2Element> inOrder = [] {
        std::vector<Version2Element> all = {LMV_PARAM_FIELDS(V2_OF)};
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [](const Version2Element& e) { return e.row < 0; }),
                  all.end());
        // Row numbers only give the order and may have gaps. They should differ, since std::sort
        // does not keep equal entries in list order.
        std::sort(all.begin(), all.end(),
                  [](const Version2Element& a, const Version2Element& b) { return a.row < b.row; });
        return all;
    }();
    return inOrder;
}

#undef V2_OF
#undef V2__
#undef V2_V2N
#undef V2_V2
#undef V2_ELEMENT
#undef V2_ELEMENT_

}  // namespace

void Preset::writeCorrection(QXmlStreamWriter& writer) const {
    const QLMVParams* stack = paramsStack();
    const LMVParams& layer = stack->params[0];
    writer.writeStartElement(QStringLiteral("correction"));
    for (const Row& row : rows()) {
        presetxml::writeField(writer, row.field, &layer);
        // Placed by the field's offset rather than by a row number, so the switch still follows
        // the preprocessing one when rows are renumbered.
        if (row.field.offset == offsetof(LMVParams, bGroupPreprocess))
            presetxml::writeBool(writer, kGradFilter, stack->gradFiltersEnabled());
    }
    writeSelectiveColor(stack, writer);
    if (Environment::productProfile().blackWhiteInPresets) writeBlackWhite(stack, writer);
    writeMakeUp(stack, writer);
    writer.writeEndElement();
}

// Expects the reader on the start of the block and leaves it at the block's end. Elements may come
// in any order, and each branch has to consume its whole element, or the loop would descend into
// it or stop early. A field without an element keeps the value the layer already had, except for
// the switches derived after the loop.
void Preset::readCorrection(QXmlStreamReader& reader) {
    QLMVParams* stack = paramsStack();
    LMVParams& layer = stack->params[0];
    bool noiseDetailRead = false;
    bool tintMethodRead = false;
    bool groupSwitchRead = false;
    bool darkSkinRead = false;
    while (reader.readNextStartElement()) {
        const QStringRef name = reader.name();
        // The aliases read as the fields they stand for.
        if (name == QLatin1String("noiseDetails") && !noiseDetailRead) {
            // The proper name wins in either order: when it comes later it overwrites this value,
            // and when it came first the alias is not taken here. The lookup is used unchecked, so
            // the field list must keep a row with this key.
            presetxml::readField(reader, rowsByKey().value(QStringLiteral("noiseDetail"))->field,
                                 &layer);
            continue;
        }
        if (name == QLatin1String("whiteBalanceType") && !tintMethodRead) {
            presetxml::readField(reader, rowsByKey().value(QStringLiteral("tintMethod"))->field,
                                 &layer);
            continue;
        }
        if (name == QLatin1String(kGradFilter)) {
            stack->setGradFiltersEnabled(presetxml::boolFromText(reader.readElementText()));
            // Counts even when the value is off: a block holding just this switch is taken to have
            // its group switches, and the eleven others are not computed.
            groupSwitchRead = true;
            continue;
        }
        const Row* row = rowsByKey().value(name.toString());
        if (row) {
            const size_t offset = row->field.offset;
            if (offset == offsetof(LMVParams, fbSmooth)) {
                // The text is fetched once and kept, since readElementText() moves the reader past
                // the element. A number outside the row's bounds leaves fbSmooth as it was.
                const QString text = reader.readElementText();
                if (presetxml::numberInBounds(reader, row->field, text))
                    layer.fbSmooth = presetxml::intFromText(text, 1);
            } else {
                presetxml::readField(reader, row->field, &layer);
            }
            // These flags record that the element was present, even if its value was refused.
            noiseDetailRead |= offset == offsetof(LMVParams, noiseDetail);
            tintMethodRead |= offset == offsetof(LMVParams, tintMethod);
            darkSkinRead |= offset == offsetof(LMVParams, bDarkSkin);
            groupSwitchRead |= row->groupSwitch;
            continue;
        }
        // The first of the three that takes the element ends the chain. Black-and-white elements
        // are tried whatever the product profile says, although writeCorrection() writes them only
        // when the profile has them.
        if (readSelectiveColor(stack, reader) || readBlackWhite(stack, reader) ||
            readMakeUp(stack, reader))
            continue;
        reader.skipCurrentElement();
    }
    // Has to wait for the end of the block, because the switches are worked out from the
    // corrections just read. A single switch in the block is enough to leave all eleven alone.
    if (!groupSwitchRead) computeGroupSwitches(layer);
    // A block with iDarkSkin 2 and no bDarkSkin turns the switch on, and one with 0 turns it off;
    // an explicit bDarkSkin is kept whatever the index.
    if (!darkSkinRead) layer.bDarkSkin = layer.iDarkSkin > 0;
}

void Preset::writeCorrectionVersion2(QXmlStreamWriter& writer) const {
    const LMVParams& p = paramsStack()->params[0];
    writer.writeStartElement(QStringLiteral("correction"));
    for (const Version2Element& e : version2Elements()) {
        const char* at = reinterpret_cast<const char*>(&p) + e.offset;
        switch (e.form) {
            case Version2Form::Bool:
                // A switch whose group is off is written as false even if the field itself is
                // true. The other forms write their value whatever the group's state.
                presetxml::writeBool(writer, e.element, fieldAt<bool>(at) && e.gate(p));
                break;
            case Version2Form::Int:
                presetxml::writeInt(writer, e.element, fieldAt<int32_t>(at));
                break;
            case Version2Form::Pct:
                presetxml::writePercent(writer, e.element, fieldAt<float>(at));
                break;
            case Version2Form::Pct1:
                // Capped at the top only: 1.4 is written as 1.0, while 0.6 stays 0.6.
                presetxml::writePercent(writer, e.element, std::min(fieldAt<float>(at), 1.0f));
                break;
            case Version2Form::Dec:
                presetxml::writeDecimal(writer, e.element, fieldAt<float>(at));
                break;
            case Version2Form::Per100:
                // The field holds whole hundredths, so 45 is written from 0.45; the cast keeps the
                // division from dropping the fraction.
                presetxml::writeDecimal(writer, e.element,
                                        static_cast<float>(fieldAt<int32_t>(at)) / 100.0f);
                break;
            case Version2Form::Idx1:
                presetxml::writeIndexFrom1(writer, e.element, fieldAt<int32_t>(at));
                break;
        }
    }
    writer.writeEndElement();
}
