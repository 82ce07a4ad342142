// Face-mesh results of the automatic head crop and the detection that fills them. The detection
// runs the correction library's face finder; it is built into a shared library of its own with
// hidden symbols, because the finder's face-mesh record shares its name with the retouch
// engine's and the two must not meet in one program.
#ifndef KESTRUM_HEADCROPFACEMESH_H
#define KESTRUM_HEADCROPFACEMESH_H

#include <vector>

#define KESTRUM_FACEMESH_API __attribute__((visibility("default")))

// The same record as the face finder's and the retouch engine's: x and y fractions of the image
// searched, z depth on the scale of x.
#ifndef LMV_NORMALIZED_LANDMARK
#define LMV_NORMALIZED_LANDMARK
struct NormalizedLandmark {
    float x;
    float y;
    float z;
};
#endif

// Relative rectangle of the face finder (height before width).
struct NormalizedRect {
    float x_center;
    float y_center;
    float height;
    float width;
    float rotation;
};

// One meshed face: its landmarks and its 52 blend-shape values (zeros without a face-shape
// engine).
struct HeadCropFace {
    std::vector<NormalizedLandmark> landmarks;
    std::vector<float> blendShapes;
};

class HeadCropFaceMesh {
public:
    static constexpr int kLandmarks = 478;
    static constexpr int kBlendShapes = 52;

    std::vector<std::vector<NormalizedLandmark>> faceLandmarks;  // one list per face
    std::vector<NormalizedLandmark> expandedLandmarks;  // filled only by an expanded detection
    NormalizedRect detectorBox{0, 0, 0, 0, 0};          // the first face's box
    std::vector<HeadCropFace> faces;

    // One detection on 8-bit RGB (or RGBA with hasAlpha) pixels; results that the finder keeps
    // between calls stay in this object. False for BGR input, a nonzero reserved value or a
    // missing detector or mesh engine.
    KESTRUM_FACEMESH_API bool detectFaceMesh(const unsigned char* pixels, int width, int height,
                                             int stride, int reserved, int bgrOrder, int hasAlpha,
                                             void* fdFront, void* fdBack, void* faceMesh,
                                             void* faceShape, bool expanded);
    void clear() { *this = HeadCropFaceMesh(); }
};

#endif
