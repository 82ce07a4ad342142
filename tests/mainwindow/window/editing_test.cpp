// Panel edits become undoable changes of the current image: moving changes merge into one undo
// step, a release is a step of its own, and the graduated filters store the whole stack.
#include <QTest>
#include <QUndoStack>

#include "OpenFileManager.h"
#include "ParameterPanel.h"
#include "Preset.h"
#include "QLMVParams.h"
#include "Undo.h"
#include "window_support.h"

namespace {

// A parameter panel that writes its one value into the contrast of layer 0, or, placed as the
// graduated filters are, the finishing exposure of layer 3.
class FakePanel : public ParameterPanel {
    Q_OBJECT
public:
    explicit FakePanel(const QString& name) {
        setObjectName(name);
        PanelPlace place;
        if (name == QLatin1String("graduatedFilterWidget")) place.layers = PanelPlace::WholeStack;
        setPlace(place);
    }
    void fillParams(QLMVParams* stack) override {
        if (place().layers == PanelPlace::WholeStack)
            stack->params[3].iFinishExposure = value;
        else
            stack->params[0].contrast = value;
    }
    void readParams(const QLMVParams* stack) override { read = stack->params[0].contrast; }
    void move(int to, bool moving) {
        value = to;
        emit changed(moving);
    }
    int value = 0;
    int read = -1;
};

// The undo steps' clock, moved on by hand.
struct FakeClock {
    FakeClock() {
        UndoClock::setSource([this] { return now; });
    }
    ~FakeClock() { UndoClock::setSource(nullptr); }
    qint64 now = 1000000;
};

}  // namespace

TEST_F(WindowTest, MovingEditsMergeIntoOneUndoStepAndTheReleaseIsItsOwn) {
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "edit.jpg")});
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    FakePanel tone(QStringLiteral("toneWidget"));
    QObject::connect(&tone, &ParameterPanel::changed, window,
                     qOverload<bool>(&MainWindow::on_settingsChanged));
    QUndoStack* stack = image->undoStack();
    const int before = stack->count();
    FakeClock clock;
    for (int v = 10; v <= 50; v += 10) {
        tone.move(v, true);
        clock.now += 50;
    }
    EXPECT_EQ(stack->count(), before + 1);
    EXPECT_EQ(image->preset()->params(0)->contrast, 50);
    tone.move(55, false);
    EXPECT_EQ(stack->count(), before + 2);
    // A pause longer than the merge window starts a new step even while moving.
    clock.now += kMergeWindowMs + 99;
    tone.move(60, true);
    tone.move(65, true);
    clock.now += kMergeWindowMs + 99;
    tone.move(70, true);
    EXPECT_EQ(stack->count(), before + 4);
    stack->undo();
    EXPECT_EQ(image->preset()->params(0)->contrast, 65);
}

TEST_F(WindowTest, GraduatedFilterEditsStoreTheWholeStackAndOthersLayerZero) {
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "gf.jpg")});
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    FakePanel filter(QStringLiteral("graduatedFilterWidget"));
    QObject::connect(&filter, &ParameterPanel::changed, window,
                     qOverload<bool>(&MainWindow::on_settingsChanged));
    filter.move(-30, false);
    EXPECT_EQ(image->preset()->params(3)->iFinishExposure, -30);
    FakePanel tone(QStringLiteral("toneWidget"));
    QObject::connect(&tone, &ParameterPanel::changed, window,
                     qOverload<bool>(&MainWindow::on_settingsChanged));
    tone.move(-45, false);
    // A layer-0 edit leaves the other layers as they were.
    EXPECT_EQ(image->preset()->params(0)->contrast, -45);
    EXPECT_EQ(image->preset()->params(3)->iFinishExposure, -30);
    // A change from an object that is no parameter panel is ignored.
    QObject plain;
    const int steps = image->undoStack()->count();
    QObject::connect(&plain, &QObject::objectNameChanged, window,
                     [window] { window->on_settingsChanged(false); });
    plain.setObjectName(QStringLiteral("toneWidget"));
    EXPECT_EQ(image->undoStack()->count(), steps);
}

#include "editing_test.moc"
