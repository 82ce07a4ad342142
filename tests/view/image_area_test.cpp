// The image area widget: forwarding, the loading spinner, view modes and the double view.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "DoubleImageArea.h"
#include "Environment.h"
#include "ImageArea.h"
#include "ImageModel.h"
#include "ImagePointSelectionModel.h"
#include "SingleImageArea.h"
#include "WaitingSpinnerWidget.h"
#include "view_support.h"

using view_test::Photos;
using view_test::processQueued;
using view_test::waitUntil;

namespace {

// Returns an area that is really on screen. Visibility checks depend on this, as isVisible() is
// false for a child of a window that is not shown. The wait is checked with EXPECT because ASSERT
// cannot be used in a function that returns a value.
std::unique_ptr<ImageArea> shownArea(int w, int h) {
    auto area = std::make_unique<ImageArea>();
    area->resize(w, h);
    area->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    return area;
}

}  // namespace

TEST(ImageArea, StartsSingleWithTheInterfaceDefaults) {
    ImageArea area;
    EXPECT_EQ(area.viewMode(), ImageArea::VIEW_SINGLE);
    ASSERT_NE(qobject_cast<SingleImageArea*>(area.imageArea()), nullptr);
    EXPECT_EQ(area.displayMode(), AbstractImageArea::SHOW_SPLIT);
    EXPECT_EQ(area.zoomMode(), AbstractImageArea::ZOOM_FIT);
    EXPECT_EQ(qobject_cast<SingleImageArea*>(area.imageArea())->overlayTarget(),
              AbstractImageArea::OVERLAY_EDITED);
    EXPECT_TRUE(area.image(LmvImage::LowResOriginal).isNull());
    EXPECT_FALSE(area.spinner()->isVisible());
    // qt_metacast finds an interface by name just when the class declares it to Qt's meta-object
    // system; inheriting from it is not enough. The outer area and the inner one must both do so
    // for qobject_cast to the interface to work.
    EXPECT_NE(area.qt_metacast("AbstractImageArea"), nullptr);
    EXPECT_NE(area.imageArea()->qt_metacast("AbstractImageArea"), nullptr);
}

TEST(ImageArea, TheSpinnerRunsUntilTheDocumentIsSyncedOrFailed) {
    auto area = shownArea(300, 200);
    QSignalSpy status(area.get(), &ImageArea::spinerChangedStatus);
    // No loader runs in this test: the file does not exist, and the status is moved by hand so
    // that each stage can be checked.
    SharedLmvImage loading(new LmvImage(QStringLiteral("/nowhere/a.jpg")));
    area->setLmvImage(loading);
    ASSERT_EQ(status.count(), 1);
    EXPECT_TRUE(status.last().at(0).toBool());
    EXPECT_TRUE(area->spinner()->isSpinning());
    EXPECT_FALSE(area->isEnabled()) << "the area is disabled while it spins";
    loading->setLoadStatus(LmvImage::Decoded);
    // Decoded is an intermediate stage; the area stays busy and disabled until the document is
    // synced.
    EXPECT_TRUE(area->spinner()->isSpinning());
    loading->setLoadStatus(LmvImage::Synced);
    EXPECT_FALSE(area->spinner()->isSpinning());
    EXPECT_FALSE(status.last().at(0).toBool());
    EXPECT_TRUE(area->isEnabled());

    SharedLmvImage failed(new LmvImage(QStringLiteral("/nowhere/b.jpg")));
    // The status is set before the area gets the document, so the area has to read the state it
    // finds and cannot rely on a later change signal.
    failed->setLoadStatus(LmvImage::LoadFailed);
    status.clear();
    area->setLmvImage(failed);
    EXPECT_FALSE(area->spinner()->isVisible()) << "a failed load never shows the spinner";
    // The area reports its idle state once for the new document, even though the spinner was
    // already stopped.
    ASSERT_EQ(status.count(), 1);
    EXPECT_FALSE(status.last().at(0).toBool());

    // A document that is ready stops a spinner still running for the one before.
    area->setLmvImage(SharedLmvImage(new LmvImage(QStringLiteral("/nowhere/c.jpg"))));
    EXPECT_TRUE(area->spinner()->isSpinning());
    SharedLmvImage ready(new LmvImage(QStringLiteral("/nowhere/d.jpg")));
    ready->setLoadStatus(LmvImage::Synced);
    area->setLmvImage(ready);
    EXPECT_FALSE(area->spinner()->isSpinning());
    EXPECT_TRUE(area->isEnabled());
    // The spinner can also be driven directly, here over a document that is already synced.
    area->showLoading(true);
    EXPECT_TRUE(area->spinner()->isSpinning());
    area->showLoading(false);
    EXPECT_FALSE(area->spinner()->isSpinning());

    loading->setLoadStatus(LmvImage::LoadFailed);  // no longer shown: ignored
    EXPECT_FALSE(area->spinner()->isSpinning());
}

TEST(ImageArea, AFileThatCannotBeReadShowsItsNameAndReasonInsteadOfTheSpinner) {
    auto area = shownArea(400, 300);
    SharedLmvImage image(new LmvImage(QStringLiteral("/nowhere/cut photo.jpg")));
    area->setLmvImage(image);
    ASSERT_TRUE(area->spinner()->isSpinning());
    EXPECT_FALSE(area->failureLabel()->isVisible());
    // The reason is set before the status, so it is there when the failed status brings up the
    // notice.
    image->setLoadError(QStringLiteral("/nowhere/cut photo.jpg: the file is truncated"));
    image->setLoadStatus(LmvImage::LoadFailed);
    EXPECT_FALSE(area->spinner()->isVisible());
    ASSERT_TRUE(area->failureLabel()->isVisible());
    const QString text = area->failureLabel()->text();
    EXPECT_TRUE(text.contains("cut photo.jpg")) << text.toStdString();
    EXPECT_TRUE(text.contains("This file cannot be read."));
    // The stored error is "path: reason". The angle brackets in the expected text belong to the
    // label's markup and prove that the reason stands alone in its element, with nothing before or
    // after it.
    EXPECT_TRUE(text.contains(">the file is truncated<")) << "without the path in front";
    // The notice keeps a margin of 20 pixels on each side: 360 x 260 in an area of 400 x 300, and
    // 460 x 280 after the resize to 500 x 320.
    EXPECT_EQ(area->failureLabel()->geometry(), area->rect().adjusted(20, 20, -20, -20));
    area->resize(500, 320);
    EXPECT_EQ(area->failureLabel()->geometry(), area->rect().adjusted(20, 20, -20, -20));

    // A cancelled load is no failure to read; another document hides the notice, and a view
    // mode change keeps it.
    SharedLmvImage cancelled(new LmvImage(QStringLiteral("/nowhere/b.jpg")));
    // Failed status without an error text is how a cancelled load looks to the area, so the notice
    // needs both.
    cancelled->setLoadStatus(LmvImage::LoadFailed);
    area->setLmvImage(cancelled);
    EXPECT_FALSE(area->failureLabel()->isVisible());
    area->setLmvImage(image);
    area->setViewMode(ImageArea::VIEW_DOUBLE);
    // The label is asked for again after the mode change and not kept from before, as the view's
    // inner widgets may have been replaced.
    ASSERT_NE(area->failureLabel(), nullptr);
    EXPECT_TRUE(area->failureLabel()->isVisible());
    // Read after all.
    image->setLoadStatus(LmvImage::Decoded);
    EXPECT_FALSE(area->failureLabel()->isVisible());
    // A document that gets as far as Decoded also drops its stored error, so the notice cannot
    // return when the document is shown again.
    EXPECT_TRUE(image->loadError().isEmpty());
}

TEST(ImageArea, AFailedCorrectionSaysSoWithItsReasonUntilACorrectionWorks) {
    auto area = shownArea(400, 300);
    SharedLmvImage image(new LmvImage(QStringLiteral("/photos/beach.jpg")));
    // Synced from the start, so neither the spinner nor the notice of a failed load plays a part
    // here.
    image->setLoadStatus(LmvImage::Synced);
    area->setLmvImage(image);
    EXPECT_FALSE(area->failureLabel()->isVisible());
    // The notice appears as soon as the error is set; no status change is needed.
    image->setCorrectionError(QStringLiteral("library pass: the picture is missing"));
    ASSERT_TRUE(area->failureLabel()->isVisible());
    const QString text = area->failureLabel()->text();
    EXPECT_TRUE(text.contains("beach.jpg")) << text.toStdString();
    EXPECT_TRUE(text.contains("The correction of this photograph failed")) << text.toStdString();
    EXPECT_TRUE(text.contains("library pass: the picture is missing")) << text.toStdString();
    // Another document hides it, coming back shows it, and a correction that works ends it.
    SharedLmvImage other(new LmvImage(QStringLiteral("/photos/other.jpg")));
    other->setLoadStatus(LmvImage::Synced);
    area->setLmvImage(other);
    EXPECT_FALSE(area->failureLabel()->isVisible());
    // The error belongs to the document and not to the area, which is why it is back after another
    // document has been shown in between.
    area->setLmvImage(image);
    EXPECT_TRUE(area->failureLabel()->isVisible());
    // A null string means that the last correction worked.
    image->setCorrectionError(QString());
    EXPECT_FALSE(area->failureLabel()->isVisible());
}

TEST(ImageArea, ForwardsTheInterfaceAndPassesTheInnerSignalsOn) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    auto area = shownArea(245, 165);
    // The spies are on the outer widget, so a count above zero shows that the inner area's signal
    // was passed on. How many arrive is left open, since one zoom can cause several.
    QSignalSpy zooms(area.get(), &ImageArea::zoomChanged);
    QSignalSpy modes(area.get(), &ImageArea::zoomModeChanged);
    QSignalSpy regions(area.get(), &ImageArea::shownRegionChanged);
    area->setLmvImage(image);
    EXPECT_EQ(area->imageModel(), image->imageModel());
    EXPECT_EQ(area->lmvImage(), image);
    EXPECT_FALSE(area->image(LmvImage::LowResCorrected).isNull());
    area->setZoom(2);
    EXPECT_FLOAT_EQ(area->zoom(), 2.0f);
    EXPECT_GT(zooms.count(), 0);
    EXPECT_GT(modes.count(), 0);
    EXPECT_GT(regions.count(), 0);
    area->centerPreviewSlider();
    EXPECT_DOUBLE_EQ(area->sliderPosition(), 240);
    area->setDisplayMode(AbstractImageArea::SHOW_ORIGINAL);
    // The split line exists when both pictures share the view. With the original alone there is
    // none, and the position reads -1.
    EXPECT_EQ(area->sliderPosition(), -1);
}

TEST(ImageArea, AViewModeChangeKeepsZoomCentreAndLayers) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    // A turned and mirrored record makes image space and view space differ. Were the centre
    // carried over in the wrong space, the new view would show another part of the picture;
    // without a turn the mistake could go unnoticed.
    image->imageModel()->applyCrop([] {
        CropSettings turned;
        turned.rotation = 90;
        turned.flipX = true;
        return turned;
    }());
    auto area = shownArea(485, 325);
    area->setLmvImage(image);
    area->setWhitesBlacksClipping(true, false);
    area->setOverlayTarget(AbstractImageArea::OVERLAY_ORIGINAL);
    // Declared after the area, so it is destroyed first at the end of the test, while the area
    // still knows it.
    ImagePointSelectionModel model;
    area->addImagePointSelectionLayer(&model);
    area->addFaceMeshLayer();
    area->setZoom(3);
    area->setCenterOn(QPointF(100, 60));  // image space
    // Taken once in single view and used as the reference for both the double view and the way
    // back.
    const QRectF before = area->shownRegion();

    area->setViewMode(ImageArea::VIEW_SINGLE);
    EXPECT_EQ(area->shownRegion(), before) << "single to single changes nothing";

    area->setViewMode(ImageArea::VIEW_DOUBLE);
    // A mode change puts a different widget inside the area, so the inner pointer has to be
    // fetched again after each one; a pointer from before must not be used.
    auto* twin = qobject_cast<DoubleImageArea*>(area->imageArea());
    ASSERT_NE(twin, nullptr);
    // Work queued by the change has to run before zoom and region are read. The centre may be off
    // by one unit, as scroll positions are rounded.
    processQueued();
    EXPECT_FLOAT_EQ(area->zoom(), 3.0f);
    EXPECT_NEAR(area->shownRegion().center().x(), before.center().x(), 1.0);
    EXPECT_NEAR(area->shownRegion().center().y(), before.center().y(), 1.0);
    EXPECT_FLOAT_EQ(twin->correctedArea()->zoom(), 3.0f) << "the other half follows";
    // The one layer added to the outer area must reach both halves: layer 0 is looked up on the
    // original side and layer 1 on the corrected side.
    EXPECT_NE(twin->originalArea()->pointSelectionLayer(0), nullptr);
    EXPECT_NE(twin->correctedArea()->pointSelectionLayer(1), nullptr);
    EXPECT_TRUE(twin->correctedArea()->showsWhitesClipping());
    // Clipping warnings are handed to the corrected half alone.
    EXPECT_FALSE(twin->originalArea()->showsWhitesClipping());
    EXPECT_EQ(twin->originalArea()->overlayTarget(), AbstractImageArea::OVERLAY_ORIGINAL);
    EXPECT_FALSE(area->spinner()->isVisible()) << "the new spinner waits for a document";

    area->setViewMode(ImageArea::VIEW_SINGLE);
    auto* single = qobject_cast<SingleImageArea*>(area->imageArea());
    ASSERT_NE(single, nullptr);
    processQueued();
    EXPECT_FLOAT_EQ(single->zoom(), 3.0f);
    EXPECT_NEAR(single->shownRegion().center().x(), before.center().x(), 1.0);
    EXPECT_EQ(single->displayMode(), AbstractImageArea::SHOW_SPLIT);
    EXPECT_NE(single->pointSelectionLayer(0), nullptr);

    // In fit mode the mode is carried over and not the zoom factor. The double view gives each
    // picture less room, so it has to work out its own fit; keeping the single view's number would
    // leave the picture too large for its half.
    area->setZoomMode(AbstractImageArea::ZOOM_FIT);
    area->setViewMode(ImageArea::VIEW_DOUBLE);
    processQueued();
    EXPECT_EQ(area->zoomMode(), AbstractImageArea::ZOOM_FIT);
    EXPECT_FLOAT_EQ(area->zoom(),
                    qobject_cast<DoubleImageArea*>(area->imageArea())->originalArea()->fitZoom());
}

TEST(ImageArea, APointModelThatWentAwayComesBackAsNoLayer) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    auto area = shownArea(245, 165);
    area->setLmvImage(image);
    auto* model = new ImagePointSelectionModel;
    area->addImagePointSelectionLayer(model);
    // Removed and added again, so the area must also remember a layer for the next mode change
    // when it was once taken off.
    area->removeImagePointSelectionLayer();
    area->addImagePointSelectionLayer(model);
    // The area does not own the model. The mode change that follows builds the layers anew from
    // what the area remembers, and the deleted model must come out as no layer instead of a
    // dangling pointer.
    delete model;
    area->setViewMode(ImageArea::VIEW_DOUBLE);
    auto* twin = qobject_cast<DoubleImageArea*>(area->imageArea());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->originalArea()->pointSelectionLayer(0), nullptr);
}

TEST(DoubleImageArea, ShowsBothPicturesInStepWithoutASplitLine) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    DoubleImageArea area;
    area.resize(600, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    area.setLmvImage(image);
    EXPECT_EQ(area.originalArea()->displayMode(), AbstractImageArea::SHOW_ORIGINAL);
    EXPECT_EQ(area.correctedArea()->displayMode(), AbstractImageArea::SHOW_EDITED);
    // The pair as a whole reports split mode, although each half shows a single picture. It has no
    // movable line, so the slider position is -1.
    EXPECT_EQ(area.displayMode(), AbstractImageArea::SHOW_SPLIT);
    EXPECT_EQ(area.sliderPosition(), -1);
    // A display mode set on the pair is not passed on; each half keeps its own picture.
    area.setDisplayMode(AbstractImageArea::SHOW_ORIGINAL);
    EXPECT_EQ(area.correctedArea()->displayMode(), AbstractImageArea::SHOW_EDITED);
    EXPECT_FALSE(area.isStacked()) << "side by side outside the other product line";
    EXPECT_LT(area.originalArea()->x(), area.correctedArea()->x());

    area.setZoom(2);
    EXPECT_FLOAT_EQ(area.correctedArea()->zoom(), 2.0f);
    // Zooming one half moves the other in both directions. The regions compared below are in the
    // same coordinates, so equal centres and widths mean that both halves show the same part.
    area.correctedArea()->setZoom(3);  // either side leads
    EXPECT_FLOAT_EQ(area.originalArea()->zoom(), 3.0f);
    const QRectF a = area.originalArea()->shownRegion();
    const QRectF b = area.correctedArea()->shownRegion();
    EXPECT_NEAR(a.center().x(), b.center().x(), 1.0);
    EXPECT_NEAR(a.center().y(), b.center().y(), 1.0);
    EXPECT_NEAR(a.width(), b.width(), 1.0);
}

TEST(DoubleImageArea, AFittedPairRefitsWhenTheAreaIsResized) {
    // Both halves fitted: a narrower or wider area (a mode switch, a window resize) fits the
    // photograph in each half again instead of keeping the old zoom.
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    DoubleImageArea area;
    area.resize(900, 400);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    area.setLmvImage(image);
    area.setZoomMode(AbstractImageArea::ZOOM_FIT);
    processQueued();
    // One step narrower, one wider and one narrower again, so that the fit has to shrink and to
    // grow. At 500 wide, each half has less than 250 left for the photograph.
    for (const QSize size : {QSize(500, 400), QSize(1400, 700), QSize(640, 300)}) {
        area.resize(size);
        // The new fit may arrive some events after the resize. The result of the wait is not
        // checked, because the expectations below fail with the width if it ran out.
        waitUntil([&] {
            return area.originalArea()->zoom() == area.originalArea()->fitZoom() &&
                   area.correctedArea()->zoom() == area.correctedArea()->fitZoom();
        });
        for (SingleImageArea* half : {area.originalArea(), area.correctedArea()}) {
            EXPECT_EQ(half->zoomMode(), AbstractImageArea::ZOOM_FIT) << size.width();
            EXPECT_FLOAT_EQ(half->zoom(), half->fitZoom()) << size.width();
        }
        EXPECT_EQ(area.zoomMode(), AbstractImageArea::ZOOM_FIT);
    }
    // A zoom of the user's own is kept over a resize.
    area.setZoom(2);
    area.resize(900, 400);
    // Lets a queued refit run if there is one, so that a wrong change of zoom would show in the
    // checks below.
    processQueued();
    EXPECT_FLOAT_EQ(area.originalArea()->zoom(), 2.0f);
    EXPECT_FLOAT_EQ(area.correctedArea()->zoom(), 2.0f);
}

TEST(DoubleImageArea, TheOtherProductLineTurnsTheOrientationWhenChosenAgain) {
    // Settings persist between runs. Both keys are removed so that the first orientation does not
    // depend on what an earlier test or run stored.
    QSettings().remove(QStringLiteral("SameViewMode"));
    QSettings().remove(QStringLiteral("ViewsHorizontal"));
    // The product id is global to the process. With this one, choosing the double view while it is
    // already shown turns its orientation.
    Environment::setProductId("Sorvel Photo");
    ImageArea area;
    area.setViewMode(ImageArea::VIEW_DOUBLE);
    // Fetches the inner area on each call, because choosing a mode may replace it. It must be
    // called in double view alone, as the cast gives null otherwise.
    const auto stacked = [&] {
        return qobject_cast<DoubleImageArea*>(area.imageArea())->isStacked();
    };
    const bool first = stacked();
    // Each repeated choice turns the pair once: side by side, then stacked, then side by side
    // again.
    area.setViewMode(ImageArea::VIEW_DOUBLE);
    const bool second = stacked();
    area.setViewMode(ImageArea::VIEW_DOUBLE);
    const bool third = stacked();
    area.setViewMode(ImageArea::VIEW_SINGLE);
    // The key tells whether the last choice repeated the mode already shown: false on going from
    // double to single, true on choosing single once more.
    const bool sameAfterSingle = QSettings().value(QStringLiteral("SameViewMode")).toBool();
    area.setViewMode(ImageArea::VIEW_SINGLE);
    const bool sameSingleAgain = QSettings().value(QStringLiteral("SameViewMode")).toBool();
    // The id is changed away from before the results are compared, so later tests in the same
    // process do not run with this product's behaviour.
    Environment::setProductId("unsupported");
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_FALSE(third);
    EXPECT_FALSE(sameAfterSingle);
    EXPECT_TRUE(sameSingleAgain) << "written even when nothing else happens";
}
