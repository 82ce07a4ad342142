// Small future helpers for continuation chains on the GUI thread: a completion handle finished
// or cancelled by hand, continuations with a finished and a cancelled branch, an all-settled
// wait and an already-finished future. A cancelled future counts as finished.
#ifndef KESTRUM_FUTURES_H
#define KESTRUM_FUTURES_H

#include <QFuture>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <utility>

namespace Futures {

// A started future that its owner finishes or cancels. Copies share the future; the first
// finish or cancel wins, later ones do nothing.
class CompletionHandle {
public:
    CompletionHandle();

    QFuture<void> future() const;
    void finish();
    void cancel();
    bool isDone() const;

private:
    std::shared_ptr<QFutureInterface<void>> m_interface;
};

QFuture<void> finished();
QFuture<void> cancelled();

// Calls onFinished(future) or onCancelled() on the context's thread once the future has
// finished. Nothing is called when the context is destroyed first.
template <typename T, typename OnFinished, typename OnCancelled>
void onSettled(const QFuture<T>& future, QObject* context, OnFinished onFinished,
               OnCancelled onCancelled) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, onFinished = std::move(onFinished),
                      onCancelled = std::move(onCancelled)]() mutable {
                         QFuture<T> settled = watcher->future();
                         watcher->deleteLater();
                         if (settled.isCanceled())
                             onCancelled();
                         else
                             onFinished(settled);
                     });
    watcher->setFuture(future);
}

// Finishes once every future has finished: cancelled when any of them was, normally otherwise.
// An empty list gives a finished future.
QFuture<void> whenAllSettled(const QList<QFuture<void>>& futures, QObject* context);

// Finishes normally once the future has finished, however it ended.
QFuture<void> afterSettled(const QFuture<void>& future, QObject* context);

// The future's state passed on to the handle: finished or cancelled alike.
void forward(const QFuture<void>& future, QObject* context, CompletionHandle handle);

}  // namespace Futures

#endif
