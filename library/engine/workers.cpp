#include "workers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "thread_bank.h"

FilterRecord* _g_FilterRecord = nullptr;
int32_t WorkerThread::s_nums = 0;

int32_t launchWorker(LMVWorkerRoutine routine, void* argument, pthread_t* handle, bool threaded) {
    if (!threaded) {
        routine(argument);
        return 0;
    }
    if (pthread_create(handle, nullptr, routine, argument) != 0) return -2;
    return 0;
}

int32_t joinAllWorkers(pthread_t* handles, const int32_t* statuses, int32_t count, bool threaded,
                       const bool* notStarted) {
    if (!threaded || count <= 0) return 0;
    for (int32_t i = 0; i < count; ++i) {
        if (notStarted && notStarted[i]) continue;
        pthread_join(handles[i], nullptr);
    }
    return firstStatus(statuses, count);
}

void runJobs(int32_t count, int32_t threads, const std::function<void(int32_t)>& job) {
    lmvbank::runBankJobs(count, threads, job);
}

int32_t firstStatus(const int32_t* statuses, int32_t count) {
    if (!statuses) return 0;
    for (int32_t i = 0; i < count; ++i)
        if (statuses[i] != 0) return statuses[i];
    return 0;
}

struct TaskPool::Group {
    const std::function<void(int32_t)>* job;
    int32_t remaining;
};

// Runs the newest queued group job with the lock released; false when the queue is empty.
// Newest first: those are the short jobs of the deepest groups, which hold up the jobs that
// wait for them.
bool TaskPool::runQueued(std::unique_lock<std::mutex>& lock) {
    if (m_queue.empty()) return false;
    const Item item = m_queue.back();
    m_queue.pop_back();
    lock.unlock();
    (*item.group->job)(item.index);
    lock.lock();
    // Only the group's caller waits for its jobs: wake the waiters once, when it is whole.
    if (--item.group->remaining == 0) {
        m_events.fetch_add(1, std::memory_order_relaxed);
        m_changed.notify_all();
    }
    return true;
}

// Group jobs first, so started top jobs finish before new ones start.
void TaskPool::work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_topDone < m_topCount) {
        if (runQueued(lock)) continue;
        if (m_topNext < m_topCount) {
            const int32_t i = m_topNext++;
            lock.unlock();
            (*m_top)(i);
            lock.lock();
            if (++m_topDone == m_topCount) {
                m_events.fetch_add(1, std::memory_order_relaxed);
                m_changed.notify_all();
            }
            continue;
        }
        lmvbank::awaitChange(lock, m_changed, m_events);
    }
}

void TaskPool::run(int32_t count, const std::function<void(int32_t)>& top) {
    if (count <= 0) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_top = &top;
        m_topCount = count;
        m_topNext = m_topDone = 0;
    }
    // Each thread works until every top job is done; a thread that comes late finds nothing.
    runJobs(m_threads, m_threads, [this](int32_t) { work(); });
}

// The caller runs the first job itself (give it the longest) and queues the others for the
// free threads, then helps with whatever is queued until its group is done.
void TaskPool::runGroup(int32_t count, const std::function<void(int32_t)>& job) {
    if (count <= 0) return;
    Group group{&job, count - 1};
    std::unique_lock<std::mutex> lock(m_mutex);
    for (int32_t i = 1; i < count; ++i) m_queue.push_back({&group, i});
    m_events.fetch_add(1, std::memory_order_relaxed);
    lock.unlock();
    // One waiter per queued job: every waiter takes a job when there is one, and a thread
    // that is busy looks at the queue before it waits.
    for (int32_t i = 1; i < count; ++i) m_changed.notify_one();
    job(0);
    lock.lock();
    while (group.remaining > 0)
        if (!runQueued(lock)) lmvbank::awaitChange(lock, m_changed, m_events);
}

void SetFilterRecord(FilterRecord* record) {
    _g_FilterRecord = record;
}

namespace {
// Blocks below 32 MB come from the heap, where a freed block serves the next without fresh
// pages (each fresh page costs a fault and its clearing, per call and per band); larger ones
// are mapped on their own, as the allocator maps them at most, and go back to the system when
// released. (Sanitizer builds keep the heap, which checks the bounds.)
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kMappedBytes = SIZE_MAX;
#else
constexpr size_t kMappedBytes = size_t{32} << 20;
#endif
}  // namespace

uint8_t* TakeWorkMemory(size_t size) {
    if (size < kMappedBytes) return static_cast<uint8_t*>(std::malloc(size ? size : 1));
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

void ReleaseWorkMemory(void* block, size_t size) {
    if (size < kMappedBytes)
        std::free(block);
    else if (block)
        munmap(block, size);
}

namespace {
// Host buffer header: buffer id, then the requested size.
constexpr int32_t kHostHeader = 12;
// Heap buffer header: the block's whole length (16 bytes keep the alignment).
constexpr size_t kHeapHeader = 16;

uint8_t* heapBuffer(int32_t size) {
    if (size < 0) return nullptr;
    const size_t total = kHeapHeader + static_cast<size_t>(size ? size : 1);
    uint8_t* block = TakeWorkMemory(total);
    if (!block) return nullptr;
    std::memcpy(block, &total, sizeof total);
    return block + kHeapHeader;
}

void releaseHeapBuffer(void* buffer) {
    if (!buffer) return;
    uint8_t* block = static_cast<uint8_t*>(buffer) - kHeapHeader;
    size_t total;
    std::memcpy(&total, block, sizeof total);
    ReleaseWorkMemory(block, total);
}
}  // namespace

uint8_t* AllocBuffer(int32_t size) {
    FilterRecord* host = _g_FilterRecord;
    if (!host) return heapBuffer(size);
    if (size < 0 || size > INT32_MAX - kHostHeader) return nullptr;
    int64_t id = 0;
    if (host->bufferProcs->allocateProc(size + kHostHeader, &id) != 0 || id == 0) return nullptr;
    auto* block = static_cast<uint8_t*>(host->bufferProcs->lockProc(id, true));
    if (!block) {
        host->bufferProcs->freeProc(id);
        return nullptr;
    }
    std::memcpy(block, &id, sizeof id);
    std::memcpy(block + 8, &size, sizeof size);
    return block + kHostHeader;
}

void DeallocBuffer(void* buffer) {
    FilterRecord* host = _g_FilterRecord;
    if (!host) {
        releaseHeapBuffer(buffer);
        return;
    }
    if (!buffer) return;
    int64_t id;
    std::memcpy(&id, static_cast<uint8_t*>(buffer) - kHostHeader, sizeof id);
    host->bufferProcs->unlockProc(id);
    host->bufferProcs->freeProc(id);
}

Allocator::~Allocator() {
    for (void* b : m_buffers) DeallocBuffer(b);
    m_buffers.clear();
}

uint8_t* Allocator::Alloc(int32_t size) {
    uint8_t* b = AllocBuffer(size);
    if (b) m_buffers.push_back(b);
    return b;
}

int32_t WorkerThread::NumCoresFrom(long (*query)(int), int name) {
    long n = query ? query(name) : -1;
    if (n < 1 || n > INT32_MAX) return 1;
    return static_cast<int32_t>(n);
}

int32_t WorkerThread::NumCores() {
    return NumCoresFrom(sysconf, _SC_NPROCESSORS_ONLN);
}

WorkerThread::WorkerThread(bool start) {
    task = nullptr;
    number = s_nums++;
    started = start ? 1 : 0;
    threadStarted = pthread_create(&thread, nullptr, &WorkerThread::Runner, this) == 0;
}

WorkerThread::~WorkerThread() {
    exiting = 1;
    finished = 1;
    started = 1;
    // The thread only reads this object until it sees the flags; wait for it so it never
    // touches freed memory.
    if (threadStarted) pthread_join(thread, nullptr);
}

void* WorkerThread::Runner(void* self) {
    auto* w = static_cast<WorkerThread*>(self);
    while (!w->started.load()) sched_yield();
    w->running = 1;
    w->loop();
    return nullptr;
}

void WorkerThread::loop() {
    while (!finished.load() && !exiting.load()) {
        if (task) task->Run();
        finished = 1;
    }
}

int WorkerThread::Run() {
    running = 1;
    loop();
    return 0;
}

ThreadTask* WorkerThread::SetTask(ThreadTask* t) {
    ThreadTask* previous = task;
    if (previous) previous->owner = nullptr;
    if (t) t->owner = this;
    task = t;
    return previous;
}

int WorkerThread::WaitFinish() {
    if (exiting.load() || !threadStarted) return 0;
    threadStarted = false;
    return pthread_join(thread, nullptr);
}

int WorkerThread::WaitExit() {
    finished = 1;
    exiting = 1;
    started = 1;
    if (!threadStarted) return 0;
    threadStarted = false;
    return pthread_join(thread, nullptr);
}

void WaitIdle() {}
