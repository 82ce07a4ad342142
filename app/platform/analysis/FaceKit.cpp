/*
 * Connects the platform's images to the face kit: a picture is converted to planar YUV, the kit
 * detects and analyses faces on it, and SFB_Process lets the kit retouch a picture and adds the
 * resulting change to the original pixels. PrecalcParams carries the shared state: engine, face
 * set, per-face results, YUV copy and analysed size. SFB_InitAnalyze builds it, the face-list
 * functions edit the set, and SFB_Process applies it to images that may have another size. The
 * mutex m_sfbMutex is not recursive, so the Locked helpers, SFB_Free and SFB_InitAnalyze_YUV leave
 * locking to their caller.
 */
#include "FaceKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "BitmapUtils.h"
#include "ParametersLM.h"
#include "PlatformNumeric.h"
#include "PrecalcParams.h"

// Face-set scaling of the correction library (linked), the same rule the kit's faces need.
extern "C" int32_t utilScaleSfbFaceSet(const SFB_FACE* set, int32_t n, SFB_FACE** out, int32_t from,
                                       int32_t to);
extern "C" void utilDestroySfbFaceSet(int32_t n, SFB_FACE* set);

namespace {

// Around detection at pre-calculation and around each per-face processing with blemishes.
std::mutex globalMutexSFBProcess;

// LmvPlatformUpdateFaceRectAndAngle copies whole records both ways with memcpy, which needs equal
// sizes.
static_assert(sizeof(SFB_FACE) == sizeof(LMV_FACE), "the kit's and the platform's face records");

// Pixel layout of an image transfer: bytes of one sample and samples of one pixel.
void pixelLayout(const LMVImageTransfer& image, int* sampleBytes, int* samples) {
    // The number of samples is inferred from the stride: 100 pixels of 8 bits with a stride of 400
    // count as four samples each, with a stride of 300 as three.
    if (image.format == 1) {
        *sampleBytes = 2;
        *samples = image.stride >= 8LL * image.width ? 4 : 3;
    } else {
        *sampleBytes = 1;
        *samples = image.stride >= 4LL * image.width ? 4 : 3;
    }
}

bool usableImage(const LMVImageTransfer* image) {
    return image && image->data[0] && image->width > 0 && image->height > 0 &&
           (image->format == 0 || image->format == 1);
}

// The point (0, 0) marks an eye that is not known.
bool eyeMissing(int32_t x, int32_t y) {
    return x == 0 && y == 0;
}

// Derives rectangle and angle of a record from its two eye centres (single precision).
void faceFromEyes(SFB_FACE* f) {
    // dy is taken as first minus second because rows grow downwards; it is positive when the
    // second eye is higher in the picture.
    const float dy = static_cast<float>(f->eye1y) - static_cast<float>(f->eye2y);
    const float dx = static_cast<float>(f->eye2x) - static_cast<float>(f->eye1x);
    float a = std::atan2(dy, dx) * 360.0f / 6.2831853f;
    if (a < 0) a += 360.0f;
    // Folds 0..360 into whole degrees from -180 to 179: 30.5 is stored as -30 and 329.5 as 30.
    f->word20 = a <= 180.0f ? static_cast<int32_t>(-a) : static_cast<int32_t>(360.0f - a);
    // The square's side is 2.2 eye distances. Eyes at (100, 100) and (200, 100) give side 220 and,
    // from the two lines below, the corner (40, 40), so the eyes lie in the upper half.
    const float side = std::sqrt(dx * dx + dy * dy) * 2.2f;
    const float x = static_cast<float>(f->eye1x) + (dx + dy) / 2 - side / 2;
    const float y = static_cast<float>(f->eye1y) - (dy - dx) / 2 - side / 2;
    f->x = truncToInt(x);
    f->y = truncToInt(y);
    f->width = truncToInt(side);
    f->height = truncToInt(side);
}

// A record carrying only the id and the eyes of `source`.
SFB_FACE idAndEyes(const SFB_FACE& source) {
    SFB_FACE f;
    // Clearing the record also leaves its landmark pointer null, so a rebuilt record does not
    // refer to memory of a set that is about to be freed.
    std::memset(&f, 0, sizeof(f));
    f.id = source.id;
    f.eye1x = source.eye1x;
    f.eye1y = source.eye1y;
    f.eye2x = source.eye2x;
    f.eye2y = source.eye2y;
    return f;
}

// The kit frees its own set through the engine, so this must run before the engine is destroyed.
// The caller holds m_sfbMutex.
void freeFaceSetLocked(PrecalcParams* p) {
    if (p->m_sfbEngine && p->m_sfbFaces)
        p->m_sfbEngine->ops->freeFaceSet(p->m_sfbEngine, p->m_sfbFaces, p->m_sfbFaceCount);
    p->m_sfbFaces = nullptr;
    p->m_sfbFaceCount = 0;
}

// Creates the engine on first use and keeps an existing one; a caller wanting a fresh engine has
// to destroy the old one and null the field first.
bool makeEngine(PrecalcParams* p) {
    if (p->m_sfbEngine) return true;
    SFB_ENGINE* engine = nullptr;
    if (SfbEngineCreate(&engine) != 0 || !engine) return false;
    p->m_sfbEngine = engine;
    return true;
}

bool addFacesLocked(PrecalcParams* p, const SFB_FACE* faces, int count) {
    if (!p->m_sfbEngine || !faces || count <= 0) return false;
    std::vector<SFB_FACE> records(static_cast<size_t>(count));
    // Only the id and the eyes of each input are used; rectangle and angle are derived again. The
    // records are built before the old set is freed, so the input may point into that set.
    for (int i = 0; i < count; ++i) SFB_InitFaceWithIdAndEyeCenters(&records[i], &faces[i]);
    freeFaceSetLocked(p);
    SFB_FACE* set = nullptr;
    int32_t setCount = 0;
    const int32_t status =
        p->m_sfbEngine->ops->makeFaceSet(p->m_sfbEngine, records.data(), count, &set, &setCount);
    // The set is stored whatever the status says, so that a later release still finds it.
    p->m_sfbFaces = set;
    p->m_sfbFaceCount = set ? setCount : 0;
    return status == 0;
}

// Per-face results of the kit for the current set into a new buffer; true when slot 5 answered
// 0 or the buffer could not be allocated.
bool fillResultsLocked(PrecalcParams* p, GT_IMAGE* image) {
    // After a failed allocation the pointer is null, and SFB_Process then starts from the run's
    // own settings instead of per-face results.
    std::free(p->m_sfbFaceResults);
    p->m_sfbFaceResults = static_cast<uint8_t*>(
        std::calloc(static_cast<size_t>(p->m_sfbFaceCount), sizeof(_SFB_ENGINE_CFG)));
    if (!p->m_sfbFaceResults) return true;
    return p->m_sfbEngine->ops->results(p->m_sfbEngine, image, p->m_sfbFaces, p->m_sfbFaceCount,
                                        reinterpret_cast<_SFB_ENGINE_CFG*>(p->m_sfbFaceResults)) ==
           0;
}

bool extremeAspect(int w, int h) {
    // Integer division: 2099x100 gives 20 and passes, 2100x100 gives 21 and counts as extreme.
    return h > 0 && w > 0 && (w / h > 20 || h / w > 20);
}

// The settings are a plain byte block addressed by offset; memcpy reads and writes integers there
// without alignment or aliasing concerns.
void putInt(_SFB_ENGINE_CFG* c, int offset, int32_t v) {
    std::memcpy(c->bytes + offset, &v, 4);
}

int32_t getInt(const _SFB_ENGINE_CFG* c, int offset) {
    int32_t v;
    std::memcpy(&v, c->bytes + offset, 4);
    return v;
}

// Stores red first: 0x112233 becomes the bytes 11, 22, 33. A colour takes three bytes, which is
// why the eyeshadow colours can sit at 84, 87 and 90.
void putColour(_SFB_ENGINE_CFG* c, int offset, uint32_t rgb) {
    c->bytes[offset] = static_cast<uint8_t>(rgb >> 16);
    c->bytes[offset + 1] = static_cast<uint8_t>(rgb >> 8);
    c->bytes[offset + 2] = static_cast<uint8_t>(rgb);
}

int32_t level(bool on, int strength) {
    // Maps percent to 0..255 with truncation: 50 gives 127. A feature that is switched off gives 0
    // whatever its strength.
    return on ? truncToInt(strength * 255.0 / 100.0) : 0;
}

// (value < 0 ? 1 : value + 1) capped, without overflow at the top of the range.
int32_t mode(int value, int cap) {
    // With cap 3 the values -5, 0, 2 and 9 give 1, 1, 3 and 3. Testing against the cap before
    // adding is what avoids the overflow.
    return value < 0 ? std::min(1, cap) : (value >= cap ? cap : value + 1);
}

// Offsets of strengths that may be mixed with the analysis. Modes and types are absent, since a
// value between two choices would be a different choice rather than a weaker one.
const int kBlendable[] = {0, 12, 16, 20, 36, 40, 44, 128, 132};

inline uint8_t lumaOf(int r, int g, int b) {
    // Integer BT.601 luma in the limited range: black gives 16, and white gives (56100 + 128) /
    // 256 = 219, plus 16 = 235.
    return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
inline uint8_t chromaU(int r, int g, int b) {
    // The weights sum to zero, so any grey gives 128; pure blue gives 112 + 128 = 240.
    return static_cast<uint8_t>(((112 * b - 38 * r - 74 * g + 128) >> 8) + 128);
}
inline uint8_t chromaV(int r, int g, int b) {
    return static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}
inline void toRGB(int Y, int U, int V, int rgb[3]) {
    // The constants hold the offsets and the rounding together: 56992 = 298 * 16 + 409 * 128 -
    // 128. The clamp is needed because many YUV triples lie outside the RGB cube.
    rgb[0] = std::min(255, std::max(0, (298 * Y + 409 * V - 56992) >> 8));
    rgb[1] = std::min(255, std::max(0, (298 * Y - 100 * U - 208 * V + 34784) >> 8));
    rgb[2] = std::min(255, std::max(0, (298 * Y + 516 * U - 70688) >> 8));
}

// 8-bit pixels whose rows can hold the packed pairs (not so for one 3-byte pixel).
bool packed8(const LMVImageTransfer* image) {
    if (!usableImage(image) || image->format != 0) return false;
    int sampleBytes, bpp;
    pixelLayout(*image, &sampleBytes, &bpp);
    // Each pair of pixels takes 4 bytes, an odd last pixel a whole pair: three 3-byte pixels offer
    // 9 bytes for the 8 needed.
    return static_cast<long long>(image->width) * bpp >= 4LL * ((image->width + 1) / 2);
}

}  // namespace

size_t SFB_YUVBufferSize(int width, int height) {
    // A 5x3 picture needs 15 luma bytes and two chroma planes of 3 * 2 = 6, together 27.
    return static_cast<size_t>(width) * height +
           2 * static_cast<size_t>(SFB_GetChromaSize420(width, height));
}

int SFB_GetChromaSize420(int width, int height) {
    // Halves are rounded up so that an odd last column or row still has a chroma sample.
    return ((width + 1) / 2) * ((height + 1) / 2);
}

// Only describes the buffer, without copying it: the buffer must outlive the description. The
// planes follow each other as Y, U, V without padding, the layout that SFB_RGB888toUYVY_420_P3
// writes.
void SFB_DescribeYUV(GT_IMAGE* image, uint8_t* buffer, int width, int height) {
    std::memset(image, 0, sizeof(*image));
    const int cw = (width + 1) / 2;
    image->format = GT_FORMAT_YUV420_P3;
    image->width = width;
    image->height = height;
    image->planes[0].pitch = width;
    image->planes[0].data = buffer;
    image->planes[1].pitch = cw;
    image->planes[1].data = buffer + static_cast<size_t>(width) * height;
    image->planes[2].pitch = cw;
    image->planes[2].data = image->planes[1].data + SFB_GetChromaSize420(width, height);
}

void SFB_RGB888toUYVY_420_P3(const LMVImageTransfer* image, uint8_t* yuv, bool isBGR) {
    // An unusable image leaves the buffer unwritten, so callers that read it afterwards check the
    // image first.
    if (!usableImage(image) || !yuv) return;
    int sampleBytes, samples;
    pixelLayout(*image, &sampleBytes, &samples);
    const int w = image->width, h = image->height, cw = (w + 1) / 2;
    uint8_t* yPlane = yuv;
    uint8_t* uPlane = yuv + static_cast<size_t>(w) * h;
    uint8_t* vPlane = uPlane + SFB_GetChromaSize420(w, h);
    // A 16-bit sample contributes only its high byte, 0x80FF counting as 0x80; the write-back
    // works with differences so that the low byte is not lost.
    const int hi = sampleBytes - 1;  // high byte of a little-endian 16-bit sample
    // Bands of rows side by side: a chroma row is written by its even picture row only.
    BitmapUtils::forRowBands(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* p = image->data[0] + static_cast<size_t>(y) * image->stride;
            for (int x = 0; x < w; ++x, p += samples * sampleBytes) {
                int r = p[hi], g = p[sampleBytes + hi], b = p[2 * sampleBytes + hi];
                if (isBGR) std::swap(r, b);
                yPlane[static_cast<size_t>(y) * w + x] = lumaOf(r, g, b);
                // The top left pixel of each 2x2 block supplies the chroma for all four, without
                // averaging: pixels (4..5, 2..3) share the sample in column 2, row 1.
                if ((y & 1) == 0 && (x & 1) == 0) {
                    const size_t c = static_cast<size_t>(y / 2) * cw + x / 2;
                    uPlane[c] = chromaU(r, g, b);
                    vPlane[c] = chromaV(r, g, b);
                }
            }
        }
    });
}

void SFB_UYVY_420_P3toRGB888(const LMVImageTransfer* image, const uint8_t* yuv, bool isBGR,
                             const uint8_t* before) {
    // Rows 0 to 5 are never written, so a picture with fewer than 7 rows stays as it is.
    if (!usableImage(image) || !yuv || !before || image->height < 7) return;
    int sampleBytes, samples;
    pixelLayout(*image, &sampleBytes, &samples);
    const int w = image->width, h = image->height, cw = (w + 1) / 2;
    const size_t uOffset = static_cast<size_t>(w) * h;
    const size_t vOffset = uOffset + SFB_GetChromaSize420(w, h);
    // A changed pixel gets the change: its own colour plus the change of its luma and of its
    // block's chroma, so that the colour of a pixel whose chroma was not changed stays its own
    // rather than its block's. Bands of rows side by side, each writing its own rows.
    BitmapUtils::forRowBands(h - 6, [&](int r0, int r1) {
        for (int y = 6 + r0; y < 6 + r1; ++y) {
            uint8_t* p = image->data[0] + static_cast<size_t>(y) * image->stride;
            for (int x = 0; x < w; ++x, p += samples * sampleBytes) {
                const size_t i = static_cast<size_t>(y) * w + x;
                const size_t c = static_cast<size_t>(y / 2) * cw + x / 2;
                const int dY = yuv[i] - before[i];
                const int dU = yuv[uOffset + c] - before[uOffset + c];
                const int dV = yuv[vOffset + c] - before[vOffset + c];
                // Pixels the kit did not touch keep their exact value, with no loss from the trip
                // through YUV.
                if (dY == 0 && dU == 0 && dV == 0) continue;
                // 256 times the change in levels of 8 bits, R, G, B.
                int delta[3] = {298 * dY + 409 * dV, 298 * dY - 100 * dU - 208 * dV,
                                298 * dY + 516 * dU};
                // The changes are computed as R, G, B and must be put in the order of the samples
                // in memory.
                if (isBGR) std::swap(delta[0], delta[2]);
                for (int s = 0; s < 3; ++s) {
                    if (sampleBytes == 1) {
                        // Rounds to the nearest level alike for both signs: 298 gives 1 and -298
                        // gives -1, while a bare right shift would turn -298 into -2.
                        const int v = p[s] + (delta[s] >= 0 ? (delta[s] + 128) / 256
                                                            : -((-delta[s] + 128) / 256));
                        p[s] = static_cast<uint8_t>(std::min(255, std::max(0, v)));
                    } else {
                        uint16_t old;
                        std::memcpy(&old, p + 2 * s, 2);
                        // One 8-bit level is 256 steps of a 16-bit sample, so the scaled change is
                        // added undivided: a luma change of 1 raises the sample by 298.
                        const int v = std::min(65535, std::max(0, old + delta[s]));
                        const uint16_t out = static_cast<uint16_t>(v);
                        std::memcpy(p + 2 * s, &out, 2);
                    }
                }
            }
        }
    });
}

void SFB_RGB888toUYVY_422(LMVImageTransfer* image, bool isBGR) {
    if (!packed8(image)) return;
    int sampleBytes, bpp;
    pixelLayout(*image, &sampleBytes, &bpp);
    const int w = image->width;
    for (int y = 0; y < image->height; ++y) {
        uint8_t* row = image->data[0] + static_cast<size_t>(y) * image->stride;
        // Left to right: the two bytes of a pair never reach past the pixels already read.
        for (int x = 0; x < w; x += 2) {
            const uint8_t* a = row + static_cast<size_t>(x) * bpp;
            // The last pixel of an odd row is paired with itself, so its luma is stored twice.
            const uint8_t* b = x + 1 < w ? a + bpp : a;
            // All six samples are read before anything is written, because the output overlaps
            // them: the first pair goes to bytes 0..3 while its 3-byte pixels occupy bytes 0..5.
            int r0 = a[0], g0 = a[1], b0 = a[2], r1 = b[0], g1 = b[1], b1 = b[2];
            if (isBGR) std::swap(r0, b0), std::swap(r1, b1);
            uint8_t* out = row + static_cast<size_t>(x) * 2;
            // Byte order U, Y, V, Y; the chroma comes from the first pixel of the pair alone.
            out[0] = chromaU(r0, g0, b0);
            out[1] = lumaOf(r0, g0, b0);
            out[2] = chromaV(r0, g0, b0);
            out[3] = lumaOf(r1, g1, b1);
        }
    }
}

void SFB_RGB888toUYVY_422_DEBUG(LMVImageTransfer* image, bool isBGR) {
    SFB_RGB888toUYVY_422(image, isBGR);
}

bool SFB_UYVY_422toRGB888(LMVImageTransfer* image, bool isBGR) {
    if (!packed8(image)) return false;
    int sampleBytes, bpp;
    pixelLayout(*image, &sampleBytes, &bpp);
    const int w = image->width;
    std::vector<uint8_t> pairs;
    try {
        // One row of packed pairs, allocated before any pixel changes, so a failure returns with
        // the image intact.
        pairs.resize(static_cast<size_t>((w + 1) / 2) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < image->height; ++y) {
        uint8_t* row = image->data[0] + static_cast<size_t>(y) * image->stride;
        // Unpacking grows the data, so the row is copied first: with 3-byte pixels, pixel 1 writes
        // bytes 3..5 and would destroy the pair starting at byte 4.
        std::memcpy(pairs.data(), row, pairs.size());
        for (int x = 0; x < w; ++x) {
            const uint8_t* q = pairs.data() + static_cast<size_t>(x / 2) * 4;
            int rgb[3];
            // Both pixels of a pair share U and V; the even one takes its luma from byte 1, the
            // odd one from byte 3.
            toRGB(q[(x & 1) ? 3 : 1], q[0], q[2], rgb);
            if (isBGR) std::swap(rgb[0], rgb[2]);
            uint8_t* p = row + static_cast<size_t>(x) * bpp;
            p[0] = static_cast<uint8_t>(rgb[0]);
            p[1] = static_cast<uint8_t>(rgb[1]);
            p[2] = static_cast<uint8_t>(rgb[2]);
            // The packed form carries no alpha, so the fourth sample is made opaque.
            if (bpp == 4) p[3] = 255;
        }
    }
    return true;
}

void SFB_dump_data(const char* prefix, const uint8_t* data, const char* name, int width, int height,
                   int stride, const _SFB_ENGINE_CFG* settings) {
    if (!prefix || !name || !data || height <= 0 || stride <= 0) return;
    char path[4096];
    const auto write = [&](const char* suffix, const void* bytes, size_t size) {
        // Prefix "out", name "face", size 640x480 and stride 1920 give
        // out_face_640x480_stride_1920.raw; the settings go to the same name ending in .config.
        std::snprintf(path, sizeof(path), "%s_%s_%dx%d_stride_%d.%s", prefix, name, width, height,
                      stride, suffix);
        FILE* f = std::fopen(path, "wb");
        if (!f) {
            std::printf("ERR: File not found: %s\n", path);
            return;
        }
        std::fwrite(bytes, 1, size, f);
        std::fclose(f);
    };
    write("raw", data, static_cast<size_t>(height) * stride);
    if (settings) write("config", settings, sizeof(*settings));
}

// Leaves both the buffer and its description, or neither. Callers detect failure by testing
// m_yuvImage, which is null after an unusable image or a failed allocation.
void SFB_AllocFullYUV(PrecalcParams* p, const LMVImageTransfer* image, bool isBGR) {
    SFB_FreeFullYUV(p);
    if (!usableImage(image)) return;
    p->m_yuvBuffer =
        static_cast<uint8_t*>(std::malloc(SFB_YUVBufferSize(image->width, image->height)));
    p->m_yuvImage = static_cast<GT_IMAGE*>(std::malloc(sizeof(GT_IMAGE)));
    if (!p->m_yuvBuffer || !p->m_yuvImage) {
        SFB_FreeFullYUV(p);
        return;
    }
    SFB_RGB888toUYVY_420_P3(image, p->m_yuvBuffer, isBGR);
    SFB_DescribeYUV(p->m_yuvImage, p->m_yuvBuffer, image->width, image->height);
}

void SFB_FreeFullYUV(PrecalcParams* p) {
    std::free(p->m_yuvBuffer);
    std::free(p->m_yuvImage);
    p->m_yuvBuffer = nullptr;
    p->m_yuvImage = nullptr;
}

bool SFB_InitAnalyze(const LMVImageTransfer* analysis, const LMVImageTransfer* /*third*/,
                     bool wantResults, bool isBGR, bool /*fd*/, PrecalcParams* p,
                     const SFB_FACE* faces, int count) {
    if (!p || !p->m_sfbEnabled) return false;
    std::lock_guard<std::mutex> lock(p->m_sfbMutex);
    // Starts from nothing: engine, faces, results and YUV copy of an earlier analysis are dropped,
    // so the copy made next comes from this image.
    SFB_Free(p);
    if (!p->m_yuvImage) SFB_AllocFullYUV(p, analysis, isBGR);
    if (!p->m_yuvImage) return false;
    const bool ok = SFB_InitAnalyze_YUV(p->m_yuvImage, wantResults, p, faces, count);
    // Face coordinates refer to this size. SFB_Process uses it to scale them, so it is stored even
    // when the analysis failed.
    p->m_sfbAnalysisDim = std::max(p->m_yuvImage->width, p->m_yuvImage->height);
    return ok;
}

// Expects the caller to hold m_sfbMutex. A null face pointer asks for detection, while a non-null
// pointer with count 0 means that no faces are wanted and skips both detection and adding.
bool SFB_InitAnalyze_YUV(GT_IMAGE* image, bool wantResults, PrecalcParams* p, const SFB_FACE* faces,
                         int count) {
    if (!p || !p->m_sfbEnabled || !image) return false;
    // The engine is made before the aspect test, so it exists even for a refused picture, and
    // SFB_Process can still run on the whole image without faces.
    const bool made = makeEngine(p);
    if (extremeAspect(image->width, image->height) || !made) return false;
    if (faces && count > 0) {
        addFacesLocked(p, faces, count);
    } else if (!faces) {
        int32_t status;
        {
            // Detection runs for one PrecalcParams at a time. This lock is taken inside
            // m_sfbMutex, the same order as in SFB_Process; reversing it in one place could
            // deadlock.
            std::lock_guard<std::mutex> global(globalMutexSFBProcess);
            SFB_FACE* set = nullptr;
            int32_t setCount = 0;
            status = p->m_sfbEngine->ops->detect(p->m_sfbEngine, image, &set, &setCount);
            // Overwrites the pointer without freeing, so the old set has to be gone already;
            // SFB_InitAnalyze sees to that through SFB_Free.
            p->m_sfbFaces = set;
            p->m_sfbFaceCount = set ? setCount : 0;
        }
        SFB_FillEmptyEyeCenters(p, p->m_sfbFaces, p->m_sfbFaceCount);
        // SFB_NO_FACE is a normal outcome: the engine stays usable with an empty set.
        if (status != 0 && status != SFB_NO_FACE) return false;
    }
    if (p->m_sfbFaces && p->m_sfbFaceCount > 0) {
        if (p->m_sfbEngine->ops->analyze(p->m_sfbEngine, image, p->m_sfbFaces, p->m_sfbFaceCount) !=
            0) {
            // Faces that could not be analysed are dropped, yet the call succeeds, and later
            // processing treats the picture as one without faces.
            freeFaceSetLocked(p);
        } else if (wantResults) {
            fillResultsLocked(p, image);
        }
    }
    return true;
}

bool SFB_DetectFaces(PrecalcParams* p, const LMVImageTransfer* image, bool isBGR) {
    if (!p) return false;
    std::lock_guard<std::mutex> lock(p->m_sfbMutex);
    // A YUV copy that already exists is used again, and the image argument is then not looked at.
    if (!p->m_yuvImage) SFB_AllocFullYUV(p, image, isBGR);
    if (!p->m_yuvImage || !makeEngine(p)) return false;
    freeFaceSetLocked(p);
    SFB_FACE* set = nullptr;
    int32_t setCount = 0;
    const int32_t status =
        p->m_sfbEngine->ops->detect(p->m_sfbEngine, p->m_yuvImage, &set, &setCount);
    p->m_sfbFaces = set;
    p->m_sfbFaceCount = set ? setCount : 0;
    return status == 0 || status == SFB_NO_FACE;
}

bool SFB_AnalyzeFaces(PrecalcParams* p, bool wantResults, const LMVImageTransfer* image,
                      bool isBGR) {
    if (!p) return false;
    std::lock_guard<std::mutex> lock(p->m_sfbMutex);
    if (!p->m_yuvImage) SFB_AllocFullYUV(p, image, isBGR);
    // Needs an engine and faces from an earlier call. Unlike SFB_InitAnalyze_YUV, a failed
    // analysis here keeps the face set.
    if (!p->m_yuvImage || !p->m_sfbEngine || !p->m_sfbFaces || p->m_sfbFaceCount <= 0) return false;
    if (p->m_sfbEngine->ops->analyze(p->m_sfbEngine, p->m_yuvImage, p->m_sfbFaces,
                                     p->m_sfbFaceCount) != 0)
        return false;
    return !wantResults || fillResultsLocked(p, p->m_yuvImage);
}

bool SFB_AddFaces(PrecalcParams* p, const SFB_FACE* faces, int count) {
    if (!p || !faces || count <= 0) return false;
    std::lock_guard<std::mutex> lock(p->m_sfbMutex);
    // The faces join the current set, which is made afresh from both.
    SFB_FillEmptyEyeCenters(p, p->m_sfbFaces, p->m_sfbFaceCount);
    std::vector<SFB_FACE> records;
    for (int i = 0; p->m_sfbFaces && i < p->m_sfbFaceCount; ++i)
        records.push_back(idAndEyes(p->m_sfbFaces[i]));
    // New faces follow the existing ones, whose order is kept.
    records.insert(records.end(), faces, faces + count);
    return addFacesLocked(p, records.data(), static_cast<int>(records.size()));
}

bool SFB_ReplaceFace(PrecalcParams* p, const SFB_FACE* face) {
    if (!p || !face) return false;
    std::lock_guard<std::mutex> lock(p->m_sfbMutex);
    if (!p->m_sfbEngine || !p->m_sfbFaces || p->m_sfbFaceCount <= 0) return false;
    SFB_FillEmptyEyeCenters(p, p->m_sfbFaces, p->m_sfbFaceCount);
    std::vector<SFB_FACE> records;
    for (int i = 0; i < p->m_sfbFaceCount; ++i)
        records.push_back(idAndEyes(p->m_sfbFaces[i].id == face->id ? *face : p->m_sfbFaces[i]));
    // The set has to go before the engine that frees it, and the results go with the set they
    // describe.
    freeFaceSetLocked(p);
    std::free(p->m_sfbFaceResults);
    p->m_sfbFaceResults = nullptr;
    p->m_sfbEngine->ops->destroy(p->m_sfbEngine);
    // Without the null, makeEngine would take the destroyed engine for a live one.
    p->m_sfbEngine = nullptr;
    if (!makeEngine(p)) return false;
    return addFacesLocked(p, records.data(), static_cast<int>(records.size()));
}

bool SFB_RemoveFace(PrecalcParams* p, uint32_t id) {
    if (!p) return false;
    std::lock_guard<std::mutex> lock(p->m_sfbMutex);
    if (!p->m_sfbEngine || !p->m_sfbFaces || p->m_sfbFaceCount <= 0) return false;
    SFB_FillEmptyEyeCenters(p, p->m_sfbFaces, p->m_sfbFaceCount);
    std::vector<SFB_FACE> records;
    bool found = false;
    for (int i = 0; i < p->m_sfbFaceCount; ++i) {
        if (p->m_sfbFaces[i].id == id)
            found = true;
        else
            records.push_back(idAndEyes(p->m_sfbFaces[i]));
    }
    // An unknown id returns before anything is freed, so set and results stay.
    if (!found) return false;
    freeFaceSetLocked(p);
    std::free(p->m_sfbFaceResults);
    p->m_sfbFaceResults = nullptr;
    // No face left: the kit has nothing to act on.
    if (records.empty()) return true;
    return addFacesLocked(p, records.data(), static_cast<int>(records.size()));
}

bool SFB_GetFaceList(PrecalcParams* p, SFB_FACE** faces, int* count) {
    if (!p || !faces || !count) return false;
    std::lock_guard<std::mutex> lock(p->m_sfbMutex);
    if (!p->m_sfbEngine) return false;
    // The caller receives the stored set itself, not a copy: it must not free it, and the pointer
    // dangles once the set is rebuilt or freed. The eyes are completed first. An empty set still
    // returns true, with count 0.
    SFB_FillEmptyEyeCenters(p, p->m_sfbFaces, p->m_sfbFaceCount);
    *faces = p->m_sfbFaces;
    *count = p->m_sfbFaceCount;
    return true;
}

void SFB_DestroyFaceSet(PrecalcParams* p) {
    if (!p) return;
    std::lock_guard<std::mutex> lock(p->m_sfbMutex);
    // Engine, YUV copy and per-face results stay in place.
    freeFaceSetLocked(p);
}

// Takes no lock, because SFB_InitAnalyze calls it with m_sfbMutex held and a second lock would
// deadlock. The face set is freed before the engine, which is needed to free it. Pointers are
// nulled, so a repeated call does nothing more.
void SFB_Free(PrecalcParams* p) {
    if (!p || !p->m_sfbEnabled) return;
    std::free(p->m_sfbFaceResults);
    p->m_sfbFaceResults = nullptr;
    freeFaceSetLocked(p);
    if (p->m_sfbEngine) p->m_sfbEngine->ops->destroy(p->m_sfbEngine);
    p->m_sfbEngine = nullptr;
    SFB_FreeFullYUV(p);
}

// Estimates unknown eyes from the best source at hand: the mean of the landmarks around the eye,
// else the other eye, else the face rectangle. Known eyes are not changed.
void SFB_FillEmptyEyeCenters(PrecalcParams* /*precalc*/, SFB_FACE* faces, int count) {
    if (!faces) return;
    for (int i = 0; i < count; ++i) {
        SFB_FACE& f = faces[i];
        const bool leftMissing = eyeMissing(f.eye1x, f.eye1y);
        const bool rightMissing = eyeMissing(f.eye2x, f.eye2y);
        const double x = f.x, y = f.y, w = f.width, h = f.height;
        // Averages six consecutive landmarks stored as x, y pairs; callers pass 12 for the first
        // eye and 18 for the second, hence the minimum counts of 18 and 24.
        const auto mean = [&](int first, double* ex, double* ey) {
            double sx = 0, sy = 0;
            for (int k = first; k < first + 6; ++k) {
                sx += f.points[2 * k];
                sy += f.points[2 * k + 1];
            }
            *ex = sx / 6;
            *ey = sy / 6;
        };
        const auto store = [&](double ex, double ey, int32_t* ox, int32_t* oy) {
            // An estimate on or outside the border of the face rectangle is discarded, and the eye
            // stays marked as missing.
            if (!(x < ex && ex < x + w && y < ey && ey < y + h)) return;
            *ox = truncToInt(std::max(0.0, ex));
            *oy = truncToInt(std::max(0.0, ey));
        };
        const bool havePoints18 = f.points && f.pointCount >= 18;
        const bool havePoints24 = f.points && f.pointCount >= 24;
        double lx = 0, ly = 0, rx = 0, ry = 0;
        if (leftMissing) {
            if (havePoints18) {
                mean(12, &lx, &ly);
            } else if (rightMissing) {
                // A face at (100, 100) of 200x200 gets its eyes at (160, 160) and (240, 160).
                lx = x + 0.3 * w;
                ly = y + 0.3 * h;
            } else {
                // The missing eye goes on the same row, 0.455 face widths away: with the other eye
                // at x 240 and width 200, at 240 - 91 = 149.
                lx = f.eye2x - 0.455 * w;
                ly = f.eye2y;
            }
        }
        if (rightMissing) {
            if (havePoints24) {
                mean(18, &rx, &ry);
            } else if (leftMissing) {
                rx = x + w - 0.3 * w;
                ry = y + 0.3 * h;
            } else {
                rx = f.eye1x + 0.455 * w;
                ry = f.eye1y;
            }
        }
        if (leftMissing) store(lx, ly, &f.eye1x, &f.eye1y);
        if (rightMissing) store(rx, ry, &f.eye2x, &f.eye2y);
    }
}

void SFB_updateFaceRectAndAngle(SFB_FACE* face) {
    if (face) faceFromEyes(face);
}

void SFB_InitFaceWithIdAndEyeCenters(SFB_FACE* out, const SFB_FACE* source) {
    if (!out || !source) return;
    *out = idAndEyes(*source);
    // The copy above starts with an empty rectangle and angle; both follow from the eyes, whatever
    // the source record held.
    faceFromEyes(out);
}

// Translates the run's parameters into the kit's settings block at fixed byte offsets. SFB_Process
// repeats these offsets in its field lists, so a field added here has to be added there too.
void SFB_DefaultSettings(const ParametersLM& r, _SFB_ENGINE_CFG* c) {
    // Also clears the bytes between fields, such as byte 35 after the colour at 32.
    std::memset(c, 0, sizeof(*c));
    putInt(c, 0, level(r.fbSmoothOn, r.fbSmooth));
    putInt(c, 4, mode(r.fbSmoothMode, 2));
    const int t = mode(r.fbSmoothType, 3);
    // The kit numbers the last two types the other way round: run types 0, 1 and 2 become 1, 3 and
    // 2.
    putInt(c, 8, t == 2 ? 3 : (t >= 3 ? 2 : 1));
    putInt(c, 12, level(r.fbEyeEnhanceOn, r.fbEyeEnhance));
    putInt(c, 16, level(r.fbTeethOn, r.fbTeeth));
    putInt(c, 20, level(r.fbSkinToningOn, r.fbSkinToning));
    putInt(c, 24, mode(r.fbSkinToningMode, 2));
    putInt(c, 28, mode(r.fbSkinToningType, 5));
    putColour(c, 32, r.colorSkinToning);
    putInt(c, 36, level(r.fbEyeEnlargeOn, r.fbEyeEnlarge));
    putInt(c, 40, level(r.fbDeflashOn, r.fbDeflash));
    putInt(c, 44, level(r.fbFaceSlimOn, r.fbFaceSlim));
    putInt(c, 48, level(r.fbCatchlightOn, r.fbCatchlight));
    // This mode and the mascara, eyeshadow and eyeliner types are passed on unchanged, without the
    // shift by one that mode applies.
    putInt(c, 52, r.fbCatchlightMode);
    putInt(c, 56, level(r.fbBlushOn, r.fbBlush));
    putColour(c, 60, r.colorBlush);
    putInt(c, 64, level(r.fbMascaraOn, r.fbMascara));
    putInt(c, 68, r.fbMascaraBottomType);
    putInt(c, 72, r.fbMascaraTopType);
    putInt(c, 76, level(r.fbEyeshadowOn, r.fbEyeshadow));
    putInt(c, 80, r.fbEyeshadowType);
    putColour(c, 84, r.colorEyeshadowLo);
    putColour(c, 87, r.colorEyeshadowMed);
    putColour(c, 90, r.colorEyeshadowHi);
    putInt(c, 96, level(r.fbLipstickOn, r.fbLipstick));
    putColour(c, 100, r.colorLipstick);
    putInt(c, 104, level(r.fbEyelinerOn, r.fbEyeliner));
    putInt(c, 108, r.fbEyelinerType);
    putInt(c, 112, level(r.fbLiplinerON, r.fbLipliner));
    putColour(c, 116, r.colorLipLiner);
    putInt(c, 120, level(r.fbLipSharpOn, r.fbLipSharp));
    putInt(c, 124, mode(r.fbLipSharpType, 3));
    putInt(c, 128, level(r.fbEyeCirclesOn, r.fbEyeCircles));
    putInt(c, 132, level(r.fbBlemishOn, r.fbBlemish));
}

int32_t SFB_BlendLevel(int32_t v, int32_t analysis) {
    const double L = analysis;
    if (v > 128) return truncToInt((255.0 - L) * (v - 128) / 128.0 + L);
    return truncToInt(v * L / 128.0);
}

bool SFB_Process(const ParametersLM* run, const LMVImageTransfer* image, bool isBGR,
                 bool useResults, bool blendWithAnalysis, PrecalcParams* p) {
    // True also covers having nothing to do: no parameters, a disabled kit, no engine, or a run
    // without face work. False means an unusable image or a failed allocation.
    if (!p || !run) return true;
    // Held for the whole run, since the engine, the set and the results must not be replaced
    // meanwhile.
    std::lock_guard<std::mutex> lock(p->m_sfbMutex);
    if (!p->m_sfbEnabled || !p->m_sfbEngine) return true;
    if (!run->doFB()) return true;
    if (!image || (image->format != 0 && image->format != 1)) return false;
    if (!usableImage(image)) return false;
    const size_t bytes = SFB_YUVBufferSize(image->width, image->height);
    uint8_t* yuv = static_cast<uint8_t*>(std::malloc(bytes));
    uint8_t* before = static_cast<uint8_t*>(std::malloc(bytes));
    if (!yuv || !before) {
        std::free(yuv);
        std::free(before);
        return false;
    }
    SFB_RGB888toUYVY_420_P3(image, yuv, isBGR);
    // Keeps the state before the kit works; the write-back applies only the difference between the
    // two buffers.
    std::memcpy(before, yuv, bytes);
    _SFB_ENGINE_CFG defaults;
    SFB_DefaultSettings(*run, &defaults);
    GT_IMAGE gt;
    SFB_DescribeYUV(&gt, yuv, image->width, image->height);
    SFB_ENGINE* engine = p->m_sfbEngine;

    if (p->m_sfbFaces && p->m_sfbFaceCount > 0) {
        const int n = p->m_sfbFaceCount;
        const int longer = std::max(image->width, image->height);
        // Without a known analysis size the faces are taken as they are.
        const int dim = p->m_sfbAnalysisDim > 0 ? p->m_sfbAnalysisDim : longer;
        // Copies scaled to this image (value x longer side / analysed side, truncated).
        SFB_FACE* copies = nullptr;
        // Scaling works on copies, so the stored set keeps its analysis coordinates for the next
        // image. Analysed at 1000 and run at 4000, an eye at x 250 moves to 1000.
        const bool copied = utilScaleSfbFaceSet(p->m_sfbFaces, n, &copies, dim, longer) == 1;
        for (int i = 0; copied && copies && i < n; ++i) {
            _SFB_ENGINE_CFG settings = defaults;
            if (useResults && p->m_sfbFaceResults)
                std::memcpy(&settings,
                            p->m_sfbFaceResults + static_cast<size_t>(i) * sizeof(settings),
                            sizeof(settings));
            // Saved before the run's values overwrite the fields, because blending needs the
            // analysed levels.
            const _SFB_ENGINE_CFG analysis = settings;
            // Every field that the run sets, over what the analysis wrote.
            static const int kFields[] = {0,  4,  8,   12,  16,  20,  24,  28,  36,
                                          40, 44, 48,  52,  56,  64,  68,  72,  76,
                                          80, 96, 104, 108, 112, 120, 124, 128, 132};
            // Bytes outside the two lists keep what the analysis wrote for this face.
            for (int off : kFields) putInt(&settings, off, getInt(&defaults, off));
            static const int kColours[] = {32, 60, 84, 87, 90, 100, 116};
            for (int off : kColours) std::memcpy(settings.bytes + off, defaults.bytes + off, 3);
            if (blendWithAnalysis)
                for (int off : kBlendable)
                    putInt(&settings, off,
                           SFB_BlendLevel(getInt(&defaults, off), getInt(&analysis, off)));
            // Offset 132 is the blemish strength. Only such faces wait for the global lock shared
            // with detection; others can run beside those of another PrecalcParams.
            if (getInt(&settings, 132) != 0) {
                std::lock_guard<std::mutex> global(globalMutexSFBProcess);
                // Faces are handled one by one, each with its own settings, on the same YUV
                // picture, so a later face sees the changes of the earlier ones.
                engine->ops->process(engine, &gt, copies + i, 1, &settings);
            } else {
                engine->ops->process(engine, &gt, copies + i, 1, &settings);
            }
        }
        utilDestroySfbFaceSet(n, copies);
    } else {
        // Without faces the kit gets one call for the whole picture with the run's settings alone;
        // results and blending play no part.
        engine->ops->process(engine, &gt, nullptr, 0, &defaults);
    }
    // The caller's image is first changed here; until now the kit worked only on the YUV buffer.
    SFB_UYVY_420_P3toRGB888(image, yuv, isBGR, before);
    std::free(yuv);
    std::free(before);
    return true;
}

extern "C" void LmvPlatformUpdateFaceRectAndAngle(LMV_FACE* face) {
    if (!face) return;
    SFB_FACE f;
    // Works on a copy in the kit's record type. Fields other than rectangle and angle return
    // unchanged.
    std::memcpy(&f, face, sizeof(f));
    faceFromEyes(&f);
    std::memcpy(face, &f, sizeof(f));
}
