// The selective colour panel in the window: its edits are undoable changes of the current
// image, and its eyedropper arms the active image area, whose pick comes back to the panel.
#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include "HueRamp.h"
#include "OpenFileManager.h"
#include "Preset.h"
#include "SelectiveColorWidget.h"
#include "SingleImageArea.h"
#include "ToolHeaderWidget.h"
#include "window_support.h"

TEST_F(WindowTest, SelectiveColorEditsAndPicksReachTheCurrentImage) {
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "pick.jpg")});
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));

    auto* panel = window->findChild<SelectiveColorWidget*>(QStringLiteral("selectiveColorWidget"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->accessibleName(), "MainWindow/selectiveColorWidget");
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("toolTabWidget"));
    ASSERT_TRUE(tabs);
    EXPECT_TRUE(tabs->isTabVisible(0));
    // Opening the panel shows its tab.
    panel->toolHeaderWidget->getShowButton()->setChecked(false);
    tabs->setCurrentIndex(2);
    ASSERT_EQ(tabs->currentIndex(), 2);
    panel->toolHeaderWidget->getShowButton()->setChecked(true);
    EXPECT_EQ(tabs->currentIndex(), 0);

    // Switching the panel on is one undo step.
    QUndoStack* undo = image->undoStack();
    const int before = undo->count();
    panel->toolHeaderWidget->getEnablerButton()->setChecked(true);
    EXPECT_EQ(undo->count(), before + 1);
    EXPECT_TRUE(image->preset()->params(0)->bGroupSelectiveColor);

    // The eyedropper arms the active area; a press on it picks the colour under the cursor.
    QList<SingleImageArea*> areas = window->findChildren<SingleImageArea*>();
    ASSERT_FALSE(areas.isEmpty());
    SingleImageArea* area = nullptr;
    for (SingleImageArea* a : areas)
        if (a->isVisible()) area = a;
    ASSERT_TRUE(area);
    QSignalSpy picked(area, &SingleImageArea::colorSelected);
    panel->eyedropper_button->click();
    EXPECT_TRUE(panel->selectivColorCheckbox->isChecked());
    EXPECT_EQ(area->dragMode(), QGraphicsView::NoDrag);
    QTest::mousePress(area->viewport(), Qt::LeftButton, Qt::NoModifier,
                      area->viewport()->rect().center());
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(area->dragMode(), QGraphicsView::ScrollHandDrag);
    EXPECT_FALSE(panel->eyedropper_button->isChecked());
    const int hue = picked.at(0).at(0).toInt();
    const int index = SelectiveColorWidget::currentIndex();
    // The photograph's middle is a brown disc: a hue, not grey.
    ASSERT_GE(hue, 0);
    EXPECT_EQ(panel->rangeCenter(index), hue);
    const LMVP_SELECTIVECOLOR stored = image->preset()->params(0)->selectiveColor[index];
    EXPECT_EQ(HueRamp::rampCenter(stored.a, stored.m), hue);
    // A second press is no pick.
    QTest::mousePress(area->viewport(), Qt::LeftButton, Qt::NoModifier,
                      area->viewport()->rect().center());
    EXPECT_EQ(picked.count(), 1);

    // Undo brings the earlier ranges back into the panel.
    const int centreBefore = kHueRangeCenters[index];
    while (undo->count() > before && undo->canUndo() && undo->index() > before) undo->undo();
    EXPECT_EQ(panel->rangeCenter(index), centreBefore);
    EXPECT_FALSE(panel->toolHeaderWidget->getEnablerButton()->isChecked());
}
