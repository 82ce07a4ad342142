/*
 * execute packs a task list into a runnable for the global thread pool, and runJob works through
 * it there, emitting the signals as it goes. The atomic cancel flag links the caller's thread to
 * the running job.
 */
#include "TaskExecutor.h"

#include <QRunnable>
#include <QThreadPool>
#include <QtDebug>
#include <exception>

TaskExecutor::TaskExecutor() : QObject(nullptr) {}

TaskExecutor::~TaskExecutor() {
    m_cancelled.exchange(true);
}

void TaskExecutor::cancel() {
    m_cancelled.exchange(true);
}

void TaskExecutor::execute(const std::vector<QSharedPointer<BaseTask>>& tasks,
                           ExecutionPolicy policy) {
    if (policy != ExecutionPolicy::Background) return;
    // The job keeps the executor alive; an executor not held by a shared pointer must outlive
    // its jobs on its own.
    QSharedPointer<TaskExecutor> self = sharedFromThis();
    TaskExecutor* executor = this;
    // The lambda copies the list, so the caller may change its own vector at once.
    QRunnable* job = QRunnable::create([self, executor, tasks]() { executor->runJob(tasks); });
    QThreadPool::globalInstance()->start(job, 0);
}

void TaskExecutor::runJob(const std::vector<QSharedPointer<BaseTask>>& tasks) {
    emit started(int(tasks.size()));
    for (const QSharedPointer<BaseTask>& task : tasks) {
        // Checked between tasks: a task in progress runs to its end, and finished() still follows
        // a cancel.
        if (m_cancelled.load()) break;
        try {
            task->run();
        } catch (const std::exception& e) {
            qWarning() << "TaskExecutor: a task failed, the rest of the list is dropped:"
                       << e.what();
            // After a failure finished() is not emitted.
            return;
        } catch (...) {
            qWarning() << "TaskExecutor: a task failed, the rest of the list is dropped";
            return;
        }
        emit taskExecuted();
    }
    emit finished();
}
