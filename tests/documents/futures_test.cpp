/*
 * Checks how futures settle and which of two callbacks then runs. Completion handles, pool tasks
 * and combined futures are ended by hand, and the callbacks count into a small record. The tests
 * run the event loop before they read the counts, since callbacks are expected on the thread of
 * their context object. Where the order of events matters, semaphores hold a pool thread in place.
 */
#include "Futures.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <memory>

#include "ExecutorTask.h"
#include "documents_support.h"

using docs_test::waitUntil;

namespace {

// Counters instead of flags, so that a callback run twice, or both callbacks run for one future,
// would show.
struct Outcome {
    int finished = 0;
    int cancelled = 0;
    Qt::HANDLE thread = nullptr;
};

// The callbacks keep the raw pointer, so the record must live until none of them can run any more.
void watch(const QFuture<void>& future, QObject* context, Outcome* out) {
    Futures::onSettled(
        future, context,
        [out](const QFuture<void>&) {
            ++out->finished;
            out->thread = QThread::currentThreadId();
        },
        [out]() {
            ++out->cancelled;
            out->thread = QThread::currentThreadId();
        });
}

TEST(Futures, CompletionHandleFinishesOrCancelsOnce) {
    docs_test::app();
    Futures::CompletionHandle done, dropped;
    EXPECT_TRUE(done.future().isStarted());
    EXPECT_FALSE(done.future().isFinished());
    done.finish();
    done.cancel();  // too late: stays finished normally
    EXPECT_TRUE(done.future().isFinished());
    EXPECT_FALSE(done.future().isCanceled());
    // In the reverse order the cancel wins and the later finish changes nothing. A cancelled
    // future counts as finished too.
    dropped.cancel();
    dropped.finish();
    EXPECT_TRUE(dropped.future().isFinished());
    EXPECT_TRUE(dropped.future().isCanceled());
    EXPECT_TRUE(Futures::finished().isFinished());
    EXPECT_FALSE(Futures::finished().isCanceled());
    EXPECT_TRUE(Futures::cancelled().isCanceled());
}

TEST(Futures, ContinuationRunsTheMatchingBranchOnTheContextThread) {
    QObject context;
    Outcome normal, cancelled, already;
    Futures::CompletionHandle a, b;
    watch(a.future(), &context, &normal);
    watch(b.future(), &context, &cancelled);
    // This future has ended before it is watched, and its callback must run all the same.
    watch(Futures::finished(), &context, &already);
    QFuture<void> pooled = ExecutorTask<void>::run(0, [] {});
    Outcome fromPool;
    watch(pooled, &context, &fromPool);
    a.finish();
    b.cancel();
    ASSERT_TRUE(waitUntil([&] {
        return normal.finished + cancelled.cancelled + already.finished + fromPool.finished == 4;
    }));
    EXPECT_EQ(normal.cancelled, 0);
    EXPECT_EQ(cancelled.finished, 0);
    EXPECT_EQ(fromPool.thread, QThread::currentThreadId());
}

TEST(Futures, ContinuationOfADestroyedContextNeverRuns) {
    Outcome out;
    Futures::CompletionHandle handle;
    {
        // The context dies while the future is still open. The queue is run after the finish so
        // that a stray call would be counted.
        QObject context;
        watch(handle.future(), &context, &out);
    }
    handle.finish();
    docs_test::processQueued();
    EXPECT_EQ(out.finished + out.cancelled, 0);
}

TEST(Futures, AllSettledWaitsForEveryFutureAndCancelsWhenAnyWas) {
    QObject context;
    struct Case {
        bool cancelSecond;
        int finished, cancelled;
    };
    // The second future settles first in both cases. Even its cancellation must not settle the
    // whole while the first is open.
    for (Case c : {Case{false, 1, 0}, Case{true, 0, 1}}) {
        Futures::CompletionHandle first, second;
        Outcome out;
        watch(Futures::whenAllSettled({first.future(), second.future()}, &context), &context, &out);
        if (c.cancelSecond)
            second.cancel();
        else
            second.finish();
        docs_test::processQueued();
        EXPECT_EQ(out.finished + out.cancelled, 0) << "settled before the first future";
        first.finish();
        ASSERT_TRUE(waitUntil([&] { return out.finished + out.cancelled > 0; }));
        EXPECT_EQ(out.finished, c.finished);
        EXPECT_EQ(out.cancelled, c.cancelled);
    }
    // An empty list has nothing to wait for and is finished on return, without the event loop.
    QFuture<void> none = Futures::whenAllSettled({}, &context);
    EXPECT_TRUE(none.isFinished());
    EXPECT_FALSE(none.isCanceled());
}

}  // namespace

namespace {

TEST(Futures, ContinuationOfATaskCancelledByItsToken) {
    QObject context;
    QThreadPool pool;
    // With one thread, held at the gate by the first task, the second stays queued until its token
    // is cancelled.
    pool.setMaxThreadCount(1);
    QSemaphore started, gate;
    ExecutorTask<void>::start(&pool, 10, CancellationToken(), [&] {
        started.release();
        gate.acquire();
    });
    started.acquire();
    CancellationToken token;
    QFuture<int> task = ExecutorTask<int>::start(&pool, 0, token, [] { return 1; });
    int cancelled = 0, finished = 0;
    Futures::onSettled(
        task, &context, [&](const QFuture<int>&) { ++finished; }, [&] { ++cancelled; });
    token.cancel();
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return cancelled + finished > 0; }, 3000));
    EXPECT_EQ(cancelled, 1);
    // The semaphores are destroyed before the pool, so it is drained while they still exist.
    pool.waitForDone();
}

}  // namespace
