/*
 * Reads a model's information record, derives an input size from it and runs the engine on the
 * caller's pixels or on a temporary resized copy. The record from aiEngineInfo is passed on to
 * aiTargetSize and runAIEngine by the caller; nothing is kept between calls.
 */
#include "AIEngineObjects.h"

#include <cstdlib>

LMVAIInfo aiEngineInfo(ILMVAIEngine* engine, int index) {
    LMVAIInfo info{0, 0, 0, 0, 0, 0};
    if (engine) engine->getInfo(&info, index);
    return info;
}

void aiTargetSize(const LMVAIInfo& info, int width, int height, int* targetWidth,
                  int* targetHeight) {
    const int input = info.inputSize;
    if (info.square || width <= 0 || height <= 0) {
        *targetWidth = input;
        *targetHeight = input;
        return;
    }
    // With input 512, a 4000x3000 image has ratio 1.33, so the height becomes 512 and the width
    // 682 (682.67 truncated).
    const double ratio = static_cast<double>(width) / height;
    if (ratio > 1.0) {
        *targetHeight = input;
        *targetWidth = static_cast<int>(ratio * input);
    } else {
        *targetWidth = input;
        *targetHeight = static_cast<int>(input / ratio);
    }
}

bool runAIEngine(ILMVAIEngine* engine, const LMVAIInfo& info, const LMVIMAGE& image,
                 LMVResizeFn resize, bool is16, bool bgr, bool alpha, void* out1, void* out2,
                 void* out3, LMVAIResult* result) {
    if (!engine || !result || !image.data || image.width <= 0 || image.height <= 0) return false;
    if (!info.resize) {
        engine->run(result, image.data, image.width, image.height, image.stride, is16, bgr, alpha,
                    out1, out2, out3);
        return true;
    }
    int tw = 0, th = 0;
    aiTargetSize(info, image.width, image.height, &tw, &th);
    if (!resize || tw <= 0 || th <= 0) return false;
    // Bytes per pixel of the source times the target width.
    const long long stride = static_cast<long long>(image.stride / image.width) * tw;
    const long long bytes = stride * th;
    // The stride has to fit the 32-bit field of the target record; it is zero when the source
    // stride is smaller than its width.
    if (stride <= 0 || stride > 0x7fffffffLL || bytes > (1LL << 40)) return false;
    void* pixels = std::malloc(static_cast<size_t>(bytes));
    if (!pixels) return false;
    LMVIMAGE target{tw, th, static_cast<int32_t>(stride), image.format, pixels};
    const bool resized = resize(&image, &target) == 0;
    if (resized)
        engine->run(result, target.data, tw, th, target.stride, is16, bgr, alpha, out1, out2, out3);
    // The copy is released on both paths, after the run has finished with it.
    std::free(pixels);
    return resized;
}
