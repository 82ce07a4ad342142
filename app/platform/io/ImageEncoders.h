// Encoders of the batch writer's output files: JPEG (libjpeg-turbo), TIFF (libtiff), PNG
// (libpng) and BMP (Qt). Each writes one file at a path, carrying the colour profile and the
// resolution; a failure answers false with a reason and may leave a partial file behind, so
// callers write into a temporary file.
#ifndef KESTRUM_IMAGEENCODERS_H
#define KESTRUM_IMAGEENCODERS_H

#include <string>

#include "OutputBitmaps.h"

enum class OutputFormat { Unknown, Jpeg, Tiff, Png, Bmp };

// By the path's lower-cased extension: jpg, jpeg, tif, tiff, png, bmp.
OutputFormat outputFormatForPath(const std::string& path);

struct EncodeOptions {
    float jpegQuality = 0.93f;  // 0.1 .. 1.0
    bool writeAlpha = false;    // TIFF and PNG: keep the alpha channel (stored unassociated)
    double dpiX = 72.0;         // JPEG density, PNG physical size
    double dpiY = 72.0;
    // TIFF resolution tags as the TIFF dictionary holds them (unit 2 inches, 3 centimetres).
    double tiffXResolution = 72.0;
    double tiffYResolution = 72.0;
    int tiffResolutionUnit = 2;
    int orientation = 1;   // TIFF orientation tag
    std::string software;  // TIFF software tag; empty writes none
};

bool encodeJpeg(const OutputPicture& picture, const std::string& path, const EncodeOptions& options,
                std::string& error);
// 8-bit pictures LZW-compressed, 16-bit uncompressed.
bool encodeTiff(const OutputPicture& picture, const std::string& path, const EncodeOptions& options,
                std::string& error);
// An sRGB colour space is stated by an sRGB chunk, another one by its profile in iCCP.
bool encodePng(const OutputPicture& picture, const std::string& path, const EncodeOptions& options,
               std::string& error);
// Whether encodePng can state the colour space; false with the reason when libpng refuses to
// store its profile.
bool pngCanStore(const OutputColorSpace& space, std::string& why);
bool encodeBmp(const OutputPicture& picture, const std::string& path, std::string& error);

#endif
