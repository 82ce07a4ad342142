// Threads kept for the face searches, shared by every search.
#include "search_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace lmvfaces {

namespace {

// Threads kept for the face searches, started when first needed and never ended (the face
// library is never unloaded, see CMakeLists.txt): a search's steps are taken by threads already
// there instead of threads started and ended for every search. Runs are taken oldest first.
class SearchPool : public SearchHelpers {
public:
    size_t threads() const { return m_threads; }

    void share(size_t count, const std::function<void()>& work) const override {
        Share mine(work);
        count = std::min(count, m_threads);
        if (count > 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            start();
            for (size_t i = 0; i < count; ++i) m_waiting.push_back(&mine);
            mine.queued = count;
        }
        if (count == 1)
            m_changed.notify_one();
        else if (count > 1)
            m_changed.notify_all();
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        if (count > 0) {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (mine.queued > 0)
                m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), &mine),
                                m_waiting.end());
            mine.ended.wait(lock, [&mine] { return mine.running == 0; });
            if (!failure) failure = mine.failure;
        }
        if (failure) std::rethrow_exception(failure);
    }

private:
    // The runs of one share() call still queued and running, on the caller's stack.
    struct Share {
        explicit Share(const std::function<void()>& w) : work(&w) {}
        const std::function<void()>* work;
        size_t queued = 0, running = 0;
        std::exception_ptr failure;
        std::condition_variable ended;
    };

    // Starts the threads once; m_mutex held. A thread that cannot be started leaves fewer.
    void start() const {
        if (m_started) return;
        m_started = true;
        for (size_t i = 0; i < m_threads; ++i) {
            try {
                std::thread([this] { serve(); }).detach();
            } catch (const std::system_error&) {
                break;
            }
        }
    }

    void serve() const {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_waiting.empty(); });
            Share* s = m_waiting.front();
            m_waiting.pop_front();
            --s->queued;
            ++s->running;
            lock.unlock();
            std::exception_ptr failure;
            try {
                (*s->work)();
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (failure && !s->failure) s->failure = failure;
            // Told under the lock: the caller's Share ends only once it sees no run left.
            if (--s->running == 0) s->ended.notify_all();
        }
    }

    // Enough for one search's detector and cascade on their most threads side by side.
    const size_t m_threads =
        2 * std::min<size_t>(8, std::max(1u, std::thread::hardware_concurrency())) - 1;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable std::deque<Share*> m_waiting;
    mutable bool m_started = false;
};

const SearchPool& pool() {
    static const SearchPool& kept = keptForever(new SearchPool);
    return kept;
}

}  // namespace

const SearchHelpers& searchPool() {
    return pool();
}

size_t searchPoolThreads() {
    return pool().threads();
}

}  // namespace lmvfaces
