// Helpers shared by the model kinds of our AI engine library: descriptor settings, skin
// statistics, the face finder and the base of models that work on an 8-bit R, G, B picture.
#ifndef LMVAIENGINE_MODEL_SUPPORT_H
#define LMVAIENGINE_MODEL_SUPPORT_H

#include <opencv2/core.hpp>

#include "face_landmarks.h"
#include "models.h"

namespace lmvai {

// Face boxes of an 8-bit R, G, B picture, the most confident first (dlib's detector; OpenCV's
// cascade when the landmark model is missing).
using lmvfaces::findFaces;

inline LMVAIInfo infoFrom(const Descriptor& d, LMVAIInfo base) {
    base.inputSize = d.intValue("input", base.inputSize);
    base.resize = d.intValue("resize", base.resize);
    base.square = d.intValue("square", base.square);
    base.modelId = d.intValue("id", base.modelId);
    return base;
}

// A model that works on its input as an 8-bit R, G, B picture; `out` holds the three buffers.
class ImageModel : public Model {
public:
    using Model::Model;
    void run(LMVAIResult* result, const void* pixels, int32_t width, int32_t height, int32_t stride,
             int32_t is16bit, int32_t isBGR, int32_t hasAlpha, void* out1, void* out2,
             void* out3) override {
        if (!result) return;
        *result = LMVAIResult{};
        const cv::Mat rgb = toRGB(pixels, width, height, stride, is16bit, isBGR, hasAlpha);
        void* const out[3] = {out1, out2, out3};
        if (!rgb.empty()) analyse(rgb, out, result);
    }

protected:
    virtual void analyse(const cv::Mat& rgb, void* const* out, LMVAIResult* result) = 0;
};

}  // namespace lmvai

#endif
