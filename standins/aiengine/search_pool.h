// The threads kept for the face searches, and objects kept for the life of the process.
#ifndef LMV_SEARCH_POOL_H
#define LMV_SEARCH_POOL_H

#include <cstddef>
#include <functional>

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

}  // namespace lmvfaces
#pragma GCC visibility pop

#endif
