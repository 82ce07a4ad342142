/*
 * Lays out image cells in a grid, keeps one of them active and passes signals between the cells
 * and the rest of the program. A cell's index in m_items is also the index of its image in
 * m_images, and displayImages() sets up both. Clicks on other cells do not activate them directly:
 * the page emits requestCurrentImageChange and waits for setCurrentImage() or
 * currentFileIndexChanged() to lead to setActivePageItem(). That method moves the active cell's
 * connections, through which zoom and divider changes spread while the zoom lock is on.
 */
#include "PageGridView.h"

#include <QGridLayout>
#include <QPainter>
#include <QPen>
#include <QSignalBlocker>
#include <algorithm>

#include "AppStateManager.h"
#include "LmvImage.h"
#include "PageItemWidget.h"
#include "PageParams.h"
#include "SingleImageArea.h"

namespace {

// Set while a divider position is handed to the other cells, for every page grid at once.
bool g_propagatingSlider = false;

}  // namespace

PageGridView::PageGridView(QWidget* parent)
    : QWidget(parent), m_layout(new QGridLayout(this)), m_pendingTimer(this) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    m_pendingTimer.setSingleShot(true);
    m_pendingTimer.setInterval(kPendingQuickCorrectMs);
    connect(&m_pendingTimer, &QTimer::timeout, this, &PageGridView::dropPendingQuickCorrect);
    // The cell must exist before the next call, which ignores an index outside m_items.
    constructPageItems(1, 1, ImageArea::VIEW_SINGLE);
    setActivePageItem(0, true);
    connect(AppStateManager::instance(), &AppStateManager::faceStateChanged, this,
            &PageGridView::setupFaceLayers);
    connect(AppStateManager::instance(), &AppStateManager::faceMeshStateChanged, this,
            &PageGridView::setupFaceMeshLayers);
}

PageGridView::~PageGridView() {
    dropPendingQuickCorrect();
    for (PageItemWidget* item : m_items) item->deleteLater();
}

void PageGridView::constructPageItems(int nrColumns, int nrRows, ImageArea::ViewMode viewMode) {
    // A grid of the same shape keeps its cells, connections and active cell, so `viewMode` reaches
    // only newly built cells.
    if (nrColumns == m_columns && nrRows == m_rows) return;
    m_columns = nrColumns;
    m_rows = nrRows;
    for (PageItemWidget* item : m_items) {
        // deleteLater() leaves the old cells alive until the event loop runs, so their areas are
        // disconnected first and cannot report to the page meanwhile.
        for (const QMetaObject::Connection& c : m_areaConnections.value(item)) disconnect(c);
        m_layout->removeWidget(item);
        item->hide();
        item->deleteLater();
    }
    for (const QMetaObject::Connection& c : m_activeConnections) disconnect(c);
    m_activeConnections.clear();
    disconnect(m_activeSliderConnection);
    m_areaConnections.clear();
    m_items.clear();
    // The old cell is about to be deleted. No cell is active from here until setActivePageItem()
    // is called again, which is why the other methods test this pointer.
    m_activeItem = nullptr;

    for (int i = 0; i < nrColumns * nrRows; ++i) {
        auto* item = new PageItemWidget();
        item->setPresetManager(m_presetManager);
        item->imageArea()->setViewMode(viewMode);
        // The cell was made without a parent; adding it to the layout makes it a child of the
        // page.
        appendWidgetToGrid(item, nrColumns);
        m_items.append(item);
        connectItemAreas(item);
        // A new view mode brings new inner areas, so the connections to the previous ones are
        // replaced. This connection belongs to the outer area and stays.
        connect(item->imageArea(), &ImageArea::viewModeChanged, this,
                [this, item] { connectItemAreas(item); });
        connect(item, &PageItemWidget::quickCorrectChanged, item,
                [this, item](QuickCorrectAction action, Qt::MouseButton button,
                             Qt::KeyboardModifiers modifiers) {
                    relayQuickCorrect(item, action, button, modifiers);
                });
    }
}

void PageGridView::connectItemAreas(PageItemWidget* item) {
    // On the first call for a cell the hash gives an empty list and nothing is cut.
    for (const QMetaObject::Connection& c : m_areaConnections.value(item)) disconnect(c);
    QList<QMetaObject::Connection> connections;
    for (SingleImageArea* single : item->singleAreas()) {
        connections << connect(single, &SingleImageArea::imageAreaSelected, this,
                               &PageGridView::imageAreaSelected);
        connections << connect(single, &SingleImageArea::editedLowResUpdated, item,
                               &PageItemWidget::setQuickCorrectValues);
    }
    m_areaConnections.insert(item, connections);
    // The divider connection hangs on the inner area too, so it must follow when the active cell
    // changes its view mode. A view with two areas has no single area and stays without one.
    if (item == m_activeItem) {
        disconnect(m_activeSliderConnection);
        if (SingleImageArea* single = item->singleArea())
            m_activeSliderConnection = connect(single, &SingleImageArea::sliderPositionChanged,
                                               this, &PageGridView::synchronizeSliderPosition);
    }
}

// Puts the widget in the first free position, row by row. With 3 columns, index 4 is row 1, column
// 1. The lower limit of 1 column avoids a division by zero.
void PageGridView::appendWidgetToGrid(QWidget* widget, int nrColumns) {
    nrColumns = std::max(1, nrColumns);
    for (int index = 0;; ++index) {
        const int row = index / nrColumns;
        const int column = index % nrColumns;
        if (!m_layout->itemAtPosition(row, column)) {
            m_layout->addWidget(widget, row, column);
            return;
        }
    }
}

void PageGridView::displayImages(QList<SharedLmvImage> images, int nrColumns, int nrRows) {
    displayImages(images, nrColumns, nrRows, ImageArea::VIEW_SINGLE);
}

void PageGridView::displayImages(QList<SharedLmvImage> images, int nrColumns, int nrRows,
                                 ImageArea::ViewMode viewMode) {
    constructPageItems(nrColumns, nrRows, viewMode);
    m_images.clear();
    // Photographs beyond the cells are not shown.
    const int shown = std::min<int>(images.size(), m_items.size());
    for (int i = 0; i < shown; ++i) {
        PageItemWidget* item = m_items.at(i);
        QSizePolicy policy = item->sizePolicy();
        // Undoes the setting that the loop below may have left on this cell when an earlier page
        // had fewer images.
        policy.setRetainSizeWhenHidden(false);
        item->setSizePolicy(policy);
        item->show();
        item->setLmvImage(images.at(i));
        m_images.append(images.at(i));
    }
    for (int i = shown; i < m_items.size(); ++i) {
        PageItemWidget* item = m_items.at(i);
        QSizePolicy policy = item->sizePolicy();
        // An empty cell is hidden but keeps its space, so 3 images in a 2 by 2 grid are shown as
        // large as 4 would be.
        policy.setRetainSizeWhenHidden(true);
        item->setSizePolicy(policy);
        item->hide();
    }
}

void PageGridView::setCurrentImage(SharedLmvImage image) {
    if (!image) return;
    // Cells are filled from the first one on, so the position in m_images is the cell's index.
    const int index = m_images.indexOf(image);
    if (index >= 0) setActivePageItem(index, false);
}

void PageGridView::currentFileIndexChanged(int, int, int idxOnPage) {
    setActivePageItem(idxOnPage, false);
}

// Makes a cell active, tells listeners, then connects its zoom and divider signals. An index out
// of range or the cell already active changes nothing and emits nothing. `firstCall` makes the
// signal carry no old area.
void PageGridView::setActivePageItem(int idxOnPage, bool firstCall) {
    if (idxOnPage < 0 || idxOnPage >= m_items.size()) return;
    PageItemWidget* item = m_items.at(idxOnPage);
    if (item == m_activeItem) return;
    PageItemWidget* old = m_activeItem;
    if (old) {
        for (const QMetaObject::Connection& c : m_activeConnections) disconnect(c);
        m_activeConnections.clear();
    }
    // Also null after the grid was rebuilt, so listeners are not handed an area that is waiting
    // for deletion.
    ImageArea* oldArea = (!firstCall && old) ? old->imageArea() : nullptr;
    if (oldArea) disconnect(m_activeSliderConnection);
    m_activeItem = item;
    emit activeImageAreaChanged(idxOnPage, item->imageArea(), oldArea);
    // A handler of the signal may have made another cell active meanwhile.
    if (m_activeItem != item) return;
    m_activeConnections << connect(item->imageArea(), &ImageArea::shownRegionChanged, this,
                                   &PageGridView::synchronizeShownRegion);
    // Needed a second time: a handler of the signal may have changed the view mode, and
    // connectItemAreas() then already connected the divider. Without this each move would be
    // handled twice.
    disconnect(m_activeSliderConnection);
    if (SingleImageArea* single = item->singleArea())
        m_activeSliderConnection = connect(single, &SingleImageArea::sliderPositionChanged, this,
                                           &PageGridView::synchronizeSliderPosition);
    update();
}

void PageGridView::imageAreaSelected(SingleImageArea* selection) {
    if (m_activeItem && m_activeItem->singleAreas().contains(selection)) return;
    for (int i = 0; i < m_items.size(); ++i) {
        PageItemWidget* item = m_items.at(i);
        if (!item->singleAreas().contains(selection)) continue;
        // A hidden cell can still hold an image from an earlier page, so having an image is not
        // enough; the index must lie within the images shown now.
        if (i < m_images.size() && item->lmvImage())
            emit requestCurrentImageChange(i, item->lmvImage());
        return;
    }
}

// Passes a click on the active cell straight on. For another cell it stores the click, asks for
// that cell's image to become current and emits the correction once the cell is active, so that
// listeners apply it to the clicked image.
void PageGridView::relayQuickCorrect(PageItemWidget* item, QuickCorrectAction action,
                                     Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (item == m_activeItem) {
        emit quickCorrectChanged(action, button, modifiers);
        return;
    }
    const int index = m_items.indexOf(item);
    if (index < 0 || index >= m_images.size() || !item->lmvImage()) return;
    // One request waits at a time; the next activation of any cell ends it.
    dropPendingQuickCorrect();
    // Remembered to tell whether the activation that follows is that of the clicked cell; if
    // another cell becomes active instead, the click is dropped.
    ImageArea* area = item->imageArea();
    m_pendingQuickCorrect =
        connect(this, &PageGridView::activeImageAreaChanged, this,
                [this, area, action, button, modifiers](int, ImageArea* newArea, ImageArea*) {
                    dropPendingQuickCorrect();
                    if (newArea == area) emit quickCorrectChanged(action, button, modifiers);
                });
    // Connection and timer are ready before the request goes out, because a directly connected
    // handler may activate the cell during the emit. After kPendingQuickCorrectMs without an
    // activation the click is forgotten.
    m_pendingTimer.start();
    emit requestCurrentImageChange(index, item->lmvImage());
}

void PageGridView::dropPendingQuickCorrect() {
    m_pendingTimer.stop();
    if (m_pendingQuickCorrect) disconnect(m_pendingQuickCorrect);
    // Reset to an empty handle, so that dropping twice does no harm.
    m_pendingQuickCorrect = QMetaObject::Connection();
}

SingleImageArea* PageGridView::activeSingleArea() const {
    return m_activeItem ? m_activeItem->singleArea() : nullptr;
}

QList<ImageArea*> PageGridView::imageAreas() const {
    QList<ImageArea*> areas;
    for (PageItemWidget* item : m_items) areas << item->imageArea();
    return areas;
}

void PageGridView::setZoomMode(AbstractImageArea::ZoomMode mode) {
    for (PageItemWidget* item : m_items) item->imageArea()->setZoomMode(mode);
}

void PageGridView::setActiveViewMode(ImageArea::ViewMode mode) {
    if (m_activeItem) m_activeItem->imageArea()->setViewMode(mode);
    // With the lock off, both synchronize slots return at once until toggleZoomLock(true) is
    // called.
    m_zoomLock = false;
}

void PageGridView::synchronizeShownRegion(QRectF shownRegion) {
    if (!m_zoomLock || !m_activeItem) return;
    SingleImageArea* active = m_activeItem->singleArea();
    if (!active) return;
    // Passed on in relative coordinates, since the images in the cells may differ in size.
    const QRectF relative = active->regionToRelativeCoordinates(shownRegion);
    for (PageItemWidget* item : m_items) {
        if (item == m_activeItem) continue;
        SingleImageArea* single = item->singleArea();
        if (!single) return;
        item->imageArea()->setShownRegion(single->regionFromRelativeCoordinates(relative));
    }
    // Comes after the regions are set, because the divider is placed relative to the region each
    // cell shows.
    synchronizeSliderPosition(active->sliderPosition());
}

// Gives the other cells the divider at the same fraction of their shown region, in split display
// with the zoom lock on. Position 300 in a region from 100 with width 400 is 0.5; a cell showing 0
// to 1000 then gets 500.
void PageGridView::synchronizeSliderPosition(double pos) {
    if (!m_activeItem || !m_zoomLock || g_propagatingSlider ||
        m_activeItem->imageArea()->displayMode() != AbstractImageArea::SHOW_SPLIT)
        return;
    const QRectF page = m_activeItem->imageArea()->shownRegion();
    SingleImageArea* active = m_activeItem->singleArea();
    // Written as "not greater than zero" so that a NaN size is refused as well; the width is a
    // divisor below.
    if (!(page.width() > 0) || !(page.height() > 0) || !active) return;
    const QRectF region = active->shownRegion();
    if (!(region.width() > 0)) return;
    const double relative = (pos - region.x()) / region.width();
    // While this is set, a call of this slot caused by moving a divider returns at once, which
    // stops the cells from answering each other.
    g_propagatingSlider = true;
    for (PageItemWidget* item : m_items) {
        if (item == m_activeItem) continue;
        if (SingleImageArea* single = item->singleArea()) {
            const QRectF r = single->shownRegion();
            single->setSliderPosition(r.x() + r.width() * relative);
        }
    }
    g_propagatingSlider = false;
}

void PageGridView::setQuickCorrectValue(QuickCorrectAction action, int value) {
    // Silences the page's own signals, so a value set by the program does not go out as a user's
    // correction.
    const QSignalBlocker block(this);
    if (m_activeItem) m_activeItem->setQuickCorrectValue(action, value);
}

// Writes only the three colour values into the first layer; strength and exposure are left as the
// stack has them.
void PageGridView::fillParams(QLMVParams* stack) {
    if (!hasLayer0(stack) || !m_activeItem) return;
    LMVParams& layer = stack->params[0];
    layer.iDeltaR = m_activeItem->quickCorrectValue(QuickCorrectRed);
    layer.iDeltaG = m_activeItem->quickCorrectValue(QuickCorrectGreen);
    layer.iDeltaB = m_activeItem->quickCorrectValue(QuickCorrectBlue);
}

void PageGridView::readParams(const QLMVParams* stack) {
    if (!hasLayer0(stack)) return;
    const QSignalBlocker block(this);
    const LMVParams& layer = stack->params[0];
    // With automatic exposure on, the value that postApply() last took from the detector is shown
    // in place of the stored one: detected 60 with strength 40 shows 60.
    const int exposure =
        layer.ASSOn && m_detectedExposureValid ? m_detectedExposure : layer.strength;
    if (!m_activeItem) return;
    m_activeItem->setQuickCorrectValue(QuickCorrectExposure, exposure);
    m_activeItem->setQuickCorrectValue(QuickCorrectRed, layer.iDeltaR);
    m_activeItem->setQuickCorrectValue(QuickCorrectGreen, layer.iDeltaG);
    m_activeItem->setQuickCorrectValue(QuickCorrectBlue, layer.iDeltaB);
}

// Takes over the exposure found during processing and keeps it for readParams(). Any run without a
// usable result clears the valid flag, so an old value is not shown for later parameters.
void PageGridView::postApply(QLMVParams* stack, LMVDetector* detector) {
    if (!hasLayer0(stack)) return;
    const QSignalBlocker block(this);
    if (stack->params[0].ASSOn && detector && detector->bAutoExposureDone && m_activeItem) {
        m_activeItem->setQuickCorrectValue(QuickCorrectExposure, detector->iAutoexposure);
        m_detectedExposure = detector->iAutoexposure;
        m_detectedExposureValid = true;
    } else {
        m_detectedExposureValid = false;
    }
}

void PageGridView::setPresetManager(PresetManager* manager) {
    m_presetManager = manager;
    for (PageItemWidget* item : m_items) item->setPresetManager(manager);
}

void PageGridView::setVisibleAllQuickCorrectButtons(bool visible, bool retainSize) {
    for (PageItemWidget* item : m_items) item->setVisibleQuickCorrectButtons(visible, retainSize);
}

void PageGridView::setVisibleActiveItemQuickCorrectButtons(bool visible, bool retainSize) {
    if (m_activeItem) m_activeItem->setVisibleQuickCorrectButtons(visible, retainSize);
}

void PageGridView::unloadPage() {
    // Clears what the cells display; m_images stays filled, so the page still knows its images.
    for (PageItemWidget* item : m_items) item->unloadItem();
}

void PageGridView::setupFaceLayers() {
    AppStateManager* state = AppStateManager::instance();
    for (PageItemWidget* item : m_items) {
        if (state->controlPointsOn())
            item->imageArea()->addSFBLayer();
        else
            item->imageArea()->removeSFBLayer();
    }
    if (!m_activeItem) return;
    // Removed whatever the state is, so switching detection off takes the layer away and leaving
    // it on builds it anew.
    m_activeItem->imageArea()->removeFDLayer();
    if (state->faceDetectionOn()) m_activeItem->imageArea()->addFDLayer();
}

void PageGridView::setupFaceMeshLayers() {
    // This slot connects itself to the active image at its end. Cutting the previous connection
    // first keeps it to one, and stops an image that is no longer active from calling it. The
    // queued connection lets the image finish its own change first.
    disconnect(m_facemeshConnection);
    if (!m_activeItem) return;
    m_activeItem->imageArea()->removeFaceMeshLayer();
    if (!AppStateManager::instance()->faceMeshOn()) return;
    m_activeItem->imageArea()->addFaceMeshLayer();
    // The mesh may be found after the photograph is shown.
    if (const SharedLmvImage image = m_activeItem->lmvImage())
        m_facemeshConnection = connect(image.data(), &LmvImage::requestFacemeshChange, this,
                                       &PageGridView::setupFaceMeshLayers, Qt::QueuedConnection);
}

void PageGridView::hideFaceMeshLayers() {
    // Without this, a mesh found later would run setupFaceMeshLayers() and could bring the layer
    // back.
    disconnect(m_facemeshConnection);
    for (PageItemWidget* item : m_items) item->imageArea()->removeFaceMeshLayer();
}

void PageGridView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_activeItem) drawSelectionRectangle(m_activeItem);
}

// Opens a painter on the page, so it may be called only while paintEvent() runs. A page with a
// single cell gets no outline.
void PageGridView::drawSelectionRectangle(const PageItemWidget* item) {
    if (!item || m_items.size() < 2) return;
    const ImageArea* area = item->imageArea();
    // The area lies inside the cell, so its corner is converted to page coordinates. The cells are
    // painted after the page, and only the part of the line they leave uncovered shows.
    const QRect rect(area->mapTo(this, QPoint(0, 0)), area->size());
    QPainter painter(this);
    QPen pen(QColor(69, 197, 227), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}
