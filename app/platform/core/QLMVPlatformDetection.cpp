// Scene, skin-tone and AI colour detection of the facade, and the automatic values it writes
// into a layer before each correction.
#include <QReadLocker>
#include <cmath>
#include <cstring>
#include <vector>

#include "QLMVPlatform.h"
#include "StageTimes.h"

bool QLMVPlatform::runOnPreview(ILMVAIEngine* engine, const LMVAIInfo& info,
                                const LMVImageTransfer& preview, LMVAIResult* result,
                                const LMVAIResult* metadata, ILMVAIEngine* secondary,
                                LMVAIResult* secondaryResult) {
    std::memset(result, 0, sizeof *result);
    auto runOne = [&](ILMVAIEngine* e, const LMVImageTransfer& t, LMVAIResult* out) {
        if (metadata)
            e->runWithMetadata(out, t.data[0], t.width, t.height, t.stride, 0, t.isBGR, t.hasAlpha,
                               *metadata);
        else
            e->run(out, t.data[0], t.width, t.height, t.stride, 0, t.isBGR, t.hasAlpha, nullptr,
                   nullptr, nullptr);
    };
    if (!info.resize) {
        runOne(engine, preview, result);
        return result->valid != 0;
    }
    // Two calls: the first gives the size, the second fills the caller's buffer.
    LMVImageTransfer copy;
    std::memset(&copy, 0, sizeof copy);
    const bool keepAspect = info.square == 0;
    if (m_platform->CopyImageResizedForAIFrom(&preview, &copy, info.inputSize, keepAspect) != 0 ||
        copy.height < 1 || copy.stride < 1)
        return false;
    std::vector<uint8_t> buffer(size_t(copy.height) * size_t(copy.stride));
    copy.data[0] = buffer.data();
    if (m_platform->CopyImageResizedForAIFrom(&preview, &copy, info.inputSize, keepAspect) != 0)
        return false;
    runOne(engine, copy, result);
    if (secondary && secondaryResult && result->valid) {
        std::memset(secondaryResult, 0, sizeof *secondaryResult);
        runOne(secondary, copy, secondaryResult);
    }
    return result->valid != 0;
}

LMVAIDetection QLMVPlatform::detectClass(const LMVImageTransfer* given) {
    StageTimes::Scope timing(StageTimes::SceneModels);
    LMVAIDetection detection;
    std::memset(&detection, 0, sizeof detection);
    detection.classId = -1;
    using Engine = PlatformServices::Engine;
    const PlatformServices& s = services();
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

    LMVAIResult result, second;
    std::memset(&second, 0, sizeof second);
    ILMVAIEngine* secondary = info.resize ? s.engine(Engine::SceneSecondary) : nullptr;
    if (!runOnPreview(primary, info, preview, &result, nullptr, secondary, &second))
        return detection;
    int classId = result.value1;
    if (secondary && second.valid) {
        LMVAIInfo again;
        std::memset(&again, 0, sizeof again);
        primary->getInfo(&again, 0);
        classId = s.classFromTwoModels(again.modelId, result.value1, second.value1);
    }

    int skintype = result.value3;
    ILMVAIEngine* skinEngine = s.engine(Engine::Skintone);
    if (s.needSkintoneDetection()) {
        if (skinEngine) {
            LMVAIResult metadata = result;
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
        classId += 1000;
    }
    detection.classId = classId;
    detection.score = result.value2;
    detection.skintoneType = skintype;
    detection.auxValue = result.value4;
    detection.valid = result.valid;
    detection.darkSkin = result.extra;
    return detection;
}

LMVParams QLMVPlatform::detectAicolorParams(const LMVImageTransfer* given) {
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
    LMVAIResult result;
    if (!runOnPreview(engine, info, preview, &result)) return params;
    const float factor = 1.0f / 65025.0f;
    const float gainR = std::pow(float(result.value1) * factor, 0.45f);
    const float gainB = std::pow(float(result.value3) * factor, 0.45f);
    params.dp2_bEnable = true;
    params.dp2_fGamma = 1.0f;
    // Offsets are whole percents; a gain that is not finite (a negative model value) gives 0.
    const double deltaR = (double(gainR) - 1.0) * 100.0;
    const double deltaB = (double(gainB) - 1.0) * 100.0;
    params.dp2_iDeltaR = std::isfinite(deltaR) ? int(deltaR) : 0;
    params.dp2_iDeltaG = 0;
    params.dp2_iDeltaB = std::isfinite(deltaB) ? int(deltaB) : 0;
    return params;
}

void QLMVPlatform::updateLmvParamsForApply(LMVParams* layer, QLMVAIDetection detection) {
    if (!layer) return;
    int lut = layer->iSkintoneStrengthLut;
    int exposure = layer->iSkintoneStrengthExposure;
    if (layer->bSkintoneAuto && detection.skintoneValid != 0) {
        layer->iSkintoneType = detection.skintoneType;
        lut = exposure = 0;
        if (m_platform) GetAutoSkintoneParameters(layer->iSkintoneType, &lut, &exposure);
    }
    layer->iSkintoneStrengthLut = int(double(lut) * layer->iSkintoneAutoStrength / 100.0);
    layer->iSkintoneStrengthExposure = int(double(exposure) * layer->iSkintoneAutoStrength / 100.0);
    layer->bSkintoneAuto = false;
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
    if (m_setup.line == ProductLine::Sorvel && !layer->bGroupSkintone) layer->dp2_bEnable = false;
}
