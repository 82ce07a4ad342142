// The built-in look tables deployed beside the libraries: every fixed identifier of the
// parameter layer loads and moves a colour patch the way its look says.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "LutCatalogue.h"
#include "ParametersLM.h"

namespace {

using Patch = std::array<int, 3>;

// Sends single pixels through the deployed look tables and judges the direction in which the
// colour moves, not exact values. An identifier from ParametersLM goes to the catalogue, the
// context it returns goes to through, and the resulting patch is compared with the one put in. The
// first test asks each look for a visible effect; the second checks that some looks leave certain
// patches alone.
Patch through(LutContext* context, Patch in) {
    uint8_t px[3] = {static_cast<uint8_t>(in[0]), static_cast<uint8_t>(in[1]),
                     static_cast<uint8_t>(in[2])};
    // The table is applied in place, so px holds the result afterwards.
    apply_lut_lmv(context, px, 3, 1, 1, false, false, false, 2, 100);
    return {px[0], px[1], px[2]};
}

// The distance between the largest and smallest channel serves as the measure of saturation: 0 for
// a grey, 50 for kMuted.
int spread(const Patch& p) {
    return *std::max_element(p.begin(), p.end()) - *std::min_element(p.begin(), p.end());
}

// expected gets the patch before and after, so a look can be judged by its change or by the result
// alone.
struct Case {
    const char* name;
    std::string guid;
    Patch patch;
    std::function<bool(const Patch& in, const Patch& out)> expected;
};

// Has some colour, but not much, so its spread can both grow and shrink.
const Patch kMuted = {150, 120, 100};
// Equal channels make a shift in temperature or tint show directly as a difference between them.
const Patch kGrey = {128, 128, 128};

bool moreSaturated(const Patch& in, const Patch& out) {
    // The margin keeps rounding from passing as an effect: kMuted, with a spread of 50, must reach
    // at least 54.
    return spread(out) > spread(in) + 3;
}
bool lessSaturated(const Patch& in, const Patch& out) {
    // The same margin downwards: from 50 to 46 or less.
    return spread(out) < spread(in) - 3;
}

TEST(BuiltInLuts, EveryFixedIdentifierLoadsAndMovesAPatchItsWay) {
    // Each patch suits its look. The warm split looks are tried on a bright grey of 220 and the
    // cold ones on a dark grey of 40, the end of the range on which each acts. Neutral density
    // must take 128 below 120 and keep the three channels equal.
    const std::vector<Case> cases = {
        {"vibrancy", ParametersLM::GetVibrancyLutGuid(), kMuted, moreSaturated},
        {"skin tone",
         ParametersLM::GetSkinToneLutGuid(),
         {200, 150, 120},
         [](const Patch& in, const Patch& out) { return out[0] > in[0] && out[2] > in[2]; }},
        {"neutral density", ParametersLM::GetNeutralDensityLutGuid(), kGrey,
         [](const Patch& in, const Patch& out) {
             // Equal channels are required too: darkening must not tint the grey.
             return out[0] < in[0] - 8 && out[0] == out[1] && out[1] == out[2];
         }},
        {"saturation -", ParametersLM::GetFinishingSaturationMinusLutGuid(), kMuted, lessSaturated},
        {"saturation +", ParametersLM::GetFinishingSaturationPlusLutGuid(), kMuted, moreSaturated},
        {"temperature -", ParametersLM::GetFinishingTempMinusLutGuid(), kGrey,
         [](const Patch&, const Patch& out) { return out[2] > out[0] + 5; }},
        {"temperature +", ParametersLM::GetFinishingTempPlusLutGuid(), kGrey,
         [](const Patch&, const Patch& out) { return out[0] > out[2] + 5; }},
        {"tint -", ParametersLM::GetFinishingTintMinusLutGuid(), kGrey,
         [](const Patch&, const Patch& out) { return out[1] > out[0] + 3 && out[1] > out[2] + 3; }},
        {"tint +", ParametersLM::GetFinishingTintPlusLutGuid(), kGrey,
         [](const Patch&, const Patch& out) { return out[1] < out[0] - 3 && out[1] < out[2] - 3; }},
        {"vibrance -", ParametersLM::GetFinishingVibranceMinusLutGuid(), kMuted, lessSaturated},
        {"vibrance +", ParametersLM::GetFinishingVibrancePlusLutGuid(), kMuted, moreSaturated},
        {"split warm +",
         ParametersLM::GetSplitColorWarmPlusGuid(),
         {220, 220, 220},
         [](const Patch&, const Patch& out) { return out[0] > out[2] + 5; }},
        {"split warm -",
         ParametersLM::GetSplitColorWarmMinusGuid(),
         {220, 220, 220},
         [](const Patch&, const Patch& out) { return out[2] > out[0] + 5; }},
        {"split cold +",
         ParametersLM::GetSplitColorColdPlusGuid(),
         {40, 40, 40},
         [](const Patch&, const Patch& out) { return out[2] > out[0] + 5; }},
        {"split cold -",
         ParametersLM::GetSplitColorColdMinusGuid(),
         {40, 40, 40},
         [](const Patch&, const Patch& out) { return out[0] > out[2] + 5; }},
    };
    // An empty user directory, so no table of a user's own can take part. Declared before the
    // catalogue, it is removed only after the catalogue is gone.
    QTemporaryDir user;
    LutCatalogue catalogue(std::string(LMV_LIB_DIR) + "/lut", user.path().toStdString());
    for (const Case& c : cases) {
        LutContext* context = catalogue.getLut_builtIn(c.guid, true);
        // A table that cannot be loaded ends the test here, since the next step needs the context.
        ASSERT_NE(context, nullptr) << c.name << " (" << c.guid << ") is not deployed";
        const Patch out = through(context, c.patch);
        EXPECT_TRUE(c.expected(c.patch, out))
            << c.name << ": " << c.patch[0] << "," << c.patch[1] << "," << c.patch[2] << " -> "
            << out[0] << "," << out[1] << "," << out[2];
    }
}

// The saturation and vibrance looks leave a neutral grey as it is; the split colours leave the
// other end of the tonal range alone.
TEST(BuiltInLuts, NeutralsAndTheOtherEndStayPut) {
    QTemporaryDir user;
    LutCatalogue catalogue(std::string(LMV_LIB_DIR) + "/lut", user.path().toStdString());
    // These looks work on saturation, and a grey has none to raise or lower, so 128 may move by 1
    // at most.
    for (const std::string& guid :
         {ParametersLM::GetVibrancyLutGuid(), ParametersLM::GetFinishingSaturationMinusLutGuid(),
          ParametersLM::GetFinishingSaturationPlusLutGuid(),
          ParametersLM::GetFinishingVibranceMinusLutGuid(),
          ParametersLM::GetFinishingVibrancePlusLutGuid()}) {
        LutContext* context = catalogue.getLut_builtIn(guid, true);
        ASSERT_NE(context, nullptr) << guid;
        const Patch out = through(context, kGrey);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], 128, 1) << guid;
    }
    // The warm pair acts on bright tones, as the test above shows with 220; a dark grey of 40 must
    // come through within 1.
    for (const std::string& guid :
         {ParametersLM::GetSplitColorWarmPlusGuid(), ParametersLM::GetSplitColorWarmMinusGuid()}) {
        LutContext* context = catalogue.getLut_builtIn(guid, true);
        ASSERT_NE(context, nullptr) << guid;
        const Patch out = through(context, {40, 40, 40});
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], 40, 1) << guid;
    }
}

}  // namespace
