#include "ReadPolicy.h"

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace readpolicy {

namespace {

// Ancillary chunks a reader keeps at most (text, unknown and palette-suggestion chunks).
constexpr int kMaxKeptChunks = 128;
// The highest ratio deflate reaches: one bit of length and one of distance for 258 bytes.
constexpr int64_t kDeflateMaxRatio = 1032;

uint32_t bigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t little32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

unsigned little16(const unsigned char* p) {
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

bool refuse(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

// Messages of our own for libjpeg's error manager, numbered past its own.
constexpr int kScanLimitMessage = 1000;
const char* const kJpegMessages[] = {"the file has more than %d scans"};

void stopPastScanLimit(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kMaxJpegScans) return;
    cinfo->err->msg_code = kScanLimitMessage;
    cinfo->err->msg_parm.i[0] = kMaxJpegScans;
    (*cinfo->err->error_exit)(cinfo);
}

// The most bytes one byte of a TIFF strip or tile decodes to under `compression`, for rows of
// `rowBytes` bytes.
uint64_t tiffMaxRatio(unsigned compression, int64_t rowBytes) {
    switch (compression) {
        case 1:  // none
            return 1;
        case 32773:  // PackBits: a run of 128 bytes in 2
            return 64;
        case 8:
        case 32946:  // deflate
            return uint64_t(kDeflateMaxRatio);
        case 5:  // LZW: a code of 9 bits at least for a string of at most 5119 bytes
            return 4552;
        case 6:
        case 7:
            // Huffman-coded JPEG takes two bits a block of 64 samples at least, with up to 16
            // subsampled pixels of 3 samples of 2 bytes a block of its luminance.
            return 2048;
        case 2:
        case 3:
        case 4:
        case 32771:  // fax codes: a bit a row at least
            return 8 * uint64_t(std::max<int64_t>(rowBytes, 1));
        default:
            // Zstandard (a block of 128 KB repeating one byte in 4 bytes), LZMA and the rest.
            return 32768;
    }
}

// Whether `decoded` bytes fit in `bytes` at `ratio` with `slack` besides, without overflow.
bool withinRatio(uint64_t decoded, uint64_t bytes, uint64_t ratio, uint64_t slack) {
    if (decoded <= slack) return true;
    return (decoded - slack + ratio - 1) / ratio <= bytes;
}

}  // namespace

bool sizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           width * height <= kMaxPixels;
}

std::string truncatedText(int64_t fileSize, int64_t width, int64_t height) {
    return "the file is truncated: " + std::to_string(fileSize) + " bytes cannot hold the " +
           std::to_string(width) + " x " + std::to_string(height) + " picture it declares";
}

std::string tooLargeText(int64_t width, int64_t height) {
    return "image of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels is empty or exceeds the decoding limit";
}

// ---------------------------------------------------------------------------------------------
// PNG

void limitPng(png_struct_def* png) {
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxMetadataBytes);
    png_set_chunk_cache_max(png, kMaxKeptChunks);
    static const png_byte skipped[] = {'t', 'E', 'X', 't', 0,   'z', 'T', 'X',
                                       't', 0,   'i', 'T', 'X', 't', 0};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, skipped, 3);
}

bool checkPngLayout(FILE* file, int64_t fileSize, std::string* why) {
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, file) != 8 ||
        std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) != 0) {
        std::rewind(file);
        return refuse(why, "not a PNG file");
    }
    int64_t at = 8;
    int64_t imageData = 0;
    int64_t width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    bool header = false, end = false;
    while (!end) {
        unsigned char chunk[8];
        if (at + 12 > fileSize || std::fread(chunk, 1, 8, file) != 8) break;
        const int64_t length = bigEndian32(chunk);
        if (length > int64_t(PNG_UINT_31_MAX)) break;
        if (at + 12 + length > fileSize) break;
        const bool isHeader = std::memcmp(chunk + 4, "IHDR", 4) == 0;
        if (!header) {
            unsigned char ihdr[13];
            if (!isHeader || length != 13 || std::fread(ihdr, 1, 13, file) != 13) {
                std::rewind(file);
                return refuse(why, "the PNG header (IHDR) is missing or damaged");
            }
            width = bigEndian32(ihdr);
            height = bigEndian32(ihdr + 4);
            depth = ihdr[8];
            colorType = ihdr[9];
            interlace = ihdr[12];
            header = true;
            if (fseeko(file, off_t(at + 8 + length + 4), SEEK_SET) != 0) break;
        } else {
            if (std::memcmp(chunk + 4, "IDAT", 4) == 0) imageData += length;
            end = std::memcmp(chunk + 4, "IEND", 4) == 0;
            if (fseeko(file, off_t(at + 8 + length + 4), SEEK_SET) != 0) break;
        }
        at += 12 + length;
    }
    std::rewind(file);
    if (!header) return refuse(why, "the PNG header (IHDR) is missing or damaged");
    if (!sizeAllowed(width, height)) return refuse(why, tooLargeText(width, height));
    if (!end) return refuse(why, "the file is truncated");
    int channels = 1;
    switch (colorType) {
        case 2:
            channels = 3;
            break;
        case 4:
            channels = 2;
            break;
        case 6:
            channels = 4;
            break;
        default:
            break;
    }
    // Filter bytes count only without interlacing; with it the rows of the passes hold at
    // least the same samples.
    const int64_t rowBytes = (width * channels * depth + 7) / 8;
    const int64_t raw = height * (rowBytes + (interlace ? 0 : 1));
    if (imageData * kDeflateMaxRatio + kDeflateMaxRatio * 64 < raw)
        return refuse(why, truncatedText(fileSize, width, height));
    return true;
}

// ---------------------------------------------------------------------------------------------
// JPEG

void limitJpeg(jpeg_decompress_struct* cinfo) {
    cinfo->mem->max_memory_to_use = long(kMaxCodecBytes);
}

bool jpegWarningRefuses(int messageCode, bool* truncated) {
    if (truncated) *truncated = messageCode == JWRN_JPEG_EOF;
    switch (messageCode) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_EXTRANEOUS_DATA:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
            return true;
        default:
            return false;
    }
}

void limitJpegScans(jpeg_decompress_struct* cinfo, jpeg_progress_mgr* progress) {
    *progress = jpeg_progress_mgr{};
    progress->progress_monitor = stopPastScanLimit;
    cinfo->progress = progress;
    cinfo->err->addon_message_table = kJpegMessages;
    cinfo->err->first_addon_message = kScanLimitMessage;
    cinfo->err->last_addon_message = kScanLimitMessage;
}

bool jpegDataEndedEarly(jpeg_decompress_struct* cinfo) {
    // A file of several scans is read whole before its first row.
    if (cinfo->unread_marker != JPEG_EOI || jpeg_has_multiple_scans(cinfo)) return false;
    // The decoder reads ahead into the last rows of blocks and keeps one row of them back.
    const unsigned rowsOfBlocks = unsigned(cinfo->max_v_samp_factor * cinfo->min_DCT_scaled_size);
    return cinfo->output_scanline + 3 * rowsOfBlocks < cinfo->output_height;
}

bool jpegDataCanHold(const jpeg_decompress_struct* cinfo, int64_t fileSize, std::string* why) {
    // Arithmetic coding has no lower bound per block.
    if (cinfo->arith_code) return true;
    int64_t blocks = 0;
    for (int c = 0; c < cinfo->num_components; ++c)
        blocks += int64_t(cinfo->comp_info[c].width_in_blocks) *
                  int64_t(cinfo->comp_info[c].height_in_blocks);
    // A sequential scan codes at least a DC difference and an end of block for every block;
    // a progressive file's first DC scans at least the DC difference.
    const int64_t bits = blocks * (cinfo->progressive_mode ? 1 : 2);
    if (fileSize * 8 >= bits) return true;
    return refuse(why, truncatedText(fileSize, cinfo->image_width, cinfo->image_height));
}

// ---------------------------------------------------------------------------------------------
// TIFF

bool tiffDataCanHold(size_t count, const std::function<TiffStrile(size_t)>& strile,
                     unsigned compression, int64_t rowBytes, int64_t fileSize, int64_t width,
                     int64_t height, std::string* why) {
    const uint64_t size = uint64_t(std::max<int64_t>(fileSize, 0));
    const uint64_t ratio = tiffMaxRatio(compression, rowBytes);
    // A compressed stream's first bytes may hold a little more than the ratio allows.
    const uint64_t slack = compression == 1 ? 0 : ratio * 64;
    uint64_t decoded = 0, distinct = 0, reach = 0, lastOffset = 0;
    bool ordered = true;
    for (size_t i = 0; i < count; ++i) {
        const TiffStrile s = strile(i);
        if (s.offset > size || s.bytes > size - s.offset ||
            !withinRatio(s.decoded, s.bytes, ratio, slack))
            return refuse(why, truncatedText(fileSize, width, height));
        decoded += s.decoded;
        // In file order the bytes past the furthest end so far are new.
        if (s.offset < lastOffset) ordered = false;
        lastOffset = s.offset;
        const uint64_t end = s.offset + s.bytes;
        if (end > reach) {
            distinct += end - std::max(s.offset, reach);
            reach = end;
        }
    }
    if (!ordered) {
        std::vector<std::pair<uint64_t, uint64_t>> spans;
        try {
            spans.reserve(count);
        } catch (const std::bad_alloc&) {
            return refuse(why, "not enough memory to check the file");
        }
        for (size_t i = 0; i < count; ++i) {
            const TiffStrile s = strile(i);
            spans.emplace_back(s.offset, s.offset + s.bytes);
        }
        std::sort(spans.begin(), spans.end());
        distinct = reach = 0;
        for (const auto& span : spans)
            if (span.second > reach) {
                distinct += span.second - std::max(span.first, reach);
                reach = span.second;
            }
    }
    if (!withinRatio(decoded, distinct, ratio, slack))
        return refuse(why, truncatedText(fileSize, width, height));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Camera RAW

bool rawDataCanHold(int64_t width, int64_t height, RawCoding coding, int64_t fileSize,
                    std::string* why) {
    const int64_t samples = std::max<int64_t>(width, 0) * std::max<int64_t>(height, 0);
    int64_t least = 0;
    switch (coding) {
        case RawCoding::Entropy:
            least = samples / 8;
            break;
        case RawCoding::LossyJpeg:
            least = samples / 256;
            break;
        case RawCoding::Deflate:
            least = samples / kDeflateMaxRatio;
            break;
    }
    if (fileSize >= least) return true;
    return refuse(why, truncatedText(fileSize, width, height));
}

// ---------------------------------------------------------------------------------------------
// BMP

bool checkBmpLayout(const unsigned char* head, size_t length, int64_t fileSize, BmpLayout* layout,
                    std::string* why) {
    if (length < 18 || head[0] != 'B' || head[1] != 'M') return refuse(why, "not a BMP file");
    const int64_t pixelOffset = little32(head + 10);
    const uint32_t infoSize = little32(head + 14);
    BmpLayout out;
    bool topDown = false;
    if (infoSize == 12) {
        if (length < 26) return refuse(why, "the file is truncated");
        out.width = int(little16(head + 18));
        out.height = int(little16(head + 20));
        out.bitsPerPixel = int(little16(head + 24));
    } else if (infoSize >= 40 && infoSize <= 1024) {
        if (length < 54) return refuse(why, "the file is truncated");
        const int32_t w = int32_t(little32(head + 18));
        const int32_t h = int32_t(little32(head + 22));
        if (w <= 0 || h == 0 || h == INT32_MIN) return refuse(why, tooLargeText(w, h));
        topDown = h < 0;
        out.width = w;
        out.height = topDown ? -h : h;
        out.bitsPerPixel = int(little16(head + 28));
        out.compression = int(little32(head + 30));
    } else {
        return refuse(why, "unknown BMP header of " + std::to_string(infoSize) + " bytes");
    }
    if (!sizeAllowed(out.width, out.height))
        return refuse(why, tooLargeText(out.width, out.height));
    if (layout) *layout = out;
    // Uncompressed and bit-field rows are whole 32-bit words; run-length and embedded
    // pictures have no size to check here.
    const bool plain = out.compression == 0 || out.compression == 3 || out.compression == 6;
    if (!plain || out.bitsPerPixel <= 0 || out.bitsPerPixel > 64) return true;
    const int64_t stride = (int64_t(out.width) * out.bitsPerPixel + 31) / 32 * 4;
    const int64_t start = std::max(pixelOffset, 14 + int64_t(infoSize));
    if (start + stride * out.height > fileSize)
        return refuse(why, truncatedText(fileSize, out.width, out.height));
    return true;
}

}  // namespace readpolicy
