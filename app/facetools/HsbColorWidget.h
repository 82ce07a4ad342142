// HsbColorWidget: edits one opaque colour with hue, saturation and brightness (HSV value)
// sliders, each beside a spin box.
#ifndef KESTRUM_HSBCOLORWIDGET_H
#define KESTRUM_HSBCOLORWIDGET_H

#include <QColor>
#include <QWidget>
#include <memory>

namespace Ui {
class HsbColorWidget;
}

class HsbColorWidget : public QWidget {
    Q_OBJECT
public:
    explicit HsbColorWidget(QWidget* parent = nullptr);
    ~HsbColorWidget() override;

    QColor currentColor() const { return m_currentColor; }
    // Sets the sliders, spin boxes and gradients for `color`; emits nothing.
    void updateSliders(const QColor& color);

    Ui::HsbColorWidget* form() const { return m_ui.get(); }

public slots:
    // Shows a colour unless it has the current one's red, green and blue; emits nothing.
    void setCurrentColor(QColor color);
    // Builds the colour from the three sliders and emits it with `moving`.
    void calculateColor(int value, bool moving);

signals:
    // Every user change of a slider or spin box.
    void currentColorChanged(QColor color, bool moving);

private:
    std::unique_ptr<Ui::HsbColorWidget> m_ui;
    QColor m_currentColor;
};

#endif
