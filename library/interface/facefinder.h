// Face finder: two face detectors, the face mesh (478 landmarks) and the face-shape model
// (52 blend-shape values) run through ILMVAIEngine objects, face records built from the
// landmarks, and the three-shear rotation that straightens tilted face crops.
#ifndef LMV_FACEFINDER_H
#define LMV_FACEFINDER_H

#include <stdint.h>

#include <vector>

#include "../engine/face_rect.h"
#include "LumoraPro.h"

// One detection, normalised to the picture that was searched.
struct myRECT {
    float x;
    float y;
    float w;
    float h;
    float angle;  // roll, degrees
    int32_t score;
};

// One mesh point: x and y normalised to the whole picture, z scaled like x.
// Several headers declare this same record; whichever comes first defines it.
#ifndef LMV_NORMALIZED_LANDMARK
#define LMV_NORMALIZED_LANDMARK
struct NormalizedLandmark {
    float x;
    float y;
    float z;
};
#endif

struct FaceRegion {
    float centerX;
    float centerY;
    float height;
    float width;
    float rotation;  // always 0
};

enum {
    kFaceLandmarkCount = 478,
    kBlendShapeCount = 52,
    kBlendShapeInputCount = 146,
    kMaxDetections = 813,  // records of 17 values that fit the detector's output area
    kModelOut1Bytes = 216,
    kModelOut2Bytes = 55296,
    kModelOut3Bytes = 1024
};

typedef std::vector<NormalizedLandmark> LandmarkList;

class LMVFaceMesh {
public:
    std::vector<LandmarkList> faceLandmarks;
    LandmarkList singleFaceLandmarks;
    FaceRegion faceRegion = {0, 0, 0, 0, 0};
    std::vector<LMVFaceRect> faceRects;

    // Builds the record of one meshed face and appends it; false when it overlaps an
    // accepted face (IoU > 0.3) or the landmarks are too few.
    LMV_EXPORT bool fillFaceRectsFromLandmarks(int width, int height, const LandmarkList& landmarks,
                                               const std::vector<float>& blendShapes);
    // The whole finder on 8-bit R, G, B (or R, G, B, A with hasAlpha > 0) pixels; true when at
    // least one face was meshed.
    LMV_EXPORT bool detectFaceMesh(const uint8_t* pixels, int width, int height, int stride,
                                   int is16bit, int isBGR, int hasAlpha, ILMVAIEngine* fdfront,
                                   ILMVAIEngine* fdback, ILMVAIEngine* facemesh,
                                   ILMVAIEngine* faceshape, bool paddedCanvas);

private:
    // The finder's search on an empty finder; meshReplaced: faceLandmarks and faceRects were
    // replaced. The models: front and back detector, mesh and shape.
    bool search(const LMVIMAGE& picture, ILMVAIEngine* const models[4], int32_t frontSize,
                int32_t backSize, bool paddedCanvas, bool* meshReplaced);
    bool meshDetection(ILMVAIEngine* facemesh, ILMVAIEngine* faceshape, const myRECT& r,
                       const LMVIMAGE& picture);
    // Steps of search.
    struct SearchContext;
    bool meshFaces(SearchContext& c, const std::vector<myRECT>& rects, int minScore);
    void searchFront(SearchContext& c, myRECT* best);
    bool searchSingleFace(SearchContext& c);
    std::vector<myRECT> backFaces(SearchContext& c, bool* found);
    bool searchRegion(SearchContext& c, myRECT* best);
};

// Intersection over union of two boxes (0 when they do not overlap or both are empty).
LMV_EXPORT float FaceBoxIoU(float ax, float ay, float aw, float ah, float bx, float by, float bw,
                            float bh);

// Scales `in` about its centre by `factor`, clipped to the unit square; the score is copied,
// the angle is left alone.
LMV_EXPORT void expandRect(myRECT* out, const myRECT* in, float factor);

// Runs one detector on the picture letterboxed into a size x size square. `best` receives the
// highest-scoring detection, `all` (may be null) every detection, highest score first. True
// when a face was found with a best score above minScore.
LMV_EXPORT bool detectBlazeFaceFD(ILMVAIEngine* model, const LMVIMAGE* picture, myRECT* best,
                                  int size, int minScore, std::vector<myRECT>* all);

// Meshes the face of `rect` and appends its 478 landmarks to `out` as one list.
LMV_EXPORT bool detectFacemeshInRect(ILMVAIEngine* model, const myRECT* rect, float ignored,
                                     const LMVIMAGE* picture, std::vector<LandmarkList>* out);

// Appends the 52 blend-shape values of one meshed face to `values`.
LMV_EXPORT bool detectBlendShape(ILMVAIEngine* model, const LandmarkList& landmarks,
                                 std::vector<float>& values);

extern "C" {
// Rotates an 8-bit interleaved picture (4 bytes per pixel for type 2, else 3) by `angle`
// degrees with three shears into a new malloc'ed picture; `fill` is the background pixel
// (null: black). False, destination untouched, when the result cannot be made.
LMV_EXPORT bool Rotate45(const LMVIMAGE* source, LMVIMAGE* destination, double angle,
                         const void* fill);
// Shears row `row` of source into the same row of destination by offset + weight pixels.
void HorizontalSkew(const LMVIMAGE* source, LMVIMAGE* destination, int row, int offset,
                    double weight, const void* fill);
}

#endif
