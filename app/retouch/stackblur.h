// Stack blur of 8-bit planes: linear weights rising to the centre and falling again, with
// running sums so the work per pixel does not depend on the radius. Edges are replicated.
#ifndef KESTRUM_STACKBLUR_H
#define KESTRUM_STACKBLUR_H

#include <stdint.h>

// One 8-bit channel with a row pitch shared by src and dst (which may be the same buffer).
// A radius of 0 or below copies.
void stack_blur8_vec(const uint8_t* src, uint8_t* dst, int width, int height, int pitch,
                     int radius);

// Packed 3-channel pixels without row padding; src and dst may be the same buffer. A radius
// below 1 copies.
void stack_blur_vec(const uint8_t* src, uint8_t* dst, int width, int height, int radius);

// Blurs each column of a packed plane (pitch = width) in place along the rows. Columns in
// groups of 8 divide by multiplying with the single-precision reciprocal of (radius + 1)^2
// and truncating; the remaining columns on the right divide exactly.
void stack_blur_columns(uint8_t* plane, int width, int height, int radius);

#endif
