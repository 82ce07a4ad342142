// Functions on the correction parameter records and their lookup-table identifiers.
#ifndef KESTRUM_PARAMFUNCTIONS_H
#define KESTRUM_PARAMFUNCTIONS_H

#include <string>

#include "LMVParams.h"

// The all-zero identifier: no lookup table.
LMV_GUID zeroGuid();
// The sixteen bytes in order, two lower-case hexadecimal digits each.
std::string stringFromGuid(LMV_GUID guid);
// Sixteen pairs of hexadecimal digits from the start of the text; the all-zero identifier when
// fewer than sixteen pairs are there.
LMV_GUID guidFromString(const std::string& text);

bool operator==(const LMV_GUID& a, const LMV_GUID& b);
bool operator!=(const LMV_GUID& a, const LMV_GUID& b);
bool isZeroGuid(const LMV_GUID& guid);

#endif
