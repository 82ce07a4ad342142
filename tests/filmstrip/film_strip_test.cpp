#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>

#include "FilmStripItemDelegate.h"
#include "FilmStripThumbsCache.h"
#include "FilmStripWidget.h"
#include "filmstrip_support.h"

using namespace filmstrip_test;

namespace {

// The colour the loading picture fills its square with.
const QColor kLoadingFill(0x2a, 0x2d, 0x33);
const QColor kBrokenFill(0x3b, 0x2b, 0x2b);

void moveTo(QWidget* viewport, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

QPoint centre(const QRect& box) {
    return box.center();
}

class FilmStrip : public FilmStripTest {
protected:
    void SetUp() override {
        FilmStripTest::SetUp();
        QSettings().remove(QStringLiteral("filmStripBar"));
    }
    void TearDown() override {
        strip.reset();
        FilmStripTest::TearDown();
    }
    FilmStripWidget* makeStrip(int width = 800) {
        strip = std::make_unique<FilmStripWidget>();
        strip->setFileManager(&files);
        strip->resize(width, 159);
        strip->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(strip.get()));
        return strip.get();
    }
    QStringList photos(int count) { return writePhotos(QDir(dir.path()), "s", count); }
    QListView* list() const { return strip->listView(); }
    QRect itemRect(int row) const { return list()->visualRect(list()->model()->index(row, 0)); }
    QRgb pixelAt(QPoint viewportPos) const {
        return list()->viewport()->grab().toImage().pixel(viewportPos *
                                                          list()->viewport()->devicePixelRatioF());
    }

    std::unique_ptr<FilmStripWidget> strip;
};

}  // namespace

// The stored state decides whether the strip starts folded; the toggle and Shift+Space flip
// it and store it.
TEST_F(FilmStrip, ExpandedStateComesFromTheSettingsAndFlipsByToggleAndShiftSpace) {
    struct Case {
        QVariant stored;
        bool expanded;
    };
    for (const Case& c : {Case{QVariant(), true}, Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        if (c.stored.isValid())
            QSettings().setValue(QStringLiteral("filmStripBar"), c.stored);
        else
            QSettings().remove(QStringLiteral("filmStripBar"));
        makeStrip();
        auto* toggle = strip->findChild<QToolButton*>(QStringLiteral("filmStripToggle"));
        auto* container = strip->findChild<QWidget*>(QStringLiteral("filmStripContainer"));
        ASSERT_TRUE(toggle && container);
        EXPECT_EQ(strip->toggled(), c.expanded);
        EXPECT_EQ(container->isVisible(), c.expanded);
        EXPECT_EQ(toggle->arrowType(), c.expanded ? Qt::DownArrow : Qt::UpArrow);
        EXPECT_EQ(QPixmapCache::cacheLimit(), 100240);

        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_EQ(strip->toggled(), !c.expanded);
        EXPECT_EQ(container->isVisible(), !c.expanded);
        EXPECT_EQ(QSettings().value(QStringLiteral("filmStripBar")).toBool(), !c.expanded);

        strip->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(strip.get()));
        QTest::keyClick(strip.get(), Qt::Key_Space, Qt::ShiftModifier);
        EXPECT_EQ(strip->toggled(), c.expanded);
        EXPECT_EQ(toggle->arrowType(), c.expanded ? Qt::DownArrow : Qt::UpArrow);
        EXPECT_EQ(QSettings().value(QStringLiteral("filmStripBar")).toBool(), c.expanded);
    }
}

// One item per open photograph in list order, its path as text; names go into tool tips as
// text, never as markup. The current row follows the manager, also when a closed image
// before it moves it without a new current index.
TEST_F(FilmStrip, ItemsFollowTheOpenFileListAndKeepTheCurrentOne) {
    makeStrip();
    const QDir folder(dir.path());
    const QStringList paths{writePhoto(folder, "first.jpg"), writePhoto(folder, "a<b>&c.jpg"),
                            writePhoto(folder, "third.jpg")};
    files.addFiles(paths, true, false);
    QAbstractItemModel* model = list()->model();
    ASSERT_EQ(model->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(model->index(row, 0).data().toString(), key(paths[row]));
    EXPECT_EQ(model->index(1, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("<p>a&lt;b&gt;&amp;c.jpg</p>"));
    EXPECT_EQ(list()->currentIndex().row(), 0);

    files.setCurrentFileIndex(2);
    EXPECT_EQ(list()->currentIndex().row(), 2);
    const QModelIndex stale = model->index(2, 0);
    files.removeByIndex(0);
    ASSERT_EQ(list()->model()->rowCount(), 2);
    EXPECT_EQ(list()->currentIndex().row(), 1);
    EXPECT_EQ(list()->currentIndex().data().toString(), key(paths[2]));
    strip->onFilmStripUpdated(stale);  // a late report about the replaced model is ignored
    processQueued();
}

// Releases on the three buttons ask to save, close or reveal that image, anywhere else to make
// it current; a press alone changes nothing. Moving over a button names it in the tool tip.
TEST_F(FilmStrip, ButtonsOfAnItemAndItsToolTips) {
    makeStrip();
    const QDir folder(dir.path());
    files.addFiles({writePhoto(folder, "one.jpg"), writePhoto(folder, "tw<o>.jpg"),
                    writePhoto(folder, "three.jpg")},
                   true, false);
    QWidget* viewport = list()->viewport();
    const QRect item = itemRect(1);
    using D = FilmStripItemDelegate;

    struct Tip {
        QPoint pos;
        QString text;
    };
    for (const Tip& t :
         {Tip{centre(D::buttonRect(D::SaveButton, item)), "Save file"},
          Tip{centre(D::buttonRect(D::CloseButton, item)), "Close image"},
          Tip{centre(D::buttonRect(D::RevealButton, item)), "Reveal image in Finder"},
          Tip{item.center(), "<p>" + key(dir.filePath("tw&lt;o&gt;.jpg")) + "</p>"}}) {
        moveTo(viewport, t.pos);
        EXPECT_EQ(list()->model()->index(1, 0).data(Qt::ToolTipRole).toString(), t.text);
    }

    QSignalSpy saves(strip.get(), &FilmStripWidget::downloadFilebyIndex);
    QSignalSpy reveals(strip.get(), &FilmStripWidget::openByImagePath);
    QTest::mousePress(viewport, Qt::LeftButton, {}, item.center());
    EXPECT_EQ(files.currentFileIndex(), 0) << "a press alone selects nothing";
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, item.center());
    EXPECT_EQ(files.currentFileIndex(), 1);

    QTest::mouseClick(viewport, Qt::LeftButton, {},
                      centre(D::buttonRect(D::SaveButton, itemRect(2))));
    QTest::mouseClick(viewport, Qt::LeftButton, {},
                      centre(D::buttonRect(D::RevealButton, itemRect(0))));
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves.first().first().toInt(), 2);
    ASSERT_EQ(reveals.size(), 1);
    EXPECT_EQ(reveals.first().first().toInt(), 0);
    EXPECT_EQ(files.currentFileIndex(), 1) << "buttons do not make their image current";

    QTest::mouseClick(viewport, Qt::LeftButton, {},
                      centre(D::buttonRect(D::CloseButton, itemRect(2))));
    ASSERT_EQ(files.images().size(), 2);
    EXPECT_EQ(files.currentFileIndex(), 1);
    EXPECT_EQ(QFileInfo(files.currentFile()).fileName(), QStringLiteral("tw<o>.jpg"));
}

// The boxes sit 20, 40 and 60 pixels left of the item's right edge, 8 pixels from the top;
// the edition logging as "Sorvel2LR" has no save button and moves the others right.
TEST_F(FilmStrip, ButtonBoxesAndTheEditionWithoutSave) {
    using D = FilmStripItemDelegate;
    const QRect item(8, 8, 112, 112);
    const QString logName = Environment::logFileName();
    struct Case {
        QString log;
        QRect save, close, reveal;
    };
    for (const Case& c :
         {Case{"Lumora", QRect(99, 8, 16, 16), QRect(79, 8, 16, 16), QRect(59, 8, 16, 16)},
          Case{"Sorvel2LR", QRect(), QRect(99, 8, 16, 16), QRect(79, 8, 16, 16)}}) {
        SCOPED_TRACE(c.log.toStdString());
        Environment::setLogFileName(c.log);
        EXPECT_EQ(D::buttonRect(D::SaveButton, item), c.save);
        EXPECT_EQ(D::buttonRect(D::CloseButton, item), c.close);
        EXPECT_EQ(D::buttonRect(D::RevealButton, item), c.reveal);
        EXPECT_EQ(D::buttonAt(QPoint(100, 23), item),
                  c.save.isNull() ? D::CloseButton : D::SaveButton);
        EXPECT_EQ(D::buttonAt(QPoint(100, 24), item), D::NoButton);
        EXPECT_EQ(D::buttonAt(QPoint(58, 10), item), D::NoButton);

        // Under the pointer the buttons are drawn into their boxes, elsewhere nothing.
        QSharedPointer<FilmStripThumbsCache> cache(new FilmStripThumbsCache, &QObject::deleteLater);
        FilmStripItemDelegate delegate(cache, nullptr);
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("/nowhere/x.jpg")));
        QPixmap plain(112, 112);
        plain.fill(Qt::white);
        QPixmapCache::insert(QStringLiteral("/nowhere/x.jpg"), plain);
        QImage hovered(136, 130, QImage::Format_RGB32), still(136, 130, QImage::Format_RGB32);
        for (QImage* canvas : {&hovered, &still}) {
            canvas->fill(Qt::white);
            QPainter painter(canvas);
            QStyleOptionViewItem option;
            option.rect = item;
            option.state = canvas == &hovered ? QStyle::State_MouseOver : QStyle::State_None;
            delegate.paint(&painter, option, model.index(0, 0));
        }
        for (D::Button b : {D::SaveButton, D::CloseButton, D::RevealButton}) {
            const QRect box = D::buttonRect(b, item);
            if (box.isNull()) continue;
            EXPECT_NE(hovered.pixel(box.center()), still.pixel(box.center())) << int(b);
        }
        if (c.save.isNull()) EXPECT_EQ(hovered.pixel(QPoint(59, 16)), still.pixel(QPoint(59, 16)));
    }
    Environment::setLogFileName(logName);
}

// Hovering an item that is not current for a second shows its preview centred 10 pixels above
// it; the current item never shows one, and leaving hides it.
TEST_F(FilmStrip, PreviewPopsUpAboveAnotherItemAfterOneSecond) {
    makeStrip();
    const QStringList paths = photos(3);
    files.addFiles(paths, true, false);
    for (const QString& path : paths) {
        QPixmap preview(150, 100);
        preview.fill(Qt::yellow);
        QPixmapCache::insert(LmvImage::previewCacheKey(key(path)), preview);
    }
    QWidget* viewport = list()->viewport();
    QLabel* popup = strip->previewLabel();

    moveTo(viewport, itemRect(0).center());
    ASSERT_TRUE(waitForTimers(strip.get()));
    EXPECT_FALSE(popup->isVisible()) << "the current item";

    moveTo(viewport, itemRect(1).center());
    // The popup waits a second over an item: it stays hidden for half of it.
    EXPECT_TRUE(holdsFor([&] { return !popup->isVisible(); }, 500));
    moveTo(viewport, itemRect(1).center() + QPoint(3, 0));  // the same item: the wait goes on
    ASSERT_TRUE(waitUntil([&] { return popup->isVisible(); }, 1500));
    const QRect item = itemRect(1);
    const QPoint top = viewport->mapToGlobal(item.topLeft());
    EXPECT_EQ(popup->size(), QSize(150, 100));
    EXPECT_EQ(popup->pos(), QPoint(top.x() + (item.width() - 150) / 2, top.y() - 100 - 10));
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::ToolTip));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    EXPECT_FALSE(popup->isVisible());

    QPixmapCache::remove(LmvImage::previewCacheKey(key(paths[2])));
    moveTo(viewport, itemRect(2).center());
    ASSERT_TRUE(waitForTimers(strip.get()));
    EXPECT_FALSE(popup->isVisible()) << "no preview cached, no popup";
}

// The visible range reaches the manager one second after the last scroll change.
TEST_F(FilmStrip, VisibleRangeIsReportedOneSecondAfterScrolling) {
    makeStrip();
    files.addFiles(photos(40), false, false);
    ASSERT_TRUE(waitUntil([&] { return files.filmstripRange().first == 0; }, 3000));
    const QPair<int, int> first = files.filmstripRange();
    EXPECT_GT(first.second, 2);
    EXPECT_LT(first.second, 10);

    QScrollBar* bar = list()->horizontalScrollBar();
    // The range waits a second after each change: it stays as it was through half of it, and
    // through most of the second that the next change restarts.
    const auto unchanged = [&] { return files.filmstripRange() == first; };
    bar->setValue(10);
    EXPECT_TRUE(holdsFor(unchanged, 500));
    bar->setValue(12);
    EXPECT_TRUE(holdsFor(unchanged, 700)) << "each change restarts the wait";
    ASSERT_TRUE(waitUntil([&] { return files.filmstripRange().first == 12; }, 1000));
    EXPECT_EQ(files.filmstripRange().second - 12, first.second);
    EXPECT_TRUE(strip->isIndexVisible(12));
    EXPECT_FALSE(strip->isIndexVisible(11));

    list()->resize(8, list()->height());
    const QPair<int, int> narrow = FilmStripWidget::getVisibleIndices(list());
    EXPECT_EQ(narrow.first, narrow.second);
}

// Moving to the next or previous file through the manager brings it to the middle.
TEST_F(FilmStrip, NextAndPreviousFileAreScrolledToTheMiddle) {
    makeStrip();
    files.addFiles(photos(40), false, false);
    files.setCurrentFileIndex(20);
    QScrollBar* bar = list()->horizontalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }, 3000));
    files.selectNextFile();
    ASSERT_TRUE(waitUntil([&] { return files.currentFileIndex() == 21; }, 3000));
    // Past the time in which a command counts from where "next" started.
    ASSERT_TRUE(waitUntil([&] { return !files.isNavigating(); }, 3000));
    processQueued();
    EXPECT_EQ(bar->value(), 21 - bar->pageStep() / 2);
    files.selectPreviousFile();
    ASSERT_TRUE(waitUntil([&] { return files.currentFileIndex() == 20; }, 3000));
    ASSERT_TRUE(waitUntil([&] { return !files.isNavigating(); }, 3000));
    processQueued();
    EXPECT_EQ(bar->value(), 20 - bar->pageStep() / 2);
}

// Until its thumbnail exists an item shows the loading picture; a truncated photograph then
// shows the broken picture with the reason in its tool tip and is not asked again, a readable
// one gets its thumbnail. The strip tells which document could not be read.
TEST_F(FilmStrip, LoadingPictureStaysUntilAThumbnailOrTheBrokenPictureArrives) {
    makeStrip();
    qRegisterMetaType<SharedLmvImage>("SharedLmvImage");
    QSignalSpy unreadable(strip.get(), &FilmStripWidget::fileUnreadable);
    const QDir folder(dir.path());
    const QColor red(200, 40, 30);
    files.addFiles({writePhoto(folder, "good.jpg", red),
                    copyFixture(folder, "malformed/jpeg-cut-in-scan-without-eoi.jpg", "cut.jpg")},
                   false, false);
    ASSERT_EQ(files.images().size(), 2);
    const QModelIndex good = list()->model()->index(0, 0), cut = list()->model()->index(1, 0);
    QSharedPointer<FilmStripThumbsCache> cache = strip->thumbsCache();
    {
        PoolLatch latch;
        list()->viewport()->repaint();
        EXPECT_TRUE(cache->isPending(good));
        EXPECT_TRUE(cache->isPending(cut));
        EXPECT_TRUE(nearColour(pixelAt(itemRect(0).center()), kLoadingFill, 3));
        EXPECT_TRUE(nearColour(pixelAt(itemRect(1).center()), kLoadingFill, 3));
    }
    ASSERT_TRUE(waitUntil([&] { return !cache->isPending(good) && !cache->isPending(cut); }));
    settle();
    EXPECT_TRUE(waitUntil([&] { return nearColour(pixelAt(itemRect(0).center()), red, 40); }));
    // The broken picture: its ground above the picture's frame, the orange frame at the centre.
    EXPECT_TRUE(nearColour(pixelAt(itemRect(1).center() - QPoint(0, 35)), kBrokenFill, 3));
    EXPECT_FALSE(nearColour(pixelAt(itemRect(1).center()), kLoadingFill, 20));
    const QString failure = cut.data(FilmStripItemDelegate::FailureRole).toString();
    EXPECT_TRUE(failure.startsWith("JPEG data cannot be decoded")) << failure.toStdString();
    EXPECT_FALSE(failure.contains(dir.path())) << "the tile names the file itself";
    EXPECT_TRUE(cut.data(Qt::ToolTipRole).toString().contains("cut.jpg"));
    EXPECT_TRUE(cut.data(Qt::ToolTipRole)
                    .toString()
                    .contains("This file cannot be read: " + failure.toHtmlEscaped()));
    EXPECT_TRUE(good.data(FilmStripItemDelegate::FailureRole).isNull());
    ASSERT_EQ(unreadable.size(), 1);
    EXPECT_EQ(unreadable.first().at(0).value<SharedLmvImage>(), files.images().at(1));
    {
        PoolLatch latch;
        list()->viewport()->repaint();
        EXPECT_FALSE(cache->isPending(cut)) << "not asked again";
        EXPECT_FALSE(cache->isPending(good));
    }

    // The document's own failure shows too, and a document that loads after all clears it.
    const SharedLmvImage photo = files.images().at(0);
    photo->setLoadError(photo->filePath() + ": the file is truncated");
    photo->setLoadStatus(LmvImage::LoadFailed);
    EXPECT_EQ(good.data(FilmStripItemDelegate::FailureRole).toString(), "the file is truncated");
    photo->setLoadStatus(LmvImage::Decoded);
    EXPECT_TRUE(good.data(FilmStripItemDelegate::FailureRole).isNull());
}
