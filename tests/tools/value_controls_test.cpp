// Value controls: moving flags, silent setters, click-to-position, defaults, the strength row
// and the wheel and space-bar filters.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "SliderWrapper.h"
#include "SpaceBarFilter.h"
#include "SpinBoxWrapper.h"
#include "StrengthWidget.h"
#include "WheelEventFilter.h"

namespace {

// One emission of a valueChanged(value, moving) signal. The flag is false for a finished change
// and true for a step within a running one.
struct Report {
    int value;
    bool moving;
    bool operator==(const Report& o) const { return value == o.value && moving == o.moving; }
};

// GoogleTest finds this operator through the type's namespace and prints readable reports when a
// comparison fails; without it, it would print raw bytes.
std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << "(" << r.value << ", " << (r.moving ? "moving" : "done") << ")";
}

// Keeps the order of emission, which the tests rely on when they look at the first report. The spy
// must watch a signal with two arguments, as both are read from every entry.
template <typename Control>
std::vector<Report> reports(const QSignalSpy& spy) {
    std::vector<Report> list;
    for (const QList<QVariant>& args : spy)
        list.push_back({args.at(0).toInt(), args.at(1).toBool()});
    return list;
}

// Gives a shown slider at value 50 whose default width has one pixel for each value from 0 to 200.
// Spies are attached by the tests afterwards, so nothing from this setup is counted.
std::unique_ptr<SliderWrapper> slider(int width = 201) {
    auto s = std::make_unique<SliderWrapper>();
    s->setOrientation(Qt::Horizontal);
    s->setRange(0, 200);
    s->setValue(50);
    s->resize(width, 24);
    s->show();
    // An ASSERT macro returns without a value and would not compile in a function that returns a
    // pointer, so this is an EXPECT.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(s.get()));
    return s;
}

// Runs the events that are pending now, which is needed before checking focus changes or signals
// that are delivered later.
void flush() {
    QCoreApplication::processEvents();
}

}  // namespace

TEST(SliderWrapper, SetValueIsSilentAndKeepsACallersBlocking) {
    auto s = slider();
    QSignalSpy moved(s.get(), qOverload<int, bool>(&SliderWrapper::valueChanged));
    s->setValue(120);
    EXPECT_EQ(s->value(), 120);
    EXPECT_EQ(moved.count(), 0);
    // The setter has to be silent without disturbing a block that the caller set earlier. If it
    // simply unblocked at its end, the caller's later changes would leak out as signals.
    s->blockSignals(true);
    s->setValue(10);
    EXPECT_TRUE(s->signalsBlocked());
    s->blockSignals(false);
}

TEST(SliderWrapper, AClickJumpsThereAndReportsAFinishedChangeEvenWhenEqual) {
    auto s = slider();
    QSignalSpy moved(s.get(), qOverload<int, bool>(&SliderWrapper::valueChanged));
    // The slider starts at 50, so a press at the left edge is a real jump to 0. It changes the
    // value but must stay unreported until it is clear whether a click or a drag follows.
    QTest::mousePress(s.get(), Qt::LeftButton, Qt::NoModifier, QPoint(0, 12));
    EXPECT_EQ(s->value(), 0) << "the handle jumps at the press";
    EXPECT_EQ(moved.count(), 0) << "and is reported with the gesture it starts";
    QTest::mouseRelease(s.get(), Qt::LeftButton, Qt::NoModifier, QPoint(0, 12));
    ASSERT_GE(moved.count(), 1);
    EXPECT_EQ(reports<SliderWrapper>(moved).front(), (Report{0, false}));
    EXPECT_EQ(s->value(), 0);
    EXPECT_TRUE(s->hasFocus());

    moved.clear();
    // The value is already 0 here, and a plain QAbstractSlider emits nothing for an unchanged
    // value. The wrapper still has to report the click, because listeners treat it as a user
    // action.
    QTest::mousePress(s.get(), Qt::LeftButton, Qt::NoModifier, QPoint(0, 12));
    QTest::mouseRelease(s.get(), Qt::LeftButton, Qt::NoModifier, QPoint(0, 12));
    ASSERT_GE(moved.count(), 1);
    EXPECT_EQ(reports<SliderWrapper>(moved).front(), (Report{0, false})) << "also when unchanged";

    moved.clear();
    QTest::mouseClick(s.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 12));
    ASSERT_GE(moved.count(), 1);
    // The handle's geometry comes from the widget style, so the value under a pixel may be off by
    // one.
    EXPECT_NEAR(reports<SliderWrapper>(moved).front().value, 100, 1);
    EXPECT_FALSE(reports<SliderWrapper>(moved).front().moving);
}

TEST(SliderWrapper, ADragReportsMovingStepsAndStopsOnce) {
    auto s = slider();
    QSignalSpy moved(s.get(), qOverload<int, bool>(&SliderWrapper::valueChanged));
    QSignalSpy stopped(s.get(), &SliderWrapper::slidingStopped);
    QTest::mousePress(s.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 12));
    for (int x = 110; x <= 150; x += 10) {
        // The event is built by hand so that it states the left button as held. The button
        // argument itself is NoButton, since a move neither presses nor releases one.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 12), s->mapToGlobal(QPoint(x, 12)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(s.get(), &move);
    }
    QTest::mouseRelease(s.get(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 12));
    const std::vector<Report> list = reports<SliderWrapper>(moved);
    ASSERT_GE(list.size(), 2u);
    // The press's jump (to 100) is not a change of its own: the drag's first step carries it,
    // so a click and the drag that follows are one gesture.
    for (size_t i = 0; i < list.size(); ++i) EXPECT_TRUE(list[i].moving) << i;
    EXPECT_GT(list.front().value, 100);
    // The bound is looser than the last position of 150, which leaves room for the style's handle
    // geometry.
    EXPECT_GT(s->value(), 130);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_FALSE(s->isMoving());
}

TEST(SliderWrapper, WithoutTrackingADragIsOneFinishedChangeWhereItIsLetGo) {
    // Both directions are tried, so a mistake that shows only when dragging towards smaller values
    // is caught too.
    for (int dx : {40, -40}) {
        SCOPED_TRACE(dx);
        auto s = slider();
        s->setTracking(false);
        // A partner that echoes the value back silently, as the panels' spin boxes do.
        QObject::connect(s.get(), &QAbstractSlider::valueChanged, s.get(),
                         [&s](int v) { s->setValue(v); });
        QSignalSpy moved(s.get(), qOverload<int, bool>(&SliderWrapper::valueChanged));
        QSignalSpy stopped(s.get(), &SliderWrapper::slidingStopped);
        QTest::mousePress(s.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 12));
        // For dx = 40 the moves go to 110, 120, 130 and 140 and the loop ends at 150; for dx = -40
        // they go to 90, 80, 70 and 60 and it ends at 50. Comparing with != instead of < lets one
        // loop serve both signs.
        for (int x = 100 + dx / 4; x != 100 + dx + dx / 4; x += dx / 4) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 12), s->mapToGlobal(QPoint(x, 12)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(s.get(), &move);
        }
        // Without tracking, the value stays behind while the slider position follows the mouse.
        // The position is read before the release, because that is the value the release has to
        // commit.
        const int shown = s->sliderPosition();
        // Multiplying by dx removes the sign: with 40 this demands a position above 130, with -40
        // one below 70.
        EXPECT_GT((shown - 100) * dx, 30 * 40);
        QTest::mouseRelease(s.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100 + dx, 12));
        EXPECT_EQ(reports<SliderWrapper>(moved), (std::vector<Report>{{shown, false}}));
        EXPECT_EQ(s->value(), shown);
        EXPECT_EQ(stopped.count(), 1);
    }
}

TEST(SliderWrapper, DoubleClickRestoresTheDefault) {
    auto s = slider();
    QSignalSpy moved(s.get(), qOverload<int, bool>(&SliderWrapper::valueChanged));
    QSignalSpy doubled(s.get(), &SliderWrapper::sliderDoubleClicked);
    QTest::mouseDClick(s.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 12));
    EXPECT_EQ(doubled.count(), 1) << "no default: only the signal";
    s->setDefault(100.6);
    moved.clear();
    // The setter is silent, so the spy is still empty, and 30 differs from the default, which
    // makes the double click a real change.
    s->setValue(30);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(30, 12), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    // The double click is sent alone. QTest::mouseDClick would add ordinary presses and releases,
    // which move the slider and add reports of their own, and the count of one would fail.
    QCoreApplication::sendEvent(s.get(), &dbl);
    EXPECT_EQ(s->value(), 101) << "a floating default is rounded";
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(reports<SliderWrapper>(moved).front(), (Report{101, false}));
    EXPECT_EQ(doubled.count(), 2);
    moved.clear();
    // The value is already 101, so there is no change to report, but the double click itself is
    // still announced.
    QCoreApplication::sendEvent(s.get(), &dbl);
    EXPECT_EQ(moved.count(), 0) << "the default equals the value";
    EXPECT_EQ(doubled.count(), 3);
}

TEST(SliderWrapper, APressWhileDisabledIsAppliedOnEnabling) {
    auto s = slider();
    s->setEnabled(false);
    QSignalSpy moved(s.get(), qOverload<int, bool>(&SliderWrapper::valueChanged));
    QTest::mousePress(s.get(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 12));
    EXPECT_EQ(s->value(), 50) << "a disabled slider does not move";
    EXPECT_EQ(moved.count(), 0);
    // Enabling applies the position of the earlier press, so 50 becomes about 150 with a single
    // finished report. This is what lets one click both switch on a tool panel and set its slider.
    s->setEnabled(true);
    EXPECT_NEAR(s->value(), 150, 1);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_FALSE(reports<SliderWrapper>(moved).front().moving);
    moved.clear();
    // Another round of disabling and enabling must find no press left over; otherwise the slider
    // would jump back whenever its panel is switched on again.
    s->setEnabled(false);
    s->setEnabled(true);
    EXPECT_EQ(moved.count(), 0) << "the press is applied once";
}

TEST(SliderWrapper, FocusChangesAreAnnounced) {
    auto s = slider();
    // A second window takes the focus away. Focus moves between windows only once activation
    // events have run, hence the flush after each change.
    QLineEdit other;
    other.show();
    QSignalSpy active(s.get(), &SliderWrapper::becameActive);
    QSignalSpy inactive(s.get(), &SliderWrapper::becameInactive);
    s->activateWindow();
    s->setFocus();
    flush();
    other.activateWindow();
    other.setFocus();
    flush();
    // Only a minimum is asked for, since the window system may move the focus more than once.
    EXPECT_GE(active.count(), 1);
    EXPECT_GE(inactive.count(), 1);
}

TEST(SpinBoxWrapper, ATypedEditIsOneStepAndEchoesAreMoving) {
    SpinBoxWrapper spin;
    spin.setRange(0, 200);
    spin.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&spin));
    QSignalSpy moved(&spin, qOverload<int, bool>(&SpinBoxWrapper::valueChanged));
    spin.setValue(7);
    EXPECT_EQ(moved.count(), 0) << "silent";

    spin.activateWindow();
    spin.setFocus();
    flush();
    ASSERT_TRUE(spin.hasFocus());
    // Selecting the old 7 makes the typed digits replace it; otherwise they would be added to it.
    spin.selectAll();
    QTest::keyClicks(&spin, "25");
    const std::vector<Report> typed = reports<SpinBoxWrapper>(moved);
    // Each key changes the value: the first gives 2 and the second 25. Only the first is marked as
    // not moving, so a listener can treat the whole edit as one step.
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_EQ(typed[0], (Report{2, false})) << "the first change of an edit starts a step";
    EXPECT_EQ(typed[1], (Report{25, true}));
    QTest::keyClick(&spin, Qt::Key_Return);  // editing finished: the next edit starts anew
    moved.clear();
    QTest::keyClick(&spin, Qt::Key_Up);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(reports<SpinBoxWrapper>(moved).front(), (Report{26, false}));

    // The flag depends on the focus. While the box has it, the first change would count as the
    // start of a new edit; without it, a change is taken as an echo of a partner control.
    spin.clearFocus();
    flush();
    moved.clear();
    // The qualified call goes around the wrapper's own silent setter, so the signal is emitted.
    spin.QSpinBox::setValue(40);  // a partner's plain setter
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(reports<SpinBoxWrapper>(moved).front(), (Report{40, true}));
}

TEST(SpinBoxWrapper, AsAFilterItSelectsOnPressAndSwallowsTheWheel) {
    SpinBoxWrapper spin;
    spin.setRange(0, 200);
    spin.setValue(123);
    QLineEdit target;
    target.installEventFilter(&spin);
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // The wheel event is consumed for the target but left unaccepted, two separate answers that
    // both matter: the target does not react, and the event is not marked as handled.
    EXPECT_TRUE(spin.eventFilter(&target, &wheel));
    EXPECT_FALSE(wheel.isAccepted());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The press is passed on, so the target still handles it normally.
    EXPECT_FALSE(spin.eventFilter(&target, &press));
    QCoreApplication::processEvents();
    // This line edit is the spin box's own editor, not the target that was pressed. It is checked
    // after pending events have run, so the selection may be made later than the press.
    EXPECT_EQ(spin.findChild<QLineEdit*>()->selectedText(), QStringLiteral("123"));
}

TEST(DoubleSpinBoxWrapper, ReportsEveryChangeWhileUnfocusedAsMoving) {
    DoubleSpinBoxWrapper spin;
    QSignalSpy moved(&spin, qOverload<double, bool>(&DoubleSpinBoxWrapper::valueChanged));
    // The box is never shown and so has no focus, which is why even this direct call is reported
    // as moving.
    spin.setValue(2.5);
    ASSERT_EQ(moved.count(), 1) << "no silent setter of its own";
    EXPECT_DOUBLE_EQ(moved.first().at(0).toDouble(), 2.5);
    EXPECT_TRUE(moved.first().at(1).toBool());
}

TEST(StrengthWidget, BuildsItsFormAndSetsSilently) {
    StrengthWidget row;
    EXPECT_EQ(row.size(), QSize(312, 44));
    EXPECT_EQ(row.accessibleName(), QStringLiteral("strengthWidget"));
    EXPECT_EQ(row.slider()->objectName(), QStringLiteral("strengthSlider"));
    EXPECT_EQ(row.slider()->maximum(), 200);
    EXPECT_EQ(row.spinBox()->maximum(), 200);
    EXPECT_EQ(row.label(), QStringLiteral("Strength"));
    QSignalSpy moved(&row, &StrengthWidget::valueChanged);
    row.setValue(50);
    // The row delivers its reports in a later turn of the event loop, so without this the zero
    // count below would prove nothing.
    flush();
    EXPECT_EQ(row.value(), 50);
    EXPECT_EQ(row.spinBox()->value(), 50);
    EXPECT_EQ(moved.count(), 0);
}

TEST(StrengthWidget, BothMembersReportAndAClickComesFirstAsFinished) {
    StrengthWidget row;
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    // Starts away from the middle of the range, so the click in the centre is a real change for
    // both members. The spies come afterwards.
    row.setValue(20);
    QSignalSpy moved(&row, &StrengthWidget::valueChanged);
    QSignalSpy reset(&row, &StrengthWidget::strengthReset);
    SliderWrapper* slider = row.slider();
    const int x = slider->width() / 2;
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, 12));
    EXPECT_EQ(moved.count(), 0) << "delivered in a later turn of the event loop";
    flush();
    const std::vector<Report> list = reports<StrengthWidget>(moved);
    ASSERT_GE(list.size(), 2u);
    EXPECT_FALSE(list[0].moving) << "the slider's jump";
    EXPECT_TRUE(list[1].moving) << "the spin box's echo";
    EXPECT_EQ(list[0].value, list[1].value);
    EXPECT_EQ(row.spinBox()->value(), row.value());

    QTest::mouseDClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, 12));
    // Unlike valueChanged, the reset is expected at once, without another turn of the event loop.
    EXPECT_EQ(reset.count(), 1);
}

TEST(WheelEventFilter, TheWheelReachesOnlyFocusedControls) {
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    auto* focused = new QLineEdit;
    auto* s = new SliderWrapper;
    s->setOrientation(Qt::Horizontal);
    s->setRange(0, 100);
    s->setValue(50);
    layout->addWidget(focused);
    layout->addWidget(s);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // The layout has already made both controls children of the panel, so they are among its
    // descendants when the filter is installed.
    WheelEventFilter* filter = WheelEventFilter::installOnDescendants(&panel, &panel);
    panel.activateWindow();
    focused->setFocus();
    flush();
    // The test depends on this: with focus on the slider, the wheel would rightly change its
    // value.
    ASSERT_FALSE(s->hasFocus());
    const QPoint centre = s->rect().center();
    // A vertical angle of -120 is one notch of a common mouse wheel, enough to move a slider that
    // accepts it.
    QWheelEvent wheel(centre, s->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s, &wheel);
    EXPECT_EQ(s->value(), 50) << "unfocused: the control keeps its value";
    // Swallowed and ignored, so Qt offers it to the parents (the panel column scrolls); Qt
    // delivers a wheel event as accepted.
    wheel.accept();
    EXPECT_TRUE(filter->eventFilter(s, &wheel));
    EXPECT_FALSE(wheel.isAccepted());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    // Other events pass through, so keys keep working on a control whatever the filter does with
    // the wheel.
    EXPECT_FALSE(filter->eventFilter(s, &key));

    s->setFocus();
    flush();
    ASSERT_TRUE(s->hasFocus());
    QApplication::sendEvent(s, &wheel);
    // Only a change is demanded, not its size, as the step per notch depends on the slider's and
    // the system's settings.
    EXPECT_NE(s->value(), 50);
}

TEST(SpaceBarFilter, SpaceOutsideTextAndButtonsBecomesSignals) {
    QLineEdit line;
    QSlider plain;
    EXPECT_TRUE(isWhiteListed(&line));
    EXPECT_FALSE(isWhiteListed(&plain));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* s = new SliderWrapper;
    auto* edit = new QLineEdit;
    auto* button = new QPushButton(QStringLiteral("Go"));
    layout->addWidget(s);
    layout->addWidget(edit);
    layout->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SpaceBarFilter filter;
    // Installed on the application, the filter sees keys sent to any widget. That is also why it
    // is removed at the end, so that it does not act on other tests in the same process.
    qApp->installEventFilter(&filter);
    QSignalSpy pressed(&filter, &SpaceBarFilter::spacePressed);
    QSignalSpy released(&filter, &SpaceBarFilter::spaceReleased);
    s->setRange(0, 100);
    s->setValue(50);
    QTest::keyClick(s, Qt::Key_Space);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);
    // The space bar became a pair of signals and must not also act on the slider.
    EXPECT_EQ(s->value(), 50);
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_EQ(edit->text(), QStringLiteral(" ")) << "a blank is typed";
    EXPECT_EQ(pressed.count(), 1);
    QSignalSpy clicked(button, &QPushButton::clicked);
    // The key goes straight to the button, which clicks itself on space. The count of filter
    // signals stays at 1, so the button and the application do not both act on one key.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(pressed.count(), 1);
    qApp->removeEventFilter(&filter);
}
