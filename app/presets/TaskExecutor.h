// TaskExecutor runs a list of small tasks one after another in one job on the process-wide
// thread pool and reports its progress by signals, which come from the pool thread. A run can
// be cancelled; the cancel flag stays set.
#ifndef KESTRUM_TASKEXECUTOR_H
#define KESTRUM_TASKEXECUTOR_H

#include <QEnableSharedFromThis>
#include <QObject>
#include <QSharedPointer>
#include <atomic>
#include <vector>

class BaseTask {
public:
    virtual ~BaseTask() = default;
    virtual void run() = 0;
};

enum class ExecutionPolicy : int {
    Background = 0,  // the whole list as one pool job, in list order
};

// Owners hold the executor in a QSharedPointer: each job keeps a reference, so the executor
// lives until its last job has emitted finished().
class TaskExecutor : public QObject, public QEnableSharedFromThis<TaskExecutor> {
    Q_OBJECT
public:
    TaskExecutor();
    ~TaskExecutor() override;

    // Background starts the job and returns at once; any other policy does nothing.
    void execute(const std::vector<QSharedPointer<BaseTask>>& tasks, ExecutionPolicy policy);
    // Later and running jobs run no further task.
    void cancel();

signals:
    void started(int taskCount);
    void taskExecuted();
    void finished();

private:
    void runJob(const std::vector<QSharedPointer<BaseTask>>& tasks);

    std::atomic<bool> m_cancelled{false};
};

#endif
