// TreeComboBox: a combo box whose pop-up is a tree (groups with their items as children). The
// pop-up shows every group; a press beside the items (an expand arrow, the indentation, below
// the last row) keeps it open, and the closed box shows the item picked in the tree.
#ifndef KESTRUM_TREECOMBOBOX_H
#define KESTRUM_TREECOMBOBOX_H

#include <QComboBox>
#include <QModelIndex>

class QTreeView;

class TreeComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TreeComboBox(QWidget* parent = nullptr);

    // The first index from the model column's first row whose data for `role` matches.
    QModelIndex findIndex(const QVariant& value, int role = Qt::DisplayRole,
                          Qt::MatchFlags flags = Qt::MatchExactly | Qt::MatchCaseSensitive) const;
    // Makes the index's parent the root and the index's row current.
    void selectIndex(const QModelIndex& index);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showPopup() override;
    void hidePopup() override;

    QTreeView* treeView() const { return m_tree; }

private:
    void fitPopup();

    QTreeView* m_tree;
    bool m_keepOpen = false;
};

#endif
