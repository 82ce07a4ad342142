// The retouch profile: the faces of one photograph, its whole-buffer skin mask, and per face
// a region of interest and a small skin mask. Filled once, then only read by the stages.
#ifndef KESTRUM_RETOUCH_PRECALC_H
#define KESTRUM_RETOUCH_PRECALC_H

#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <vector>

#include "ILMVAIEngine.h"
#include "facemesh.h"

class RetouchPrecalc {
public:
    RetouchPrecalc();
    // A profile of the faces of an existing detection (an LMVFaceMesh) that pass the face
    // test for a photograph of width x height; builds no skin mask.
    RetouchPrecalc(int width, int height, const void* detection, ILMVAIEngine* engine);
    ~RetouchPrecalc();
    RetouchPrecalc(const RetouchPrecalc&) = delete;
    RetouchPrecalc& operator=(const RetouchPrecalc&) = delete;

    // Stores the faces and builds the skin masks, under the profile's mutex, unless the
    // profile is already filled. Arrays: 1434 landmark floats, 52 blend-shape floats and one
    // skin type per face (blend shapes and skin types may be null).
    void calc(int photoWidth, int photoHeight, int faceCount, const float* landmarks,
              const float* blendShapes, const int* skinTypes, ILMVAIEngine* engine,
              const uint8_t* image, int width, int height, int stride, int is16bit, int isBGR,
              int hasAlpha);

    // True once calc has stored a skin mask; set last, so the rest is complete by then.
    bool filled() const { return filled_.load(std::memory_order_acquire); }

    // Faces narrower and shorter than this many photograph pixels are left out (200: the face
    // test); set before calc.
    void setMinimumFaceSpan(float pixels) { minimumFaceSpan_ = pixels; }

    int getFaceCount() const;
    const float* getFaceLandmarks(int face) const;  // 478 x 3 floats, or null
    LMVFaceMeshRect* getFaceRect(int face, LMVFaceMeshRect* record) const;
    void setFaceSkintype(int face, int skinType);

    ILMVAIEngine* skinSegEngine() const { return skinSegEngine_; }

    void setSkinMask(int width, int height, const uint8_t* mask);
    const uint8_t* skinMask() const { return skinMask_.get(); }
    int skinMaskWidth() const { return skinMaskWidth_; }
    int skinMaskHeight() const { return skinMaskHeight_; }

    void setFaceROI(const cv::Rect& rect, int face);
    cv::Rect faceROI(int face) const;  // (0, 0, 0, 0) when none is stored
    void setFaceSkinMaskSmall(const cv::Mat& mask, const cv::Rect& rect, float scale, int face);
    // The face's small mask (sharing pixels) with its rectangle and scale; an empty matrix,
    // writing nothing, when the face has none.
    cv::Mat faceSkinMaskSmall(cv::Rect* rect, float* scale, int face) const;

private:
    void clearFaces();
    // Face test and record of one face; true when it passed.
    bool addFace(int photoWidth, int photoHeight, const NormalizedLandmark* landmarks,
                 const float* blendShapes, int skinType);

    std::unique_ptr<LMVFaceMesh> faceMesh_;
    ILMVAIEngine* skinSegEngine_ = nullptr;
    int skinMaskWidth_ = 0;
    int skinMaskHeight_ = 0;
    int faceCounter_ = 0;
    float minimumFaceSpan_ = 200.0f;
    std::unique_ptr<uint8_t[]> skinMask_;
    std::map<int, cv::Mat> faceSkinMasksSmall_;
    std::map<int, cv::Rect> faceROIs_;
    std::map<int, float> faceMaskScales_;
    std::mutex lock_;
    std::atomic<bool> filled_{false};
};

// Face test: the face spans more than 200 photograph pixels side to side (landmarks 127 and
// 356) or forehead to chin (10 and 152).
bool retouchFacePasses(const NormalizedLandmark* landmarks, int photoWidth, int photoHeight,
                       float minimumSpan = 200.0f);

#endif
