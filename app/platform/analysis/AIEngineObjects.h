// Calling the AI engine library's model objects: information first, then the run on the image
// resized to the model's input when the model asks for it. Engines are borrowed, never
// released here.
#ifndef KESTRUM_AIENGINEOBJECTS_H
#define KESTRUM_AIENGINEOBJECTS_H

#include "ILMVAIEngine.h"
#include "LibraryFunctions.h"

enum {
    LMV_AI_KIND_DYNAMIC = 1,  // the dynamic-range model
    LMV_AI_KIND_AICOLOR = 6
};

// The model's information record; all zero for a null engine.
LMVAIInfo aiEngineInfo(ILMVAIEngine* engine, int index);

// Size the image is resized to for the model: input x input with the stretch flag, else the
// shorter side becomes the input size with the aspect kept.
void aiTargetSize(const LMVAIInfo& info, int width, int height, int* targetWidth,
                  int* targetHeight);

// Runs the model on the image with the given sample flags, resized with the library's
// resampler (same pixel type) when the information record asks for it. False when there is no
// engine, the resize is impossible or fails, or the buffer cannot be allocated; the result
// record is then left untouched.
bool runAIEngine(ILMVAIEngine* engine, const LMVAIInfo& info, const LMVIMAGE& image,
                 LMVResizeFn resize, bool is16bit, bool isBGR, bool hasAlpha, void* out1,
                 void* out2, void* out3, LMVAIResult* result);

#endif
