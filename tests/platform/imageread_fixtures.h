// Small image files written by the same libraries the reader uses, in a per-test directory.
#ifndef KESTRUM_TESTS_IMAGEREAD_FIXTURES_H
#define KESTRUM_TESTS_IMAGEREAD_FIXTURES_H

#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace imageread_fixtures {

// Interleaved 8-bit pixels with a smooth pattern that is easy to check after lossy coding.
inline std::vector<uint8_t> gradient(int w, int h, int components) {
    // Pixels are row-major with no padding, so the pixel at (x, y) starts at byte (y * w + x) *
    // components. The writers below index their input the same way.
    std::vector<uint8_t> px(size_t(w) * h * components);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Component 0 ramps across the width and component 1 down the height, while the third
            // and fourth stay at 96 and 200. With w = 5 the first component runs 0, 63, 127, 191,
            // 255. The max(1, ...) avoids dividing by zero when a side is one pixel, which then
            // gets 0.
            uint8_t* p = &px[(size_t(y) * w + x) * components];
            for (int c = 0; c < components; ++c)
                p[c] = uint8_t(c == 0   ? x * 255 / std::max(1, w - 1)
                               : c == 1 ? y * 255 / std::max(1, h - 1)
                               : c == 2 ? 96
                                        : 200);
        }
    return px;
}

// Replaces what the file held. Binary mode and the explicit length let zero bytes and line endings
// through unchanged.
inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Returns an empty string both for an empty file and for one that cannot be opened.
inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A JPEG of the pixels with libjpeg's defaults, changed by `setup` before it starts.
inline bool writeJpegWith(const std::string& path, int w, int h, int components,
                          J_COLOR_SPACE space, const std::vector<uint8_t>& px,
                          const std::function<void(jpeg_compress_struct&)>& setup,
                          const std::vector<uint8_t>& icc = {}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct c;
    // The compressor keeps a pointer to this handler, so it must live as long as `c`. The standard
    // handler ends the process on a fatal libjpeg error; the false return covers only a file that
    // cannot be opened.
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = components;
    c.in_color_space = space;
    // The defaults depend on in_color_space, so that field has to be set first.
    jpeg_set_defaults(&c);
    // Runs after the defaults, which would otherwise overwrite its changes, and before compression
    // starts, when the parameters become fixed.
    setup(c);
    jpeg_start_compress(&c, TRUE);
    // The profile goes into marker segments, which libjpeg accepts only after jpeg_start_compress
    // and before the first scanline.
    if (!icc.empty()) jpeg_write_icc_profile(&c, icc.data(), unsigned(icc.size()));
    // jpeg_write_scanlines advances next_scanline itself, so the loop needs no counter. `px` must
    // hold at least w * h * components bytes.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&px[size_t(c.next_scanline) * w * components]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    return true;
}

inline bool writeJpeg(const std::string& path, int w, int h, int components, J_COLOR_SPACE space,
                      const std::vector<uint8_t>& px, const std::vector<uint8_t>& icc = {},
                      int quality = 95, bool progressive = false) {
    // The lambda captures by reference, which works because writeJpegWith calls it before
    // returning.
    return writeJpegWith(
        path, w, h, components, space, px,
        [&](jpeg_compress_struct& c) {
            // TRUE limits quantisation table entries to 255, which keeps even very low qualities
            // within baseline JPEG.
            jpeg_set_quality(&c, quality, TRUE);
            if (progressive) jpeg_simple_progression(&c);
        },
        icc);
}

inline bool writeJpegRGB(const std::string& path, int w, int h,
                         const std::vector<uint8_t>& icc = {}) {
    return writeJpeg(path, w, h, 3, JCS_RGB, gradient(w, h, 3), icc);
}

// PNG of the given colour type; 16-bit samples are taken from `px` as host-order words.
inline bool writePng(const std::string& path, int w, int h, int colorType, int depth,
                     const std::vector<uint8_t>& px, const std::vector<uint8_t>& icc = {}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a rejected header, palette or profile ends
    // with both structs and the file released and a false return.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // Every index from 0 to 255 gets an entry, so any byte in `px` is a valid pixel. Index 10
        // becomes (10, 245, 5). A table this long needs a depth of 8.
        png_color palette[256];
        for (int i = 0; i < 256; ++i)
            palette[i] = {png_byte(i), png_byte(255 - i), png_byte(i / 2)};
        png_set_PLTE(png, info, palette, 256);
    }
    if (!icc.empty())
        png_set_iCCP(png, info, "profile", PNG_COMPRESSION_TYPE_BASE, icc.data(),
                     png_uint_32(icc.size()));
    // Writes the chunks that precede the image data, so the palette and profile must already be
    // set.
    png_write_info(png, info);
    // PNG stores 16-bit samples high byte first; the swap turns a little-endian host's words into
    // that order. It must be set before the first row is written.
    if (depth == 16) png_set_swap(png);
    // `px` rows must be packed to exactly this length: 10 RGB pixels at depth 16 take 60 bytes.
    const size_t rowBytes = png_get_rowbytes(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &px[size_t(y) * rowBytes]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

// Selects only how the file stores the samples; the pixels passed to writeTiff are interleaved in
// every case.
enum class TiffLayout { Strips, SeparatePlanes, Tiles };

inline bool writeTiff(const std::string& path, int w, int h, int spp, int bps, int photometric,
                      const std::vector<uint8_t>& px, int extraSample = -1,
                      TiffLayout layout = TiffLayout::Strips) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(bps));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(photometric));
    TIFFSetField(
        t, TIFFTAG_PLANARCONFIG,
        layout == TiffLayout::SeparatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // A negative value leaves the tag out. Zero is a legal tag value, so it is written. The tag
    // describes one sample beyond the colour channels, such as alpha.
    if (extraSample >= 0) {
        uint16_t extra = uint16_t(extraSample);
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    // `bps` must be a multiple of 8. With spp = 4, bps = 16 and w = 10 the three sizes are 2, 8
    // and 80 bytes.
    const size_t bytesPerSample = size_t(bps / 8);
    const size_t pixelBytes = size_t(spp) * bytesPerSample;
    const size_t rowBytes = size_t(w) * pixelBytes;
    if (layout == TiffLayout::Tiles) {
        // TIFF requires tile sides to be multiples of 16, so this is the smallest square tile.
        const int tile = 16;
        TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(tile));
        TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(tile));
        std::vector<uint8_t> buf(size_t(tile) * tile * pixelBytes);
        for (int ty = 0; ty < h; ty += tile)
            for (int tx = 0; tx < w; tx += tile) {
                // Tiles are stored whole even where they pass the image edge. Clearing the buffer
                // keeps pixels of the previous tile out of that padding.
                std::fill(buf.begin(), buf.end(), 0);
                // Copies only the part inside the image. For w = 20 the second tile starts at tx =
                // 16 and takes x = 16 to 19 into its columns 0 to 3.
                for (int y = ty; y < std::min(h, ty + tile); ++y)
                    for (int x = tx; x < std::min(w, tx + tile); ++x)
                        std::memcpy(&buf[(size_t(y - ty) * tile + (x - tx)) * pixelBytes],
                                    &px[size_t(y) * rowBytes + size_t(x) * pixelBytes], pixelBytes);
                // The tile is addressed by pixel position, not by tile index.
                TIFFWriteTile(t, buf.data(), uint32_t(tx), uint32_t(ty), 0, 0);
            }
    } else if (layout == TiffLayout::SeparatePlanes) {
        // Strips of 8 rows make taller images span several: 20 rows give strips of 8, 8 and 4.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(8));
        std::vector<uint8_t> line(size_t(w) * bytesPerSample);
        // Finishes one plane before starting the next, gathering sample `s` of each pixel into a
        // line of w samples.
        for (int s = 0; s < spp; ++s)
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x)
                    std::memcpy(
                        &line[size_t(x) * bytesPerSample],
                        &px[size_t(y) * rowBytes + size_t(x) * pixelBytes + s * bytesPerSample],
                        bytesPerSample);
                // The last argument picks the plane; with interleaved storage it has no effect.
                TIFFWriteScanline(t, line.data(), uint32_t(y), uint16_t(s));
            }
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(8));
        for (int y = 0; y < h; ++y)
            TIFFWriteScanline(t, const_cast<uint8_t*>(&px[size_t(y) * rowBytes]), uint32_t(y), 0);
    }
    // Closing writes the directory that holds the tags, so the file is readable only after this.
    TIFFClose(t);
    return true;
}

// A Bayer (RGGB) DNG of 16-bit samples that brighten to the right; LibRaw takes sides of 22
// pixels or more.
inline bool writeBayerDng(const std::string& path, int w, int h) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, uint32_t(0));
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(32803));  // colour filter array
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    TIFFSetField(t, TIFFTAG_MAKE, "Kestrum");
    TIFFSetField(t, TIFFTAG_MODEL, "Test Camera");
    TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(1));
    const uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_DNGBACKWARDVERSION, version);
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Kestrum Test Camera");
    const uint16_t patternSize[2] = {2, 2};
    TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, patternSize);
    // The 2 by 2 cell in row order, with 0 red, 1 green and 2 blue: red and green on even rows,
    // green and blue on odd ones.
    const uint8_t pattern[4] = {0, 1, 1, 2};
    // This tag takes its element count ahead of the array, unlike the fixed-size tags above.
    TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
    // An identity matrix in row order, so it mixes no channels.
    const float matrix[9] = {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f};
    TIFFSetField(t, TIFFTAG_COLORMATRIX1, uint16_t(9), matrix);
    TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(21));
    // Equal values mean that equal raw red, green and blue count as neutral, so white balance
    // scales no channel against another.
    const float neutral[3] = {1.f, 1.f, 1.f};
    TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, uint16_t(3), neutral);
    std::vector<uint16_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        // All rows are alike, so each filter colour follows the same ramp. It goes from 2000 at x
        // = 0 to 65450 at x = 423; at x = 424 the 16-bit value wraps to 64, so widths up to 424
        // keep it rising.
        for (int x = 0; x < w; ++x) row[size_t(x)] = uint16_t(2000 + 150 * x);
        TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    }
    TIFFClose(t);
    return true;
}

// A PNG that claims the given size but carries almost no data.
inline std::string pngHeaderOnly(uint32_t w, uint32_t h) {
    // PNG integers are big-endian: 258 becomes the bytes 0, 0, 1, 2.
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        // The checksum covers the type and the data, while the length counts the data alone. For
        // IHDR that is a length of 13 and a checksum over 17 bytes.
        std::string body = type + data;
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
        return be32(uint32_t(data.size())) + body + be32(uint32_t(crc));
    };
    std::string ihdr = be32(w) + be32(h) + std::string{8, 2, 0, 0, 0};  // 8-bit RGB
    // The explicit length is needed because the data contains zero bytes, at which a plain C
    // string would end.
    std::string idat = std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) +
           chunk("IEND", "");
}

// Adds EXIF entries, given as key/value text pairs, to an existing file.
inline void addExif(const std::string& path,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    // Reading first keeps the metadata already in the file, since writeMetadata stores the whole
    // in-memory set.
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    // Exiv2 parses the text according to the tag's type. A key that already exists, or is repeated
    // in the list, ends with the last value given.
    for (const auto& e : entries) exif[e.first] = e.second;
    image->writeMetadata();
}

inline void setExifRational(const std::string& path, const std::string& key, int num, int den) {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    // Assigning an Exiv2::Rational stores a signed rational directly, without the text parsing
    // that addExif relies on.
    image->exifData()[key] = Exiv2::Rational(num, den);
    image->writeMetadata();
}

// An RGB profile with wide primaries, so converting to sRGB visibly moves saturated colours.
inline std::vector<uint8_t> wideGamutProfile() {
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {
        {0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    // All three array entries point to this one curve, so it is freed once. The profile holds its
    // own copies by now.
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    // With a null buffer the call only reports the size needed; the second call fills the buffer.
    cmsSaveProfileToMem(p, nullptr, &size);
    std::vector<uint8_t> data(size);
    cmsSaveProfileToMem(p, data.data(), &size);
    cmsCloseProfile(p);
    return data;
}

}  // namespace imageread_fixtures

#endif
