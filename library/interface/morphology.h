// Grey and binary morphology on 8-bit planes (W x H bytes, rows packed).
#ifndef LMV_MORPHOLOGY_H
#define LMV_MORPHOLOGY_H

#include <stdint.h>

#include <deque>
#include <vector>

#include "LumoraPro.h"

typedef std::deque<int32_t> LMVPixelQueue;

// Reconstruction by dilation of marker under mask; out may not alias the inputs.
LMV_EXPORT void imreconstruct(uint8_t* out, const uint8_t* marker, const uint8_t* mask, int32_t W,
                              int32_t H, int32_t connectivity);
// Phases of the reconstruction on padded planes ((W + 2) x (H + 2), border 0).
LMV_EXPORT void scan_raster_order(uint8_t* J, const uint8_t* I, int32_t Wp, int32_t Hp,
                                  int32_t connectivity);
LMV_EXPORT void scan_antiraster_order(uint8_t* J, const uint8_t* I, int32_t Wp, int32_t Hp,
                                      int32_t connectivity, LMVPixelQueue& queue);
LMV_EXPORT bool propagation_check(const uint8_t* J, const uint8_t* I, int32_t p, int32_t q);
LMV_EXPORT void propagation_step(uint8_t* J, const uint8_t* I, int32_t Wp, int32_t Hp,
                                 int32_t connectivity, LMVPixelQueue& queue);

LMV_EXPORT void set_nonborder_pixels_to_0(uint8_t* plane, int32_t W, int32_t H);
LMV_EXPORT void imcomplement(uint8_t* plane, int32_t n);
LMV_EXPORT void imfill_grey(uint8_t* plane, int32_t W, int32_t H, int32_t connectivity,
                            bool inverted);
// Pixel index lists (y * W + x) of the white (255) or black (0) components, ordered by their
// first pixel in raster order.
LMV_EXPORT std::vector<std::vector<int32_t>> connected_components(const uint8_t* plane, int32_t W,
                                                                  int32_t H, int32_t connectivity,
                                                                  bool white);
LMV_EXPORT void bwareaopen_grey(uint8_t* plane, int32_t W, int32_t H, int32_t area,
                                int32_t connectivity, bool white);
LMV_EXPORT void bwdilateNaive(uint8_t* plane, int32_t W, int32_t H, int32_t size, bool black);
LMV_EXPORT void bwdilate(uint8_t* plane, int32_t W, int32_t H, int32_t size, bool black);
LMV_EXPORT void bwdilateHorizontal(uint8_t* plane, int32_t W, int32_t H, int32_t size, bool black);

#endif
