// What the AI engine library tells and takes of its face searches (LMV_AI_SEARCH_MARK and
// LMV_AI_SEARCHES_WAITED_ON of ILMVAIEngine.h), reached through one of its models.
#ifndef LMV_AISEARCHMARK_H
#define LMV_AISEARCHMARK_H

#include <dlfcn.h>

#include "ILMVAIEngine.h"

// The function `name` of the engine library that made `model`: null without a model, or when
// that library has none.
inline void* aiEngineEntryOf(const ILMVAIEngine* model, const char* name) {
    if (!model) return nullptr;
    // The object's virtual table lies in the library that made it.
    const void* table = *reinterpret_cast<const void* const*>(model);
    Dl_info info;
    if (dladdr(table, &info) == 0 || !info.dli_fname) return nullptr;
    void* library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library) return nullptr;
    void* entry = dlsym(library, name);
    // Only the reference taken here goes: the library stays while its model lives.
    dlclose(library);
    return entry;
}

inline LMVAISearchMarkFn aiSearchMarkOf(const ILMVAIEngine* model) {
    return reinterpret_cast<LMVAISearchMarkFn>(aiEngineEntryOf(model, LMV_AI_SEARCH_MARK));
}

inline LMVAISearchesWaitedOnFn aiSearchesWaitedOnOf(const ILMVAIEngine* model) {
    return reinterpret_cast<LMVAISearchesWaitedOnFn>(
        aiEngineEntryOf(model, LMV_AI_SEARCHES_WAITED_ON));
}

// Marks the face searches the calling thread starts (a value of LMV_AI_SEARCH_MARK) while it
// lives, then restores the mark before. Without a mark function it does nothing.
class AISearchMarkScope {
public:
    AISearchMarkScope(LMVAISearchMarkFn mark, int32_t value)
        : m_mark(mark), m_before(mark ? mark(value) : 0) {}
    ~AISearchMarkScope() {
        if (m_mark) m_mark(m_before);
    }
    AISearchMarkScope(const AISearchMarkScope&) = delete;
    AISearchMarkScope& operator=(const AISearchMarkScope&) = delete;

private:
    LMVAISearchMarkFn m_mark;
    int32_t m_before;
};

#endif
