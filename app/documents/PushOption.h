// How a state change is recorded on the undo stack.
#ifndef KESTRUM_PUSHOPTION_H
#define KESTRUM_PUSHOPTION_H

#include <QMetaType>

enum PushOption {
    PushNew = 0,           // push a command that never merges
    PushMergeable = 1,     // push a command that may merge with the previous one (control moves)
    NoPush = 2,            // undo, redo and programmatic changes
    PushGestureStart = 3,  // the first change of a drag: a new command the drag's moves merge into
};

Q_DECLARE_METATYPE(PushOption)

#endif
