// A serial work queue: one worker thread runs the queued operations one at a time, in order.
// Queued operations can be cancelled (they never run); the running one sees its cancelled flag
// and stops at its own next check. Waiting returns once the queue is empty and idle.
#ifndef KESTRUM_SERIALWORKQUEUE_H
#define KESTRUM_SERIALWORKQUEUE_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class SerialWorkQueue {
public:
    class Operation {
    public:
        bool isCancelled() const { return m_cancelled.load(); }
        void cancel() { m_cancelled.store(true); }

    private:
        std::atomic<bool> m_cancelled{false};
    };
    using Task = std::function<void(const Operation&)>;

    SerialWorkQueue();
    // Cancels what is queued, waits for the running operation, stops the worker. Never called
    // from the queue's own operations.
    ~SerialWorkQueue();
    SerialWorkQueue(const SerialWorkQueue&) = delete;
    SerialWorkQueue& operator=(const SerialWorkQueue&) = delete;

    std::shared_ptr<Operation> addOperation(Task task);
    // Drops every queued operation and sets the cancelled flag of the running one.
    void cancelAllOperations();
    // Blocks until nothing is queued or running. Called from the queue's own worker it returns
    // at once (the running operation cannot wait for itself).
    void waitUntilAllOperationsAreFinished();
    // Queued plus running operations.
    size_t operationCount() const;
    // The running operation, or null.
    std::shared_ptr<Operation> currentOperation() const;
    // The queue whose worker runs the calling thread, or null.
    static SerialWorkQueue* current();

private:
    struct Item {
        std::shared_ptr<Operation> op;
        Task task;
    };
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Item> m_items;
    std::shared_ptr<Operation> m_running;
    bool m_stop = false;
    std::thread m_worker;
};

#endif
