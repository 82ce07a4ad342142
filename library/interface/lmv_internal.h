// Internal declarations shared by the interface files of the library.
#ifndef LMV_INTERNAL_H
#define LMV_INTERNAL_H

#include "LumoraPro.h"

// Releases of the blocks a profile or an engine owns; each lives with the code that builds it.
extern "C" LMV_EXPORT void ReleaseLMVBlock(LMIMAGEPARAM* param);
void FreeNoiseBlock(LMVNBLOCK* block);
extern "C" LMV_EXPORT void ReleaseDOCFBBLOCK(DOCFBBLOCK* block);
void DeleteScenePresets(void* document);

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
