// ImagePointSelectionLayer: draws the point of an ImagePointSelectionModel over its parent
// picture item and sets it from mouse presses and drags. Item units are full-resolution pixels.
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

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void pick(QPointF itemPos);

    QPointer<ImagePointSelectionModel> m_model;
    QMetaObject::Connection m_connection;
    QSizeF m_targetSize{0, 0};
    double m_zoom = 1.0;
};

#endif
