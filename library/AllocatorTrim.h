// The C library's allocator, where it serves the build: AddressSanitizer replaces it, and a
// trim then walks an arena that was never made (and races the leak check at exit).
#ifndef LMV_ALLOCATOR_TRIM_H
#define LMV_ALLOCATOR_TRIM_H

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lmv {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSystemAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSystemAllocator = false;
#else
constexpr bool kSystemAllocator = true;
#endif
#else
constexpr bool kSystemAllocator = true;
#endif

// Gives the allocator's free pages back to the system; nothing where the C library's allocator
// does not serve the build.
inline void trimAllocator() {
#if defined(__GLIBC__)
    if (kSystemAllocator) malloc_trim(0);
#endif
}

}  // namespace lmv

#endif
