// Functions on the correction parameter records and their lookup-table identifiers.
#ifndef KESTRUM_PARAMFUNCTIONS_H
#define KESTRUM_PARAMFUNCTIONS_H

#include <string>

#include "LMVParams.h"

// The all-zero identifier: no lookup table.
LMV_GUID zeroGuid();
// The sixteen bytes in order, two lower-case hexadecimal digits each.
std::string stringFromGuid(LMV_GUID guid);
// Sixteen bytes, each one or two hexadecimal digits of either case after optional white space;
// the all-zero identifier when fewer than sixteen are there. Text after the sixteenth is ignored.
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
// compare exactly (a NaN equals nothing). Inside a host editor (hostPlugin) the background
// settings do not count; the operators compare as the stand-alone program does.
bool sameCorrection(const LMVParams& a, const LMVParams& b, bool hostPlugin);
bool operator==(const LMVParams& a, const LMVParams& b);
bool operator!=(const LMVParams& a, const LMVParams& b);
// RAW settings without the embedded layer; the custom white-balance values only in their mode.
bool operator==(const LMVRAWParams& a, const LMVRAWParams& b);
bool operator!=(const LMVRAWParams& a, const LMVRAWParams& b);

// Clears every group switch but those of skin tone, selective colour and black and white.
void disableAllProcessingGroups(LMVParams* params);

// Upper limit of a value under the global strength, by key (case-sensitive); 100 for keys
// without a limit of their own.
float paramMax(const char* key);
// The value moved toward `max` (strength 1 to 100) or toward `min` (strength -1 to -100);
// the strength is clamped to -100..100.
float uber(float value, float min, float max, int strength);
// The effective strength when the layer was taken at strength 100 + offset: that strength gives
// 100, while 0 and 200 stay where they are. Integer arithmetic.
int uberWithOffset(int strength, int offset);
struct UberSettings;
// The settings' layer with the global strength applied to its scaled values; the other product
// line leaves the face values as they are.
void uberParams(LMVParams* out, const UberSettings& settings, ProductLine line);

// Whether the layer's correction uses the faces of the image.
bool dependsOnFacelist(const LMVParams* params);
// Whether a correction by these layers reads the face mesh (portrait light, Retouching 2.0).
bool needsFaceMesh(const LMVParams* layers, int count);

// The layer as the correction library takes it: switches of disabled groups cleared, values of
// switched-off finishing tools, quick correction and dynamic tone zeroed. True when dynamic
// tone is off.
bool getAPIParams(LMVParams* out, const LMVParams* in);

// Analytics bucket of a value against its limit: "off", "1-32", "33-66", "67-99" or "100".
std::string getBucketFromValue(float value, bool enabled, float max);

#endif
