// Release of a scene-preset document; no code loads one yet.
#include "lmv_internal.h"

void DeleteScenePresets(void* document) { (void)document; }
