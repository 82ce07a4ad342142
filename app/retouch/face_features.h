// Face parts drawn as masks from the 478 face-mesh landmarks, and the facial-hair exclusion
// of a face's small skin mask.
#ifndef KESTRUM_FACE_FEATURES_H
#define KESTRUM_FACE_FEATURES_H

#include <stdint.h>

struct DEBUGRETOUCHParam;
class RetouchPrecalc;

namespace retouch {

enum RETOUCH_FEATURE : int32_t {
    FEATURE_UNDER_EYE = 0,
    FEATURE_EYE = 1,
    FEATURE_MOUTH = 2,
    FEATURE_FACE_PARTS = 3,
    FEATURE_EARS = 5,
    FEATURE_UPPER_LIP = 6,
    FEATURE_BEARD = 7,
    FEATURE_LOWER_FACE = 8
};

// Mapping of photograph coordinates into a face crop that a mask covers.
struct CropScaleData {
    int32_t left = 0;
    int32_t top = 0;
    int32_t rightMargin = 0;   // image width minus the crop's right edge
    int32_t bottomMargin = 0;  // image height minus the crop's bottom edge
    float scale = 1.0f;        // mask pixels per image pixel
};

// Distance of landmarks a and b in landmark units (x and y only).
float dist(const float* landmarks, int a, int b);

// Moves (x, y) by `fraction` of the way toward landmark `index`.
void moveToPoint(const float* landmarks, float* x, float* y, int index, float fraction);

// Moves the point of an under-eye landmark toward its neighbour on the cheek; other indices
// keep their point.
void tweakEyeCircleLandmark(const float* landmarks, int index, float* x, float* y);

// Whether each ear shows: the nose is far enough from that side of the face and the side's
// edge landmarks lie on the hull of the mesh.
void getEarVisible(const float* landmarks, bool* leftVisible, bool* rightVisible);

// Normalised box blur of a mask in place, its side growing with the face length; small sides
// leave the mask alone.
void blurMaskOpenCV(uint8_t* mask, int width, int height, float faceLength, int blurRadius);

// Fills with 0 the polygon through the listed landmarks, with the under-eye point moves, the
// band outside the ears and the closing through the image corners of the lower face.
void fillPolyOpenCV(uint8_t* mask, int width, int height, float faceLength, const float* landmarks,
                    RETOUCH_FEATURE feature, const int* indices, int count,
                    const CropScaleData* crop);

// Draws `feature` with 0 into the width x height mask (rows packed); the eye and the mouth
// are blurred by blurRadius, and `factor` lightens the eye mask.
void addFaceFeatureMaskOpenCV(uint8_t* mask, int width, int height, float faceLength,
                              const float* landmarks, int blurRadius, RETOUCH_FEATURE feature,
                              float factor, bool alternate, const CropScaleData* crop);

}  // namespace retouch

// Remove facial hair from a face's small mask in place; the mask of maskWidth x maskHeight
// covers the region x0..x1, y0..y1 of the image.
void excludeFacialHairSlim(uint8_t* mask, const uint8_t* image, int width, int height, int stride,
                           int is16bit, int isBGR, int hasAlpha, RetouchPrecalc* profile, int face,
                           int* maskWidth, int* maskHeight, int x0, int x1, int y0, int y1,
                           float faceScale, int skinType, DEBUGRETOUCHParam* debug);
void excludeFacialHair(uint8_t* mask, const uint8_t* image, int width, int height, int stride,
                       int is16bit, int isBGR, int hasAlpha, RetouchPrecalc* profile, int face,
                       int* maskWidth, int* maskHeight, int x0, int x1, int y0, int y1,
                       float faceScale, int skinType, DEBUGRETOUCHParam* debug);

#endif
