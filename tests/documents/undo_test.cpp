/*
 * Drives undo commands through a minimal document and checks the QUndoStack: how many commands it
 * holds and which value undo and redo bring back. A change enters through setState, which emits a
 * command with the new and the previous state and then makes the new state current; undo and redo
 * come back through setState too. Whether two changes merge depends on their options, their ids
 * and the time between them, which FakeClock controls.
 */
#include "Undo.h"

#include <gtest/gtest.h>

#include <QUndoStack>
#include <cstdint>

#include "documents_support.h"

namespace {

struct Value {
    int v;
};
using SharedValue = QSharedPointer<Value>;

// A minimal undoable document: changes go through setState like an image's.
class Document : public Undoable, public UndoState<Value> {
public:
    Document() : stack(new StackManager(this)) {}
    void setState(SharedValue state, QString cmdId, PushOption opt) override {
        // The command must be built before current is overwritten below, because current is the
        // state that undo returns to.
        if (opt != NoPush)
            emit stateChanged(new BaseCommand<Value>(cmdId, opt, this, state, current), opt);
        current = state;
        // Counts undo and redo as well as changes, which shows whether a push applied its state
        // twice.
        ++setCalls;
    }
    void change(int v, const QString& id, PushOption opt) {
        setState(SharedValue(new Value{v}), id, opt);
    }
    QUndoStack* undoStack() const { return stack->undoStack(); }

    SharedValue current{new Value{0}};
    StackManager* stack;
    int setCalls = 0;
};

struct FakeClock {
    FakeClock() {
        // The source captures this object, so the destructor has to remove it before the object is
        // gone.
        UndoClock::setSource([this] { return now; });
    }
    ~FakeClock() { UndoClock::setSource(nullptr); }
    qint64 now = 1000000;
};

TEST(Undo, CommandIdIsTheBigEndianHeadOfTheMd5) {
    // MD5("uber") = 92553f81..., MD5("settings") = 2e5d8aa3...
    EXPECT_EQ(commandIdNumber("uber"), static_cast<int32_t>(0x92553f81u));
    // The first four digest bytes, most significant first. This value is below 2^31 and stays
    // positive; the one above exceeds it and becomes negative as an int32_t, hence its cast.
    EXPECT_EQ(commandIdNumber("settings"), 0x2e5d8aa3);
}

TEST(Undo, MergeTimelineAroundTheWindow) {
    struct Case {
        PushOption first, second;
        // Milliseconds on the fake clock between the two changes.
        qint64 gap;
        int commands;
    };
    // A change merges only if it is PushMergeable itself, follows a PushMergeable or
    // PushGestureStart change, and comes at most 700 ms later. NoPush adds no command but still
    // sets the value.
    const Case cases[] = {
        {PushMergeable, PushMergeable, 500, 1},
        {PushMergeable, PushMergeable, 700, 1},
        {PushMergeable, PushMergeable, 701, 2},
        {PushNew, PushMergeable, 100, 2},
        {PushMergeable, PushNew, 100, 2},
        {PushNew, PushNew, 0, 2},
        {PushMergeable, NoPush, 100, 1},
        // A drag's first change starts a step of its own; its moves merge into it.
        {PushGestureStart, PushMergeable, 100, 1},
        {PushMergeable, PushGestureStart, 100, 2},
        {PushNew, PushGestureStart, 100, 2},
        {PushGestureStart, PushGestureStart, 100, 2},
        {PushGestureStart, PushMergeable, 701, 2},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        Document doc;
        doc.change(1, "settings", c.first);
        clock.now += c.gap;
        doc.change(2, "settings", c.second);
        EXPECT_EQ(doc.undoStack()->count(), c.commands)
            << "options " << c.first << "," << c.second << " gap " << c.gap;
        EXPECT_EQ(doc.current->v, 2);
    }
}

TEST(Undo, DifferentIdsNeverMerge) {
    FakeClock clock;
    Document doc;
    doc.change(1, "settings", PushMergeable);
    doc.change(2, "uber", PushMergeable);
    EXPECT_EQ(doc.undoStack()->count(), 2);
}

TEST(Undo, ALongDragStaysOneStepAndUndoRestoresItsStart) {
    FakeClock clock;
    Document doc;
    for (int i = 1; i <= 10; ++i) {
        doc.change(i, "settings", PushMergeable);
        clock.now += 600;  // 6 s in total, never 701 ms between two changes
    }
    // The window runs from the previous change, not from the first: the first and the tenth are
    // 5400 ms apart and still share one step.
    ASSERT_EQ(doc.undoStack()->count(), 1);
    doc.undoStack()->undo();
    // The merged command keeps the old state of its first change, 0, and the new state of its
    // last, 10.
    EXPECT_EQ(doc.current->v, 0);
    doc.undoStack()->redo();
    EXPECT_EQ(doc.current->v, 10);
}

TEST(Undo, PushDoesNotReapplyAndRedoAfterUndoDoes) {
    Document doc;
    doc.change(5, "settings", PushNew);
    EXPECT_EQ(doc.setCalls, 1) << "the push's redo must not set the state again";
    doc.undoStack()->undo();
    EXPECT_EQ(doc.current->v, 0);
    doc.undoStack()->redo();
    EXPECT_EQ(doc.current->v, 5);
    // One call for the change, one for the undo and one for the redo.
    EXPECT_EQ(doc.setCalls, 3);
}

TEST(Undo, OnlyTheLast99CommandsCanBeUndone) {
    Document doc;
    for (int i = 1; i <= 100; ++i) doc.change(i, "settings", PushNew);
    EXPECT_EQ(doc.undoStack()->count(), 99);
    while (doc.undoStack()->canUndo()) doc.undoStack()->undo();
    // The 100th push drops the oldest command, the one from 0 to 1, so undoing everything ends at
    // 1.
    EXPECT_EQ(doc.current->v, 1);
}

}  // namespace
