// The page grid: building cells, the active cell and its outline, the quick-correct relay, the
// colour-balance values as a parameter panel, and the zoom lock over real photographs.
#include <QGridLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <cmath>

#include "../view/view_support.h"
#include "ImageArea.h"
#include "PageGridView.h"
#include "PageItemWidget.h"
#include "ParamFunctions.h"
#include "QLMVParams.h"
#include "SingleImageArea.h"
#include "pages_support.h"

using namespace pages_test;

namespace {

// Drives the page grid through its public calls and signals, with the test standing in for the
// main window. A click on an inactive cell only makes the page ask for a change; the cell becomes
// active when the test answers with setCurrentImage(), so most tests are a sequence of click,
// recorded signals and answer. Layout, activation and relay tests use documents whose paths do not
// exist, while the zoom-lock fixture loads two pictures because regions and dividers need real
// image sizes. Changes to the views may be queued, so the tests run the event queue before they
// read regions or pixels.
QList<SharedLmvImage> documents(int n) {
    QList<SharedLmvImage> list;
    for (int i = 0; i < n; ++i) list << document({}, QStringLiteral("/nonexistent/%1.jpg").arg(i));
    return list;
}

// The page's signals in the order they came, as text.
class Recorder {
public:
    // The handlers capture this but are bound to the page's lifetime, not the recorder's, so the
    // page must not emit any of these signals once the recorder is gone.
    explicit Recorder(PageGridView* page) {
        // Only the cell index is kept; a test that also needs the photograph connects its own
        // handler.
        QObject::connect(
            page, &PageGridView::requestCurrentImageChange, page,
            [this](int i, SharedLmvImage) { events << QStringLiteral("request %1").arg(i); });
        QObject::connect(
            page, &PageGridView::quickCorrectChanged, page,
            [this](QuickCorrectAction a, Qt::MouseButton b, Qt::KeyboardModifiers m) {
                events << QStringLiteral("qc %1 %2 %3").arg(int(a)).arg(int(b)).arg(int(m));
            });
        QObject::connect(page, &PageGridView::changed, page, [this](bool moving) {
            events << QStringLiteral("changed %1").arg(moving);
        });
    }
    QStringList events;
};

// Builds the expected text for one relayed click. It has to stay the same format as the recorder's
// quickCorrectChanged handler, since the tests compare the strings as a whole.
QString qc(QuickCorrectAction a, Qt::MouseButton b, Qt::KeyboardModifiers m) {
    return QStringLiteral("qc %1 %2 %3").arg(int(a)).arg(int(b)).arg(int(m));
}

// Reads the pixel just left of the cell's image area, halfway down, where the page paints the
// outline. The area's corner is mapped to page coordinates first, because the grabbed picture
// covers the whole page. Widget coordinates are used directly as picture coordinates, which holds
// for a device pixel ratio of 1.
QColor outlinePixel(PageGridView& page, PageItemWidget* cell) {
    const QImage picture = page.grab().toImage();
    const QPoint topLeft = cell->imageArea()->mapTo(&page, QPoint(0, 0));
    return picture.pixelColor(topLeft.x() - 1, topLeft.y() + cell->imageArea()->height() / 2);
}

// A 3 x 2 page of unloaded documents on the screen, the first one current.
struct ShownPage {
    // Needs n of at least 1, since the first document is made current. With n = 3, cells 0 to 2
    // hold photographs and cells 3 to 5 are hidden.
    explicit ShownPage(int n) : docs(documents(n)) {
        page.resize(900, 600);
        page.displayImages(docs, 3, 2);
        page.setCurrentImage(docs.at(0));
        page.show();
    }
    // Kept out of the constructor so that each test can wrap it in ASSERT_TRUE, which cannot be
    // used inside a constructor.
    bool exposed() { return QTest::qWaitForWindowExposed(&page); }
    QList<SharedLmvImage> docs;
    PageGridView page;
};

}  // namespace

TEST(PageGridView, StartsWithOneActiveCellAndRebuildsOnlyForANewGridSize) {
    PageGridView page;
    ASSERT_EQ(page.pageItems().size(), 1);
    EXPECT_EQ(page.activePageItem(), page.pageItems().first());
    EXPECT_FALSE(page.zoomLock());
    // A guarded pointer turns null when its object is destroyed, so the old cell's deletion can be
    // checked later without touching freed memory.
    QPointer<PageItemWidget> first = page.pageItems().first();

    const QList<SharedLmvImage> docs = documents(2);
    page.displayImages(docs, 3, 2, ImageArea::VIEW_SINGLE);
    ASSERT_EQ(page.pageItems().size(), 6);
    // Building a new grid leaves no active cell; one appears only after the current photograph is
    // set.
    EXPECT_EQ(page.activePageItem(), nullptr);
    auto* grid = qobject_cast<QGridLayout*>(page.layout());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->spacing(), 1);
    for (int i = 0; i < 6; ++i) {
        PageItemWidget* cell = page.pageItems().at(i);
        int row = -1, column = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(cell), &row, &column, &rs, &cs);
        // Cells fill the grid row by row: with three columns, index 4 lands in row 1, column 1.
        EXPECT_EQ(row, i / 3);
        EXPECT_EQ(column, i % 3);
        // Cells without a photograph are hidden but keep their place: the grid does not reflow.
        EXPECT_EQ(cell->isHidden(), i >= 2) << i;
        EXPECT_EQ(cell->sizePolicy().retainSizeWhenHidden(), i >= 2) << i;
    }
    EXPECT_EQ(page.pageItems().at(1)->lmvImage(), docs.at(1));
    // Objects released with deleteLater() wait for an event loop, and this test never runs one.
    // Sending the deferred deletions by hand lets the guarded pointer clear.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // The same grid size keeps the cells and their view mode, whatever mode is asked for.
    const QList<PageItemWidget*> cells = page.pageItems();
    // One photograph now fills a page that showed two, so cell 1 must go back to hidden although
    // the cell itself is reused.
    page.displayImages(docs.mid(0, 1), 3, 2, ImageArea::VIEW_DOUBLE);
    EXPECT_EQ(page.pageItems(), cells);
    EXPECT_EQ(cells.first()->imageArea()->viewMode(), ImageArea::VIEW_SINGLE);
    EXPECT_TRUE(cells.at(1)->isHidden());

    // Photographs beyond the cells are left out.
    page.displayImages(documents(8), 3, 2);
    EXPECT_EQ(page.shownImages().size(), 6);

    // Going from 3 x 2 to 1 x 1 forces a rebuild, and only then does the requested view mode take
    // effect.
    page.displayImages(docs, 1, 1, ImageArea::VIEW_DOUBLE);
    ASSERT_EQ(page.pageItems().size(), 1);
    EXPECT_EQ(page.pageItems().first()->imageArea()->viewMode(), ImageArea::VIEW_DOUBLE);
}

TEST(PageGridView, TheCurrentPhotographsCellBecomesActive) {
    PageGridView page;
    const QList<SharedLmvImage> docs = documents(3);
    page.displayImages(docs, 3, 2);
    // Each entry holds the new index, the new area and the previous area, so the list proves both
    // the order of the changes and that ignored calls emit nothing.
    QList<std::tuple<int, ImageArea*, ImageArea*>> changes;
    QObject::connect(&page, &PageGridView::activeImageAreaChanged, &page,
                     [&](int i, ImageArea* n, ImageArea* o) {
                         changes.append({i, n, o});
                     });
    ImageArea* area0 = page.pageItems().at(0)->imageArea();
    ImageArea* area1 = page.pageItems().at(1)->imageArea();

    page.setCurrentImage(docs.at(1));
    page.setCurrentImage(docs.at(1));  // already active
    page.setCurrentImage(document());  // not on the page
    page.setCurrentImage(SharedLmvImage());
    page.setCurrentImage(docs.at(0));
    // The last argument picks the cell: 1 activates cell 1, while 6 is just past the last index,
    // 5.
    page.currentFileIndexChanged(7, 0, 1);
    page.currentFileIndexChanged(7, 0, 6);  // no such cell
    page.setActivePageItem(-1, false);
    // Eight calls give three changes. The first has no previous area because nothing was active
    // after the grid was built; each later one names the area that the entry before it activated.
    const QList<std::tuple<int, ImageArea*, ImageArea*>> expected = {
        {1, area1, nullptr}, {0, area0, area1}, {1, area1, area0}};
    EXPECT_EQ(changes, expected);
    // The final call with -1 does not clear the active cell, so cell 1 stays active.
    EXPECT_EQ(page.activeIndex(), 1);
    EXPECT_EQ(page.activeSingleArea(), page.pageItems().at(1)->singleArea());
    EXPECT_EQ(page.imageAreas().size(), 6);
}

TEST(PageGridView, ClickingAnotherCellAsksToMakeItCurrentAndWaits) {
    ShownPage shown(3);
    ASSERT_TRUE(shown.exposed());
    PageGridView& page = shown.page;
    const QList<SharedLmvImage>& docs = shown.docs;
    QList<std::pair<int, SharedLmvImage>> requests;
    QObject::connect(&page, &PageGridView::requestCurrentImageChange, &page,
                     [&](int i, SharedLmvImage image) {
                         requests.append({i, image});
                     });

    // As a press into each area reports it.
    SingleImageArea* other = page.pageItems().at(2)->singleArea();
    // Emitting the area's own signal also tests the connection between cell and page; the direct
    // calls further down test only the page's handler.
    emit other->imageAreaSelected(other);
    SingleImageArea* active = page.pageItems().at(0)->singleArea();
    emit active->imageAreaSelected(active);
    // A cell without a photograph is hidden; a selection of no cell is ignored.
    page.imageAreaSelected(page.pageItems().at(4)->singleArea());
    page.imageAreaSelected(nullptr);
    // Four selections lead to one request. Cell 0 is already active, cell 4 has no photograph and
    // the null area belongs to no cell, which leaves cell 2.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().first, 2);
    EXPECT_EQ(requests.first().second, docs.at(2));
    // The request alone must not move the active cell: nobody has answered it with
    // setCurrentImage() yet.
    EXPECT_EQ(page.activeIndex(), 0);
}

TEST(PageGridView, OnlyAPageOfSeveralCellsOutlinesItsActiveCell) {
    // The comparison is exact, so this must equal the colour the page paints, without any blending
    // at the sampled pixel.
    const QColor outline(0x45, 0xC5, 0xE3);
    PageGridView page;
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QList<SharedLmvImage> docs = documents(3);
    page.displayImages(docs.mid(0, 1), 1, 1);
    page.setCurrentImage(docs.at(0));
    EXPECT_NE(outlinePixel(page, page.pageItems().at(0)), outline);

    page.displayImages(docs, 3, 2);
    page.setCurrentImage(docs.at(1));
    // Lets pending layout and paint events run, so that the sampled position belongs to the
    // settled grid.
    QApplication::processEvents();
    EXPECT_EQ(outlinePixel(page, page.pageItems().at(1)), outline);
    EXPECT_NE(outlinePixel(page, page.pageItems().at(0)), outline);
    EXPECT_NE(outlinePixel(page, page.pageItems().at(2)), outline);
    page.setCurrentImage(docs.at(2));
    QApplication::processEvents();
    EXPECT_EQ(outlinePixel(page, page.pageItems().at(2)), outline);
    // The outline must also leave the cell that was active before, not just appear around the new
    // one.
    EXPECT_NE(outlinePixel(page, page.pageItems().at(1)), outline);
}

TEST(PageGridView, QuickCorrectClicksAreRelayedForTheActiveCell) {
    struct Case {
        bool onActive;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        QuickCorrectAction action;
    };
    const QList<Case> cases = {
        {true, Qt::LeftButton, Qt::NoModifier, QuickCorrectRed},
        {true, Qt::RightButton, Qt::ShiftModifier, QuickCorrectExposure},
        {true, Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier, QuickCorrectStrength},
        {false, Qt::LeftButton, Qt::NoModifier, QuickCorrectBlue},
        {false, Qt::RightButton, Qt::ControlModifier, QuickCorrectGreen},
        {false, Qt::MiddleButton, Qt::AltModifier, QuickCorrectRed},
    };
    for (const Case& c : cases) {
        // A fresh page for each case keeps a waiting request or a changed active cell from leaking
        // into the next one.
        ShownPage shown(3);
        ASSERT_TRUE(shown.exposed());
        PageGridView& page = shown.page;
        const QList<SharedLmvImage>& docs = shown.docs;
        Recorder recorder(&page);
        // Cell 0 is the active one and cell 2 the last with a photograph, so both can be clicked.
        const int clicked = c.onActive ? 0 : 2;
        press(page.pageItems().at(clicked)->button(c.action), c.button, c.modifiers);
        const QString relayed = qc(c.action, c.button, c.modifiers);
        if (c.onActive) {
            // The main window stores the step itself: no changed() follows.
            EXPECT_EQ(recorder.events, QStringList({relayed}));
            continue;
        }
        EXPECT_EQ(recorder.events, QStringList({QStringLiteral("request 2")}));
        // An unrelated activation neither relays nor keeps the request.
        page.setCurrentImage(docs.at(1));
        // Cell 2 is the one that was clicked, yet nothing is relayed: activating cell 1 in between
        // has already dropped its request.
        page.setCurrentImage(docs.at(2));
        EXPECT_EQ(recorder.events, QStringList({QStringLiteral("request 2")}));
    }
}

TEST(PageGridView, AQuickCorrectOnAnotherCellFollowsItsActivationOnce) {
    ShownPage shown(3);
    ASSERT_TRUE(shown.exposed());
    PageGridView& page = shown.page;
    const QList<SharedLmvImage>& docs = shown.docs;
    Recorder recorder(&page);
    int ownHandlerCalls = 0;
    // A handler of the page's own that must survive the relay.
    QObject::connect(&page, &PageGridView::activeImageAreaChanged, &page,
                     [&] { ++ownHandlerCalls; });

    press(page.pageItems().at(1)->button(QuickCorrectRed), Qt::RightButton, Qt::ShiftModifier);
    // A second click elsewhere replaces the first request: one waits at a time.
    press(page.pageItems().at(2)->button(QuickCorrectBlue), Qt::LeftButton, Qt::NoModifier);
    page.setCurrentImage(docs.at(2));
    page.setCurrentImage(docs.at(1));
    page.setCurrentImage(docs.at(2));
    // The red click on cell 1 is never relayed, even when cell 1 becomes active later, because the
    // blue click replaced it. The blue one is relayed on the first activation of cell 2 and not
    // repeated on the second.
    EXPECT_EQ(recorder.events,
              QStringList({QStringLiteral("request 1"), QStringLiteral("request 2"),
                           qc(QuickCorrectBlue, Qt::LeftButton, Qt::NoModifier)}));
    // The active cell moves three times: 0 to 2, 2 to 1 and 1 to 2. If the relay dropped every
    // connection of the signal after its one use, this count would stop early.
    EXPECT_EQ(ownHandlerCalls, 3);
}

TEST(PageGridView, AWaitingQuickCorrectIsDroppedAfterTheTimeout) {
    ShownPage shown(2);
    ASSERT_TRUE(shown.exposed());
    PageGridView& page = shown.page;
    const QList<SharedLmvImage>& docs = shown.docs;
    Recorder recorder(&page);
    press(page.pageItems().at(1)->button(QuickCorrectGreen), Qt::LeftButton, Qt::NoModifier);
    // Until the request's time runs out and drops it.
    ASSERT_TRUE(test_support::waitForTimers(&page, 2 * PageGridView::kPendingQuickCorrectMs));
    // The right cell becomes active, but too late: only the original request is on record.
    page.setCurrentImage(docs.at(1));
    EXPECT_EQ(recorder.events, QStringList({QStringLiteral("request 1")}));
}

TEST(PageGridView, ReadsAndFillsTheColourBalanceOfTheActiveCell) {
    PageGridView page;
    const QList<SharedLmvImage> docs = documents(2);
    page.displayImages(docs, 3, 2);
    PageItemWidget* cell = page.pageItems().at(1);
    page.setCurrentImage(docs.at(1));
    Recorder recorder(&page);

    QLMVParams stack(4);
    QLMVPlatform::initializeDefaultParams(&stack.params[0], ProductLine::Kestrum);
    LMVParams& layer = stack.params[0];
    // With ASSOn set, the exposure button shows the detected exposure if there is one, otherwise
    // the layer's strength. The values 35 and 60 differ so that the source of the shown number is
    // clear.
    layer.ASSOn = true;
    layer.strength = 60;
    layer.iDeltaR = 11;
    layer.iDeltaG = -12;
    layer.iDeltaB = 13;
    // Despite the name, this button is not fed by layer.strength, which belongs to the exposure
    // button. The 44 is a marker that reading the stack must leave in place.
    cell->setQuickCorrectValue(QuickCorrectStrength, 44);

    LMVDetector detector{};
    detector.bAutoExposureDone = true;
    detector.iAutoexposure = 35;
    // The detected 35 appears at once and is also remembered, so the readParams() that follows
    // does not overwrite it with 60.
    page.postApply(&stack, &detector);
    EXPECT_EQ(cell->quickCorrectValue(QuickCorrectExposure), 35);
    page.readParams(&stack);
    EXPECT_EQ(cell->quickCorrectValue(QuickCorrectExposure), 35);  // the detected exposure
    EXPECT_EQ(cell->quickCorrectValue(QuickCorrectRed), 11);
    EXPECT_EQ(cell->quickCorrectValue(QuickCorrectGreen), -12);
    EXPECT_EQ(cell->quickCorrectValue(QuickCorrectBlue), 13);
    EXPECT_EQ(cell->quickCorrectValue(QuickCorrectStrength), 44);  // not touched
    // Without ASSOn the remembered exposure no longer counts and the layer's own 60 is shown.
    layer.ASSOn = false;
    page.readParams(&stack);
    EXPECT_EQ(cell->quickCorrectValue(QuickCorrectExposure), 60);
    layer.ASSOn = true;
    // The detector still holds 35, but with its done flag off that number must be ignored, even
    // though ASSOn is on again.
    detector.bAutoExposureDone = false;
    page.postApply(&stack, &detector);  // clears the detected exposure
    page.readParams(&stack);
    EXPECT_EQ(cell->quickCorrectValue(QuickCorrectExposure), 60);
    page.readParams(nullptr);
    page.postApply(nullptr, &detector);

    // Filling writes the three colour values and nothing else.
    cell->setQuickCorrectValue(QuickCorrectRed, -7);
    // Exposure is changed only in the cell; if filling wrote it back, the comparison with the
    // expected layer would fail.
    cell->setQuickCorrectValue(QuickCorrectExposure, 99);
    QLMVParams copy(&stack);
    page.fillParams(&copy);
    // Green and blue already match the stack, as readParams() put -12 and 13 into the cell, so red
    // is the only difference to expect.
    LMVParams expected = stack.params[0];
    expected.iDeltaR = -7;
    EXPECT_TRUE(copy.params[0] == expected);
    page.fillParams(nullptr);
    page.setQuickCorrectValue(QuickCorrectBlue, 3);
    EXPECT_EQ(cell->quickCorrectValue(QuickCorrectBlue), 3);
    // Reading, filling and setting values from code must stay silent. Otherwise a plain refresh of
    // the buttons would look like an edit by the user.
    EXPECT_TRUE(recorder.events.isEmpty());

    // Without an active cell nothing is read or filled.
    page.displayImages(docs, 1, 1);
    QLMVParams untouched(&stack);
    page.fillParams(&untouched);
    page.readParams(&stack);
    EXPECT_TRUE(untouched.params[0] == stack.params[0]);
}

TEST(PageGridView, QuickCorrectButtonsShowForAllCellsOrTheActiveOne) {
    PageGridView page;
    const QList<SharedLmvImage> docs = documents(3);
    page.displayImages(docs, 3, 2);
    page.setCurrentImage(docs.at(2));
    // Order matters: hiding the buttons of all cells first and then showing the active cell's
    // leaves cell 2 as the only one with buttons.
    page.setVisibleAllQuickCorrectButtons(false, true);
    page.setVisibleActiveItemQuickCorrectButtons(true, false);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page.pageItems().at(i)->quickCorrectButtonsVisible(), i == 2) << i;
    page.setVisibleAllQuickCorrectButtons(true, false);
    // This holds for cells 3 to 5 as well, which have no photograph and are hidden: the value
    // describes the buttons' setting, not whether they can be seen on the screen.
    for (PageItemWidget* cell : page.pageItems()) EXPECT_TRUE(cell->quickCorrectButtonsVisible());
}

// Two real photographs on a 3 x 2 page, the first active.
class ZoomLock : public ::testing::Test {
protected:
    void SetUp() override {
        a = photos.load(view_test::thirdsPicture(), QStringLiteral("a.png"));
        b = photos.load(view_test::uniformPicture(Qt::gray), QStringLiteral("b.png"));
        ASSERT_TRUE(a && b);
        page.resize(900, 600);
        page.displayImages({a, b}, 3, 2);
        page.setCurrentImage(a);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        // Queued view updates must finish before a test takes its starting region or divider.
        view_test::processQueued();
        // These pointers are meant for a cell that keeps its view mode. After a mode change, ask
        // the cell for its area again, as the view mode test does.
        active = page.pageItems().at(0)->singleArea();
        other = page.pageItems().at(1)->singleArea();
    }
    // Relative coordinates make regions comparable between photographs of different sizes.
    QRectF relative(SingleImageArea* area) {
        return area->regionToRelativeCoordinates(area->shownRegion());
    }
    static bool near(const QRectF& x, const QRectF& y) {
        // The other cell fits the region in its own view: allow a little for the fit.
        return std::abs(x.x() - y.x()) < 0.02 && std::abs(x.y() - y.y()) < 0.02 &&
               std::abs(x.width() - y.width()) < 0.02 && std::abs(x.height() - y.height()) < 0.02;
    }
    // Gives the divider as a fraction of the visible region: 0 at its left edge, 1 at its right. A
    // region starting at 100 with width 400 and a divider at 200 gives 0.25. The region must not
    // be empty.
    double relativeDivider(SingleImageArea* area) {
        const QRectF r = area->shownRegion();
        return (area->sliderPosition() - r.x()) / r.width();
    }

    // Declared before the page and therefore destroyed after it.
    view_test::Photos photos;
    SharedLmvImage a, b;
    PageGridView page;
    SingleImageArea* active = nullptr;
    SingleImageArea* other = nullptr;
};

TEST_F(ZoomLock, OffLeavesTheOtherCellsAlone) {
    const QRectF before = other->shownRegion();
    const double divider = other->sliderPosition();
    page.pageItems().at(0)->imageArea()->setZoom(active->zoom() * 3);
    active->setSliderPosition(active->shownRegion().x() + active->shownRegion().width() * 0.8);
    // A follow-up could still be waiting in the queue, so it gets its chance to run before the
    // test claims that nothing moved.
    view_test::processQueued();
    EXPECT_EQ(other->shownRegion(), before);
    EXPECT_EQ(other->sliderPosition(), divider);
}

TEST_F(ZoomLock, OnTheOtherCellsFollowRegionAndDivider) {
    page.toggleZoomLock(true);
    page.pageItems().at(0)->imageArea()->setZoom(active->zoom() * 3);
    view_test::processQueued();
    EXPECT_TRUE(near(relative(other), relative(active)));
    // Computed from the region after the zoom, because the fraction is measured within what is
    // visible now.
    active->setSliderPosition(active->shownRegion().x() + active->shownRegion().width() * 0.25);
    view_test::processQueued();
    EXPECT_NEAR(relativeDivider(active), 0.25, 0.02);
    EXPECT_NEAR(relativeDivider(other), 0.25, 0.02);
}

TEST_F(ZoomLock, WithoutTheSplitViewOnlyRegionsFollow) {
    page.toggleZoomLock(true);
    // Only the active cell leaves the split view; the other one keeps its divider, which is what
    // makes an unwanted move detectable.
    page.pageItems().at(0)->imageArea()->setDisplayMode(AbstractImageArea::SHOW_EDITED);
    page.pageItems().at(0)->imageArea()->setZoom(active->zoom() * 2);
    view_test::processQueued();
    EXPECT_TRUE(near(relative(other), relative(active)));
    const double divider = other->sliderPosition();
    // Called directly, with the left edge of the active region, so a missing check of the display
    // mode would move the other cell's divider.
    page.synchronizeSliderPosition(active->shownRegion().x());
    EXPECT_EQ(other->sliderPosition(), divider);
}

TEST_F(ZoomLock, AViewModeChangeTurnsTheLockOffAndKeepsTheCellWired) {
    page.toggleZoomLock(true);
    page.setActiveViewMode(ImageArea::VIEW_DOUBLE);
    EXPECT_FALSE(page.zoomLock());
    PageItemWidget* cell = page.pageItems().at(0);
    ASSERT_EQ(cell->singleAreas().size(), 2);
    EXPECT_EQ(page.activeSingleArea(), nullptr);
    // The new halves still bring the photograph's values to the buttons.
    cell->setQuickCorrectValue(QuickCorrectRed, 77);
    emit cell->singleAreas().at(1)->editedLowResUpdated(a);
    EXPECT_EQ(cell->quickCorrectValue(QuickCorrectRed), a->preset()->params(0)->iDeltaR);
    page.setActiveViewMode(ImageArea::VIEW_SINGLE);
    EXPECT_EQ(page.activeSingleArea(), cell->singleArea());
    // The mode change switched the lock off and going back does not restore it, so it is set
    // again. The zoom below then shows that the cell's current area is connected to the lock.
    page.toggleZoomLock(true);
    page.pageItems().at(0)->imageArea()->setZoom(cell->singleArea()->zoom() * 3);
    view_test::processQueued();
    EXPECT_TRUE(near(relative(other), relative(cell->singleArea())));
}
