// The size and memory policy of every picture reader, the program's and the command-line
// corrector's: the largest picture, the largest metadata block, the limits handed to libpng
// and libjpeg, and the checks that compare what a file declares with what it holds, so a
// small file claiming a huge picture or chunk is refused before anything is allocated.
// Plain C++ (no Qt).
#ifndef KESTRUM_READPOLICY_H
#define KESTRUM_READPOLICY_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct png_struct_def;
struct jpeg_decompress_struct;

namespace readpolicy {

// Largest picture any reader allocates: each side and the pixel count are capped.
constexpr int kMaxSide = 65535;
constexpr int64_t kMaxPixels = int64_t(1) << 28;
// Largest metadata block a reader keeps (a colour profile, an EXIF block).
constexpr size_t kMaxMetadataBytes = size_t(8) << 20;
// Working memory a codec may take besides the picture (libjpeg's whole-image coefficients of a
// progressive file, libtiff's strips): what the largest allowed picture needs.
constexpr int64_t kMaxCodecBytes = kMaxPixels * 8;

// True when a picture of this size may be allocated.
bool sizeAllowed(int64_t width, int64_t height);
// The refusal of a picture whose size is not allowed.
std::string tooLargeText(int64_t width, int64_t height);
// The refusal of a file too short for the picture it declares.
std::string truncatedText(int64_t fileSize, int64_t width, int64_t height);

// libpng's limits: the picture's sides, the size of one chunk and how many ancillary chunks
// are kept; text chunks (tEXt, zTXt, iTXt), which no reader uses, are skipped unread.
void limitPng(png_struct_def* png);

// Walks a PNG's chunks before it is decoded (from the start of `file`, which is left at the
// start again): every chunk must fit in the file's `fileSize` bytes, and the image data must be
// able to hold the picture the header declares at the highest ratio deflate reaches. False with
// the reason ("the file is truncated", ...) otherwise.
bool checkPngLayout(FILE* file, int64_t fileSize, std::string* why);

// libjpeg's limit on its own working memory.
void limitJpeg(jpeg_decompress_struct* cinfo);
// Whether a libjpeg warning refuses the file: running out of data and corrupt entropy-coded
// data do, so a damaged file is refused instead of coming out with its missing or broken part
// filled in; the others (an unknown JFIF revision, a bad ICC marker) leave the picture intact.
// `truncated` tells the first kind.
bool jpegWarningRefuses(int messageCode, bool* truncated = nullptr);
// After jpeg_read_header: false when a Huffman-coded file of `fileSize` bytes is too short for
// the blocks of the picture it declares (each block takes at least one bit in any scan).
bool jpegDataCanHold(const jpeg_decompress_struct* cinfo, int64_t fileSize, std::string* why);

// During the scanlines of a single-scan file: true when its data already ended (the decoder met
// the end-of-image marker) with more than the last few rows still to come. Arithmetic-coded
// data then reads as zeros without a warning, so a small file would come out as a big picture
// of its missing part.
bool jpegDataEndedEarly(jpeg_decompress_struct* cinfo);

// What a BMP's headers declare.
struct BmpLayout {
    int width = 0;
    int height = 0;  // positive: rows are stored top-down or bottom-up alike
    int bitsPerPixel = 0;
    int compression = 0;
};
// Reads a BMP's headers from the first `length` bytes and checks them against the file: a
// known header, a size within the cap, and an uncompressed pixel array that fits in the file.
// False with the reason otherwise.
bool checkBmpLayout(const unsigned char* head, size_t length, int64_t fileSize, BmpLayout* layout,
                    std::string* why);

}  // namespace readpolicy

#endif
