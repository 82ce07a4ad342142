// A plug-in host whose buffer allocation always fails, installed for the lifetime of the object.
#ifndef LMV_TESTS_FAILING_HOST_H
#define LMV_TESTS_FAILING_HOST_H

#include "workers.h"

struct FailingHost {
    static int16_t allocate(int32_t, int64_t*) { return -108; }
    static void* lock(int64_t, bool) { return nullptr; }
    static void unlock(int64_t) {}
    static void release(int64_t) {}
    LMVHostBufferProcs procs{allocate, lock, unlock, release};
    FilterRecord record{&procs};
    FailingHost() { SetFilterRecord(&record); }
    ~FailingHost() { SetFilterRecord(nullptr); }
    FailingHost(const FailingHost&) = delete;
    FailingHost& operator=(const FailingHost&) = delete;
};

#endif
