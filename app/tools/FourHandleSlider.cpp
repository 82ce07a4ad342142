/*
 * Keeps the handles of a circular hue ramp apart and in order. A handle's value gives a pixel
 * position, its width and alignment turn that into a rectangle, and two handles collide when their
 * rectangles, or the copies wrapped round the widget's edge, overlap. setCenter shifts all the
 * values, then adjustHandles pushes neighbours along where needed. Collisions are measured in
 * pixels, so results depend on the current width.
 */
#include "FourHandleSlider.h"

#include <QStyle>
#include <algorithm>
#include <array>
#include <utility>

FourHandleSlider::FourHandleSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setRange(0, 360);
}

// An a above m means that the arc crosses hue 0: a = 330 and m = 30 give (360 - 360) / 2 = 0,
// while a = 200 and m = 40 give -60, which becomes 300.
int FourHandleSlider::center() const {
    const int ha = a();
    const int hm = m();
    if (ha <= hm) return (ha + hm) / 2;
    const int c = (ha + hm - 360) / 2;
    return c < 0 ? c + 360 : c;
}

int FourHandleSlider::getCenter(int from, int to) {
    const int s = from + to;
    int c = from > to ? ((s - 360) / 2) % 360 : s / 2;
    if (c < 0)
        c += 360;
    else if (c > 360)
        c -= 360;
    return c;
}

void FourHandleSlider::setCenter(int hue) {
    if (!hueValid(hue)) return;
    const int delta = hue - center();
    if (delta == 0) return;
    for (int& value : m_values) {
        value += delta;
        clampHandleValue(value);
    }
    if (delta > 0)
        adjustHandles(3, Right);
    else
        adjustHandles(0, Left);
    emit changed(false);
}

// Takes off or adds one turn only, enough for a shift of up to 360 from a value on the scale. 361
// becomes 1, but 0 and 360 both stay, though they stand for the same hue.
void FourHandleSlider::clampHandleValue(int& value) const {
    if (value > maximum())
        value -= 360;
    else if (value < minimum())
        value += 360;
}

int FourHandleSlider::getHandleWidth(int index) const {
    return outerHandle(index) ? 9 : 5;
}

int FourHandleSlider::getHandleAlignment(int index) const {
    switch (index) {
        case 0:
            return 2;
        case 3:
            return 0;
        default:
            return 1;
    }
}

// Handle 0 ends on its value's pixel (1 - 9 = -8), handle 3 starts on it (0), and the inner ones
// are centred on it (-(5 / 2) = -2).
int FourHandleSlider::getHandleOffset(int index) const {
    const int w = getHandleWidth(index);
    switch (getHandleAlignment(index)) {
        case 1:
            return -(w / 2);
        case 2:
            return 1 - w;
        default:
            return 0;
    }
}

int FourHandleSlider::position(int value) const {
    return QStyle::sliderPositionFromValue(minimum(), maximum(), value, width(), false);
}

QRectF FourHandleSlider::handleRect(int index) const {
    return QRectF(position(m_values[index]) + getHandleOffset(index), 0, getHandleWidth(index),
                  height());
}

QRectF FourHandleSlider::getWrappedHandleRect(const QRectF& rect) const {
    const int w = width();
    if (rect.x() < 0) return rect.translated(w, 0);
    if (rect.x() + rect.width() > w) return rect.translated(-w, 0);
    return QRectF();
}

bool FourHandleSlider::rectsCollide(const QRectF& first, const QRectF& second) {
    if (first.isEmpty() || second.isEmpty()) return false;
    const QRectF overlap = first.intersected(second);
    return overlap.width() > 1 && overlap.height() > 0;
}

bool FourHandleSlider::handlesCollide(int i, int j) const {
    const QRectF ri = handleRect(i);
    const QRectF rj = handleRect(j);
    const QRectF wi = getWrappedHandleRect(ri);
    const QRectF wj = getWrappedHandleRect(rj);
    return rectsCollide(ri, rj) || rectsCollide(ri, wj) || rectsCollide(wi, rj) ||
           rectsCollide(wi, wj);
}

bool FourHandleSlider::correctOrderOfHandles() const {
    std::array<std::pair<int, int>, 4> sorted;
    for (int i = 0; i < 4; ++i) sorted[i] = {m_values[i], i};
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    for (int i = 0; i < 4; ++i) {
        // Neighbours in value, the last joined to the first, must have consecutive indices: 300,
        // 350, 20, 80 sorts to handles 2, 3, 0, 1 and passes.
        if (sorted[(i + 1) % 4].second != (sorted[i].second + 1) % 4) return false;
    }
    return true;
}

void FourHandleSlider::adjustHandles(int index, Direction direction) {
    const bool right = direction == Right;
    const int step = right ? 1 : -1;
    // One pixel's worth of value.
    const int w = std::max(1, width());
    // Rounded up: a width of 100 gives 459 / 100 = 4, a width of 720 gives 1.
    const int minStep = (360 + w - 1) / w;
    int current = index;
    for (int i = 1; i <= 3; ++i) {
        const int next = right ? (index + i) % 4 : ((index - i) % 4 + 4) % 4;
        // While the order is broken, next is placed on current whether they collide or not.
        if (correctOrderOfHandles() && !handlesCollide(current, next)) return;
        // With handles 0 and 3 on the same value their rectangles share just one pixel, which is
        // no collision, so the search could stop there. Starting a pixel further on makes them
        // overlap, and the pushed handle then moves until it is clear of the other.
        int value = m_values[current];
        if (right && current == 3 && next == 0)
            value += minStep;
        else if (!right && current == 0 && next == 3)
            value -= minStep;
        // A push across an end of the scale continues from the other end.
        clampHandleValue(value);
        m_values[next] = value;
        for (int attempt = 0; attempt < 360; ++attempt) {
            // Both ends are the same place, so a step continues from the other end: 360 becomes 0
            // and then 1.
            if (!right && m_values[next] == minimum()) m_values[next] = maximum();
            if (right && m_values[next] == maximum()) m_values[next] = minimum();
            m_values[next] += step;
            if (!handlesCollide(current, next)) {
                current = next;
                break;
            }
        }
    }
}
