// The library's face finder for the code that links it by name: the face mesh, the face-shape
// model's blend shapes and the face records built from the landmarks (interface/facefinder.h).
// Its LMVFaceMesh record shares its name with the retouch engine's own, so it is included only
// behind a boundary of hidden symbols (the head crop's face-mesh library, the retouch tests'
// photograph fixture). See LumoraProInternal.h for the rest of what the application reaches.
#ifndef LUMORAPRO_FACEFINDER_H
#define LUMORAPRO_FACEFINDER_H

#include "../interface/facefinder.h"

#endif
