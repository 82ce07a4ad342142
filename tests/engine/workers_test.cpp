#include "workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "../support/thread_count.h"

namespace {

struct Job {
    int32_t* status;
    int32_t value;
    std::atomic<int>* runs;
};

void* setStatus(void* p) {
    auto* job = static_cast<Job*>(p);
    *job->status = job->value;
    job->runs->fetch_add(1);
    return nullptr;
}

TEST(Workers, InlineLaunchRunsAtOnceAndReportsSuccess) {
    int32_t status = 0;
    std::atomic<int> runs{0};
    Job job{&status, 9, &runs};
    pthread_t handle{};
    EXPECT_EQ(launchWorker(setStatus, &job, &handle, false), 0);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(status, 9);
    // Not threaded: the statuses are not read.
    EXPECT_EQ(joinAllWorkers(&handle, &status, 1, false), 0);
}

TEST(Workers, JoinReturnsFirstNonzeroStatusInIndexOrder) {
    std::vector<int32_t> statuses(3, 0);
    std::atomic<int> runs{0};
    std::vector<Job> jobs = {
        {&statuses[0], 0, &runs}, {&statuses[1], 5, &runs}, {&statuses[2], 7, &runs}};
    std::vector<pthread_t> handles(3);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(launchWorker(setStatus, &jobs[i], &handles[i], true), 0);
    EXPECT_EQ(joinAllWorkers(handles.data(), statuses.data(), 3, true), 5);
    EXPECT_EQ(runs.load(), 3);
    EXPECT_EQ(joinAllWorkers(handles.data(), statuses.data(), 0, true), 0);
}

TEST(Workers, RunWorkersDoesEverySlice) {
    for (bool threaded : {false, true}) {
        std::vector<int32_t> statuses(6, 0);
        std::atomic<int> runs{0};
        std::vector<Job> jobs;
        for (int i = 0; i < 6; ++i) jobs.push_back({&statuses[i], 0, &runs});
        EXPECT_EQ(runWorkers(setStatus, jobs.data(), statuses.data(), 6, threaded), 0);
        EXPECT_EQ(runs.load(), 6);
    }
}

// Counts how many jobs run at once.
struct Concurrency {
    std::atomic<int> now{0}, most{0};
    void enter() {
        const int n = ++now;
        int seen = most.load();
        while (n > seen && !most.compare_exchange_weak(seen, n)) {
        }
    }
    void leave() { --now; }
};

TEST(Workers, JobsAndGroupsRunEveryIndexOnceOnAtMostTheirThreads) {
    for (int32_t threads : {1, 2, 5, 16}) {
        SCOPED_TRACE(threads);
        Concurrency jobs;
        std::vector<std::atomic<int>> runs(37);
        runJobs(37, threads, [&](int32_t i) {
            jobs.enter();
            ++runs[i];
            jobs.leave();
        });
        for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
        EXPECT_LE(jobs.most.load(), threads);

        // Every top job hands out a group of three; a group is whole when runGroup returns.
        TaskPool pool(threads);
        Concurrency work;
        std::vector<std::atomic<int>> tops(9), items(27);
        std::atomic<int> unfinished{0};
        pool.run(9, [&](int32_t k) {
            work.enter();
            ++tops[k];
            work.leave();
            pool.runGroup(3, [&](int32_t c) {
                work.enter();
                ++items[k * 3 + c];
                work.leave();
            });
            for (int32_t c = 0; c < 3; ++c)
                if (items[k * 3 + c].load() != 1) ++unfinished;
        });
        for (const auto& t : tops) EXPECT_EQ(t.load(), 1);
        for (const auto& i : items) EXPECT_EQ(i.load(), 1);
        EXPECT_EQ(unfinished.load(), 0);
        EXPECT_LE(work.most.load(), threads);
    }
    bool ran = false;
    runJobs(0, 4, [&](int32_t) { ran = true; });
    TaskPool(4).run(0, [&](int32_t) { ran = true; });
    EXPECT_FALSE(ran);
}

// Idle threads look for work for a while before they sleep: groups must finish whether their
// jobs end within that while, long after it, or mixed, and no wake-up may be lost between.
TEST(Workers, GroupsFinishWhetherIdleThreadsAreLookingOrAsleep) {
    for (int32_t pause : {0, 20, 200}) {
        SCOPED_TRACE(pause);
        for (int32_t round = 0; round < 40; ++round) {
            TaskPool pool(4);
            std::atomic<int> done{0};
            pool.run(6, [&](int32_t k) {
                pool.runGroup(5, [&](int32_t c) {
                    if ((k + c + round) % 3 == 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(pause));
                    ++done;
                });
            });
            ASSERT_EQ(done.load(), 30);
        }
    }
}

// Jobs are run by threads kept from earlier calls: calls from several threads at once and
// calls from inside jobs each get every index run once, and each returns only when its own
// jobs are done.
TEST(Workers, ConcurrentAndNestedJobsEachRunEveryIndexOnce) {
    constexpr int kCallers = 6, kOuter = 7, kInner = 9;
    std::vector<std::atomic<int>> runs(kCallers * kOuter * kInner);
    std::atomic<int> incomplete{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            runJobs(kOuter, 4, [&](int32_t o) {
                std::atomic<int> mine{0};
                runJobs(kInner, 3, [&](int32_t i) {
                    ++runs[(c * kOuter + o) * kInner + i];
                    ++mine;
                });
                if (mine.load() != kInner) ++incomplete;
            });
        });
    for (std::thread& t : callers) t.join();
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
    EXPECT_EQ(incomplete.load(), 0);
}

// A job that throws stops the handing out of further indexes; the caller gets the exception
// once every job that started has returned, and the next call runs on the same threads.
TEST(Workers, AThrowingJobReachesTheCallerAfterTheStartedJobsReturn) {
    for (int32_t threads : {1, 4, 16}) {
        SCOPED_TRACE(threads);
        std::atomic<int> inFlight{0}, ran{0};
        bool caught = false;
        try {
            runJobs(200, threads, [&](int32_t i) {
                ++inFlight;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                ++ran;
                --inFlight;
                if (i == 5) throw std::runtime_error("job 5");
            });
        } catch (const std::runtime_error& e) {
            caught = std::strcmp(e.what(), "job 5") == 0;
            EXPECT_EQ(inFlight.load(), 0);
        }
        EXPECT_TRUE(caught);
        EXPECT_LT(ran.load(), 200);
        std::atomic<int> after{0};
        runJobs(40, threads, [&](int32_t) { ++after; });
        EXPECT_EQ(after.load(), 40);
    }
}

// The threads of a call are kept for the next ones: repeated calls start none.
TEST(Workers, RepeatedCallsStartNoThreads) {
    runJobs(16, 16, [](int32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    const int before = test_support::processThreads();
    std::atomic<int> ran{0};
    for (int k = 0; k < 100; ++k) runJobs(16, 16, [&](int32_t) { ++ran; });
    EXPECT_EQ(ran.load(), 1600);
    EXPECT_EQ(test_support::processThreads(), before);
}

// Many callers at once that each ask for many helpers share at most twice the cores of kept
// threads; the jobs that no helper takes run on their callers.
TEST(Workers, ConcurrentCallersShareABoundedBank) {
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int before = test_support::processThreads();
    constexpr int kCallers = 12;
    std::atomic<int> ran{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&] {
            runJobs(64, 64, [&](int32_t) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++ran;
            });
        });
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(ran.load(), kCallers * 64);
    EXPECT_LE(test_support::processThreads(), before + std::max(4, 2 * cores));
}

// A child process has none of its parent's kept threads: its jobs still all run.
TEST(WorkersDeathTest, AForkedChildRunsItsJobsWithoutTheParentsThreads) {
    std::atomic<int> warm{0};
    runJobs(8, 8, [&](int32_t) { ++warm; });
    ASSERT_EQ(warm.load(), 8);
    EXPECT_EXIT(
        {
            std::atomic<int> ran{0};
            runJobs(16, 8, [&](int32_t) { ++ran; });
            std::_Exit(ran.load() == 16 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Workers, NumCores) {
    EXPECT_GE(WorkerThread::NumCores(), 1);
    EXPECT_EQ(WorkerThread::NumCoresFrom([](int) -> long { return -1; }, 0), 1);
    EXPECT_EQ(WorkerThread::NumCoresFrom(nullptr, 0), 1);
    EXPECT_EQ(WorkerThread::NumCoresFrom([](int) -> long { return 12; }, 0), 12);
}

// A fake plug-in host that hands out blocks and records what is released.
struct FakeHost {
    static std::vector<std::vector<uint8_t>> blocks;
    static std::vector<int64_t> unlocked, freed;
    static bool fail;
    static int16_t allocate(int32_t size, int64_t* id) {
        if (fail) return -108;
        blocks.emplace_back(size);
        *id = static_cast<int64_t>(blocks.size());
        return 0;
    }
    static void* lock(int64_t id, bool) { return blocks[id - 1].data(); }
    static void unlock(int64_t id) { unlocked.push_back(id); }
    static void release(int64_t id) { freed.push_back(id); }
};
std::vector<std::vector<uint8_t>> FakeHost::blocks;
std::vector<int64_t> FakeHost::unlocked, FakeHost::freed;
bool FakeHost::fail = false;

TEST(Buffers, HostModeWritesHeaderAndReleasesThroughHost) {
    FakeHost::blocks.reserve(16);
    LMVHostBufferProcs procs{FakeHost::allocate, FakeHost::lock, FakeHost::unlock,
                             FakeHost::release};
    FilterRecord record{&procs};
    SetFilterRecord(&record);
    {
        Allocator owner;
        uint8_t* a = owner.Alloc(100);
        uint8_t* b = owner.Alloc(50);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(FakeHost::blocks[0].size(), 112u);
        int32_t size;
        std::memcpy(&size, a - 4, 4);
        EXPECT_EQ(size, 100);
        FakeHost::fail = true;
        EXPECT_EQ(AllocBuffer(10), nullptr);
        FakeHost::fail = false;
        DeallocBuffer(nullptr);
    }
    EXPECT_EQ(FakeHost::unlocked, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(FakeHost::freed, (std::vector<int64_t>{1, 2}));
    SetFilterRecord(nullptr);
    uint8_t* heap = AllocBuffer(10);
    ASSERT_NE(heap, nullptr);
    DeallocBuffer(heap);
    DeallocBuffer(nullptr);
}

struct CountingTask : ThreadTask {
    std::atomic<int> runs{0};
    void Run() override { runs.fetch_add(1); }
};

TEST(WorkerThreadClass, RunsTaskOnceAndNeverWhenDestroyedUnstarted) {
    CountingTask task;
    {
        WorkerThread idle(false);
        idle.SetTask(&task);
        EXPECT_EQ(task.owner, &idle);
    }
    EXPECT_EQ(task.runs.load(), 0);

    CountingTask other;
    WorkerThread worker(false);
    worker.SetTask(&other);
    worker.Start();
    worker.WaitFinish();
    EXPECT_EQ(other.runs.load(), 1);
    EXPECT_EQ(worker.SetTask(nullptr), &other);
    EXPECT_EQ(other.owner, nullptr);
}

}  // namespace
