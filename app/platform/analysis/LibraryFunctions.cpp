/*
 * Fills a table of function pointers from a library the caller has already opened. The table is
 * returned by value, and its pointers hold only while that library stays loaded.
 */
#include "LibraryFunctions.h"

#include <dlfcn.h>

namespace {

// The cast is unchecked, so Fn has to match what the library exports.
template <typename Fn>
void bind(void* handle, const char* name, Fn* out) {
    *out = reinterpret_cast<Fn>(dlsym(handle, name));
}

}  // namespace

LMVLibraryFunctions bindLibraryFunctions(void* handle) {
    LMVLibraryFunctions f;
    if (!handle) return f;
    bind(handle, "LMV_Calc", &f.calc);
    bind(handle, "LMV_ReleaseProfile", &f.releaseProfile);
    bind(handle, "LMV_IsNoiseDetected", &f.isNoiseDetected);
    bind(handle, "LMV_AbnormalTintDetected", &f.abnormalTintDetected);
    bind(handle, "LMV_FAEFaceCount", &f.faeFaceCount);
    bind(handle, "LMV_EnumFAEFaceRect", &f.enumFAEFaceRect);
    bind(handle, "LMV_GetCartoonDetectionDescriptors", &f.getCartoonDescriptors);
    bind(handle, "LMV_Resize", &f.resize);
    return f;
}
