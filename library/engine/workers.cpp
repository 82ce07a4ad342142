#include "workers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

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

namespace {

// How long a thread that ran out of work keeps looking before it sleeps.
constexpr int kLookMicros = 50;

// One step of a busy wait.
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Waits on `changed` until `events` moves on from `seen`, looking for a short while before it
// sleeps. Called with the lock held and the state checked under it; every change of that
// state adds to `events` under the lock, so a change that comes while the lock is released
// is never missed.
void awaitChange(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                 const std::atomic<uint64_t>& events) {
    const uint64_t seen = events.load(std::memory_order_relaxed);
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kLookMicros);
    for (int32_t k = 1; events.load(std::memory_order_relaxed) == seen; ++k) {
        if (k % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
        spinPause();
    }
    lock.lock();
    if (events.load(std::memory_order_relaxed) == seen) changed.wait(lock);
}

// Threads kept for the engine's passes. Starting a thread costs about as much as a short
// pass, so jobs go to parked threads, and a thread is started only when none is free. The
// threads are joined when the library is unloaded or the process ends; calls after that run
// their jobs alone. A forked child has none of them and starts its own.
class ThreadBank {
public:
    static ThreadBank& instance() {
        static ThreadBank* const bank = [] {
            auto* b = new ThreadBank;
#if defined(__SANITIZE_ADDRESS__)
            // Kept on purpose, also past the library's unloading.
            __lsan_ignore_object(b);
#endif
            s_started.store(b, std::memory_order_release);
            pthread_atfork(&ThreadBank::beforeFork, &ThreadBank::afterForkInParent,
                           &ThreadBank::afterForkInChild);
            return b;
        }();
        return *bank;
    }

    // Joins the threads of the bank, if one was made.
    static void stopAll() {
        if (ThreadBank* b = s_started.load(std::memory_order_acquire)) b->stop();
    }

    // Runs job(i) for every i in 0..count-1 on the calling thread and up to `helpers` bank
    // threads, and returns when all are done. Helpers that cannot be had leave their share
    // to the others.
    void run(int32_t count, int32_t helpers, const std::function<void(int32_t)>& job) {
        Batch batch{&job, count};
        helpers = std::min(helpers, count - 1);
        if (helpers > 0) {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stopping) {
                helpers = 0;
            } else {
                batch.wanted = helpers;
                m_wanted += helpers;
                m_open.push_back(&batch);
                m_events.fetch_add(1, std::memory_order_relaxed);
                while (m_wanted > m_parked && m_handles.size() < kMaxThreads && startThread()) {
                }
            }
            lock.unlock();
            for (int32_t i = 0; i < helpers; ++i) m_wake.notify_one();
        }
        batch.take();
        if (helpers > 0) {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (batch.wanted > 0) {
                m_open.erase(std::find(m_open.begin(), m_open.end(), &batch));
                m_wanted -= batch.wanted;
                batch.wanted = 0;
            }
            while (batch.active > 0) m_done.wait(lock);
        }
    }

private:
    struct Batch {
        const std::function<void(int32_t)>* job;
        int32_t count;
        std::atomic<int32_t> next{0};
        int32_t wanted = 0;  // helpers still welcome (under the lock)
        int32_t active = 0;  // helpers at work on it (under the lock)
        void take() {
            for (int32_t i = next++; i < count; i = next++) (*job)(i);
        }
    };
    static constexpr size_t kMaxThreads = 256;
    static std::atomic<ThreadBank*> s_started;

    bool startThread() {
        pthread_t handle;
        if (pthread_create(&handle, nullptr, &ThreadBank::serve, this) != 0) return false;
        m_handles.push_back(handle);
        ++m_parked;
        return true;
    }

    static void* serve(void* self) {
        static_cast<ThreadBank*>(self)->serve();
        return nullptr;
    }

    // Newest batch first: those are the inner passes that the outer ones wait for.
    void serve() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            if (m_open.empty()) {
                awaitChange(lock, m_wake, m_events);
                continue;
            }
            Batch* batch = m_open.back();
            if (--batch->wanted == 0) m_open.pop_back();
            --m_wanted;
            --m_parked;
            ++batch->active;
            lock.unlock();
            batch->take();
            lock.lock();
            ++m_parked;
            if (--batch->active == 0) m_done.notify_all();
        }
    }

    // Helpers at work finish their batch; the batches' callers do what no helper took.
    void stop() {
        std::vector<pthread_t> handles;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
            m_events.fetch_add(1, std::memory_order_relaxed);
            handles.swap(m_handles);
        }
        m_wake.notify_all();
        for (pthread_t h : handles) pthread_join(h, nullptr);
    }

    // The lock is held across fork, so the child's copy of the state is consistent; the
    // child has none of the threads, nor their waits.
    static void beforeFork() {
        s_started.load()->m_mutex.lock();
    }
    static void afterForkInParent() {
        s_started.load()->m_mutex.unlock();
    }
    static void afterForkInChild() {
        ThreadBank* b = s_started.load();
        new (&b->m_wake) std::condition_variable;
        new (&b->m_done) std::condition_variable;
        b->m_handles.clear();
        b->m_open.clear();
        b->m_wanted = 0;
        b->m_parked = 0;
        b->m_mutex.unlock();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::atomic<uint64_t> m_events{0};  // batches posted, and the stop
    std::vector<Batch*> m_open;         // batches that still take helpers
    std::vector<pthread_t> m_handles;
    int32_t m_wanted = 0;  // helpers the open batches still take
    int32_t m_parked = 0;  // threads not at work on a batch
    bool m_stopping = false;
};

std::atomic<ThreadBank*> ThreadBank::s_started{nullptr};

// Joins the bank's threads before the library's code goes: at unloading and at exit.
struct BankStop {
    ~BankStop() { ThreadBank::stopAll(); }
} s_bankStop;

}  // namespace

void runJobs(int32_t count, int32_t threads, const std::function<void(int32_t)>& job) {
    if (count <= 0) return;
    ThreadBank::instance().run(count, std::max(0, std::min(threads, count) - 1), job);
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
        awaitChange(lock, m_changed, m_events);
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
        if (!runQueued(lock)) awaitChange(lock, m_changed, m_events);
}

void SetFilterRecord(FilterRecord* record) {
    _g_FilterRecord = record;
}

namespace {
// Large blocks are mapped on their own so that their pages go back to the system when
// released, rather than staying with the allocator arena of the thread that freed them.
// (Sanitizer builds keep the heap, which checks the bounds.)
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kMappedBytes = SIZE_MAX;
#else
constexpr size_t kMappedBytes = size_t{128} << 10;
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
