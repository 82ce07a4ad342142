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

// One value of a layer: its key, its kind and where the field lies in the record.
struct Field {
    const char* key;
    Kind kind;
    size_t offset;
};

void writeBool(QXmlStreamWriter& writer, const char* key, bool value);
void writeInt(QXmlStreamWriter& writer, const char* key, int32_t value);
void writePercent(QXmlStreamWriter& writer, const char* key, float fraction);
void writeIndexFrom1(QXmlStreamWriter& writer, const char* key, int32_t value);
void writeDecimal(QXmlStreamWriter& writer, const char* key, float value);
void writeField(QXmlStreamWriter& writer, const Field& field, const void* record);
// Reads the current element's text into the field.
void readField(QXmlStreamReader& reader, const Field& field, void* record);

bool boolFromText(const QString& text);
int32_t intFromText(const QString& text, int32_t fallback = 0);

}  // namespace presetxml

#define LMV_FIELD(kind, name)                                   \
    presetxml::Field {                                          \
#name, presetxml::Kind::kind, offsetof(LMVParams, name) \
    }

#endif
