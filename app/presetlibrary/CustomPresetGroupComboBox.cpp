/*
 * Paints preset groups in a combo box, both in the open list and in the closed field. Each painter
 * reads the group from Qt::UserRole, lets the style draw the item without its text, and then has
 * drawGroup write the name and badge. Items without a group fall back to Qt's own painting.
 */
#include "CustomPresetGroupComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "PresetGroup.h"

namespace presetgroupbadge {

// A value of another type and a stored null pointer both give null, which callers take as "paint
// normally".
PresetGroup* groupOf(const QVariant& value) {
    return value.canConvert<PresetGroup*>() ? value.value<PresetGroup*>() : nullptr;
}

// Sets the painter's font and leaves it changed; the pen is put back after the badge.
QRect drawGroup(QPainter* painter, const QRect& rect, const PresetGroup* group) {
    QFont nameFont(QStringLiteral("SF Pro Text"), 12);
    painter->setFont(nameFont);
    const QRect nameRect = rect.adjusted(7, 0, 0, 0);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, group->name());
    if (!group->isCategoryGroup()) return QRect();
    const int nameWidth = QFontMetrics(nameFont).horizontalAdvance(group->name());
    const QPen pen = painter->pen();
    QFont badgeFont(QStringLiteral("SF Pro Text"), 6);
    painter->setFont(badgeFont);
    painter->setPen(QColor(50, 168, 82));
    // The badge starts where the name ends: with left 0 and a name 60 wide, both meet at x = 67.
    const QRect badge(rect.left() + nameWidth + 7, rect.top() + 7, rect.width(), rect.height() - 7);
    painter->drawText(badge, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("AI"));
    painter->setPen(pen);
    return badge;
}

}  // namespace presetgroupbadge

void CustomPresetGroupDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    PresetGroup* group = presetgroupbadge::groupOf(index.data(Qt::UserRole));
    if (!group) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Without this the style would draw the name too, beneath the one from drawGroup.
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    painter->save();
    presetgroupbadge::drawGroup(painter, option.rect, group);
    painter->restore();
}

CustomPresetGroupComboBox::CustomPresetGroupComboBox(QWidget* parent) : QComboBox(parent) {
    // setItemDelegate takes no ownership; the parent deletes the delegate.
    setItemDelegate(new CustomPresetGroupDelegate(this));
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void CustomPresetGroupComboBox::paintEvent(QPaintEvent* event) {
    PresetGroup* group = presetgroupbadge::groupOf(currentData(Qt::UserRole));
    if (!group) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    presetgroupbadge::drawGroup(&painter, field, group);
}
