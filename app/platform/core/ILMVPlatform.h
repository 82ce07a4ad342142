// The platform interface of one loaded photograph. Its implementation is made by the exported
// C entries of the platform and destroyed by Release(); callers never delete it. Results of
// type int are 0 for success and -1 for failure unless stated.
#ifndef KESTRUM_ILMVPLATFORM_H
#define KESTRUM_ILMVPLATFORM_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ILMVAIEngine.h"
#include "LMVPlatformTypes.h"

struct SourceRead;

// Progress of a correction; answering true stops the rest of the current run.
typedef bool (*LMVPlatformProgressCallback)(int current, int total, void* user);

class ILMVPlatform {
public:
    // Loading and images.
    virtual int LoadImageFromPath(const char* path, LMVParamsStack* stack, int previewSize,
                                  float* originalScaling, void* rawLibrary, LMVRAWParams* rawParams,
                                  ILMVAIEngine* dynamicEngine) = 0;
    virtual int LoadImageFromPhotoshop(void* hostRecord, LMVParamsStack* stack, int previewSize,
                                       float* originalScaling, bool convertTo8Bits,
                                       const char* detectionFingerprint,
                                       ILMVAIEngine* dynamicEngine) = 0;
    virtual int GetImage(LMVImageTransfer* image, bool original, bool fullSize) = 0;
    // As GetImage, and also a share of the pixels' buffer that keeps them valid and unchanged
    // for as long as it is held: the next correction writes a new buffer instead. Null when the
    // platform cannot share (the caller copies the pixels then).
    virtual std::shared_ptr<const std::vector<uint8_t>> ShareImage(LMVImageTransfer* image,
                                                                   bool original, bool fullSize) {
        if (image) *image = LMVImageTransfer{};
        (void)original;
        (void)fullSize;
        return nullptr;
    }
    // Why the last LoadImageFromPath failed, naming the file; empty after a successful load.
    virtual std::string GetLoadError() { return std::string(); }
    // Why the last correction of the preview (fullSize false) or of the full-size picture
    // (true: ApplyCorrection with needFull, ApplyCorrectionFullAsync, ProcessImageFromPath)
    // failed, naming the stage and the library's reason; empty after one that worked.
    virtual std::string GetCorrectionError(bool fullSize) {
        (void)fullSize;
        return std::string();
    }

    // Corrections.
    virtual int ApplyCorrection(LMVParamsStack* stack, LMVDetector* detector, bool needFull) = 0;
    virtual int ApplyCorrectionFullAsync(LMVParamsStack* stack,
                                         LMVPlatformProgressCallback callback, void* user,
                                         LMVDetector* detector) = 0;
    // The stack the first preview correction of the picture being loaded will most likely run
    // with: what of it can be made during the pre-calculation is (the correction checks it).
    virtual void StartPreviewAhead(LMVParamsStack* stack) { (void)stack; }
    virtual int ApplyPhotoshopColorCorrection(bool full) = 0;
    virtual int CopyImageResizedForAI(LMVImageTransfer* image, bool original, int size,
                                      bool keepAspect) = 0;
    // CopyImageResizedForAI of a picture the caller describes (as GetImage describes it).
    virtual int CopyImageResizedForAIFrom(const LMVImageTransfer* source, LMVImageTransfer* image,
                                          int size, bool keepAspect) {
        (void)source;
        (void)image;
        (void)size;
        (void)keepAspect;
        return -1;
    }
    // Called by the next loads from the loading thread once the pictures are stored and before
    // the pre-calculation starts; GetImage answers at once when called from inside it. An empty
    // function removes it.
    virtual void SetPicturesStoredListener(std::function<void()> listener) { (void)listener; }
    // The next ProcessImageFromPath of the source's path takes its picture from the read; null
    // reads the file there.
    virtual void SetNextSource(std::shared_ptr<SourceRead> source) { (void)source; }
    // Whether the next loads hand their full-size picture, once let go, to a save of the same
    // file that follows (see SourceHandoff); on unless turned off.
    virtual void SetOffersDecodedPicture(bool offers) { (void)offers; }
    virtual int ProcessImageFromPath(
        const char* inputPath, const char* outputPath, LMVParamsStack* stack, bool doPrecalc,
        LMVSaveSettings* saveSettings, LMVCropSettings* crop, bool fixExifOrientation,
        const char* exifComment, LMVImageTransfer* watermark, LMVPlatformProgressCallback callback,
        void* user, int fileNumber, int filesTotal, void* rawLibrary, LMVRAWParams* rawParams,
        ILMVAIEngine* dynamicEngine, LMVDetector* detector) = 0;
    virtual int ProcessImageForPhotoshop(void* hostRecord, LMVParamsStack* stack, bool doPrecalc,
                                         int precalcSize, const char* fingerprint,
                                         ILMVAIEngine* dynamicEngine) = 0;
    virtual std::vector<std::string> GetListOfLuts() = 0;

    // Faces, histogram, thumbnails, masks and properties.
    virtual int GetFaceList(LMV_FACE** faces, int* count) = 0;
    virtual int GetFaceListFD(LMV_FACE_FD** faces, int* count) = 0;
    virtual int ReplaceFace(const LMV_FACE* face) = 0;
    virtual int AddFaces(const LMV_FACE* faces, int count) = 0;
    virtual int ResetFaces() = 0;
    // Drops one face of the face set; the others are analysed again.
    virtual int RemoveFace(uint32_t id) = 0;
    virtual int GetHistogram(LMV_HISTOGRAM* histogram, LMVCropSettings* crop, bool original,
                             int smoothing) = 0;
    virtual int GetImageProperties(bool* rawInfo, std::string* cameraModel, std::string* lensModel,
                                   int* fullWidth, int* fullHeight, int* iso, float* aperture,
                                   float* focalLength, float* exposureCompensation,
                                   float* shutterSpeed) = 0;
    virtual int CreateThumbnail(const char* path, int size, LMVImageTransfer* thumbnail,
                                int* exifOrientation, void* rawLibrary) = 0;
    virtual int CreateMask(LMVImageTransfer* imageA, LMVImageTransfer* imageB,
                           LMVParamsStack* stack, int layerA, int layerB, float aspect,
                           int maskResolution, int flag) = 0;
    virtual int ReleaseThumbnail(LMVImageTransfer* image) = 0;
    virtual int GetFinishingLut(LMV_HISTOGRAM* histogram, LMVParams* params, int a, int b, int c,
                                int d) = 0;
    virtual int GetImageFingerprint(std::string* fingerprint) = 0;

    // Modes and services.
    virtual int toLowRes() = 0;
    virtual void setSingleThreaded(bool singleThreaded) = 0;
    virtual void setProcessingDelegate(void* delegate) = 0;
    virtual void* processingDelegate() = 0;
    virtual int GetAutoSkintoneParameters(int skintoneClass, int* lutStrength,
                                          int* exposureStrength) = 0;
    virtual void setCustomMask(LMVImageTransfer first, LMVImageTransfer second) = 0;
    virtual void setDetectionFacemesh(int faceCount, float* landmarks, float* blendShapes,
                                      int* skinTypes) = 0;
    virtual void setAIEngines(ILMVAIEngine* aicolor, ILMVAIEngine* fdFront, ILMVAIEngine* fdBack,
                              ILMVAIEngine* faceMesh, ILMVAIEngine* faceShape,
                              ILMVAIEngine* skinSegmentation) = 0;
    virtual void Release() = 0;

protected:
    ~ILMVPlatform() = default;
};

#endif
