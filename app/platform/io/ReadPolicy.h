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
#include <functional>
#include <string>

struct png_struct_def;
struct jpeg_decompress_struct;
struct jpeg_progress_mgr;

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

// The most scans a JPEG file may have. The usual progressions take 10 (6 for grey) and a
// photograph a few dozen at most; every scan is a pass over the whole picture, so a small file
// of thousands of nearly empty scans would cost minutes.
constexpr int kMaxJpegScans = 100;
// Makes `progress` the progress monitor of `cinfo`, for as long as the decompressor lives: once
// the file starts scan kMaxJpegScans + 1, the decoder stops through its error exit with the
// message "the file has more than 100 scans".
void limitJpegScans(jpeg_decompress_struct* cinfo, jpeg_progress_mgr* progress);

// During the scanlines of a single-scan file: true when its data already ended (the decoder met
// the end-of-image marker) with more than the last few rows still to come. Arithmetic-coded
// data then reads as zeros without a warning, so a small file would come out as a big picture
// of its missing part.
bool jpegDataEndedEarly(jpeg_decompress_struct* cinfo);

// A TIFF strip or tile: where it lies in the file and how many bytes it decodes to.
struct TiffStrile {
    uint64_t offset = 0;
    uint64_t bytes = 0;
    uint64_t decoded = 0;
};
// Whether the `count` strips or tiles that `strile` gives (by index) can hold what they declare
// under the TIFF compression `compression`, in a file of `fileSize` bytes whose rows are
// `rowBytes` bytes: each lies in the file and decodes to no more than its own bytes reach at the
// compression's highest ratio, and all of them together to no more than the distinct bytes they
// draw on reach (strips that all point at one small strip hold no more than it). False with
// the reason otherwise; `width` and `height` are the picture's, for the reason.
bool tiffDataCanHold(size_t count, const std::function<TiffStrile(size_t)>& strile,
                     unsigned compression, int64_t rowBytes, int64_t fileSize, int64_t width,
                     int64_t height, std::string* why);

// How a camera file's raw data is coded, for the least it takes.
enum class RawCoding {
    Entropy,    // lossless JPEG and the cameras' own codes: at least a bit a sample
    LossyJpeg,  // a DNG's baseline JPEG tiles: at least two bits a block of 64 samples
    Deflate,    // a DNG's deflate tiles: a byte a sample at the ratio deflate reaches
};
// Whether a camera file of `fileSize` bytes can hold the raw data of a `width` x `height`
// sensor coded as `coding`, checked before the data is unpacked (a decoder that runs out of
// data fills the rest of the picture with zeros). False with the reason otherwise.
bool rawDataCanHold(int64_t width, int64_t height, RawCoding coding, int64_t fileSize,
                    std::string* why);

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
