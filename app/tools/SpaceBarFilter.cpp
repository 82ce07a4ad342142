/*
 * Announces Space presses and releases by signal and swallows those events, passing the rest on to
 * their receiver.
 */
#include "SpaceBarFilter.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

// Subclasses match too; a null widget gives false.
bool isWhiteListed(QWidget* widget) {
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
           qobject_cast<QComboBox*>(widget) || qobject_cast<QPushButton*>(widget) ||
           qobject_cast<QRadioButton*>(widget) || qobject_cast<QPlainTextEdit*>(widget);
}

SpaceBarFilter::SpaceBarFilter(QObject* parent) : QObject(parent) {}

bool SpaceBarFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // An event for an object that is no widget, such as a QWindow, passes through untouched.
    if (!widget || isWhiteListed(widget)) return false;
    if (event->type() == QEvent::KeyRelease)
        emit spaceReleased();
    else
        emit spacePressed();
    // Consumed, so the widget itself doesn't react to Space.
    return true;
}
