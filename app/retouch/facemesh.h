// Face-mesh detection results as the application carries them: per-face landmark lists and
// face records built from 478 face-mesh landmarks.
#ifndef KESTRUM_FACEMESH_H
#define KESTRUM_FACEMESH_H

#include <stdint.h>

#include <vector>

// One face-mesh point; x and y are fractions of the analysed picture's width and height.
// Several headers declare this same record; whichever comes first defines it.
#ifndef LMV_NORMALIZED_LANDMARK
#define LMV_NORMALIZED_LANDMARK
struct NormalizedLandmark {
    float x;
    float y;
    float z;
};
#endif
static_assert(sizeof(NormalizedLandmark) == 3 * sizeof(float), "landmarks are packed floats");

enum { kFaceMeshLandmarks = 478, kFaceMeshBlendShapes = 52 };

// One face, in pixels of the photograph it was computed for.
struct LMVFaceMeshRect {
    int32_t faceRect[4];  // x, y, width, height of the face oval
    int32_t leftEyeRect[4];
    int32_t rightEyeRect[4];
    int32_t mouthRect[4];
    int32_t leftEyeCenter[2];
    int32_t rightEyeCenter[2];
    int32_t angle;             // roll in whole degrees
    int32_t eyeBlinkPercent;   // mean of the two below
    int32_t eyeBlink1Percent;  // blend shape 9 x 100 (left eye)
    int32_t eyeBlink2Percent;  // blend shape 10 x 100 (right eye)
    int32_t width;             // photograph width and height the record was computed for
    int32_t height;
    int32_t skinType;  // 0 when the record is made
    NormalizedLandmark landmarks[kFaceMeshLandmarks];
    int32_t landmarkCount;  // 478, or 0 when the list did not hold exactly 478
    float blendShapes[kFaceMeshBlendShapes];
    int32_t blendShapeCount;  // 52, or 0
};

struct LMVFaceMesh {
    // Separate landmark lists per face (left empty by the retouch profile).
    std::vector<std::vector<NormalizedLandmark>> faceLandmarks;
    std::vector<LMVFaceMeshRect> faceRects;

    // Appends the record of one face computed from its landmarks in pixels of a photograph of
    // width x height; always true (no overlap test between faces).
    bool fillFaceRectsFromLandmarks(int width, int height,
                                    const std::vector<NormalizedLandmark>& landmarks,
                                    const std::vector<float>& blendShapes);
};

#endif
