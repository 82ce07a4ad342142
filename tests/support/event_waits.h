// Waits of widget and document tests that keep the event loop running, and a latch that holds
// every thread of a pool so that newly started tasks queue.
#ifndef KESTRUM_TESTS_EVENT_WAITS_H
#define KESTRUM_TESTS_EVENT_WAITS_H

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "ExecutorTask.h"

// The waits are upper bounds for a loaded machine (the suite runs a test per core); sanitizer
// builds, several times slower, wait that much longer.
#ifndef LMV_TEST_WAIT_SCALE
#define LMV_TEST_WAIT_SCALE 3
#endif

namespace test_support {

// Runs the event loop until the condition holds or the time is up; returns the condition.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > qint64(timeoutMs) * LMV_TEST_WAIT_SCALE) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for `ms` and returns whether the condition held all along: for what must
// not happen within a time the code sets (a delay that has not run out yet). The time is a
// lower bound: a loaded machine makes it no shorter.
inline bool holdsFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (!condition()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return condition();
}

// Runs the event loop until the sampled value has stayed the same for `quietMs`: for what settles
// in steps whose end nothing announces (a tile drawn again, a correction queued behind another);
// false if it still changes when the time is up.
template <class Value, class Same = std::equal_to<Value>>
bool waitUntilSteady(const std::function<Value()>& sample, int quietMs, Same same = Same(),
                     int timeoutMs = 20000) {
    QElapsedTimer total, steady;
    total.start();
    steady.start();
    Value last = sample();
    while (steady.elapsed() < quietMs) {
        if (total.elapsed() > qint64(timeoutMs) * LMV_TEST_WAIT_SCALE) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
        Value now = sample();
        if (!same(now, last)) steady.restart();
        last = std::move(now);
    }
    return true;
}

// Runs the event loop until no single-shot timer of the object and its children is running: the
// delayed work they stand for has run (or was dropped). Timers of a longer interval than
// `longestMs` are left to run.
inline bool waitForTimers(const QObject* object, int timeoutMs = 20000,
                          int longestMs = std::numeric_limits<int>::max()) {
    return waitUntil(
        [object, longestMs] {
            for (const QTimer* timer : object->findChildren<QTimer*>())
                if (timer->isActive() && timer->isSingleShot() && timer->interval() <= longestMs)
                    return false;
            return true;
        },
        timeoutMs);
}

// Delivers the events queued so far and those their handlers queue in turn, a few rounds deep,
// without letting time pass: for what a call posts to itself (a queued connection, a zero timer).
inline void processQueued(int rounds = 8) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Runs the event loop until the pool has no task running or queued and what its tasks posted has
// been delivered (without starting new ones).
inline bool waitForPool(QThreadPool* pool = QThreadPool::globalInstance(), int timeoutMs = 20000) {
    return waitUntil(
        [pool] {
            if (pool->activeThreadCount() > 0) return false;
            processQueued();
            return pool->activeThreadCount() == 0;
        },
        timeoutMs);
}

// Occupies every thread of a pool until released.
struct PoolLatch {
    explicit PoolLatch(QThreadPool* pool = QThreadPool::globalInstance()) {
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            tasks.push_back(ExecutorTask<void>::start(pool, 100000, CancellationToken(), [this] {
                started.release();
                gate.acquire();
            }));
        started.acquire(pool->maxThreadCount());
    }
    // The semaphores must outlive the tasks that wait on them.
    ~PoolLatch() {
        release();
        for (QFuture<void>& task : tasks) task.waitForFinished();
    }
    void release() {
        if (!released) gate.release(int(tasks.size()));
        released = true;
    }
    std::vector<QFuture<void>> tasks;
    QSemaphore started, gate;
    bool released = false;
};

}  // namespace test_support

#endif
