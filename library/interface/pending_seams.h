// Entries of features that are built elsewhere; until they land, the stand-ins in
// pending_seams.cpp do nothing and report nothing found.
#ifndef LMV_PENDING_SEAMS_H
#define LMV_PENDING_SEAMS_H

#include "LumoraPro.h"
#include "imageparam.h"

extern "C" {
// Face-aware exposure on the analysed picture: fills the face list, face count and face
// strength tables of the record. Always returns 0.
LMV_EXPORT int32_t FaceAwareExposure(LumoraImageTransfer* picture, LMIMAGEPARAM* record,
                                     int32_t fast, int32_t skip, LMVENGINE* engine);
// Runs one classifier model on an image; the result is zeroed first and stays zero (valid 0)
// for a null model. With `metadata`, the model is run with that scene result.
LMV_EXPORT void doSceneDetection(LMVAIResult* result, ILMVAIEngine* model, LMVIMAGE* image,
                                 const LMVAIResult* metadata);
// Checks the main face again on its own crop of the analysed view (clip-art detection).
LMV_EXPORT void detectCartoonInFaceCrop(LMIMAGEPARAM* record, LumoraImageTransfer* view,
                                        int32_t threads);
}

#endif
