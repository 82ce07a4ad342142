#include "CpuFeatures.h"

#ifdef KESTRUM_HAVE_LIBYUV
#include <libyuv/cpu_id.h>
#endif

bool cpuHasAVX() {
#ifdef KESTRUM_HAVE_LIBYUV
    // libyuv initialises its flags on first use; kCpuHasAVX is 0x200.
    return libyuv::TestCpuFlag(libyuv::kCpuHasAVX) != 0;
#elif defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}
