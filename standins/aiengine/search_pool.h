// The threads kept for the face searches, and objects kept for the life of the process.
#ifndef LMV_SEARCH_POOL_H
#define LMV_SEARCH_POOL_H

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

// Present only in sanitizer builds.
extern "C" void __lsan_ignore_object(const void* object) __attribute__((weak));

#pragma GCC visibility push(default)
namespace lmvfaces {

// Threads kept for the face searches, which share their work with them.
class SearchHelpers {
public:
    virtual ~SearchHelpers() = default;
    // Runs `work` on the calling thread and on up to `count` of the kept threads at once, and
    // returns when every run that started has returned, rethrowing the first exception. A run
    // that no kept thread has started by the time the calling thread's own has returned is
    // dropped: `work` takes what is left to do and returns when nothing is.
    virtual void share(size_t count, const std::function<void()>& work) const = 0;
    // True on a kept thread helping a background search while a search waited on runs: its
    // run should return before its next step and leave the rest to the search's own thread.
    virtual bool leaving() const = 0;
};

// Objects made once and never destroyed: detections on other threads may still run at exit or
// when the library is unloaded. The leak checker is told so (what they hold counts as reachable).
template <typename T>
T& keptForever(T* object) {
    if (&__lsan_ignore_object) __lsan_ignore_object(object);
    return *object;
}

// The face searches' threads: started when first needed, never ended, shared by every search.
const SearchHelpers& searchPool();
// How many threads it keeps.
size_t searchPoolThreads();

// What the face searches the calling thread starts from now on are: waited on (the default),
// made in the background (for the panels: nothing waits on them), or waited on and started
// side by side while the cores are there for them (each then takes its share of every core,
// not only of eight). Returns the mark before; the faces found are the same either way.
enum class SearchMark { WaitedOn = 0, Background = 1, SideBySide = 2 };
SearchMark markSearches(SearchMark mark);

// How urgent one face search is, shared by the threads that work for it and by the callers
// that wait for its faces. Changed by the pool only.
struct SearchUrgency {
    std::atomic<bool> background{false};
    bool sideBySide = false;
    bool running = false;  // under the pool's lock
};

// The urgency of a search the calling thread starts now: background when the thread is marked.
std::shared_ptr<SearchUrgency> urgencyOfNewSearch();
// Another caller waits for the faces of that search: it is waited on from now on.
void hurry(const std::shared_ptr<SearchUrgency>& urgency);
// Something waits for what the background searches find: those running and those that threads
// marked until now start are waited on.
void hurryBackgroundSearches();

// One face search while it lives, on the thread that runs it: counted among the searches
// waited on or among those in the background, and carried to the kept threads that help it.
// While a search waited on runs, the kept threads take no run of a background search and leave
// those they have at their next step: a background search goes on on its own thread.
class RunningSearch {
public:
    explicit RunningSearch(std::shared_ptr<SearchUrgency> urgency);
    ~RunningSearch();
    RunningSearch(const RunningSearch&) = delete;
    RunningSearch& operator=(const RunningSearch&) = delete;

private:
    std::shared_ptr<SearchUrgency> m_urgency;
    SearchUrgency* m_outer;
};

// How many searches waited on run now.
size_t searchesWaitedOn();

// How many threads the calling thread's search may run on, of at most `most`: its share of the
// cores among the searches waited on (a background search's among every search running).
size_t searchThreadsOf(size_t most);

}  // namespace lmvfaces
#pragma GCC visibility pop

#endif
