// The crop panel in the window: the crop button enters crop mode with the frame over the active
// image area, Escape leaves it storing nothing, Enter applies the frame as one undo step, and
// the crop presets come from the built-in files and the user's folder; a flip or turn made in crop
// mode is kept by Enter and taken back by Escape.
#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>
#include <cmath>
#include <functional>

#include "CropOverlay.h"
#include "CropWidgetV2.h"
#include "GlobalOperationsManager.h"
#include "ImageArea.h"
#include "OpenFileManager.h"
#include "PageGridView.h"
#include "PageItemWidget.h"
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

// Every way of changing the view leaves crop mode working: the frame shows over the view the
// active cell shows now, the aspect choices and turns act on it, and Apply stores it.
TEST_F(WindowTest, CropModeWorksAfterEveryViewSequence) {
    const QDir dir(m_dir.path());
    LMVMainWindow* window =
        makeWindow({writePhoto(dir, "first.jpg"), writePhoto(dir, "second.jpg", QSize(300, 200))});
    window->show();
    OpenFileManager* files = window->openFileManager();
    ASSERT_TRUE(waitFor([&] { return files->images().size() == 2; }));
    const SharedLmvImage first = files->images().first();
    const SharedLmvImage second = files->images().last();
    ASSERT_TRUE(waitForShown(first));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == first; }));

    WindowParts ui(window);
    ui->modeButtonEdit->click();
    auto* panel = window->findChild<CropWidgetV2*>(QStringLiteral("cropWidgetV2"));
    ASSERT_TRUE(panel);
    auto* showCrop = panel->findChild<QPushButton*>(QStringLiteral("showCropButton"));
    auto* apply = panel->findChild<QPushButton*>(QStringLiteral("applyCropButton"));
    auto* ratios = panel->findChild<QComboBox*>(QStringLiteral("aspectRatioComboBox"));
    ASSERT_TRUE(showCrop && apply && ratios);

    // The queued steps of the window and those delayed for a moment have run.
    auto settle = [&] {
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitForTimers(window, 20000, 100));
        QCoreApplication::processEvents();
    };
    auto show = [&](const SharedLmvImage& image) {
        files->setCurrentFileIndex(files->images().indexOf(image));
        return waitForShown(image) && waitFor([&] { return window->currentImage() == image; });
    };
    using Step = std::function<bool()>;
    const Step dual = [&] { return ui->actionDualView->trigger(), true; };
    const Step single = [&] { return ui->actionSingleView->trigger(), true; };
    const Step sixUp = [&] { return ui->actionSixUpView->trigger(), true; };
    const Step reset = [&] { return ui->viewResetButton->click(), true; };
    const Step simpleMode = [&] { return ui->modeButtonSimple->click(), true; };
    const Step editMode = [&] { return ui->modeButtonEdit->click(), true; };
    const Step toSecond = [&] { return show(second); };
    const Step toFirst = [&] { return show(first); };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"single", {}},
        {"dual, single", {dual, single}},
        {"dual", {dual}},
        {"dual, six-up, single", {dual, sixUp, single}},
        {"dual, split reset", {dual, reset}},
        {"dual, simple mode, edit mode", {dual, simpleMode, editMode}},
        {"dual, single, simple mode, edit mode", {dual, single, simpleMode, editMode}},
        {"dual, another photograph and back", {dual, toSecond, toFirst}},
        {"another photograph, dual, back, single", {toSecond, dual, toFirst, single}},
    };
    double left = 0.05;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Step& step : c.steps) {
            ASSERT_TRUE(step());
            settle();
        }
        ASSERT_EQ(window->currentImage(), first);
        showCrop->click();
        settle();
        CropOverlay* overlay = panel->cropOverlay();
        ASSERT_TRUE(overlay) << "no crop frame";
        EXPECT_TRUE(overlay->isVisible());
        ImageArea* active = ui->pageGridView->activePageItem()->imageArea();
        ASSERT_TRUE(active->viewMode() == ImageArea::VIEW_SINGLE) << "crop mode shows one view";
        auto* shown = qobject_cast<QAbstractScrollArea*>(active->imageArea());
        ASSERT_TRUE(shown);
        EXPECT_EQ(overlay->parentWidget(), shown->viewport()) << "the frame lies on the view shown";
        EXPECT_EQ(overlay->size(), shown->viewport()->size());

        // The aspect choices and a turn act on the frame.
        ratios->setCurrentIndex(1);
        EXPECT_TRUE(overlay->isAspectResizeMode());
        panel->rotateAction()->trigger();
        ASSERT_EQ(panel->cropOverlay(), overlay);
        EXPECT_DOUBLE_EQ(panel->getCropSettings().rotation, 90);
        for (int i = 0; i < 3; ++i) panel->rotateAction()->trigger();
        EXPECT_DOUBLE_EQ(std::fmod(panel->getCropSettings().rotation, 360), 0);
        ratios->setCurrentIndex(ratios->count() - 1);
        EXPECT_TRUE(overlay->isFreeResizeMode());

        const QRectF frame(left, 0.1, 0.5, 0.6);
        overlay->setCropRect(RectFrame(frame));
        const QRectF taken = overlay->getCropRect();
        apply->click();
        settle();
        EXPECT_FALSE(panel->cropOverlay());
        const QRectF stored = first->cropSettings().cropRect;
        EXPECT_NEAR(stored.left(), taken.left(), 1e-6);
        EXPECT_NEAR(stored.width(), taken.width(), 1e-6);
        EXPECT_NEAR(stored.left(), left, 0.01);
        left += 0.03;
    }
}

// In crop mode undo and redo step through the changes made there; Apply leaves one step on the
// image's own stack, which undo then takes back.
TEST_F(WindowTest, CropModeUndoTakesBackTheLastCropChange) {
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "undo.jpg")});
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    WindowParts ui(window);
    ui->modeButtonEdit->click();
    auto* panel = window->findChild<CropWidgetV2*>(QStringLiteral("cropWidgetV2"));
    auto* ratios = panel->findChild<QComboBox*>(QStringLiteral("aspectRatioComboBox"));
    QAction* undo = ui->undoButton->defaultAction();
    QAction* redo = ui->redoButton->defaultAction();
    ASSERT_TRUE(undo && redo);
    EXPECT_TRUE(undo->shortcuts().contains(QKeySequence(QKeySequence::Undo)));

    panel->findChild<QPushButton*>(QStringLiteral("showCropButton"))->click();
    CropOverlay* overlay = panel->cropOverlay();
    ASSERT_TRUE(overlay);
    const int stored = image->undoStack()->count();
    const QRectF original = image->cropSettings().cropRect;
    const QRectF whole = overlay->getCropRect();
    const QRectF photoAtEntry = overlay->imageRect();
    const int ratioBefore = ratios->currentIndex();
    EXPECT_FALSE(undo->isEnabled()) << "nothing changed in crop mode yet";

    ratios->setCurrentIndex(ratioBefore == 1 ? 2 : 1);
    const int ratioChosen = ratios->currentIndex();
    const QRectF ratioFrame = overlay->getCropRect();
    ASSERT_NE(ratioFrame, whole);
    panel->rotateAction()->trigger();
    panel->flipHAction()->trigger();
    // Turned by a quarter, the screen's horizontal flip is the photograph's vertical one.
    auto flipped = [panel] {
        return panel->getCropSettings().flipX || panel->getCropSettings().flipY;
    };
    ASSERT_TRUE(flipped());
    ASSERT_DOUBLE_EQ(panel->getCropSettings().rotation, 90);
    ASSERT_TRUE(undo->isEnabled());

    ui->undoButton->click();
    EXPECT_EQ(panel->cropOverlay(), overlay) << "undo stays in crop mode";
    EXPECT_FALSE(flipped());
    EXPECT_DOUBLE_EQ(panel->getCropSettings().rotation, 90);
    undo->trigger();  // what Ctrl+Z triggers
    EXPECT_DOUBLE_EQ(panel->getCropSettings().rotation, 0);
    EXPECT_EQ(overlay->imageRect(), photoAtEntry) << "the photograph lies where it lay";
    EXPECT_NEAR(overlay->getCropRect().width(), ratioFrame.width(), 1e-6);
    undo->trigger();
    EXPECT_EQ(ratios->currentIndex(), ratioBefore);
    EXPECT_NEAR(overlay->getCropRect().width(), whole.width(), 1e-6);
    EXPECT_NEAR(overlay->getCropRect().height(), whole.height(), 1e-6);
    EXPECT_FALSE(undo->isEnabled());
    redo->trigger();
    EXPECT_EQ(ratios->currentIndex(), ratioChosen);
    EXPECT_NEAR(overlay->getCropRect().width(), ratioFrame.width(), 1e-6);
    EXPECT_EQ(image->undoStack()->count(), stored) << "crop mode stores nothing before Apply";

    // A drag of the frame's corner is a change of its own.
    const QRectF before = overlay->getCropRect();
    const QPoint corner = overlay->cropRectInPixels().topLeft().toPoint() + QPoint(2, 2);
    QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, corner);
    for (int i = 1; i <= 4; ++i) {
        const QPoint at = corner + QPoint(5 * i, 5 * i);
        QMouseEvent move(QEvent::MouseMove, at, overlay->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(overlay, &move);
    }
    QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, corner + QPoint(20, 20));
    ASSERT_LT(overlay->getCropRect().width(), before.width() - 0.01);
    undo->trigger();
    EXPECT_NEAR(overlay->getCropRect().width(), before.width(), 1e-6);
    redo->trigger();
    const QRectF applied = overlay->getCropRect();

    window->globalOperationsManager()->accept();  // Enter applies
    EXPECT_FALSE(panel->cropOverlay());
    EXPECT_EQ(image->undoStack()->count(), stored + 1);
    EXPECT_NEAR(image->cropSettings().cropRect.width(), applied.width(), 1e-6);
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(image->cropSettings().cropRect, original) << "the image's step undone";
}

// The view scrolls its viewport when a turn changes the photograph's shape; the frame stays
// over the viewport, so that it lies over the photograph after any number of turns and undos.
TEST_F(WindowTest, TurnsAndTheirUndoKeepTheFrameOverThePhotograph) {
    LMVMainWindow* window =
        makeWindow({writePhoto(QDir(m_dir.path()), "big.jpg", QSize(2560, 1600))});
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    WindowParts(window)->modeButtonEdit->click();
    auto* panel = window->findChild<CropWidgetV2*>(QStringLiteral("cropWidgetV2"));
    panel->findChild<QPushButton*>(QStringLiteral("showCropButton"))->click();
    CropOverlay* overlay = panel->cropOverlay();
    ASSERT_TRUE(overlay);
    QWidget* viewport = overlay->parentWidget();
    auto over = [&] {
        return overlay->pos() == QPoint(0, 0) && overlay->size() == viewport->size();
    };
    const QRectF photo = overlay->imageRect();
    for (int turn = 1; turn <= 4; ++turn) {
        panel->rotateAction()->trigger();
        EXPECT_TRUE(waitFor(over)) << "turn " << turn << ": " << overlay->pos().y() << ", "
                                   << overlay->width() << " of " << viewport->width();
    }
    EXPECT_EQ(overlay->imageRect(), photo);
    QAction* undo = WindowParts(window)->undoButton->defaultAction();
    for (int step = 1; step <= 4; ++step) {
        undo->trigger();
        EXPECT_TRUE(waitFor(over)) << "undo " << step << ": " << overlay->pos().y() << ", "
                                   << overlay->width() << " of " << viewport->width();
    }
    EXPECT_EQ(overlay->imageRect(), photo);
}

// Every page shown applies the stored clipping warnings again: the settings file is written only
// when a value changes, not for the values just read from it.
TEST_F(WindowTest, ClippingWarningsAreWrittenToTheSettingsOnlyWhenTheyChange) {
    LMVMainWindow* window = makeWindow();
    // The crop panel's histogram buttons report the warnings the user chose.
    CropWidgetV2* crop = WindowParts(window)->cropWidgetV2;
    const QString file = QSettings().fileName();
    emit crop->changed(true, false);
    QSettings().sync();
    ASSERT_TRUE(QFileInfo::exists(file));
    const QDateTime old = QDateTime::fromSecsSinceEpoch(946684800);  // 2000-01-01
    const auto age = [&] {
        QFile settingsFile(file);
        ASSERT_TRUE(settingsFile.open(QIODevice::ReadWrite));
        ASSERT_TRUE(settingsFile.setFileTime(old, QFileDevice::FileModificationTime));
    };
    age();
    emit crop->changed(true, false);
    QSettings().sync();
    EXPECT_EQ(QFileInfo(file).lastModified(), old) << "the same values are not written again";

    emit crop->changed(false, true);
    QSettings().sync();
    EXPECT_NE(QFileInfo(file).lastModified(), old);
    QSettings settings;
    EXPECT_FALSE(settings.value(QStringLiteral("ShowWhitesClipping")).toBool());
    EXPECT_TRUE(settings.value(QStringLiteral("ShowBlacksClipping")).toBool());
}
