// GraduatedFilter: the arithmetic between the graduated filter's integer geometry controls
// and the masks of parameter layers 1 and 2, both ways. Single precision unless noted, in the
// order written, so results match to the last bit.
#ifndef KESTRUM_GRADUATEDFILTER_H
#define KESTRUM_GRADUATEDFILTER_H

#include "LMVPlatformTypes.h"

namespace GraduatedFilter {

// Geometry as the panel's controls hold it.
struct Controls {
    bool radial = true;
    int shape = 0;     // -100..100
    int size = 100;    // 0..200
    int feather = 50;  // 0..100
    int rotation = 0;  // -90..90
    int blend = 100;   // 0..100
    double centerX = 0.5;
    double centerY = 0.5;
};

// The mask of a layer without a filter.
LMVMask defaultMask();

// (v - a) * (d - b) / (c - a) + b; maps a to b and c to d, extrapolating outside.
float scaleLinearly(float a, float b, float c, float d, float v);

// Writes every field of *mask; position 1 is the inside / top layer, any other the outside /
// bottom one.
void fillParamsMaskFromUI(LMVMask* mask, int position, bool radial, int shape, int size,
                          int feather, int rotation, float centerX, float centerY, int blend);

// Control values of a stored mask. Non-finite fields count as the default mask's, and a top
// linear mask whose centre lies on the upper edge reads as size 100.
Controls controlsFromMask(const LMVMask& mask);

// Halves away from zero upwards, as qRound does for float (-2.5 gives -2).
int roundHalfUp(float value);

}  // namespace GraduatedFilter

#endif
