// Internal declarations shared by the interface files of the library.
#ifndef LMV_INTERNAL_H
#define LMV_INTERNAL_H

#include "LumoraPro.h"

// Releases of the blocks a profile or an engine owns; each lives with the code that builds it.
extern "C" LMV_EXPORT void ReleaseLMVBlock(LMIMAGEPARAM* param);
void FreeNoiseBlock(LMVNBLOCK* block);
extern "C" LMV_EXPORT void ReleaseDOCFBBLOCK(DOCFBBLOCK* block);
void DeleteScenePresets(void* document);

// AI engine records (engine loading).
void releaseAIModel(ILMVAIEngine*& model);
void clearEngineData(LMVENGINEDATA* data, bool keepHandedIn);
// Model id from getInfo: the info's id, or -1 for a model of kind 1 (or none).
int32_t aiModelId(ILMVAIEngine* model);
// Scene presets from a file, a text or the scene model's embedded text (0 on success).
int loadScenePresetsFromStreamOrFile(LMVENGINE* engine, const char* path, const char* text,
                                     int length, int modelId, int* groupUid);

// Red-eye block: result code and a circular list whose empty form is a head that points to
// itself.
struct LMVListNode {
    LMVListNode* next;
    LMVListNode* prev;
};

struct DOCREBLOCK {
    int32_t result;  // 0: no red eye found
    LMVListNode* list;
};

#endif
