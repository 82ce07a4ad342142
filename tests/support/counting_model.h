// A model object that counts its runs and hands them to a real model: tests that must show a
// model did or did not run.
#ifndef KESTRUM_TEST_COUNTING_MODEL_H
#define KESTRUM_TEST_COUNTING_MODEL_H

#include <atomic>

#include "ILMVAIEngine.h"

namespace test_support {

class CountingModel : public ILMVAIEngine {
public:
    explicit CountingModel(ILMVAIEngine* real) : m_real(real) {}
    void run(LMVAIResult* result, const void* pixels, int32_t width, int32_t height, int32_t stride,
             int32_t is16bit, int32_t isBGR, int32_t hasAlpha, void* out1, void* out2,
             void* out3) override {
        ++runs;
        m_real->run(result, pixels, width, height, stride, is16bit, isBGR, hasAlpha, out1, out2,
                    out3);
    }
    void runWithMetadata(LMVAIResult* result, const void* pixels, int32_t width, int32_t height,
                         int32_t stride, int32_t is16bit, int32_t isBGR, int32_t hasAlpha,
                         LMVAIResult metadata) override {
        ++runs;
        m_real->runWithMetadata(result, pixels, width, height, stride, is16bit, isBGR, hasAlpha,
                                metadata);
    }
    bool isSkintone(LMVAIResult scene) override { return m_real->isSkintone(scene); }
    void getInfo(LMVAIInfo* info, int32_t index) override { m_real->getInfo(info, index); }
    bool getEmbeddedData(int32_t* size, char* buffer) override {
        return m_real->getEmbeddedData(size, buffer);
    }
    void release() override {}  // the test owns it

    std::atomic<int> runs{0};

private:
    ILMVAIEngine* m_real;
};

}  // namespace test_support

#endif
