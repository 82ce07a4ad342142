/*
 * Runs tasks on one worker thread that takes items from the front of a mutex-guarded deque. The
 * mutex is released while a task runs, so a task may itself add or cancel operations. Waiters
 * sleep on a second condition variable, signalled once the deque is empty.
 */
#include "SerialWorkQueue.h"

namespace {
thread_local SerialWorkQueue* t_currentQueue = nullptr;
}

// The worker uses the other members at once, so m_worker has to stay the last one declared.
SerialWorkQueue::SerialWorkQueue() : m_worker([this] { run(); }) {}

SerialWorkQueue::~SerialWorkQueue() {
    cancelAllOperations();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

std::shared_ptr<SerialWorkQueue::Operation> SerialWorkQueue::addOperation(Task task) {
    auto op = std::make_shared<Operation>();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(Item{op, std::move(task)});
    }
    m_wake.notify_one();
    return op;
}

void SerialWorkQueue::cancelAllOperations() {
    std::deque<Item> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Item& item : m_items) item.op->cancel();
        dropped.swap(m_items);
        if (m_running) m_running->cancel();
        // With nothing running, the worker has no task to finish and would not signal, so waiters
        // are woken here.
        if (!m_running) m_idle.notify_all();
    }
    // The dropped tasks are destroyed outside the lock: their captures may be large.
}

void SerialWorkQueue::waitUntilAllOperationsAreFinished() {
    if (t_currentQueue == this) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_items.empty() && !m_running; });
}

size_t SerialWorkQueue::operationCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_items.size() + (m_running ? 1 : 0);
}

std::shared_ptr<SerialWorkQueue::Operation> SerialWorkQueue::currentOperation() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

SerialWorkQueue* SerialWorkQueue::current() {
    return t_currentQueue;
}

void SerialWorkQueue::run() {
    t_currentQueue = this;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_items.empty(); });
        if (m_items.empty()) {
            if (m_stop) break;
            continue;
        }
        Item item = std::move(m_items.front());
        m_items.pop_front();
        m_running = item.op;
        lock.unlock();
        // A cancel that comes after the item left the deque reaches it through m_running and is
        // still seen here.
        if (!item.op->isCancelled()) item.task(*item.op);
        // Frees the captures before the queue can count as idle, and without the mutex, since
        // their destructors may call back into it.
        item.task = nullptr;
        lock.lock();
        m_running.reset();
        if (m_items.empty()) m_idle.notify_all();
    }
    t_currentQueue = nullptr;
}
