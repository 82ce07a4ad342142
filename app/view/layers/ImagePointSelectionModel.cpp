/*
 * Clamps and stores the picked point, and stays silent when neither it nor the moving flag
 * changes.
 */
#include "ImagePointSelectionModel.h"

#include <algorithm>
#include <cmath>

namespace {
bool fuzzyEqual(double a, double b) {
    // A relative tolerance shrinks to nothing at 0, so edge coordinates need an absolute one.
    if (a == 0.0 || b == 0.0) return std::abs(a - b) <= 1e-12;
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}
}  // namespace

ImagePointSelectionModel::ImagePointSelectionModel(QObject* parent) : QObject(parent) {}

void ImagePointSelectionModel::setPoint(QPointF point, bool moving) {
    const QPointF clamped(std::clamp(point.x(), 0.0, 1.0), std::clamp(point.y(), 0.0, 1.0));
    if (fuzzyEqual(clamped.x(), m_point.x()) && fuzzyEqual(clamped.y(), m_point.y()) &&
        moving == m_moving)
        return;
    // Stored before the emit, so a slot calling selectedPoint() reads the new point.
    m_point = clamped;
    m_moving = moving;
    emit pointSelected(m_point, moving);
}
