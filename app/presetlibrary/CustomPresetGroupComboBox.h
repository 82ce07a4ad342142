// A combo box of preset groups that marks AI-model (category) groups with an "AI" badge. The
// items carry the PresetGroup pointer at Qt::UserRole and the group's name as display text.
#ifndef KESTRUM_CUSTOMPRESETGROUPCOMBOBOX_H
#define KESTRUM_CUSTOMPRESETGROUPCOMBOBOX_H

#include <QComboBox>
#include <QStyledItemDelegate>

class PresetGroup;

class CustomPresetGroupDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

class CustomPresetGroupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CustomPresetGroupComboBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

namespace presetgroupbadge {
// The group stored at Qt::UserRole of an item, null when there is none.
PresetGroup* groupOf(const QVariant& value);
// Draws the group's name 7 pixels in from the left, and the badge for a category group.
// Returns the badge's rectangle (empty when none was drawn).
QRect drawGroup(QPainter* painter, const QRect& rect, const PresetGroup* group);
}  // namespace presetgroupbadge

#endif
