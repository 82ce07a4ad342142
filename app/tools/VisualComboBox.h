// VisualComboBox: a drop-down whose entries are pictures with a caption, drawn by
// VisualComboBoxDelegate; the open list is as wide as the combo box.
#ifndef KESTRUM_VISUALCOMBOBOX_H
#define KESTRUM_VISUALCOMBOBOX_H

#include <QComboBox>
#include <QSize>
#include <QStyledItemDelegate>

class VisualComboBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit VisualComboBoxDelegate(QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QSize m_itemSize;
};

class VisualComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit VisualComboBox(QWidget* parent = nullptr);

    // Caption, highlighted picture file, normal picture file.
    void addVisualItem(const QString& text, const QString& activeImage, const QString& normalImage);
    void showPopup() override;

    // The picture file name of a group's item, "@2x" on screens of ratio 2 or more.
    static QString pictureFile(const QString& group, const QString& item, bool active);
};

#endif
