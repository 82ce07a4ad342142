// Worker threads and working buffers shared by every engine pass.
#ifndef LMV_ENGINE_WORKERS_H
#define LMV_ENGINE_WORKERS_H

#include <pthread.h>
#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "LumoraPro.h"

typedef void* (*LMVWorkerRoutine)(void*);

// Starts routine(argument) on a new thread (threaded) or runs it at once (not threaded).
// Returns 0, or -2 when the thread cannot be started (no handle is stored then).
LMV_EXPORT int32_t launchWorker(LMVWorkerRoutine routine, void* argument, pthread_t* handle,
                                bool threaded);

// Joins the first `count` handles in index order and returns the first nonzero status.
// Handles listed in `notStarted` (may be null) are skipped: they were never started.
LMV_EXPORT int32_t joinAllWorkers(pthread_t* handles, const int32_t* statuses, int32_t count,
                                  bool threaded, const bool* notStarted = nullptr);

// Runs routine(&args[i]) for every i in 0..count-1, on up to `count` threads when threaded
// (as runJobs), else on the calling thread. Returns the first nonzero of the statuses when
// threaded, else 0.
template <typename Arg>
int32_t runWorkers(LMVWorkerRoutine routine, Arg* args, const int32_t* statuses, int32_t count,
                   bool threaded);

// Runs job(i) for every i in 0..count-1 on up to `threads` threads (the calling one among
// them, the others kept from earlier calls where they are free); each thread takes the next
// index in turn. Jobs must not depend on one another.
LMV_EXPORT void runJobs(int32_t count, int32_t threads, const std::function<void(int32_t)>& job);

// A fixed set of threads that runs a count of top jobs; a top job can hand out a group of
// smaller jobs and helps with queued group jobs until its own are done. At most `threads`
// threads work at a time, the one calling run() among them.
class LMV_EXPORT TaskPool {
public:
    explicit TaskPool(int32_t threads) : m_threads(threads < 1 ? 1 : threads) {}
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Runs top(i) for every i in 0..count-1 and returns when all are done.
    void run(int32_t count, const std::function<void(int32_t)>& top);
    // From inside a top job: runs job(i) for every i in 0..count-1, job(0) on the calling
    // thread and the others on whichever pool threads are free, and returns when all are done.
    void runGroup(int32_t count, const std::function<void(int32_t)>& job);

private:
    struct Group;
    struct Item {
        Group* group;
        int32_t index;
    };
    void work();
    bool runQueued(std::unique_lock<std::mutex>& lock);

    int32_t m_threads;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_queue;
    std::atomic<uint64_t> m_events{0};  // changes of the queue and of the groups' and jobs' counts
    const std::function<void(int32_t)>* m_top = nullptr;
    int32_t m_topCount = 0, m_topNext = 0, m_topDone = 0;
};

// Host buffer procedures of a plug-in host's filter record (only what the library calls).
struct LMVHostBufferProcs {
    int16_t (*allocateProc)(int32_t size, int64_t* bufferId);  // 0 = success
    void* (*lockProc)(int64_t bufferId, bool moveHigh);
    void (*unlockProc)(int64_t bufferId);
    void (*freeProc)(int64_t bufferId);
};

struct FilterRecord {
    LMVHostBufferProcs* bufferProcs;
};

extern FilterRecord* _g_FilterRecord;

LMV_EXPORT void SetFilterRecord(FilterRecord* record);
// Working memory of `size` bytes (not cleared), null when there is none; blocks of 32 MB and
// more are mapped on their own, so their pages go back to the system when released. Release
// with the same size.
LMV_EXPORT uint8_t* TakeWorkMemory(size_t size);
LMV_EXPORT void ReleaseWorkMemory(void* block, size_t size);
LMV_EXPORT uint8_t* AllocBuffer(int32_t size);
LMV_EXPORT void DeallocBuffer(void* buffer);

// Owns buffers from AllocBuffer; releases them in allocation order when destroyed.
class LMV_EXPORT Allocator {
public:
    Allocator() = default;
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;
    ~Allocator();
    // Allocates and records a buffer; null when the allocation fails.
    uint8_t* Alloc(int32_t size);
    void Add(void* buffer) { m_buffers.push_back(buffer); }

private:
    std::vector<void*> m_buffers;
};

class ThreadTask;

// A thread that runs one task once, coordinated through flags the owner sets.
class LMV_EXPORT WorkerThread {
public:
    explicit WorkerThread(bool start);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    static int32_t NumCores();
    // Processor count from a query (for sysconf-like functions); 1 when it fails.
    static int32_t NumCoresFrom(long (*query)(int), int name);

    int Run();
    void Start() { started = 1; }
    void CancelWork() { finished = 1; }
    void Exit() {
        finished = 1;
        exiting = 1;
    }
    ThreadTask* SetTask(ThreadTask* task);
    int WaitFinish();
    int WaitExit();

    std::atomic<uint8_t> started{0};
    std::atomic<uint8_t> finished{0};
    std::atomic<uint8_t> exiting{0};
    std::atomic<uint8_t> running{0};
    int32_t number = 0;
    pthread_t thread{};
    bool threadStarted = false;
    ThreadTask* task = nullptr;

    static int32_t s_nums;

private:
    static void* Runner(void* self);
    void loop();
};

class LMV_EXPORT ThreadTask {
public:
    virtual ~ThreadTask() = default;
    virtual void Run() = 0;
    WorkerThread* owner = nullptr;
};

LMV_EXPORT void WaitIdle();

// The first nonzero of `count` statuses (none when null), else 0.
LMV_EXPORT int32_t firstStatus(const int32_t* statuses, int32_t count);

template <typename Arg>
int32_t runWorkers(LMVWorkerRoutine routine, Arg* args, const int32_t* statuses, int32_t count,
                   bool threaded) {
    if (count <= 0) return 0;
    runJobs(count, threaded ? count : 1, [&](int32_t i) { routine(&args[i]); });
    return threaded ? firstStatus(statuses, count) : 0;
}

#endif
