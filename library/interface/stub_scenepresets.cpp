// Scene-preset documents; no code reads one yet.
#include "lmv_internal.h"

void DeleteScenePresets(void* document) { (void)document; }

int loadScenePresetsFromStreamOrFile(LMVENGINE*, const char*, const char*, int, int, int* groupUid) {
    if (groupUid) *groupUid = -1;
    return LMV_ERR_PROFILE;
}
