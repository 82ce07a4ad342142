/*
 * Builds hand-finished futures and combines existing ones through onSettled. The waiting functions
 * return a handle's future at once and end it later from callbacks on the context's thread, so if
 * the context is destroyed first, that future stays unfinished.
 */
#include "Futures.h"

namespace Futures {

CompletionHandle::CompletionHandle() : m_interface(std::make_shared<QFutureInterface<void>>()) {
    m_interface->reportStarted();
}

QFuture<void> CompletionHandle::future() const {
    return m_interface->future();
}

void CompletionHandle::finish() {
    if (!m_interface->isFinished()) m_interface->reportFinished();
}

void CompletionHandle::cancel() {
    if (m_interface->isFinished()) return;
    // Cancelling alone does not finish a future: watchers wait for reportFinished, and the
    // cancelled state must be set by then for them to take the cancelled branch.
    m_interface->reportCanceled();
    m_interface->reportFinished();
}

bool CompletionHandle::isDone() const {
    return m_interface->isFinished();
}

QFuture<void> finished() {
    CompletionHandle handle;
    handle.finish();
    return handle.future();
}

QFuture<void> cancelled() {
    CompletionHandle handle;
    handle.cancel();
    return handle.future();
}

QFuture<void> whenAllSettled(const QList<QFuture<void>>& futures, QObject* context) {
    // With no futures no callback would ever count down, and the result would never finish.
    if (futures.isEmpty()) return finished();
    struct Pending {
        int remaining;
        bool anyCancelled = false;
        CompletionHandle handle;
    };
    // Shared by all the callbacks, which keep it alive; the plain counter needs no lock because
    // they run on one thread.
    auto pending = std::make_shared<Pending>();
    pending->remaining = futures.size();
    auto settle = [pending](bool wasCancelled) {
        pending->anyCancelled = pending->anyCancelled || wasCancelled;
        // Of three futures with the second cancelled, the count goes 2, 1, 0 and the flag stays
        // set, so the handle is cancelled only after the third.
        if (--pending->remaining > 0) return;
        if (pending->anyCancelled)
            pending->handle.cancel();
        else
            pending->handle.finish();
    };
    for (const QFuture<void>& future : futures)
        onSettled(
            future, context, [settle](const QFuture<void>&) { settle(false); },
            [settle]() { settle(true); });
    return pending->handle.future();
}

QFuture<void> afterSettled(const QFuture<void>& future, QObject* context) {
    CompletionHandle handle;
    // Both branches finish the handle, which hides a cancellation from whoever waits.
    onSettled(
        future, context, [handle](const QFuture<void>&) mutable { handle.finish(); },
        [handle]() mutable { handle.finish(); });
    return handle.future();
}

void forward(const QFuture<void>& future, QObject* context, CompletionHandle handle) {
    onSettled(
        future, context, [handle](const QFuture<void>&) mutable { handle.finish(); },
        [handle]() mutable { handle.cancel(); });
}

}  // namespace Futures
