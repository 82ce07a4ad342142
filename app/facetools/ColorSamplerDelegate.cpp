/*
 * Paints a list item in layers from its model data: fill and outline, then the selection frame,
 * then the text.
 */
#include "ColorSamplerDelegate.h"

#include <QPainter>

ColorSamplerDelegate::ColorSamplerDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void ColorSamplerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const QRect r = option.rect;
    // The view uses one painter for many items, so pen and brush must not leak into the next.
    painter->save();
    painter->setBrush(index.data(Qt::BackgroundRole).value<QBrush>());
    painter->setPen(QPen(Qt::white, 1));
    // A one-pixel outline extends one pixel past the rectangle's width: in a 38-pixel cell the
    // inset 36-pixel rectangle covers pixels 1 to 37.
    painter->drawRect(r.adjusted(1, 1, -1, -1));
    if (option.state & QStyle::State_Selected) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor(70, 210, 242), 2));
        painter->drawRect(r.adjusted(2, 2, -2, -2));
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        painter->setPen(Qt::white);
        painter->drawText(QRect(r.left() + 6, r.top(), r.width() - 10, r.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter->restore();
}
