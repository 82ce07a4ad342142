// GlobalOperationsManager: the stack of modal operations that the application-wide accept and
// cancel keys act on. The top operation receives accept and cancel; an operation covered by a
// new one is suspended, and resumed when it becomes the top again.
#ifndef KESTRUM_GLOBALOPERATIONSMANAGER_H
#define KESTRUM_GLOBALOPERATIONSMANAGER_H

#include <QList>
#include <QObject>
#include <functional>

class GlobalOperationsManager : public QObject {
    Q_OBJECT
public:
    // Owned by whoever pushes it, and kept alive while on the stack; all four must be set.
    struct GlobalOperation {
        std::function<void()> accept;
        std::function<void()> cancel;
        std::function<void()> suspend;
        std::function<void()> resume;
    };

    explicit GlobalOperationsManager(QObject* parent = nullptr);

    // Suspends the current top (before the new one is on the stack), then pushes.
    void addOperation(GlobalOperation* operation);
    // Removes the lowest entry equal to the pointer; the new top resumes only when the removed
    // entry was the top.
    void removeOperation(GlobalOperation* operation);
    // Run the top operation's accept or cancel; the operation stays on the stack.
    void accept();
    void cancel();

    int count() const { return m_operations.size(); }
    GlobalOperation* top() const { return m_operations.isEmpty() ? nullptr : m_operations.last(); }

private:
    QList<GlobalOperation*> m_operations;
};

#endif
