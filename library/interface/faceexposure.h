// Face-aware exposure: the face list of an analysed picture, the exposure each face needs to
// reach three target brightnesses, and the face-aware strengths the automatic strength uses
// when faces were found. Also the packed image-transfer copies the step works on.
#ifndef LMV_FACEEXPOSURE_H
#define LMV_FACEEXPOSURE_H

#include <stdint.h>

#include "face_rect.h"
#include "imageparam.h"

struct LOCALEXPOSURE {
    int32_t strength[3];     // for target means 153, 173, 193; each at least 0
    int32_t histogramClass;  // getHistogramMode's dark-mode answer when asked for
    float classWeight;       // its confidence, 0 when not asked for
};

// Fills the face fields of the record from the faces of the picture (8-bit, plane pointers at
// red, green and blue). fast: the search runs on a copy of at most 640 pixels a side;
// skip: only faceCount (0) is written. Always 0.
LMV_EXPORT int32_t FaceAwareExposure(LumoraImageTransfer* picture, LMIMAGEPARAM* record,
                                     int32_t fast, int32_t skip, LMVENGINE* engine);
// FaceAwareExposure in two steps: the faces of the picture, which do not depend on the record
// (so the search may run while the picture is analysed), then the record's face fields from
// them. ApplyExposureFaces takes the faces and releases the copy (also with a null record);
// ReleaseExposureFaces releases what a search found without using it.
struct ExposureFaces {
    LumoraImageTransfer measure = {};  // the picture the faces were found on, or its copy
    bool haveMeasure = false;
    int32_t width = 0, height = 0;  // the record's faceAnalysisWidth and faceAnalysisHeight
    LMVFaceRect* faces = nullptr;
};
LMV_EXPORT void SearchExposureFaces(const LumoraImageTransfer* picture, int32_t fast,
                                    LMVENGINE* engine, ExposureFaces* out);
LMV_EXPORT int32_t ApplyExposureFaces(LMIMAGEPARAM* record, ExposureFaces* found);
LMV_EXPORT void ReleaseExposureFaces(ExposureFaces* found);
// A new chain of malloc'ed face records of the picture (8-bit R, G, B from its red pointer),
// or null when the engine has no usable face models or no face was found.
LMV_EXPORT LMVFaceRect* CreateFaceList(void* ignored, LMVENGINE* engine,
                                       LumoraImageTransfer picture);
LMV_EXPORT void FreeFaceInfoList(LMVFaceRect* first);

// Exposure strengths of a box shrunk by `margin` of its sides; the box is clipped to the
// picture, and an empty box gives strengths 0.
LMV_EXPORT void CalcLocalExposure(LOCALEXPOSURE* out, const LumoraImageTransfer* picture, int32_t x,
                                  int32_t y, int32_t width, int32_t height, float margin,
                                  bool classify);
// Share of box pixels with a channel above 250 (box shrunk and clipped as above; 0 when
// empty).
LMV_EXPORT float ClipRatio(const LumoraImageTransfer* picture, int32_t x, int32_t y, int32_t width,
                           int32_t height, float margin);
// Face-aware strength for one target of range low .. low + 100, at most 150 above the need.
LMV_EXPORT int32_t SmartFaceExposure2(int32_t need, int32_t strength, int32_t low, float areaRatio,
                                      float clipRatio);

// Packed copies: 3 bytes a pixel, rows padded to 4 bytes; free them with FreeLMVImageTransfer.
// Every `a`-th pixel of every a-th row, a = longer side / target, stored blue, green, red.
// 1, or 0 (destination untouched) when the copy cannot be allocated.
LMV_EXPORT int32_t DownSampleLMVImageTransfer(const LumoraImageTransfer* source,
                                              LumoraImageTransfer* destination, int32_t target);
// Full-size copy in the source's colour order. 1, or 0 (destination untouched).
LMV_EXPORT int32_t DupLMVImageTransfer(const LumoraImageTransfer* source,
                                       LumoraImageTransfer* destination);
LMV_EXPORT void FreeLMVImageTransfer(LumoraImageTransfer* copy);

// Progress callback that always goes on.
LMV_EXPORT int32_t myCallBack();

#endif
