#include "search_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Items handed out one at a time to whichever run asks next, each done exactly once.
struct Items {
    explicit Items(size_t n) : done(n) {
        for (auto& d : done) d = 0;
    }
    void work() {
        for (size_t i; (i = next++) < done.size();) {
            ++done[i];
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    bool eachOnce() const {
        for (const auto& d : done)
            if (d != 1) return false;
        return true;
    }
    std::atomic<size_t> next{0};
    std::vector<std::atomic<int>> done;
};

}  // namespace

// Every item is done once whatever the number of helpers asked for, beyond the threads kept
// among them, and from several callers at once; runs nested in runs end too (a search's
// detector runs its own steps on the kept threads).
TEST(SearchPool, SharedWorkIsDoneOnceByTheCallerAndTheKeptThreads) {
    const lmvfaces::SearchHelpers& pool = lmvfaces::searchPool();
    ASSERT_GE(lmvfaces::searchPoolThreads(), 1u);
    for (const size_t helpers : {size_t(0), size_t(1), size_t(3), size_t(64)}) {
        Items items(200);
        pool.share(helpers, [&] { items.work(); });
        EXPECT_TRUE(items.eachOnce()) << helpers;
    }
    std::vector<std::thread> callers;
    std::vector<char> ok(6, 0);
    for (size_t c = 0; c < ok.size(); ++c)
        callers.emplace_back([&, c] {
            Items outer(8);
            std::atomic<bool> innerOk{true};
            pool.share(4, [&] {
                for (size_t i; (i = outer.next++) < outer.done.size();) {
                    ++outer.done[i];
                    Items inner(40);
                    pool.share(7, [&] { inner.work(); });
                    if (!inner.eachOnce()) innerOk = false;
                }
            });
            ok[c] = outer.eachOnce() && innerOk;
        });
    for (std::thread& t : callers) t.join();
    for (size_t c = 0; c < ok.size(); ++c) EXPECT_TRUE(ok[c]) << c;
}

// A run that throws: share() returns only once every run that started has ended, and throws
// the exception; the pool serves the next share as before.
TEST(SearchPool, AFailingRunIsRethrownAfterTheOthersEnded) {
    const lmvfaces::SearchHelpers& pool = lmvfaces::searchPool();
    std::atomic<int> running{0}, started{0};
    EXPECT_THROW(pool.share(3,
                            [&] {
                                ++running;
                                const int mine = started++;
                                // Until a kept thread has joined in (the caller's run first).
                                const auto until =
                                    std::chrono::steady_clock::now() + std::chrono::seconds(5);
                                while (started < 2 && std::chrono::steady_clock::now() < until)
                                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                --running;
                                if (mine == 1) throw std::runtime_error("run failed");
                            }),
                 std::runtime_error);
    EXPECT_EQ(running.load(), 0);
    EXPECT_GE(started.load(), 2);
    Items items(50);
    pool.share(3, [&] { items.work(); });
    EXPECT_TRUE(items.eachOnce());
}
