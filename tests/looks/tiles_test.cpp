// Thumbnail tiles and groups: the name and the loading animation, picture geometry, presses,
// the two-column grid and the title strip.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ThumbnailWidget.h"

TEST(ThumbnailWidget, TheNameShowsOnceLoadingStartsAndTheAnimationRunsOnlyWhileLoading) {
    ThumbnailWidget tile("Warm", nullptr);
    tile.show();
    EXPECT_FALSE(tile.nameLabel()->isVisible()) << "a new tile shows no name";
    // Switching off an animation that never ran does not count as a start of loading, so the name
    // stays hidden.
    tile.setLoadingIndicator(false);
    EXPECT_FALSE(tile.nameLabel()->isVisible());
    tile.setLoadingIndicator(true);
    EXPECT_TRUE(tile.nameLabel()->isVisible());
    EXPECT_TRUE(tile.loadingLabel()->isVisible());
    EXPECT_TRUE(tile.loadingLabel()->isRunning());
    EXPECT_EQ(tile.loadingLabel()->geometry(), tile.placeholder()->geometry());
    // The spinner is drawn over the picture.
    QImage picture(132, 132, QImage::Format_RGB32);
    // On a black picture any bright pixel near the middle must come from the spinner.
    picture.fill(Qt::black);
    tile.setThumbnail(picture);
    const QImage shot = tile.grab().toImage();
    // Looks at the central 32 x 32 pixels of the 132-pixel preview (50 to 81 on both axes) and
    // counts those brighter than mid grey. More than 10 is a low bar that holds whatever step the
    // animation has reached.
    int bright = 0;
    for (int y = 50; y < 82; ++y)
        for (int x = 50; x < 82; ++x) bright += qGray(shot.pixel(x, y)) > 128;
    EXPECT_GT(bright, 10);
    tile.setLoadingIndicator(false);
    EXPECT_TRUE(tile.nameLabel()->isVisible()) << "the name stays";
    EXPECT_FALSE(tile.loadingLabel()->isVisible());
    EXPECT_FALSE(tile.loadingLabel()->isRunning());
    EXPECT_EQ(tile.nameLabel()->text(), QStringLiteral("Warm"));
}

TEST(ThumbnailWidget, PicturesCoverThePreviewCentred) {
    // The preview is 132 pixels square. A picture is scaled until its shorter side fills it, and
    // the excess is cut equally on both sides. 100 x 200 is scaled by 1.32 to 132 x 264, so its
    // top lies at (132 - 264) / 2 = -66. A picture of size 0 x 0 is null and yields an empty
    // rectangle.
    struct Case {
        QSize picture;
        QRect drawn;
    } cases[] = {{{264, 132}, {-66, 0, 264, 132}},
                 {{100, 200}, {0, -66, 132, 264}},
                 {{132, 132}, {0, 0, 132, 132}},
                 {{0, 0}, {}}};
    for (const Case& c : cases) {
        ThumbnailWidget tile("x", nullptr);
        QImage image(c.picture, QImage::Format_RGB32);
        image.fill(Qt::red);
        tile.setThumbnail(image);
        EXPECT_EQ(tile.pictureRect(), c.drawn) << c.picture.width() << "x" << c.picture.height();
    }
    ThumbnailWidget tile("x", nullptr);
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    tile.setThumbnail(image);
    // The odd height serves as a marker: had setThumbnail laid out the labels again, it would be
    // overwritten.
    tile.nameLabel()->setFixedHeight(10);
    tile.setThumbnail(image);
    EXPECT_EQ(tile.nameLabel()->height(), 10) << "the same picture again changes nothing";
    // The null picture does replace the stored one, yet it skips the layout step, so the marker
    // survives.
    tile.setThumbnail(QImage());
    EXPECT_TRUE(tile.thumbnail().isNull());
    EXPECT_EQ(tile.nameLabel()->height(), 10) << "an empty picture leaves the labels";
}

TEST(ThumbnailWidget, AnyPressSelectsAndTheStarAndMarksAreSilent) {
    ThumbnailWidget tile("x", nullptr);
    tile.show();
    QSignalSpy selected(&tile, &ThumbnailWidget::selected);
    QSignalSpy favorite(&tile, &ThumbnailWidget::favorite);
    // Presses without releases: each button must send `selected` as soon as it goes down.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        QTest::mousePress(&tile, button, Qt::NoModifier, QPoint(60, 60));
    EXPECT_EQ(selected.count(), 3);
    tile.setStarred(true);
    EXPECT_TRUE(tile.isStarred());
    EXPECT_FALSE(tile.starButton()->isVisible());
    // `favorite` reports a user's action; setting the star from code must not send it, or an owner
    // that reacts by setting stars would be called back.
    EXPECT_EQ(favorite.count(), 0);
    EXPECT_FALSE(tile.isBase());
    tile.setBase(true);
    // Selection and base mark are separate states. select sets the dynamic property
    // "itemSelected", and deselect clears it.
    tile.select();
    EXPECT_TRUE(tile.isBase());
    EXPECT_TRUE(tile.property("itemSelected").toBool());
    tile.deselect();
    EXPECT_FALSE(tile.property("itemSelected").toBool());

    auto* button = new QPushButton(&tile);
    tile.setCustomButton(button);
    EXPECT_FALSE(button->isVisible());
    // The custom button appears while the pointer is over the tile. Enter and leave are sent
    // directly, so the test does not depend on where the real pointer is; sendEvent leaves
    // ownership with the caller, hence events on the stack.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(&tile, &enter);
    EXPECT_TRUE(button->isVisible());
    QApplication::sendEvent(&tile, &leave);
    EXPECT_FALSE(button->isVisible());
}

TEST(ThumbnailGroup, TheTitleStripAsksToOpenAndTheGridRepacks) {
    ThumbnailGroup group;
    group.resize(300, 200);
    group.show();
    EXPECT_FALSE(group.isExpandedState());
    EXPECT_FALSE(group.contentsFrame()->isVisible());
    QSignalSpy expanded(&group, &ThumbnailGroup::expandedChanged);
    QSignalSpy selected(&group, &ThumbnailGroup::selected);
    // The strip ends between the two presses: y = 15 already belongs to the contents, y = 14 is
    // the last row that counts as title.
    QTest::mousePress(&group, Qt::LeftButton, Qt::NoModifier, QPoint(40, 15));
    EXPECT_EQ(expanded.count(), 0);
    QTest::mousePress(&group, Qt::LeftButton, Qt::NoModifier, QPoint(40, 14));
    ASSERT_EQ(expanded.count(), 1);
    EXPECT_TRUE(expanded[0][0].toBool());
    EXPECT_EQ(selected.count(), 1);
    QTest::mouseRelease(&group, Qt::LeftButton, Qt::NoModifier, QPoint(40, 14));
    // expandedChanged(true) is a request here. The group's own state changes when expand is
    // called, so an owner can close other groups first.
    EXPECT_FALSE(group.isExpandedState()) << "only its owner opens the group";
    group.expand();
    EXPECT_TRUE(group.isExpandedState());
    EXPECT_TRUE(group.contentsFrame()->isVisible());

    QList<QWidget*> tiles;
    for (int i = 0; i < 5; ++i) {
        tiles << new QLabel(QString::number(i));
        group.addPreviewItem(tiles.last());
    }
    // Takes the second tile out of both the list and, through its destructor, the grid. The cell
    // stays empty until reposition packs the rest: labels 0, 2, 3, 4 go to (0,0), (0,1), (1,0),
    // (1,1).
    delete tiles.takeAt(1);
    group.reposition();
    for (int i = 0; i < tiles.size(); ++i) {
        int row = -1, column = -1, rs, cs;
        group.grid()->getItemPosition(group.grid()->indexOf(tiles[i]), &row, &column, &rs, &cs);
        EXPECT_EQ(row, i / 2);
        EXPECT_EQ(column, i % 2);
    }

    group.setShowTitle(false);
    QTest::mousePress(&group, Qt::LeftButton, Qt::NoModifier, QPoint(40, 5));
    // The count is still the 1 from the earlier press, so this one sent nothing.
    EXPECT_EQ(expanded.count(), 1) << "no title strip without a title";
    // Being a category item creates the apply button, but it sits in the title and therefore stays
    // hidden until the title is shown again.
    group.setIsCategoryItem(true);
    ASSERT_NE(group.applyButton(), nullptr);
    EXPECT_FALSE(group.applyButton()->isVisible());
    group.setShowTitle(true);
    EXPECT_TRUE(group.applyButton()->isVisible());
    EXPECT_TRUE(group.isExpandedState());
}
