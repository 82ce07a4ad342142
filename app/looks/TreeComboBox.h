// TreeComboBox: a combo box whose pop-up is a tree (look groups with their looks as children).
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

    void showPopup() override;
    void hidePopup() override;

private:
    QTreeView* m_tree;
};

#endif
