// The film strip in the main window: it lists the opened photographs and follows the current
// one, its clicks reach the window, and Tab folds it with the side bars in edit mode.
#include <QDialog>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "FilmStripItemDelegate.h"
#include "FilmStripWidget.h"
#include "OpenFileManager.h"
#include "window_support.h"

// One window with three photographs is driven through the strip's list: select, save, close, then
// fold. The steps build on each other: the cancelled save leaves all three rows in place for the
// close click, and the dialogs have to be gone before the keyboard part. Clicks go to the list's
// viewport, because item rectangles are in viewport coordinates.
TEST_F(WindowTest, FilmStripListsTheOpenPhotographsAndReachesTheWindow) {
    const QDir dir(m_dir.path());
    const QStringList paths{writePhoto(dir, "1.jpg", QSize(64, 48)),
                            writePhoto(dir, "2.jpg", QSize(64, 48)),
                            writePhoto(dir, "3.jpg", QSize(64, 48))};
    LMVMainWindow* window = makeWindow(paths);
    WindowParts ui(window);
    FilmStripWidget* strip = ui->filmStripWidget;
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->objectName(), QStringLiteral("filmStripWidget"));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QListView* list = strip->listView();
    // The model is tested for null first, so the wait also covers a list that has no model yet.
    // Rows are expected in opening order, which lets row 2 be compared with paths[2].
    ASSERT_TRUE(waitFor([&] { return list->model() && list->model()->rowCount() == 3; }));
    EXPECT_EQ(list->model()->index(2, 0).data().toString(), QDir::toNativeSeparators(paths[2]));
    EXPECT_EQ(list->currentIndex().row(), 0);

    const QRect third = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(window->openFileManager()->currentFileIndex(), 2);
    EXPECT_EQ(list->currentIndex().row(), 2);

    // The save road may ask with its dialog: answered with Cancel.
    QSignalSpy saves(window, qOverload<QList<SharedLmvImage>, bool>(&MainWindow::requestSaveFiles));
    // Armed before the click, since a modal dialog can hold the click's call in its own event loop
    // until it is answered.
    const auto cancelled =
        answerNextModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    // Measured after the selection moved, because a list view may scroll to its current row. The
    // close click further down reuses this rectangle.
    const QRect first = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {},
        FilmStripItemDelegate::buttonRect(FilmStripItemDelegate::SaveButton, first).center());
    // Checked without waiting, so the signal has to be emitted during the click itself. Its first
    // argument must hold just the row whose button was hit, although row 2 is the current one.
    ASSERT_EQ(saves.size(), 1);
    const auto images = saves.first().first().value<QList<SharedLmvImage>>();
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images.first()->filePath(), paths[0]);
    EXPECT_TRUE(waitFor([&] { return *cancelled; }, 5000));

    // The open button asks for the Open dialog.
    const auto opened = answerNextModal(
        [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); }, "QFileDialog");
    QTest::mouseClick(strip->findChild<QPushButton*>(QStringLiteral("openPushButton")),
                      Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return *opened; }, 5000));

    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {},
        FilmStripItemDelegate::buttonRect(FilmStripItemDelegate::CloseButton, first).center());
    EXPECT_EQ(window->openFileManager()->images().size(), 2);
    EXPECT_EQ(list->model()->rowCount(), 2);

    // The dialogs may have taken the activation, and the Tab presses below need the window active
    // again.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ui->modeButtonEdit->click();
    ASSERT_TRUE(strip->toggled());
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_FALSE(strip->toggled());
    EXPECT_FALSE(ui->right_toolbar->isVisible());
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_TRUE(strip->toggled());
    EXPECT_TRUE(ui->right_toolbar->isVisible());
}
