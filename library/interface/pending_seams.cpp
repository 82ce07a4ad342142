// Stand-ins for features whose code lives on other branches: face-aware exposure, the
// classifier run and the clip-art check of the main face. Each reports nothing found.
#include "pending_seams.h"

#include <cstring>

int32_t FaceAwareExposure(LumoraImageTransfer*, LMIMAGEPARAM* record, int32_t, int32_t,
                          LMVENGINE*) {
    if (record) record->faceCount = 0;
    return 0;
}

void doSceneDetection(LMVAIResult* result, ILMVAIEngine*, LMVIMAGE*, const LMVAIResult*) {
    if (result) std::memset(result, 0, sizeof(*result));
}

void detectCartoonInFaceCrop(LMIMAGEPARAM*, LumoraImageTransfer*, int32_t) {}
