/*
 * Drives a SerialWorkQueue from the test thread and checks order, cancellation and shutdown
 * through what the queued lambdas record. The lambdas capture locals by reference, so each test
 * waits for the queue, or destroys it, before it reads the results. Where a test must look at an
 * operation that is still running, a Gate holds the worker inside it: waitEntered returns once the
 * operation has arrived, and release lets it go on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "../support/poll_until.h"
#include "SerialWorkQueue.h"

namespace {

// A gate the test opens to let a running operation go on.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    // The flags are set under the mutex and not reset, so a Gate serves one stop. They also keep a
    // notify that comes before the matching wait from being lost.
    bool entered = false;
    void wait() {
        std::unique_lock<std::mutex> lock(m);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [this] { return open; });
    }
    void waitEntered() {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return entered; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

}  // namespace

TEST(SerialWorkQueue, RunsOperationsInOrderOnOneWorkerThread) {
    SerialWorkQueue queue;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::atomic<int> running{0}, maxRunning{0};
    for (int i = 0; i < 20; ++i)
        queue.addOperation([&, i](const SerialWorkQueue::Operation&) {
            const int now = ++running;
            maxRunning = std::max(maxRunning.load(), now);
            // No lock guards the two vectors: the pushes rely on the queue running one operation
            // at a time, and the checks below on the wait.
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            EXPECT_EQ(SerialWorkQueue::current(), &queue);
            --running;
        });
    queue.waitUntilAllOperationsAreFinished();
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
    for (auto id : threads) EXPECT_EQ(id, threads[0]);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_EQ(maxRunning.load(), 1);
    EXPECT_EQ(queue.operationCount(), 0u);
    EXPECT_EQ(SerialWorkQueue::current(), nullptr);
}

TEST(SerialWorkQueue, CancelDropsQueuedOperationsAndFlagsTheRunningOne) {
    SerialWorkQueue queue;
    Gate gate;
    std::atomic<bool> sawCancel{false}, laterRan{false};
    auto first = queue.addOperation([&](const SerialWorkQueue::Operation& op) {
        gate.wait();
        sawCancel = op.isCancelled();
    });
    auto second = queue.addOperation([&](const SerialWorkQueue::Operation&) { laterRan = true; });
    // Without this the worker might not have started yet, and currentOperation could not be relied
    // on to be the first. The running operation still counts: one in the gate plus one queued
    // gives 2.
    gate.waitEntered();
    EXPECT_EQ(queue.operationCount(), 2u);
    EXPECT_EQ(queue.currentOperation(), first);
    queue.cancelAllOperations();
    EXPECT_TRUE(first->isCancelled());
    EXPECT_TRUE(second->isCancelled());
    gate.release();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(laterRan);

    // The queue keeps working after a cancel.
    std::atomic<bool> ran{false};
    queue.addOperation([&](const SerialWorkQueue::Operation& op) { ran = !op.isCancelled(); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(ran);
}

TEST(SerialWorkQueue, WaitFromInsideAnOperationDoesNotBlockAndDestructionDrains) {
    std::atomic<int> done{0};
    Gate gate;
    // Declared outside the block, like the gate, so that it outlives the queue: it has to act
    // while the destructor is blocked.
    std::thread opener;
    std::atomic<const SerialWorkQueue::Operation*> running{nullptr};
    {
        SerialWorkQueue queue;
        queue.addOperation([&](const SerialWorkQueue::Operation&) {
            queue.waitUntilAllOperationsAreFinished();  // its own queue: returns at once
            ++done;
        });
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(done.load(), 1);
        queue.addOperation([&](const SerialWorkQueue::Operation& op) {
            running = &op;
            gate.wait();
            if (op.isCancelled()) ++done;
        });
        // Adds 100 if it ever runs, so a wrong result shows its cause: 1 + 1 = 2 is expected, 102
        // means the queued operation was not dropped.
        queue.addOperation([&](const SerialWorkQueue::Operation&) { done += 100; });
        gate.waitEntered();
        // Opens once the destructor has cancelled the running operation.
        opener = std::thread([&] {
            EXPECT_TRUE(test_support::pollUntil([&] { return running.load()->isCancelled(); }));
            gate.release();
        });
        // The destructor cancels the queued operation and waits for the running one.
    }
    opener.join();
    EXPECT_EQ(done.load(), 2);
}
