// Imaging kit: 8-bit interleaved images of mode "RGB" (3 bands) or "RGBa" (4 bands), with
// separable resampling, Gaussian blur, unsharp mask, flips, transposes and quarter turns.
// Every band is filtered independently; nothing is premultiplied and channel order is opaque.
#ifndef LMV_ENGINE_IMAGING_H
#define LMV_ENGINE_IMAGING_H

#include <stddef.h>
#include <stdint.h>

#include "LumoraPro.h"

struct KitImage {
    char mode[8];
    int32_t bands;  // bytes per pixel
    int32_t xsize;
    int32_t ysize;
    int32_t linesize;  // bytes per row: packed in kitNew's images, at least that in a view
    uint8_t* block;
};

// Copies `pixels` pixels of one row from a raw buffer to kit layout or back.
typedef void (*KitShuffler)(uint8_t* out, const uint8_t* in, int32_t pixels);

struct KitCodecState {
    int32_t xsize;
    int32_t ysize;
    int32_t ystep;
    KitShuffler shuffle;
    int32_t bits;   // bits per pixel of the raw form
    int32_t pitch;  // bytes from one raw row to the next
};

enum { KIT_FILTER_LANCZOS = 1, KIT_FILTER_MITCHELL = 6 };

// Null for an unknown mode, a negative or overflowing size, or when memory is short.
LMV_EXPORT KitImage* kitNew(const char* mode, int32_t xsize, int32_t ysize);
LMV_EXPORT void kitDelete(KitImage* image);

// Row converters for (image mode, raw mode); only identical modes have one.
LMV_EXPORT KitShuffler kitFindUnpacker(const char* mode, const char* rawmode, int32_t* bits);
LMV_EXPORT KitShuffler kitFindPacker(const char* mode, const char* rawmode, int32_t* bits);
// Copies state->ysize rows from `buffer` (bytes long) into the image, or the image out to it.
LMV_EXPORT bool kitRawDecode(KitImage* image, const KitCodecState* state, const uint8_t* buffer,
                             size_t bytes);
LMV_EXPORT bool kitRawEncode(const KitImage* image, const KitCodecState* state, uint8_t* buffer,
                             size_t bytes);

// Filter kernels, exposed for tests: Lanczos with support 3 and Mitchell-Netravali B = C = 1/3.
LMV_EXPORT double kitLanczos(double x);
LMV_EXPORT double kitMitchell(double x);

// A new image of the requested size resampled from box {x0, y0, x1, y1} of `in`; a plain copy
// when neither size nor box changes. Null when memory is short or the filter is unknown.
LMV_EXPORT KitImage* kitResample(const KitImage* in, int32_t xsize, int32_t ysize, int32_t filter,
                                 const float box[4]);
// The same resampling into `out` (a kit image or a view of the same bands, not overlapping
// `in`), of out's size. False when memory is short or the filter or box is wrong.
LMV_EXPORT bool kitResampleInto(const KitImage* in, KitImage* out, int32_t filter,
                                const float box[4]);
// Blur of `in` into `out` (same mode and size) by `passes` extended box passes approximating
// a Gaussian of standard deviation `radius`. Returns `out`, or null on failure.
LMV_EXPORT KitImage* kitGaussianBlur(KitImage* out, const KitImage* in, float radius,
                                     int32_t passes);
// Unsharp mask of `in` into `out` (same mode and size; it may be `in`). Returns `out`, or null
// when short of memory, `out` then unchanged when it is `in`.
LMV_EXPORT KitImage* kitUnsharpMask(KitImage* out, const KitImage* in, float radius,
                                    int32_t percent, int32_t threshold);
// The unsharp mask in place, in bands of `bandRows` rows with their blur halos, so the scratch
// is a few bands instead of an image; 0 picks the band size (one blurred image when bands would
// need as much). The result is the same for every band size.
LMV_EXPORT KitImage* kitUnsharpMaskBands(KitImage* image, float radius, int32_t percent,
                                         int32_t threshold, int32_t bandRows);

// Geometric transforms; `out` must have the transformed size and the same mode.
LMV_EXPORT KitImage* kitFlipLeftRight(KitImage* out, const KitImage* in);
LMV_EXPORT KitImage* kitFlipTopBottom(KitImage* out, const KitImage* in);
LMV_EXPORT KitImage* kitRotate90(KitImage* out, const KitImage* in);  // counter-clockwise
LMV_EXPORT KitImage* kitRotate180(KitImage* out, const KitImage* in);
LMV_EXPORT KitImage* kitRotate270(KitImage* out, const KitImage* in);  // clockwise
LMV_EXPORT KitImage* kitTranspose(KitImage* out, const KitImage* in);
LMV_EXPORT KitImage* kitTransverse(KitImage* out, const KitImage* in);

#endif
