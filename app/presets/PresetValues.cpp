/*
 * Converts single parameter values between their bytes in a record and their text in preset XML.
 * writeField and readField mirror each other: both switch on the kind of a Field and copy the
 * value at its offset out of or into the record. On reading, the text first passes numberInBounds,
 * so a refused number raises the reader's error and leaves the record as it was. No state is kept
 * here; the caller must pass a record that really holds the kind's type at that offset.
 */
#include "PresetValues.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "ParamFunctions.h"

namespace presetxml {

namespace {

// Copies bytes instead of casting the pointer, so no alignment is assumed. Exactly sizeof(T) bytes
// are overwritten, so T must be the field's own type.
template <typename T>
void put(void* record, size_t offset, T value) {
    std::memcpy(static_cast<char*>(record) + offset, &value, sizeof value);
}

template <typename T>
T at(const void* record, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

void writeText(QXmlStreamWriter& writer, const char* key, const QString& text) {
    writer.writeTextElement(QLatin1String(key), text);
}

// Nearest whole number, halves away from zero, kept inside 32 bits.
qint64 roundedPercent(float fraction) {
    const double scaled = static_cast<double>(fraction) * 100.0;
    // Neither NaN nor infinity has a whole-number form, and NaN would pass through clamp into an
    // undefined integer cast.
    if (!std::isfinite(scaled)) return 0;
    const double limit = std::numeric_limits<int32_t>::max();
    // Only whole percents survive a round trip: 0.256 gives 25.6, is written as 26 and reads back
    // as 0.26.
    return static_cast<qint64>(std::round(std::clamp(scaled, -limit - 1, limit)));
}

}  // namespace

bool boolFromText(const QString& text) {
    return text.toLower() == QLatin1String("true");
}

// Empty text, "12.5" and numbers beyond 32 bits all fail toInt and give the fallback.
int32_t intFromText(const QString& text, int32_t fallback) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : fallback;
}

void writeBool(QXmlStreamWriter& writer, const char* key, bool value) {
    writeText(writer, key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void writeInt(QXmlStreamWriter& writer, const char* key, int32_t value) {
    writeText(writer, key, QString::number(value));
}

void writePercent(QXmlStreamWriter& writer, const char* key, float fraction) {
    writeText(writer, key, QString::number(roundedPercent(fraction)));
}

void writeIndexFrom1(QXmlStreamWriter& writer, const char* key, int32_t value) {
    // Widened first, because adding 1 to the largest int32_t would overflow. A stored -1 is
    // written as 0, a stored 0 as 1.
    writeText(writer, key, QString::number(qint64(value) + 1));
}

void writeDecimal(QXmlStreamWriter& writer, const char* key, float value) {
    // Six significant digits are kept: 0.12345678 is written as 0.123457.
    writeText(writer, key, QString::number(static_cast<double>(value), 'g', 6));
}

void writeField(QXmlStreamWriter& writer, const Field& field, const void* record) {
    switch (field.kind) {
        case Kind::Boolean:
            writeBool(writer, field.key, at<bool>(record, field.offset));
            break;
        case Kind::Integer:
            writeInt(writer, field.key, at<int32_t>(record, field.offset));
            break;
        case Kind::Unsigned:
            writeText(writer, field.key, QString::number(at<uint32_t>(record, field.offset)));
            break;
        case Kind::Percent:
            writePercent(writer, field.key, at<float>(record, field.offset));
            break;
        case Kind::Decimal:
            writeDecimal(writer, field.key, at<float>(record, field.offset));
            break;
        case Kind::Guid:
            writeText(writer, field.key,
                      QString::fromStdString(stringFromGuid(at<LMV_GUID>(record, field.offset))));
            break;
        case Kind::IndexFrom1:
            writeIndexFrom1(writer, field.key, at<int32_t>(record, field.offset));
            break;
    }
}

bool numberInBounds(QXmlStreamReader& reader, const Field& field, const QString& text) {
    if (field.bound <= 0 || field.kind == Kind::Boolean || field.kind == Kind::Guid ||
        field.kind == Kind::Unsigned)
        return true;
    bool ok = false;
    double value = text.toDouble(&ok);
    if (!ok) return true;  // no number: the kind's fallback
    // The bound is in stored units, so the text "250" is compared as 2.5.
    if (field.kind == Kind::Percent) value /= 100.0;
    if (std::isfinite(value) && std::fabs(value) <= field.bound) return true;
    // One arg call fills both places, so a "%2" inside the file's text is not taken for a
    // placeholder.
    reader.raiseError(
        QCoreApplication::translate("PresetValues", "the value %1 of %2 is out of its range")
            .arg(text.trimmed().left(40), QLatin1String(field.key)));
    return false;
}

void readField(QXmlStreamReader& reader, const Field& field, void* record) {
    // The element is consumed before any check, so the reader has moved past it even when the
    // value is refused.
    const QString text = reader.readElementText();
    if (!numberInBounds(reader, field, text)) return;
    bool ok = false;
    switch (field.kind) {
        case Kind::Boolean:
            put<bool>(record, field.offset, boolFromText(text));
            break;
        case Kind::Integer:
            put<int32_t>(record, field.offset, intFromText(text));
            break;
        case Kind::Unsigned: {
            const uint value = text.toUInt(&ok);
            put<uint32_t>(record, field.offset, ok ? value : 0u);
            break;
        }
        case Kind::Percent: {
            const double value = text.toDouble(&ok);
            put<float>(record, field.offset, ok ? static_cast<float>(value / 100.0) : 0.0f);
            break;
        }
        case Kind::Decimal: {
            const float value = text.toFloat(&ok);
            put<float>(record, field.offset, ok ? value : 0.0f);
            break;
        }
        case Kind::Guid:
            put<LMV_GUID>(record, field.offset, guidFromString(text.toUtf8().toStdString()));
            break;
        case Kind::IndexFrom1: {
            const int value = text.toInt(&ok);
            // The text "1" stores 0; "0" and text that is no number both store -1.
            put<int32_t>(record, field.offset, ok ? static_cast<int32_t>(qint64(value) - 1) : -1);
            break;
        }
    }
}

}  // namespace presetxml
