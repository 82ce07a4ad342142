#include "SliderWrapper.h"

#include <QEvent>
#include <QMouseEvent>
#include <cmath>

SliderWrapper::SliderWrapper(QWidget* parent) : QSlider(parent) {
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Minimum);
    setSizePolicy(policy);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderMove) m_moving = true;
    });
    connect(this, &QAbstractSlider::valueChanged, this, [this](int value) {
        // Any report carries the jump of the press before it (a drag's first step, or the
        // step of a press beside the handle).
        m_jumpPending = false;
        // The value a release commits (without tracking) ends the drag: a finished change.
        emit valueChanged(value, m_moving && !m_releasing);
    });
    installEventFilter(this);
}

void SliderWrapper::setValue(int value) {
    const bool blocked = blockSignals(true);
    QSlider::setValue(value);
    blockSignals(blocked);
}

void SliderWrapper::jumpTo(int value) {
    const bool blocked = blockSignals(true);
    QSlider::setValue(value);
    blockSignals(blocked);
    m_moving = false;
    m_jumpPending = false;
    emit QAbstractSlider::valueChanged(value);
}

int SliderWrapper::valueAtPressPosition() const {
    const float span = float(maximum() - minimum());
    return int(float(minimum()) + m_pressPosition / float(width()) * span);
}

void SliderWrapper::jumpToPressPosition() {
    m_pressedWhileDisabled = false;
    jumpTo(valueAtPressPosition());
}

bool SliderWrapper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                if (!isEnabled()) {
                    m_pressedWhileDisabled = true;
                    m_pressPosition =
                        float(qRound(static_cast<QMouseEvent*>(event)->localPos().x()));
                }
                m_moving = false;
                break;
            case QEvent::MouseButtonRelease:
                // An enabled slider ends its gesture in mouseReleaseEvent.
                if (!isEnabled()) m_moving = false;
                break;
            case QEvent::Wheel:
                emit slidingStopped();
                break;
            case QEvent::EnabledChange:
                if (isEnabled() && m_pressedWhileDisabled) jumpToPressPosition();
                break;
            default:
                break;
        }
    }
    return QSlider::eventFilter(watched, event);
}

void SliderWrapper::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::OtherFocusReason);
    m_pressPosition = float(qRound(event->localPos().x()));
    // The handle jumps under the pointer at once; the jump is reported with the gesture it
    // starts, so that a click and the drag that follows it are one change (one undo step):
    // as the drag's first step, or at the release when no drag follows.
    m_pressedWhileDisabled = false;
    const bool blocked = blockSignals(true);
    QSlider::setValue(valueAtPressPosition());
    blockSignals(blocked);
    m_moving = false;
    m_jumpPending = true;
    QSlider::mousePressEvent(event);
}

void SliderWrapper::mouseReleaseEvent(QMouseEvent* event) {
    // Without tracking, a drag moves only the handle: the base makes its position the value
    // here, and that is the gesture's result, not the jump of the press.
    const bool wasMoving = m_moving || (isSliderDown() && sliderPosition() != value());
    m_releasing = true;
    QSlider::mouseReleaseEvent(event);
    m_releasing = false;
    m_moving = false;
    // A click without a drag: its jump is one finished change.
    if (m_jumpPending) {
        m_jumpPending = false;
        emit QAbstractSlider::valueChanged(value());
    }
    if (wasMoving) emit slidingStopped();
}

void SliderWrapper::mouseDoubleClickEvent(QMouseEvent*) {
    if (m_default.isValid()) {
        const int value = int(std::lround(m_default.toDouble()));
        if (value != this->value()) jumpTo(value);
    }
    emit sliderDoubleClicked();
}

void SliderWrapper::focusInEvent(QFocusEvent* event) {
    QSlider::focusInEvent(event);
    emit becameActive();
}

void SliderWrapper::focusOutEvent(QFocusEvent* event) {
    QSlider::focusOutEvent(event);
    emit becameInactive();
}
