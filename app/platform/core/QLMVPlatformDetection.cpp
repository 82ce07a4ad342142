// Scene, skin-tone and AI colour detection of the facade, and the automatic values it writes
// into a layer before each correction.
#include <QReadLocker>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "QLMVPlatform.h"
#include "StageTimes.h"

namespace {

// The answers of the models for pictures seen before, by the picture's pixels and the models
// that read it: a save that decodes a photograph the loader already decoded to the same bytes
// gets the same answers without running the models again.
struct DetectionKey {
    std::array<uint64_t, 2> pixels{};
    int32_t width = 0, height = 0, format = 0;
    bool hasAlpha = false, isBGR = false;
    // The engine's address alone would not notice another model loaded into the same object, so
    // the model ids are compared as well.
    std::array<const void*, 3> engines{};
    std::array<int32_t, 3> models{};
    int32_t kind = 0;  // 0: scene class, 1: AI colour; 2 with skin-tone detection on
    bool operator==(const DetectionKey& o) const {
        return pixels == o.pixels && width == o.width && height == o.height && format == o.format &&
               hasAlpha == o.hasAlpha && isBGR == o.isBGR && engines == o.engines &&
               models == o.models && kind == o.kind;
    }
};

// Two independent 64-bit hashes of the picture's samples (row padding left out).
std::array<uint64_t, 2> hashPixels(const LMVImageTransfer& t) {
    // A picture without pixels hashes to zeros; its size and format still take part in the key.
    if (!t.data[0] || t.width < 1 || t.height < 1) return {0, 0};
    const size_t sample = t.format == 1 ? 2 : 1;
    // Capped at the stride so that a row never reads into the next one. An 8-bit RGB picture 1001
    // wide has 3003 sample bytes, and with a stride of 3004 the last byte is ignored.
    const size_t rowBytes =
        std::min<size_t>(size_t(t.width) * (t.hasAlpha ? 4 : 3) * sample, size_t(t.stride));
    uint64_t a = 0x9e3779b97f4a7c15ull ^ rowBytes, b = 0xc2b2ae3d27d4eb4full ^ size_t(t.height);
    // Each step feeds the earlier state into a multiplication, so the same values in another order
    // give another hash.
    auto mix = [&](uint64_t v) {
        a = (a ^ v) * 0xff51afd7ed558ccdull;
        a ^= a >> 32;
        b = (b + v) * 0xc4ceb9fe1a85ec53ull;
        b ^= b >> 29;
    };
    for (int y = 0; y < t.height; ++y) {
        const uint8_t* row = t.data[0] + size_t(y) * size_t(t.stride);
        size_t x = 0;
        for (; x + 8 <= rowBytes; x += 8) {
            uint64_t v;
            // Copied rather than read through a cast pointer, because a row need not start at an
            // 8-byte boundary.
            std::memcpy(&v, row + x, 8);
            mix(v);
        }
        uint64_t tail = 0;
        std::memcpy(&tail, row + x, rowBytes - x);
        // Runs for every row, even when no bytes are left over, so the row number always enters
        // the hash. With 3003 bytes, 375 full words are followed by a tail of 3 bytes.
        mix(tail ^ (uint64_t(y) << 40));
    }
    return {a, b};
}

// Leaves engines and models empty; the caller must set them before using the key. It reads the
// whole picture, so the callers build it only for remembered detections.
DetectionKey pictureKey(const LMVImageTransfer& t, int kind) {
    DetectionKey key;
    key.pixels = hashPixels(t);
    key.width = t.width;
    key.height = t.height;
    key.format = t.format;
    key.hasAlpha = t.hasAlpha;
    key.isBGR = t.isBGR;
    key.kind = kind;
    return key;
}

int modelOf(ILMVAIEngine* engine) {
    // A missing engine counts as model 0, which keeps the key stable when there is no secondary.
    if (!engine) return 0;
    LMVAIInfo info;
    std::memset(&info, 0, sizeof info);
    engine->getInfo(&info, 0);
    return info.modelId;
}

template <typename Answer>
class AnswerCache {
public:
    // Copies the answer out while the lock is held, since another thread's add may drop the entry
    // right afterwards.
    bool find(const DetectionKey& key, Answer* answer) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_entries)
            if (entry.first == key) {
                *answer = entry.second;
                return true;
            }
        return false;
    }
    void add(const DetectionKey& key, const Answer& answer) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Two threads can miss the same key and both run the models; the first answer stored stays
        // and the second is dropped.
        for (const auto& entry : m_entries)
            if (entry.first == key) return;
        m_entries.emplace_back(key, answer);
        // The 65th entry pushes out the oldest one added. A find does not renew an entry's place.
        if (m_entries.size() > kEntries) m_entries.pop_front();
    }

private:
    static constexpr size_t kEntries = 64;
    std::mutex m_mutex;
    std::deque<std::pair<DetectionKey, Answer>> m_entries;
};

AnswerCache<LMVAIDetection>& sceneAnswers() {
    // One cache for the whole process, shared by every platform, and created at the first call.
    static AnswerCache<LMVAIDetection> cache;
    return cache;
}

AnswerCache<LMVParams>& aicolorAnswers() {
    static AnswerCache<LMVParams> cache;
    return cache;
}

}  // namespace

bool QLMVPlatform::runOnPreview(ILMVAIEngine* engine, const LMVAIInfo& info,
                                const LMVImageTransfer& preview, LMVAIResult* result,
                                const LMVAIResult* metadata, ILMVAIEngine* secondary,
                                LMVAIResult* secondaryResult) {
    // Cleared first, so that an engine that writes nothing counts as having no valid result.
    std::memset(result, 0, sizeof *result);
    auto runOne = [&](ILMVAIEngine* e, const LMVImageTransfer& t, LMVAIResult* out) {
        if (metadata)
            e->runWithMetadata(out, t.data[0], t.width, t.height, t.stride, 0, t.isBGR, t.hasAlpha,
                               *metadata);
        else
            e->run(out, t.data[0], t.width, t.height, t.stride, 0, t.isBGR, t.hasAlpha, nullptr,
                   nullptr, nullptr);
    };
    // Without resizing the engine reads the preview's own pixels, and the secondary engine is not
    // run at all.
    if (!info.resize) {
        runOne(engine, preview, result);
        return result->valid != 0;
    }
    // Two calls: the first gives the size, the second fills the caller's buffer.
    LMVImageTransfer copy;
    std::memset(&copy, 0, sizeof copy);
    const bool keepAspect = info.square == 0;
    // The size is checked before the allocation because a negative height or stride cast to size_t
    // would ask for a huge buffer.
    if (m_platform->CopyImageResizedForAIFrom(&preview, &copy, info.inputSize, keepAspect) != 0 ||
        copy.height < 1 || copy.stride < 1)
        return false;
    std::vector<uint8_t> buffer(size_t(copy.height) * size_t(copy.stride));
    copy.data[0] = buffer.data();
    if (m_platform->CopyImageResizedForAIFrom(&preview, &copy, info.inputSize, keepAspect) != 0)
        return false;
    runOne(engine, copy, result);
    // The secondary reads the copy sized for the primary's inputSize, and only after a valid first
    // answer. Its own failure does not change the return value; the caller checks
    // secondaryResult->valid.
    if (secondary && secondaryResult && result->valid) {
        std::memset(secondaryResult, 0, sizeof *secondaryResult);
        runOne(secondary, copy, secondaryResult);
    }
    return result->valid != 0;
}

// Runs the scene model, lets a second model refine the class, then settles the skin type. Every
// early exit returns class -1 with all other fields zero, and such an answer is not remembered, so
// a later call tries again.
LMVAIDetection QLMVPlatform::detectClass(const LMVImageTransfer* given, bool remembered) {
    StageTimes::Scope timing(StageTimes::SceneModels);
    LMVAIDetection detection;
    std::memset(&detection, 0, sizeof detection);
    detection.classId = -1;
    using Engine = PlatformServices::Engine;
    const PlatformServices& s = services();
    // Held until return, across the model runs, so whoever takes this lock for writing waits for
    // the detection to finish.
    QReadLocker lock(&s.sceneEngineLock());
    ILMVAIEngine* primary = s.engine(Engine::Scene);
    if (!primary || !m_platform) return detection;
    LMVImageTransfer preview;
    if (given)
        preview = *given;
    else if (m_platform->GetImage(&preview, true, false) != 0)
        return detection;
    LMVAIInfo info;
    std::memset(&info, 0, sizeof info);
    primary->getInfo(&info, 0);
    if (info.loaded == 0 || info.kind == 1) return detection;

    // Asked for only when the primary wants a resized picture, as runOnPreview runs a secondary on
    // that copy alone.
    ILMVAIEngine* secondary = info.resize ? s.engine(Engine::SceneSecondary) : nullptr;
    ILMVAIEngine* skinEngine = s.engine(Engine::Skintone);
    const bool skinDetection = s.needSkintoneDetection();
    // Without remembering, the hashing is skipped and the key is never looked up or stored.
    DetectionKey key = remembered ? pictureKey(preview, skinDetection ? 2 : 0) : DetectionKey{};
    // The skin engine enters the key only while skin-tone detection is on, because otherwise it
    // has no influence on the answer.
    key.engines = {primary, secondary, skinDetection ? skinEngine : nullptr};
    key.models = {info.modelId, modelOf(secondary), skinDetection ? modelOf(skinEngine) : 0};
    LMVAIDetection known;
    if (remembered && sceneAnswers().find(key, &known)) return known;

    LMVAIResult result, second;
    // runOnPreview clears this only when it really runs the secondary, yet valid is read below in
    // either case.
    std::memset(&second, 0, sizeof second);
    if (!runOnPreview(primary, info, preview, &result, nullptr, secondary, &second))
        return detection;
    int classId = result.value1;
    if (secondary && second.valid) {
        LMVAIInfo again;
        std::memset(&again, 0, sizeof again);
        primary->getInfo(&again, 0);
        classId = s.classFromTwoModels(again.modelId, result.value1, second.value1);
    }

    // The primary's own skin type stands unless the skin model gives a valid answer below.
    int skintype = result.value3;
    if (skinDetection) {
        if (skinEngine) {
            LMVAIResult metadata = result;
            // The skin engine must judge by the class agreed between both models, not by the
            // primary's raw one.
            metadata.value1 = classId;
            if (skinEngine->isSkintone(metadata)) {
                LMVAIInfo skinInfo;
                std::memset(&skinInfo, 0, sizeof skinInfo);
                skinEngine->getInfo(&skinInfo, 0);
                LMVAIResult skin;
                if (runOnPreview(skinEngine, skinInfo, preview, &skin, &metadata))
                    skintype = skin.value1;
            }
        }
    } else if (result.extra != 0 && classId != 100) {
        // With skin-tone detection off, a dark-skin result is told through the class itself: class
        // 12 becomes 1012, while class 100 stays as it is.
        classId += 1000;
    }
    detection.classId = classId;
    detection.score = result.value2;
    detection.skintoneType = skintype;
    detection.auxValue = result.value4;
    detection.valid = result.valid;
    detection.darkSkin = result.extra;
    if (remembered) sceneAnswers().add(key, detection);
    return detection;
}

// Turns the model's red and blue values into colour offsets. A failure returns an all-zero layer,
// so dp2_bEnable false tells the caller that there is no answer.
LMVParams QLMVPlatform::detectAicolorParams(const LMVImageTransfer* given, bool remembered) {
    StageTimes::Scope timing(StageTimes::SceneModels);
    LMVParams params;
    std::memset(&params, 0, sizeof params);
    ILMVAIEngine* engine = services().engine(PlatformServices::Engine::Aicolor);
    LMVImageTransfer preview;
    if (!engine || !m_platform) return params;
    if (given)
        preview = *given;
    else if (m_platform->GetImage(&preview, true, false) != 0)
        return params;
    LMVAIInfo info;
    std::memset(&info, 0, sizeof info);
    engine->getInfo(&info, 0);
    if (info.loaded == 0 || info.kind != 6) return params;
    DetectionKey key = remembered ? pictureKey(preview, 1) : DetectionKey{};
    key.engines = {engine, nullptr, nullptr};
    key.models = {info.modelId, 0, 0};
    LMVParams known;
    if (remembered && aicolorAnswers().find(key, &known)) return known;
    LMVAIResult result;
    if (!runOnPreview(engine, info, preview, &result)) return params;
    // A value of 65025 gives gain 1 and offset 0. A value of 52020 gives 0.8 to the power 0.45,
    // about 0.905, so -9.5 percent, which the int conversion cuts to -9.
    const float factor = 1.0f / 65025.0f;
    const float gainR = std::pow(float(result.value1) * factor, 0.45f);
    const float gainB = std::pow(float(result.value3) * factor, 0.45f);
    params.dp2_bEnable = true;
    params.dp2_fGamma = 1.0f;
    // Offsets are whole percents; a gain that is not finite (a negative model value) gives 0.
    const double deltaR = (double(gainR) - 1.0) * 100.0;
    const double deltaB = (double(gainB) - 1.0) * 100.0;
    // The check comes before the conversion because turning a NaN or infinity into an int is
    // undefined.
    params.dp2_iDeltaR = std::isfinite(deltaR) ? int(deltaR) : 0;
    params.dp2_iDeltaG = 0;
    params.dp2_iDeltaB = std::isfinite(deltaB) ? int(deltaB) : 0;
    if (remembered) aicolorAnswers().add(key, params);
    return params;
}

// Changes the layer in place and is not repeatable: a second call scales the already scaled
// skin-tone strengths again, so it needs a layer holding the unscaled values.
void QLMVPlatform::updateLmvParamsForApply(LMVParams* layer, QLMVAIDetection detection) {
    if (!layer) return;
    int lut = layer->iSkintoneStrengthLut;
    int exposure = layer->iSkintoneStrengthExposure;
    if (layer->bSkintoneAuto && detection.skintoneValid != 0) {
        layer->iSkintoneType = detection.skintoneType;
        // Detected values replace the layer's own strengths entirely; without a platform both
        // become 0.
        lut = exposure = 0;
        if (m_platform) GetAutoSkintoneParameters(layer->iSkintoneType, &lut, &exposure);
    }
    // Applies to manual strengths too, not only to automatic ones. A strength of 80 with
    // iSkintoneAutoStrength 20 becomes 16; fractions are cut towards zero.
    layer->iSkintoneStrengthLut = int(double(lut) * layer->iSkintoneAutoStrength / 100.0);
    layer->iSkintoneStrengthExposure = int(double(exposure) * layer->iSkintoneAutoStrength / 100.0);
    layer->bSkintoneAuto = false;
    // All three conditions are needed. Without a valid AI colour result the layer keeps its own
    // values and its dp2_bAuto flag; with one, density, contrast and saturation are reset along
    // with the offsets.
    if (layer->dp2_bEnable && layer->dp2_bAuto && detection.aiColorValid) {
        layer->dp2_iDeltaR = detection.aiColorDeltaR;
        layer->dp2_iDeltaB = detection.aiColorDeltaB;
        layer->dp2_iDeltaG = 0;
        layer->dp2_iDensity = 0;
        layer->dp2_fGamma = 1.0f;
        layer->dp2_iContrast = 0;
        layer->dp2_iSaturation = 0;
        layer->dp2_bAuto = false;
    }
    // Comes last so that it also switches off a correction whose offsets were filled in just
    // above.
    if (m_setup.profile.line == ProductLine::Sorvel && !layer->bGroupSkintone)
        layer->dp2_bEnable = false;
}
