// ColorSlider: a slider whose groove is a rounded gradient between two colours along one
// colour component, with the handle filled in the colour of the current value.
#ifndef KESTRUM_COLORSLIDER_H
#define KESTRUM_COLORSLIDER_H

#include <QColor>

#include "SliderWrapper.h"

class ColorSlider : public SliderWrapper {
    Q_OBJECT
public:
    enum VariableComponent { Hue = 0, Saturation = 1, Lightness = 2 };
    Q_ENUM(VariableComponent)

    explicit ColorSlider(QWidget* parent = nullptr);

    void setColorSpec(QColor::Spec spec);
    void setColorRange(const QColor& start, const QColor& end);
    void setVariableComponent(ColorSlider::VariableComponent component);
    // The variable component as a number; other values paint black.
    void setVariableComponent(int component);

    QColor getColor(double t) const;
    double interpolate(double a, double b, double t) const { return a + (b - a) * t; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor::Spec m_spec = QColor::Invalid;
    QColor m_start;
    QColor m_end;
    int m_component = Hue;
};

#endif
