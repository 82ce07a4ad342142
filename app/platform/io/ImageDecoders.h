// The codec layer behind image reading: one decoder per file type, each on its own library,
// and the camera properties of a file's metadata.
#ifndef KESTRUM_IMAGEDECODERS_H
#define KESTRUM_IMAGEDECODERS_H

#include <string>

#include "BitmapUtils.h"

namespace imagedecode {

enum class Status { Ok, OpenFailed, Unsupported, Corrupt, TooLarge, NotRGB, NoMemory };

struct Result {
    Status status = Status::Ok;
    std::string message;  // why it failed, for the caller's error text
};

inline Result ok() {
    return {};
}
inline Result fail(Status status, std::string message) {
    return {status, std::move(message)};
}
Result tooLarge(int64_t width, int64_t height);
Result notRGB();

// True when a picture of this size may be allocated.
bool sizeAllowed(int64_t width, int64_t height);

// Maps the pages of `bytes` bytes at `data` (allocated, not yet written) from up to `threads`
// threads side by side: a fresh page costs the kernel more than filling it, and one thread
// alone would pay for every page of a whole picture.
void prefaultPages(uint8_t* data, size_t bytes, int threads);

// The DCT scaling denominator (1, 2, 4 or 8) a JPEG whose longer stored side is `longer` is
// decoded with for a preview of at least previewMaxDim pixels (0: the whole picture).
unsigned jpegScaleDenominator(unsigned longer, int previewMaxDim);

// File kinds told from the first bytes of a file.
enum class FileKind { Unknown, Jpeg, Png, Tiff, Heif, Bmp, Gif };
FileKind sniff(const unsigned char* head, size_t length);

// Takes a JPEG's RGBX rows strip by strip as they are decoded, instead of one whole buffer.
class JpegRowSink {
public:
    virtual ~JpegRowSink() = default;
    // The decoded size and profile are in `header` (which holds no pixels); false refuses for
    // lack of memory.
    virtual bool begin(const DecodedImage& header) = 0;
    // Rows y0 .. y0 + count - 1; the sink may change them in place. Called from several
    // threads at once for different rows, and again for rows already given when a band of
    // them is decoded once more (the later rows are the same).
    virtual void rows(int y0, int count, uint8_t* data, size_t stride) = 0;
};

// Each decoder fills `out` with RGB(A) pixels or reports why it cannot. With a sink, colour and
// grey JPEG rows go to the sink and `out` keeps no pixels; CMYK files ignore it. A sequential
// JPEG is decoded in `bands` of rows side by side (0: as many as its size is worth, 1: in one
// pass), with the same pixels and the same errors.
// The stored pixel size of a JPEG file (the first bytes tell the kind, as for decoding), read
// from its header alone; false for any other file or a header that cannot be read.
bool jpegStoredSize(const std::string& path, int* width, int* height);

Result decodeJpeg(const std::string& path, int previewMaxDim, DecodedImage& out,
                  JpegRowSink* sink = nullptr, int bands = 0);
Result decodePng(const std::string& path, DecodedImage& out);
Result decodeTiff(const std::string& path, DecodedImage& out);
Result decodeHeif(const std::string& path, DecodedImage& out);
Result decodeBmp(const std::string& path, DecodedImage& out);
Result decodeRaw(const std::string& path, int previewMaxDim, DecodedImage& out);

// True when the extension names a camera RAW type the RAW decoder takes.
bool isCameraRawExtension(const std::string& lowerExtension);
// Lower-cased extension of a path without the dot; empty when there is none.
std::string lowerExtension(const std::string& path);

// Camera properties from a file's metadata (EXIF, TIFF, XMP).
struct CameraProperties {
    bool hasIso = false;
    int iso = 0;
    int orientation = 1;
    bool hasOrientation = false;  // the metadata names one
    bool flashNotFired = false;
    bool hasCameraModel = false;
    std::string cameraModel;
    std::string lensModel;
    float aperture = 0.f;
    float focalLength = 0.f;
    float exposureCompensation = 0.f;
    float shutterSpeed = 0.f;
};
// Reads what the file holds; a file without readable metadata leaves the defaults.
void readCameraProperties(const std::string& path, const DecodedImage& image,
                          CameraProperties& props);

// Text cut to at most maxBytes bytes without splitting a UTF-8 sequence.
std::string truncateUtf8(const std::string& text, size_t maxBytes);

}  // namespace imagedecode

#endif
