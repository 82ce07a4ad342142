// Face-mesh detection of the real-photograph fixture through the correction library's face
// finder. Built as a shared library of its own with hidden symbols: the finder's face-mesh
// records share their names with the retouch engine's, and must not meet them in one program.
#include "photo_detect.h"

#include <algorithm>
#include <cstring>

#include "LumoraProFaceFinder.h"

extern "C" int retouchPhotoDetect(const uint8_t* rgb, int width, int height, int stride,
                                  ILMVAIEngine* fdfront, ILMVAIEngine* fdback,
                                  ILMVAIEngine* facemesh, ILMVAIEngine* faceshape, int maxFaces,
                                  float* landmarks, float* blendShapes) {
    LMVFaceMesh mesh;
    if (!mesh.detectFaceMesh(rgb, width, height, stride, 0, 0, 0, fdfront, fdback, facemesh,
                             faceshape, false))
        return 0;
    const int count = std::min<int>(maxFaces, int(mesh.faceRects.size()));
    for (int f = 0; f < count; ++f) {
        const LandmarkList& list = mesh.faceLandmarks[size_t(f)];
        if (list.size() != size_t(kFaceLandmarkCount)) return 0;
        std::memcpy(landmarks + size_t(f) * kFaceLandmarkCount * 3, list.data(),
                    sizeof(float) * 3 * kFaceLandmarkCount);
        const LMVFaceRect& rect = mesh.faceRects[size_t(f)];
        for (int k = 0; k < kBlendShapeCount; ++k)
            blendShapes[size_t(f) * kBlendShapeCount + size_t(k)] = 0.0f;
        // Blinks are all the retouch profile reads of the blend shapes.
        blendShapes[size_t(f) * kBlendShapeCount + 9] = float(rect.eyeBlink1Percent) / 100.0f;
        blendShapes[size_t(f) * kBlendShapeCount + 10] = float(rect.eyeBlink2Percent) / 100.0f;
    }
    return count;
}
