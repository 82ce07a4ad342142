/*
 * Clips children to a settable rectangle and announces each change to the scene beforehand.
 */
#include "ItemClipper.h"

ItemClipper::ItemClipper(QGraphicsItem* parent) : QGraphicsItem(parent) {
    setFlag(ItemClipsChildrenToShape);
    setFlag(ItemHasNoContents);
}

void ItemClipper::setClipRect(const QRectF& rect) {
    prepareGeometryChange();
    m_clipRect = rect;
}
