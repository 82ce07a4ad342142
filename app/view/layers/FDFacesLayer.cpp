/*
 * Turns the platform's face records into three unfilled child rectangles per face, all inside the
 * constructor; the group owns these items and deletes them with itself.
 */
#include "FDFacesLayer.h"

#include <QGraphicsRectItem>
#include <QPen>

#include "QLMVPlatform.h"

namespace {

QRectF rectOf(const LMVRECT& r) {
    return QRectF(r.x, r.y, r.width, r.height);
}

}  // namespace

FDFacesLayer::FDFacesLayer(QLMVPlatform* platform, QGraphicsItem* parent)
    : QGraphicsItemGroup(parent), m_platform(platform) {
    LMV_FACE_FD* records = nullptr;
    int count = 0;
    // No platform, a non-zero result or no records leaves an empty group, which is still a valid
    // item.
    if (!m_platform || m_platform->getFaceListFD(&records, &count) != 0 || !records) return;
    QPen red(Qt::red, 1);
    // A cosmetic pen keeps its one-pixel width at any view scale.
    red.setCosmetic(true);
    QPen green(Qt::green, 1);
    green.setCosmetic(true);
    for (int i = 0; i < count; ++i) {
        const LMV_FACE_FD& r = records[i];
        const QPen& eyes = r.eyeFlag ? red : green;
        const struct {
            const LMVRECT& rect;
            const QPen& pen;
        } boxes[3] = {
            {r.face, r.faceFlag ? green : red}, {r.firstFeature, eyes}, {r.secondFeature, eyes}};
        for (const auto& box : boxes) {
            auto* item = new QGraphicsRectItem(rectOf(box.rect), this);
            item->setPen(box.pen);
            item->setBrush(Qt::NoBrush);
        }
    }
}
