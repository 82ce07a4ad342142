#include "WheelEventFilter.h"

#include <QAbstractScrollArea>
#include <QChildEvent>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace {

// Qt gives keyboard focus to a control with the wheel-focus policy (drop-downs, spin boxes)
// before any filter sees the wheel event; such a control keeps only its click and tab focus.
void dropWheelFocus(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
}

// A scrolled view (a list, a text field, a nested scroll area) or a scroll bar: the wheel
// scrolls it, whether or not it has focus.
bool scrollsItself(QWidget* widget) {
    if (qobject_cast<QScrollBar*>(widget)) return true;
    auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget;
}

}  // namespace

WheelEventFilter::WheelEventFilter(QObject* parent) : QObject(parent) {}

void WheelEventFilter::watch(QObject* object) {
    object->installEventFilter(this);
    dropWheelFocus(object);
}

bool WheelEventFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Wheel: {
            auto* widget = qobject_cast<QWidget*>(watched);
            // Ignored and kept from the control: Qt offers a wheel event it delivers as accepted
            // to the parents only once it is ignored, so the scroll area scrolls.
            if (widget && !widget->hasFocus() && !scrollsItself(widget)) {
                event->ignore();
                return true;
            }
            break;
        }
        case QEvent::ChildAdded: {
            // Controls built later (rows made at run time) follow the same rule.
            QObject* child = static_cast<QChildEvent*>(event)->child();
            watch(child);
            for (QObject* descendant : child->findChildren<QObject*>()) watch(descendant);
            break;
        }
        case QEvent::Polish:
            // A control made after the filter was installed sets its focus policy in its
            // constructor, after it was added: it is polished before it is first shown.
            dropWheelFocus(watched);
            break;
        default:
            break;
    }
    return false;
}

WheelEventFilter* WheelEventFilter::installOnDescendants(QObject* root, QObject* owner) {
    auto* filter = new WheelEventFilter(owner);
    root->installEventFilter(filter);
    for (QObject* child : root->findChildren<QObject*>()) filter->watch(child);
    return filter;
}
