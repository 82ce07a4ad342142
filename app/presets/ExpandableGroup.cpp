#include "ExpandableGroup.h"

ExpandableGroup::ExpandableGroup(QObject* parent) : QObject(parent) {}

void ExpandableGroup::setExpanded(bool expanded) {
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    emit statusChanged(expanded);
}
