// LMVAutoCrop: the automatic head crop. processImage meshes the face (again on an enlarged
// canvas when the face lies near the border or is large), builds a square face rectangle from
// the eyes, searches the top of the head above it and derives the MSP rectangle (top of the head
// to the chin). The static geometry places head-crop rectangles from those results.
#ifndef KESTRUM_LMVAUTOCROP_H
#define KESTRUM_LMVAUTOCROP_H

#include <vector>

#include "CropSettings.h"
#include "HeadCropFaceMesh.h"
#include "LMVPlatformTypes.h"
#include "LMVTOPHEADParams.h"

// The head-crop properties as the geometry takes them: those of QHeadCropProperties, type last.
struct HeadCropProperties {
    double headSize;
    double offX;
    double offY;
    int widthRatio;
    int heightRatio;
    double targetHeadTopGap;
    bool cropIsSet;
    int uiAR;
    double uiCustomArW;
    double uiCustomArH;
    int type;  // 0 eyes or top head, 1 eyes, 2 top head, 3 MSP
};

// Fractions of a photograph's width and height, as a rule.
struct LMVRECTF {
    float x, y, width, height;
};

HeadCropProperties toHeadCropProperties(const QHeadCropProperties& p);

// Replaces rect by a square of 2.9456 eye distances centred between the eyes and half an eye
// distance below them, when both eyes lie in its upper half in order; then clips it.
void recalcFaceRectFromEyePos(LMVRECT* rect, LMVPOINT eye1, LMVPOINT eye2, int width, int height);
// The detector box lies near the border (left or top edge) or is large.
bool needDetectWithExpanded(NormalizedRect box);
// The top (row) of the largest contour of the list within the search rectangle of width w and
// height h, or -1 when it fails the shape limits.
float getMaxContourTop(std::vector<std::vector<LMVPOINT>> contours, int w, int faceHeight, int h,
                       LMVTOPHEADParams params, bool gradientCriteria,
                       std::vector<LMVPOINT>* largest);

class LMVAutoCrop {
public:
    static constexpr int kMeshPoints = HeadCropFaceMesh::kLandmarks;
    static constexpr int kBlendShapes = HeadCropFaceMesh::kBlendShapes;

    // Borrows the four AI engines (back and front face detection, face mesh, face shape).
    LMVAutoCrop(void* fdBack, void* fdFront, void* faceMesh, void* faceShape);
    // Creates and owns the engines of the model files in modelFolder, through the AI engine
    // library of the program's library folder.
    explicit LMVAutoCrop(const char* modelFolder);
    ~LMVAutoCrop();
    LMVAutoCrop(const LMVAutoCrop&) = delete;
    LMVAutoCrop& operator=(const LMVAutoCrop&) = delete;

    // The whole analysis of 8-bit RGB (or RGBA) pixels; true when a face was found and every
    // result was filled.
    bool processImage(unsigned char* pixels, int width, int height, int stride, int reserved,
                      int bgrOrder, int hasAlpha);
    bool doFacemeshDetection(unsigned char* pixels, int width, int height, int stride, int reserved,
                             int bgrOrder, int hasAlpha, bool expanded);
    // The face rectangle in pixels, rebuilt from the eyes of the chosen landmark set.
    LMVRECT getFacemeshFaceRect();

    static NormalizedRect getFaceMSP(unsigned char* pixels, int width, int height, int stride,
                                     int reserved, int bgrOrder, int hasAlpha, NormalizedRect rect,
                                     float topHead, int hasLandmarks, float* landmarks);

    // Top of the head, a fraction of the image height, measured in the search rectangle
    // (x0, y0, w, h) above the face.
    static float getTopOfHeadInRect(unsigned char* pixels, int width, int height, int stride,
                                    int reserved, int bgrOrder, int hasAlpha, NormalizedRect face,
                                    LMVTOPHEADParams params, int x0, int y0, int w, int h,
                                    bool gradientPass, float* confidence);
    // The same with the search rectangle taken from the face and the parameters.
    static float getTopOfHead(unsigned char* pixels, int width, int height, int stride,
                              int reserved, int bgrOrder, int hasAlpha, NormalizedRect face,
                              LMVTOPHEADParams params, bool gradientPass, float* confidence);

    // The head-crop rectangle in fractions of the photograph; the fallback region without a
    // face; 0, 0, 1, 1 for a ratio term of 0 or below or an image without pixels.
    static LMVRECTF getHeadCropRect(HeadCropProperties props, bool ignoreTopHeadGap, LMVRECTF face,
                                    float topHead, LMVRECT image);
    LMVRECTF getHeadCropRect(HeadCropProperties props, bool ignoreTopHeadGap);
    static void fitHeadCropProperties(HeadCropProperties* props, LMVRECTF face, LMVRECT image);
    static LMVRECTF getDefaultRegion(HeadCropProperties props, LMVRECT image);
    LMVRECTF getPrimaryFaceRect(HeadCropProperties props);

    // Reads a top-of-head parameter file (UTF-8 path); false, record unchanged, when it cannot
    // be opened.
    static bool readTopHeadParams(const char* path, LMVTOPHEADParams* params);

    // Engines and results, read directly by the caller.
    void* m_fdBack = nullptr;
    void* m_fdFront = nullptr;
    void* m_faceMeshEngine = nullptr;
    void* m_faceShape = nullptr;
    bool m_ownsEngines = false;
    void* m_aiLibrary = nullptr;
    HeadCropFaceMesh m_faceMesh;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    LMVTOPHEADParams m_topHeadParams;
    float m_topHead = 0;         // first search pass; the gap handed on
    float m_topHeadRefined = 0;  // after all passes; shapes only the MSP rectangle
    LMVRECTF m_faceRect{0, 0, 0, 0};
    LMVRECTF m_mspRect{0, 0, 0, 0};

private:
    const std::vector<NormalizedLandmark>* chosenLandmarks() const;
    void searchTopOfHead(unsigned char* pixels, int width, int height, int stride, int hasAlpha);
};

#endif
