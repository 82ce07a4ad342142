// Image reading: files into 8-bit RGBA sRGB pictures with their camera properties, orientation
// and scaling of pictures, RAW detection by extension, drawing contexts over picture pixels and
// scaled copies of image transfers. Stateless; every operation may run on any thread.
#ifndef KESTRUM_BITMAPUTILS_H
#define KESTRUM_BITMAPUTILS_H

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LMVPlatformTypes.h"
#include "ReadPolicy.h"

namespace imagedecode {
class JpegRowSink;
}

// Colour-space names a picture carries.
extern const char* const kDeviceRGBColorSpace;
extern const char* const kSRGBColorSpace;

// Largest picture any decoder allocates (the read policy's cap): each side and the pixel count
// are capped, so a file that claims a huge size is refused before any pixel memory is taken.
constexpr int kMaxDecodedSide = readpolicy::kMaxSide;
constexpr int64_t kMaxDecodedPixels = readpolicy::kMaxPixels;

// An interleaved, non-planar bitmap. The pixels are shared: copies of the object and bitmaps
// made over the same buffer keep it alive; a bitmap over caller-owned pixels never frees them.
class BitmapImageRep {
public:
    // Allocates zeroed pixels of bytesPerRow x height bytes. Throws std::bad_alloc.
    BitmapImageRep(int pixelsWide, int pixelsHigh, int bitsPerSample, int samplesPerPixel,
                   bool hasAlpha, bool isPlanar, std::string colorSpaceName, int bytesPerRow,
                   int bitsPerPixel);
    // A bitmap over existing pixels; `owner` keeps them alive (null: borrowed, never freed).
    BitmapImageRep(uint8_t* pixels, std::shared_ptr<void> owner, int pixelsWide, int pixelsHigh,
                   int bitsPerSample, int samplesPerPixel, bool hasAlpha, bool isPlanar,
                   std::string colorSpaceName, int bytesPerRow, int bitsPerPixel);
    // A bitmap whose pixels are the whole of `buffer` (bytesPerRow x height bytes, or more).
    BitmapImageRep(std::shared_ptr<std::vector<uint8_t>> buffer, int pixelsWide, int pixelsHigh,
                   int bitsPerSample, int samplesPerPixel, bool hasAlpha, bool isPlanar,
                   std::string colorSpaceName, int bytesPerRow, int bitsPerPixel);

    int pixelsWide() const { return m_width; }
    int pixelsHigh() const { return m_height; }
    int bitsPerSample() const { return m_bitsPerSample; }
    int samplesPerPixel() const { return m_samplesPerPixel; }
    bool hasAlpha() const { return m_hasAlpha; }
    bool isPlanar() const { return m_isPlanar; }
    const std::string& colorSpaceName() const { return m_colorSpaceName; }
    int bytesPerRow() const { return m_bytesPerRow; }
    int bitsPerPixel() const { return m_bitsPerPixel; }
    uint8_t* bitmapData() const { return m_pixels; }
    size_t byteCount() const { return size_t(m_bytesPerRow) * size_t(m_height); }
    const std::shared_ptr<void>& pixelOwner() const { return m_owner; }
    // The byte buffer that starts with the pixels, when the bitmap was made over one (the
    // allocating constructor makes one): a picture that is kept takes it instead of a copy.
    // Null for pixels owned otherwise or borrowed.
    const std::shared_ptr<std::vector<uint8_t>>& pixelBuffer() const { return m_buffer; }

    // The same pixels under another colour-space name.
    std::unique_ptr<BitmapImageRep> retaggedWithColorSpace(const std::string& name) const;

private:
    uint8_t* m_pixels = nullptr;
    std::shared_ptr<void> m_owner;
    std::shared_ptr<std::vector<uint8_t>> m_buffer;
    int m_width, m_height, m_bitsPerSample, m_samplesPerPixel;
    bool m_hasAlpha, m_isPlanar;
    std::string m_colorSpaceName;
    int m_bytesPerRow, m_bitsPerPixel;
};

// Colour model of a decoded image.
enum class ColorModel { RGB, Grey, CMYK, Indexed, Other };

// One APP marker of a JPEG file, kept with the decoded image.
struct JpegMarker {
    int code;  // 0xE0 + n for APPn
    std::vector<uint8_t> data;
};

// A decoded image in its file's own layout: interleaved RGB or RGBA samples of 8 or 16 bits
// (host byte order), with the embedded colour profile when the file has one. Four components
// without alpha are RGBX: the fourth sample is the maximum.
struct DecodedImage {
    int width = 0;
    int height = 0;
    int bitsPerComponent = 8;
    int components = 3;  // 3 (RGB) or 4 (RGBA, or RGBX without alpha)
    bool hasAlpha = false;
    bool alphaPremultiplied = false;
    size_t bytesPerRow = 0;
    std::vector<uint8_t> pixels;
    ColorModel model = ColorModel::RGB;  // Grey (1 or 2 components) and CMYK (4) are converted
    bool cmykInverted = false;           // CMYK samples stored as 255 - ink
    std::vector<uint8_t> iccProfile;
    std::vector<JpegMarker> markers;
    std::vector<uint8_t> exif;  // raw EXIF block when the container holds one outside the file's
                                // own metadata structure (HEIF); otherwise read from the file
    std::string typeIdentifier;
    int storedWidth = 0;  // size stored in the file, before any reduced decoding
    int storedHeight = 0;
    bool orientationApplied = false;  // the decoder already turned the pixels upright
    int orientationHint = 0;          // the decoder's own orientation, used without metadata
};

// What a read found out, for callers that report failures or reduce decoding.
struct ImageReadReport {
    std::string error;           // empty on success
    std::string typeIdentifier;  // e.g. "public.jpeg"
    int storedWidth = 0;         // pixel size stored in the file (before orientation)
    int storedHeight = 0;
    int bitsPerComponent = 0;  // of the decoded image, before any conversion to 8 bits
};

// A drawing context over a picture's pixels (premultiplied RGBA, 8 or 16 bits per channel).
class BitmapContext {
public:
    explicit BitmapContext(QImage image) : m_image(std::move(image)) {}
    QImage& image() { return m_image; }

private:
    QImage m_image;
};

class BitmapUtils {
public:
    // A buffer of `bytes` zeroed bytes, or a copy of `bytes` bytes at `from`; the pages of a
    // large one are mapped from several threads first. Throw std::bad_alloc.
    static std::shared_ptr<std::vector<uint8_t>> newPixelBuffer(size_t bytes,
                                                                const uint8_t* from = nullptr);

    // Runs work(y0, y1) over bands of the rows [0, rows) on several threads at once; returns
    // when every band is done. Bands must not write to each other's rows.
    static void forRowBands(int rows, const std::function<void(int, int)>& work);

    // Reads a file into an 8-bit premultiplied RGBA picture in sRGB and its camera properties.
    // Every out-parameter may be null. On failure returns null and writes no out-parameter.
    // With previewMaxDim > 0 a JPEG or RAW file at least twice that size may be decoded reduced
    // (by 1/2, 1/4 or 1/8) as long as its longer side stays at least previewMaxDim.
    static std::unique_ptr<BitmapImageRep> sRGBA8imageFromFileName(
        const std::string& path, int* iso, int* orientation, bool* flashNotFired,
        std::string* cameraModel, std::string* lensModel, float* aperture, float* focalLength,
        float* exposureCompensation, float* shutterSpeed, int previewMaxDim = 0,
        ImageReadReport* report = nullptr);

    // The same with the picture at the decoded image's depth when keepDepth is set: 16 bits per
    // sample for a 16-bit source, 8 bits otherwise. With upright the picture comes turned by
    // its orientation (a JPEG file's as it is decoded, without a second picture); *orientation
    // still reports the file's.
    static std::unique_ptr<BitmapImageRep> sRGBAimageFromFileName(
        const std::string& path, int* iso, int* orientation, bool* flashNotFired,
        std::string* cameraModel, std::string* lensModel, float* aperture, float* focalLength,
        float* exposureCompensation, float* shutterSpeed, int previewMaxDim,
        ImageReadReport* report, bool keepDepth, bool upright = false);

    // Decodes image 0 of a file; null for an unreadable, unsupported, oversized or non-RGB file.
    // A colour or grey JPEG file's rows go to `jpegRows` when it is given (the image then holds
    // no pixels).
    static std::unique_ptr<DecodedImage> CreateCGImageFromPath(
        const std::string& path, int previewMaxDim = 0, ImageReadReport* report = nullptr,
        imagedecode::JpegRowSink* jpegRows = nullptr);

    // 8-bit premultiplied RGBA sRGB picture of a decoded image; null when it cannot be made.
    static std::unique_ptr<BitmapImageRep> sRGBA8FromCGImageRef(const DecodedImage& image);
    // The same at 8 or 16 bits per sample.
    static std::unique_ptr<BitmapImageRep> sRGBAFromCGImageRef(const DecodedImage& image,
                                                               int bitsPerSample);

    // New picture with the orientation applied (its inverse when negative), scaled down to fit
    // maxDim (never enlarged), 4 samples with alpha at bitsPerSample 8 or 16.
    static std::unique_ptr<BitmapImageRep> scaledImageRep(const BitmapImageRep& rep,
                                                          int orientation, int maxDim, int bps,
                                                          const std::string& colorSpaceName);

    // Replaces the picture with its oriented (or, with invert, un-oriented) copy at full size.
    static void bitmapExifCompensated(std::unique_ptr<BitmapImageRep>& rep, int exifOrientation,
                                      bool invert);

    // True for a RAW file, judged by the path's extension.
    static bool isRaw(const std::string& path);

    // Drawing context over the given pixels; null (with a message on the error stream) when the
    // buffer is missing or the context cannot be made, null silently without a colour space.
    static std::unique_ptr<BitmapContext> CreateARGBBitmapContext(int width, int height,
                                                                  const char* colorSpaceName,
                                                                  uint8_t* bitmapData,
                                                                  int bitsPerChannel,
                                                                  int bytesPerRow);

    // New transfer with its own buffer, scaled to the given width (height in proportion).
    static LMVImageTransfer* allocScaledTransfer(const LMVImageTransfer* transfer, int width);
    // Frees a transfer made by allocScaledTransfer, with its buffer.
    static void deleteTransfer(LMVImageTransfer* transfer);
};

#endif
