// The undo framework of the documents: an Undoable announces commands, a StackManager pushes
// them onto its QUndoStack, and a BaseCommand swaps whole states of its target. Commands of one
// id and a non-zero push option merge while each follows the previous within 700 ms.
#ifndef KESTRUM_UNDO_H
#define KESTRUM_UNDO_H

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QUndoCommand>
#include <QUndoStack>
#include <functional>

#include "PushOption.h"

// Milliseconds since the epoch for command time stamps; tests replace the source.
namespace UndoClock {
using Source = std::function<qint64()>;
qint64 now();
// An empty source restores the system clock.
void setSource(Source source);
}  // namespace UndoClock

// The first four bytes of MD5 of the UTF-8 text, read as a big-endian signed integer.
int commandIdNumber(const QString& commandId);

class Undoable : public QObject {
    Q_OBJECT
public:
    explicit Undoable(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void stateChanged(QUndoCommand* cmd, PushOption opt);
};

template <typename State>
class UndoState {
public:
    virtual void setState(QSharedPointer<State> state, QString cmdId, PushOption opt) = 0;
};

// Gap from one change to the next below which mergeable commands become one step.
constexpr qint64 kMergeWindowMs = 701;

template <typename State>
class BaseCommand : public QUndoCommand {
public:
    BaseCommand(const QString& cmdId, PushOption opt, UndoState<State>* target,
                QSharedPointer<State> newState, QSharedPointer<State> oldState)
        : m_cmdId(cmdId),
          m_skipFirstRedo(true),
          m_option(opt),
          m_timestamp(UndoClock::now()),
          m_target(target),
          m_newState(newState),
          m_oldState(oldState) {}
    ~BaseCommand() override = default;

    void undo() override { m_target->setState(m_oldState, QString(), NoPush); }
    void redo() override {
        // The state was applied by the change that made the command.
        if (m_skipFirstRedo) {
            m_skipFirstRedo = false;
            return;
        }
        m_target->setState(m_newState, QString(), NoPush);
    }
    int id() const override { return commandIdNumber(m_cmdId); }
    bool mergeWith(const QUndoCommand* other) override {
        auto* next = dynamic_cast<const BaseCommand*>(other);
        // Moves merge into the move or the gesture start before them, never into another step.
        if (!next || m_option == PushNew || next->m_option != PushMergeable) return false;
        if (next->m_timestamp - m_timestamp >= kMergeWindowMs) return false;
        m_timestamp = next->m_timestamp;
        m_newState = next->m_newState;
        return true;
    }

    qint64 timestamp() const { return m_timestamp; }
    QSharedPointer<State> newState() const { return m_newState; }
    QSharedPointer<State> oldState() const { return m_oldState; }

private:
    QString m_cmdId;
    bool m_skipFirstRedo;
    PushOption m_option;
    qint64 m_timestamp;
    UndoState<State>* m_target;
    QSharedPointer<State> m_newState;
    QSharedPointer<State> m_oldState;
};

class StackManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kUndoLimit = 99;

    explicit StackManager(Undoable* undoable);
    QUndoStack* undoStack() const { return m_undoStack; }

private:
    QUndoStack* m_undoStack;
};

#endif
