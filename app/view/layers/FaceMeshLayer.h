// The face mesh of each face found in an image, over its picture: lip contours, mesh lines, eye
// contours, a dot on every landmark and a larger dot on each iris centre. Eye and lip features
// are green or red after the face detector's eyes-closed and smiling flags of the detector
// record that overlaps the face best. A snapshot: built once, never changed.
#ifndef KESTRUM_FACEMESHLAYER_H
#define KESTRUM_FACEMESHLAYER_H

#include <QGraphicsItemGroup>

class QLMVPlatform;

class FaceMeshLayer : public QGraphicsItemGroup {
public:
    FaceMeshLayer(QLMVPlatform* platform, QGraphicsItem* parent);

private:
    QLMVPlatform* m_platform;
};

#endif
