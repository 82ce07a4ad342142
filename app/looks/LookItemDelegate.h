// LookItemDelegate: the item delegate of the looks panel's tree view; it paints and handles
// items as the standard styled delegate does.
#ifndef KESTRUM_LOOKITEMDELEGATE_H
#define KESTRUM_LOOKITEMDELEGATE_H

#include <QStyledItemDelegate>

class LookItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LookItemDelegate(QWidget* parent) : QStyledItemDelegate(parent) {}
};

#endif
