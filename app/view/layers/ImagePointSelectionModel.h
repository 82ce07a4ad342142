// ImagePointSelectionModel: one point picked on the image, relative to it (x from the left
// edge, y from the bottom edge, both 0..1), announced with the gesture's moving flag.
#ifndef KESTRUM_IMAGEPOINTSELECTIONMODEL_H
#define KESTRUM_IMAGEPOINTSELECTIONMODEL_H

#include <QObject>
#include <QPointF>

class ImagePointSelectionModel : public QObject {
    Q_OBJECT
public:
    explicit ImagePointSelectionModel(QObject* parent = nullptr);

    QPointF selectedPoint() const { return m_point; }

public slots:
    // Clamped into the unit square; emits when the point or the moving flag differs from the
    // stored ones, so a release at the last moved position still emits (moving false).
    void setPoint(QPointF point, bool moving);

signals:
    void pointSelected(QPointF point, bool moving);

private:
    QPointF m_point{0, 0};
    bool m_moving = false;
};

#endif
