/*
 * Converts between the model's unit-square point and item coordinates: paint() multiplies by the
 * target size and pick() divides by it. Presses and drags only change the model, whose
 * pointSelected signal then triggers the repaint. Nothing is drawn or picked until a model and a
 * non-empty target size are set.
 */
#include "ImagePointSelectionLayer.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>

namespace {
const double kMarkerRadius = 8;  // screen pixels
}

ImagePointSelectionLayer::ImagePointSelectionLayer(QGraphicsItem* parent)
    : QGraphicsObject(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

void ImagePointSelectionLayer::setModel(ImagePointSelectionModel* model) {
    // Without this, the previous model would go on repainting the layer.
    QObject::disconnect(m_connection);
    m_model = model;
    if (model)
        m_connection = connect(model, &ImagePointSelectionModel::pointSelected, this,
                               [this](QPointF) { update(); });
    update();
}

void ImagePointSelectionLayer::setTargetSize(QSizeF size) {
    if (size == m_targetSize)
        return;
    // Must run before m_targetSize changes, because boundingRect() is computed from it and the
    // scene has to drop the old area.
    prepareGeometryChange();
    m_targetSize = size;
}

void ImagePointSelectionLayer::setZoom(double zoom) {
    if (zoom <= 0)
        return;
    m_zoom = zoom;
    update();
}

QRectF ImagePointSelectionLayer::boundingRect() const {
    return QRectF(QPointF(0, 0), m_targetSize);
}

void ImagePointSelectionLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*,
                                     QWidget*) {
    if (!m_model || m_targetSize.isEmpty())
        return;
    const QPointF p(m_model->point().x() * m_targetSize.width(),
                    m_model->point().y() * m_targetSize.height());
    // Dividing by the zoom keeps the marker's screen size constant: at zoom 0.5 the radius is 16
    // item units, again 8 pixels.
    const double r = kMarkerRadius / m_zoom;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 2);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(p, r, r);
    painter->drawLine(p - QPointF(r * 1.5, 0), p + QPointF(r * 1.5, 0));
    painter->drawLine(p - QPointF(0, r * 1.5), p + QPointF(0, r * 1.5));
}

void ImagePointSelectionLayer::pick(QPointF itemPos) {
    if (!m_model || m_targetSize.width() <= 0 || m_targetSize.height() <= 0)
        return;
    // A drag may leave the picture: x 4100 of 4000 gives 1.025, which selectPoint() clamps to 1.
    m_model->selectPoint(QPointF(itemPos.x() / m_targetSize.width(),
                                 itemPos.y() / m_targetSize.height()));
}

void ImagePointSelectionLayer::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    pick(event->pos());
    event->accept();
}

void ImagePointSelectionLayer::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    pick(event->pos());
}
