/*
 * Runs functions through ExecutorTask on a QThreadPool and checks the future that comes back: its
 * result, its cancelled state, the order of execution and the thread on which captured objects
 * die. A task can be cancelled while it is queued, through a shared CancellationToken or through
 * its own future, and its function is then skipped. To make that moment predictable, PoolLatch
 * fills the pool with waiting tasks, so that work started inside its scope stays queued until the
 * scope ends.
 */
#include <gtest/gtest.h>

#include <QMutex>
#include <QSemaphore>
#include <QSharedPointer>
#include <QThreadPool>
#include <atomic>
#include <vector>

#include "ExecutorTask.h"
#include "documents_support.h"

namespace {

// Occupies every thread of a pool until released.
struct PoolLatch {
    explicit PoolLatch(QThreadPool* pool) : pool(pool) {
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            tasks.push_back(ExecutorTask<void>::start(pool, 100000, CancellationToken(), [this] {
                // Tells the constructor that this thread is taken, then holds it until release()
                // opens the gate.
                started.release();
                gate.acquire();
            }));
        // Returns once all the latch's tasks are running, so whatever is started next has to
        // queue. It blocks for as long as other work keeps one of the pool's threads.
        started.acquire(pool->maxThreadCount());
    }
    // The semaphores must outlive the tasks that wait on them.
    ~PoolLatch() {
        // The gate has to open before the wait; the tasks sit in gate.acquire() and would
        // otherwise never finish.
        release();
        for (QFuture<void>& task : tasks) task.waitForFinished();
    }
    void release() {
        // The flag makes a second call harmless, as when the destructor follows an explicit
        // release.
        if (!released) {
            gate.release(int(tasks.size()));
            released = true;
        }
    }
    std::vector<QFuture<void>> tasks;
    QThreadPool* pool;
    QSemaphore started;
    QSemaphore gate;
    bool released = false;
};

TEST(PoolTasks, ResultOfAnUncancelledTask) {
    QThreadPool pool;
    QFuture<int> future =
        ExecutorTask<int>::start(&pool, 0, CancellationToken(), [] { return 42; });
    future.waitForFinished();
    ASSERT_EQ(future.resultCount(), 1);
    EXPECT_EQ(future.result(), 42);
    EXPECT_FALSE(future.isCanceled());
}

TEST(PoolTasks, TokenSetBeforeTheStartSkipsEveryTaskHoldingACopy) {
    QThreadPool pool;
    // With one thread, a single latch task holds up the whole pool.
    pool.setMaxThreadCount(1);
    std::atomic<int> calls{0};
    QFuture<int> a, b;
    {
        PoolLatch latch(&pool);
        CancellationToken token;
        a = ExecutorTask<int>::start(&pool, 0, token, [&] { return ++calls; });
        // Copies share one state, so cancelling the original below also stops the task that holds
        // the copy.
        CancellationToken copy = token;
        b = ExecutorTask<int>::start(&pool, 0, copy, [&] { return ++calls; });
        // Started at once, before the pool ran them.
        EXPECT_TRUE(a.isStarted());
        EXPECT_FALSE(a.isFinished());
        // Both tasks are still queued here. The latch frees the thread at the end of this scope,
        // and the tasks then find the token set.
        token.cancel();
    }
    // The latch waits for its own tasks only; this waits for the queued ones as well.
    pool.waitForDone();
    for (QFuture<int>* f : {&a, &b}) {
        EXPECT_TRUE(f->isFinished());
        EXPECT_TRUE(f->isCanceled());
        EXPECT_EQ(f->resultCount(), 0);
    }
    EXPECT_EQ(calls.load(), 0);
}

TEST(PoolTasks, TokenSetAfterTheStartDoesNotCancel) {
    QThreadPool pool;
    CancellationToken token;
    QSemaphore running, proceed;
    QFuture<int> future = ExecutorTask<int>::start(&pool, 0, token, [&] {
        running.release();
        proceed.acquire();
        return 7;
    });
    // Waits until the function is running. Without this the cancel could come before the start and
    // the function would be skipped.
    running.acquire();
    token.cancel();
    proceed.release();
    future.waitForFinished();
    EXPECT_FALSE(future.isCanceled());
    ASSERT_EQ(future.resultCount(), 1);
    EXPECT_EQ(future.result(), 7);
}

TEST(PoolTasks, FutureCancelSkipsTheQueuedFunction) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::atomic<bool> ran{false};
    QFuture<void> future;
    {
        PoolLatch latch(&pool);
        future = ExecutorTask<void>::start(&pool, 0, CancellationToken(), [&] { ran = true; });
        future.cancel();
    }
    pool.waitForDone();
    EXPECT_TRUE(future.isFinished());
    EXPECT_TRUE(future.isCanceled());
    EXPECT_FALSE(ran.load());
}

TEST(PoolTasks, HigherPriorityRunsFirstOnABusyPool) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QMutex mutex;
    std::vector<int> order;
    {
        PoolLatch latch(&pool);
        // Queued out of order while the only thread is held, so the order in which they run comes
        // from the priorities alone.
        for (int priority : {0, 2000, 5, -3, 100})
            ExecutorTask<void>::start(&pool, priority, CancellationToken(), [&, priority] {
                QMutexLocker lock(&mutex);
                order.push_back(priority);
            });
    }
    pool.waitForDone();
    EXPECT_EQ(order, (std::vector<int>{2000, 100, 5, 0, -3}));
}

TEST(PoolTasks, RunFormsUseTheGlobalPoolAndNeverCancelByFlag) {
    QFuture<int> future = ExecutorTask<int>::run(3, [] { return 5; });
    std::atomic<bool> ran{false};
    QFuture<void> done = ExecutorTask<void>::run(0, [&] { ran = true; });
    // Both waits are needed before the test ends, because the second function writes to the local
    // flag.
    future.waitForFinished();
    done.waitForFinished();
    EXPECT_EQ(future.result(), 5);
    EXPECT_FALSE(done.isCanceled());
    EXPECT_TRUE(ran.load());
}

// A document is a QObject of the GUI thread. A pool task may hold the last reference to it when
// the caller lets go first; the reference must still be dropped on the GUI thread.
TEST(PoolTasks, WhatTheFunctionCapturesIsReleasedOnTheApplicationThread) {
    docs_test::app();
    struct Probe : QObject {
        explicit Probe(std::atomic<QThread*>* diedOn) : diedOn(diedOn) {}
        // Records the thread that drops the last reference.
        ~Probe() override { *diedOn = QThread::currentThread(); }
        std::atomic<QThread*>* diedOn;
    };
    for (bool cancelled : {false, true}) {
        std::atomic<QThread*> diedOn{nullptr};
        QSemaphore gate;
        QThreadPool pool;
        CancellationToken token;
        // Set before the start, so the function never runs; what it captured must still be
        // released in the same way.
        if (cancelled) token.cancel();
        QFuture<void> task;
        {
            QSharedPointer<Probe> probe(new Probe(&diedOn));
            task = ExecutorTask<void>::start(&pool, 0, token, [probe, &gate] { gate.acquire(); });
        }
        // The caller's reference went with the scope above, so the task's copy is now the last.
        // The gate kept the running function from finishing before that.
        gate.release();
        task.waitForFinished();
        pool.waitForDone();
        EXPECT_EQ(diedOn.load(), nullptr) << "still held, by the event that releases it";
        ASSERT_TRUE(docs_test::waitUntil([&] { return diedOn.load() != nullptr; }));
        EXPECT_EQ(diedOn.load(), QCoreApplication::instance()->thread()) << cancelled;
    }
}

}  // namespace
