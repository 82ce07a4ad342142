/*
 * Translates between mouse positions in item pixels and the model's relative point, and paints
 * that point. A press, drag or release goes through pick to the model, whose signal then asks for
 * a repaint; the layer keeps no copy of the point. The target size has to be set before picking
 * works, because it scales both directions of the conversion.
 */
#include "ImagePointSelectionLayer.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// The tolerance is relative, so 0 equals nothing but 0.
bool fuzzyEqual(double a, double b) {
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}
}  // namespace

ImagePointSelectionLayer::ImagePointSelectionLayer(QGraphicsItem* parent)
    : QGraphicsObject(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

void ImagePointSelectionLayer::setModel(ImagePointSelectionModel* model) {
    // Without this the previous model would go on triggering repaints of this layer.
    if (m_model) QObject::disconnect(m_connection);
    m_model = model;
    if (model)
        m_connection = connect(model, &ImagePointSelectionModel::pointSelected, this,
                               [this](QPointF, bool) { update(); });
    update();
}

void ImagePointSelectionLayer::setTargetSize(QSizeF size) {
    if (fuzzyEqual(size.width(), m_targetSize.width()) &&
        fuzzyEqual(size.height(), m_targetSize.height()))
        return;
    // Must come before the size changes, because boundingRect is computed from it and the scene
    // needs the old area.
    prepareGeometryChange();
    m_targetSize = size;
}

void ImagePointSelectionLayer::setZoom(double zoom) {
    m_zoom = zoom;
}

double ImagePointSelectionLayer::markerRadius() const {
    return 4.0 / (m_zoom > 0 ? m_zoom : 1.0);
}

// The model counts y from the bottom and the item from the top: in 4000 x 3000, (0.25, 0.25)
// becomes (1000, 2250).
QPointF ImagePointSelectionLayer::relativeToAbsoluteCoordinates(QPointF relative) const {
    return QPointF(relative.x() * m_targetSize.width(),
                   (1.0 - relative.y()) * m_targetSize.height());
}

QPointF ImagePointSelectionLayer::absoluteToRelativeCoordinates(QPointF absolute) const {
    return QPointF(absolute.x() / m_targetSize.width(), 1.0 - absolute.y() / m_targetSize.height());
}

QRectF ImagePointSelectionLayer::boundingRect() const {
    return QRectF(0, 0, m_targetSize.width(), m_targetSize.height());
}

void ImagePointSelectionLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!m_model) return;
    const QPointF centre = relativeToAbsoluteCoordinates(m_model->selectedPoint());
    const double r = markerRadius();
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(Qt::red, Qt::SolidPattern));
    painter->drawEllipse(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r));
    painter->restore();
}

void ImagePointSelectionLayer::pick(QPointF itemPos, bool moving) {
    // Also covers the initial size of -1 x -1 and prevents a division by zero. Positions outside
    // the item need no check here, since the model clamps them.
    if (!m_model || m_targetSize.width() <= 0 || m_targetSize.height() <= 0) return;
    m_model->setPoint(absoluteToRelativeCoordinates(itemPos), moving);
}

void ImagePointSelectionLayer::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    pick(event->pos(), true);
    // Accepting the press keeps this item the mouse grabber, so the moves and the release arrive
    // here.
    event->accept();
}

void ImagePointSelectionLayer::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    pick(event->pos(), true);
}

void ImagePointSelectionLayer::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    pick(event->pos(), false);
}
