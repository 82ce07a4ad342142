/*
 * Paints a slider whose groove shows the colours along a range and whose handle shows the one at
 * the current value. The setters store the colour model, the two end colours and the component
 * that varies between them, and each requests a repaint. paintEvent then asks getColor for every
 * column of the groove and for the handle, so both follow the same mapping from a fraction to a
 * colour.
 */
#include "ColorSlider.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <algorithm>
#include <cmath>

ColorSlider::ColorSlider(QWidget* parent) : SliderWrapper(parent) {}

void ColorSlider::setColorSpec(QColor::Spec spec) {
    m_spec = spec;
    update();
}

void ColorSlider::setColorRange(const QColor& start, const QColor& end) {
    m_start = start;
    m_end = end;
    update();
}

void ColorSlider::setVariableComponent(ColorSlider::VariableComponent component) {
    setVariableComponent(int(component));
}

void ColorSlider::setVariableComponent(int component) {
    m_component = component;
    update();
}

// Components that do not vary come from the start colour. A model other than HSL or HSV gives an
// invalid colour, and an unknown component gives black. NaN counts as 0, which covers the 0/0 in
// paintEvent when minimum and maximum are equal.
QColor ColorSlider::getColor(double t) const {
    const bool hsl = m_spec == QColor::Hsl;
    if (!hsl && m_spec != QColor::Hsv) return QColor();
    if (std::isnan(t)) t = 0;
    t = std::clamp(t, 0.0, 1.0);
    // HSL saturation and lightness, or HSV saturation and value, as fractions.
    const auto sat = [hsl](const QColor& c) {
        return hsl ? c.hslSaturationF() : c.hsvSaturationF();
    };
    const auto light = [hsl](const QColor& c) { return hsl ? c.lightnessF() : c.valueF(); };
    // Qt reports a hue of -1 for greys, which is taken as 0 here.
    const auto hue = [](const QColor& c) { return std::max(0.0, c.hslHueF()); };
    double h = 0, s = 0, l = 0;
    switch (m_component) {
        case Hue: {
            const double hs = hue(m_start);
            double he = hue(m_end);
            // The hue runs upwards round the circle: from 0.9 to 0.2 the end becomes 1.2, and a
            // result of 1.05 folds back to 0.05. Equal hues give a full turn.
            if (he <= hs) he += 1;
            h = interpolate(hs, he, t);
            if (h >= 1) h -= 1;
            s = sat(m_start);
            l = light(m_start);
            break;
        }
        case Saturation:
            h = hue(m_start);
            s = interpolate(sat(m_start), sat(m_end), t);
            l = light(m_start);
            break;
        case Lightness:
            h = hue(m_start);
            s = sat(m_start);
            l = interpolate(light(m_start), light(m_end), t);
            break;
        default:
            break;
    }
    return hsl ? QColor::fromHslF(h, s, l, 1.0) : QColor::fromHsvF(h, s, l, 1.0);
}

void ColorSlider::paintEvent(QPaintEvent*) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double r = screen ? screen->devicePixelRatio() : 1.0;

    const double half = handle.width() / 2.0;
    // The gradient is inset by half a handle at both ends, to match the travel of the handle's
    // centre: a handle 15 wide gives 7, and a groove of 200 leaves 186.
    const int halfInt = int(half);
    const int x0 = groove.left() + halfInt;
    const int gradientWidth = groove.width() - 2 * halfInt;
    const int pw = qRound(gradientWidth * r);
    const int ph = qRound(groove.height() * r);
    QPainter painter(this);
    if (pw > 0 && ph > 0) {
        QPixmap gradient(pw, ph);
        gradient.fill(Qt::transparent);
        {
            QPainter p(&gradient);
            for (int i = 0; i < pw; ++i) {
                // Dividing by pw - 1 gives the last column exactly 1; a single column uses 0
                // because the divisor would be zero.
                p.setPen(getColor(pw > 1 ? double(i) / (pw - 1) : 0.0));
                p.drawLine(i, 0, i, ph - 1);
            }
        }
        QPixmap pill(pw, ph);
        pill.fill(Qt::transparent);
        {
            QPainter p(&pill);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(0, 0, pw, ph), ph / 2.0, ph / 2.0, Qt::AbsoluteSize);
            p.setClipPath(clip);
            p.drawPixmap(0, 0, gradient);
        }
        // Set after the painting above, which works in device pixels; with the ratio set earlier,
        // its coordinates would be scaled.
        pill.setDevicePixelRatio(r);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPixmap(QPoint(x0, groove.top()), pill);
    }
    if (isEnabled()) {
        const double fraction = double(value() - minimum()) / double(maximum() - minimum());
        painter.setBrush(getColor(fraction));
        painter.drawEllipse(QRectF(handle).center(), half - 1, half - 1);
        // Limits the style to the handle, so that it does not draw its own groove over the
        // gradient.
        option.subControls = QStyle::SC_SliderHandle;
        style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    }
}
