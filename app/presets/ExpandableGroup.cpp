/*
 * Stores the new flag before emitting statusChanged, so a slot that calls isExpanded() sees the
 * new state; the pointer type is registered just once.
 */
#include "ExpandableGroup.h"

#include <QMetaType>

ExpandableGroup::ExpandableGroup(QObject* parent) : QObject(parent) {
    static const int registered = qRegisterMetaType<ExpandableGroup*>("ExpandableGroup*");
    Q_UNUSED(registered)
}

void ExpandableGroup::setExpanded(bool expanded) {
    if (expanded == m_expanded) return;
    m_expanded = expanded;
    emit statusChanged(expanded);
}

void ExpandableGroup::expand() {
    setExpanded(true);
}

void ExpandableGroup::collapse() {
    setExpanded(false);
}
