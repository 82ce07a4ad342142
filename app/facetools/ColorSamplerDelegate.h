// ColorSamplerDelegate: paints a colour swatch inside a thin white frame, a blue frame when it
// is selected, and its name in white.
#ifndef KESTRUM_COLORSAMPLERDELEGATE_H
#define KESTRUM_COLORSAMPLERDELEGATE_H

#include <QStyledItemDelegate>

class ColorSamplerDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ColorSamplerDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

#endif
