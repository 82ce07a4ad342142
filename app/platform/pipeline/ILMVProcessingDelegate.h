// A processing delegate runs the dynamic tone correction somewhere other than the main
// processor. The pipeline falls back to the main processor when there is none or it fails.
#ifndef KESTRUM_ILMVPROCESSINGDELEGATE_H
#define KESTRUM_ILMVPROCESSINGDELEGATE_H

#include <cstdint>

class ILMVProcessingDelegate {
public:
    // The dynamic tone correction of an interleaved 8- or 16-bit buffer in place with the
    // pre-calculation's tables; strength and white balance are percents. True on success.
    virtual bool processDynamic(uint8_t* pixels, bool is16, bool isBGR, bool hasAlpha, int width,
                                int height, int stride, const int32_t* global, const int32_t* local,
                                const int32_t* fusion, int strength, int whiteBalance) = 0;
    virtual ~ILMVProcessingDelegate() = default;
};

#endif
