// The graduated filter in the window: "Place center" takes a click on the photograph, the mask
// preview shows while a geometry slider is dragged, and the window's undo takes the edits back.
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <cmath>

#include "GraduatedFilterWidget.h"
#include "ImageItem.h"
#include "ImagePointSelectionLayer.h"
#include "ImagePointSelectionWidget.h"
#include "OpenFileManager.h"
#include "Preset.h"
#include "QLMVParams.h"
#include "SingleImageArea.h"
#include "SliderWrapper.h"
#include "ToolHeaderWidget.h"
#include "window_support.h"

namespace {

// A single edit session is followed through the photograph's undo stack: switching the filter on,
// placing the centre and dragging the size slider each move its index up, and the undo steps walk
// it back down in reverse order. The helpers find the view that is on screen, tell whether a mask
// preview is drawn on an image item, and deliver the raw mouse events of the drag. Results that
// may arrive late are polled with waitFor before the values that depend on them are compared.
SingleImageArea* visibleArea(QWidget* window) {
    SingleImageArea* area = nullptr;
    // With several visible areas the last one found wins; with none the result is null, which the
    // caller asserts against.
    for (SingleImageArea* a : window->findChildren<SingleImageArea*>())
        if (a->isVisible()) area = a;
    return area;
}

// An entry holding a null image counts as no mask, so a list of empty images reads the same as an
// empty list.
bool hasMask(const ImageItem* item) {
    for (const QImage& mask : item->mask())
        if (!mask.isNull()) return true;
    return false;
}

// The buttons argument is the state after the event: the left button for press and moves, none for
// the release. sendEvent delivers before it returns, so the event can live on the stack.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton, buttons, {});
    QApplication::sendEvent(widget, &event);
}

}  // namespace

TEST_F(WindowTest, GraduatedFilterPlacesTheCenterByClickPreviewsTheMaskAndUndoes) {
    LMVMainWindow* window =
        makeWindow({writePhoto(QDir(m_dir.path()), "sky.jpg", QSize(480, 320))});
    window->show();
    window->activateWindow();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    auto* panel =
        window->findChild<GraduatedFilterWidget*>(QStringLiteral("graduatedFilterWidget"));
    ASSERT_TRUE(panel);
    panel->toolHeaderWidget->getShowButton()->setChecked(true);
    SingleImageArea* area = visibleArea(window);
    ASSERT_TRUE(area);
    QUndoStack* undo = image->undoStack();
    // Returns a copy of the mask as it is at the time of the call, so each check has to call it
    // again to see later edits.
    auto mask = [&](int i) { return image->preset()->paramsStack()->masks[i]; };

    // Undo positions are kept relative to this index, as opening the photograph may already have
    // left entries on the stack.
    const int start = undo->index();
    panel->toolHeaderWidget->getEnablerButton()->setChecked(true);
    ASSERT_TRUE(waitFor([&] { return undo->index() == start + 1; }));
    ASSERT_TRUE(image->preset()->paramsStack()->params[2].bGroupFinishing);
    const float centerX = mask(1).centerX, centerY = mask(1).centerY;

    // "Place center": a cross over the photograph, and a click a quarter across and a tenth
    // down puts the centre of both masks there (y counts from the bottom).
    panel->centerButton->click();
    ASSERT_TRUE(panel->centerButton->isPlacing());
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    ImagePointSelectionLayer* layer = area->pointSelectionLayer(1);
    ASSERT_TRUE(layer);
    const QRectF target = layer->boundingRect();
    ASSERT_FALSE(target.isEmpty());
    // The point goes from layer to scene to viewport coordinates, which is why the click is sent
    // to the viewport. On a layer 400 by 300 it would be (100, 30); 0.1 from the top is 1 - 0.1 =
    // 0.9 counted from the bottom, the value expected for centerY.
    const QPoint at = area->mapFromScene(
        layer->mapToScene(QPointF(0.25 * target.width(), 0.1 * target.height())));
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(panel->centerButton->isPlacing());
    EXPECT_FALSE(QApplication::overrideCursor());
    // The tolerance absorbs the rounding of the click to whole pixels. Only this value is waited
    // for, so centerY and the second mask have to be updated along with it.
    ASSERT_TRUE(waitFor([&] { return std::abs(mask(1).centerX - 0.25f) < 0.02f; }));
    EXPECT_NEAR(mask(1).centerY, 0.9, 0.02);
    EXPECT_EQ(mask(2).centerX, mask(1).centerX);
    EXPECT_EQ(mask(2).centerY, mask(1).centerY);
    const int placed = undo->index();
    // Placing may push more than one undo step, so the index reached is recorded and no exact
    // count is demanded.
    EXPECT_GT(placed, start + 1);

    // Dragging the size slider shows the rendered masks over the photograph until release.
    SliderWrapper* size = panel->sizeSlider;
    const int sizeBefore = size->value();
    const QPoint grip(size->width() / 2, size->height() / 2);
    sendMouse(size, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    // Six moves of 4 pixels end 24 pixels right of the grip, where the release also happens.
    // Events are processed between moves so that queued work can run during the drag.
    for (int step = 1; step <= 6; ++step) {
        sendMouse(size, QEvent::MouseMove, grip + QPoint(4 * step, 0), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Polled while the button is still down, since the release is what ends the preview.
    EXPECT_TRUE(waitFor([&] { return hasMask(area->editedItem()); }))
        << "no mask preview while dragging";
    EXPECT_TRUE(hasMask(area->originalItem()));
    sendMouse(size, QEvent::MouseButtonRelease, grip + QPoint(24, 0), Qt::NoButton);
    EXPECT_TRUE(waitFor([&] { return !hasMask(area->editedItem()); }))
        << "the preview stays after release";
    EXPECT_NE(size->value(), sizeBefore);
    ASSERT_TRUE(waitFor([&] { return undo->index() > placed; }));

    // The window's undo button takes the drag, then the centre back; Ctrl+Z the switch.
    QToolButton* undoButton = WindowParts(window)->undoButton;
    ASSERT_TRUE(undoButton);
    // The number of steps a drag pushes is not fixed, so undo is clicked until the index is back
    // at the recorded place. The guard stops after 50 clicks, so an undo without effect fails the
    // assertion below and does not loop forever.
    for (int guard = 0; undo->index() > placed && guard < 50; ++guard) {
        ASSERT_TRUE(undoButton->isEnabled());
        undoButton->click();
    }
    ASSERT_EQ(undo->index(), placed);
    ASSERT_TRUE(waitFor([&] { return panel->sizeSlider->value() == sizeBefore; }));
    for (int guard = 0; undo->index() > start + 1 && guard < 50; ++guard) undoButton->click();
    ASSERT_EQ(undo->index(), start + 1);
    // Exact float equality is intended: undo has to bring back the stored value, not one computed
    // anew.
    ASSERT_TRUE(waitFor([&] { return mask(1).centerX == centerX; }));
    EXPECT_EQ(mask(1).centerY, centerY);
    EXPECT_NEAR(panel->centerButton->selectedPoint().x(), centerX, 1e-6);
    // One step is left at this point, the switch itself, so a single Ctrl+Z must return the stack
    // to where it started.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !panel->toolHeaderWidget->getEnablerButton()->isChecked(); }));
    EXPECT_EQ(undo->index(), start);
    EXPECT_FALSE(image->preset()->paramsStack()->params[2].bGroupFinishing);
}
