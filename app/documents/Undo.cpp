/*
 * Supplies the time stamps and numeric ids by which undo commands are merged, and wires an
 * Undoable's announced commands to a stack of limited depth.
 */
#include "Undo.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace UndoClock {
namespace {
Source& source() {
    static Source s;
    return s;
}
}  // namespace

qint64 now() {
    const Source& s = source();
    return s ? s() : QDateTime::currentMSecsSinceEpoch();
}

void setSource(Source s) {
    source() = std::move(s);
}
}  // namespace UndoClock

int commandIdNumber(const QString& commandId) {
    const QByteArray digest = QCryptographicHash::hash(commandId.toUtf8(), QCryptographicHash::Md5);
    const auto* b = reinterpret_cast<const unsigned char*>(digest.constData());
    // Bytes 00 00 01 02 give 258; a first byte of 80 or more gives a negative id.
    const quint32 value =
        (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
    return static_cast<int>(value);
}

StackManager::StackManager(Undoable* undoable)
    : QObject(undoable), m_undoStack(new QUndoStack(undoable)) {
    // QUndoStack accepts a limit only while it is empty, so this precedes any push.
    m_undoStack->setUndoLimit(kUndoLimit);
    connect(undoable, &Undoable::stateChanged, this, [this](QUndoCommand* cmd, PushOption opt) {
        if (opt != NoPush) m_undoStack->push(cmd);
    });
}
