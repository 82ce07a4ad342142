// ItemClipper: an invisible item that clips its children to its rectangle.
#ifndef KESTRUM_ITEMCLIPPER_H
#define KESTRUM_ITEMCLIPPER_H

#include <QGraphicsItem>

class ItemClipper : public QGraphicsItem {
public:
    explicit ItemClipper(QGraphicsItem* parent = nullptr);

    void setClipRect(const QRectF& rect);
    QRectF clipRect() const { return m_clipRect; }

    QRectF boundingRect() const override { return m_clipRect; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    QRectF m_clipRect;
};

#endif
