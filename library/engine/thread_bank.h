// Threads kept for parallel passes, one bank per binary that includes this header: the library
// and the program each have their own. Header-only so that the program's pipeline shares the
// library's code without reaching into the library at run time.
#ifndef LMV_ENGINE_THREAD_BANK_H
#define LMV_ENGINE_THREAD_BANK_H

#include <pthread.h>
#include <stdint.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace lmvbank {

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
inline void awaitChange(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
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

// Starting a thread costs about as much as a short pass, so jobs go to parked threads, and a
// thread is started only when none is free. The threads are joined when the binary is
// unloaded or the process ends; calls after that run their jobs alone. A forked child has none
// of them and starts its own.
class ThreadBank {
public:
    static ThreadBank& instance() {
        static ThreadBank* const bank = [] {
            auto* b = new ThreadBank;
#if defined(__SANITIZE_ADDRESS__)
            // Kept on purpose, also past the binary's unloading.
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
    // to the others, so a job may itself run parallel work without a deadlock. A job that
    // throws ends the handing out of indexes; the first exception is thrown here once every
    // job that started has returned.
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
                while (m_wanted > m_parked && m_handles.size() < m_maxThreads && startThread()) {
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
        if (batch.error) std::rethrow_exception(batch.error);
    }

private:
    struct Batch {
        Batch(const std::function<void(int32_t)>* j, int32_t c) : job(j), count(c) {}
        const std::function<void(int32_t)>* job;
        int32_t count;
        std::atomic<int32_t> next{0};
        int32_t wanted = 0;  // helpers still welcome (under the lock)
        int32_t active = 0;  // helpers at work on it (under the lock)
        std::atomic<bool> failed{false};
        std::exception_ptr error;  // of the first job that threw (written by that one only)
        void take() {
            for (int32_t i = next++; i < count; i = next++) {
                try {
                    (*job)(i);
                } catch (...) {
                    next = count;
                    if (!failed.exchange(true)) error = std::current_exception();
                }
            }
        }
    };
    // Twice the cores: more would only take turns on them, each with an allocator arena of
    // its own; callers whose helpers are all at work run their jobs themselves.
    const size_t m_maxThreads =
        std::clamp<size_t>(2 * size_t(std::thread::hardware_concurrency()), 4, 256);
    static inline std::atomic<ThreadBank*> s_started{nullptr};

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

// Joins the bank's threads before the binary's code goes: at unloading and at exit.
struct BankStop {
    ~BankStop() { ThreadBank::stopAll(); }
};
inline BankStop g_bankStop;

// Runs job(i) for every i in 0..count-1 on up to `threads` threads, the calling one among
// them; each thread takes the next index in turn. Jobs must not depend on one another.
inline void runBankJobs(int32_t count, int32_t threads, const std::function<void(int32_t)>& job) {
    if (count <= 0) return;
    ThreadBank::instance().run(count, std::max(0, std::min(threads, count) - 1), job);
}

}  // namespace lmvbank

#endif
