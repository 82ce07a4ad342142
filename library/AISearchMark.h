// The AI engine library's mark of background face searches (LMV_AI_SEARCH_MARK of
// ILMVAIEngine.h), reached through one of its models.
#ifndef LMV_AISEARCHMARK_H
#define LMV_AISEARCHMARK_H

#include <dlfcn.h>

#include "ILMVAIEngine.h"

// The mark of the engine library that made `model`: null without a model, or when that library
// has none.
inline LMVAISearchMarkFn aiSearchMarkOf(const ILMVAIEngine* model) {
    if (!model) return nullptr;
    // The object's virtual table lies in the library that made it.
    const void* table = *reinterpret_cast<const void* const*>(model);
    Dl_info info;
    if (dladdr(table, &info) == 0 || !info.dli_fname) return nullptr;
    void* library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library) return nullptr;
    auto mark = reinterpret_cast<LMVAISearchMarkFn>(dlsym(library, LMV_AI_SEARCH_MARK));
    // Only the reference taken here goes: the library stays while its model lives.
    dlclose(library);
    return mark;
}

// Marks the face searches the calling thread starts as background or not while it lives, then
// restores the mark before. Without a mark function it does nothing.
class AISearchMarkScope {
public:
    AISearchMarkScope(LMVAISearchMarkFn mark, bool background)
        : m_mark(mark), m_before(mark ? mark(background ? 1 : 0) : 0) {}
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
