// Golden files of the parameter records: the default layers of both product lines and the empty
// layer, the platform set's reference values, what a layer becomes as a platform set and which
// bytes of a layer the platform set's comparison reads. LMV_UPDATE_GOLDEN=1 rewrites the files.
#include <gtest/gtest.h>

#include <cstring>

#include "ParametersLM.h"
#include "QLMVPlatform.h"
#include "golden_layers.h"

namespace {

const std::string kGoldenDir = LMV_TEST_DATA_DIR "/golden";

std::string dump(const LMVParams& layer) {
    return hexDump(&layer, sizeof layer);
}

LMVParams filled(void (*init)(LMVParams*)) {
    LMVParams p;
    std::memset(&p, 0x5A, sizeof p);
    init(&p);
    return p;
}

// A platform set written back into a zeroed layer: every member it carries.
std::string dump(const ParametersLM& set) {
    LMVParams layer;
    std::memset(&layer, 0, sizeof layer);
    set.ToLMVParams(&layer);
    return dump(layer);
}

std::vector<LMVParams> goldenLayers() {
    std::vector<LMVParams> layers;
    LMVParams p;
    QLMVPlatform::initializeDefaultParams(&p, ProductLine::Kestrum);
    layers.push_back(p);
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        LMVParams layer = randomBitLayer(seed);
        // Both layer formats: version 5 gates skin tone and depth by the older groups.
        layer.LMVersion = seed % 2 ? 5 : 6;
        layers.push_back(layer);
    }
    LMVParams allOn = randomBitLayer(7);
    for (bool* group :
         {&allOn.bGroupTone, &allOn.bGroupColor, &allOn.bGroupDetails, &allOn.bGroupFace,
          &allOn.bGroupEyes, &allOn.bGroupSkin, &allOn.bGroupMakeup, &allOn.bGroupLooks,
          &allOn.bGroupPreprocess, &allOn.bGroupQuickCorrect, &allOn.bGroupFinishing,
          &allOn.bGroupSkintone, &allOn.bGroupSelectiveColor, &allOn.bGroupBlackWhite})
        *group = true;
    allOn.TCC = 5;
    allOn.redeye = 1;
    layers.push_back(allOn);
    return layers;
}

ParametersLM settled(const LMVParams& layer) {
    ParametersLM source;
    source.FromLMVParams(&layer);
    ParametersLM set;
    set.CopyParams(&source);
    return set;
}

}  // namespace

TEST(ParamsGolden, DefaultLayers) {
    std::string text = "default\n" + dump(filled([](LMVParams* p) {
                           QLMVPlatform::initializeDefaultParams(p, ProductLine::Kestrum);
                       }));
    text += "empty\n" + dump(filled(QLMVPlatform::initializeEmptyParams));
    {
        text += "other product line\n" + dump(filled([](LMVParams* p) {
                    QLMVPlatform::initializeDefaultParams(p, ProductLine::Sorvel);
                }));
    }
    text += "platform set reference values\n" + dump(ParametersLM());
    ParametersLM dummy;
    dummy.SetToDummy();
    text += "platform set dummy values\n" + dump(dummy);
    expectGoldenText(kGoldenDir, "default_layers.txt", text);
}

TEST(ParamsGolden, LayersAsPlatformSets) {
    std::string text;
    for (const LMVParams& layer : goldenLayers()) {
        ParametersLM set;
        set.FromLMVParams(&layer);
        text += dump(set);
    }
    expectGoldenText(kGoldenDir, "platform_sets.txt", text);
}

TEST(ParamsGolden, PlatformSetComparisonReadsTheseBytes) {
    std::string text;
    for (LMVParams layer : goldenLayers()) {
        for (int state = 0; state < 2; ++state) {
            const ParametersLM base = settled(layer);
            for (size_t i = 0; i < sizeof(LMVParams); ++i) {
                LMVParams changed = layer;
                reinterpret_cast<uint8_t*>(&changed)[i] ^= 1u;
                const ParametersLM other = settled(changed);
                text += base.IsEqual(&other) ? '0' : '1';
            }
            text += '\n';
            layer.ASSOn = !layer.ASSOn;
            layer.dp2_bAuto = !layer.dp2_bAuto;
        }
    }
    expectGoldenText(kGoldenDir, "platform_set_comparison.txt", text);
}
