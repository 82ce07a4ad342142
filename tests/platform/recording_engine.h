// A model object for tests: answers a set information record and notes the calls made to it;
// subclasses give the run.
#ifndef KESTRUM_TESTS_RECORDING_ENGINE_H
#define KESTRUM_TESTS_RECORDING_ENGINE_H

#include <string>
#include <vector>

#include "ILMVAIEngine.h"

class RecordingEngine : public ILMVAIEngine {
public:
    explicit RecordingEngine(LMVAIInfo i) : info(i) {}
    virtual ~RecordingEngine() = default;

    LMVAIInfo info;
    std::vector<std::string> calls;

    void runWithMetadata(LMVAIResult*, const void*, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t, LMVAIResult) override {
        calls.push_back("runWithMetadata");
    }
    bool isSkintone(LMVAIResult) override { return false; }
    void getInfo(LMVAIInfo* out, int32_t index) override {
        calls.push_back("getInfo " + std::to_string(index));
        *out = info;
    }
    bool getEmbeddedData(int32_t*, char*) override { return false; }
    void release() override {}
};

#endif
