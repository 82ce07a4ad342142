// Hue ranges of selective colour. A range is a ramp over the hue circle: the effect rises from
// r to a, stays full from a to m and falls back to nothing at p (degrees, wrapping at 360).
#ifndef KESTRUM_HUERAMP_H
#define KESTRUM_HUERAMP_H

// Centre hue of each of the eight ranges as the program starts with them. The table never
// changes: the selective-colour panel keeps the centres it edits in a table of its own, so
// default ranges are the same wherever and whenever they are built.
extern const int kHueRangeCenters[8];

namespace HueRamp {

// Ramp of range `index` (values above 7 count as 7, below 0 as 0) for a full-strength width
// `range` and a slope width `feather`, centred on kHueRangeCenters[index].
void rangefeather2ramp(int* r, int* a, int* m, int* p, int index, int range, int feather);

// The same ramp centred on the hue `center`.
void rampAroundCenter(int* r, int* a, int* m, int* p, int center, int range, int feather);

// Centre of a stored ramp: the middle of the stretch from a to m (the upper middle degree of an
// odd stretch).
int rampCenter(int a, int m);

// Range and feather of a ramp; both 0 when the corners are not in order r < a < m < p around
// the circle.
void ramp2rangefeather(int r, int a, int m, int p, int* range, int* feather);

}  // namespace HueRamp

#endif
