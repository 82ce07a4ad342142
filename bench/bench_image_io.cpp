/*
 * Decodes JPEG, PNG and PPM pictures into a BenchImage, encodes them back to files, and makes
 * synthetic test pictures. readImage picks the decoder from the first bytes of the file, not its
 * name, and the decoder fills either the 8-bit or the 16-bit sample vector, as `bits` tells.
 * libjpeg and libpng report errors by longjmp, so the state of a read sits in a heap object made
 * before the jump is set. writeImage encodes into a locked partial file and renames it to the
 * target while a duplicate descriptor still holds the lock, which removeAbandonedPart relies on to
 * spot leftovers.
 */
#include "bench_image_io.h"

#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>

#include "FileChecks.h"
#include "ReadPolicy.h"

namespace {

// The search covers the whole path: "out.v2/photo" gives "v2/photo", which matches no known type.
// Without a dot the result is empty.
std::string lowerExtension(const std::string& path) {
    auto dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char can give for non-ASCII bytes,
    // hence the cast to unsigned char.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// `mgr` must stay the first member: libjpeg hands the callbacks a pointer to it, and they cast
// that pointer back to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect error_exit to return. The text is formatted before the jump, so that the
// code at setjmp finds it in `message`.
void jpegErrorExit(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, err->message);
    longjmp(err->jump, 1);
}

// Running out of data and corrupt data refuse the file, as in the program's reader.
void jpegEmitMessage(j_common_ptr info, int level) {
    // Negative levels are warnings about the data; zero and above are trace messages, which are
    // dropped.
    if (level >= 0) return;
    auto* err = reinterpret_cast<JpegError*>(info->err);
    bool truncated = false;
    // A warning the policy tolerates is only counted, and decoding goes on.
    if (!readpolicy::jpegWarningRefuses(info->err->msg_code, &truncated)) {
        info->err->num_warnings++;
        return;
    }
    if (truncated)
        std::snprintf(err->message, sizeof err->message, "the file is truncated");
    else
        info->err->format_message(info, err->message);
    longjmp(err->jump, 1);
}

// EXIF orientation (1 to 8) of a TIFF-structured block, 1 when it names none.
int exifOrientation(const uint8_t* data, size_t size) {
    // A TIFF header takes 8 bytes: two letters for the byte order, a 16-bit magic number and the
    // 32-bit offset of the first directory.
    if (size < 8) return 1;
    const bool little = data[0] == 'I' && data[1] == 'I';
    if (!little && !(data[0] == 'M' && data[1] == 'M')) return 1;
    const auto u16 = [&](size_t at) -> unsigned {
        // The bytes 01 12 read as 0x1201 in little-endian order and as 0x0112 in big-endian order.
        return little ? data[at] | data[at + 1] << 8 : data[at] << 8 | data[at + 1];
    };
    const auto u32 = [&](size_t at) -> size_t {
        return little ? size_t(u16(at)) | size_t(u16(at + 2)) << 16
                      : size_t(u16(at)) << 16 | size_t(u16(at + 2));
    };
    const size_t ifd = u32(4);
    // The subtraction cannot wrap, since size is at least 8 here. It leaves room for the 2-byte
    // entry count at `ifd`.
    if (ifd > size - 2) return 1;
    const unsigned count = u16(ifd);
    for (unsigned i = 0; i < count; ++i) {
        // Entries of 12 bytes follow the 2-byte count. With the directory at 8, entry 2 starts at
        // 8 + 2 + 24 = 34.
        const size_t entry = ifd + 2 + 12 * size_t(i);
        // A count that promises more entries than the block holds ends the search here, before
        // anything past the end is read.
        if (entry + 12 > size) break;
        if (u16(entry) == 0x0112) {
            // An entry is a tag (2 bytes), a type (2), a count (4) and a value field. A 16-bit
            // value sits in the first two bytes of that field in either byte order.
            const unsigned v = u16(entry + 8);
            return v >= 1 && v <= 8 ? int(v) : 1;
        }
    }
    return 1;
}

// Turns the pixels upright from the stored EXIF orientation.
template <typename Sample>
void orient(std::vector<Sample>& px, int& width, int& height, int orientation) {
    // Orientation 1 is upright already, and values outside 1 to 8 leave the picture as it is.
    if (orientation <= 1 || orientation > 8 || px.empty()) return;
    const int w = width, h = height;
    // Orientations 5 to 8 include a quarter turn or a transpose, so width and height change
    // places.
    const bool swap = orientation >= 5;
    const int ow = swap ? h : w, oh = swap ? w : h;
    std::vector<Sample> out(px.size());
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            int sx = x, sy = y;  // source position of the output pixel
            // The loop runs over output pixels and looks up where each comes from. For orientation
            // 6 and a 4x3 source the output is 3x4: output (0,0) takes source (0,2), the bottom
            // left, and output (2,0) takes source (0,0), which makes a clockwise quarter turn.
            switch (orientation) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                case 8:
                    sx = w - 1 - y;
                    sy = x;
                    break;
            }
            // Rows are packed without padding, three samples to a pixel, so the source index uses
            // the old width and the output index the new one.
            const Sample* s = &px[(size_t(sy) * w + sx) * 3];
            std::copy(s, s + 3, &out[(size_t(y) * ow + x) * 3]);
        }
    px.swap(out);
    width = ow;
    height = oh;
}

// Only the vector that `bits` names holds samples, so only that one is turned.
void orientImage(BenchImage& image, int orientation) {
    if (image.bits == 16)
        orient(image.rgb16, image.width, image.height, orientation);
    else
        orient(image.rgb, image.width, image.height, orientation);
}

// The libjpeg state of one read, released whatever way the read ends; nothing with a destructor
// lives in the function that sets the error jump.
struct JpegRead {
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpeg_progress_mgr progress;
    // Set once the create call has returned. An error raised inside that call leaves it false, and
    // the destructor then does not touch cinfo.
    bool created = false;
    ~JpegRead() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

// Expects the error handlers to be installed in `st` already. Pixels are stored as they lie in the
// file; `orientation` is changed only when an Exif marker is found.
bool readJpegSteps(JpegRead& st, FILE* f, int64_t fileSize, BenchImage& image, int* orientation,
                   std::string& error) {
    jpeg_decompress_struct& cinfo = st.cinfo;
    // Errors in the libjpeg calls below land here with a nonzero result, so this has to come
    // before the first of them.
    if (setjmp(st.err.jump)) {
        error = st.err.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    st.created = true;
    readpolicy::limitJpeg(&cinfo);
    readpolicy::limitJpegScans(&cinfo, &st.progress);
    jpeg_stdio_src(&cinfo, f);
    // APP1 has to be requested before the header is read, otherwise libjpeg skips it and
    // marker_list stays without it. The limit 0xFFFF keeps a marker of full length.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    // libjpeg has no conversion from CMYK or YCCK to RGB, so these are turned away with a clear
    // message before decompression starts.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        error = "a CMYK JPEG file (only greyscale and RGB JPEG files are read)";
        return false;
    }
    if (!readpolicy::sizeAllowed(cinfo.image_width, cinfo.image_height)) {
        error = readpolicy::tooLargeText(cinfo.image_width, cinfo.image_height);
        return false;
    }
    if (!readpolicy::jpegDataCanHold(&cinfo, fileSize, &error)) return false;
    // The TIFF block starts after the six bytes "Exif\0\0", and offsets inside it count from
    // there. With several such markers the last one decides.
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 &&
            std::memcmp(m->data, "Exif\0\0", 6) == 0)
            *orientation = exifOrientation(m->data + 6, m->data_length - 6);
    // Set after jpeg_read_header, which fills in the defaults. Greyscale files are expanded as
    // well, so a row is 3 bytes per pixel for any file that gets here.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    image.width = static_cast<int>(cinfo.output_width);
    image.height = static_cast<int>(cinfo.output_height);
    // Reserving may throw; the caller catches it after the state is released. Rows are added
    // as they are decoded (within the reserved room), so a file whose data ends early, such as
    // a small arithmetic-coded one declaring a big picture, costs only the rows it held.
    const size_t rowBytes = static_cast<size_t>(image.width) * 3;
    image.rgb.reserve(rowBytes * image.height);
    while (cinfo.output_scanline < cinfo.output_height) {
        image.rgb.resize(rowBytes * (cinfo.output_scanline + 1));
        // The pointer is taken after the resize, and it addresses the row just added.
        // jpeg_read_scanlines moves output_scanline on, which drives the loop.
        JSAMPROW row = image.rgb.data() + static_cast<size_t>(cinfo.output_scanline) * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
        // At the end of the file the stdio source of libjpeg supplies an end marker and decoding
        // carries on with filler, so the end is checked after each row.
        if (readpolicy::jpegDataEndedEarly(&cinfo)) {
            error = "the file is truncated";
            return false;
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

bool readJpeg(FILE* f, int64_t fileSize, BenchImage& image, std::string& error) {
    auto st = std::make_unique<JpegRead>();
    // jpeg_std_error fills in all the callbacks, so the two replacements have to follow it.
    st->cinfo.err = jpeg_std_error(&st->err.mgr);
    st->err.mgr.error_exit = jpegErrorExit;
    st->err.mgr.emit_message = jpegEmitMessage;
    st->err.message[0] = 0;
    int orientation = 1;
    if (!readJpegSteps(*st, f, fileSize, image, &orientation, error)) return false;
    // Frees the memory of libjpeg before the turn makes a second copy of the pixels.
    st.reset();
    orientImage(image, orientation);
    return true;
}

// The libpng state of one read with its row pointers, released whatever way the read ends.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Kept here, not in readPngSteps, because a longjmp out of libpng would skip the destructor of
    // a local vector.
    std::vector<png_bytep> rows;
    std::string message;
    ~PngRead() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// libpng requires that its error callback does not return. The PngRead given at creation comes
// back as the error pointer and carries the text to the setjmp branch.
void pngError(png_structp png, png_const_charp message) {
    static_cast<PngRead*>(png_get_error_ptr(png))->message = message ? message : "unknown error";
    png_longjmp(png, 1);
}

// Replaces the default handler, which prints to stderr; decoding goes on after a warning.
void pngWarning(png_structp, png_const_charp) {}

bool readPngSteps(PngRead& st, FILE* f, BenchImage& image, int* orientation, std::string& error) {
    png_structp png = st.png;
    png_infop info = st.info;
    if (setjmp(png_jmpbuf(png))) {
        error = "damaged PNG file: " + st.message;
        return false;
    }
    readpolicy::limitPng(png);
    png_init_io(png, f);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!readpolicy::sizeAllowed(width, height)) {
        error = readpolicy::tooLargeText(width, height);
        return false;
    }
    const bool deep = png_get_bit_depth(png, info) == 16;
    if (deep) png_set_swap(png);  // native 16-bit words
    // Together these turn palette, grey and alpha files into three samples per pixel. A 1-bit grey
    // sample of 1, for instance, becomes 255, 255, 255.
    png_set_strip_alpha(png);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    // Has to follow the transformations: only then does png_get_rowbytes describe the converted
    // rows.
    png_read_update_info(png, info);
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.bits = deep ? 16 : 8;
    const size_t rowBytes = static_cast<size_t>(image.width) * 3 * (deep ? 2 : 1);
    // libpng writes rows of its own computed length into the vectors, so a length other than the
    // one they are sized for would run past a row.
    if (png_get_rowbytes(png, info) != rowBytes) {
        error = "damaged PNG file: unexpected row layout";
        return false;
    }
    // Allocating may throw; the caller catches it after the state is released.
    const size_t samples = static_cast<size_t>(image.width) * image.height * 3;
    st.rows.resize(height);
    if (deep) {
        image.rgb16.assign(samples, 0);
        // The row pointers point into the sample vector, which therefore must not be resized until
        // png_read_image is done.
        for (png_uint_32 y = 0; y < height; ++y)
            st.rows[y] = reinterpret_cast<png_bytep>(image.rgb16.data() + size_t(y) * width * 3);
    } else {
        image.rgb.assign(samples, 0);
        for (png_uint_32 y = 0; y < height; ++y)
            st.rows[y] = image.rgb.data() + size_t(y) * width * 3;
    }
    png_read_image(png, st.rows.data());
    // An eXIf chunk may follow the pixel data, so the orientation is asked for only after the rest
    // of the file is read. The block belongs to `info` and is used before that is destroyed.
    png_read_end(png, info);
    png_uint_32 exifLength = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifLength, &exif) && exif)
        *orientation = exifOrientation(exif, exifLength);
    return true;
}

bool readPng(FILE* f, int64_t fileSize, BenchImage& image, std::string& error) {
    // Chunks that claim more than the file holds are refused before libpng allocates them.
    if (!readpolicy::checkPngLayout(f, fileSize, &error)) return false;
    auto st = std::make_unique<PngRead>();
    st->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, st.get(), pngError, pngWarning);
    st->info = st->png ? png_create_info_struct(st->png) : nullptr;
    // `info` is null as well when the read struct could not be made, so one test covers both.
    if (!st->info) {
        error = "out of memory";
        return false;
    }
    int orientation = 1;
    if (!readPngSteps(*st, f, image, &orientation, error)) return false;
    st.reset();
    orientImage(image, orientation);
    return true;
}

// Next header number of a PPM, skipping white space and comments; -1 when there is none.
long ppmNumber(FILE* f) {
    int c = std::fgetc(f);
    // White space and comments may alternate, so both are skipped in turn until neither is next.
    for (;;) {
        while (c != EOF && std::isspace(c)) c = std::fgetc(f);
        if (c != '#') break;
        while (c != EOF && c != '\n') c = std::fgetc(f);
    }
    long v = 0;
    if (c == EOF || !std::isdigit(c)) return -1;
    for (; c != EOF && std::isdigit(c); c = std::fgetc(f)) {
        v = v * 10 + (c - '0');
        // Keeps the sum from overflowing. The cap lies above the largest size and maximum value
        // accepted, so a legal header never reaches it.
        if (v > 1000000) return -1;
    }
    return v;  // the single white-space character after it is consumed
}

// Binary (P6) or ASCII (P3) PPM with a maximum value up to 65535 (16 bits above 255). The
// samples the header declares must fit in what the file holds before they are allocated.
bool readPpm(FILE* f, int64_t fileSize, BenchImage& image, std::string& error) {
    char magic[2];
    if (std::fread(magic, 1, 2, f) != 2 || magic[0] != 'P' ||
        (magic[1] != '6' && magic[1] != '3')) {
        error = "not a PPM file";
        return false;
    }
    const bool ascii = magic[1] == '3';
    // The declarators are evaluated from left to right, so the three reads follow the order of the
    // header.
    const long w = ppmNumber(f), h = ppmNumber(f), maxv = ppmNumber(f);
    // A maximum value of 0 passes this test and gets its own message below.
    if (w <= 0 || h <= 0 || maxv < 0) {
        error = "PPM header is incomplete or not a number";
        return false;
    }
    if (!readpolicy::sizeAllowed(w, h)) {
        error = "PPM size " + std::to_string(w) + "x" + std::to_string(h) +
                " exceeds the decoding limit (65535 pixels on a side, 268 megapixels)";
        return false;
    }
    if (maxv < 1 || maxv > 65535) {
        error = "PPM maximum value " + std::to_string(maxv) + " is outside 1 to 65535";
        return false;
    }
    const size_t samples = size_t(w) * size_t(h) * 3;
    const size_t bytes = maxv > 255 ? 2 : 1;
    const long at = std::ftell(f);
    const int64_t left = at < 0 ? 0 : fileSize - at;
    // Binary samples take `bytes` each; ASCII ones a digit and a separator, but the last.
    const int64_t needed = ascii ? int64_t(samples) * 2 - 1 : int64_t(samples * bytes);
    if (left < needed) {
        error = "PPM file is truncated: " + std::to_string(fileSize) + " bytes cannot hold the " +
                std::to_string(w) + "x" + std::to_string(h) + " picture it declares";
        return false;
    }
    image.width = int(w);
    image.height = int(h);
    image.bits = maxv > 255 ? 16 : 8;
    // Scaled to the full 8- or 16-bit range.
    const uint32_t top = image.bits == 16 ? 65535 : 255;
    const uint32_t m = uint32_t(maxv);
    auto store = [&](size_t i, uint32_t v) {
        // Adding m / 2 rounds to the nearest value: 1 of 100 gives (255 + 50) / 100 = 3. With v at
        // most m the largest sum is 65535 * 65535 + 32767, which still fits in 32 bits, so callers
        // check v first.
        const uint32_t scaled = (v * top + m / 2) / m;
        if (image.bits == 16)
            image.rgb16[i] = uint16_t(scaled);
        else
            image.rgb[i] = uint8_t(scaled);
    };
    if (image.bits == 16)
        image.rgb16.resize(samples);
    else
        image.rgb.resize(samples);
    // Sets the error and returns false, so that a caller can return its result directly.
    auto tooBig = [&](uint32_t v) {
        error = "PPM value " + std::to_string(v) + " exceeds the maximum " + std::to_string(maxv);
        return false;
    };
    if (ascii) {
        for (size_t i = 0; i < samples; ++i) {
            const long v = ppmNumber(f);
            if (v < 0) {
                error = "PPM file is truncated or holds a value that is not a number";
                return false;
            }
            // ppmNumber accepts values up to a million, so the maximum is checked before scaling.
            if (v > maxv) return tooBig(uint32_t(v));
            store(i, uint32_t(v));
        }
        return true;
    }
    // Binary samples row by row, checked and scaled on the way.
    std::vector<uint8_t> row(size_t(w) * 3 * bytes);
    for (long y = 0; y < h; ++y) {
        if (std::fread(row.data(), 1, row.size(), f) != row.size()) {
            error = "PPM file is truncated";
            return false;
        }
        const size_t base = size_t(y) * size_t(w) * 3;
        for (size_t i = 0; i < size_t(w) * 3; ++i) {
            // PPM stores 16-bit samples with the high byte first: 12 34 is 0x1234.
            const uint32_t v = bytes == 2 ? uint32_t(row[2 * i] << 8 | row[2 * i + 1]) : row[i];
            if (v > m) return tooBig(v);
            store(base + i, v);
        }
    }
    return true;
}

bool writeJpeg(FILE* f, const BenchImage& image, std::string& error) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    if (setjmp(err.jump)) {
        error = err.message;
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, which is set above, and they include a quality, so
    // jpeg_set_quality comes after them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 92, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // Room for one row of reduced samples; it stays empty for 8-bit pictures, whose rows are
    // passed straight from the image.
    std::vector<uint8_t> high(image.bits == 16 ? static_cast<size_t>(image.width) * 3 : 0);
    while (cinfo.next_scanline < cinfo.image_height) {
        const size_t start = static_cast<size_t>(cinfo.next_scanline) * image.width * 3;
        JSAMPROW row;
        if (image.bits == 16) {
            // The JPEG gets 8 bits per sample, so only the high byte is kept: 0xABCD becomes 0xAB.
            for (size_t i = 0; i < high.size(); ++i)
                high[i] = static_cast<uint8_t>(image.rgb16[start + i] >> 8);
            row = high.data();
        } else {
            row = const_cast<uint8_t*>(image.rgb.data()) + start;
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

bool writePng(FILE* f, const BenchImage& image, std::string& error) {
    // With no callbacks given, libpng prints its message to stderr and jumps, so the caller gets
    // only a general text.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "PNG encoding failed";
        return false;
    }
    png_init_io(png, f);
    const bool deep = image.bits == 16;
    png_set_IHDR(png, info, image.width, image.height, deep ? 16 : 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // These have to precede the first png_write_row, where libpng sets up its filter buffers and
    // the compressor.
    if (deep) {
        // As the platform's writer: the Up filter alone and the fastest level for 16-bit samples.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_compression_level(png, 1);
        // PNG stores the high byte first, while the samples are native words: 0x1234 lies in
        // memory as 34 12 on a little-endian machine.
        png_set_swap(png);
    }
    for (int y = 0; y < image.height; ++y) {
        const size_t row = static_cast<size_t>(y) * image.width * 3;
        png_write_row(png, deep ? reinterpret_cast<png_const_bytep>(image.rgb16.data() + row)
                                : image.rgb.data() + row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool readImage(const std::string& path, BenchImage& image, std::string& error) {
    // Cleared first, so a reused image keeps no samples from an earlier read, not even when the
    // open fails.
    image = BenchImage();
    // Only a regular file is read, and finding that out never waits on a pipe or a device.
    std::string why;
    int64_t fileSize = 0;
    File f(filecheck::fopenRegular(path, &why, &fileSize));
    if (!f) {
        error = "cannot open: " + why;
        return false;
    }
    unsigned char magic[4] = {0, 0, 0, 0};
    size_t n = std::fread(magic, 1, 4, f.get());
    // The decoders check the signature themselves and need the stream at its start.
    std::rewind(f.get());
    bool ok = false;
    // Becomes false only when no decoder recognises the file, which leads to the naming of its
    // kind below.
    bool read = true;
    try {
        if (n >= 2 && magic[0] == 0xFF && magic[1] == 0xD8)
            ok = readJpeg(f.get(), fileSize, image, error);
        else if (n >= 4 && magic[0] == 0x89 && magic[1] == 'P' && magic[2] == 'N' &&
                 magic[3] == 'G')
            ok = readPng(f.get(), fileSize, image, error);
        else if (n >= 2 && magic[0] == 'P' && (magic[1] == '6' || magic[1] == '3'))
            ok = readPpm(f.get(), fileSize, image, error);
        else
            read = false;
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the picture";
        ok = false;
    }
    // A decoder may fail halfway; the caller then gets an empty image, not a partly filled one.
    if (!ok) image = BenchImage();
    if (read) return ok;
    // Say what the file is when it is a picture of another kind.
    const std::string head(reinterpret_cast<const char*>(magic), n);
    std::string kind;
    if (n == 0)
        kind = "an empty file";
    else if (head.rfind("II*", 0) == 0 || head.rfind("MM", 0) == 0)
        kind = "a TIFF file";
    else if (head.rfind("GIF", 0) == 0)
        kind = "a GIF file";
    else if (head.rfind("BM", 0) == 0)
        kind = "a BMP file";
    else if (n >= 2 && magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '7')
        kind = std::string("a P") + char(magic[1]) + " portable map, not a colour PPM";
    else
        kind = "not a JPEG, PNG or PPM file";
    error = kind + " (JPEG, PNG and PPM files, binary or ASCII, are read)";
    return false;
}

// Reads headers only and gives the size as stored, before any EXIF turn: a 4000x3000 JPEG with
// orientation 6 gives 4000x3000 here and 3000x4000 from readImage.
bool peekImageSize(const std::string& path, int& width, int& height, int& bits) {
    width = height = 0;
    bits = 8;
    std::string why;
    int64_t fileSize = 0;
    File f(filecheck::fopenRegular(path, &why, &fileSize));
    if (!f) return false;
    // Enough for a PNG signature (8 bytes), the length and type of the first chunk (8), width at
    // 16, height at 20 and bit depth at 24.
    unsigned char head[26] = {};
    const size_t n = std::fread(head, 1, sizeof head, f.get());
    std::rewind(f.get());
    if (n >= 2 && head[0] == 0xFF && head[1] == 0xD8) {
        auto st = std::make_unique<JpegRead>();
        jpeg_decompress_struct& cinfo = st->cinfo;
        cinfo.err = jpeg_std_error(&st->err.mgr);
        st->err.mgr.error_exit = jpegErrorExit;
        st->err.mgr.emit_message = jpegEmitMessage;
        // `st` and `f` were made before the jump was set, so this return releases both.
        if (setjmp(st->err.jump)) return false;
        jpeg_create_decompress(&cinfo);
        st->created = true;
        jpeg_stdio_src(&cinfo, f.get());
        jpeg_read_header(&cinfo, TRUE);
        width = static_cast<int>(cinfo.image_width);
        height = static_cast<int>(cinfo.image_height);
    } else if (n >= 26 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 &&
               std::memcmp(head + 12, "IHDR", 4) == 0) {
        // PNG numbers have the high byte first: 00 00 07 80 is 7 * 256 + 128 = 1920.
        const auto word = [&](int at) {
            return static_cast<uint32_t>(head[at]) << 24 |
                   static_cast<uint32_t>(head[at + 1]) << 16 |
                   static_cast<uint32_t>(head[at + 2]) << 8 | head[at + 3];
        };
        // Checked while still unsigned, so that a huge value cannot turn negative in the cast to
        // int.
        if (word(16) > 65535 || word(20) > 65535) return false;
        width = static_cast<int>(word(16));
        height = static_cast<int>(word(20));
        bits = head[24] == 16 ? 16 : 8;
    } else if (n >= 2 && head[0] == 'P' && (head[1] == '6' || head[1] == '3')) {
        std::fseek(f.get(), 2, SEEK_SET);
        const long w = ppmNumber(f.get()), h = ppmNumber(f.get()), maxv = ppmNumber(f.get());
        if (w <= 0 || h <= 0 || maxv <= 0) return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        bits = maxv > 255 ? 16 : 8;
    }
    // An unrecognised file leaves both at zero and so gives false.
    return width > 0 && height > 0;
}

// Returns an empty, locked file that still bears the name `temp`, or -1 with errno set. When the
// name changed hands during the wait for the lock, it starts over, at most eight times.
int openLockedPart(const std::string& temp) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        // No O_TRUNC before the lock: another run's partial file of the same name is not cut.
        // No link is followed, and a FIFO in the way does not block the open.
        const int fd =
            open(temp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0) return -1;
        struct stat opened, named;
        // ENOLCK and EINVAL are taken to mean that locks are not available here, and the work goes
        // on without one.
        if (flock(fd, LOCK_EX) != 0 && errno != ENOLCK && errno != EINVAL) {
            // close may change errno, so the reason is saved for the caller's message.
            const int why = errno;
            close(fd);
            errno = why;
            return -1;
        }
        // The lock was waited for: the file may have been removed or renamed meanwhile.
        if (fstat(fd, &opened) == 0 && lstat(temp.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
            S_ISREG(opened.st_mode)) {
            // The old content is cut only now, with the lock held and the name confirmed.
            if (ftruncate(fd, 0) == 0) return fd;
            const int why = errno;
            close(fd);
            errno = why;
            return -1;
        }
        // Some other file, or none, has the name now. Closing gives up the lock, and the next
        // attempt opens the name afresh.
        close(fd);
    }
    errno = EBUSY;
    return -1;
}

namespace {

// Moves `temp` to `path`; without `replace` an existing `path` is kept (EEXIST).
bool commit(const std::string& temp, const std::string& path, bool replace) {
    if (replace) return std::rename(temp.c_str(), path.c_str()) == 0;
    // Tests for an existing name and renames in one step, so no file created in between is
    // overwritten.
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails on an existing name as well.
    if (link(temp.c_str(), path.c_str()) == 0) {
        // After the link both names lead to the same file, so dropping the partial name completes
        // the move.
        unlink(temp.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    struct stat st;
    // lstat also counts a symbolic link whose target is gone as an existing name.
    if (lstat(path.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

bool writeImage(const std::string& path, const BenchImage& image, std::string& error,
                bool replace) {
    const std::string ext = lowerExtension(path);
    // Checked before anything is created, so an unsupported type leaves no partial file behind.
    if (ext != "jpg" && ext != "jpeg" && ext != "png") {
        error = "unsupported output type (JPEG and PNG are written)";
        return false;
    }
    // rename cannot cross file systems, so the partial name is the target path with a suffix.
    const std::string temp = path + kPartialSuffix;
    const int fd = openLockedPart(temp);
    if (fd < 0) {
        error = std::string("cannot create: ") + std::strerror(errno);
        return false;
    }
    // A second descriptor keeps the lock from the close of the stream until after the rename.
    const int lock = dup(fd);
    bool ok = lock >= 0;
    if (!ok) error = std::string("cannot create: ") + std::strerror(errno);
    {
        File f(ok ? fdopen(fd, "wb") : nullptr);
        if (!f) {
            if (ok) error = std::string("cannot create: ") + std::strerror(errno);
            // Without a stream nothing owns `fd`, so it is closed by hand; after a successful
            // fdopen the stream closes it.
            close(fd);
            ok = false;
        }
        if (ok) {
            ok = ext == "png" ? writePng(f.get(), image, error) : writeJpeg(f.get(), image, error);
            // Buffered data may fail only when it is flushed, for example on a full disk, so
            // success is not assumed before this.
            if (ok && (std::fflush(f.get()) != 0 || std::ferror(f.get()))) {
                error = std::string("write failed: ") + std::strerror(errno);
                ok = false;
            }
        }
        // release() keeps FileCloser from closing the stream twice. fclose stands before `ok` in
        // the test, so it runs after an earlier failure too, while the first error text is kept.
        if (f && std::fclose(f.release()) != 0 && ok) {
            error = std::string("write failed: ") + std::strerror(errno);
            ok = false;
        }
    }
    if (ok && !commit(temp, path, replace)) {
        error = errno == EEXIST ? std::string("exists already; it is kept")
                                : std::string("cannot rename: ") + std::strerror(errno);
        ok = false;
    }
    // Runs while the lock is still held, so the name cannot yet belong to another writer that
    // honours it.
    if (!ok) std::remove(temp.c_str());
    // An flock belongs to the open file that both descriptors share and ends with the last of
    // them. A writer waiting in openLockedPart then finds the name gone or changed and tries
    // again.
    if (lock >= 0) close(lock);
    return ok;
}

// Returns true only when the file was removed. A writer keeps its lock until the rename, so a lock
// that can be had at once means that no writer is at work.
bool removeAbandonedPart(const std::string& path, long staleSeconds) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool abandoned = false;
    // Only regular files of the current user are considered.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid()) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            abandoned = true;
        else if (errno != EWOULDBLOCK)  // no locks on this file system: judged by its age
            abandoned = time(nullptr) - st.st_mtime > staleSeconds;
    }
    // Still the file that was judged (the lock is held while it is removed).
    struct stat named;
    // The tests stop at the first false one, so `st` is compared only after fstat has filled it.
    abandoned = abandoned && lstat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev &&
                named.st_ino == st.st_ino && unlink(path.c_str()) == 0;
    close(fd);
    return abandoned;
}

// Always writes 8-bit binary PPM; 16-bit pictures are reduced to the high byte of each sample.
bool writePpm(const std::string& path, const BenchImage& image) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", image.width, image.height);
    bool ok = true;
    if (image.bits == 16) {
        std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
        for (int y = 0; y < image.height && ok; ++y) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = static_cast<uint8_t>(image.rgb16[y * row.size() + i] >> 8);
            ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
        }
    } else {
        ok = std::fwrite(image.rgb.data(), 1, image.rgb.size(), f) == image.rgb.size();
    }
    // fclose comes first so that it runs even after a failed write, and its own failure counts as
    // well.
    return std::fclose(f) == 0 && ok;
}

// The same arguments give the same picture with one standard library; the output of
// normal_distribution may differ between libraries.
BenchImage generateImage(int width, int height, unsigned seed) {
    BenchImage image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * height * 3);
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 4.0f);
    // Gives three red casts: 0.85, 0.95 or 1.05 for seeds that leave 0, 1 or 2 when divided by 3.
    const float castR = 0.85f + 0.1f * static_cast<float>(seed % 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float fy = static_cast<float>(y) / height, fx = static_cast<float>(x) / width;
            // A vertical gradient, brightest at the top: red runs from 180 in the first row down
            // towards 60.
            float r = 60 + 120 * (1 - fy), g = 80 + 110 * (1 - fy), b = 120 + 120 * (1 - fy);
            float dx = fx - 0.5f, dy = fy - 0.6f;
            // 0.04 is 0.2 squared, in fractions of the sides, so the skin-toned spot is a circle
            // in a square picture and an ellipse in others.
            if (dx * dx + dy * dy < 0.04f) {
                r = 190;
                g = 130;
                b = 100;
            }
            // One value serves all three channels, so the noise changes brightness and not hue.
            float n = noise(rng);
            uint8_t* p = &image.rgb[(static_cast<size_t>(y) * width + x) * 3];
            // Clamped before the cast, because converting a float outside the range of uint8_t is
            // undefined. Without noise, red in the top row for seed 0 is 180 * 0.85 * 0.7 = 107.1,
            // stored as 107.
            p[0] = static_cast<uint8_t>(std::clamp(r * castR * 0.7f + n, 0.0f, 255.0f));
            p[1] = static_cast<uint8_t>(std::clamp(g * 0.7f + n, 0.0f, 255.0f));
            p[2] = static_cast<uint8_t>(std::clamp(b * 0.7f + n, 0.0f, 255.0f));
        }
    }
    return image;
}
