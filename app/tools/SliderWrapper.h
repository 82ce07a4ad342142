// SliderWrapper: a slider whose user changes are reported with a moving flag (true while a
// drag is under way) and whose setValue is silent. A click jumps to its position and is
// reported with the drag it starts (or at its release), a drag ends where the handle is let go
// (without tracking its value comes at the release, as a finished change), a double-click
// restores the default, and a press on the disabled slider is applied as soon as the slider is
// enabled.
#ifndef KESTRUM_SLIDERWRAPPER_H
#define KESTRUM_SLIDERWRAPPER_H

#include <QSlider>
#include <QVariant>

class SliderWrapper : public QSlider {
    Q_OBJECT
public:
    explicit SliderWrapper(QWidget* parent = nullptr);

    void setDefault(const QVariant& value) { m_default = value; }
    QVariant defaultValue() const { return m_default; }
    bool isMoving() const { return m_moving; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void setValue(int value);

signals:
    void valueChanged(int value, bool moving);
    void sliderDoubleClicked();
    void slidingStopped();
    void becameActive();
    void becameInactive();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Sets the value silently and reports it as a finished change.
    void jumpTo(int value);
    void jumpToPressPosition();
    int valueAtPressPosition() const;

    bool m_moving = false;
    bool m_pressedWhileDisabled = false;
    bool m_jumpPending = false;  // a press jumped; not reported yet
    bool m_releasing = false;
    float m_pressPosition = -1;
    QVariant m_default;
};

#endif
