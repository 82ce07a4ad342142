// The page grid and the quick-corrections panel in the window: a 3 x 2 page, choosing a cell,
// quick corrections from the cells and from the panel, and the panel's commands.
#include <QTest>

#include "ImageArea.h"
#include "ModifierButton.h"
#include "OpenFileManager.h"
#include "PageGridView.h"
#include "PageItemWidget.h"
#include "Preset.h"
#include "QuickCorrectWidget.h"
#include "SingleImageArea.h"
#include "window_support.h"

namespace {

// Adds to WindowTest a window with quick corrections switched on and a short way to read the red
// correction the tests measure. A test that wants them off calls the inherited makeWindow instead.
class PageGridWindowTest : public WindowTest {
protected:
    // Does the work of makeWindow by hand, because showQuickCorrect has to be set in the options
    // before the window is constructed. The fixture's m_window owns the result, so the returned
    // pointer is valid only until m_window is reset or replaced.
    LMVMainWindow* makeQuickCorrectWindow(const QStringList& files) {
        QSettings().setValue(QStringLiteral("ShowAllQuickCorrect"), true);
        QSettings().setValue(QStringLiteral("SimpleMode"), false);
        MainWindowOptions* options = startupOptions(files);
        options->showQuickCorrect = true;
        m_window = std::make_unique<LMVMainWindow>(nullptr, nullptr, options, nullptr);
        return m_window.get();
    }
    // Reads the red correction from layer 0 of the preset, so the tests check the stored setting
    // and not just what a button displays.
    static int deltaR(const SharedLmvImage& image) { return image->preset()->params(0)->iDeltaR; }
};

}  // namespace

TEST_F(PageGridWindowTest, ASixUpPageOfCellsWithQuickCorrections) {
    // Three photographs on a page of six cells leave the last three cells empty.
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths << writePhoto(QDir(m_dir.path()), QStringLiteral("g%1.jpg").arg(i));
    LMVMainWindow* window = makeQuickCorrectWindow(paths);
    WindowParts ui(window);
    window->resize(1400, 900);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ui->nUpViewButton->click();
    const QList<SharedLmvImage> images = window->openFileManager()->images();
    ASSERT_EQ(images.size(), 3);
    // Once the shown images equal the open ones in order, cell i holds images.at(i). The cell
    // numbers used below rely on this.
    ASSERT_TRUE(waitFor([&] { return ui->pageGridView->shownImages() == images; }));
    for (const SharedLmvImage& image : images) ASSERT_TRUE(waitForShown(image));
    ASSERT_EQ(ui->pageGridView->pageItems().size(), 6);
    EXPECT_FALSE(ui->quickCorrectWidget->isHidden());
    EXPECT_TRUE(ui->quickCorrectWidget->isEnabled());
    EXPECT_TRUE(ui->toolTabWidget->isTabVisible(0));
    // The current photograph and the active cell are separate states, held by the file manager and
    // the grid, so both must have settled before a click can show a change.
    ASSERT_TRUE(waitFor([&] {
        return window->openFileManager()->currentImage() == images.at(0) &&
               ui->pageGridView->activeIndex() == 0;
    }));

    // A click into another cell makes its photograph current and the cell active.
    SingleImageArea* second = ui->pageGridView->pageItems().at(1)->singleArea();
    // The mouse events go to the viewport, the child widget that covers the picture, and not to
    // the area around it.
    QTest::mousePress(second->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    QTest::mouseRelease(second->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    ASSERT_TRUE(waitFor([&] { return ui->pageGridView->activeIndex() == 1; }));
    EXPECT_EQ(window->openFileManager()->currentImage(), images.at(1));

    // A quick correction on a cell that is not active applies to that cell's photograph.
    ModifierButton* red = ui->pageGridView->pageItems().at(2)->button(QuickCorrectRed);
    // Cell 1 is still active here. One plain left click raises red by 5, from 0 to 5, and also
    // makes the photograph of cell 2 current.
    QTest::mouseClick(red, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return deltaR(images.at(2)) == 5; }));
    EXPECT_EQ(window->openFileManager()->currentImage(), images.at(2));
    // The photograph that was active before the click must stay untouched.
    EXPECT_EQ(deltaR(images.at(1)), 0);
    // The cell's own number is waited for separately, as it may follow the preset a little later.
    ASSERT_TRUE(waitFor([&] {
        return ui->pageGridView->pageItems().at(2)->quickCorrectValue(QuickCorrectRed) == 5;
    }));

    // The panel shows the current photograph and steps it too: Shift+right is one down.
    ModifierButton* panelRed = ui->quickCorrectWidget->button(QuickCorrectRed);
    EXPECT_EQ(panelRed->text(), QStringLiteral("R: 5"));
    // With Shift the step is 1 instead of 5, and the right button lowers the value: 5 becomes 4.
    QTest::mouseClick(panelRed, Qt::RightButton, Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([&] { return deltaR(images.at(2)) == 4; }));
    EXPECT_EQ(panelRed->text(), QStringLiteral("R: 4"));
    EXPECT_TRUE(images.at(2)->preset()->params(0)->bGroupQuickCorrect);

    // Skip toggles the photograph's mark; copy and paste carry the settings to another one.
    auto* skip = ui->quickCorrectWidget->findChild<QPushButton*>(QStringLiteral("skipButton"));
    ASSERT_TRUE(skip);
    // The first click sets the mark and the second clears it, so the photograph is unmarked again
    // before its settings are copied.
    QTest::mouseClick(skip, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return images.at(2)->isSkipped(); }));
    EXPECT_EQ(skip->text(), QStringLiteral("SKIPPED"));
    QTest::mouseClick(skip, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !images.at(2)->isSkipped(); }));
    auto* copy = ui->quickCorrectWidget->findChild<QPushButton*>(QStringLiteral("copyButton"));
    auto* paste = ui->quickCorrectWidget->findChild<QPushButton*>(QStringLiteral("pasteButton"));
    // Copy takes the settings of images.at(2), where red is 4. The wait for cell 0 must come
    // before the paste, which goes to the current photograph. A 4 there can only come from the
    // paste, since a plain click steps by 5.
    QTest::mouseClick(copy, Qt::LeftButton);
    window->openFileManager()->selectFileByIndexOnCurrentPage(0);
    ASSERT_TRUE(waitFor([&] { return ui->pageGridView->activeIndex() == 0; }));
    QTest::mouseClick(paste, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return deltaR(images.at(0)) == 4; }));
}

TEST_F(PageGridWindowTest, ThePanelsKeysWorkWhileItIsShown) {
    LMVMainWindow* window = makeQuickCorrectWindow({writePhoto(QDir(m_dir.path()), "k.jpg")});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Qt matches shortcuts only in the active window, so being shown is not enough for the key
    // presses below.
    window->activateWindow();
    // value(0) gives a null pointer for an empty list, where at(0) would assert.
    const SharedLmvImage image = window->openFileManager()->images().value(0);
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->openFileManager()->currentImage() == image; }));
    ASSERT_TRUE(WindowParts(window)->quickCorrectWidget->isVisible());
    // The comma key has the effect of one left click on red, 0 to 5, and the backslash key that of
    // the skip button.
    QTest::keyClick(window, Qt::Key_Comma);
    ASSERT_TRUE(waitFor([&] { return deltaR(image) == 5; }));
    QTest::keyClick(window, Qt::Key_Backslash);
    ASSERT_TRUE(waitFor([&] { return image->isSkipped(); }));
}

TEST_F(PageGridWindowTest, WithoutTheOptionThePanelTheCellButtonsAndTheKeysAreOff) {
    QSettings().setValue(QStringLiteral("SimpleMode"), false);
    // makeWindow leaves the start-up options without showQuickCorrect set by this test, which is
    // the only switch that differs from the test above apart from ShowAllQuickCorrect.
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "one.jpg")});
    WindowParts ui(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const SharedLmvImage image = window->openFileManager()->images().value(0);
    ASSERT_TRUE(waitForShown(image));
    EXPECT_TRUE(ui->quickCorrectWidget->isHidden());
    EXPECT_FALSE(ui->quickCorrectWidget->isEnabled());
    // The option must also reach the grid, where the cells carry their own correction buttons.
    for (PageItemWidget* cell : ui->pageGridView->pageItems())
        EXPECT_FALSE(cell->quickCorrectButtonsVisible());
    QTest::keyClick(window, Qt::Key_Comma);
    QTest::keyClick(window, Qt::Key_Backslash);
    // A change that must not happen cannot be waited for, so the queued events are run once before
    // the values are read. These are the same two keys that give 5 and the skip mark when the
    // panel is on.
    QApplication::processEvents();
    EXPECT_EQ(deltaR(image), 0);
    EXPECT_FALSE(image->isSkipped());
}
