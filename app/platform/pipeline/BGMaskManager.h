// Background mask of one photograph: built once at full size by the library, a preview-size
// mask sampled from it, both handed out until the layer's two mask settings change.
// Not thread-safe: its owner calls it from one queue.
#ifndef KESTRUM_BGMASKMANAGER_H
#define KESTRUM_BGMASKMANAGER_H

#include <cstdint>

#include "LMVParams.h"

class LMVPlatformImpl;
class PrecalcParams;

class BGMaskManager {
public:
    BGMaskManager(LMVPlatformImpl* platform, PrecalcParams* precalc);
    ~BGMaskManager();
    BGMaskManager(const BGMaskManager&) = delete;
    BGMaskManager& operator=(const BGMaskManager&) = delete;

    // Keeps a private copy of stride x height bytes of the original full image.
    void createCopyOfOriginal(const uint8_t* src, int stride, int width, int height);
    void releaseCopyOfOriginal();

    bool maskParamsAreCurrent(const LMVParams* layer) const;
    // The full or preview mask for the layer's settings, built when needed; owned here and
    // valid until the next rebuild. Null when no mask can be made.
    uint8_t* getBGMask(LMVParams* layer, bool fullRes);

    bool calcBGMask(LMVParams* layer);
    bool calcBGMaskFull(LMVParams* layer, uint8_t* pixels, int width, int height, int stride,
                        bool from16bit, bool isBGR, bool hasAlpha);

    // Nearest-neighbour resampling of a grey mask.
    static void resizeGreyMask(uint8_t* dst, const uint8_t* src, int dstWidth, int dstHeight,
                               int srcWidth, int srcHeight);

    int fullWidth() const { return m_fullWidth; }
    int fullHeight() const { return m_fullHeight; }
    int previewWidth() const { return m_previewWidth; }
    int previewHeight() const { return m_previewHeight; }

private:
    LMVPlatformImpl* m_platform;
    PrecalcParams* m_precalc;
    uint8_t* m_fullMask = nullptr;
    uint8_t* m_previewMask = nullptr;
    int m_fullWidth = 0;
    int m_fullHeight = 0;
    int m_previewWidth = 0;
    int m_previewHeight = 0;
    LMVParams m_settings;
    uint8_t* m_originalCopy = nullptr;
    int m_originalStride = 0;
    int m_originalWidth = 0;  // size the copy was made at
    int m_originalHeight = 0;
};

#endif
