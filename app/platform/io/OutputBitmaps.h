// Output pictures of the batch writer and the operations that make them: orientation, the
// crop chain (flips and quarter turns into the output colour space and depth, then crop
// rectangle, straightening and output size), the watermark, and library resizing and
// sharpening. Pictures are RGBA with alpha premultiplied, 8 or 16 bits per sample; operations
// make new pictures except the watermark and sharpening, which work in place.
#ifndef KESTRUM_OUTPUTBITMAPS_H
#define KESTRUM_OUTPUTBITMAPS_H

#include <QImage>
#include <memory>

#include "LMVPlatformTypes.h"
#include "LumoraPro.h"
#include "OutputColorSpace.h"
#include "PlatformCropSettings.h"
#include "SaveSettings.h"

struct OutputPicture {
    QImage image;  // Format_RGBA8888_Premultiplied or Format_RGBA64_Premultiplied
    bool hasAlpha = false;
    ColorSpaceRef space;  // colour space of the samples

    int width() const { return image.width(); }
    int height() const { return image.height(); }
    int bitsPerSample() const {
        return image.format() == QImage::Format_RGBA64_Premultiplied ? 16 : 8;
    }
};
using PicturePtr = std::unique_ptr<OutputPicture>;

// The correction library's image functions the finishing step uses; the platform hands over
// those it bound. A missing function disables the step that needs it.
struct LibraryImageFunctions {
    int (*resize)(const LMVIMAGE* source, LMVIMAGE* destination) = nullptr;
    int (*sharpen)(LMVIMAGE* image, int percent, int threshold, float radius) = nullptr;
    void (*cropToFill)(const LMVIMAGE* source, LMVIMAGE* destination, int* targetWidth,
                       int* targetHeight) = nullptr;
    int (*calcAutoSharpness)(LMVIMAGE* image, LMVPROFILE* profile, float* amount, float* measure,
                             float* noise, uint8_t* grey) = nullptr;
};

namespace OutputBitmaps {

// A picture over a copy of a transfer's pixels (8-bit or 16-bit, RGB or RGBA, either channel
// order); `premultiplied` says how the transfer's alpha is stored. Null for a bad transfer.
PicturePtr pictureFromTransfer(const LMVImageTransfer& transfer, bool premultiplied,
                               ColorSpaceRef space);

// A picture over the transfer's own pixels, which it reads and writes in place: for RGBA
// samples in that order, premultiplied or opaque, on 32-bit aligned rows. Null for any other
// layout.
PicturePtr pictureOverTransfer(const LMVImageTransfer& transfer, ColorSpaceRef space);

// True when the transfer has four samples a pixel and the fourth is the maximum in every one.
bool everyAlphaOpaque(const LMVImageTransfer& transfer);

// Full alpha everywhere; partly covered samples keep their own colour.
void makeOpaque(OutputPicture& picture);

// The picture with EXIF orientation o applied (its inverse with `invert`).
PicturePtr orientedPicture(const OutputPicture& picture, int orientation, bool invert);

// Depth option: 0 -> 8 bits, 1 -> 16 bits, otherwise the picture's own.
int bitsForDepthOption(int depth, int pictureBits);

PicturePtr createFlipRotated90(const OutputPicture& picture, PlatformCropSettings& crop,
                               const SaveSettings& settings, const ColorSpaceRef& space);
PicturePtr createScaledRotated45(const OutputPicture& picture, const PlatformCropSettings& crop,
                                 const SaveSettings& settings);
PicturePtr createCropRotatedBitmapImageRep(const OutputPicture& picture, PlatformCropSettings& crop,
                                           const SaveSettings& settings,
                                           const ColorSpaceRef& space);

// Blends an 8-bit RGBA watermark into the bottom-right corner, a third of the picture wide.
void applyWatermark(const LMVImageTransfer* watermark, OutputPicture& picture);

// The picture as an LMVIMAGE over its own pixels.
void fillLMVIMAGE(LMVIMAGE& image, OutputPicture& picture);
// Resized copy through the library (crop-to-fill, or fit inside the box); null on failure.
PicturePtr createLMVResizedBitmap(OutputPicture& picture, int width, int height, bool fill,
                                  const LibraryImageFunctions& library);
bool applyLMVSharpen(OutputPicture& picture, int amount, bool automatic,
                     const LibraryImageFunctions& library);
// Library resize for the custom-size modes 6 and 7, then sharpening. Leaves null in place of
// the picture when the resize fails.
void applyLMVResizeAndSharp(PicturePtr& picture, const SaveSettings& settings,
                            const LibraryImageFunctions& library);

// Sharpening of an image with an optional automatic amount (radius and threshold as given).
bool lmvSharpen(LMVIMAGE* image, bool enabled, bool automatic, int amount,
                const LibraryImageFunctions& library, float radius, int threshold);
// Resized copy in new pixels (freed with std::free by the caller).
bool allocLmvResized(const LMVIMAGE* source, LMVIMAGE* target, int width, int height,
                     bool cropToFill, const LibraryImageFunctions& library);

}  // namespace OutputBitmaps

#endif
