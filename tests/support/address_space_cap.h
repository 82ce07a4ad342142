// Address-space caps for shortage tests: a child process caps what it may map, then calls the
// code under test. Not for AddressSanitizer builds, which need far more address space than
// any cap allows.
#ifndef KESTRUM_TESTS_ADDRESS_SPACE_CAP_H
#define KESTRUM_TESTS_ADDRESS_SPACE_CAP_H

#include <sys/resource.h>

#include <cstddef>
#include <cstdio>

// LMV_ADDRESS_SANITIZED is 1 in AddressSanitizer builds.
#if defined(__SANITIZE_ADDRESS__)
#define LMV_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LMV_ADDRESS_SANITIZED 1
#endif
#endif
#ifndef LMV_ADDRESS_SANITIZED
#define LMV_ADDRESS_SANITIZED 0
#endif

namespace test_support {

constexpr bool kSanitized = LMV_ADDRESS_SANITIZED != 0;

// Caps the address space at what is mapped now plus `spare` bytes.
inline void capAddressSpace(size_t spare) {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + spare;
    rlimit r{limit, limit};
    setrlimit(RLIMIT_AS, &r);
}

}  // namespace test_support

#endif
