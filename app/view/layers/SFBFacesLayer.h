// The editable faces of a faces model over a picture: a thin frame and two eye handles per
// face. Eye handles are dragged to move a face's eyes; while a face is added by hand, presses
// on the layer place its eyes. Works in full-resolution image pixels.
#ifndef KESTRUM_SFBFACESLAYER_H
#define KESTRUM_SFBFACESLAYER_H

#include <QGraphicsEllipseItem>
#include <QGraphicsItem>
#include <QGraphicsRectItem>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSizeF>

#include "SFBFacesModel.h"

// The circular handle of one eye, 20 units across around the eye centre.
class SFBEyeItem : public QGraphicsEllipseItem {
public:
    explicit SFBEyeItem(QGraphicsItem* parent);
};

class SFBFaceItem : public QObject, public QGraphicsRectItem {
    Q_OBJECT
public:
    SFBFaceItem(int faceId, LMV_FACE face, QGraphicsItem* parent);

    QRectF boundingRect() const override;
    int faceId() const { return m_id; }
    SFBEyeItem* leftEye() const { return m_leftEye; }
    SFBEyeItem* rightEye() const { return m_rightEye; }

public slots:
    void updateFace(LMV_FACE face);
    // Handles keep their screen size: they are scaled by 1 / zoom.
    void setZoom(double zoom);

signals:
    void requestEditStart(int faceId);
    void requestEyeMove(int faceId, bool isLeft, LMV_POINT newPos);
    void requestEditEnd(int faceId);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    LMV_FACE m_face;
    int m_id;
    SFBEyeItem* m_leftEye;
    SFBEyeItem* m_rightEye;
    SFBEyeItem* m_grabbedEye = nullptr;
};

class SFBFacesLayer : public QGraphicsItem {
public:
    explicit SFBFacesLayer(QGraphicsItem* parent);
    ~SFBFacesLayer() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setTargetSize(QSizeF size);
    void setZoom(double zoom);
    // Follows the model from now on; a null model leaves the layer empty.
    void setSFBFacesModel(SFBFacesModel* model);
    SFBFacesModel* sfbFacesModel() const { return m_model; }
    void rebuild();
    void addFaceItem(const SFBFace& face);
    SFBFaceItem* faceItem(int faceId) const { return m_items.value(faceId); }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void closeConnections();
    void clearItems();

    SFBFacesModel* m_model = nullptr;
    QHash<int, SFBFaceItem*> m_items;
    QList<QMetaObject::Connection> m_connections;
    double m_zoom = 1.0;
    bool m_leftEyeDragged = true;
    QSizeF m_targetSize{-1, -1};
};

#endif
