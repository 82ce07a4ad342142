// Writes small Bayer (RGGB) DNGs of a scene given as linear camera RGB, with the camera and lens
// tags a RAW developer reads: make, model, lens, focal length, aperture, white and black level,
// the colour matrix and the as-shot neutral. Header only (libtiff and exiv2), so that a test, a
// fuzz seed maker or a small tool can use it.
#ifndef KESTRUM_TESTS_DNG_WRITER_H
#define KESTRUM_TESTS_DNG_WRITER_H

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exiv2/exiv2.hpp>
#include <functional>
#include <string>
#include <vector>

namespace dng_writer {

using Rgb = std::array<float, 3>;

struct Options {
    int width = 600;
    int height = 400;
    std::string make = "Kestrum";
    std::string model = "Test Camera";
    std::string lens;       // EXIF lens model; empty writes none
    float focalLength = 0;  // mm; 0 writes none
    float aperture = 0;     // f-number; 0 writes none
    uint16_t black = 0;
    uint16_t white = 65535;
    // XYZ to camera RGB under D65. The default makes the camera's RGB linear sRGB.
    std::array<float, 9> colorMatrix = {3.2404542f,  -1.5371385f, -0.4985314f,
                                        -0.9692660f, 1.8760108f,  0.0415560f,
                                        0.0556434f,  -0.2040259f, 1.0572252f};
    Rgb asShotNeutral = {1.f, 1.f, 1.f};
    // Linear camera RGB of the scene at a pixel, 1 = the white level (values above clip).
    std::function<Rgb(int x, int y)> scene;
};

// A grey ramp from left to right, the default scene.
inline Rgb ramp(int x, int, int width) {
    const float v = 0.02f + 0.5f * float(x) / float(std::max(1, width - 1));
    return {v, v, v};
}

// A grid of dark lines on a light ground, `cells` across; lines are 2 pixels wide.
inline std::function<Rgb(int, int)> grid(int width, int height, int cells) {
    return [=](int x, int y) -> Rgb {
        const int stepX = std::max(4, width / cells), stepY = std::max(4, height / cells);
        const bool line = (x % stepX) < 2 || (y % stepY) < 2;
        const float v = line ? 0.03f : 0.45f;
        return {v, v, v};
    };
}

inline bool write(const std::string& path, const Options& o) {
    if (o.width < 2 || o.height < 2) return false;
    {
        TIFF* t = TIFFOpen(path.c_str(), "w");
        if (!t) return false;
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, uint32_t(0));
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(o.width));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(o.height));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(32803));  // colour filter array
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(o.height));
        TIFFSetField(t, TIFFTAG_MAKE, o.make.c_str());
        TIFFSetField(t, TIFFTAG_MODEL, o.model.c_str());
        TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(1));
        const uint8_t version[4] = {1, 4, 0, 0};
        TIFFSetField(t, TIFFTAG_DNGVERSION, version);
        TIFFSetField(t, TIFFTAG_DNGBACKWARDVERSION, version);
        const std::string unique = o.make + " " + o.model;
        TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, unique.c_str());
        const uint16_t patternSize[2] = {2, 2};
        TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, patternSize);
        const uint8_t pattern[4] = {0, 1, 1, 2};
        TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
        TIFFSetField(t, TIFFTAG_COLORMATRIX1, uint16_t(9), o.colorMatrix.data());
        TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(21));  // D65
        TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, uint16_t(3), o.asShotNeutral.data());
        const float black = o.black;
        TIFFSetField(t, TIFFTAG_BLACKLEVEL, uint16_t(1), &black);
        const uint32_t white = o.white;
        TIFFSetField(t, TIFFTAG_WHITELEVEL, uint16_t(1), &white);
        std::vector<uint16_t> row(size_t(o.width));
        for (int y = 0; y < o.height; ++y) {
            for (int x = 0; x < o.width; ++x) {
                const Rgb rgb = o.scene ? o.scene(x, y) : ramp(x, y, o.width);
                const int channel = (y & 1) == 0 ? ((x & 1) == 0 ? 0 : 1) : ((x & 1) == 0 ? 1 : 2);
                // The camera records the scene times its as-shot neutral.
                const float v =
                    std::max(0.f, rgb[size_t(channel)] * o.asShotNeutral[size_t(channel)]);
                const float level = float(o.black) + v * float(o.white - o.black);
                row[size_t(x)] = uint16_t(std::min(float(o.white), std::round(level)));
            }
            if (TIFFWriteScanline(t, row.data(), uint32_t(y), 0) < 0) {
                TIFFClose(t);
                return false;
            }
        }
        TIFFClose(t);
    }
    if (o.lens.empty() && o.focalLength <= 0 && o.aperture <= 0) return true;
    try {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        if (!o.lens.empty()) exif["Exif.Photo.LensModel"] = o.lens;
        if (o.focalLength > 0)
            exif["Exif.Photo.FocalLength"] =
                Exiv2::Rational(int(std::lround(o.focalLength * 10)), 10);
        if (o.aperture > 0)
            exif["Exif.Photo.FNumber"] = Exiv2::Rational(int(std::lround(o.aperture * 10)), 10);
        image->writeMetadata();
    } catch (const Exiv2::AnyError&) {
        return false;
    }
    return true;
}

}  // namespace dng_writer

#endif
