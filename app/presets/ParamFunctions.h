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

// Whether a tool group of the layer has any of its own switches set (group switches are not
// consulted). Names: "Tone", "Color", "Details", "Face", "Eyes", "Skin", "Makeup", "Looks",
// "Preprocess", "QuickCorrect", "Skintone"; any other name answers false.
bool groupIsOn(const char* name, const LMVParams* params);

// Two layers give the same correction: switches count only when their group is on, the
// automatic-strength values only in their mode, detected values only when set by hand. Floats
// compare exactly (a NaN equals nothing).
bool operator==(const LMVParams& a, const LMVParams& b);
bool operator!=(const LMVParams& a, const LMVParams& b);
// RAW settings without the embedded layer; the custom white-balance values only in their mode.
bool operator==(const LMVRAWParams& a, const LMVRAWParams& b);
bool operator!=(const LMVRAWParams& a, const LMVRAWParams& b);

#endif
