// FourHandleSlider: the four handles of a hue ramp on a circular hue axis: r (the range begins),
// a (full effect begins), m (full effect ends) and p (the range ends). Moving handles keeps them
// in their circular order and a minimum distance apart, measured in pixels of the widget.
#ifndef KESTRUM_FOURHANDLESLIDER_H
#define KESTRUM_FOURHANDLESLIDER_H

#include <QRectF>
#include <QSlider>

class FourHandleSlider : public QSlider {
    Q_OBJECT
public:
    enum Direction { Left = 0, Right = 1 };
    Q_ENUM(Direction)

    explicit FourHandleSlider(QWidget* parent = nullptr);

    // Hues 0..359 of the handles.
    int r() const { return handleValueToHue(m_values[0]); }
    int a() const { return handleValueToHue(m_values[1]); }
    int m() const { return handleValueToHue(m_values[2]); }
    int p() const { return handleValueToHue(m_values[3]); }
    // The raw handle value (0..360 scale) of handle 0..3.
    int handleValue(int index) const { return m_values[index]; }
    void setHandleValue(int index, int value) { m_values[index] = value; }

    // Hue halfway from a's hue up to m's hue.
    int center() const;
    // Shifts the whole ramp so that center() becomes `hue` (0..360); emits changed(false) when
    // the handles moved.
    void setCenter(int hue);
    // Hue halfway along the arc going upward from `from` to `to`.
    static int getCenter(int from, int to);

    bool hueValid(int hue) const { return hue >= 0 && hue <= 360; }
    int hueToHandleValue(int hue) const { return (hue + 180) % 360; }
    int handleValueToHue(int value) const { return (value + 180) % 360; }
    void clampHandleValue(int& value) const;
    static int middle(int from, int to) { return (from + to) / 2; }
    int getHandleWidth(int index) const;
    int getHandleOffset(int index) const;
    int getHandleAlignment(int index) const;
    bool outerHandle(int index) const { return index == 0 || index == 3; }
    QRectF handleRect(int index) const;
    QRectF getWrappedHandleRect(const QRectF& rect) const;
    static bool rectsCollide(const QRectF& first, const QRectF& second);
    bool handlesCollide(int i, int j) const;
    bool correctOrderOfHandles() const;
    void adjustHandles(int index, Direction direction);

signals:
    void changed(bool byMouseEvent = false);

private:
    int position(int value) const;

    int m_values[4] = {90, 150, 210, 270};
};

#endif
