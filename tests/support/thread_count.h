// The number of threads of the process, for tests that check that passes keep their threads.
#ifndef LMV_TESTS_THREAD_COUNT_H
#define LMV_TESTS_THREAD_COUNT_H

#include <dirent.h>

namespace test_support {

inline int processThreads() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

}  // namespace test_support

#endif
