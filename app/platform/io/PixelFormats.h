// Pixel-type codes of the correction library and of the red-eye library for a platform image.
#ifndef KESTRUM_PIXELFORMATS_H
#define KESTRUM_PIXELFORMATS_H

#include "LMVPlatformTypes.h"
#include "LumoraPro.h"

// 16-bit samples (format 1).
bool is16Bit(const LMVImageTransfer& image);
// Four samples a pixel, decided by the stride: at least 4 (8-bit) or 8 (16-bit) bytes per pixel.
bool hasAlpha(const LMVImageTransfer& image);
// LMVIMAGE pixel type (0 to 7); a depth other than 0 or 1 counts as 8-bit without alpha.
int getLMFmt(const LMVImageTransfer& image, bool isBGR);
// Pixel code of the red-eye library.
unsigned getReFmt(const LMVImageTransfer& image, bool isBGR);
// Swaps the first and third samples of every pixel of a 16-bit buffer with alpha when isBGR.
void swapRBinBGRA16(const LMVImageTransfer& image, bool isBGR);
// The image as the correction library sees it (pixels at the first channel).
LMVIMAGE toLMVImage(const LMVImageTransfer& image, int format);
// Splits an LMVIMAGE pixel type into its properties.
void lmvFormatProperties(int format, bool* is16bit, bool* isBGR, bool* alpha);

#endif
