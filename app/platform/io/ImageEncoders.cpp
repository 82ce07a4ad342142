/*
 * Writes a picture to disk as JPEG, TIFF, PNG or BMP and picks the format from a path's extension.
 * TIFF and PNG first copy the pixels into one tightly packed RGB or RGBA buffer, while JPEG feeds
 * the image's own scan lines to the library and BMP leaves the writing to Qt. libjpeg and libpng
 * report fatal errors through callbacks that longjmp back into the encoding code, so what is
 * needed after a jump sits in a structure reached through the library's error pointer. The PNG
 * path can also run without a file, to test whether a colour profile can be stored.
 */
#include "ImageEncoders.h"

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <QFile>
#include <QImageWriter>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The text after the last dot of the file name, in lower case. It is empty when there is no dot or
// the name ends in one.
std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: in "/a.b/file" the dot is at 2 and the
    // slash at 4, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot + 1);
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 would be as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Straight (unassociated) RGBA samples of the picture, 8 or 16 bits, host order. An opaque
// picture's samples are already straight.
QImage straightImage(const OutputPicture& picture) {
    if (!picture.hasAlpha) return picture.image;
    return picture.image.convertToFormat(picture.bitsPerSample() == 16 ? QImage::Format_RGBA64
                                                                       : QImage::Format_RGBA8888);
}

// JFIF stores densities in 16 bits, hence the upper limit. The negated comparison also catches
// NaN, which gets 72 like any value below 1. Fractions are cut off: 299.9 gives 299.
uint16_t densityValue(double dpi) {
    if (!(dpi >= 1.0)) return 72;
    return uint16_t(std::min(dpi, 65535.0));
}

// The manager has to stay the first member: libjpeg only knows a pointer to it, and jpegErrorExit
// casts that pointer back to the whole structure.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler does not return. The text is formatted before the jump, while
// the failing call's parameters are still in the library object.
void jpegErrorExit(j_common_ptr info) {
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// The result of fclose is dropped here, so the encoders flush and check the stream themselves
// before the handle goes out of scope.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

// Rows of 3 samples (alpha dropped) or 4 for the encoders that take plain buffers.
std::vector<uint8_t> packRows(const QImage& straight, int bytesPerSample, bool keepAlpha,
                              size_t& rowBytes) {
    const int width = straight.width(), height = straight.height();
    const int samples = keepAlpha ? 4 : 3;
    // The cast comes first so that the product is computed in size_t. Five pixels of 16 bits
    // without alpha give 5 * 3 * 2 = 30 bytes, with no padding between rows.
    rowBytes = size_t(width) * samples * bytesPerSample;
    std::vector<uint8_t> out(rowBytes * size_t(height));
    for (int y = 0; y < height; ++y) {
        // The input must hold four samples per pixel in R, G, B, A order at the given sample size,
        // since bytes are copied without looking at the image's format. Rows are fetched one by
        // one because a QImage may pad its scan lines.
        const uint8_t* in = straight.constScanLine(y);
        uint8_t* row = out.data() + rowBytes * size_t(y);
        if (keepAlpha) {
            std::memcpy(row, in, rowBytes);
            continue;
        }
        // Input and output advance at different steps. With 16-bit samples, pixel 2 is read from
        // byte 16 and written at byte 12, and the two alpha bytes after it are skipped.
        const size_t px = size_t(3) * bytesPerSample, inPx = size_t(4) * bytesPerSample;
        for (int x = 0; x < width; ++x) std::memcpy(row + px * x, in + inPx * x, px);
    }
    return out;
}

// The picture's straight samples packed for an encoder; false when memory runs out.
bool packPicture(const OutputPicture& picture, bool keepAlpha, std::vector<uint8_t>& rows,
                 size_t& rowBytes, int& width, int& height, std::string& error) {
    // A failed conversion shows up as a null image, which has to be caught before packRows asks
    // for its scan lines.
    const QImage straight = straightImage(picture);
    if (straight.isNull()) {
        error = "out of memory";
        return false;
    }
    rows = packRows(straight, picture.bitsPerSample() / 8, keepAlpha, rowBytes);
    width = straight.width();
    height = straight.height();
    return true;
}

}  // namespace

// Only the name is looked at, not the file. A path without an extension gives Unknown, just like
// an unlisted one.
OutputFormat outputFormatForPath(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == "jpg" || ext == "jpeg") return OutputFormat::Jpeg;
    if (ext == "tif" || ext == "tiff") return OutputFormat::Tiff;
    if (ext == "png") return OutputFormat::Png;
    if (ext == "bmp") return OutputFormat::Bmp;
    return OutputFormat::Unknown;
}

bool encodeJpeg(const OutputPicture& picture, const std::string& path, const EncodeOptions& options,
                std::string& error) {
    // JPEG holds 8-bit samples without alpha: the alpha is dropped from the straight samples.
    const QImage image = picture.bitsPerSample() == 8
                             ? straightImage(picture)
                             : picture.image.convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull()) {
        error = "out of memory";
        return false;
    }
    // Opened before the setjmp below, as the image is created before it, so the ordinary return
    // after an error jump still destroys both and closes the file.
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    jpeg_compress_struct info;
    JpegError jerr;
    info.err = jpeg_std_error(&jerr.manager);
    jerr.manager.error_exit = jpegErrorExit;
    jerr.message[0] = 0;
    // A fatal libjpeg error in the calls below resumes here with a nonzero value. Objects with
    // destructors should not be created between this point and the end of compression, because
    // longjmp does not unwind them.
    if (setjmp(jerr.jump)) {
        jpeg_destroy_compress(&info);
        error = std::string("JPEG encoding failed: ") + jerr.message;
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    // The rows go in as RGBA without repacking. The extended colour space of libjpeg-turbo makes
    // the compressor skip the fourth byte.
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    // Needs the input colour space set above, from which it chooses the JPEG one. It also resets
    // quality and density, so those have to follow it.
    jpeg_set_defaults(&info);
    // Clamped and then rounded to libjpeg's percent scale: 0.93 becomes 93, and 0 is raised to
    // 0.1, which becomes 10.
    const float q = std::max(0.1f, std::min(1.0f, options.jpegQuality));
    jpeg_set_quality(&info, int(q * 100.0f + 0.5f), TRUE);
    info.write_JFIF_header = TRUE;
    // Unit 1 means dots per inch, which is what the two densities below hold.
    info.density_unit = 1;
    info.X_density = densityValue(options.dpiX);
    info.Y_density = densityValue(options.dpiY);
    jpeg_start_compress(&info, TRUE);
    // The profile goes into marker segments, which libjpeg accepts only after compression has
    // started and before the first scan line is written.
    if (picture.space && !picture.space->icc().empty())
        jpeg_write_icc_profile(&info, picture.space->icc().data(),
                               unsigned(picture.space->icc().size()));
    // The library advances next_scanline itself as it takes each row, so the loop has no counter
    // of its own.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffered data may reach the disk only now, so a full disk can first show up in this flush.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
        error = "write error on " + path;
        return false;
    }
    return true;
}

bool encodeTiff(const OutputPicture& picture, const std::string& path, const EncodeOptions& options,
                std::string& error) {
    const int bits = picture.bitsPerSample();
    std::vector<uint8_t> rows;
    size_t rowBytes = 0;
    int width = 0, height = 0;
    if (!packPicture(picture, options.writeAlpha, rows, rowBytes, width, height, error))
        return false;
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) {
        error = "cannot open " + path;
        return false;
    }
    // Must agree with the keepAlpha value given to packPicture, since libtiff derives from it how
    // many bytes it reads for each row.
    const uint16_t samples = options.writeAlpha ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, bits == 8 ? COMPRESSION_LZW : COMPRESSION_NONE);
    if (options.writeAlpha) {
        // Marks the fourth sample as unassociated alpha, so readers do not take the colours for
        // premultiplied ones.
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    // The default strip size is worked out from the bytes in a row, so width, sample size and
    // sample count have to be set before this.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(options.tiffXResolution));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(options.tiffYResolution));
    // Any unit other than 3 is written as inches.
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT,
                 uint16_t(options.tiffResolutionUnit == 3 ? RESUNIT_CENTIMETER : RESUNIT_INCH));
    // The tag only tells readers how to turn the picture; the pixels are not rotated. A value
    // outside 1 to 8 leaves the tag out.
    if (options.orientation >= 1 && options.orientation <= 8)
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(options.orientation));
    if (!options.software.empty()) TIFFSetField(tiff, TIFFTAG_SOFTWARE, options.software.c_str());
    if (picture.space && !picture.space->icc().empty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(picture.space->icc().size()),
                     picture.space->icc().data());
    bool ok = true;
    // The first row that fails ends the loop, and its result carries through to the return value.
    for (int y = 0; y < height && ok; ++y)
        ok = TIFFWriteScanline(tiff, rows.data() + rowBytes * size_t(y), uint32_t(y), 0) == 1;
    // TIFFClose returns nothing, so the directory is written explicitly to learn whether that
    // worked. The close below runs on success and failure alike.
    if (ok) ok = TIFFWriteDirectory(tiff) == 1;
    TIFFClose(tiff);
    if (!ok) error = "TIFF encoding failed for " + path;
    return ok;
}

namespace {

// Lives in runPng's frame and is handed to libpng as its error pointer, so the callbacks can fill
// it and the text survives the jump.
struct PngState {
    std::jmp_buf jump;
    std::string message;
    std::string warning;  // the last one
    // Kept here rather than in a local string, because png_error leaves pngSetColorSpace by
    // longjmp and a local's destructor would not run.
    std::string refusal;
};

// libpng requires that an error handler does not return. The message is copied first, since the
// caller's text need not outlive the jump.
void pngError(png_structp png, png_const_charp message) {
    PngState* state = static_cast<PngState*>(png_get_error_ptr(png));
    state->message = message ? message : "";
    std::longjmp(state->jump, 1);
}

void pngWarning(png_structp png, png_const_charp message) {
    static_cast<PngState*>(png_get_error_ptr(png))->warning = message ? message : "";
}

// The inputs of one run. The space and the row pointers are borrowed and must outlive it; rows may
// be null only when there is no file.
struct PngJob {
    int width;
    int height;
    int bits;
    bool alpha;
    const OutputColorSpace* space;
    double dpiX;
    double dpiY;
    png_bytep* rows;
};

// The colour space goes into an sRGB chunk (with gAMA and cHRM for readers that know only
// those) when it is sRGB, else into iCCP. What libpng finds odd in a profile only warns; a
// profile it will not store at all fails the write.
void pngSetColorSpace(png_structp png, png_infop info, const OutputColorSpace& space) {
    // Without profile data no colour chunk is written, and that is not an error.
    if (space.icc().empty()) return;
    if (space.describesSRGB()) {
        png_set_sRGB_gAMA_and_cHRM(png, info, space.renderingIntent());
        return;
    }
    // Whether it is sRGB is settled above, not by libpng's list of known sRGB profiles.
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
    png_set_iCCP(png, info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE, space.icc().data(),
                 png_uint_32(space.icc().size()));
    // A rejected profile may produce only a warning, so success is read from whether the info
    // structure now holds an iCCP entry. If not, the last warning supplies the reason.
    if (png_get_valid(png, info, PNG_INFO_iCCP)) return;
    PngState* state = static_cast<PngState*>(png_get_error_ptr(png));
    state->refusal = "the colour profile cannot be stored in PNG: " + state->warning;
    png_error(png, state->refusal.c_str());
}

// An inch is 0.0254 m, so 72 dpi is 2834.6 and rounds to 2835. Values below 1, from a million up,
// or NaN count as 72, which keeps the result within 32 bits.
png_uint_32 pixelsPerMetre(double dpi) {
    return png_uint_32((dpi >= 1.0 && dpi < 1.0e6 ? dpi : 72.0) / 0.0254 + 0.5);
}

// Every libpng call that may jump back lives here, outside the frame that set the jump. Without
// a file only the header and the colour space are set.
void pngWriteAll(png_structp png, png_infop info, FILE* file, const PngJob& job) {
    png_init_io(png, file);
    png_set_benign_errors(png, 1);
    // The header comes first because libpng checks a profile against the colour type set here.
    png_set_IHDR(png, info, png_uint_32(job.width), png_uint_32(job.height), job.bits,
                 job.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (job.space) pngSetColorSpace(png, info, *job.space);
    if (!file) return;
    png_set_pHYs(png, info, pixelsPerMetre(job.dpiX), pixelsPerMetre(job.dpiY),
                 PNG_RESOLUTION_METER);
    // Writes the chunks that precede the pixels, so the header, colour space and resolution have
    // to be set by now.
    png_write_info(png, info);
    if (job.bits == 16) {
        // On 16-bit photographs the adaptive filters at the default level take three times as
        // long for about 7 % less size: the Up filter alone at the fastest level.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_compression_level(png, 1);
        // Finds the host's byte order: a little-endian machine stores the 1 in the first byte, and
        // only then are the samples swapped.
        const uint16_t probe = 1;
        uint8_t first;
        std::memcpy(&first, &probe, 1);
        if (first == 1) png_set_swap(png);  // PNG stores 16-bit samples big-endian
    }
    png_write_image(png, job.rows);
    png_write_end(png, info);
}

bool runPng(FILE* file, const PngJob& job, std::string& error) {
    PngState state;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
    if (!png) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // A null info short-circuits the test, so a failed allocation and a later error jump share one
    // cleanup. png and info do not change after setjmp, so their values remain valid after a jump.
    if (!info || setjmp(state.jump)) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        error = "PNG encoding failed: " + state.message;
        return false;
    }
    pngWriteAll(png, info, file, job);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool encodePng(const OutputPicture& picture, const std::string& path, const EncodeOptions& options,
               std::string& error) {
    const int bits = picture.bitsPerSample();
    std::vector<uint8_t> rows;
    size_t rowBytes = 0;
    int width = 0, height = 0;
    if (!packPicture(picture, options.writeAlpha, rows, rowBytes, width, height, error))
        return false;
    // The pointers refer into rows, which must not be resized until the write is over.
    std::vector<png_bytep> pointers(static_cast<size_t>(height));
    for (size_t y = 0; y < pointers.size(); ++y) pointers[y] = rows.data() + rowBytes * y;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    const PngJob job{
        width,        height,       bits,           options.writeAlpha, picture.space.get(),
        options.dpiX, options.dpiY, pointers.data()};
    if (!runPng(file.get(), job, error)) return false;
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
        error = "write error on " + path;
        return false;
    }
    return true;
}

// Goes through the same colour space code as a real write, with a one-pixel RGB header and neither
// file nor rows. On success why is left as it was.
bool pngCanStore(const OutputColorSpace& space, std::string& why) {
    const PngJob job{1, 1, 8, false, &space, 72.0, 72.0, nullptr};
    return runPng(nullptr, job, why);
}

bool encodeBmp(const OutputPicture& picture, const std::string& path, std::string& error) {
    // The alpha channel follows the picture itself here, since this encoder takes no options.
    const QImage image = picture.image.convertToFormat(picture.hasAlpha ? QImage::Format_ARGB32
                                                                        : QImage::Format_RGB888);
    // The format is named explicitly, so the path's extension plays no part in the choice.
    QImageWriter writer(QFile::decodeName(QByteArray::fromStdString(path)), "bmp");
    if (image.isNull() || !writer.write(image)) {
        error = "BMP encoding failed: " + writer.errorString().toStdString();
        return false;
    }
    return true;
}
