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
#include <vector>

namespace lmvfaces {

namespace {

// The calling thread's mark for the searches it starts, and the hurry count when it was set.
thread_local SearchMark t_marked = SearchMark::WaitedOn;
thread_local size_t t_markedAt = 0;
// How often the background searches were hurried.
std::atomic<size_t> g_hurried{0};
// The search the thread works for now, null outside one.
thread_local SearchUrgency* t_search = nullptr;

// Threads kept for the face searches, started when first needed and never ended (the face
// library is never unloaded, see CMakeLists.txt): a search's steps are taken by threads already
// there instead of threads started and ended for every search. Runs are taken oldest first,
// those of background searches only while no search waited on runs.
class SearchPool : public SearchHelpers {
public:
    size_t threads() const { return m_threads; }

    void share(size_t count, const std::function<void()>& work) const override {
        Share mine(work, t_search);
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
        // The caller's own run never leaves: it is not a helper of this share.
        const Share* const helping = t_helping;
        t_helping = nullptr;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        t_helping = helping;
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

    bool leaving() const override {
        return t_helping && inBackground(t_helping->search) && m_waitedOn.load() > 0;
    }

    void begin(SearchUrgency* urgency) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        urgency->running = true;
        m_running.push_back(urgency);
        if (urgency->background)
            ++m_background;
        else
            ++m_waitedOn;
    }

    void end(SearchUrgency* urgency) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        urgency->running = false;
        m_running.erase(std::find(m_running.begin(), m_running.end(), urgency));
        if (urgency->background) {
            --m_background;
        } else if (--m_waitedOn == 0) {
            m_changed.notify_all();  // background runs may be taken again
        }
    }

    void hurryAll() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++g_hurried;
        for (SearchUrgency* urgency : m_running) hurryLocked(urgency);
    }

    void hurry(SearchUrgency* urgency) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        hurryLocked(urgency);
    }

private:
    void hurryLocked(SearchUrgency* urgency) const {
        if (!urgency->background) return;
        urgency->background = false;
        if (urgency->running) {
            --m_background;
            ++m_waitedOn;
        }
        m_changed.notify_all();  // its queued runs may be taken now
    }

public:
    size_t waitedOn() const { return m_waitedOn; }

    size_t sharing(const SearchUrgency* urgency) const {
        const size_t waitedOn = m_waitedOn, background = m_background;
        return std::max<size_t>(1, inBackground(urgency) ? waitedOn + background : waitedOn);
    }

    // What one search may take: eight cores shared by the searches running, or every core
    // when searches side by side were started with the cores there for them.
    size_t threadsOf(const SearchUrgency* urgency, size_t most) const {
        const size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const size_t shared = urgency && urgency->sideBySide ? cores : std::min(most, cores);
        return std::max<size_t>(1, std::min(most, shared / sharing(urgency)));
    }

private:
    // The runs of one share() call still queued and running, on the caller's stack.
    struct Share {
        Share(const std::function<void()>& w, SearchUrgency* s) : work(&w), search(s) {}
        const std::function<void()>* work;
        SearchUrgency* search;  // the search it is made for, null outside one
        size_t queued = 0, running = 0;
        std::exception_ptr failure;
        std::condition_variable ended;
    };

    static bool inBackground(const SearchUrgency* urgency) {
        return urgency && urgency->background;
    }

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

    // The oldest run that may be taken now; m_mutex held.
    std::deque<Share*>::iterator next() const {
        if (m_waitedOn == 0) return m_waiting.begin();
        return std::find_if(m_waiting.begin(), m_waiting.end(),
                            [](const Share* s) { return !inBackground(s->search); });
    }

    void serve() const {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return next() != m_waiting.end(); });
            const auto taken = next();
            Share* s = *taken;
            m_waiting.erase(taken);
            --s->queued;
            ++s->running;
            lock.unlock();
            t_helping = s;
            t_search = s->search;
            std::exception_ptr failure;
            try {
                (*s->work)();
            } catch (...) {
                failure = std::current_exception();
            }
            t_helping = nullptr;
            t_search = nullptr;
            lock.lock();
            if (failure && !s->failure) s->failure = failure;
            // Told under the lock: the caller's Share ends only once it sees no run left.
            if (--s->running == 0) s->ended.notify_all();
        }
    }

    // The share whose run a kept thread runs now.
    static thread_local const Share* t_helping;

    // Enough for one search's detector and cascade on their most threads side by side.
    const size_t m_threads =
        2 * std::min<size_t>(8, std::max(1u, std::thread::hardware_concurrency())) - 1;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable std::deque<Share*> m_waiting;
    mutable std::vector<SearchUrgency*> m_running;  // the searches running
    mutable bool m_started = false;
    // Searches running, changed under m_mutex.
    mutable std::atomic<size_t> m_waitedOn{0}, m_background{0};
};

thread_local const SearchPool::Share* SearchPool::t_helping = nullptr;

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

SearchMark markSearches(SearchMark mark) {
    const SearchMark before = t_marked;
    t_marked = mark;
    t_markedAt = g_hurried;
    return before;
}

std::shared_ptr<SearchUrgency> urgencyOfNewSearch() {
    auto urgency = std::make_shared<SearchUrgency>();
    urgency->background = t_marked == SearchMark::Background && t_markedAt == g_hurried;
    urgency->sideBySide = t_marked == SearchMark::SideBySide;
    return urgency;
}

void hurry(const std::shared_ptr<SearchUrgency>& urgency) {
    if (urgency) pool().hurry(urgency.get());
}

void hurryBackgroundSearches() {
    pool().hurryAll();
}

RunningSearch::RunningSearch(std::shared_ptr<SearchUrgency> urgency)
    : m_urgency(std::move(urgency)), m_outer(t_search) {
    pool().begin(m_urgency.get());
    t_search = m_urgency.get();
}

RunningSearch::~RunningSearch() {
    t_search = m_outer;
    pool().end(m_urgency.get());
}

size_t searchesWaitedOn() {
    return pool().waitedOn();
}

size_t searchThreadsOf(size_t most) {
    return pool().threadsOf(t_search, most);
}

}  // namespace lmvfaces
