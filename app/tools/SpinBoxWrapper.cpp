/*
 * Adds a moving flag to Qt's value signals; SpinGesture derives it from the focus and from whether
 * a change is the first since the last restart. Taking the focus or finishing an edit restarts the
 * gesture.
 */
#include "SpinBoxWrapper.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

// Unfocused changes leave m_first alone, so an echo can't use up the finished step. Typing 125 in
// a focused box that accepts 1, 12 and 125 reports false, true, true.
bool SpinGesture::moving(bool focused) {
    if (!focused) return true;
    const bool first = m_first;
    m_first = false;
    return !first;
}

SpinBoxWrapper::SpinBoxWrapper(QWidget* parent) : QSpinBox(parent) {
    connect(this, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int value) { emit valueChanged(value, m_gesture.moving(hasFocus())); });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { m_gesture.restart(); });
    lineEdit()->installEventFilter(this);
}

// Silent only through this class: QSpinBox::setValue, called or connected directly, still emits.
void SpinBoxWrapper::setValue(int value) {
    const bool blocked = blockSignals(true);
    QSpinBox::setValue(value);
    blockSignals(blocked);
}

void SpinBoxWrapper::focusInEvent(QFocusEvent* event) {
    m_gesture.restart();
    QSpinBox::focusInEvent(event);
}

bool SpinBoxWrapper::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    return QSpinBox::event(event);
}

bool SpinBoxWrapper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit()) {
        // Deferred until the line edit has handled the press, which would clear the selection.
        if (event->type() == QEvent::MouseButtonPress && isEnabled())
            QTimer::singleShot(0, this, [this] { selectAll(); });
        return QSpinBox::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress && isEnabled()) {
        QTimer::singleShot(0, this, [this] { selectAll(); });
    } else if (event->type() == QEvent::Wheel) {
        // Ignored as well as stopped, so Qt can offer the wheel to the parent widget.
        event->ignore();
        return true;
    }
    return QSpinBox::eventFilter(watched, event);
}

// Has no silent setValue: a value set by code is reported too.
DoubleSpinBoxWrapper::DoubleSpinBoxWrapper(QWidget* parent) : QDoubleSpinBox(parent) {
    connect(this, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this](double value) { emit valueChanged(value, m_gesture.moving(hasFocus())); });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { m_gesture.restart(); });
}

void DoubleSpinBoxWrapper::focusInEvent(QFocusEvent* event) {
    m_gesture.restart();
    QDoubleSpinBox::focusInEvent(event);
}
