// Model descriptors of the AI engine library, and a scene run of what it accepts.
#include <vector>

#include "ILMVAIEngine.h"
#include "fuzz_input.h"
#include "scenes.h"

extern "C" ILMVAIEngine* createLMVAIEngine(const char* modelPath);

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
