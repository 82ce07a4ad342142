// Text forms of parameter values in preset XML, shared by the correction block and the sections.
// Numbers always use the C locale. Readers take the text of the current element (a child element
// inside it leaves the stream with its error).
#ifndef KESTRUM_PRESETVALUES_H
#define KESTRUM_PRESETVALUES_H

#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstddef>
#include <cstdint>

#include "LMVParamTable.h"

namespace presetxml {

// How a value is written and read (LMVParamTable.h).
using Kind = LMVXmlKind;

// One value of a layer: its key, its kind, where the field lies in the record, and the largest
// magnitude a number read into it may have (0: no bound).
struct Field {
    const char* key;
    Kind kind;
    size_t offset;
    double bound;
};

// The bound of a field whose limit (LMVParamFields.h, or the mask's units) is `limit`: ten times
// it, so that every value the controls make reads as ever and only nonsense is refused.
constexpr double boundFor(double limit) {
    return 10.0 * limit;
}

void writeBool(QXmlStreamWriter& writer, const char* key, bool value);
void writeInt(QXmlStreamWriter& writer, const char* key, int32_t value);
void writePercent(QXmlStreamWriter& writer, const char* key, float fraction);
void writeIndexFrom1(QXmlStreamWriter& writer, const char* key, int32_t value);
void writeDecimal(QXmlStreamWriter& writer, const char* key, float value);
void writeField(QXmlStreamWriter& writer, const Field& field, const void* record);
// Reads the current element's text into the field. A number that is not finite or lies beyond
// the field's bound is not stored: it raises the reader's error, which ends the document.
void readField(QXmlStreamReader& reader, const Field& field, void* record);
// False, with the reader's error raised, when `text` is a number (of any notation the field's
// kind reads) that is not finite or lies beyond the field's bound.
bool numberInBounds(QXmlStreamReader& reader, const Field& field, const QString& text);

bool boolFromText(const QString& text);
int32_t intFromText(const QString& text, int32_t fallback = 0);

}  // namespace presetxml

#define LMV_FIELD(kind, name)                                    \
    presetxml::Field {                                           \
#name, presetxml::Kind::kind, offsetof(LMVParams, name), \
            presetxml::boundFor(LMVParamMax::name)               \
    }

#endif
