// ExpandableGroup: the base of groups shown as folders that open and close (preset groups, look
// groups). It holds the expanded flag, collapsed at first; subclasses name the group.
#ifndef KESTRUM_EXPANDABLEGROUP_H
#define KESTRUM_EXPANDABLEGROUP_H

#include <QObject>
#include <QString>

class ExpandableGroup : public QObject {
    Q_OBJECT
public:
    explicit ExpandableGroup(QObject* parent = nullptr);

    // The group's name in a language code.
    virtual QString name(QString lang) const = 0;

    bool isExpanded() const { return m_expanded; }
    // Each emits statusChanged only when the flag changes.
    void setExpanded(bool expanded);
    void expand() { setExpanded(true); }
    void collapse() { setExpanded(false); }

signals:
    void statusChanged(bool expanded);

private:
    bool m_expanded = false;
};

#endif
