#include "WheelEventFilter.h"

#include <QEvent>
#include <QWidget>

WheelEventFilter::WheelEventFilter(QObject* parent) : QObject(parent) {}

bool WheelEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Not accepted here: Qt offers the wheel to the parents, the scroll area scrolls.
        if (widget && !widget->hasFocus()) return true;
    }
    return false;
}

WheelEventFilter* WheelEventFilter::installOnDescendants(QObject* root, QObject* owner) {
    auto* filter = new WheelEventFilter(owner);
    for (QObject* child : root->findChildren<QObject*>()) child->installEventFilter(filter);
    return filter;
}
