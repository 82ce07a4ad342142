/*
 * Shows a model's tree in a combo box by moving the combo's root. After a choice the root is the
 * chosen item's parent; while the pop-up is open it is the top of the tree. showPopup() and
 * hidePopup() switch between the two, and both rely on a row having a meaning only under its root.
 */
#include "TreeComboBox.h"

#include <QHeaderView>
#include <QTreeView>

TreeComboBox::TreeComboBox(QWidget* parent) : QComboBox(parent), m_tree(new QTreeView(this)) {
    m_tree->setHeaderHidden(true);
    m_tree->setItemsExpandable(true);
    m_tree->setRootIsDecorated(true);
    setView(m_tree);
}

QModelIndex TreeComboBox::findIndex(const QVariant& value, int role,
                                    Qt::MatchFlags flags) const {
    QAbstractItemModel* items = model();
    if (!items || items->rowCount() == 0)
        return QModelIndex();
    const QModelIndexList found =
        items->match(items->index(0, modelColumn()), role, value, 1, flags);
    return found.isEmpty() ? QModelIndex() : found.first();
}

void TreeComboBox::selectIndex(const QModelIndex& index) {
    // The row is looked up under the root, so the root is set first: for row 2 of a group, that
    // group must already be the root.
    setRootModelIndex(index.parent());
    setCurrentIndex(index.row());
}

void TreeComboBox::showPopup() {
    // The pop-up lists the whole tree, whichever branch holds the current item.
    const QModelIndex current = model()->index(currentIndex(), modelColumn(), rootModelIndex());
    // Moving the root changes what currentIndex() refers to, so the current item was read above as
    // a model index.
    setRootModelIndex(QModelIndex());
    m_tree->expandAll();
    QComboBox::showPopup();
    if (current.isValid())
        m_tree->setCurrentIndex(current);
}

void TreeComboBox::hidePopup() {
    const QModelIndex chosen = m_tree->currentIndex();
    QComboBox::hidePopup();
    if (chosen.isValid())
        selectIndex(chosen);
}
