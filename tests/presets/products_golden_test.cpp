// Golden files of what is made from a correction layer's fields: the correction block of preset
// XML, the analytics text of a preset and which bytes of a layer the layer comparison reads.
// LMV_UPDATE_GOLDEN=1 rewrites the files.
#include <gtest/gtest.h>

#include <QXmlStreamWriter>
#include <cstring>

#include "Environment.h"
#include "ParamFunctions.h"
#include "PresetAnalytics.h"
#include "PresetGroup.h"
#include "QLMVPlatform.h"
#include "UberSettings.h"
#include "golden_layers.h"
#include "presets_support.h"

namespace {

// The directory is a macro supplied by the build, so the tests find the golden files whatever the
// working directory is.
const std::string kGoldenDir = PRESETS_GOLDEN_DIR;

LMVParams defaultLayer() {
    LMVParams p;
    QLMVPlatform::initializeDefaultParams(&p, ProductLine::Kestrum);
    return p;
}

// Random bits with readable floats and every group on.
LMVParams shapedLayer(uint32_t seed) {
    // Random bits can make a float a NaN or a huge number, so these floats get fixed formulas
    // instead. Seed 1 gives a tintScale of 0.48 and a contrast of 0.43.
    LMVParams p = randomBitLayer(seed);
    p.tintScale = 0.37f + float(seed) * 0.11f;
    p.contrast = 0.5f - float(seed) * 0.07f;
    p.shrp_scal_1 = 1.25f + float(seed);
    // The divisor is seed + 1 because gradedLayer also calls this with seed 0.
    p.skinToneScale = 0.875f / float(seed + 1);
    p.fSharpenRadius = 2.5f * float(seed);
    p.dp2_fGamma = 1.0f / 3.0f;
    p.bGroupTone = p.bGroupColor = p.bGroupDetails = p.bGroupFace = p.bGroupEyes = true;
    p.bGroupSkin = p.bGroupMakeup = p.bGroupLooks = p.bGroupPreprocess = true;
    p.bGroupQuickCorrect = p.bGroupFinishing = p.bGroupSkintone = true;
    return p;
}

// Layers of the golden files: the default, random ones, shaped ones.
std::vector<LMVParams> goldenLayers() {
    // Eight layers in a fixed order: one default, four random, three shaped. The golden texts are
    // joined in this order and some flags alternate with the position, so inserting a layer
    // changes the rows of those after it.
    std::vector<LMVParams> layers{defaultLayer()};
    for (uint32_t seed = 1; seed <= 4; ++seed) layers.push_back(randomBitLayer(seed));
    for (uint32_t seed = 1; seed <= 3; ++seed) layers.push_back(shapedLayer(seed));
    return layers;
}

// Puts the layer into the first slot of a preset's default stack and writes the correction block.
// Auto formatting gives each element its own line, so a changed field shows up as one changed row
// in the golden file.
std::string correctionText(const LMVParams& layer, bool gradFilters) {
    SharedPreset preset = makePreset();
    *preset->params(0) = layer;
    preset->paramsStack()->setGradFiltersEnabled(gradFilters);
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    preset->writeCorrection(writer);
    return bytes.toStdString() + '\n';
}

// Sets the product id for the enclosing block. The destructor sets it back to null on every way
// out, so the id cannot leak into later steps of the test.
struct ProductIdGuard {
    explicit ProductIdGuard(const char* id) { Environment::setProductId(id); }
    ~ProductIdGuard() { Environment::setProductId(nullptr); }
};

// Every bucketed value of the analytics text at one grade of a hundred, its switch on.
LMVParams gradedLayer(uint32_t seed, int grade) {
    LMVParams p = shapedLayer(seed);
    const float fraction = float(grade) / 100.0f;
    p.tintScale = p.skinToneScale = p.contrast = fraction;
    // The formula puts the value just under twice the fraction: grade 50 gives 0.99 and grade 100
    // gives 1.99.
    p.shrp_scal_1 = fraction * 2.0f - 0.01f;
    // The same number means a different share for values with different limits: 75 is half of the
    // strength limit of 150 but three quarters of a limit of 100. A value added to the analytics
    // text needs an entry here and its switch in the list below, or its item may not follow the
    // grade.
    for (int32_t* value : {&p.strength,
                           &p.TCC,
                           &p.fbSmooth,
                           &p.fbBlemish,
                           &p.fbFaceSlim,
                           &p.fbTeeth,
                           &p.fbEyeEnhance,
                           &p.fbEyeCircles,
                           &p.skinDepth,
                           &p.iFidelity,
                           &p.fbDeflash,
                           &p.iLightDiffusion,
                           &p.fbEyeEnlarge,
                           &p.fbCatchlight,
                           &p.fbLipSharp,
                           &p.fbSkinToning,
                           &p.fbBlush,
                           &p.iBuiltinOutLutVibrancy,
                           &p.iBuiltinInLutSky,
                           &p.iBuiltinInLutFoliageGreen,
                           &p.iBuiltinInLutFoliageBrown,
                           &p.iOutLUTstrength,
                           &p.iInLUTstrength,
                           &p.iPreprocessEV,
                           &p.iNeutralDensity,
                           &p.iHighlightPreservation,
                           &p.iLocalContrast})
        *value = grade;
    for (bool* on : {&p.exposureOn,
                     &p.TCCOn,
                     &p.tintOn,
                     &p.skinToneCorrectionOn,
                     &p.fbSmoothOn,
                     &p.fbBlemishOn,
                     &p.fbFaceSlimOn,
                     &p.fbTeethOn,
                     &p.fbEyeEnhanceOn,
                     &p.fbEyeCirclesOn,
                     &p.contrastOn,
                     &p.skinDepthOn,
                     &p.DCFOn,
                     &p.fbDeflashOn,
                     &p.lightDiffusionOn,
                     &p.fbEyeEnlargeOn,
                     &p.fbCatchlightOn,
                     &p.sharpenOn,
                     &p.fbLipSharpOn,
                     &p.fbSkinToningOn,
                     &p.fbBlushOn,
                     &p.bBuiltinOutLutVibrancy,
                     &p.bBuiltinInLutSky,
                     &p.bBuiltinInLutFoliage,
                     &p.boutLUT,
                     &p.binLUT,
                     &p.bPreprocessEV,
                     &p.bNeutralDensity,
                     &p.bHighlightPreservation,
                     &p.bLocalContrast})
        *on = true;
    return p;
}

// For each byte of the layer: 1 when changing it in `b` (then in `a`) makes the layers differ.
std::string comparedBytes(const LMVParams& base) {
    std::string inB, inA;
    for (size_t i = 0; i < sizeof(LMVParams); ++i) {
        // Both copies start equal, so any difference comes from the one flipped bit. Flipping the
        // lowest bit turns a bool of 0 into 1 and back, which keeps it a valid bool.
        LMVParams a = base, b = base;
        reinterpret_cast<uint8_t*>(&b)[i] ^= 1u;
        inB += a == b ? '0' : '1';
        // Now a carries the change and b is restored. Testing both directions shows where the
        // comparison takes a condition from one side only: the two rows then differ at that byte.
        reinterpret_cast<uint8_t*>(&a)[i] ^= 1u;
        reinterpret_cast<uint8_t*>(&b)[i] ^= 1u;
        inA += a == b ? '0' : '1';
    }
    return inB + '\n' + inA + '\n';
}

}  // namespace

TEST(ProductsGolden, CorrectionBlockRows) {
    std::string text;
    // The flag alternates from layer to layer, so the file holds blocks with the gradient filters
    // on and off.
    bool gradFilters = false;
    for (const LMVParams& layer : goldenLayers()) {
        text += correctionText(layer, gradFilters);
        gradFilters = !gradFilters;
    }
    {
        // The guard has to live until the block is written, and its scope ends before the golden
        // comparison.
        ProductIdGuard other("Sorvel Photo 2");
        LMVParams layer;
        QLMVPlatform::initializeDefaultParams(&layer, ProductLine::Sorvel);
        text += correctionText(layer, true);
    }
    expectGoldenText(kGoldenDir, "correction_block.xml", text);
}

TEST(ProductsGolden, AnalyticsText) {
    std::string text;
    int round = 0;
    for (const LMVParams& layer : goldenLayers()) {
        SharedPreset preset = makePreset();
        *preset->params(0) = layer;
        // The two remainders run out of step, so the eight layers cover all four combinations of
        // gradient filters and flag: rounds 0 to 3 give on and true, off and false, on and false,
        // off and true.
        preset->paramsStack()->setGradFiltersEnabled(round % 2 == 0);
        text += getEventStringForParams(preset, round % 3 == 0) + '\n';
        ++round;
    }
    // The grades sit at bucket edges for several limits: 32 to 33 percent of 150 falls between 49
    // and 50, 99 and 100 meet the limit of 100, and 199 and 200 the limit of 200. 250 lies above
    // those limits.
    for (int grade : {0, 20, 33, 49, 50, 66, 67, 75, 99, 100, 130, 150, 199, 200, 250}) {
        SharedPreset preset = makePreset({}, grade);
        PresetGroup group;
        group.appendPreset(preset);
        *preset->params(0) = gradedLayer(uint32_t(grade), grade);
        text += getEventStringForParams(preset, grade % 2 == 0) + '\n';
        // The second row repeats the preset with the tone and colour groups off, which records
        // what items of disabled groups turn into.
        preset->params(0)->bGroupTone = preset->params(0)->bGroupColor = false;
        text += getEventStringForParams(preset, false) + '\n';
    }
    expectGoldenText(kGoldenDir, "analytics_text.txt", text);
}

TEST(ProductsGolden, LayerComparisonReadsTheseBytes) {
    std::string text;
    // Taken by value, since the switches are changed below and the layer is dumped a second time.
    for (LMVParams layer : goldenLayers()) {
        text += comparedBytes(layer);
        // The conditional values: automatic strength, detected skin tone and white balance off,
        // the output look and the foliage looks on.
        layer.ASSOn = !layer.ASSOn;
        // The switches are inverted, not cleared, so between the two dumps each layer is compared
        // once with the automatic value on and once with it off.
        layer.bSkintoneAuto = !layer.bSkintoneAuto;
        layer.dp2_bAuto = !layer.dp2_bAuto;
        layer.boutLUT = layer.bGroupLooks = layer.bBuiltinInLutFoliage = true;
        text += comparedBytes(layer);
    }
    expectGoldenText(kGoldenDir, "layer_comparison.txt", text);
}

TEST(ProductsGolden, StrengthAndLibraryViewOfALayer) {
    std::string text;
    for (const LMVParams& layer : goldenLayers()) {
        // The first entry names the pair type and the bare braces after it follow. 150 with offset
        // 50 counts as 100, so it joins the plain 100 as a neutral case.
        for (const auto& [strength, offset] :
             {std::pair{100, 0}, {0, 0}, {200, 0}, {150, 50}, {40, -30}, {180, 100}, {7, -100}}) {
            UberSettings settings;
            settings.params = layer;
            settings.strength = strength;
            settings.offset = offset;
            LMVParams out;
            // The dump covers the whole object, padding included, so bytes that uberParams does
            // not write need a fixed value to keep the golden text stable.
            std::memset(&out, 0, sizeof out);
            uberParams(&out, settings, ProductLine::Kestrum);
            text += hexDump(&out, sizeof out);
        }
        LMVParams api;
        std::memset(&api, 0, sizeof api);
        // The return value goes into the text as well, so a change in it shows up even if the
        // layer bytes stay the same.
        text += getAPIParams(&api, &layer) ? "dynamic off\n" : "dynamic on\n";
        text += hexDump(&api, sizeof api);
    }
    {
        // The other product line leaves the face strengths alone.
        UberSettings settings;
        settings.params = shapedLayer(2);
        settings.strength = 170;
        LMVParams out;
        uberParams(&out, settings, ProductLine::Sorvel);
        text += hexDump(&out, sizeof out);
    }
    expectGoldenText(kGoldenDir, "strength_and_library_view.txt", text);
}

TEST(ProductsGolden, LimitsByKey) {
    // These keys are listed by hand because the loop below only forms names found in the
    // correction block. They include both spellings of one key and a name that is no parameter.
    QStringList keys{"iStrength",
                     "iTCC",
                     "fTintScale",
                     "iNoiseSensitivity",
                     "fSkinToneScale",
                     "fContrast",
                     "shrp_scal_1",
                     "iBlackEnhance",
                     "iFinishPositiveContrast",
                     "iLocalContrast",
                     "iSkinDepth",
                     "iBrivosmooth",
                     "iBrivoSmooth",
                     "bLightDiffusion",
                     "unknown",
                     ""};
    // Every element name of the block, bare and with a type letter in front.
    for (const auto& child :
         childrenOf(QByteArray::fromStdString(correctionText(defaultLayer(), false)))) {
        const QString name = child.first;
        const QString capital = name.left(1).toUpper() + name.mid(1);
        // An element called abc would add abc, iAbc, fAbc and bAbc. Duplicates are kept, so a key
        // from the list above can appear twice in the file.
        keys << name << "i" + capital << "f" + capital << "b" + capital;
    }
    // Limits are printed with the six decimals of std::to_string, so 1.5 reads 1.500000 in the
    // golden file.
    std::string text;
    for (const QString& key : keys)
        text += key.toStdString() + ' ' + std::to_string(paramMax(key.toUtf8().constData())) + '\n';
    expectGoldenText(kGoldenDir, "limits_by_key.txt", text);
}
