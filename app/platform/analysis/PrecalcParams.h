// What the platform learns about one image before correcting it: the library's analysis and
// verdicts, clip-art descriptors, face-aware exposure faces, red-eye regions, the face kit's
// faces and analysis, the dynamic-range model's tables and the image fingerprint.
#ifndef KESTRUM_PRECALCPARAMS_H
#define KESTRUM_PRECALCPARAMS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ILMVAIEngine.h"
#include "LMVPlatformTypes.h"
#include "LibraryFunctions.h"
#include "RedEye.h"
#include "sfb_kit.h"

enum {
    PRECALC_OK = 0,
    PRECALC_FAILED = -1,     // image too small or analysis failed
    PRECALC_REFUSED_5 = -9,  // core analysis refused the image (status 5)
    PRECALC_REFUSED_7 = -10  // core analysis refused the image (status 7)
};

// Features asked of the library's analysis.
enum : unsigned {
    PRECALC_FEATURES = 0x1081u,  // core analysis, clip-art check, AI colour
    PRECALC_FEATURE_NOISE = 0x2u,
    PRECALC_FEATURE_EXTREME_ASPECT = 0x20u,
    PRECALC_FEATURE_NO_EXPOSURE_FACES = 0x20u
};

constexpr int kCartoonDescriptorCount = 90;
constexpr int kDynamicValues = 54;
constexpr size_t kDynamicCurvesBytes = 54 * sizeof(int32_t);           // 216
constexpr size_t kDynamicLocalBytes = 16 * 16 * 54 * sizeof(int32_t);  // 55296
constexpr size_t kDynamicExtraBytes = 1024;

// New value k = old value table[k].
void deshuffle(const int32_t* in, int32_t* out);

class PrecalcParams {
public:
    explicit PrecalcParams(LMVPlatformLibraries* platform);
    ~PrecalcParams();
    PrecalcParams(const PrecalcParams&) = delete;
    PrecalcParams& operator=(const PrecalcParams&) = delete;

    int precalculateParams(LMVImageTransfer* analysis, LMVImageTransfer* preview,
                           LMVImageTransfer* third, int iso, const std::string& cameraModel,
                           bool flashNotFired, void* filterRecord, bool doLM, bool doNoise,
                           bool doRedEye, bool doSFB, bool doFD, bool convertTo16, bool isBGR,
                           int extraMode, SFB_FACE* faces, int faceCount,
                           const std::string& fingerprint, ILMVAIEngine* dynamicEngine);

    void calcImageFingerprint(const LMVImageTransfer& image);
    bool compareToImageFingerprint(const std::string& other) const;
    std::string imageFingerprint() const { return m_fingerprint; }

    void precalcDynamic(const LMVImageTransfer& image, bool isBGR);
    void freeDynamic();

    bool noiseDetected(int level) const;
    bool noiseDetectedForPreset(int preset) const;
    bool tintDetected(int kind) const;

    LMVPROFILE* getLMVProfile() const { return m_profile; }
    // The library's analyses run on pictures with these very pixels (format and size included)
    // while an analysis of them is kept: an analysis asked again of the same pixels with the
    // same features takes the kept result.
    static int libraryAnalysesOf(const LMVImageTransfer& image);
    int getPrecalcNoiseWidth() const { return m_precalcNoiseWidth; }
    bool redeyeDetected() const { return m_redEyeDetected; }
    bool IsRedEyeEnabled() const { return m_redEyeEnabled; }
    bool IsNoiseEnabled() const { return m_noiseEnabled; }
    bool IsSFBEnabled() const { return m_sfbEnabled; }
    bool IsFDEnabled() const { return m_fdEnabled; }
    // Off: the library analysis leaves out face-aware exposure (no face search, no face list),
    // for an analysis whose faces nothing reads. On by default.
    void setExposureFaces(bool on) { m_exposureFaces = on; }
    // On: no run reads the noise measurement (nor the noise verdicts), so an analysis of the
    // same pixels that measured the noise serves one asked without it. Off by default.
    void setNoiseUnread(bool on) { m_noiseUnread = on; }
    // Whether a save's own pre-calculation leaves out the faces that none of its runs reads
    // (on; off searches them all, as a comparison).
    static void setSpareUnreadFaces(bool on);
    static bool sparesUnreadFaces();
    RE_LIST* getReList(int /*width*/) { return &m_reList; }
    void* getFilterRecord() const;
    void getCartoonDetection(float* descriptors, float* threshold, float* value, int* version,
                             bool* detected, bool* monolith) const;
    void destroyFullYUV();

    // Kit state (see FaceKit.h).
    SFB_ENGINE* m_sfbEngine = nullptr;
    SFB_FACE* m_sfbFaces = nullptr;
    int32_t m_sfbFaceCount = 0;
    uint8_t* m_sfbFaceResults = nullptr;
    int32_t m_sfbAnalysisDim = 0;
    // Face-aware exposure faces.
    LMV_FACE_FD* m_fdFaces = nullptr;
    int32_t m_fdFaceCount = 0;
    LMVPlatformLibraries* m_platform;
    int32_t m_iso = -1;
    std::string m_cameraModel;
    std::mutex m_sfbMutex;
    GT_IMAGE* m_yuvImage = nullptr;
    uint8_t* m_yuvBuffer = nullptr;
    int32_t m_analysisWidth = 0;
    int32_t m_analysisHeight = 0;
    int32_t* m_dynamicCurves = nullptr;
    int32_t* m_dynamicLocal = nullptr;
    uint8_t* m_dynamicExtra = nullptr;
    bool m_flashNotFired = false;
    void* m_filterRecord = nullptr;
    LMVPROFILE* m_profile = nullptr;  // the one m_profileShare holds
    std::shared_ptr<LMVPROFILE> m_profileShare;
    int32_t m_precalcNoiseWidth = 0;
    bool m_noiseDetected[2] = {false, false};
    RE_LIST m_reList;
    RE_LIST m_reListPreview;
    bool m_reListsMade = false;
    bool m_redEyeDetected = false;
    int32_t m_redEyeWidth = 0;
    bool m_redEyeEnabled = false;
    bool m_noiseEnabled = false;
    bool m_sfbEnabled = false;
    bool m_fdEnabled = false;
    bool m_exposureFaces = true;
    bool m_noiseUnread = false;
    std::string m_fingerprint;
    float* m_cartoonDescriptors = nullptr;
    float m_cartoonThreshold = 0;
    float m_cartoonValue = 0;
    int32_t m_cartoonVersion = 0;
    int32_t m_monolith = 0;
    ILMVAIEngine* m_aiEngineDynamic = nullptr;
    void* m_retouchProfile = nullptr;

    // Told by precalculateParams, on the threads of those steps, when the dynamic-range tables
    // are made (at once without a dynamic-range model) and when the library's analysis has ended
    // (and whether it succeeded: a failed one takes the tables back when the steps beside it are
    // done).
    std::function<void(PrecalcParams*)> afterDynamic;
    std::function<void(bool succeeded)> analysisEnded;

    // Whether the steps that do not need the library's analysis run beside it (the default) or
    // after it, the platform's detections beside the pre-calculation, and a correction's fresh
    // analysis beside its noise removal; tests compare both.
    static void setStepsSideBySide(bool on);
    static bool stepsSideBySide();

private:
    void releaseProfile();
    void releaseFaceLists();
    void calcLibrary(const LMVImageTransfer& analysis, bool doNoise, bool extremeAspect, bool isBGR,
                     int extraMode, int* result);
    void detectRedEyes(LMVImageTransfer* analysis, LMVImageTransfer* preview, bool isBGR);
    // Takes back what the steps run beside a failed analysis found.
    void dropBesideResults(bool redEye, bool face, bool dynamic);
};

#endif
