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

// Runs the event loop until no single-shot timer of the object and its children is running: the
// delayed work they stand for has run (or was dropped).
inline bool waitForTimers(const QObject* object, int timeoutMs = 20000) {
    return waitUntil(
        [object] {
            for (const QTimer* timer : object->findChildren<QTimer*>())
                if (timer->isActive() && timer->isSingleShot()) return false;
            return true;
        },
        timeoutMs);
}

// Lets queued events run for a short while.
inline void spin(int ms = 50) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
