#include "search_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "../support/poll_until.h"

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
    std::atomic<bool> failed{false};
    EXPECT_THROW(pool.share(3,
                            [&] {
                                ++running;
                                const int mine = started++;
                                // Until a kept thread has joined in (the caller's run first).
                                test_support::pollUntil([&] { return started >= 2; },
                                                        std::chrono::seconds(5));
                                if (mine == 1) {
                                    --running;
                                    failed = true;
                                    throw std::runtime_error("run failed");
                                }
                                // The others are still running when that run fails.
                                test_support::pollUntil([&] { return failed.load(); },
                                                        std::chrono::seconds(5));
                                --running;
                            }),
                 std::runtime_error);
    EXPECT_EQ(running.load(), 0);
    EXPECT_GE(started.load(), 2);
    Items items(50);
    pool.share(3, [&] { items.work(); });
    EXPECT_TRUE(items.eachOnce());
}

namespace {

// The threads that did the items of one share.
struct Doers {
    explicit Doers(size_t n) : by(n) {}
    // Takes items until none is left or, on a helper, until it is to leave.
    void work(const lmvfaces::SearchHelpers& pool) {
        for (size_t i; !pool.leaving() && (i = next++) < by.size();) {
            by[i] = std::this_thread::get_id();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    size_t doneBy(std::thread::id id) const {
        size_t n = 0;
        for (const std::thread::id& t : by) n += t == id;
        return n;
    }
    size_t done() const { return by.size() - doneBy(std::thread::id()); }
    std::atomic<size_t> next{0};
    std::vector<std::thread::id> by;
};

// A search's urgency as a thread starting it with that mark gets it.
std::shared_ptr<lmvfaces::SearchUrgency> urgency(bool background) {
    const lmvfaces::SearchMark before = lmvfaces::markSearches(
        background ? lmvfaces::SearchMark::Background : lmvfaces::SearchMark::WaitedOn);
    std::shared_ptr<lmvfaces::SearchUrgency> made = lmvfaces::urgencyOfNewSearch();
    lmvfaces::markSearches(before);
    return made;
}

}  // namespace

// A background search is helped by the kept threads while no search waited on runs; while one
// runs they leave it to its own thread, which does every item still; hurried (a caller waits
// for its faces), it is helped again. The searches count the cores each shares.
TEST(SearchPool, BackgroundSearchesLeaveTheKeptThreadsToSearchesWaitedOn) {
    const lmvfaces::SearchHelpers& pool = lmvfaces::searchPool();
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const auto shareOfEight = [&](size_t searches) {
        return std::max<size_t>(1, std::min<size_t>(8, cores) / searches);
    };
    const std::shared_ptr<lmvfaces::SearchUrgency> background = urgency(true);
    EXPECT_TRUE(background->background);
    EXPECT_FALSE(urgency(false)->background);
    {
        const lmvfaces::RunningSearch alone(urgency(true));
        EXPECT_EQ(lmvfaces::searchThreadsOf(8), shareOfEight(1));
        Doers doers(400);
        pool.share(4, [&] { doers.work(pool); });
        EXPECT_EQ(doers.done(), doers.by.size());
        EXPECT_LT(doers.doneBy(std::this_thread::get_id()), doers.by.size());
    }

    const lmvfaces::RunningSearch waitedOn(urgency(false));
    EXPECT_EQ(lmvfaces::searchThreadsOf(8), shareOfEight(1));
    std::thread([&] {
        const lmvfaces::RunningSearch mine(background);
        EXPECT_EQ(lmvfaces::searchThreadsOf(8), shareOfEight(2));
        Doers doers(200);
        pool.share(4, [&] { doers.work(pool); });
        EXPECT_EQ(doers.doneBy(std::this_thread::get_id()), doers.by.size());

        lmvfaces::hurry(background);
        EXPECT_FALSE(background->background);
        EXPECT_EQ(lmvfaces::searchThreadsOf(8), shareOfEight(2));
        Doers hurried(400);
        pool.share(4, [&] { hurried.work(pool); });
        EXPECT_EQ(hurried.done(), hurried.by.size());
        EXPECT_LT(hurried.doneBy(std::this_thread::get_id()), hurried.by.size());
    }).join();
    EXPECT_EQ(lmvfaces::searchThreadsOf(8), shareOfEight(1));

    // Hurried all at once, the background searches running are waited on, and so are those
    // a thread marked before starts; a thread marked afterwards starts background ones again.
    {
        const std::shared_ptr<lmvfaces::SearchUrgency> running = urgency(true);
        const lmvfaces::RunningSearch search(running);
        const lmvfaces::SearchMark before =
            lmvfaces::markSearches(lmvfaces::SearchMark::Background);
        lmvfaces::hurryBackgroundSearches();
        EXPECT_FALSE(running->background);
        EXPECT_FALSE(lmvfaces::urgencyOfNewSearch()->background);
        lmvfaces::markSearches(lmvfaces::SearchMark::Background);
        EXPECT_TRUE(lmvfaces::urgencyOfNewSearch()->background);
        lmvfaces::markSearches(before);
    }

    // Searches started side by side with the cores there for them share every core.
    const lmvfaces::SearchMark before = lmvfaces::markSearches(lmvfaces::SearchMark::SideBySide);
    const std::shared_ptr<lmvfaces::SearchUrgency> sideBySide = lmvfaces::urgencyOfNewSearch();
    EXPECT_EQ(lmvfaces::markSearches(before), lmvfaces::SearchMark::SideBySide);
    EXPECT_FALSE(sideBySide->background);
    const lmvfaces::RunningSearch other(urgency(false)), third(sideBySide);
    EXPECT_EQ(lmvfaces::searchThreadsOf(8), std::max<size_t>(1, std::min<size_t>(8, cores / 3)));
}

// The helpers of a background search leave it once a search waited on starts, between items
// and with nested shares running: the search's own thread still does every item once.
TEST(SearchPool, ABackgroundSearchStartedBeforeASearchWaitedOnEndsWithEveryItem) {
    const lmvfaces::SearchHelpers& pool = lmvfaces::searchPool();
    std::atomic<bool> started{false};
    Items outer(16);
    std::atomic<bool> innerOk{true};
    std::thread search([&] {
        const lmvfaces::RunningSearch mine(urgency(true));
        pool.share(6, [&] {
            for (size_t i; !pool.leaving() && (i = outer.next++) < outer.done.size();) {
                started = true;
                ++outer.done[i];
                Items inner(30);
                pool.share(3, [&] { inner.work(); });
                if (!inner.eachOnce()) innerOk = false;
            }
        });
    });
    while (!started) std::this_thread::yield();
    {
        const lmvfaces::RunningSearch waitedOn(urgency(false));
        Items items(100);
        pool.share(6, [&] { items.work(); });
        EXPECT_TRUE(items.eachOnce());
    }
    search.join();
    EXPECT_TRUE(outer.eachOnce());
    EXPECT_TRUE(innerOk);
}
