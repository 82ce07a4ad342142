/*
 * Builds and caches the background mask of one photograph. getBGMask reuses the stored masks while
 * the layer's two mask settings match the remembered ones; otherwise calcBGMask picks the source
 * pixels, calcBGMaskFull has the library fill a full-size mask, and the preview mask is sampled
 * from that. The source is the platform's image, or the copy from createCopyOfOriginal when that
 * image does not have the full width. The object owns its three malloc buffers, so a rebuild can
 * invalidate pointers handed out before.
 */
#include "BGMaskManager.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "LMVLibraryEntries.h"
#include "PipelineSeams.h"

BGMaskManager::BGMaskManager(LMVPlatformImpl* platform, PrecalcParams* precalc)
    : m_platform(platform), m_precalc(precalc) {
    // Zeroed settings can match a layer whose two values are 0, so getBGMask also asks for
    // m_fullMask before it relies on the match.
    std::memset(&m_settings, 0, sizeof m_settings);
}

BGMaskManager::~BGMaskManager() {
    std::free(m_fullMask);
    std::free(m_previewMask);
    std::free(m_originalCopy);
}

void BGMaskManager::createCopyOfOriginal(const uint8_t* src, int stride, int width, int height) {
    releaseCopyOfOriginal();
    m_fullWidth = width;
    m_fullHeight = height;
    m_originalStride = stride;
    m_originalWidth = width;
    m_originalHeight = height;
    // The sizes are recorded even when there is nothing to copy; calcBGMask then finds
    // m_originalCopy null and gives up the fallback.
    if (!src || stride <= 0 || height <= 0) return;
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    m_originalCopy = static_cast<uint8_t*>(std::malloc(bytes));
    if (m_originalCopy) std::memcpy(m_originalCopy, src, bytes);
}

void BGMaskManager::releaseCopyOfOriginal() {
    std::free(m_originalCopy);
    m_originalCopy = nullptr;
}

// Compares the two layer members that calcBGMaskFull hands to the library; other changes to a
// layer do not call for a new mask.
bool BGMaskManager::maskParamsAreCurrent(const LMVParams* layer) const {
    return layer && layer->bgm_iMaskParam == m_settings.bgm_iMaskParam &&
           layer->bgm_iMinArea == m_settings.bgm_iMinArea;
}

uint8_t* BGMaskManager::getBGMask(LMVParams* layer, bool fullRes) {
    if (!layer) return nullptr;
    if (!(maskParamsAreCurrent(layer) && m_fullMask) && !calcBGMask(layer)) return nullptr;
    return fullRes ? m_fullMask : m_previewMask;
}

void BGMaskManager::resizeGreyMask(uint8_t* dst, const uint8_t* src, int dstWidth, int dstHeight,
                                   int srcWidth, int srcHeight) {
    if (!dst || !src || dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
    // The source column is the same for each row, so it is worked out once. From width 100 to
    // width 40, column 39 reads 39 * 100 / 40 = 97. Both masks are packed, with a stride equal to
    // their width.
    std::vector<int> column(static_cast<size_t>(dstWidth));
    for (int j = 0; j < dstWidth; ++j) {
        int c = static_cast<int>(static_cast<double>(srcWidth) * j / dstWidth);
        column[static_cast<size_t>(j)] = c < srcWidth - 1 ? c : srcWidth - 1;
    }
    for (int i = 0; i < dstHeight; ++i) {
        int r = static_cast<int>(static_cast<double>(i) * srcHeight / dstHeight);
        if (r > srcHeight - 1) r = srcHeight - 1;
        const uint8_t* s = src + static_cast<size_t>(r) * srcWidth;
        uint8_t* d = dst + static_cast<size_t>(i) * dstWidth;
        for (int j = 0; j < dstWidth; ++j) d[j] = s[column[static_cast<size_t>(j)]];
    }
}

bool BGMaskManager::calcBGMask(LMVParams* layer) {
    PipelineSeams& seams = pipelineSeams();
    m_settings = *layer;
    LMVImageTransfer full;
    std::memset(&full, 0, sizeof full);
    if (!seams.getImage(m_platform, &full, true, true) || !full.data[0]) return false;
    int fw = 0, fh = 0;
    seams.imageProperties(m_platform, &fw, &fh);
    m_fullWidth = fw;
    m_fullHeight = fh;
    bool ok;
    // The platform's image has the full width, so it is used directly and the kept copy is freed.
    if (full.width == m_fullWidth) {
        releaseCopyOfOriginal();
        m_fullHeight = full.height;  // never read past the image the platform holds
        ok = calcBGMaskFull(layer, full.data[0], m_fullWidth, m_fullHeight, full.stride, false,
                            full.isBGR, full.hasAlpha);
    } else {
        // The kept copy serves only the size it was made at.
        if (!m_originalCopy || m_originalWidth != m_fullWidth || m_originalHeight != m_fullHeight ||
            m_originalStride < 3 * m_fullWidth)
            return false;
        // The copy carries no format record: it is taken as 8-bit in RGB order, with an alpha byte
        // when a row has room for four bytes per pixel.
        ok = calcBGMaskFull(layer, m_originalCopy, m_fullWidth, m_fullHeight, m_originalStride,
                            false, false, m_originalStride >= 4 * m_fullWidth);
    }
    if (!ok) return false;
    LMVImageTransfer preview;
    std::memset(&preview, 0, sizeof preview);
    if (seams.getImage(m_platform, &preview, true, false) && preview.width > 0 &&
        preview.height > 0) {
        // The buffer is kept while the preview size stays the same; a failed allocation leaves it
        // null, so the next build allocates again.
        if (!m_previewMask || preview.width != m_previewWidth ||
            preview.height != m_previewHeight) {
            std::free(m_previewMask);
            m_previewMask = static_cast<uint8_t*>(
                std::malloc(static_cast<size_t>(preview.width) * preview.height));
        }
        m_previewWidth = preview.width;
        m_previewHeight = preview.height;
        if (!m_previewMask) return false;
        if (m_previewWidth == m_fullWidth && m_previewHeight == m_fullHeight)
            std::memcpy(m_previewMask, m_fullMask, static_cast<size_t>(m_fullWidth) * m_fullHeight);
        else
            resizeGreyMask(m_previewMask, m_fullMask, m_previewWidth, m_previewHeight, m_fullWidth,
                           m_fullHeight);
    }
    return true;
}

bool BGMaskManager::calcBGMaskFull(LMVParams* layer, uint8_t* pixels, int width, int height,
                                   int stride, bool from16bit, bool isBGR, bool hasAlpha) {
    const LMVLibraryEntries& lib = libraryOfPlatform(m_platform);
    if (!layer || width <= 0 || height <= 0 || !pixels || !lib.LMV_FillBGMask) return false;
    LMVIMAGE image;
    // Declared out here because image.data points into it until the library call at the end.
    std::vector<uint8_t> packed;
    if (from16bit) {
        const int samples = hasAlpha ? 4 : 3;
        try {
            packed.resize(static_cast<size_t>(width) * height * 3);
        } catch (...) {
            return false;
        }
        for (int y = 0; y < height; ++y) {
            const uint16_t* s =
                reinterpret_cast<const uint16_t*>(pixels + static_cast<size_t>(y) * stride);
            uint8_t* d = packed.data() + static_cast<size_t>(y) * width * 3;
            for (int x = 0; x < width; ++x, s += samples, d += 3) {
                // The high byte of each sample is kept and the order becomes RGB, so 0xABCD gives
                // 0xAB; an alpha sample is dropped.
                d[0] = static_cast<uint8_t>((isBGR ? s[2] : s[0]) >> 8);
                d[1] = static_cast<uint8_t>(s[1] >> 8);
                d[2] = static_cast<uint8_t>((isBGR ? s[0] : s[2]) >> 8);
            }
        }
        image = {width, height, width * 3, LMV_FMT_RGB8, packed.data()};
    } else {
        const int format = hasAlpha ? (isBGR ? LMV_FMT_BGRA8 : LMV_FMT_RGBA8)
                                    : (isBGR ? LMV_FMT_BGR8 : LMV_FMT_RGB8);
        image = {width, height, stride, format, pixels};
    }
    m_settings = *layer;
    std::free(m_fullMask);
    // Cleared, so that a failed library call leaves a defined mask behind.
    m_fullMask = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width) * height, 1));
    if (!m_fullMask) return false;
    m_fullWidth = width;
    m_fullHeight = height;
    LMVBGMASKPARAM settings;
    std::memset(&settings, 0, sizeof settings);
    settings.version = 7;
    settings.unused[0] = layer->bgm_iMaskParam;
    settings.unused[1] = 100;
    settings.fillHoles = 1;
    settings.removeSmallBackground = 0;
    settings.removeSmallSubject = 1;
    settings.smallestSubject = layer->bgm_iMinArea;
    settings.connectivity = 4;
    // The library reports success as 0, hence the comparison.
    return lib.LMV_FillBGMask(&image, lib.engine, pipelineSeams().precalcProfile(m_precalc),
                              m_fullMask, &settings) == 0;
}
