/*
 * Drives the open-file bar through its public slots and its child widgets, and checks the texts,
 * enabled states and signals that result. The fixture finds the children by object name, so those
 * names are part of what is tested. Most cases use the bar alone; the last one connects it to an
 * OpenFileManager in both directions, so a choice travels from the combo box to the list and back.
 * That loop has to settle, which is why requests are counted there.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "Environment.h"
#include "OpenFileBrowserWidget.h"
#include "OpenFileManager.h"
#include "openfiles_support.h"

namespace {

class OpenFileBar : public ::testing::Test {
protected:
    // The lookups give null when a child is missing or renamed. The first test asserts all five,
    // the others use the pointers directly.
    QComboBox* combo() { return bar.findChild<QComboBox*>("filenameComboBox"); }
    QLabel* label() { return bar.findChild<QLabel*>("fileslabel"); }
    QPushButton* previous() { return bar.findChild<QPushButton*>("previousButton"); }
    QPushButton* next() { return bar.findChild<QPushButton*>("nextButton"); }
    QToolButton* menuButton() { return bar.findChild<QToolButton*>("openFileBrowserMenuButton"); }
    // Gives -1 when the button has no opacity effect, a value no real opacity can have, so a
    // missing effect fails the comparison instead of crashing.
    double menuOpacity() {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(menuButton()->graphicsEffect());
        return effect ? effect->opacity() : -1;
    }

    OpenFileBrowserWidget bar;
};

TEST_F(OpenFileBar, StartsEmptyWithTheFormItDescribes) {
    // ASSERT and not EXPECT, because the lines below would dereference a null child.
    ASSERT_TRUE(combo() && label() && previous() && next() && menuButton());
    EXPECT_EQ(bar.objectName(), "OpenFileBrowserWidget");
    EXPECT_EQ(bar.maximumHeight(), 26);
    EXPECT_EQ(combo()->size(), QSize(160, 24));
    EXPECT_FALSE(previous()->isEnabled());
    EXPECT_FALSE(next()->isEnabled());
    // isHidden is true only for a child that was hidden explicitly. Checking that isVisible is
    // false would prove nothing here, as the bar itself is never shown in this test.
    EXPECT_TRUE(menuButton()->isHidden()) << "the sidecar menu belongs to another product";
    EXPECT_FALSE(menuButton()->isEnabled());
    EXPECT_DOUBLE_EQ(menuOpacity(), 0.5);
    EXPECT_EQ(previous()->toolTip(), "Load the previous photo");
    EXPECT_FALSE(previous()->icon().isNull()) << "the arrow icons are built in";
    auto* menu = bar.findChild<QMenu*>("openFileBrowserMenu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->actions().size(), 2);
    // Equal minimum and maximum mean that the menu has a fixed width, whatever that width is.
    EXPECT_EQ(menu->minimumWidth(), menu->maximumWidth());
}

TEST_F(OpenFileBar, ShowsTheFilesAndFollowsTheCurrentOne) {
    QSignalSpy requests(&bar, &OpenFileBrowserWidget::requestSetCurrentFileIndex);
    bar.setOpenFiles({"/photos/a.jpg"}, false);
    EXPECT_EQ(label()->text(), "1 of 1");
    EXPECT_FALSE(next()->isEnabled());
    // The second argument true appends: one file plus two gives three. Both buttons become enabled
    // although the first file is selected, so they depend on there being more than one file and
    // not on the position.
    bar.setOpenFiles({"/photos/b.jpg", "/photos/c.jpg"}, true);
    EXPECT_TRUE(next()->isEnabled());
    EXPECT_TRUE(previous()->isEnabled());
    EXPECT_EQ(combo()->count(), 3);
    EXPECT_EQ(combo()->itemText(2), "c.jpg");
    EXPECT_EQ(combo()->itemData(2, Qt::ToolTipRole).toString(), "<p>/photos/c.jpg</p>");
    EXPECT_EQ(combo()->currentIndex(), 0) << "appending keeps the selection";
    EXPECT_EQ(label()->text(), "1 of 3");
    EXPECT_EQ(requests.size(), 0) << "no request while the list is updated";

    // A change from outside also sends one request with the new index. With a list connected this
    // is an echo, which the last test counts.
    bar.setCurrentFileIndex(2);
    EXPECT_EQ(combo()->currentIndex(), 2);
    EXPECT_EQ(combo()->toolTip(), "<p>/photos/c.jpg</p>");
    EXPECT_EQ(label()->text(), "3 of 3");
    EXPECT_TRUE(menuButton()->isEnabled());
    EXPECT_DOUBLE_EQ(menuOpacity(), 1.0);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0][0].toInt(), 2);

    // The values just outside 0 to 2. The bar keeps showing the last valid file, but its menu is
    // switched off and dimmed as if no file were current.
    for (int outside : {-1, 3}) {
        bar.setCurrentFileIndex(outside);
        EXPECT_EQ(combo()->currentIndex(), 2);
        EXPECT_EQ(label()->text(), "3 of 3");
        EXPECT_FALSE(menuButton()->isEnabled());
        EXPECT_DOUBLE_EQ(menuOpacity(), 0.5);
    }

    // An empty list with false clears the bar: no items, an empty label and no next button.
    bar.setOpenFiles({}, false);
    EXPECT_EQ(combo()->count(), 0);
    EXPECT_EQ(label()->text(), "");
    EXPECT_FALSE(next()->isEnabled());
    EXPECT_TRUE(bar.openFiles().isEmpty());
}

TEST_F(OpenFileBar, PluginProductShowsTheShortPosition) {
    // The product id is global state, so it is put back to null at the end; otherwise later tests
    // would get the short label.
    Environment::setProductId("LumoraQuorvixPlugin");
    bar.setOpenFiles({"/p/a.jpg", "/p/b.jpg"}, false);
    EXPECT_EQ(label()->text(), "1 of 2");
    // The short form appears once an index is set; setting the list alone still gave the long form
    // above.
    bar.setCurrentFileIndex(1);
    EXPECT_EQ(label()->text(), "2/2");
    Environment::setProductId(nullptr);
}

TEST_F(OpenFileBar, ChoicesGoToTheListAndComeBackQuietly) {
    // With a page size of 1 the next and previous page are the next and previous file, so the
    // bar's page buttons move one image at a time.
    OpenFileManager m(nullptr, 1);
    QObject::connect(&m, &OpenFileManager::openFilesChanged, &bar,
                     &OpenFileBrowserWidget::setOpenFiles);
    QObject::connect(&m, &OpenFileManager::currentFileIndexChanged, &bar,
                     &OpenFileBrowserWidget::setCurrentFileIndex);
    // Closes the loop: the list announces an index, the bar selects it and requests the same index
    // again, and the list must drop that request or the two would never settle.
    QObject::connect(&bar, &OpenFileBrowserWidget::requestSetCurrentFileIndex, &m,
                     &OpenFileManager::setCurrentFileIndex);
    QObject::connect(&bar, &OpenFileBrowserWidget::requestNextPage, &m,
                     &OpenFileManager::selectNextPage);
    QObject::connect(&bar, &OpenFileBrowserWidget::requestPreviousPage, &m,
                     &OpenFileManager::selectPreviousPage);
    m.addImages(openfiles_test::makeImages(3), true);
    EXPECT_EQ(label()->text(), "1 of 3");

    // The spies are made after the images are added, so the signals from filling the list are not
    // in the counts.
    QSignalSpy picked(&bar, &OpenFileBrowserWidget::filenameComboBoxChanged);
    QSignalSpy requests(&bar, &OpenFileBrowserWidget::requestSetCurrentFileIndex);
    QSignalSpy announced(&m, &OpenFileManager::currentFileIndexChanged);
    bar.show();
    QTest::qWaitForWindowExposed(&bar);
    combo()->setFocus();
    QTest::keyClick(combo(), Qt::Key_Down);  // the user picks the next item
    EXPECT_EQ(picked.size(), 1);
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(m.currentFileIndex(), 1);
    // One announcement and one request: the index coming back from the list is already selected in
    // the bar and causes no second request.
    EXPECT_EQ(announced.size(), 1);
    EXPECT_EQ(label()->text(), "2 of 3");

    QTest::mouseClick(next(), Qt::LeftButton);
    EXPECT_TRUE(openfiles_test::waitUntil([&] { return m.currentFileIndex() == 2; }, 2000));
    EXPECT_EQ(combo()->currentIndex(), 2);
    // Once the time in which commands count from one index is over.
    EXPECT_TRUE(openfiles_test::waitUntil([&] { return !m.isNavigating(); }));
    QTest::mouseClick(previous(), Qt::LeftButton);
    EXPECT_TRUE(openfiles_test::waitUntil([&] { return m.currentFileIndex() == 1; }, 2000));
    // One request from the key press, then one echo for each of the two button clicks, makes
    // three.
    EXPECT_EQ(requests.size(), 3) << "each announced change echoes once and the list ignores it";
}

}  // namespace
