// The correction fields of LMVParamFields.h as data, for code that walks them (the rows of the
// preset correction block, the limits by key), and the value operations that the records built
// from the list share.
#ifndef KESTRUM_LMVPARAMTABLE_H
#define KESTRUM_LMVPARAMTABLE_H

#include <cstddef>
#include <cstring>
#include <iterator>

#include "LMVParams.h"

// How a value is written in preset XML.
enum class LMVXmlKind {
    Boolean,    // "true" / "false"; true only for "true" in any case
    Integer,    // decimal; 0 when not a 32-bit whole number
    Unsigned,   // unsigned decimal (colours); 0 when not one
    Percent,    // a fraction written as round(x 100), read as the number / 100
    Decimal,    // general notation, 6 significant digits; 0 when not a number
    Guid,       // 32 lower-case hexadecimal digits
    IndexFrom1  // field + 1; read - 1, and -1 when not a whole number
};

#define LMV_XML_KIND_Bool LMVXmlKind::Boolean
#define LMV_XML_KIND_Int LMVXmlKind::Integer
#define LMV_XML_KIND_Pct LMVXmlKind::Percent
#define LMV_XML_KIND_Dec LMVXmlKind::Decimal
#define LMV_XML_KIND_Guid LMVXmlKind::Guid
#define LMV_XML_KIND_Idx1 LMVXmlKind::IndexFrom1
#define LMV_XML_KIND_None LMVXmlKind::Boolean  // never written: its row is -1

#define LMV_IS_GROUP_Copy false
#define LMV_IS_GROUP_Keep false
#define LMV_IS_GROUP_Int false
#define LMV_IS_GROUP_Out false
#define LMV_IS_GROUP_Group true

#define LMV_IS_SCALED_Fixed false
#define LMV_IS_SCALED_Scale true
#define LMV_IS_SCALED_Face true
#define LMV_IS_SCALED_Sym false
#define LMV_IS_SCALED_SymRev false

struct LMVParamField {
    const char* name;
    size_t offset;
    LMVXmlKind xmlKind;
    int xmlRow;  // place in the correction block; -1 for none
    bool groupSwitch;
    float max;
    bool scaledFromZero;  // moved by the develop strength between 0 and max
};

#define LMV_FIELD_ENTRY(type, name, run, xml, row, dflt, max, scale, ...)                   \
    LMVParamField{                                                                          \
        #name,      offsetof(LMVParams, name), LMV_XML_KIND_##xml, row, LMV_IS_GROUP_##run, \
        float(max), LMV_IS_SCALED_##scale},
inline constexpr LMVParamField kLMVParamFields[] = {LMV_PARAM_FIELDS(LMV_FIELD_ENTRY)};
#undef LMV_FIELD_ENTRY

// The limit of each field by name: LMVParamMax::strength.
struct LMVParamMax {
#define LMV_FIELD_MAX(type, name, run, xml, row, dflt, max, ...) \
    static constexpr float name = float(max);
    LMV_PARAM_FIELDS(LMV_FIELD_MAX)
#undef LMV_FIELD_MAX
};

// The correction block writes one field a second time, in a row of its own.
struct LMVRepeatedXmlRow {
    int row;
    size_t offset;
};
inline constexpr LMVRepeatedXmlRow kLMVRepeatedXmlRow{52, offsetof(LMVParams, fbEyeCircles)};

// The correction block's rows are 0 to n - 1, each once.
constexpr int lmvXmlRowCount() {
    int count = 1;  // the repeated row
    for (const LMVParamField& field : kLMVParamFields) count += field.xmlRow >= 0;
    return count;
}
constexpr bool lmvXmlRowsAreDense() {
    const int count = lmvXmlRowCount();
    for (int row = 0; row < count; ++row) {
        int found = row == kLMVRepeatedXmlRow.row;
        for (const LMVParamField& field : kLMVParamFields) found += field.xmlRow == row;
        if (found != 1) return false;
    }
    return true;
}
static_assert(lmvXmlRowsAreDense(), "the correction block's rows must be 0 to n - 1, each once");

// Value operations on one field of any type: floats compare exactly (a NaN equals nothing),
// identifiers and ranges byte by byte.
namespace lmvfield {

template <class T>
bool same(const T& a, const T& b) {
    return a == b;
}
inline bool same(const LMV_GUID& a, const LMV_GUID& b) {
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}
template <size_t N>
bool same(const LMVP_SELECTIVECOLOR (&a)[N], const LMVP_SELECTIVECOLOR (&b)[N]) {
    return std::memcmp(a, b, sizeof a) == 0;
}

template <class T>
void copy(T& to, const T& from) {
    to = from;
}
template <size_t N>
void copy(LMVP_SELECTIVECOLOR (&to)[N], const LMVP_SELECTIVECOLOR (&from)[N]) {
    std::memcpy(to, from, sizeof to);
}

template <class T>
void clear(T& value) {
    value = T{};
}
template <size_t N>
void clear(LMVP_SELECTIVECOLOR (&value)[N]) {
    std::memset(value, 0, sizeof value);
}

}  // namespace lmvfield

#endif
