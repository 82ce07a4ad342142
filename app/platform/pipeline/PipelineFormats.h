// Pixel-format answers about the interleaved buffers of the correction pipeline: R, G, B or
// R, G, B, A samples of 8 or 16 bits, described by a LumoraImageTransfer.
#ifndef KESTRUM_PIPELINEFORMATS_H
#define KESTRUM_PIPELINEFORMATS_H

#include "LMVPlatformTypes.h"
#include "LumoraProInternal.h"

// Depth 0 or 1 and a stride of at least 4 (8-bit) or 8 (16-bit) bytes per pixel.
bool hasAlpha(const LumoraImageTransfer& image);
// Bytes per pixel / bytes per sample is 4 or more.
bool hasAlphaByPixelSize(const LumoraImageTransfer& image);
// The library's pixel type of the buffer (a depth other than 0 or 1 counts as 8-bit RGB).
int getLMFmt(const LumoraImageTransfer& image, bool isBGR);
// The red-eye library's pixel code of the buffer.
int getReFmt(const LumoraImageTransfer& image, bool isBGR);
// Swaps the first and third samples of every pixel of a 16-bit BGRA buffer in place.
void swapRBinBGRA16(const LumoraImageTransfer& image, bool isBGR);

// A LumoraImageTransfer over interleaved pixels: the three channel pointers at successive
// samples of the first pixel.
LumoraImageTransfer makeLumoraImageTransfer(uint8_t* pixels, int depth, int width, int height,
                                            int stride, int bytesPerPixel);
// The platform's record of the same buffer (for the blend and the look helpers).
LMVImageTransfer toPlatformTransfer(const LumoraImageTransfer& image);
// A one-sample mask of 8-bit (or, with is16, 16-bit) samples as the blend takes it.
LMVImageTransfer maskTransfer(uint8_t* pixels, int width, int height, int stride, bool is16);
// The library's view of the buffer with the pixel type of getLMFmt.
LMVIMAGE lmvImageOf(const LumoraImageTransfer& image, bool isBGR);

#endif
