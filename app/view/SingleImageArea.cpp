/*
 * Shows the original and edited pictures of one image, alone or split, and keeps zoom, visible
 * region and picture resolution in step. Signals of the image and its model are connected in
 * setLmvImage and setImageModel. Changes of size or crop run calculateMinimumZoom, updateScale and
 * updateRegionShown in that order, since each uses what the one before has set. updateScale also
 * calls applyZoomToItems, which chooses between preview and full-resolution pictures. Scene
 * coordinates are full-resolution pixels at either choice, and the geometry needs an image model.
 */
#include "SingleImageArea.h"

#include <QDebug>
#include <QGestureEvent>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPanGesture>
#include <QPinchGesture>
#include <QScreen>
#include <QScrollBar>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "Environment.h"
#include "FDFacesLayer.h"
#include "FaceMeshLayer.h"
#include "ImageItem.h"
#include "ImageModel.h"
#include "ImagePointSelectionLayer.h"
#include "ItemClipper.h"
#include "QColorPickingEventFilter.h"
#include "SFBFacesLayer.h"
#include "SFBFacesModel.h"
#include "SplitView.h"
#include "StageTimes.h"

namespace {

bool has(LmvImage::ImageTypes types, LmvImage::ImageType type) {
    return types.testFlag(type);
}

// Bit (x, y) set where a colour channel of the pixel is saturated.
QImage saturatedMask(const QImage& source) {
    if (source.isNull()) return QImage();
    // One bit for each pixel, lowest bit leftmost: x = 10 is bit 10 & 7 = 2 of byte 10 >> 3 = 1.
    QImage mask(source.size(), QImage::Format_MonoLSB);
    // Set bits are white because setAlphaChannel reads brightness as opacity: white becomes opaque
    // and black transparent.
    mask.setColor(0, qRgb(0, 0, 0));
    mask.setColor(1, qRgb(255, 255, 255));
    mask.fill(0);
    const bool direct = source.format() == QImage::Format_RGB32 ||
                        source.format() == QImage::Format_ARGB32 ||
                        source.format() == QImage::Format_ARGB32_Premultiplied;
    // Byte-ordered formats (the platform's pictures): red, green and blue are the first three
    // bytes of each pixel.
    const bool bytes = source.format() == QImage::Format_RGBA8888 ||
                       source.format() == QImage::Format_RGBA8888_Premultiplied ||
                       source.format() == QImage::Format_RGBX8888 ||
                       source.format() == QImage::Format_RGB888;
    const int step = source.format() == QImage::Format_RGB888 ? 3 : 4;
    const int w = source.width();
    for (int y = 0; y < source.height(); ++y) {
        uchar* bits = mask.scanLine(y);
        if (bytes) {
            const uchar* line = source.constScanLine(y);
            for (int x = 0; x < w; ++x, line += step)
                if (line[0] == 255 || line[1] == 255 || line[2] == 255)
                    bits[x >> 3] |= uchar(1u << (x & 7));
            continue;
        }
        // Formats that are neither 32-bit words nor byte-ordered go through pixel(), which
        // converts each pixel and is slower.
        const QRgb* line =
            direct ? reinterpret_cast<const QRgb*>(source.constScanLine(y)) : nullptr;
        for (int x = 0; x < w; ++x) {
            const QRgb p = direct ? line[x] : source.pixel(x, y);
            if (qRed(p) == 255 || qGreen(p) == 255 || qBlue(p) == 255)
                bits[x >> 3] |= uchar(1u << (x & 7));
        }
    }
    return mask;
}

// Fills the picture with one colour and leaves it opaque only where the mask is white. An overlay
// that is passed in must already have the mask's size; rebuildOverlays drops those that do not.
QImage colouredOverlay(QImage overlay, QSize size, QRgb colour, const QImage& mask) {
    if (overlay.isNull()) overlay = QImage(size, QImage::Format_ARGB32_Premultiplied);
    overlay.fill(colour);
    overlay.setAlphaChannel(mask);
    return overlay;
}

}  // namespace

SingleImageArea::SingleImageArea(QWidget* parent)
    : QGraphicsView(parent),
      m_scene(new QGraphicsScene(this)),
      m_splitView(new SplitView),
      m_clipper(new ItemClipper),
      m_originalItem(new ImageItem),
      m_editedItem(new ImageItem) {
    // The steps must stay in ascending order: zoomIn and zoomOut use binary searches, and the last
    // entry becomes the maximum zoom.
    m_zoomSteps = {0.04f, 0.0625f, 0.0833f, 0.125f, 0.167f, 0.25f, 0.333f, 0.5f, 0.667f,
                   0.9f,  1.0f,    2.0f,    3.0f,   4.0f,   5.0f,  6.0f,   7.0f, 8.0f};
    // A profile maximum of 16 adds 10, 12, 14 and 16; one below 10 adds nothing and the list ends
    // at 8.
    for (float step = 10.0f; step <= Environment::productProfile().maximumZoom; step += 2.0f)
        m_zoomSteps << step;
    m_minimumZoom = 0.04f;
    m_maximumZoom = m_zoomSteps.last();

    setScene(m_scene);
    setAcceptDrops(false);
    const QColor background(QStringLiteral("#201D22"));
    setBackgroundBrush(background);
    // The view's own fill is the scene's background too: at a fractional device-pixel ratio
    // its edge columns are only partly covered by the scene and would show a light seam.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
    setAlignment(Qt::AlignCenter);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setFrameShape(QFrame::NoFrame);
    // The bars are hidden but still in use: panTriggered and handleTouchEvent scroll by setting
    // their values.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grabGesture(Qt::PinchGesture);
    grabGesture(Qt::PanGesture);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                   QPainter::SmoothPixmapTransform);

    const QList<QScreen*> screens = QGuiApplication::screens();
    m_dpr = screens.isEmpty() ? 1.0 : screens.first()->devicePixelRatio();
    applyDisplayMode();
    // The items stay hidden until setImageModel brings a model.
    toggleVisibility(false);
}

SingleImageArea::~SingleImageArea() {
    // The pictures leave their clippers first: the split view and the clipper never own them.
    detachItems();
    delete m_originalItem;
    delete m_editedItem;
    delete m_splitView;
    delete m_clipper;
    for (const QMetaObject::Connection& c : m_imageConnections) disconnect(c);
    for (const QMetaObject::Connection& c : m_modelConnections) disconnect(c);
}

// ---------------------------------------------------------------- display mode

void SingleImageArea::detachItems() {
    for (QGraphicsItem* item :
         {static_cast<QGraphicsItem*>(m_originalItem), static_cast<QGraphicsItem*>(m_editedItem),
          static_cast<QGraphicsItem*>(m_splitView), static_cast<QGraphicsItem*>(m_clipper)}) {
        // removeItem also hands ownership back from the scene, which deletes the items it still
        // holds when it is destroyed.
        if (item->scene()) item->scene()->removeItem(item);
    }
    // An item without a scene can still have a parent, and a parent deletes its children, so the
    // link is cut here as well.
    m_originalItem->setParentItem(nullptr);
    m_editedItem->setParentItem(nullptr);
}

void SingleImageArea::applyDisplayMode() {
    detachItems();
    // Without this, each return to split mode would add another connection and repeat the slider
    // signal.
    disconnect(m_splitConnection);
    switch (m_displayMode) {
        case SHOW_ORIGINAL:
        case SHOW_EDITED:
            m_scene->addItem(m_clipper);
            // updateRegionShown serves only the host in use, so the clipper may hold an old
            // rectangle and gets the current one on its return. The same goes for the region and
            // zoom of the split view below.
            m_clipper->setClipRect(m_shownRegion);
            (m_displayMode == SHOW_ORIGINAL ? m_originalItem : m_editedItem)
                ->setParentItem(m_clipper);
            break;
        case SHOW_SPLIT:
            m_scene->addItem(m_splitView);
            m_splitView->setViews(m_originalItem, m_editedItem);
            m_splitView->setSplitRect(m_shownRegion);
            m_splitView->setZoom(m_zoom);
            m_splitConnection = connect(m_splitView, &SplitView::splitterPositionChanged, this,
                                        &SingleImageArea::sliderPositionChanged);
            break;
    }
}

void SingleImageArea::setDisplayMode(AbstractImageArea::DisplayMode mode) {
    if (mode == m_displayMode) return;
    m_displayMode = mode;
    applyDisplayMode();
}

// ---------------------------------------------------------------- zoom and region

void SingleImageArea::calculateMinimumZoom() {
    if (!m_model) return;
    const QRect v = viewport()->geometry();
    // QRect's right() is left + width - 1, so the margin is 5 pixels in all. A viewport of 1005 x
    // 805 leaves 1000 x 800, and a crop of 4000 x 2000 then fits at min(0.25, 0.4) = 0.25.
    const int w = v.right() - v.left() - 4;
    const int h = v.bottom() - v.top() - 4;
    const QRectF c = m_model->cropRectFullRes();
    m_fitZoom = float(std::min(double(w) / c.width(), double(h) / c.height()));
}

void SingleImageArea::updateScale() {
    if (!m_model) return;
    const QRectF c = m_model->cropRectFullRes();
    // An empty crop has no scale and would divide by zero below.
    if (c.width() <= 0 || c.height() <= 0) return;
    const QRect v = viewport()->geometry();
    const double sx = double(v.right() - v.left() - 4) / c.width();
    const double sy = double(v.bottom() - v.top() - 4) / c.height();
    float candidate = m_zoom;
    // Fitting takes the smaller ratio, so the whole crop is visible; filling takes the larger, so
    // no margin is left. Free zoom keeps the present value.
    if (m_zoomMode == ZOOM_FIT)
        candidate = float(std::min(sx, sy));
    else if (m_zoomMode == ZOOM_FILL)
        candidate = float(std::max(sx, sy));
    // The fit zoom is the lower limit in each mode, so the picture does not get smaller than its
    // fitted size.
    m_zoom = std::max(m_fitZoom, candidate);
    // m_shownRegion still holds the region from before this change, so the view stays centred on
    // what was being looked at.
    centerOn(m_shownRegion.center());
    setTransform(QTransform::fromScale(m_zoom, m_zoom));
    setSceneRect(c);
    applyZoomToItems();
    update();
    emit zoomChanged(m_zoom);
}

void SingleImageArea::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    // The new viewport changes the fit zoom, and updateScale limits the zoom by it, so it is
    // computed first.
    calculateMinimumZoom();
    updateScale();
    updateRegionShown();
}

void SingleImageArea::updateRegionShown() {
    if (!m_model) return;
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    // A view larger than the picture also sees the margin around it; the intersection keeps only
    // the part inside the crop.
    m_shownRegion = m_model->cropRectFullRes().intersected(visible);
    if (m_displayMode == SHOW_SPLIT)
        m_splitView->setSplitRect(m_shownRegion);
    else
        m_clipper->setClipRect(m_shownRegion);
    // Receivers get the region in image coordinates, with the view transform undone;
    // setShownRegion maps the other way.
    emit shownRegionChanged(m_model->viewTransform().inverted().mapRect(m_shownRegion));
}

void SingleImageArea::setShownRegion(const QRectF& imageRegion) {
    if (!m_model) return;
    const QRectF c = m_model->cropRectFullRes();
    setShownRegionParams(m_model->viewTransform().mapRect(imageRegion).intersected(c));
}

void SingleImageArea::setShownRegionParams(const QRectF& sceneRegion) {
    if (!m_model) return;
    const QRectF c = m_model->cropRectFullRes();
    if (c.width() <= 0 || c.height() <= 0) return;
    // In fit mode the next updateScale would replace the zoom chosen here by the fit zoom, so the
    // mode becomes free first.
    if (m_zoomMode == ZOOM_FIT) {
        m_zoomMode = ZOOM_FREE;
        emit zoomModeChanged(ZOOM_FREE);
    }
    fitInView(sceneRegion, Qt::KeepAspectRatio);
    updateRegionShown();
    // fitInView chooses the scale itself. It is read back from the matrix, where m11 is the zoom
    // because both axes are scaled alike.
    m_zoom = float(transform().m11());
    applyZoomToItems();
    emit zoomChanged(m_zoom);
}

void SingleImageArea::setZoom(float zoom, QPoint viewAnchor) {
    // Free mode comes first, because updateScale would compute its own zoom in the other modes and
    // ignore the requested one.
    setZoomMode(ZOOM_FREE);
    if (zoom == m_zoom) return;
    // A null point, which for QPoint is (0, 0), means that no place has to stay fixed.
    const bool anchored = !viewAnchor.isNull();
    QPointF before;
    if (anchored) {
        // Qt's own anchoring would shift the view as well and spoil the correction made after the
        // scaling.
        setTransformationAnchor(QGraphicsView::NoAnchor);
        setResizeAnchor(QGraphicsView::NoAnchor);
        before = mapToScene(viewAnchor);
    }
    // The request is raised to the fit zoom and then cut to the maximum. With a fit zoom of 0.25,
    // a request of 0.1 gives 0.25.
    m_zoom = std::max(m_minimumZoom, std::min(m_maximumZoom, std::max(zoom, m_fitZoom)));
    updateScale();
    if (anchored) {
        const QPointF after = mapToScene(viewAnchor);
        // If the anchor showed scene x = 100 before and shows 150 now, moving the content by 50
        // brings 100 back under it.
        translate(after.x() - before.x(), after.y() - before.y());
        setTransformationAnchor(QGraphicsView::AnchorViewCenter);
        setResizeAnchor(QGraphicsView::AnchorViewCenter);
    }
    updateRegionShown();
    // Compares the floats relatively, to one part in 100000. A zoom that has come down to the fit
    // zoom turns into fit mode, so it follows later changes of the viewport.
    if (std::fabs(m_zoom - m_fitZoom) * 100000.f <=
        std::min(std::fabs(m_zoom), std::fabs(m_fitZoom)))
        setZoomMode(ZOOM_FIT);
}

void SingleImageArea::zoomIn(QPoint viewAnchor) {
    // The steps count device pixels, while m_zoom counts logical ones. At ratio 2 a zoom of 0.25
    // is looked up as 0.5; the first step above it is 0.667, and the new zoom is 0.3335.
    const double z = double(m_zoom) * m_dpr;
    const auto it = std::upper_bound(m_zoomSteps.cbegin(), m_zoomSteps.cend(), z,
                                     [](double v, float step) { return v < double(step); });
    // No step lies above the present zoom, so it is already at the top.
    if (it == m_zoomSteps.cend()) return;
    float next = float(*it / m_dpr);
    // Rounding to float can give the present zoom again; taking the step after it keeps the call
    // from having no effect.
    if (next == m_zoom && it + 1 != m_zoomSteps.cend()) next = float(*(it + 1) / m_dpr);
    setZoom(next, viewAnchor);
}

void SingleImageArea::zoomOut(QPoint viewAnchor) {
    const double z = double(m_zoom) * m_dpr;
    // Finds the first step that is not below the present zoom; the one before it is the next
    // smaller step. From 0.5 this leads to 0.333.
    const auto it = std::lower_bound(m_zoomSteps.cbegin(), m_zoomSteps.cend(), z,
                                     [](float step, double v) { return double(step) < v; });
    // At the first entry there is no smaller step, and it - 1 would leave the list.
    if (m_zoomSteps.isEmpty() || it == m_zoomSteps.cbegin()) return;
    auto prev = it - 1;
    float next = float(*prev / m_dpr);
    if (next == m_zoom && prev != m_zoomSteps.cbegin()) next = float(*(prev - 1) / m_dpr);
    setZoom(next, viewAnchor);
}

void SingleImageArea::setZoomMode(AbstractImageArea::ZoomMode mode) {
    if (mode == m_zoomMode) return;
    m_zoomMode = mode;
    emit zoomModeChanged(mode);
    // Free mode keeps the present scale, so only the two computed modes need a new one.
    if (mode == ZOOM_FIT || mode == ZOOM_FILL) updateScale();
    updateRegionShown();
}

void SingleImageArea::setCenterOn(const QPointF& center) {
    if (!m_model) return;
    // The centre comes in image coordinates and is mapped into the scene first.
    centerOn(m_model->viewTransform().map(center));
    updateRegionShown();
}

QRect SingleImageArea::regionLimitedToMaxZoom(const QRect& region) {
    if (!m_model) {
        qDebug() << "NO IMAGE MODEL: SingleImageArea::regionLimitedToMaxZoom";
        return QRect();
    }
    const QTransform view = m_model->viewTransform();
    const QRect r = view.mapRect(region);
    const QRect k = m_model->cropRectFullRes().toRect();
    // A region that reaches outside the crop comes back unchanged.
    if (!k.contains(r)) return region;
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    // The visible size is a whole number of device pixels; the mapping back and forth through
    // the scene leaves float noise on it (799.99… for 800), which must not shrink the result.
    const double dw = std::round(visible.width() * transform().m11() * m_dpr);
    const double dh = std::round(visible.height() * transform().m11() * m_dpr);
    const int rw = r.width();
    const int rh = r.height();
    if (rw <= 0 || rh <= 0 || dw <= 0 || dh <= 0) return region;
    // The scale at which the whole region fits the view; the tighter side decides. For a view of
    // 800 x 600 device pixels and a region of 20 x 20 it is 600 / 20 = 30.
    const double s = dw / dh > double(rw) / rh ? dh / rh : dw / rw;
    // At a maximum zoom of 16 that region must grow by 30 / 16 = 1.875 to 37.5, which is rounded
    // up to 38 pixels a side. A factor of 1 leaves regions alone that are already large enough.
    const double a = std::max(1.0, s / m_maximumZoom);
    const int cx = (r.left() + r.right()) / 2;
    const int cy = (r.top() + r.bottom()) / 2;
    const double w = rw * a;
    const double h = rh * a;
    const int left = int(cx - w / 2);
    const int top = int(cy - h / 2);
    // Whole pixels, rounded up: a region one pixel short would be shown above the maximum zoom.
    const int width = int(std::ceil(w - 1e-6));
    const int height = int(std::ceil(h - 1e-6));
    // The second point of a QRect is the last pixel inside it, hence the - 1.
    const QRect grown(QPoint(left, top), QPoint(left + width - 1, top + height - 1));
    // Growth about the centre can cross the crop's edge, so the result is cut to the crop and then
    // mapped back to image coordinates.
    return view.inverted().mapRect(grown.intersected(k));
}

// ---------------------------------------------------------------- pictures

bool SingleImageArea::useFullResImage() const {
    // Full resolution is wanted once a preview pixel would cover more than one logical pixel. With
    // a crop 4000 pixels wide and 1000 in the preview the factor is 4: zoom 0.25 gives exactly 1
    // and stays with the preview, zoom 0.3 gives 1.2 and does not.
    if (!m_model) return false;
    const QRectF full = m_model->cropRectFullRes();
    const QRectF low = m_model->cropRectLowRes();
    // The difference of the rounded edges counts the whole pixels between them, which can differ
    // by one from the rounded width.
    const int fw = qRound(full.x() + full.width()) - qRound(full.x());
    const int lw = qRound(low.x() + low.width()) - qRound(low.x());
    if (lw <= 0) return false;
    return float(double(fw) / lw) * m_zoom > 1.0f;
}

void SingleImageArea::applyZoomToItems() {
    if (!m_image || !m_model || !m_originalItem) return;
    if (m_displayMode == SHOW_SPLIT) m_splitView->setZoom(m_zoom);
    for (QGraphicsItem* layer : m_sfbLayers)
        if (layer) static_cast<SFBFacesLayer*>(layer)->setZoom(m_zoom);
    for (ImagePointSelectionLayer* layer : m_pointLayers)
        if (layer) layer->setZoom(m_zoom);
    // This must come before the two updates, which read the choice back through
    // shouldComputeFullRes.
    m_image->setShouldComputeFullRes(useFullResImage());
    // Passing everything available as changed makes both pictures be chosen anew, though only the
    // zoom is different.
    const LmvImage::ImageTypes available = m_image->availableImages();
    updateOriginalImage(available);
    updateEditedImage(available);
}

void SingleImageArea::updateImages(LmvImage::ImageTypes changes) {
    StageTimes::Scope timing(StageTimes::Display);
    // The flags name the pictures that are new. A new preview of the original without a corrected
    // picture may also have to stand in for the edited one.
    if (has(changes, LmvImage::LowResOriginal) || has(changes, LmvImage::FullResOriginal))
        updateOriginalImage(changes);
    if (has(changes, LmvImage::LowResCorrected) || has(changes, LmvImage::FullResCorrected))
        updateEditedImage(changes);
    else if (has(changes, LmvImage::LowResOriginal))
        showOriginalUntilCorrected();
}

void SingleImageArea::showOriginalUntilCorrected() {
    if (!m_image || !m_model) return;
    const LmvImage::ImageTypes available = m_image->availableImages();
    if (has(available, LmvImage::LowResCorrected) || !has(available, LmvImage::LowResOriginal))
        return;
    // The corrected picture is still being made: the place shows the photograph uncorrected.
    m_editedItem->setImage(m_image->image(LmvImage::LowResOriginal));
    m_editedItem->update();
}

void SingleImageArea::updateOriginalImage(LmvImage::ImageTypes changes) {
    if (!m_image) return;
    const LmvImage::ImageTypes available = m_image->availableImages();
    if (m_overlayTarget == OVERLAY_ORIGINAL && has(available, LmvImage::LowResOriginal))
        rebuildOverlays();
    // While the full-resolution original is wanted and available, a change of the preview alone is
    // ignored; it would put a coarser picture in place of the finer one.
    if (m_image->shouldComputeFullRes() && has(available, LmvImage::FullResOriginal)) {
        if (!has(changes, LmvImage::FullResOriginal)) return;
        m_originalItem->setImage(m_image->image(LmvImage::FullResOriginal));
    } else {
        if (!has(changes, LmvImage::LowResOriginal)) return;
        m_originalItem->setImage(m_image->image(LmvImage::LowResOriginal));
    }
    m_originalItem->update();
}

void SingleImageArea::updateEditedImage(LmvImage::ImageTypes changes) {
    if (m_overlayTarget == OVERLAY_EDITED) rebuildOverlays();
    if (!m_image || !m_model) return;
    const LmvImage::ImageTypes available = m_image->availableImages();
    // Here a change that names only the preview shows the preview, even if a full-resolution
    // picture is available. The full one is set when a change names it.
    if (m_image->shouldComputeFullRes() && has(available, LmvImage::FullResCorrected) &&
        has(changes, LmvImage::FullResCorrected)) {
        m_editedItem->setImage(m_image->image(LmvImage::FullResCorrected));
        m_editedItem->update();
    } else if (has(changes, LmvImage::LowResCorrected)) {
        m_editedItem->setImage(m_image->image(LmvImage::LowResCorrected));
        m_editedItem->update();
    }
    emit editedLowResUpdated(m_image);
}

QSizeF SingleImageArea::fullResSize() const {
    // The negative size for no image becomes an empty bounding rectangle in ImageItem.
    return m_image ? QSizeF(m_image->sizeFullRes()) : QSizeF(-1, -1);
}

void SingleImageArea::updateSize() {
    const QSizeF size = fullResSize();
    // Both pictures are stretched over the full-resolution size even while they show a preview, so
    // a switch of resolution moves nothing in the scene.
    m_originalItem->setTargetSize(size);
    m_editedItem->setTargetSize(size);
    for (QGraphicsItem* layer : m_sfbLayers)
        if (layer) static_cast<SFBFacesLayer*>(layer)->setTargetSize(size);
    for (ImagePointSelectionLayer* layer : m_pointLayers)
        if (layer) layer->setTargetSize(size);
    calculateMinimumZoom();
    // setZoomMode returns at once when the mode is unchanged. Leaving fit mode by hand first makes
    // the next call refit to the new size and send its signal.
    m_zoomMode = ZOOM_FREE;
    setZoomMode(ZOOM_FIT);
    updateRegionShown();
}

// ---------------------------------------------------------------- clipping warnings

void SingleImageArea::rebuildOverlays() {
    // Previews are the source even while full-resolution pictures are shown; drawing stretches the
    // overlays over the same target.
    const LmvImage::ImageType source =
        m_overlayTarget == OVERLAY_EDITED ? LmvImage::LowResCorrected : LmvImage::LowResOriginal;
    // The warnings are made only while they are shown: two full-size masks for every new
    // picture would cost the GUI thread and the memory of both for nothing.
    if (!m_image || !has(m_image->availableImages(), source) || !(m_showWhites || m_showBlacks)) {
        m_whitesOverlay = QImage();
        m_blacksOverlay = QImage();
        applyOverlays();
        return;
    }
    const QImage s = m_image->image(source);
    // Both overlays are built together from one source, so the size of the first decides for both.
    if (m_whitesOverlay.isNull() || m_whitesOverlay.size() != s.size()) {
        m_whitesOverlay = QImage();
        m_blacksOverlay = QImage();
    }
    // Opaque red marks pixels with at least one channel at 255.
    m_whitesOverlay = colouredOverlay(m_whitesOverlay, s.size(), 0xFFFF0000, saturatedMask(s));
    const QImage blacks =
        s.isNull() ? QImage() : s.createMaskFromColor(0xFF000000, Qt::MaskInColor);
    // Opaque blue marks pixels that are exactly opaque black; a channel value of 1 is already no
    // match.
    m_blacksOverlay = colouredOverlay(m_blacksOverlay, s.size(), 0xFF0000FF, blacks);
    applyOverlays();
}

void SingleImageArea::applyOverlays() {
    QList<QImage> list;
    if (m_showWhites && !m_whitesOverlay.isNull()) list << m_whitesOverlay;
    if (m_showBlacks && !m_blacksOverlay.isNull()) list << m_blacksOverlay;
    // In this class the pictures get their zoom only here. That is why rebuildOverlays comes
    // through this method even when it has no overlay to show.
    m_originalItem->setZoomForCheckers(m_zoom);
    m_editedItem->setZoomForCheckers(m_zoom);
    if (m_overlayTarget == OVERLAY_EDITED) {
        // The picture that is not the target gets an empty list, which clears what it showed
        // before the target changed.
        m_originalItem->setImageOverlays({});
        m_editedItem->setImageOverlays(list);
    } else {
        m_originalItem->setImageOverlays(list);
        m_editedItem->setImageOverlays({});
    }
}

void SingleImageArea::setOverlayTarget(AbstractImageArea::OverlayTarget target) {
    if (target == m_overlayTarget) return;
    m_overlayTarget = target;
    applyOverlays();
}

void SingleImageArea::setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping) {
    if (bShowWhitesClipping == m_showWhites && bShowBlacksClipping == m_showBlacks) return;
    const bool wereShown = m_showWhites || m_showBlacks;
    m_showWhites = bShowWhitesClipping;
    m_showBlacks = bShowBlacksClipping;
    // With both warnings off the overlays are released, as they are as large as the preview.
    if (!(m_showWhites || m_showBlacks)) {
        m_whitesOverlay = QImage();
        m_blacksOverlay = QImage();
    }
    // If one warning was shown already, both overlays have been built and only the list changes.
    // Coming from none, they have to be computed first.
    if (!wereShown && (m_showWhites || m_showBlacks))
        rebuildOverlays();
    else
        applyOverlays();
}

// ---------------------------------------------------------------- document and models

void SingleImageArea::setLmvImage(SharedLmvImage image) {
    if (image == m_image) return;
    if (m_image) {
        // The old image is disconnected before its models are cleared, so it cannot set a model
        // again in between.
        for (const QMetaObject::Connection& c : m_imageConnections) disconnect(c);
        m_imageConnections.clear();
        setSFBFacesModel(nullptr);
        setImageModel(nullptr);
    }
    m_image = image;
    if (!m_image) {
        m_originalItem->setImage(QImage());
        m_editedItem->setImage(QImage());
        // With no image this drops the overlays and clears them from both pictures.
        rebuildOverlays();
        return;
    }
    LmvImage* doc = m_image.data();
    // Nothing of the previous photograph stays on screen for this one.
    m_originalItem->setImage(QImage());
    m_editedItem->setImage(QImage());
    // Signals report only later changes, so each connection made here is paired with one direct
    // read of the present state.
    m_imageConnections << connect(doc, &LmvImage::requestImageSizeChange, this,
                                  &SingleImageArea::updateSize);
    // Without a model this sets the target sizes and fit mode but cannot scale yet; setImageModel
    // below does that.
    updateSize();
    m_imageConnections << connect(doc, &LmvImage::requestImageChange, this,
                                  &SingleImageArea::updateImages);
    const LmvImage::ImageTypes available = doc->availableImages();
    if (has(available, LmvImage::LowResOriginal) || has(available, LmvImage::FullResOriginal))
        updateOriginalImage(available);
    if (has(available, LmvImage::LowResCorrected) || has(available, LmvImage::FullResCorrected))
        updateEditedImage(available);
    m_imageConnections << connect(doc, &LmvImage::requestImageModelChange, this,
                                  &SingleImageArea::setImageModel);
    // Runs after the pictures are set, and makes the items visible if there is a model.
    setImageModel(doc->imageModel());
    m_imageConnections << connect(doc, &LmvImage::requestSFBFacesModelChange, this,
                                  &SingleImageArea::setSFBFacesModel);
    setSFBFacesModel(doc->sfbFacesModel());
    m_imageConnections << connect(doc, &LmvImage::showMask, this, &SingleImageArea::showImageMask);
    m_imageConnections << connect(doc, &LmvImage::hideMask, this, &SingleImageArea::hideImageMask);
}

void SingleImageArea::toggleVisibility(bool visible) {
    m_originalItem->setVisible(visible);
    m_editedItem->setVisible(visible);
    m_splitView->setVisible(visible);
    // Pointers to the two arrays let one loop serve both kinds of layer; empty slots are null and
    // skipped.
    for (QGraphicsItem*(*layers)[2] : {&m_fdLayers, &m_sfbLayers})
        for (QGraphicsItem* layer : *layers)
            if (layer) layer->setVisible(visible);
    for (ImagePointSelectionLayer* layer : m_pointLayers)
        if (layer) layer->setVisible(visible);
}

void SingleImageArea::setImageModel(ImageModel* model) {
    if (m_model) {
        // A model that stays alive after the change would otherwise keep moving this view.
        for (const QMetaObject::Connection& c : m_modelConnections) disconnect(c);
        m_modelConnections.clear();
    }
    m_model = model;
    toggleVisibility(model != nullptr);
    if (!model) return;
    // A model can be destroyed before the view learns of its replacement. Clearing the pointer
    // lets the null checks in the other methods hold.
    m_modelConnections << connect(model, &QObject::destroyed, this, [this] { m_model = nullptr; });
    m_modelConnections << connect(model, &ImageModel::requestCropChange, this,
                                  &SingleImageArea::cropChange);
    calculateMinimumZoom();
    updateScale();
    updateRegionShown();
    m_modelConnections << connect(model, &ImageModel::requestTransformChange, this,
                                  &SingleImageArea::imageTransformChange);
    m_originalItem->setTransform(model->viewTransform());
    m_editedItem->setTransform(model->viewTransform());
    calculateMinimumZoom();
    updateScale();
    updateRegionShown();
    showOriginalUntilCorrected();
}

void SingleImageArea::cropChange() {
    // The crop determines the fit zoom, the scene rectangle and the visible region, so all three
    // are renewed.
    calculateMinimumZoom();
    updateScale();
    updateRegionShown();
}

void SingleImageArea::imageTransformChange() {
    if (!m_model) return;
    // The new transform goes to both pictures, including the one that is not shown, so a later
    // change of display mode finds it ready.
    m_originalItem->setTransform(m_model->viewTransform());
    m_editedItem->setTransform(m_model->viewTransform());
    calculateMinimumZoom();
    updateScale();
    updateRegionShown();
}

void SingleImageArea::setSFBFacesModel(SFBFacesModel* model) {
    // Kept even when no layer exists, because addSFBLayer reads it later.
    m_facesModel = model;
    for (QGraphicsItem* layer : m_sfbLayers)
        if (layer) static_cast<SFBFacesLayer*>(layer)->setSFBFacesModel(model);
}

// ---------------------------------------------------------------- layers

QList<ImageItem*> SingleImageArea::selectedPictures() const {
    switch (m_displayMode) {
        case SHOW_ORIGINAL:
            return {m_originalItem};
        case SHOW_EDITED:
            return {m_editedItem};
        case SHOW_SPLIT:
            return {m_originalItem, m_editedItem};
    }
    return {};
}

// Calls make for the pictures of the present display mode, with 0 for the original and 1 for the
// edited one. The index is also the slot in the layer arrays, so a layer is found at the number of
// its picture.
void SingleImageArea::forSelectedPictures(
    const std::function<void(int index, ImageItem* picture)>& make) const {
    const QList<ImageItem*> pictures = selectedPictures();
    for (int i = 0; i < 2; ++i) {
        ImageItem* picture = i == 0 ? m_originalItem : m_editedItem;
        if (pictures.contains(picture)) make(i, picture);
    }
}

// The array is taken by reference so that its slots become null. A second call finds nothing to
// delete.
void SingleImageArea::removeLayers(QGraphicsItem* (&layers)[2]) {
    for (QGraphicsItem*& layer : layers) {
        if (!layer) continue;
        if (layer->scene()) layer->scene()->removeItem(layer);
        delete layer;
        layer = nullptr;
    }
}

FDFacesLayer* SingleImageArea::faceDetectionLayer(int index) const {
    return static_cast<FDFacesLayer*>(m_fdLayers[index]);
}

FaceMeshLayer* SingleImageArea::faceMeshLayer(int index) const {
    return static_cast<FaceMeshLayer*>(m_meshLayers[index]);
}

SFBFacesLayer* SingleImageArea::facesLayer(int index) const {
    return static_cast<SFBFacesLayer*>(m_sfbLayers[index]);
}

void SingleImageArea::addFDLayer() {
    // Starting from empty slots keeps a repeated call from leaking the earlier layers or drawing
    // them twice.
    removeFDLayer();
    QLMVPlatform* platform = m_image ? m_image->platform() : nullptr;
    if (!platform) return;
    forSelectedPictures([&](int i, ImageItem* picture) {
        m_fdLayers[i] = new FDFacesLayer(platform, picture);
        // Follows the same rule as toggleVisibility: nothing is visible without a model.
        m_fdLayers[i]->setVisible(m_model != nullptr);
    });
}

void SingleImageArea::removeFDLayer() {
    removeLayers(m_fdLayers);
}

void SingleImageArea::addFaceMeshLayer() {
    removeFaceMeshLayer();
    QLMVPlatform* platform = m_image ? m_image->platform() : nullptr;
    if (!platform) return;
    forSelectedPictures(
        [&](int i, ImageItem* picture) { m_meshLayers[i] = new FaceMeshLayer(platform, picture); });
}

void SingleImageArea::removeFaceMeshLayer() {
    removeLayers(m_meshLayers);
}

void SingleImageArea::addSFBLayer() {
    removeSFBLayer();
    if (!m_facesModel) return;
    forSelectedPictures([&](int i, ImageItem* picture) {
        auto* layer = new SFBFacesLayer(picture);
        // Later changes reach the layer through updateSize, applyZoomToItems and setSFBFacesModel.
        // A new layer has missed the earlier ones, so it is given the current values here.
        layer->setTargetSize(fullResSize());
        layer->setZoom(m_zoom);
        layer->setSFBFacesModel(m_facesModel);
        layer->setVisible(m_model != nullptr);
        m_sfbLayers[i] = layer;
    });
}

void SingleImageArea::removeSFBLayer() {
    removeLayers(m_sfbLayers);
}

void SingleImageArea::addImagePointSelectionLayer(ImagePointSelectionModel* model) {
    for (ImagePointSelectionLayer* layer : m_pointLayers)
        if (layer) layer->setModel(model);
    removeImagePointSelectionLayer();
    // A null model only removes the layers.
    if (!model) return;
    forSelectedPictures([&](int i, ImageItem* picture) {
        auto* layer = new ImagePointSelectionLayer(picture);
        layer->setModel(model);
        layer->setTargetSize(fullResSize());
        layer->setZoom(m_zoom);
        layer->setVisible(m_model != nullptr);
        m_pointLayers[i] = layer;
    });
}

void SingleImageArea::removeImagePointSelectionLayer() {
    // The same steps as in removeLayers, which cannot take this array because its elements have
    // another pointer type.
    for (ImagePointSelectionLayer*& layer : m_pointLayers) {
        if (!layer) continue;
        if (layer->scene()) layer->scene()->removeItem(layer);
        delete layer;
        layer = nullptr;
    }
}

// ---------------------------------------------------------------- split line

double SingleImageArea::sliderPosition() const {
    // Outside split mode there is no slider, and -1 says so.
    return m_displayMode == SHOW_SPLIT ? m_splitView->sliderPosition() : -1;
}

void SingleImageArea::setSliderPosition(double pos) {
    if (m_displayMode == SHOW_SPLIT) m_splitView->setSliderAtPosition(pos);
}

void SingleImageArea::centerPreviewSlider() {
    // The refit happens in each display mode; only the slider depends on split mode.
    setZoomMode(ZOOM_FIT);
    if (m_displayMode == SHOW_SPLIT) m_splitView->centerSlider();
}

void SingleImageArea::resetPreviewSlider() {
    if (m_displayMode == SHOW_SPLIT) m_splitView->resetSlider();
}

void SingleImageArea::set_SliderType(bool horizontal) {
    m_splitView->set_SliderType(horizontal);
}

bool SingleImageArea::isSplitHorizontal() const {
    return m_splitView->isHorizontal();
}

// ---------------------------------------------------------------- input

void SingleImageArea::wheelEvent(QWheelEvent* event) {
    if (!m_wheelEnabled) return;
    AbstractImageArea* target = this;
    if (QObject* p = parent()) {
        // Looks the interface up by its identifier, so the parent's class need not be known. A
        // parent that implements it gets the zoom in place of this area.
        if (void* cast = p->qt_metacast(AbstractImageArea_iid))
            target = static_cast<AbstractImageArea*>(cast);
    }
    // Where the profile does not zoom by wheel alone, Ctrl has to be held; otherwise the wheel
    // does nothing.
    if (!Environment::productProfile().wheelZooms &&
        !event->modifiers().testFlag(Qt::ControlModifier))
        return;
    const QPoint position(qRound(event->position().x()), qRound(event->position().y()));
    // A purely horizontal movement has a vertical angle of 0 and changes nothing.
    const int dy = event->angleDelta().y();
    if (dy > 0)
        target->zoomIn(position);
    else if (dy < 0)
        target->zoomOut(position);
}

void SingleImageArea::pinchZoom(QPinchGesture* gesture) {
    // The limits count device pixels and are divided by the ratio before use: a maximum of 16 is 8
    // at ratio 2. setZoom then applies its own limits, among them the fit zoom.
    float zoom = std::min(float(m_maximumZoom / m_dpr), float(m_zoom * gesture->scaleFactor()));
    zoom = std::max(zoom, float(m_minimumZoom / m_dpr));
    setZoom(zoom, QPoint());
}

bool SingleImageArea::pinchTriggered(QPinchGesture* gesture) {
    if (!gesture->changeFlags().testFlag(QPinchGesture::ScaleFactorChanged) || !m_wheelEnabled)
        return false;
    pinchZoom(gesture);
    return true;
}

bool SingleImageArea::panTriggered(QPanGesture* gesture) {
    const QPointF delta = gesture->delta();
    // The content follows the movement: 10 pixels to the right lower the scroll value by 10. The
    // fraction of a pixel is cut off.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - int(delta.x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() - int(delta.y()));
    return true;
}

bool SingleImageArea::handleTouchEvent(QTouchEvent* event) {
    const QList<QTouchEvent::TouchPoint> points = event->touchPoints();
    // Only two touching points scroll the view here.
    if (points.size() != 2) return false;
    // The movements of both points are added, so two fingers that each move 5 pixels scroll by 10.
    const QPointF d =
        (points[0].pos() - points[0].lastPos()) + (points[1].pos() - points[1].lastPos());
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - int(d.x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() - int(d.y()));
    updateRegionShown();
    return true;
}

bool SingleImageArea::handleViewEvent(QEvent* event, bool* handled) {
    // event and viewportEvent share this method. The result counts only if handled is set;
    // otherwise they pass the event to the base class. The two are separate because a touch with
    // one finger is handled and still returns false.
    switch (event->type()) {
        case QEvent::Gesture: {
            auto* gestures = static_cast<QGestureEvent*>(event);
            if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
                // A pinch without a change of scale, or with the wheel disabled, is used up but
                // not accepted.
                if (pinchTriggered(pinch)) gestures->accept(pinch);
                *handled = true;
                return true;
            }
            if (auto* pan = static_cast<QPanGesture*>(gestures->gesture(Qt::PanGesture))) {
                panTriggered(pan);
                gestures->accept(pan);
                *handled = true;
                return true;
            }
            return false;
        }
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            *handled = true;
            return handleTouchEvent(static_cast<QTouchEvent*>(event));
        case QEvent::MouseButtonDblClick: {
            // One image pixel on one device pixel, which is a zoom of 0.5 at ratio 2.
            const float hundred = float(1.0 / m_dpr);
            if (m_zoom != hundred) {
                // Remembered in device pixels and divided again on the way back: 0.2 at ratio 2 is
                // stored as 0.4, and the next double click at full size returns to 0.2.
                m_rememberedZoom = float(m_zoom * m_dpr);
                setZoom(hundred, QPoint());
            } else {
                setZoom(float(m_rememberedZoom / m_dpr), QPoint());
            }
            *handled = true;
            return true;
        }
        default:
            return false;
    }
}

bool SingleImageArea::event(QEvent* event) {
    bool handled = false;
    const bool result = handleViewEvent(event, &handled);
    return handled ? result : QGraphicsView::event(event);
}

bool SingleImageArea::viewportEvent(QEvent* event) {
    bool handled = false;
    const bool result = handleViewEvent(event, &handled);
    return handled ? result : QGraphicsView::viewportEvent(event);
}

void SingleImageArea::mouseDoubleClickEvent(QMouseEvent* event) {
    bool handled = false;
    handleViewEvent(event, &handled);
}

void SingleImageArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // mouseMoveEvent renews the visible region only while this is set.
        m_leftButtonHeld = true;
        emit imageAreaSelected(this);
    }
    if (m_eyedropperArmed) {
        // Cleared before the grab, so one arming gives one pick.
        m_eyedropperArmed = false;
        // The press itself is the pick: the filter has nothing left to catch and goes again.
        auto* filter = new QColorPickingEventFilter(this);
        installEventFilter(filter);
        const QColor c = grabScreenColor(QCursor::pos(), 9, 9);
        removeEventFilter(filter);
        filter->deleteLater();
        int h = 0, s = 0, l = 0;
        c.getHsl(&h, &s, &l);
        emit colorSelected(h, s, l);
        // The press ends here and does not start a drag of the view.
        return;
    }
    // While no face is being added, a press on a picture or one of the listed layers turns the
    // split off; mouseReleaseEvent turns it on again.
    if (m_facesModel && !m_facesModel->isAddingFaces() && m_displayMode == SHOW_SPLIT) {
        QGraphicsItem* item = itemAt(event->pos());
        if (item && (item == m_originalItem || item == m_editedItem || item == m_fdLayers[0] ||
                     item == m_fdLayers[1] || item == m_sfbLayers[0] || item == m_sfbLayers[1]))
            m_splitView->setHasSplit(false);
    }
    QGraphicsView::mousePressEvent(event);
}

void SingleImageArea::mouseReleaseEvent(QMouseEvent* event) {
    m_leftButtonHeld = false;
    if (m_displayMode == SHOW_SPLIT) m_splitView->setHasSplit(true);
    QGraphicsView::mouseReleaseEvent(event);
}

void SingleImageArea::mouseMoveEvent(QMouseEvent* event) {
    QGraphicsView::mouseMoveEvent(event);
    // The base class has already dragged the view at this point, so the region is read in its new
    // place. Moving the slider does not change the region.
    if (m_leftButtonHeld && !m_splitView->sliderIsMoving()) updateRegionShown();
}

void SingleImageArea::leaveEvent(QEvent* event) {
    QGraphicsView::leaveEvent(event);
    // Moves after the pointer has left and come back no longer count as a drag.
    m_leftButtonHeld = false;
}

void SingleImageArea::keyPressEvent(QKeyEvent* event) {
    // The base class scrolls on the arrow keys, so the region can only be renewed after it has
    // run.
    QGraphicsView::keyPressEvent(event);
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            updateRegionShown();
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- eyedropper

QColor SingleImageArea::grabScreenColor(const QPoint& globalPos, int width, int height) {
    if (!QGuiApplication::primaryScreen()) return QColor(Qt::red);
    // Centres the square on the position: for a side of 9, 9 / 2 = 4 leaves 4 pixels on either
    // side.
    const QImage image = QColorPickingEventFilter::grabScreen(
        QPoint(globalPos.x() - width / 2, globalPos.y() - height / 2), width, height, viewport());
    // Red is the answer whenever the screen cannot be read, as in the colour filter.
    if (image.isNull()) return QColor(Qt::red);
    // Hue is an angle, so it is averaged through sine and cosine. Hues of 350 and 10 then give 0,
    // where a plain mean would give 180.
    double sumSin = 0, sumCos = 0, sumS = 0, sumL = 0;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            int h = 0, s = 0, l = 0;
            QColor(image.pixel(x, y)).getHsl(&h, &s, &l);
            sumS += s;
            sumL += l;
            const double radians = h * M_PI / 180.0;
            sumCos += std::cos(radians);
            sumSin += std::sin(radians);
        }
    }
    const double n = double(width) * height;
    // atan2 gives -180 to 180 degrees. Adding 360 and taking the remainder brings this to 0 to
    // 359, so -90 becomes 270.
    const int hue = (int(std::atan2(sumSin / n, sumCos / n) * 180.0 / M_PI) + 360) % 360;
    return QColor::fromHsl(hue, int(sumS / n), int(sumL / n), 255);
}

QColor SingleImageArea::pickScreenColor() {
    // The colour under the pointer is returned at once, while the filter stays on this object
    // until it catches a press, which it consumes.
    installEventFilter(new QColorPickingEventFilter(this));
    return grabScreenColor(QCursor::pos(), 9, 9);
}

// ---------------------------------------------------------------- relative coordinates

QRectF SingleImageArea::regionToRelativeCoordinates(const QRectF& r) const {
    // The scene rectangle is the crop. With a scene at (100, 50) of 400 x 200, a region at (200,
    // 100) of 200 x 100 becomes (0.25, 0.25) with size 0.5 x 0.5. An empty region or scene gives
    // an empty result and avoids a division by zero.
    const QRectF s = sceneRect();
    if (r.width() > 0 && r.height() > 0 && s.width() > 0 && s.height() > 0)
        return QRectF((r.x() - s.x()) / s.width(), (r.y() - s.y()) / s.height(),
                      r.width() / s.width(), r.height() / s.height());
    return QRectF(0, 0, 0, 0);
}

QRectF SingleImageArea::regionFromRelativeCoordinates(const QRectF& q) const {
    // The reverse mapping: (0.25, 0.25) with size 0.5 x 0.5 in the same scene gives (200, 100)
    // with size 200 x 100 again. An empty input stays empty.
    const QRectF s = sceneRect();
    if (q.width() > 0 && q.height() > 0)
        return QRectF(s.x() + q.x() * s.width(), s.y() + q.y() * s.height(), q.width() * s.width(),
                      q.height() * s.height());
    return QRectF(0, 0, 0, 0);
}
