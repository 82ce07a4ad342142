/*
 * Runs small recording tasks through a TaskExecutor on Qt's global thread pool and compares two
 * traces of each job. Log is filled on the pool thread by the tasks themselves, while Events
 * gathers the executor's signals on the test's thread. Those signals arrive queued, so a test must
 * let its event loop turn before it reads them. Where finished() is expected, waitForFinished does
 * this; where it must stay away, the test first waits for the pool and then processes events. A
 * job's tasks are read from the log only after one of these waits.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QRunnable>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <stdexcept>

#include "TaskExecutor.h"

namespace {

// What the tasks ran, and on which thread.
struct Log {
    QMutex mutex;
    QStringList ran;
    QThread* thread = nullptr;
};

class RecordingTask : public BaseTask {
public:
    RecordingTask(Log& log, QString name, bool throws = false)
        : m_log(log), m_name(std::move(name)), m_throws(throws) {}
    void run() override {
        // The locker also frees the mutex when the throw below unwinds the stack.
        QMutexLocker lock(&m_log.mutex);
        m_log.thread = QThread::currentThread();
        if (m_throws) throw std::runtime_error("task failed");
        m_log.ran << m_name;
    }

private:
    Log& m_log;
    QString m_name;
    bool m_throws;
};

std::vector<QSharedPointer<BaseTask>> tasks(Log& log, const QStringList& names,
                                            const QString& throwing = QString()) {
    std::vector<QSharedPointer<BaseTask>> result;
    for (const QString& name : names)
        result.push_back(QSharedPointer<BaseTask>(new RecordingTask(log, name, name == throwing)));
    return result;
}

// Signal order as the GUI thread receives them, queued from the pool thread.
struct Events {
    QObject receiver;
    QStringList seen;
    explicit Events(TaskExecutor* executor) {
        // The receiver serves as context object: the lambdas run in its thread, and the
        // connections end with it.
        QObject::connect(executor, &TaskExecutor::started, &receiver,
                         [this](int n) { seen << QStringLiteral("started %1").arg(n); });
        QObject::connect(executor, &TaskExecutor::taskExecuted, &receiver,
                         [this] { seen << "task"; });
        QObject::connect(executor, &TaskExecutor::finished, &receiver,
                         [this] { seen << "finished"; });
    }
    // Delivers queued signals until `count` finished() have arrived.
    bool waitForFinished(int count) {
        // qWaitFor processes events while it waits, which is what delivers the queued signals; a
        // plain block would run into the 5000 ms limit.
        return QTest::qWaitFor([&] { return seen.count("finished") >= count; }, 5000);
    }
};

QSharedPointer<TaskExecutor> makeExecutor() {
    return QSharedPointer<TaskExecutor>(new TaskExecutor);
}

}  // namespace

TEST(TaskExecutor, RunsTheListInOrderOnThePool) {
    struct Case {
        QStringList names;
        QStringList emitted;
    };
    const Case cases[] = {
        {{}, {"started 0", "finished"}},
        {{"a", "b", "c"}, {"started 3", "task", "task", "task", "finished"}},
    };
    for (const Case& c : cases) {
        Log log;
        auto executor = makeExecutor();
        Events events(executor.data());
        executor->execute(tasks(log, c.names), ExecutionPolicy::Background);
        ASSERT_TRUE(events.waitForFinished(1));
        EXPECT_EQ(events.seen, c.emitted);
        EXPECT_EQ(log.ran, c.names);
        if (!c.names.isEmpty()) {
            EXPECT_NE(log.thread, QThread::currentThread());
        }
    }
}

// Cancelling before the first job still affects the second. Each job reports its full count and
// its end, but runs no task.
TEST(TaskExecutor, CancelIsSticky) {
    Log log;
    auto executor = makeExecutor();
    Events events(executor.data());
    executor->cancel();
    executor->execute(tasks(log, {"a", "b"}), ExecutionPolicy::Background);
    ASSERT_TRUE(events.waitForFinished(1));
    executor->execute(tasks(log, {"c"}), ExecutionPolicy::Background);
    ASSERT_TRUE(events.waitForFinished(2));
    EXPECT_EQ(events.seen, QStringList({"started 2", "finished", "started 1", "finished"}));
    EXPECT_TRUE(log.ran.isEmpty());
}

TEST(TaskExecutor, UnknownPolicyDoesNothing) {
    Log log;
    auto executor = makeExecutor();
    Events events(executor.data());
    executor->execute(tasks(log, {"a"}), static_cast<ExecutionPolicy>(1));
    // Silence proves something only once the pool is idle and the queued signals have been
    // delivered, in this order.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.seen.isEmpty());
    EXPECT_TRUE(log.ran.isEmpty());
}

// With "boom" second of three, "a" runs and is reported, "c" is not reached, and finished() does
// not come.
TEST(TaskExecutor, AThrowingTaskEndsItsJobWithoutFinished) {
    Log log;
    auto executor = makeExecutor();
    Events events(executor.data());
    executor->execute(tasks(log, {"a", "boom", "c"}, "boom"), ExecutionPolicy::Background);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(events.seen, QStringList({"started 3", "task"}));
    EXPECT_EQ(log.ran, QStringList({"a"}));
}

TEST(TaskExecutor, JobsKeepTheExecutorAlive) {
    // The owner lets go while the job is still queued behind a blocking one.
    Log log;
    QMutex gate;
    gate.lock();
    // One blocker for each pool thread leaves none free for the executor's job.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        QThreadPool::globalInstance()->start(QRunnable::create([&gate] {
            // Each blocker takes and frees the gate itself, as a QMutex must be unlocked by the
            // thread that locked it.
            gate.lock();
            gate.unlock();
        }));
    QPointer<TaskExecutor> watched;
    {
        auto executor = makeExecutor();
        watched = executor.data();
        executor->execute(tasks(log, {"a"}), ExecutionPolicy::Background);
    }
    // The only local owner is gone and the job cannot have started, so the queued job itself must
    // hold the executor.
    EXPECT_FALSE(watched.isNull());
    gate.unlock();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(log.ran, QStringList({"a"}));
}
