// ExecutorTask: a function run as a prioritised task on a thread pool, reporting through a
// QFuture. A task whose cancellation token is set when the pool picks it up, or whose future was
// cancelled, ends cancelled without calling the function. The token is read once, at that
// moment; a running task always runs to its end. Nothing here catches exceptions: the functions
// report failure through their result.
// The function, with all it captures, is released on the application's thread: a capture may
// hold the last reference to an object that lives there, which must not be deleted on a worker.
#ifndef KESTRUM_EXECUTORTASK_H
#define KESTRUM_EXECUTORTASK_H

#include <QCoreApplication>
#include <QFuture>
#include <QFutureInterface>
#include <QMetaObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <utility>

#include "CancellationToken.h"

template <typename T>
class ExecutorTaskBase : public QFutureInterface<T>, public QRunnable {
public:
    explicit ExecutorTaskBase(const CancellationToken& token) : m_cancelled(token.flag()) {}
    ~ExecutorTaskBase() override = default;

    void run() override {
        if (m_cancelled->load())
            this->reportCanceled();
        else if (!this->isCanceled())
            runFunctor();
        releaseFunctor();
        this->reportFinished();
    }

protected:
    virtual void runFunctor() = 0;
    virtual void releaseFunctor() = 0;

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

template <typename T>
class ExecutorTask : public ExecutorTaskBase<T> {
public:
    using Function = std::function<T()>;

    static QFuture<T> start(QThreadPool* pool, int priority, const CancellationToken& token,
                            Function function) {
        auto* task = new ExecutorTask(token, std::move(function));
        task->setAutoDelete(true);
        task->setThreadPool(pool);
        task->setRunnable(task);
        QFuture<T> future = task->future();
        // The caller's future is started before the pool has the task.
        task->reportStarted();
        pool->start(task, priority);
        return future;
    }

    static QFuture<T> run(int priority, const CancellationToken& token, Function function) {
        return start(QThreadPool::globalInstance(), priority, token, std::move(function));
    }

    static QFuture<T> run(int priority, Function function) {
        return run(priority, CancellationToken(), std::move(function));
    }

protected:
    void runFunctor() override { runFunctorImpl(std::is_void<T>()); }

    // An event that is never delivered, because the application ends first, leaves the function
    // alive: destroying it while the application deletes its leftover events would post events
    // (deleteLater) from inside that deletion.
    void releaseFunctor() override {
        QCoreApplication* app = QCoreApplication::instance();
        if (!m_function || !app || QThread::currentThread() == app->thread()) {
            m_function = nullptr;
            return;
        }
        auto* held = new Function(std::move(m_function));
        m_function = nullptr;
        QMetaObject::invokeMethod(
            app, [held]() { delete held; }, Qt::QueuedConnection);
    }

private:
    ExecutorTask(const CancellationToken& token, Function function)
        : ExecutorTaskBase<T>(token), m_function(std::move(function)) {}

    void runFunctorImpl(std::true_type) { m_function(); }
    void runFunctorImpl(std::false_type) { this->reportResult(m_function()); }

    Function m_function;
};

#endif
