// GivenFaces: the faces a load or a save hands the face kit.
#ifndef KESTRUM_GIVENFACES_H
#define KESTRUM_GIVENFACES_H

#include <QList>

#include "LMVPlatformTypes.h"

// Those listed; with none listed the kit detects faces, unless `none` says that the user removed
// every face (the photograph has none then).
struct GivenFaces {
    GivenFaces(const QList<LMV_FACE>& faces = QList<LMV_FACE>(), bool none = false)
        : list(faces), none(none && faces.isEmpty()) {}
    QList<LMV_FACE> list;
    bool none = false;
};

#endif
