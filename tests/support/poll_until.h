// A wait for a condition that other threads make true, for code without an event loop.
#ifndef KESTRUM_TESTS_POLL_UNTIL_H
#define KESTRUM_TESTS_POLL_UNTIL_H

#include <chrono>
#include <condition_variable>
#include <mutex>

#ifndef LMV_TEST_WAIT_SCALE
#define LMV_TEST_WAIT_SCALE 3
#endif

namespace test_support {

// Checks the condition every `period` until it holds or the time is up; returns the condition.
// The time is an upper bound for a loaded machine.
template <class Condition>
bool pollUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(20),
               std::chrono::milliseconds period = std::chrono::milliseconds(1)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout * LMV_TEST_WAIT_SCALE;
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        never.wait_for(lock, period);
    }
    return true;
}

}  // namespace test_support

#endif
