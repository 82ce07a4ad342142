/*
 * Runs the measurements a photograph needs before correction and keeps their results for the
 * getters: the library's analysis, red-eye detection, face analysis and the dynamic-range tables.
 * precalculateParams clears the old results of the steps asked for, then runs those steps on
 * threads beside calcLibrary where it can, and otherwise one after another. Library profiles are
 * shared between instances through one process-wide list of weak references, so a request for the
 * same picture can take a profile that another instance still holds. When the library's analysis
 * fails, its code becomes the result of the whole call.
 */
#include "PrecalcParams.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <vector>

#include "AIEngineObjects.h"
#include "FaceKit.h"
#include "PixelFormats.h"
#include "PlatformNumeric.h"
#include "StageTimes.h"
#include "engine/face_rect.h"
#include "lmvretouch.h"

namespace {

// Entry k is the input slot that output slot k is read from.
const int kDeshuffle[kDynamicValues] = {43, 17, 39, 12, 27, 41, 31, 52, 38, 44, 34, 25, 16, 3,
                                        23, 28, 53, 14, 42, 6,  5,  50, 51, 1,  32, 7,  22, 46,
                                        26, 13, 19, 45, 33, 10, 47, 37, 35, 24, 0,  20, 29, 8,
                                        4,  21, 15, 9,  48, 49, 36, 2,  40, 18, 30, 11};

const char kEmptyFingerprint[] = "00000000000000000000000000000000";

constexpr unsigned kRedEyeDetectFlags = 0x7000000u;

// Bytes from one pixel to the next.
int bytesPerPixelOf(const LMVImageTransfer& image) {
    // With format 1 a sample takes two bytes, so a stated 3 or 4 is read as a channel count and
    // doubled. Any other unusable value is settled by the stride: at width 100 a stride of 800
    // gives 8 bytes, one of 640 gives 6.
    const int bpp = image.bytesPerPixel;
    if (image.format == 1) {
        if (bpp == 6 || bpp == 8) return bpp;
        if (bpp == 3 || bpp == 4) return 2 * bpp;
        return image.stride >= 8LL * image.width ? 8 : 6;
    }
    if (bpp == 3 || bpp == 4) return bpp;
    return image.stride >= 4LL * image.width ? 4 : 3;
}

// Takes exactly the 32 characters that calcImageFingerprint writes. The pattern may be padded with
// blanks on the left, which sscanf skips without counting them in the field width. On false the
// outputs may be partly written.
bool parseFingerprint(const std::string& text, unsigned* w, unsigned* h,
                      unsigned long long* pattern) {
    if (text.size() != 32) return false;
    return std::sscanf(text.c_str(), "%8x%8x%16llx", w, h, pattern) == 3;
}

// The record borrows the picture's pixels, so it is valid only as long as the picture's buffer.
void fillReImage(RE_IMAGE* r, const LMVImageTransfer& image, bool isBGR) {
    std::memset(r, 0, sizeof(*r));
    r->size = sizeof(RE_IMAGE);
    r->width = image.width;
    r->height = image.height;
    r->format = getReFmt(image, isBGR);
    r->stride = image.stride;
    r->pixels = image.data[0];
}

// An empty list is a ring of one: the head points at itself. It holds its own address, so a head
// must not be copied or moved once initialised.
void initList(RE_LIST* list) {
    list->next = list->prev = list;
}

}  // namespace

// in and out must be separate buffers: the slots are read out of order, so working in place would
// read values already overwritten.
void deshuffle(const int32_t* in, int32_t* out) {
    for (int k = 0; k < kDynamicValues; ++k) out[k] = in[kDeshuffle[k]];
}

PrecalcParams::PrecalcParams(LMVPlatformLibraries* platform)
    : m_platform(platform), m_fingerprint(kEmptyFingerprint) {
    initList(&m_reList);
    initList(&m_reListPreview);
}

// The red-eye lists are emptied only if a detection has built them, because only then is the
// red-eye library known to be there. The platform itself is borrowed and stays.
PrecalcParams::~PrecalcParams() {
    releaseProfile();
    if (m_reListsMade && m_platform) {
        m_platform->redEye.fnReListEmpty(&m_reList);
        m_platform->redEye.fnReListEmpty(&m_reListPreview);
    }
    // The kit state goes whether or not face analysis was ever switched on.
    const bool enabled = m_sfbEnabled;
    m_sfbEnabled = true;
    SFB_Free(this);
    m_sfbEnabled = enabled;
    releaseFaceLists();
    std::free(m_cartoonDescriptors);
    freeDynamic();
    lmvretouch_destroyProfile(m_retouchProfile);
}

// m_profile is a plain view of what m_profileShare owns, so both are cleared together. The
// library's own release runs only when the last instance sharing the profile lets go.
void PrecalcParams::releaseProfile() {
    m_profileShare.reset();
    m_profile = nullptr;
}

namespace {

// What an analysis of the library depends on: the pixels (by a 128-bit digest), their layout,
// the features asked, the photograph's ISO and camera, the extra mode and the library itself.
struct AnalysisKey {
    uint64_t digest[2] = {0, 0};
    int width = 0, height = 0, format = 0, bytesPerPixel = 0;
    bool hasAlpha = false, isBGR = false;
    unsigned features = 0;
    int iso = -1;
    std::string camera;
    int extraMode = 0;
    const void* library = nullptr;

    // Equal digests stand for equal pixels; the pixels themselves are not compared. Layout and
    // channel order count too, since the same bytes read as BGR are another picture.
    bool samePixels(const AnalysisKey& o) const {
        return digest[0] == o.digest[0] && digest[1] == o.digest[1] && width == o.width &&
               height == o.height && format == o.format && bytesPerPixel == o.bytesPerPixel &&
               hasAlpha == o.hasAlpha && isBGR == o.isBGR;
    }
    bool noiseUnread = false;  // the asking caller reads no noise measurement

    // An analysis with face-aware exposure serves one asked without it (leaving it out only
    // spares the faces' part of the core analysis to a caller that does not read it), and one
    // with the noise measurement serves one asked without it whose caller reads none.
    bool serves(const AnalysisKey& asked) const {
        // The relaxation goes one way. A kept analysis made without exposure faces does not serve
        // a caller who wants them, because the flag is then in have and not in want. Everything
        // else has to be equal.
        unsigned have = features, want = asked.features;
        if (want & LMV_CALC_NO_FAE) have |= LMV_CALC_NO_FAE;
        if (asked.noiseUnread && !(want & LMV_CALC_NOISE)) have &= ~unsigned(LMV_CALC_NOISE);
        return samePixels(asked) && have == want && iso == asked.iso && camera == asked.camera &&
               extraMode == asked.extraMode && library == asked.library;
    }
};

// Digest of the rows' pixel bytes (the padding after each row left out): two lanes of 64 bits
// mixed by multiplication, eight bytes at a time.
void digestPixels(const LMVImageTransfer& image, int bytesPerPixel, uint64_t out[2]) {
    // The two lanes start from different constants and mix differently, one by exclusive or and
    // one by addition, so that a collision in one is unlikely to be a collision in the other.
    uint64_t a = 0x9E3779B97F4A7C15ull, b = 0xC2B2AE3D27D4EB4Full;
    const size_t rowBytes = size_t(image.width) * size_t(bytesPerPixel);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.data[0] + size_t(y) * size_t(image.stride);
        size_t i = 0;
        for (; i + 8 <= rowBytes; i += 8) {
            uint64_t v;
            std::memcpy(&v, row + i, 8);
            a = (a ^ v) * 0xFF51AFD7ED558CCDull;
            a ^= a >> 29;
            b = (b + v) * 0xC4CEB9FE1A85EC53ull;
            b ^= b >> 31;
        }
        // The count of leftover bytes is placed in the top byte, which the copy of at most seven
        // bytes leaves alone on a little-endian machine. A row of 9 bytes gives one full word and
        // a tail holding the last byte and the count 1, so a short tail differs from one filled up
        // with zeros.
        uint64_t tail = uint64_t(rowBytes - i) << 56;
        if (i < rowBytes) std::memcpy(&tail, row + i, rowBytes - i);
        a = (a ^ tail ^ uint64_t(y)) * 0xFF51AFD7ED558CCDull;
        b = (b + tail + uint64_t(y)) * 0xC4CEB9FE1A85EC53ull;
    }
    out[0] = a ^ (a >> 33);
    out[1] = b ^ (b >> 33);
}

// Pixels of one interleaved buffer, the only layout whose analysis is kept.
bool interleaved(const LMVImageTransfer& image, int bytesPerPixel) {
    // Checked before digestPixels runs, which reads width times bytesPerPixel bytes from each row
    // and relies on the stride covering them.
    if (!image.data[0] || image.width < 1 || image.height < 1) return false;
    const uint8_t* base = image.data[0];
    const int sample = image.format == 1 ? 2 : 1;
    if (image.stride < image.width * bytesPerPixel) return false;
    // The second and third channel pointers must fall inside the first pixel and on a sample
    // boundary. With 8-bit RGB the offsets 0, 1 and 2 pass, with 16-bit RGB 0, 2 and 4; separate
    // planes fail.
    for (int k = 1; k < 3; ++k)
        if (image.data[k] &&
            (image.data[k] < base || image.data[k] - base >= std::ptrdiff_t(bytesPerPixel) ||
             (image.data[k] - base) % sample != 0))
            return false;
    return true;
}

// The key of the picture alone (its pixels and layout), or false for a layout whose analysis is
// not kept.
bool pictureKey(const LMVImageTransfer& image, AnalysisKey& key) {
    const int bpp = bytesPerPixelOf(image);
    if (!interleaved(image, bpp)) return false;
    digestPixels(image, bpp, key.digest);
    key.width = image.width;
    key.height = image.height;
    key.format = image.format;
    key.bytesPerPixel = bpp;
    key.hasAlpha = image.hasAlpha;
    key.isBGR = image.isBGR;
    return true;
}

// The analyses kept while a pre-calculation holds them, and how many ran per picture.
struct KeptAnalyses {
    struct Entry {
        AnalysisKey key;
        // Weak on purpose of ownership: the list does not keep a profile alive, and an entry is
        // dead as soon as the last instance holding the profile releases it.
        std::weak_ptr<LMVPROFILE> profile;
        int runs = 0;  // of any features on these pixels
    };
    std::mutex mutex;
    std::vector<Entry> entries;

    // The caller must hold the mutex. Profiles may still expire right after this, since their
    // holders release them without taking it.
    void prune() {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const Entry& e) { return e.profile.expired(); }),
                      entries.end());
    }
};

// A function-local static is built on first use, and that is thread-safe, so all instances in the
// process share one list.
KeptAnalyses& keptAnalyses() {
    static KeptAnalyses kept;
    return kept;
}

}  // namespace

// Returns 0 for a layout that is not kept and also once no instance holds a profile of the
// picture, because the run counts are dropped with the entries. The digest is taken before the
// lock, so hashing a large picture holds up nobody.
int PrecalcParams::libraryAnalysesOf(const LMVImageTransfer& image) {
    AnalysisKey key;
    if (!pictureKey(image, key)) return 0;
    KeptAnalyses& kept = keptAnalyses();
    std::lock_guard<std::mutex> lock(kept.mutex);
    kept.prune();
    int runs = 0;
    for (const KeptAnalyses::Entry& e : kept.entries)
        if (e.key.samePixels(key)) runs = std::max(runs, e.runs);
    return runs;
}

void PrecalcParams::releaseFaceLists() {
    std::free(m_fdFaces);
    m_fdFaces = nullptr;
    m_fdFaceCount = 0;
}

int PrecalcParams::precalculateParams(LMVImageTransfer* analysis, LMVImageTransfer* preview,
                                      LMVImageTransfer* third, int iso,
                                      const std::string& cameraModel, bool flashNotFired,
                                      void* filterRecord, bool doLM, bool doNoise, bool doRedEye,
                                      bool doSFB, bool doFD, bool /*convertTo16*/, bool isBGR,
                                      int extraMode, SFB_FACE* facesGiven, int faceCount,
                                      const std::string& fingerprint, ILMVAIEngine* dynamicEngine) {
    // Nothing has been changed yet at this point, so a refused picture leaves the results of an
    // earlier call as they were.
    if (!analysis || !analysis->data[0] || analysis->width < 32 || analysis->height < 32)
        return PRECALC_FAILED;
    const int w = analysis->width, h = analysis->height;
    // These are integer divisions, so the ratio has to reach 21: 660 by 32 gives 20 and is still
    // normal, 672 by 32 gives 21 and is extreme. Extreme pictures skip red-eye and face analysis.
    const bool extreme = w / h > 20 || h / w > 20;
    // Without the red-eye library red-eye correction is off (the library logged it).
    const bool redEye = !extreme && doRedEye && m_platform && m_platform->redEye.available();
    const bool face = !extreme && doSFB;

    // The flags accumulate over calls: a later call that does not ask for a step leaves its flag
    // set.
    m_redEyeEnabled = m_redEyeEnabled || redEye;
    m_noiseEnabled = m_noiseEnabled || doNoise;
    m_sfbEnabled = m_sfbEnabled || face;
    m_fdEnabled = m_fdEnabled || doFD;
    m_iso = iso;
    m_cameraModel = cameraModel;
    m_flashNotFired = flashNotFired;
    m_filterRecord = filterRecord;
    m_analysisWidth = w;
    m_analysisHeight = h;

    calcImageFingerprint(*analysis);
    // Faces handed in with a filter record are trusted only if they belong to this picture, which
    // the fingerprint decides. Without a filter record they are taken as given.
    const bool fingerprintMatch = filterRecord ? compareToImageFingerprint(fingerprint) : true;

    releaseProfile();
    m_precalcNoiseWidth = w;
    // Only the results of steps asked for now are reset; those of the other steps survive from an
    // earlier call.
    if (doNoise) m_noiseDetected[0] = m_noiseDetected[1] = false;
    if (redEye) m_redEyeDetected = false;
    if (face) {
        {
            std::lock_guard<std::mutex> lock(m_sfbMutex);
            SFB_Free(this);
        }
        releaseFaceLists();
        lmvretouch_destroyProfile(m_retouchProfile);
        m_retouchProfile = nullptr;
    }

    // The library's analysis, the red-eye detection, the face analysis and the dynamic-range
    // model read the same pictures and write results of their own: the last three run beside
    // the analysis. Only a 16-bit BGR picture, which red-eye detection turns in place, keeps
    // them one after the other.
    const bool redEyeRuns = redEye && !m_flashNotFired;
    // Running side by side needs a library analysis to run beside and at least one other step.
    // Without the analysis the steps simply follow one another below.
    const bool alongside = stepsSideBySide() && !(isBGR && is16Bit(*analysis)) &&
                           (doLM || extraMode > 0) && (redEyeRuns || face || dynamicEngine);
    auto redEyes = [&] {
        StageTimes::Scope timing(StageTimes::RedEye);
        // Without a preview the analysis picture stands in for it, and detectRedEyes then sees the
        // same buffer twice.
        detectRedEyes(analysis, preview ? preview : analysis, isBGR);
    };
    auto faces = [&] {
        StageTimes::Scope timing(StageTimes::FaceKit);
        SFB_InitAnalyze(analysis, third, true, isBGR, m_fdEnabled, this,
                        fingerprintMatch ? facesGiven : nullptr, fingerprintMatch ? faceCount : 0);
        m_retouchProfile = lmvretouch_createProfile();
    };
    auto dynamic = [&] {
        m_aiEngineDynamic = dynamicEngine;
        {
            StageTimes::Scope timing(StageTimes::DynamicModel);
            precalcDynamic(*analysis, isBGR);
        }
        // Called even when the model produced no tables, and on the worker thread when the steps
        // run side by side, so the callback must not assume the calling thread.
        if (afterDynamic) afterDynamic(this);
    };
    bool ended = false;
    // The guard lets the listener hear the end once: after a successful analysis the second call
    // further down does nothing.
    auto endAnalysis = [&](bool succeeded) {
        if (!ended && analysisEnded) analysisEnded(succeeded);
        ended = true;
    };
    if (!dynamicEngine && afterDynamic) afterDynamic(this);  // no tables to wait for
    std::vector<std::future<void>> beside;
    if (alongside) {
        if (redEyeRuns) beside.push_back(std::async(std::launch::async, redEyes));
        if (face) beside.push_back(std::async(std::launch::async, faces));
        if (dynamicEngine) beside.push_back(std::async(std::launch::async, dynamic));
    }

    if (doLM || extraMode > 0) {
        int result = PRECALC_OK;
        calcLibrary(*analysis, doNoise, extreme, isBGR, extraMode, &result);
        // Reported before the waiting below, so the listener can go on while the other steps are
        // still running.
        endAnalysis(result == PRECALC_OK);
        // The threads write to members of this object and use locals of this call by reference.
        // They have to finish before results are dropped or the call returns.
        for (std::future<void>& f : beside) f.wait();
        if (result != PRECALC_OK) {
            // A failed analysis leaves no red-eye, face or dynamic results behind.
            if (alongside) dropBesideResults(redEyeRuns, face, dynamicEngine != nullptr);
            return result;
        }
    }
    if (alongside) return PRECALC_OK;

    endAnalysis(true);
    if (redEyeRuns) redEyes();
    if (face) faces();
    if (dynamicEngine) dynamic();
    return PRECALC_OK;
}

namespace {
// Process-wide switches, atomic because instances on different threads may read them while they
// are being set.
std::atomic<bool> g_sideBySide{true};
std::atomic<bool> g_spareUnreadFaces{true};
}  // namespace

void PrecalcParams::setSpareUnreadFaces(bool on) {
    g_spareUnreadFaces = on;
}

bool PrecalcParams::sparesUnreadFaces() {
    return g_spareUnreadFaces;
}

// precalculateParams reads the switch once, so a change takes effect with the next call and not in
// one under way.
void PrecalcParams::setStepsSideBySide(bool on) {
    g_sideBySide = on;
}

bool PrecalcParams::stepsSideBySide() {
    return g_sideBySide;
}

// Call this only after the side threads have finished. The arguments say which steps ran in this
// call, so results of steps that did not run are kept.
void PrecalcParams::dropBesideResults(bool redEye, bool face, bool dynamic) {
    if (redEye && m_reListsMade) {
        m_platform->redEye.fnReListEmpty(&m_reList);
        m_platform->redEye.fnReListEmpty(&m_reListPreview);
        // The heads are linked to themselves again after emptying, so that the lists can be walked
        // or emptied once more.
        initList(&m_reList);
        initList(&m_reListPreview);
        m_redEyeDetected = false;
        m_redEyeWidth = 0;
    }
    if (face) {
        {
            std::lock_guard<std::mutex> lock(m_sfbMutex);
            SFB_Free(this);
        }
        lmvretouch_destroyProfile(m_retouchProfile);
        m_retouchProfile = nullptr;
    }
    if (dynamic) {
        freeDynamic();
        m_aiEngineDynamic = nullptr;
    }
}

// Takes a kept profile or makes a new one, then reads noise, faces and cartoon values from it.
// result is written only on failure, so the caller sets it to success beforehand.
void PrecalcParams::calcLibrary(const LMVImageTransfer& analysis, bool doNoise, bool extremeAspect,
                                bool isBGR, int extraMode, int* result) {
    const LMVLibraryFunctions* lmv = m_platform ? &m_platform->lmv : nullptr;
    if (!lmv || !lmv->calc) {
        *result = PRECALC_FAILED;
        return;
    }
    // The channel order is passed on for 8-bit pictures only; a 16-bit one is described as if it
    // were not BGR.
    LMVIMAGE image = toLMVImage(analysis, getLMFmt(analysis, isBGR && !is16Bit(analysis)));
    unsigned features = PRECALC_FEATURES;
    if (doNoise) features |= PRECALC_FEATURE_NOISE;
    if (extremeAspect) features |= PRECALC_FEATURE_EXTREME_ASPECT;
    if (!m_exposureFaces) features |= PRECALC_FEATURE_NO_EXPOSURE_FACES;
    // A terminated, writable copy that lives until the library call has returned.
    std::vector<char> camera(m_cameraModel.begin(), m_cameraModel.end());
    camera.push_back('\0');
    LMVENGINE* engine = m_platform->engine;
    // An analysis of the same pixels with the same features that another pre-calculation
    // holds is the one this call would make: it is taken instead.
    AnalysisKey key;
    const bool keyed = pictureKey(analysis, key);
    if (keyed) {
        key.features = features;
        key.iso = m_iso;
        key.camera = m_cameraModel;
        key.extraMode = extraMode;
        // The address of the calc entry identifies the library, so a profile made by another
        // loaded library is not mistaken for one of this one.
        key.library = reinterpret_cast<const void*>(lmv->calc);
        key.noiseUnread = m_noiseUnread;
    }
    KeptAnalyses& kept = keptAnalyses();
    std::shared_ptr<LMVPROFILE> profile;
    // The lock is given back before the analysis starts, so a long calculation does not block
    // other pictures. Two calls that start together on the same picture may therefore each run
    // their own.
    if (keyed) {
        std::lock_guard<std::mutex> lock(kept.mutex);
        kept.prune();
        // Locking the weak reference may still fail after prune, if the last holder has just let
        // go; the search then goes on to the next entry.
        for (const KeptAnalyses::Entry& e : kept.entries)
            if (e.key.serves(key) && (profile = e.profile.lock())) break;
    }
    if (profile) StageTimes::mark("analysis taken");
    if (!profile) {
        StageTimes::Scope timing(StageTimes::Analysis);
        LMVPROFILE* made = lmv->calc(&image, nullptr, engine, features, m_iso, camera.data(),
                                     nullptr, nullptr, extraMode, engine);
        if (made) {
            // The release entry is copied into the deleter, because the profile may outlive the
            // instance that made it.
            const LMVReleaseProfileFn release = lmv->releaseProfile;
            profile.reset(made, [release](LMVPROFILE* p) {
                if (release) release(p);
            });
        }
        if (keyed) {
            std::lock_guard<std::mutex> lock(kept.mutex);
            // All entries of one picture carry the same count. The first analysis is stored with
            // 1; a second with other features finds 1, raises the old entry to 2 and is stored
            // with 2. A failed run also raises the count of existing entries.
            int runs = 0;
            for (const KeptAnalyses::Entry& e : kept.entries)
                if (e.key.samePixels(key)) runs = std::max(runs, e.runs);
            for (KeptAnalyses::Entry& e : kept.entries)
                if (e.key.samePixels(key)) e.runs = runs + 1;
            if (profile) kept.entries.push_back({key, profile, runs + 1});
        }
    }
    m_profileShare = profile;
    m_profile = profile.get();
    if (!m_profile) {
        *result = PRECALC_FAILED;
        return;
    }
    bool coreFailed = false;
    // Statuses 5 and 7 have return codes of their own and end at once. Any other core failure
    // still lets the noise result be read, as that feature may have succeeded, and fails
    // afterwards.
    if (m_profile->failedFeatures & LMV_FEATURE_CORE) {
        if (m_profile->coreStatus == 5) {
            *result = PRECALC_REFUSED_5;
            return;
        }
        if (m_profile->coreStatus == 7) {
            *result = PRECALC_REFUSED_7;
            return;
        }
        coreFailed = true;
    }
    if (!(m_profile->failedFeatures & LMV_FEATURE_NOISE) && doNoise && lmv->isNoiseDetected) {
        // Slot 0 holds the answer for argument 0 and slot 1 that for argument 4; the noise getters
        // choose between these two.
        m_noiseDetected[0] = lmv->isNoiseDetected(m_profile, 0) != 0;
        m_noiseDetected[1] = lmv->isNoiseDetected(m_profile, 4) != 0;
    }
    if (coreFailed) {
        *result = PRECALC_FAILED;
        return;
    }

    const int count = lmv->faeFaceCount ? lmv->faeFaceCount(m_profile) : 0;
    releaseFaceLists();
    if (count > 0 && lmv->enumFAEFaceRect) {
        m_fdFaces =
            static_cast<LMV_FACE_FD*>(std::calloc(static_cast<size_t>(count), sizeof(LMV_FACE_FD)));
        int n = 0;
        // The bound on n protects the buffer if the enumeration yields more faces than the count
        // announced. If it yields fewer, the count stored below is the number really written.
        for (LMVFaceRect* r = lmv->enumFAEFaceRect(m_profile, nullptr); r && m_fdFaces && n < count;
             r = lmv->enumFAEFaceRect(m_profile, r), ++n) {
            // Face rectangles are in the width the library analysed at. With a picture 1200 wide
            // analysed at 800 the scale is 1.5 and an x of 10 becomes 15. The width ratio also
            // serves for y and height.
            const double scale = r->analysisWidth > 0
                                     ? static_cast<double>(m_analysisWidth) / r->analysisWidth
                                     : 1.0;
            const LMVRect* rects[3] = {&r->faceRect, &r->leftEyeRect, &r->rightEyeRect};
            LMVRECT* out[3] = {&m_fdFaces[n].face, &m_fdFaces[n].firstFeature,
                               &m_fdFaces[n].secondFeature};
            for (int k = 0; k < 3; ++k) {
                out[k]->x = truncToInt(rects[k]->x * scale);
                out[k]->y = truncToInt(rects[k]->y * scale);
                out[k]->width = truncToInt(rects[k]->width * scale);
                out[k]->height = truncToInt(rects[k]->height * scale);
            }
            m_fdFaces[n].eyeFlag = r->eyeBlinkPercent >= 51;
            m_fdFaces[n].faceFlag = r->smilePercent >= 51;
        }
        m_fdFaceCount = m_fdFaces ? n : 0;
    }

    if (lmv->getCartoonDescriptors) {
        int n = 0;
        float threshold = 0, value = 0;
        int monolith = 0, version = 0;
        // The first call passes no buffer and asks for the count. Descriptors are fetched only
        // when it equals the fixed size, because getCartoonDetection copies exactly that many.
        lmv->getCartoonDescriptors(m_profile, nullptr, &n, &threshold, &value, &monolith, &version);
        if (n == kCartoonDescriptorCount) {
            std::free(m_cartoonDescriptors);
            m_cartoonDescriptors =
                static_cast<float*>(std::malloc(kCartoonDescriptorCount * sizeof(float)));
            if (m_cartoonDescriptors)
                lmv->getCartoonDescriptors(m_profile, m_cartoonDescriptors, &n, &m_cartoonThreshold,
                                           &m_cartoonValue, &m_monolith, &m_cartoonVersion);
        }
    }
}

// Detects twice on the smaller picture with the full one attached: first with the list size of the
// analysis picture into m_reList, then with that of the preview into m_reListPreview. The caller
// must have made sure that the red-eye library is available.
void PrecalcParams::detectRedEyes(LMVImageTransfer* analysis, LMVImageTransfer* preview,
                                  bool isBGR) {
    const RedEyeLibrary& lib = m_platform->redEye;
    RE_IMAGE full, small;
    fillReImage(&full, *analysis, isBGR);
    fillReImage(&small, *preview, isBGR);
    small.listWidth = analysis->width;
    small.listHeight = analysis->height;
    RE_EXTRA_INFO extra;
    std::memset(&extra, 0, sizeof(extra));
    extra.size = sizeof(RE_EXTRA_INFO);
    extra.other = &full;

    if (m_reListsMade) {
        lib.fnReListEmpty(&m_reList);
        lib.fnReListEmpty(&m_reListPreview);
    }
    initList(&m_reList);
    initList(&m_reListPreview);
    m_reListsMade = true;

    // When both records share one buffer it is swapped once; a second swap would turn the channels
    // back before detection.
    const bool separate = preview->data[0] != analysis->data[0];
    swapRBinBGRA16(*analysis, isBGR);
    if (separate) swapRBinBGRA16(*preview, isBGR);
    lib.fnReDetectAutoEx(&small, &extra, nullptr, nullptr, nullptr, kRedEyeDetectFlags, &m_reList);
    small.listWidth = preview->width;
    small.listHeight = preview->height;
    const unsigned status = lib.fnReDetectAutoEx(&small, &extra, nullptr, nullptr, nullptr,
                                                 kRedEyeDetectFlags, &m_reListPreview);
    m_redEyeWidth = preview->width;
    // Puts the caller's pixels back in their order. Until then nothing else may read them, which
    // is why such pictures are not analysed side by side.
    swapRBinBGRA16(*analysis, isBGR);
    if (separate) swapRBinBGRA16(*preview, isBGR);
    // Only the second detection's status counts. The flag is just raised here; precalculateParams
    // lowers it beforehand.
    if (status == 0) m_redEyeDetected = true;
}

// Describes the picture by its size and 64 bits, one for each point of an 8 by 8 grid. A picture
// of 900 by 450 is sampled every 100 columns and 50 rows, from 0 to 700 and from 0 to 350.
void PrecalcParams::calcImageFingerprint(const LMVImageTransfer& image) {
    const int w = image.width, h = image.height;
    const int stepX = w / 9, stepY = h / 9;
    unsigned long long pattern = 0;
    int previous = 0;
    const int bpp = bytesPerPixelOf(image);
    // Rows shorter than their pixels give no pattern rather than a read past them.
    if (h >= 9 && w >= 9 && image.data[0] && image.stride >= static_cast<long long>(w) * bpp) {
        for (int y = 0; y < 8 * stepY; y += stepY) {
            for (int x = 0; x < 8 * stepX; x += stepX) {
                const uint8_t* p = image.data[0] + static_cast<size_t>(y) * image.stride +
                                   static_cast<size_t>(x) * bpp;
                int brightness;
                if (image.format == 1) {
                    uint16_t s[3];
                    std::memcpy(s, p, sizeof(s));
                    // Brings 16-bit brightness to the 8-bit range: three samples of 65535 add up
                    // to 196605, which gives 255.
                    brightness = (s[0] + s[1] + s[2]) / 768;
                } else {
                    brightness = (p[0] + p[1] + p[2]) / 3;
                }
                pattern <<= 1;
                // A bit says whether the point is brighter than the one before it in reading
                // order, with the last point of a row leading into the next row. The very first
                // point is compared with 0.
                if (brightness > previous) pattern |= 1;
                previous = brightness;
            }
        }
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%08x%08x%16llx", static_cast<unsigned>(w),
                  static_cast<unsigned>(h), pattern);
    m_fingerprint = text;
}

// The sizes must be equal, but up to two of the 64 pattern bits may differ, which tolerates small
// changes in brightness.
bool PrecalcParams::compareToImageFingerprint(const std::string& other) const {
    unsigned w1, h1, w2, h2;
    unsigned long long p1, p2;
    if (!parseFingerprint(other, &w2, &h2, &p2) || !parseFingerprint(m_fingerprint, &w1, &h1, &p1))
        return false;
    return w1 == w2 && h1 == h2 && __builtin_popcountll(p1 ^ p2) <= 2;
}

void PrecalcParams::precalcDynamic(const LMVImageTransfer& image, bool isBGR) {
    if (!m_aiEngineDynamic || !image.data[0]) return;
    const bool is16 = is16Bit(image);
    const LMVIMAGE lmv = toLMVImage(image, getLMFmt(image, isBGR && !is16));
    const LMVAIInfo info = aiEngineInfo(m_aiEngineDynamic, 0);
    if (info.kind != LMV_AI_KIND_DYNAMIC) return;
    // The tables are allocated on first use and written again by later runs. If one allocation
    // fails all three are released, so there is no partial set.
    if (!m_dynamicCurves)
        m_dynamicCurves = static_cast<int32_t*>(std::calloc(1, kDynamicCurvesBytes));
    if (!m_dynamicLocal) m_dynamicLocal = static_cast<int32_t*>(std::calloc(1, kDynamicLocalBytes));
    if (!m_dynamicExtra) m_dynamicExtra = static_cast<uint8_t*>(std::calloc(1, kDynamicExtraBytes));
    if (!m_dynamicCurves || !m_dynamicLocal || !m_dynamicExtra) {
        freeDynamic();
        return;
    }
    LMVAIResult result{0, 0, 0, 0, 0, 0};
    const bool ran = runAIEngine(
        m_aiEngineDynamic, info, lmv, m_platform ? m_platform->lmv.resize : nullptr, is16, isBGR,
        hasAlpha(image), m_dynamicCurves, m_dynamicLocal, m_dynamicExtra, &result);
    // A run that fails or reports an invalid result also drops the tables, which may hold
    // half-written values.
    if (!ran || result.valid == 0) {
        freeDynamic();
        return;
    }
    int32_t block[kDynamicValues];
    // The model's output is in shuffled order. Each block is copied aside first because deshuffle
    // cannot work in place; the 256 local blocks follow one another, block b starting at b times
    // kDynamicValues.
    std::memcpy(block, m_dynamicCurves, sizeof(block));
    deshuffle(block, m_dynamicCurves);
    for (int b = 0; b < 16 * 16; ++b) {
        int32_t* values = m_dynamicLocal + b * kDynamicValues;
        std::memcpy(block, values, sizeof(block));
        deshuffle(block, values);
    }
}

void PrecalcParams::freeDynamic() {
    std::free(m_dynamicCurves);
    std::free(m_dynamicLocal);
    std::free(m_dynamicExtra);
    m_dynamicCurves = nullptr;
    m_dynamicLocal = nullptr;
    m_dynamicExtra = nullptr;
}

bool PrecalcParams::noiseDetected(int level) const {
    return level == 5 ? m_noiseDetected[1] : m_noiseDetected[0];
}

bool PrecalcParams::noiseDetectedForPreset(int preset) const {
    return preset == 3 || preset == 4 ? m_noiseDetected[1] : m_noiseDetected[0];
}

// Asks the library each time, so it needs the profile still held and returns false after
// releaseProfile.
bool PrecalcParams::tintDetected(int kind) const {
    if (!m_profile || !m_platform || !m_platform->lmv.abnormalTintDetected) return false;
    return m_platform->lmv.abnormalTintDetected(m_profile, kind);
}

void* PrecalcParams::getFilterRecord() const {
    return m_platform && m_platform->usePSMM ? m_filterRecord : nullptr;
}

// descriptors must have room for kCartoonDescriptorCount values; if it is null, the other outputs
// are left untouched. Each of those may be null on its own.
void PrecalcParams::getCartoonDetection(float* descriptors, float* threshold, float* value,
                                        int* version, bool* detected, bool* monolith) const {
    if (!descriptors) return;
    if (m_cartoonDescriptors) {
        std::memcpy(descriptors, m_cartoonDescriptors, kCartoonDescriptorCount * sizeof(float));
        if (threshold) *threshold = m_cartoonThreshold;
        if (value) *value = m_cartoonValue;
        if (version) *version = m_cartoonVersion;
        // The comparison is strict: a value equal to the threshold is not a detection.
        if (detected) *detected = m_cartoonValue > m_cartoonThreshold;
        if (monolith) *monolith = m_monolith == 1;
        return;
    }
    // No descriptors (image too small, analysis failed): nothing was detected.
    std::memset(descriptors, 0, kCartoonDescriptorCount * sizeof(float));
    if (threshold) *threshold = 0;
    if (value) *value = 0;
    if (version) *version = 0;
    if (detected) *detected = false;
    if (monolith) *monolith = false;
}

void PrecalcParams::destroyFullYUV() {
    // The same mutex guards the freeing of the face state in precalculateParams, so the two cannot
    // free at the same time.
    std::lock_guard<std::mutex> lock(m_sfbMutex);
    SFB_FreeFullYUV(this);
}
