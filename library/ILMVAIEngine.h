// One model object of the AI engine library (libLMVAIEngine).
//
// Shared by the correction library, the application and the engine library itself, so the
// virtual table is laid out once: run, runWithMetadata, isSkintone, two reserved slots,
// getInfo, getEmbeddedData, one reserved slot, release. There is deliberately no virtual
// destructor (it would add two slots); objects are destroyed through release().
#ifndef LMV_ILMVAIENGINE_H
#define LMV_ILMVAIENGINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Result of one model run: six 32-bit values.
typedef struct LMVAIResult {
    int32_t value1;  // class id for classifiers
    int32_t value2;  // confidence
    int32_t value3;
    int32_t value4;
    int32_t valid;  // nonzero when the run produced a result
    int32_t extra;  // scene classifier: selects the alternative preset id
} LMVAIResult;

// What a model is and how it wants its input.
typedef struct LMVAIInfo {
    int32_t kind;       // 1: no usable model; face models 5; AI colour model 6
    int32_t inputSize;  // side of the model input
    int32_t resize;     // nonzero: the caller resizes the image to the input size
    int32_t square;     // nonzero: both sides become inputSize; else the shorter side does
    int32_t loaded;     // nonzero when usable
    int32_t modelId;    // scene models 20211221 or 5000200, face detectors -2
} LMVAIInfo;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
class ILMVAIEngine {
public:
    // slot 0: model outputs go to the three buffers (model-specific, may be null)
    virtual void run(LMVAIResult* result, const void* pixels, int32_t width, int32_t height,
                     int32_t stride, int32_t is16bit, int32_t isBGR, int32_t hasAlpha, void* out1,
                     void* out2, void* out3) = 0;
    // slot 1: as run, with a scene result in place of the buffers
    virtual void runWithMetadata(LMVAIResult* result, const void* pixels, int32_t width,
                                 int32_t height, int32_t stride, int32_t is16bit, int32_t isBGR,
                                 int32_t hasAlpha, LMVAIResult metadata) = 0;
    // slot 2: whether the skin-tone model applies to that scene
    virtual bool isSkintone(LMVAIResult scene) = 0;
    // slots 3 and 4: not called
    virtual void reserved3() {}
    virtual void reserved4() {}
    // slot 5
    virtual void getInfo(LMVAIInfo* info, int32_t index) = 0;
    // slot 6: a null buffer stores the size; else copies the embedded text
    virtual bool getEmbeddedData(int32_t* size, char* buffer) = 0;
    // slot 7: not called
    virtual void reserved7() {}
    // slot 8: destroys the object
    virtual void release() = 0;

protected:
    ~ILMVAIEngine() = default;
};

extern "C" {
#endif

// Factory exported by the engine library: one object per model file, null on failure.
typedef struct ILMVAIEngine* (*LMVCreateAIEngineFn)(const char* modelPath);

// Exported by the engine library under the name LMV_AI_SEARCH_MARK: marks the face searches the
// calling thread starts from now on as waited on (0, the default), made in the background (1:
// for the panels, nothing waits on them), or waited on and started side by side while the cores
// are there for them (2: each takes its share of every core), and returns the mark before; -1
// only returns it. 3 leaves the mark and hurries the background searches: something waits for
// them, so those running and those that threads marked until now start are waited on.
// Searches waited on get the cores first; the faces are the same either way.
typedef int32_t (*LMVAISearchMarkFn)(int32_t mark);
#define LMV_AI_SEARCH_MARK "LMVAIEngineSearchMark"
// Exported under the name LMV_AI_SEARCHES_WAITED_ON: how many face searches that are waited on
// run now (those in the background not counted).
typedef int32_t (*LMVAISearchesWaitedOnFn)(void);
#define LMV_AI_SEARCHES_WAITED_ON "LMVAIEngineSearchesWaitedOn"

#ifdef __cplusplus
}
#endif

#endif
