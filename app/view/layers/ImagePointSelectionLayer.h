// ImagePointSelectionLayer: draws the point of an ImagePointSelectionModel as a red disc over
// its parent picture item and sets it from presses, drags and releases. Item units are
// full-resolution pixels, y downwards.
#ifndef KESTRUM_IMAGEPOINTSELECTIONLAYER_H
#define KESTRUM_IMAGEPOINTSELECTIONLAYER_H

#include <QGraphicsObject>
#include <QMetaObject>
#include <QPointer>
#include <QSizeF>

#include "ImagePointSelectionModel.h"

class ImagePointSelectionLayer : public QGraphicsObject {
    Q_OBJECT
public:
    explicit ImagePointSelectionLayer(QGraphicsItem* parent = nullptr);

    void setModel(ImagePointSelectionModel* model);
    ImagePointSelectionModel* model() const { return m_model; }
    void setTargetSize(QSizeF size);
    QSizeF targetSize() const { return m_targetSize; }
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    // Radius of the disc in item units: 4 view pixels at the zoom (a zoom of 0 or less counts
    // as 1).
    double markerRadius() const;

    QPointF relativeToAbsoluteCoordinates(QPointF relative) const;
    QPointF absoluteToRelativeCoordinates(QPointF absolute) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void pick(QPointF itemPos, bool moving);

    QPointer<ImagePointSelectionModel> m_model;
    QMetaObject::Connection m_connection;
    QSizeF m_targetSize{-1, -1};
    double m_zoom = 0;
};

#endif
