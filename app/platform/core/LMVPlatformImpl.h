// The platform of one photograph: opens the correction library and the red-eye library by
// absolute path from the program's library directory, binds the library's entry points, owns
// the library engine and the loaded-image object, and answers the platform interface.
#ifndef KESTRUM_LMVPLATFORMIMPL_H
#define KESTRUM_LMVPLATFORMIMPL_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DetectionData.h"
#include "ILMVPlatform.h"
#include "LMVLibraryEntries.h"
#include "LibraryFunctions.h"

// Only declared here, while m_mac is a std::unique_ptr to it. That pointer needs the complete type
// where it is destroyed, so the constructor and destructor must be defined in a source file that
// includes LMVPlatformMac.h, not inline in this header.
class LMVPlatformMac;
class LMVPlatformImpl;
class ParametersLMStack;
class PrecalcParams;
class ILMVProcessingDelegate;

// The libraries a pre-calculation borrows, with the way back to their platform.
struct LMVPlatformLibrariesOf : LMVPlatformLibraries {
    // A plain back pointer that owns nothing. The struct is itself a member of the platform, so a
    // holder of this pointer must be done with it before the platform ends.
    LMVPlatformImpl* owner = nullptr;
};

// The names the platform binds, in lookup order.
extern const char* const kLMVBindingNames[24];

// File names of the correction library in the library directory.
const char* lmvLibraryFileName(bool avx);

// Set up in two steps: the constructor takes no settings, and create or createCopy brings the
// directories, sizes and modes. The destructor is private, so an instance cannot live on the stack
// or be deleted by its users.
class LMVPlatformImpl final : public ILMVPlatform {
public:
    LMVPlatformImpl();

    // Creation and copying (the exported entries call these).
    void create(const char* productId, const char* binDir, const char* workDir, const char* lutDir,
                bool lowResOnly, int precalcMode);
    // Takes its two reductions as separate flags, where create packs them into precalcMode. In
    // LMVPlatformMac bit 1 of that mode asks for the reduced pre-calculation, bit 2 for none at
    // all and bit 4 for a preview alone.
    void createCopy(LMVPlatformImpl* source, int previewSize, bool lowResOnly, bool lowResPrecalc);

    // Opens both libraries from the bin directory and binds the entries. False (and the
    // platform unusable) when the directory is empty or relative, or either library is missing.
    bool LoadDynamicLibs();

    // ILMVPlatform.
    int LoadImageFromPath(const char* path, LMVParamsStack* stack, int previewSize,
                          float* originalScaling, void* rawLibrary, LMVRAWParams* rawParams,
                          ILMVAIEngine* dynamicEngine) override;
    int LoadImageFromPhotoshop(void* hostRecord, LMVParamsStack* stack, int previewSize,
                               float* originalScaling, bool convertTo8Bits,
                               const char* detectionFingerprint,
                               ILMVAIEngine* dynamicEngine) override;
    int GetImage(LMVImageTransfer* image, bool original, bool fullSize) override;
    // The returned pointer shares ownership of the pixels, so they stay in memory for as long as
    // the caller holds it. The pointers that GetImage writes into its transfer carry no such hold.
    std::shared_ptr<const std::vector<uint8_t>> ShareImage(LMVImageTransfer* image, bool original,
                                                           bool fullSize) override;
    int ApplyCorrection(LMVParamsStack* stack, LMVDetector* detector, bool needFull) override;
    void StartPreviewAhead(LMVParamsStack* stack) override;
    int ApplyCorrectionFullAsync(LMVParamsStack* stack, LMVPlatformProgressCallback callback,
                                 void* user, LMVDetector* detector) override;
    int ApplyPhotoshopColorCorrection(bool full) override;
    int CopyImageResizedForAI(LMVImageTransfer* image, bool original, int size,
                              bool keepAspect) override;
    int CopyImageResizedForAIFrom(const LMVImageTransfer* source, LMVImageTransfer* image, int size,
                                  bool keepAspect) override;
    void SetPicturesStoredListener(std::function<void()> listener) override;
    void SetNextSource(std::shared_ptr<SourceRead> source) override;
    void SetOffersDecodedPicture(bool offers) override;
    int ProcessImageFromPath(const char* inputPath, const char* outputPath, LMVParamsStack* stack,
                             bool doPrecalc, LMVSaveSettings* saveSettings, LMVCropSettings* crop,
                             bool fixExifOrientation, const char* exifComment,
                             LMVImageTransfer* watermark, LMVPlatformProgressCallback callback,
                             void* user, int fileNumber, int filesTotal, void* rawLibrary,
                             LMVRAWParams* rawParams, ILMVAIEngine* dynamicEngine,
                             LMVDetector* detector) override;
    int ProcessImageForPhotoshop(void* hostRecord, LMVParamsStack* stack, bool doPrecalc,
                                 int precalcSize, const char* fingerprint,
                                 ILMVAIEngine* dynamicEngine) override;
    std::vector<std::string> GetListOfLuts() override;

    int GetFaceList(LMV_FACE** faces, int* count) override;
    int GetFaceListFD(LMV_FACE_FD** faces, int* count) override;
    int ReplaceFace(const LMV_FACE* face) override;
    int AddFaces(const LMV_FACE* faces, int count) override;
    int ResetFaces() override;
    int RemoveFace(uint32_t id) override;
    int GetHistogram(LMV_HISTOGRAM* histogram, LMVCropSettings* crop, bool original,
                     int smoothing) override;
    int GetImageProperties(bool* rawInfo, std::string* cameraModel, std::string* lensModel,
                           int* fullWidth, int* fullHeight, int* iso, float* aperture,
                           float* focalLength, float* exposureCompensation,
                           float* shutterSpeed) override;
    int CreateThumbnail(const char* path, int size, LMVImageTransfer* thumbnail,
                        int* exifOrientation, void* rawLibrary) override;
    int CreateMask(LMVImageTransfer* imageA, LMVImageTransfer* imageB, LMVParamsStack* stack,
                   int layerA, int layerB, float aspect, int maskResolution, int flag) override;
    int ReleaseThumbnail(LMVImageTransfer* image) override;
    int GetFinishingLut(LMV_HISTOGRAM* histogram, LMVParams* params, int a, int b, int c,
                        int d) override;
    int GetImageFingerprint(std::string* fingerprint) override;
    std::string GetLoadError() override;
    std::string GetCorrectionError(bool fullSize) override;

    int toLowRes() override;
    void setSingleThreaded(bool singleThreaded) override;
    void setProcessingDelegate(void* delegate) override;
    void* processingDelegate() override;
    int GetAutoSkintoneParameters(int skintoneClass, int* lutStrength,
                                  int* exposureStrength) override;
    // The transfers arrive by value, which copies their data pointers and not the pixels behind
    // them.
    void setCustomMask(LMVImageTransfer first, LMVImageTransfer second) override;
    void setDetectionFacemesh(int faceCount, float* landmarks, float* blendShapes,
                              int* skinTypes) override;
    void setAIEngines(ILMVAIEngine* aicolor, ILMVAIEngine* fdFront, ILMVAIEngine* fdBack,
                      ILMVAIEngine* faceMesh, ILMVAIEngine* faceShape,
                      ILMVAIEngine* skinSegmentation) override;
    void Release() override;

    // Accessors of the loaded-image object and the pipeline.
    std::string binDir() const { return m_binDir; }
    std::string workDir() const { return m_workDir; }
    std::string lutDir() const { return m_lutDir; }
    std::string productID() const { return m_productId; }
    // Returned by value like the directories above, so the caller's string does not change when
    // another picture is loaded. loadError below returns a reference, which must not be kept
    // longer than the platform.
    std::string sourceFilePath() const { return m_sourceFilePath; }
    void* filterRecord() const { return m_filterRecord; }
    bool getUsePSMM() const { return m_usePSMM; }
    // Keeps two copies of the switch in step: the platform's own and the one in the struct lent to
    // a pre-calculation. Assigning m_usePSMM alone would leave the borrower with the old value.
    void setUsePSMM(bool use) {
        m_usePSMM = use;
        m_libraries.usePSMM = use;
    }
    bool isLowRes() const { return m_lowResOnly; }
    bool isLowResPrecalc() const { return m_lowResPrecalc; }
    bool isUsable() const { return !m_unusable; }
    // Why the platform is unusable: the library missing and the folder it was looked for in.
    const std::string& loadError() const { return m_loadError; }
    LMVENGINE* getLMV_Engine() const { return m_entries.engine; }
    ILMVAIEngine* getAiengineSkinsegm() const { return m_skinSegmentation; }
    // An entry in this table can be null, so test it before the call, as the skin tone lookup in
    // the LMVPlatformMac constructor does.
    const LMVLibraryEntries& entries() const { return m_entries; }
    // Points into the platform itself: the caller must not free it, nor use it after the platform
    // is gone.
    LMVPlatformLibrariesOf* libraries() { return &m_libraries; }
    const RedEyeLibrary& redEye() const { return m_libraries.redEye; }
    DetectionData* detectionData() const { return m_detectionData.get(); }
    // Lent, not handed over; null as long as m_mac is empty.
    LMVPlatformMac* loadedImage() const { return m_mac.get(); }
    // The first stored custom mask of exactly this size; false when none matches.
    bool getCustomMask(LMVImageTransfer* transfer, int width, int height);
    // Buffers handed out by CreateThumbnail and CreateMask; removing frees the buffer.
    void addRemoveThumbnail(LMVImageTransfer* transfer, bool add);
    void removeAllThumbnails();

private:
    // Private, so that only the class itself can end an instance; users of the interface have
    // Release.
    ~LMVPlatformImpl();
    void construct();
    void makeLoadedImage(int precalcMode);
    void freeCustomMasks();

    // Declared before m_mac, and members are destroyed in reverse order, so the table still exists
    // while the loaded image is torn down. The image reads entries through its platform pointer.
    LMVLibraryEntries m_entries;
    std::unique_ptr<LMVPlatformMac> m_mac;
    LMVPlatformLibrariesOf m_libraries;
    std::vector<LMVImageTransfer*> m_thumbnails;
    std::mutex m_thumbnailLock;
    std::string m_binDir, m_workDir, m_lutDir, m_productId, m_sourceFilePath;
    void* m_filterRecord = nullptr;
    std::mutex m_reloadLock;
    // Shared ownership lets the source outlive the caller that passed it to SetNextSource.
    std::shared_ptr<SourceRead> m_nextSource;  // under m_reloadLock
    // Starts true, so isUsable answers false until something has cleared it; a platform whose
    // set-up stopped early therefore counts as unusable without further marking.
    bool m_unusable = true;
    std::string m_loadError;
    bool m_lowResOnly = false;
    bool m_lowResPrecalc = false;
    void* m_library = nullptr;
    // Change it through setUsePSMM, which also updates the copy in m_libraries.
    bool m_usePSMM = true;
    LMVImageTransfer m_customMasks[2];
    std::unique_ptr<DetectionData> m_detectionData;
    // The one engine of the six given to setAIEngines that has a field of its own here. It is a
    // raw pointer, so the class does not delete it by itself, and it is null until it has been
    // set.
    ILMVAIEngine* m_skinSegmentation = nullptr;
};

extern "C" {
// C linkage keeps the exported name unmangled, so it can be looked up as written. It also rules
// out overloading, which is why the copying entry has a name of its own.
__attribute__((visibility("default"))) ILMVPlatform* LmvPlatformCreate(
    const char* productId, const char* binDir, const char* workDir, const char* lutDir,
    bool lowResOnly, int precalcMode);
// The source comes as the interface, while createCopy works on an LMVPlatformImpl, so it has to be
// a platform of this class and not some other implementation.
__attribute__((visibility("default"))) ILMVPlatform* LmvPlatformCreateCopy(ILMVPlatform* source,
                                                                           int previewSize,
                                                                           bool lowResOnly,
                                                                           bool lowResPrecalc);
}

#endif
