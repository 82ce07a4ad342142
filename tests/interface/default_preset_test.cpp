// The default correction preset: it loads, and on a small daylight scene with a grey card it
// reduces a green cast, does not brighten an overexposed copy and removes noise; on real
// photographs it takes strong casts off both axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "LumoraPro.h"

namespace {

struct Rgb {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
};

uint8_t to8(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

// Sky, textured ground, four coloured objects and an 18 % grey card.
Rgb scene() {
    Rgb s{384, 256, {}};
    s.px.resize(static_cast<size_t>(s.w) * s.h * 3);
    const float objects[4][3] = {{200, 40, 35}, {40, 150, 60}, {40, 70, 180}, {230, 200, 40}};
    std::mt19937 rng(3);
    std::normal_distribution<float> grain(0.0f, 1.5f);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const float fx = static_cast<float>(x) / s.w, fy = static_cast<float>(y) / s.h;
            float c[3];
            if (fy < 0.45f) {
                c[0] = 110 + 80 * fy, c[1] = 150 + 60 * fy, c[2] = 225 - 10 * fy;
            } else {
                const float t = 0.5f + 0.5f * std::sin(fx * 90.0f) * std::sin(fy * 70.0f);
                c[0] = 110 + 30 * t, c[1] = 95 + 25 * t, c[2] = 70 + 20 * t;
            }
            for (int o = 0; o < 4; ++o)
                if (std::fabs(fx - 0.15f - 0.2f * o) < 0.07f && std::fabs(fy - 0.7f) < 0.12f)
                    std::copy(objects[o], objects[o] + 3, c);
            if (fx > 0.85f && fx < 0.97f && fy > 0.55f && fy < 0.9f) c[0] = c[1] = c[2] = 118;
            const float n = grain(rng);
            for (int i = 0; i < 3; ++i)
                s.px[(static_cast<size_t>(y) * s.w + x) * 3 + i] = to8(c[i] + n);
        }
    return s;
}

float linear(uint8_t v) {
    const float f = v / 255.0f;
    return f <= 0.04045f ? f / 12.92f : std::pow((f + 0.055f) / 1.055f, 2.4f);
}

uint8_t encoded(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return to8(255.0f * (v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f));
}

// Channel gains in linear light, like a white-balance error.
Rgb cast(const Rgb& in, float r, float g, float b) {
    Rgb out = in;
    const float gains[3] = {r, g, b};
    for (size_t i = 0; i < out.px.size(); ++i) out.px[i] = encoded(linear(in.px[i]) * gains[i % 3]);
    return out;
}

Rgb scaled(const Rgb& in, float k, float noise = 0) {
    Rgb out = in;
    std::mt19937 rng(5);
    std::normal_distribution<float> n(0.0f, noise > 0 ? noise : 1.0f);
    for (size_t i = 0; i < out.px.size(); ++i)
        out.px[i] = to8(in.px[i] * k + (noise > 0 ? n(rng) : 0));
    return out;
}

double meanLuma(const Rgb& s) {
    double sum = 0;
    for (size_t i = 0; i < s.px.size(); i += 3)
        sum += 0.299 * s.px[i] + 0.587 * s.px[i + 1] + 0.114 * s.px[i + 2];
    return sum / (s.px.size() / 3);
}

// Log ratio of a channel's mean to green's.
double channelRatio(const Rgb& s, int channel) {
    double m[3] = {0, 0, 0};
    for (size_t k = 0; k < s.px.size(); ++k) m[k % 3] += s.px[k];
    return std::log(m[channel] / m[1]);
}

// Distance of the channel balance (log ratios of the means to green) from the reference's.
double castDistance(const Rgb& s, const Rgb& reference) {
    auto ratios = [](const Rgb& i, double out[2]) {
        double m[3] = {0, 0, 0};
        for (size_t k = 0; k < i.px.size(); ++k) m[k % 3] += i.px[k];
        out[0] = std::log(m[0] / m[1]);
        out[1] = std::log(m[2] / m[1]);
    };
    double a[2], b[2];
    ratios(s, a);
    ratios(reference, b);
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

// Noise from the second differences of neighbouring luma values.
double noise(const Rgb& s) {
    std::vector<float> y(static_cast<size_t>(s.w) * s.h);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = 0.299f * s.px[i * 3] + 0.587f * s.px[i * 3 + 1] + 0.114f * s.px[i * 3 + 2];
    double sum = 0;
    for (int r = 1; r < s.h - 1; ++r)
        for (int c = 1; c < s.w - 1; ++c) {
            auto at = [&](int dr, int dc) { return y[static_cast<size_t>(r + dr) * s.w + c + dc]; };
            sum += std::fabs(at(-1, -1) - 2 * at(-1, 0) + at(-1, 1) - 2 * at(0, -1) + 4 * at(0, 0) -
                             2 * at(0, 1) + at(1, -1) - 2 * at(1, 0) + at(1, 1));
        }
    return sum * std::sqrt(M_PI / 2) / (6.0 * (s.w - 2) * (s.h - 2));
}

class DefaultPreset : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(LMV_ReadPresets(&param_, LMV_DEFAULT_PRESET), 0) << LMV_DEFAULT_PRESET;
        engine_ = LMV_CreateEngine();
        ASSERT_NE(engine_, nullptr);
        // An automatic AI white balance needs the AI colour model, which sits beside the library.
        if (param_.dp2.bEnabled && param_.dp2.bAuto) {
            std::string library = LMV_AIENGINE_LIBRARY;
            library.resize(library.find_last_of('/'));
            ASSERT_EQ(LMV_LoadAIEngine(engine_, 0x10, library.c_str()) & 0x10, 0x10);
        }
    }
    void TearDown() override { LMV_DestroyEngine(engine_); }

    // Analyses with the features the preset needs and corrects in place; with `balanceOnly` only
    // the AI white balance runs.
    void correct(Rgb& s, bool balanceOnly = false) {
        LMVIMAGE view{s.w, s.h, s.w * 3, LMV_FMT_RGB8, s.px.data()};
        const bool aicolor = param_.dp2.bEnabled && param_.dp2.bAuto;
        const unsigned flags = LMV_CALC_CORE | (aicolor ? unsigned{LMV_CALC_AICOLOR} : 0u) |
                               (param_.nr.bEnabled ? unsigned{LMV_CALC_NOISE} : 0u);
        LMVPROFILE* profile = LMV_Calc(&view, nullptr, engine_, flags, -1, nullptr, nullptr,
                                       nullptr, 1, aicolor ? engine_ : nullptr);
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->coreStatus, 0);
        LMVPARAM p = param_;
        if (balanceOnly) p.core.bEnabled = p.nr.bEnabled = 0;
        EXPECT_GE(LMV_Apply(&view, engine_, profile, &p, nullptr, 100, nullptr), 0);
        LMV_ReleaseProfile(profile);
    }

    LMVPARAM param_{};
    LMVENGINE* engine_ = nullptr;
};

TEST_F(DefaultPreset, LoadsWithAiWhiteBalanceLevelsAndNoiseRemoval) {
    EXPECT_EQ(param_.core.bEnabled, 1);
    // The AI white balance removes casts; the tint removal, which added to blue ones, is off.
    EXPECT_EQ(param_.dp2.bEnabled, 1);
    EXPECT_EQ(param_.dp2.bAuto, 1);
    EXPECT_EQ(param_.core.bAbnormalTintRemoval, 0);
    EXPECT_EQ(param_.core.bVibrancy, 0);  // the black level stays: it crushed dark photographs
    EXPECT_EQ(param_.core.bUseAutomaticStrengthSelection, 1);
    EXPECT_EQ(param_.core.bDynamicRange, 1);  // the levels stretch
    EXPECT_EQ(param_.core.bSharpen, 0);
    EXPECT_EQ(param_.core.bLocalContrast, 0);
    EXPECT_EQ(param_.nr.bEnabled, 1);
}

// A scene with a white sheet under a green cast must not stay as green (the AI white balance
// is on).
TEST_F(DefaultPreset, ReducesAGreenCast) {
    Rgb original = scene();
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 70; ++x) std::fill_n(&original.px[(y * original.w + x) * 3], 3, 245);
    Rgb s = cast(original, 0.82f, 1.15f, 0.82f);
    const double before = castDistance(s, original);
    correct(s);
    EXPECT_LT(castDistance(s, original), 0.95 * before);
}

// Under a blue light the white sheet's blue clips, and the balance reads blue from red. The
// library applies it as a channel curve that shifts the mid-tones and keeps white, which with
// the reading's own delta moved blue by about 60 % of the cast; the delta fitted to the
// reading's gain moves it by all of it.
TEST_F(DefaultPreset, BalanceTakesAClippedBlueAsFarAsItsReading) {
    Rgb original = scene();
    for (int y = 0; y < original.h * 45 / 100; ++y)  // a grey wall in place of the sky
        for (int x = 0; x < original.w; ++x)
            std::fill_n(&original.px[(y * original.w + x) * 3], 3, 150 + x / 16);
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 70; ++x) std::fill_n(&original.px[(y * original.w + x) * 3], 3, 235);
    Rgb s = cast(original, 0.8f, 0.95f, 1.25f);
    const double blue = channelRatio(original, 2), before = channelRatio(s, 2) - blue;
    ASSERT_GT(before, 0.1);
    correct(s, true);
    EXPECT_LT(std::fabs(channelRatio(s, 2) - blue), 0.25 * before);
}

TEST_F(DefaultPreset, DoesNotBrightenAnOverexposedCopy) {
    Rgb s = scaled(scene(), 1.5f);
    const double before = meanLuma(s);
    correct(s);
    EXPECT_LE(meanLuma(s), before);
}

TEST_F(DefaultPreset, NoisyDarkCopyEndsClearlyQuieterThanPlainBrightening) {
    Rgb s = scaled(scene(), 0.5f, 6.0f);
    const double inLuma = meanLuma(s);
    Rgb plain = s;
    correct(s);
    ASSERT_GT(meanLuma(s), inLuma);  // it is brightened
    plain = scaled(plain, static_cast<float>(meanLuma(s) / inLuma));
    EXPECT_LT(noise(s), 0.75 * noise(plain));
}

// A photograph as RGB, scaled to at most 1280 pixels on its longer side.
bool photograph(const std::string& path, Rgb& out) {
    cv::Mat m = cv::imread(path, cv::IMREAD_COLOR);
    if (m.empty()) return false;
    const double k = 1280.0 / std::max(m.cols, m.rows);
    if (k < 1) cv::resize(m, m, cv::Size(), k, k, cv::INTER_AREA);
    cv::cvtColor(m, m, cv::COLOR_BGR2RGB);
    out.w = m.cols;
    out.h = m.rows;
    out.px.assign(m.data, m.data + m.total() * 3);
    return true;
}

// Each channel's encoded values multiplied and clipped, as an image editor's channel multiply.
Rgb multiplied(const Rgb& in, const float gains[3]) {
    Rgb out = in;
    for (size_t i = 0; i < out.px.size(); ++i) out.px[i] = to8(in.px[i] * gains[i % 3]);
    return out;
}

// Strong casts (red up and blue down, blue up and red down, green up): after the correction
// each axis (red and blue against green) keeps at most a third of the cast. Before, a clipped
// red was not read at all and every reading stopped at a log gain of 0.15.
TEST_F(DefaultPreset, TakesStrongCastsOffBothAxesOfRealPhotographs) {
    const std::string mate = "/usr/share/backgrounds/mate/nature/";
    const std::string opencv = "/usr/share/doc/opencv-doc/examples/data/";
    const struct {
        const char* name;
        float gains[3];
        std::string photo;
        bool linear = false;  // gains in linear light, as a white-balance error makes them
    } cases[] = {
        {"warm", {1.25f, 1.0f, 0.8f}, opencv + "messi5.jpg"},
        {"warm", {1.25f, 1.0f, 0.8f}, opencv + "home.jpg"},
        {"blue", {0.85f, 1.0f, 1.3f}, mate + "LadyBird.jpg"},
        {"blue", {0.85f, 1.0f, 1.3f}, opencv + "squirrel_cls.jpg"},
        {"green", {0.9f, 1.25f, 0.9f}, mate + "LadyBird.jpg"},
        {"green", {0.9f, 1.25f, 0.9f}, opencv + "home.jpg"},
        // A cooler light: red's own reading is small, and its delta as written moved red by
        // about half of it.
        {"cool light", {0.8f, 0.95f, 1.25f}, opencv + "aero1.jpg", true},
        {"cool light", {0.8f, 0.95f, 1.25f}, opencv + "butterfly.jpg", true},
        {"cool light", {0.8f, 0.95f, 1.25f}, opencv + "squirrel_cls.jpg", true},
        {"cool light", {0.8f, 0.95f, 1.25f}, mate + "TwoWings.jpg", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " cast on " + c.photo);
        Rgb original;
        if (!photograph(c.photo, original)) {
            ADD_FAILURE() << "no photograph (mate-backgrounds, opencv-doc: tools/setup.sh)";
            continue;
        }
        Rgb s = c.linear ? cast(original, c.gains[0], c.gains[1], c.gains[2])
                         : multiplied(original, c.gains);
        double cast[2];
        for (int axis = 0; axis < 2; ++axis)
            cast[axis] = channelRatio(s, 2 * axis) - channelRatio(original, 2 * axis);
        correct(s);
        for (int axis = 0; axis < 2; ++axis) {
            const double left = channelRatio(s, 2 * axis) - channelRatio(original, 2 * axis);
            EXPECT_LT(std::fabs(left), std::fabs(cast[axis]) / 3)
                << (axis == 0 ? "red" : "blue") << " against green: cast " << cast[axis]
                << ", left " << left;
        }
    }
}

// Undamaged photographs whose brightest pixels are a coloured surface (yellow flowers, a
// yellow-green meadow, a blue sky over yellow objects) or whose light is plainly cool or warm (a
// storm sky, a sunset): the balance alone moves neither axis further than the capped reading of
// their white patch does. Fitting every reading's delta to its gain moved the storm, the wood
// and the night sky by 0.05 to 0.06 more.
TEST_F(DefaultPreset, LeavesUndamagedPhotographsWithColouredHighlightsNearlyAsTheyAre) {
    const std::string mate = "/usr/share/backgrounds/mate/nature/";
    const std::string plasma = "/usr/share/wallpapers/";
    const struct {
        std::string photo;
        double most;  // the largest change of either log ratio to green
    } cases[] = {
        {mate + "YellowFlower.jpg", 0.17},
        {mate + "Garden.jpg", 0.19},
        {mate + "FreshFlower.jpg", 0.135},
        {mate + "GreenMeadow.jpg", 0.195},
        {mate + "Storm.jpg", 0.115},
        {mate + "Wood.jpg", 0.065},
        {plasma + "OneStandsOut/contents/images/1280x800.jpg", 0.185},
        {plasma + "BytheWater/contents/images/1280x800.jpg", 0.135},
        {plasma + "DarkestHour/contents/images/1280x800.jpg", 0.195},
        {plasma + "summer_1am/contents/images/1280x800.jpg", 0.095},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photo);
        Rgb original;
        if (!photograph(c.photo, original)) {
            ADD_FAILURE() << "no photograph (mate-backgrounds, plasma-workspace-wallpapers)";
            continue;
        }
        Rgb s = original;
        correct(s, true);
        for (int axis = 0; axis < 2; ++axis) {
            const double moved = channelRatio(s, 2 * axis) - channelRatio(original, 2 * axis);
            EXPECT_LE(std::fabs(moved), c.most) << (axis == 0 ? "red" : "blue") << " against green";
        }
    }
}

}  // namespace
