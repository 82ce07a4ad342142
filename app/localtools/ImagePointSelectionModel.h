// ImagePointSelectionModel: one relative point of the unit square, picked on the image.
#ifndef KESTRUM_IMAGEPOINTSELECTIONMODEL_H
#define KESTRUM_IMAGEPOINTSELECTIONMODEL_H

#include <QObject>
#include <QPointF>

class ImagePointSelectionModel : public QObject {
    Q_OBJECT
public:
    explicit ImagePointSelectionModel(QObject* parent = nullptr);

    QPointF point() const { return m_point; }

public slots:
    // Clamped into the unit square; announces a changed point.
    void selectPoint(QPointF point);

signals:
    void pointSelected(QPointF point);

private:
    QPointF m_point{0.5, 0.5};
};

#endif
