// The crop panel in the window: the crop button enters crop mode with the frame over the active
// image area, Escape leaves it storing nothing, Enter applies the frame as one undo step, and
// the crop presets come from the built-in files and the user's folder; a flip or turn made in crop
// mode is kept by Enter and taken back by Escape.
#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QUndoStack>

#include "CropOverlay.h"
#include "CropWidgetV2.h"
#include "GlobalOperationsManager.h"
#include "OpenFileManager.h"
#include "RectFrame.h"
#include "window_support.h"

TEST_F(WindowTest, CropModeEscapeAndEnterReachTheCropOperation) {
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "crop.jpg")});
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));

    // The crop panel belongs to edit mode.
    window->findChild<QPushButton*>(QStringLiteral("modeButtonEdit"))->click();
    auto* panel = window->findChild<CropWidgetV2*>(QStringLiteral("cropWidgetV2"));
    ASSERT_TRUE(panel);
    auto* saveCropPreset = window->findChild<QPushButton*>(QStringLiteral("SaveCropPresetButton"));
    ASSERT_TRUE(saveCropPreset);
    QListWidget* presets = panel->findChild<QListWidget*>(QStringLiteral("cropView"));
    ASSERT_TRUE(presets);
    EXPECT_EQ(presets->count(), 6);

    panel->findChild<QPushButton*>(QStringLiteral("showCropButton"))->click();
    ASSERT_TRUE(panel->cropOverlay());
    EXPECT_TRUE(panel->cropOverlay()->isVisible());
    EXPECT_TRUE(saveCropPreset->isVisible());
    GlobalOperationsManager* ops = window->globalOperationsManager();
    const int undoBefore = image->undoStack()->count();

    ops->cancel();  // Escape
    EXPECT_FALSE(panel->cropOverlay());
    EXPECT_EQ(image->undoStack()->count(), undoBefore);
    EXPECT_FALSE(saveCropPreset->isVisible());

    panel->findChild<QPushButton*>(QStringLiteral("showCropButton"))->click();
    ASSERT_TRUE(panel->cropOverlay());
    panel->cropOverlay()->setFreeResizeMode();
    panel->cropOverlay()->setCropRect(RectFrame(QRectF(0.25, 0.25, 0.5, 0.5)));
    const QRectF frame = panel->cropOverlay()->getCropRect();
    ops->accept();  // Enter
    EXPECT_FALSE(panel->cropOverlay());
    EXPECT_EQ(image->undoStack()->count(), undoBefore + 1);
    EXPECT_NEAR(image->cropSettings().cropRect.width(), frame.width(), 1e-9);

    // A quarter turn enters crop mode and is shown at once; Escape gives back the state from
    // before crop mode, with nothing stored.
    const int applied = image->undoStack()->count();
    panel->rotateAction()->trigger();
    EXPECT_TRUE(panel->cropOverlay());
    EXPECT_DOUBLE_EQ(panel->getCropSettings().rotation, 90);
    EXPECT_DOUBLE_EQ(image->cropSettings().rotation, 0) << "stored only on Enter";
    ops->cancel();
    EXPECT_FALSE(panel->cropOverlay());
    EXPECT_DOUBLE_EQ(image->cropSettings().rotation, 0);
    EXPECT_NEAR(image->cropSettings().cropRect.width(), frame.width(), 1e-9);
    EXPECT_EQ(image->undoStack()->count(), applied);

    // Flips made in crop mode go the same way.
    panel->findChild<QPushButton*>(QStringLiteral("showCropButton"))->click();
    ASSERT_TRUE(panel->cropOverlay());
    panel->findChild<QPushButton*>(QStringLiteral("horizontalFlipButton"))->click();
    panel->findChild<QPushButton*>(QStringLiteral("verticalFlipButton"))->click();
    EXPECT_TRUE(panel->getCropSettings().flipX);
    ops->cancel();
    EXPECT_FALSE(image->cropSettings().flipX);
    EXPECT_FALSE(image->cropSettings().flipY);
    EXPECT_EQ(image->undoStack()->count(), applied);
    EXPECT_FALSE(panel->getCropSettings().flipX) << "the panel shows the image's state again";

    // Enter keeps the turn, with the crop carried through it, as one undo step.
    panel->rotateAction()->trigger();
    ASSERT_TRUE(panel->cropOverlay());
    ops->accept();
    EXPECT_FALSE(panel->cropOverlay());
    EXPECT_DOUBLE_EQ(image->cropSettings().rotation, 90);
    EXPECT_NEAR(image->cropSettings().cropRect.width(), frame.height(), 1e-6);
    EXPECT_EQ(image->undoStack()->count(), applied + 1);
}
