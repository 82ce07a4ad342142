// Face-mesh detection for the real-photograph retouch fixture.
#ifndef KESTRUM_TEST_PHOTO_DETECT_H
#define KESTRUM_TEST_PHOTO_DETECT_H

#include <stdint.h>

#include "ILMVAIEngine.h"

// Meshes the faces of packed 8-bit R, G, B pixels with the library's face finder; writes 478 x 3
// landmark floats and 52 blend-shape floats per face (at most maxFaces) and returns the count.
extern "C" __attribute__((visibility("default"))) int retouchPhotoDetect(
    const uint8_t* rgb, int width, int height, int stride, ILMVAIEngine* fdfront,
    ILMVAIEngine* fdback, ILMVAIEngine* facemesh, ILMVAIEngine* faceshape, int maxFaces,
    float* landmarks, float* blendShapes);

#endif
