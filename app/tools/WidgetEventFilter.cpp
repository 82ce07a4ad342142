/*
 * Watches the listed widgets and lets one function decide about events of the chosen types.
 * Without a function, or for another widget or type, the event passes on; repeated setParameters
 * calls add to the list.
 */
#include "WidgetEventFilter.h"

#include <QWidget>

WidgetEventFilter::WidgetEventFilter(const QSet<QEvent::Type>& types, QObject* parent)
    : QObject(parent), m_types(types) {}

void WidgetEventFilter::setParameters(const QVector<QWidget*>& widgets) {
    for (QWidget* widget : widgets) {
        m_widgets.append(widget);
        if (widget) widget->installEventFilter(this);
    }
}

bool WidgetEventFilter::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !m_types.contains(event->type()) || !m_widgets.contains(widget) || !m_filter)
        return false;
    return m_filter(m_widgets.first());
}
