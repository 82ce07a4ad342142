// Spin boxes whose changes are reported with a moving flag. A focused box's first change after
// it took the focus or finished an edit is reported as finished (false) and later ones as
// moving, so one typed edit is one step; changes while unfocused (a partner's echo) are moving.
#ifndef KESTRUM_SPINBOXWRAPPER_H
#define KESTRUM_SPINBOXWRAPPER_H

#include <QDoubleSpinBox>
#include <QSpinBox>

// The gesture rule shared by both spin boxes.
class SpinGesture {
public:
    void restart() { m_first = true; }
    bool moving(bool focused);

private:
    bool m_first = true;
};

class SpinBoxWrapper : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinBoxWrapper(QWidget* parent = nullptr);

    // On its own line edit: a press selects the number, so that typing replaces it. Installed
    // on another object: selects all on a press, swallows the wheel.
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void setValue(int value);

signals:
    void valueChanged(int value, bool moving);

protected:
    // Enter applies the typed number here, ahead of a window's Enter shortcut.
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    SpinGesture m_gesture;
};

class DoubleSpinBoxWrapper : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit DoubleSpinBoxWrapper(QWidget* parent = nullptr);

signals:
    void valueChanged(double value, bool moving);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    SpinGesture m_gesture;
};

#endif
