// Plain records that cross the platform interface. No constructors; filled and read field by
// field; pointers inside are borrowed views unless an operation says otherwise.
#ifndef KESTRUM_LMVPLATFORMTYPES_H
#define KESTRUM_LMVPLATFORMTYPES_H

#include <cstddef>
#include <cstdint>

#include "LMVParams.h"

typedef struct LMVPOINT {
    int32_t x;
    int32_t y;
} LMVPOINT;
typedef LMVPOINT LMV_POINT;

typedef struct LMVRECT {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} LMVRECT;
typedef LMVRECT LMV_RECT;

// One interleaved image buffer. data[1] and data[2] point at the second and third channel of
// the first pixel (data[0] + 1 and + 2).
typedef struct LMVImageTransfer {
    int32_t format;  // 0: 8-bit samples, 1: 16-bit samples
    int32_t width;
    int32_t height;
    int32_t stride;         // bytes per row
    int32_t bytesPerPixel;  // 3 (RGB) or 4 (RGBA) for 8-bit pixels
    bool hasAlpha;
    bool isBGR;
    uint8_t* data[3];
} LMVImageTransfer;

// Mask kinds of a layer.
enum LMVMaskType {
    MASK_NONE = 0,  // the layer takes no part in the correction
    MASK_ALL = 1,
    MASK_RADIAL = 2,
    MASK_TOP = 3,
    MASK_BOTTOM = 4,
    MASK_ROUNDRECT = 5,
    MASK_CUSTOM = 6  // the platform's custom mask images
};

typedef struct LMVMask {
    int32_t type;  // LMVMaskType
    float centerX;
    float centerY;
    float width;
    float height;
    float radius;
    float feather;
    float angle;  // degrees
    float transparency;
    bool invert;
} LMVMask;

typedef struct LMVCropSettings {
    bool bFlipX;
    bool bFlipY;
    float crop_alpha;     // rotation in degrees, used in quarter turns
    float crop_center_x;  // centre of the crop rectangle, fractions of width and height
    float crop_center_y;
    float crop_w;  // size of the crop rectangle, fractions of width and height
    float crop_h;
    float angle45;  // fine straightening in degrees
} LMVCropSettings;

// One face, laid out exactly as the face-beautification kit's face record so that arrays pass
// between the two unchanged.
typedef struct LMV_FACE {
    uint32_t id;
    LMVRECT rect;   // derived from the eyes
    int32_t angle;  // roll in degrees, derived from the eyes
    int32_t kitValue1;
    LMVPOINT leftEye;
    LMVPOINT rightEye;
    LMVPOINT furtherPoint;  // scaled with the face
    int32_t reserved;
    int32_t* featurePoints;  // (x, y) pairs owned by the kit
    int32_t featurePointCount;
    int32_t kitValue2;
    uint8_t kitData[16];
} LMV_FACE;

// A layered correction stack as the caller holds it; every array belongs to the caller.
typedef struct LMVParamsStack {
    int32_t count;
    LMVParams* params;
    LMVMask* masks;
    LMVCropSettings* crop;
    LMV_FACE* faces;  // may be null
    int32_t faceCount;
} LMVParamsStack;

typedef struct LMVSaveSettings {
    bool bResize;
    int32_t iResizeMode;
    float fJpegQuality;
    int32_t iColorSpace;
    int32_t iCustomW;
    int32_t iCustomH;
    bool bSharpen;
    bool bAutoSharpen;
    int32_t iSharpen;
    int32_t iCalcOption;  // handed to the pre-calculation of a file job
    int32_t depth;
    int32_t iDefaultDPI;
} LMVSaveSettings;

// What one correction detected. Resetting clears every field up to MonolithDetected and keeps
// the caller's isDarkSkin and sceneLabel, so the order of the fields matters.
typedef struct LMVDetector {
    bool bDone;
    bool bNoiseDetected;
    bool bNoiseDetected5;
    bool bTintDetected;
    bool bAutoExposureDone;
    int32_t iAutoexposure;
    bool bDoBGDetection;
    bool bDoneBGDetection;
    uint32_t rgbBG;
    float CartoonDetectors[90];
    float CartoonThreshold;
    float CartoonValue;
    bool CartoonDetected;
    int32_t CartoonVersion;
    bool MonolithDetected;
    bool isDarkSkin;     // owned by the caller
    int32_t sceneLabel;  // owned by the caller
} LMVDetector;

// One face of the face detector's list.
typedef struct LMV_FACE_FD {
    LMVRECT face;
    LMVRECT firstFeature;
    LMVRECT secondFeature;
    bool eyeFlag;   // eye percentage above 50
    bool faceFlag;  // second face percentage above 50
} LMV_FACE_FD;

// Bar heights 0..255 of the three colour channels and of the luminance.
typedef struct LMV_HISTOGRAM {
    uint8_t red[256];
    uint8_t green[256];
    uint8_t blue[256];
    uint8_t luminance[256];
} LMV_HISTOGRAM;

// Result of scene detection.
typedef struct LMVAIDetection {
    int32_t classId;  // -1: nothing detected
    int32_t score;
    int32_t skintoneType;
    int32_t auxValue;
    int32_t valid;
    int32_t darkSkin;
} LMVAIDetection;

// The detection record of an image document; the platform reads these leading fields.
typedef struct QLMVAIDetection {
    int32_t classId;
    int32_t skintoneType;
    int32_t skintoneValid;
    int32_t darkSkin;
    bool aiColorValid;
    int32_t aiColorDeltaR;
    int32_t aiColorDeltaB;
} QLMVAIDetection;

// The fields of a detection record that the scene detection gives.
inline void takeDetectedClass(QLMVAIDetection* record, const LMVAIDetection& found) {
    record->classId = found.classId;
    record->skintoneType = found.skintoneType;
    record->skintoneValid = found.valid;
    record->darkSkin = found.darkSkin;
}

// The fields of a detection record that the AI colour values give.
inline void takeAicolorParams(QLMVAIDetection* record, const LMVParams& params) {
    record->aiColorValid = true;
    record->aiColorDeltaR = params.dp2_iDeltaR;
    record->aiColorDeltaB = params.dp2_iDeltaB;
}

static_assert(sizeof(LMV_FACE) == 88, "LMV_FACE must match the kit's face record");
static_assert(offsetof(LMV_FACE, id) == 0 && offsetof(LMV_FACE, rect) == 4 &&
                  offsetof(LMV_FACE, angle) == 20 && offsetof(LMV_FACE, kitValue1) == 24 &&
                  offsetof(LMV_FACE, leftEye) == 28 && offsetof(LMV_FACE, rightEye) == 36 &&
                  offsetof(LMV_FACE, furtherPoint) == 44 && offsetof(LMV_FACE, reserved) == 52 &&
                  offsetof(LMV_FACE, featurePoints) == 56 &&
                  offsetof(LMV_FACE, featurePointCount) == 64 &&
                  offsetof(LMV_FACE, kitValue2) == 68 && offsetof(LMV_FACE, kitData) == 72,
              "LMV_FACE must match the kit's face record");
static_assert(sizeof(LMVImageTransfer) == 48 && offsetof(LMVImageTransfer, hasAlpha) == 20 &&
                  offsetof(LMVImageTransfer, isBGR) == 21 && offsetof(LMVImageTransfer, data) == 24,
              "LMVImageTransfer layout");
static_assert(sizeof(LMVParamsStack) == 48 && offsetof(LMVParamsStack, params) == 8 &&
                  offsetof(LMVParamsStack, crop) == 24 && offsetof(LMVParamsStack, faceCount) == 40,
              "LMVParamsStack layout");
static_assert(sizeof(LMVMask) == 40 && offsetof(LMVMask, transparency) == 32 &&
                  offsetof(LMVMask, invert) == 36,
              "LMVMask layout");
static_assert(sizeof(LMVCropSettings) == 28 && offsetof(LMVCropSettings, crop_alpha) == 4 &&
                  offsetof(LMVCropSettings, angle45) == 24,
              "LMVCropSettings layout");
static_assert(sizeof(LMVSaveSettings) == 44 && offsetof(LMVSaveSettings, iSharpen) == 28 &&
                  offsetof(LMVSaveSettings, iCalcOption) == 32,
              "LMVSaveSettings layout");
static_assert(offsetof(LMVDetector, iAutoexposure) == 8 && offsetof(LMVDetector, rgbBG) == 16 &&
                  offsetof(LMVDetector, CartoonDetectors) == 20 &&
                  offsetof(LMVDetector, CartoonDetected) == 388 &&
                  offsetof(LMVDetector, CartoonVersion) == 392 &&
                  offsetof(LMVDetector, MonolithDetected) == 396 &&
                  offsetof(LMVDetector, isDarkSkin) == 397 &&
                  offsetof(LMVDetector, sceneLabel) == 400 && sizeof(LMVDetector) == 404,
              "LMVDetector layout");
static_assert(sizeof(LMV_FACE_FD) == 52 && offsetof(LMV_FACE_FD, eyeFlag) == 48,
              "LMV_FACE_FD layout");
static_assert(sizeof(LMV_HISTOGRAM) == 1024, "LMV_HISTOGRAM layout");
static_assert(sizeof(LMVAIDetection) == 24, "LMVAIDetection layout");
static_assert(offsetof(QLMVAIDetection, aiColorValid) == 16 &&
                  offsetof(QLMVAIDetection, aiColorDeltaB) == 24,
              "QLMVAIDetection layout");

#endif
