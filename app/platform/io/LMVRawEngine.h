// Camera RAW development through LibRaw, reached only through a library handle opened by name
// at run time: open a file, report camera and lens, deliver a thumbnail or a developed 8- or
// 16-bit RGB image, then hand it to the platform's final correction. Every setting of the RAW
// record acts: white balance and highlight modes inside LibRaw, exposure inside LibRaw's range
// and as a gain beyond it, then on the linear picture lens correction, highlight roll-off, fill
// light and the output curve.
#ifndef KESTRUM_LMVRAWENGINE_H
#define KESTRUM_LMVRAWENGINE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LMVPlatformTypes.h"

typedef int LMVRAWENGINE_TYPE;  // 2: LibRaw; 0: a host application's RAW kit (not available)
enum { LMVRAWENGINE_HOSTKIT = 0, LMVRAWENGINE_LIBRAW = 2 };

// The final correction of a developed image: runs the correction pipeline once over the
// transfer with the embedded correction layer of the RAW settings. Supplied by the platform.
using RawFinalCorrection = std::function<void(LMVImageTransfer& image, const LMVParams& layer)>;

class LMVRawEngine {
public:
    LMVRawEngine(LMVRAWENGINE_TYPE type, void* libHandle);
    ~LMVRawEngine();
    LMVRawEngine(const LMVRawEngine&) = delete;
    LMVRawEngine& operator=(const LMVRawEngine&) = delete;

    bool initWithFile(const char* path);
    static void setToDefault(LMVRAWParams* params);

    int imageFinalW();
    int imageFinalH();
    int imageW();
    int imageH();

    // "make model" into a buffer of `capacity` bytes, cut to fit and always terminated.
    bool getCameraModelString(char* out, size_t capacity);
    // Camera ("make model") and lens name, bounded like getCameraModelString; a null buffer
    // is skipped.
    bool getRawProperties(char* camera, size_t cameraCapacity, char* lens, size_t lensCapacity);
    bool getRawProperties(std::string* camera, std::string* lens);

    // mode 0 thumbnail smaller than `size` on both sides, 1 preview (half size), 2 final
    // development (1 with bPreviewQuality). The transfer's buffer (allocated with malloc, or
    // null) is freed and replaced. A JPEG thumbnail is copied with its byte count in the width
    // and answers false. The final correction runs when given. The record is only read.
    bool deliverImage(int mode, int size, LMVImageTransfer* transfer, const LMVRAWParams* params,
                      const RawFinalCorrection& finalCorrection);
    // Whether a final development with these settings differs from the last one.
    bool needsRawConversion(const LMVRAWParams* params) const;
    // The settings a record develops with: inactive values set to their neutral ones.
    static void effectiveSettings(const LMVRAWParams* params, LMVRAWParams* used);
    // Whether the lens database holds a profile for the lens of the open file.
    bool lensProfileFound() const;

    const char* filePath() const { return m_path.c_str(); }
    void destroyLenseInfo();
    int getExifCount() const { return 0; }
    int fillExifTagArray() { return 0; }
    int getExif() const { return 0; }
    void destroyExifTagArray() {}
    int getTiffTagItem() const { return 0; }

    // Numerator in the low 32 bits, denominator in the high 32 bits; denominators up to 1000.
    static uint64_t rationalFromFloat(float value);

private:
    struct LensInfo {
        char make[1000];
        char model[1000];
        char lens[1000];
        float focalLength;
        float aperture;
    };
    void* symbol(const char* name) const;
    bool directFieldsUsable() const;
    // Whether the open file can hold the raw data it declares, checked before it is unpacked.
    bool rawDataHeld() const;
    void releaseImages();
    bool develop(const LMVRAWParams& used, bool half);
    // Steps of develop.
    bool unpackOnce();
    float setOutputParameters(const LMVRAWParams& used, bool half, float factor, bool highlights);
    void correctLens(const LMVRAWParams& used, uint16_t* linear, int width, int height);
    const void* makeThumbnail(int size);
    static bool sameDevelopment(const LMVRAWParams& a, const LMVRAWParams& b);

    LMVRAWENGINE_TYPE m_type;
    void* m_hostKitFile = nullptr;
    void* m_lib;
    void* m_processor = nullptr;
    bool m_unpacked = false;
    // The last development: packed RGB of 8 or 16 bits a sample.
    std::vector<uint8_t> m_developed;
    int m_developedWidth = 0;
    int m_developedHeight = 0;
    int m_developedBits = 0;
    bool m_developedHalf = false;
    void* m_thumb = nullptr;
    LensInfo* m_lens = nullptr;
    void* m_exifItems = nullptr;
    int m_exifCount = 0;
    std::string m_path;
    LMVRAWParams m_last;
};

class LibRawEngine {
public:
    explicit LibRawEngine(const char* path) : m_handle(initLibRaw(path)) {}
    ~LibRawEngine() { terminateLibRaw(m_handle); }
    LibRawEngine(const LibRawEngine&) = delete;
    LibRawEngine& operator=(const LibRawEngine&) = delete;
    void* handle() const { return m_handle; }

    static void* initLibRaw(const char* path);
    static int terminateLibRaw(void* handle);

private:
    void* m_handle;
};

class LibRaw;
// Whether the file `raw` has opened (identified, not yet unpacked) can hold the raw data it
// declares; false with the reason. LibRaw fills what its data lacks with zeros, so a few bytes
// declaring a big sensor would be unpacked as a big black picture.
bool rawDataInFile(LibRaw& raw, std::string* why);

extern "C" {
void* LmvPlatformRawInit(const char* libraryPath);
int LmvPlatformRawTerminate(void* handle);
bool LmvPlatformRawIsSupported(const char* path, std::string* camera, std::string* lens,
                               void* handle);
// The handle of the LibRaw this program is linked with, taken with RTLD_NOLOAD (nothing is
// searched or loaded); null when it is not in the process.
void* LmvPlatformRawLinkedHandle();
}

#endif
