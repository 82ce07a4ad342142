// Model descriptors of the AI engine library, and a scene run of what it accepts.
#include <vector>

#include "ILMVAIEngine.h"
#include "face_landmarks.h"
#include "fuzz_input.h"
#include "scenes.h"

extern "C" ILMVAIEngine* createLMVAIEngine(const char* modelPath);

// The scene model's face detector decodes its built-in model on first use, which takes seconds
// under the fuzzing instrumentation: done once here, outside the per-input time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lmvfaces::detectFaces(cv::Mat(48, 64, CV_8UC3, cv::Scalar(120, 120, 120)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile file(data, size, ".pnn");
    ILMVAIEngine* model = createLMVAIEngine(file.c_str());
    if (!model) return 0;
    std::vector<uint8_t> pixels(64 * 48 * 3, 120);
    LMVIMAGE image{64, 48, 64 * 3, LMV_FMT_RGB8, pixels.data()};
    LMVAIResult result;
    doSceneDetection(&result, model, &image, nullptr);
    int32_t length = 0;
    model->getEmbeddedData(&length, nullptr);
    model->release();
    return 0;
}
