/*
 * Shows the original and the corrected picture in two SingleImageArea halves and makes each follow
 * the other. The original half leads: requests and queries about region and zoom go to it alone,
 * and its region and zoom signals are passed on as those of the whole view. When either half
 * reports a new shown region, keepInStep brings the other into line, and m_synchronising stops the
 * echo. Documents and image models go to both halves under the same flag.
 */
#include "DoubleImageArea.h"

#include <QBoxLayout>
#include <QSettings>

#include "Environment.h"
#include "SingleImageArea.h"

DoubleImageArea::DoubleImageArea(QWidget* parent)
    : QWidget(parent),
      m_original(new SingleImageArea(this)),
      m_corrected(new SingleImageArea(this)) {
    QBoxLayout* layout = nullptr;
    if (Environment::productProfile().remembersViewLayout) {
        QSettings settings;
        const bool same = settings.value(QStringLiteral("SameViewMode"), false).toBool();
        const bool horizontal = settings.value(QStringLiteral("ViewsHorizontal"), false).toBool();
        // ImageArea::setViewMode stores SameViewMode as true when the double view is requested
        // while already shown, and the inequality then flips the orientation; otherwise the stored
        // one is kept. With same true and horizontal false, m_stacked becomes true, and the next
        // repeated request turns it back to false. A stored ViewsHorizontal of true therefore
        // means one above the other.
        m_stacked = same != horizontal;
        settings.setValue(QStringLiteral("ViewsHorizontal"), m_stacked);
    }
    if (m_stacked)
        layout = new QVBoxLayout;
    else
        layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_original);
    m_original->setDisplayMode(SHOW_ORIGINAL);
    layout->addWidget(m_corrected);
    m_corrected->setDisplayMode(SHOW_EDITED);
    for (SingleImageArea* area : {m_original, m_corrected}) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Equal stretch factors let the halves share the width of a row evenly.
        policy.setHorizontalStretch(1);
        area->setSizePolicy(policy);
    }
    setLayout(layout);

    connect(m_original, &SingleImageArea::shownRegionChanged, this,
            &DoubleImageArea::shownRegionChanged);
    // The direct connection runs keepInStep inside the emission, while m_synchronising is still
    // set if the other half caused the change. A queued call would arrive after the flag is
    // cleared, and the halves could go on answering each other.
    connect(
        m_original, &SingleImageArea::shownRegionChanged, m_original,
        [this] { keepInStep(m_original, m_corrected); }, Qt::DirectConnection);
    connect(
        m_corrected, &SingleImageArea::shownRegionChanged, m_corrected,
        [this] { keepInStep(m_corrected, m_original); }, Qt::DirectConnection);
    // Zoom signals are taken from the original half only, so a zoom applied to both halves is not
    // announced twice.
    connect(m_original, &SingleImageArea::zoomChanged, this, &DoubleImageArea::zoomChanged);
    connect(m_original, &SingleImageArea::zoomModeChanged, this, &DoubleImageArea::zoomModeChanged);
}

// Changing `to` can make it report a new region itself, which calls this method again with the
// roles swapped; the flag ends that nested call at once.
void DoubleImageArea::keepInStep(SingleImageArea* from, SingleImageArea* to) {
    if (m_synchronising) return;
    m_synchronising = true;
    if (from->zoomMode() == ZOOM_FREE) {
        to->setShownRegionParams(from->shownRegion());
        to->setZoom(from->zoom(), QPoint());
    } else {
        // A fitted or filled half keeps the other one so: each fits its own size again after a
        // resize, where copying the region would fix both at the zoom of the old size.
        to->setZoomMode(from->zoomMode());
    }
    m_synchronising = false;
}

QRectF DoubleImageArea::shownRegion() {
    return m_original->shownRegion();
}
float DoubleImageArea::zoom() const {
    return m_original->zoom();
}
AbstractImageArea::ZoomMode DoubleImageArea::zoomMode() const {
    return m_original->zoomMode();
}
ImageModel* DoubleImageArea::imageModel() const {
    return m_original->imageModel();
}
SFBFacesModel* DoubleImageArea::sfbFacesModel() const {
    return m_original->sfbFacesModel();
}

// Moves the original half only; the corrected one follows when the original reports its new
// region. The region, zoom and zoom mode setters below rely on the same path.
void DoubleImageArea::setCenterOn(const QPointF& center) {
    m_original->setCenterOn(center);
}
void DoubleImageArea::setShownRegion(const QRectF& r) {
    m_original->setShownRegion(r);
}
void DoubleImageArea::setZoom(float zoom, QPoint anchor) {
    m_original->setZoom(zoom, anchor);
}
void DoubleImageArea::zoomIn(QPoint anchor) {
    m_original->zoomIn(anchor);
}
void DoubleImageArea::zoomOut(QPoint anchor) {
    m_original->zoomOut(anchor);
}
void DoubleImageArea::setZoomMode(AbstractImageArea::ZoomMode mode) {
    m_original->setZoomMode(mode);
}

void DoubleImageArea::enableWheelEvents(bool enabled) {
    m_original->enableWheelEvents(enabled);
    m_corrected->enableWheelEvents(enabled);
}

void DoubleImageArea::setOverlayTarget(AbstractImageArea::OverlayTarget target) {
    m_original->setOverlayTarget(target);
    m_corrected->setOverlayTarget(target);
}

void DoubleImageArea::addImagePointSelectionLayer(ImagePointSelectionModel* model) {
    m_original->addImagePointSelectionLayer(model);
    m_corrected->addImagePointSelectionLayer(model);
}

void DoubleImageArea::removeImagePointSelectionLayer() {
    m_original->removeImagePointSelectionLayer();
    m_corrected->removeImagePointSelectionLayer();
}

// Clipping is marked in the corrected half alone; the original half is never told.
void DoubleImageArea::setWhitesBlacksClipping(bool whites, bool blacks) {
    m_corrected->setWhitesBlacksClipping(whites, blacks);
}

// The SFB, FD and face mesh layers and the faces model belong to the original half only.
void DoubleImageArea::addSFBLayer() {
    m_original->addSFBLayer();
}
void DoubleImageArea::removeSFBLayer() {
    m_original->removeSFBLayer();
}
void DoubleImageArea::addFDLayer() {
    m_original->addFDLayer();
}
void DoubleImageArea::removeFDLayer() {
    m_original->removeFDLayer();
}
void DoubleImageArea::addFaceMeshLayer() {
    m_original->addFaceMeshLayer();
}
void DoubleImageArea::removeFaceMeshLayer() {
    m_original->removeFaceMeshLayer();
}
QRect DoubleImageArea::regionLimitedToMaxZoom(const QRect& region) {
    return m_original->regionLimitedToMaxZoom(region);
}
void DoubleImageArea::setSFBFacesModel(SFBFacesModel* model) {
    m_original->setSFBFacesModel(model);
}

// While the first half has the new model and the second still the old one, a region report must
// not copy state between them, so the flag is held across both calls.
void DoubleImageArea::setImageModel(ImageModel* model) {
    m_synchronising = true;
    m_original->setImageModel(model);
    m_corrected->setImageModel(model);
    m_synchronising = false;
}

void DoubleImageArea::setLmvImage(SharedLmvImage image) {
    m_synchronising = true;
    m_original->setLmvImage(image);
    m_corrected->setLmvImage(image);
    m_synchronising = false;
}
