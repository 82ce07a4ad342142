// The profile's noise block: its release and the detection query.
#include "lmv_internal.h"
#include "noise_detect.h"

void FreeNoiseBlock(LMVNBLOCK* block) {
    ReleaseLMVNBLOCK(block);
}

extern "C" int LMV_IsNoiseDetected(LMVPROFILE* profile, int preset) {
    if (!profile || !profile->noiseBlock) return 0;
    return IsNoiseDetected(profile->noiseBlock, preset);
}
