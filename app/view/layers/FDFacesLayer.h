// What the face detector found in an image, read-only over its picture: each face rectangle
// (green when the face smiles, else red) and its two eye boxes (red when the eyes are closed,
// else green). Built once from the platform; to show new results, make a new layer.
#ifndef KESTRUM_FDFACESLAYER_H
#define KESTRUM_FDFACESLAYER_H

#include <QGraphicsItemGroup>

class QLMVPlatform;

class FDFacesLayer : public QGraphicsItemGroup {
public:
    FDFacesLayer(QLMVPlatform* platform, QGraphicsItem* parent);

private:
    QLMVPlatform* m_platform;
};

#endif
