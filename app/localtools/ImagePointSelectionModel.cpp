/*
 * Clamps each picked point into the unit square, so (1.2, 0.5) becomes (1, 0.5), and signals only
 * real changes.
 */
#include "ImagePointSelectionModel.h"

#include <algorithm>

ImagePointSelectionModel::ImagePointSelectionModel(QObject* parent) : QObject(parent) {}

void ImagePointSelectionModel::selectPoint(QPointF point) {
    const QPointF clamped(std::clamp(point.x(), 0.0, 1.0), std::clamp(point.y(), 0.0, 1.0));
    if (clamped == m_point)
        return;
    m_point = clamped;
    emit pointSelected(m_point);
}
