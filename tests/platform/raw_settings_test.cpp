// Every setting of the RAW record acts on the development: white balance, exposure in EV,
// highlight recovery, fill light, lens correction and preview quality, over DNGs of known scenes;
// the reuse test follows every setting and the caller's record is never altered. The same holds
// through the platform's loading and through its save path.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "BitmapUtils.h"
#include "Environment.h"
#include "LMVRawEngine.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "RawDefaults.h"
#include "RawLensCorrection.h"
#include "RawToneSteps.h"
#include "dng_writer.h"
#include "loaded_fixtures.h"
#include "raw_development.h"
#include "save_test_support.h"

namespace {

// Owns the pixels that deliverImage leaves in data[0]. Copying is deleted because two copies would
// free the same buffer.
struct Transfer {
    LMVImageTransfer t{};
    Transfer() = default;
    Transfer(const Transfer&) = delete;
    ~Transfer() { std::free(t.data[0]); }
    int sample(int x, int y, int c) const {
        // The stride counts bytes, so the row is found on the byte pointer before any cast to
        // 16-bit samples. Within a row the channels are interleaved, 0 red, 1 green, 2 blue: x = 2
        // and c = 1 read index 7.
        const uint8_t* row = t.data[0] + size_t(y) * size_t(t.stride);
        if (t.format == 1) return reinterpret_cast<const uint16_t*>(row)[x * 3 + c];
        return row[x * 3 + c];
    }
};

// A rectangle of the developed picture.
struct Area {
    // x1 and y1 are exclusive: {20, 20, 200, 140} covers 180 x 120 pixels.
    int x0, y0, x1, y1;
};

// Linear light of an 8-bit output sample, through the engine's own output curve.
double linearOf(int encoded) {
    // Built on the first call and kept, because it sends 65536 pixels through the output curve;
    // later calls are plain lookups.
    static const std::vector<double> table = [] {
        // The curve's output for every 16-bit linear input, then the first input of each level.
        std::vector<uint16_t> ramp(65536 * 3);
        for (int i = 0; i < 65536; ++i)
            ramp[size_t(i) * 3] = ramp[size_t(i) * 3 + 1] = ramp[size_t(i) * 3 + 2] = uint16_t(i);
        std::vector<uint8_t> out(ramp.size());
        rawtone::finish(ramp.data(), 65536, rawtone::Steps{}, 8, out.data());
        // Several 16-bit inputs end on the same 8-bit level, so each level gets the mean of its
        // inputs as a fraction of 65535. If inputs 10, 11 and 12 alone gave a level, it would
        // stand for 11 / 65535. Red is enough for the count, since the ramp is grey.
        std::vector<double> sum(256, 0), count(256, 0);
        for (int i = 0; i < 65536; ++i) {
            sum[out[size_t(i) * 3]] += i / 65535.0;
            count[out[size_t(i) * 3]] += 1;
        }
        std::vector<double> level(256, 0);
        for (int v = 0; v < 256; ++v)
            level[size_t(v)] = count[size_t(v)] ? sum[size_t(v)] / count[size_t(v)] : 0;
        return level;
    }();
    return table[size_t(std::clamp(encoded, 0, 255))];
}

// With linear set, each sample is converted before it is averaged; converting the finished mean
// would give another result, because the output curve is not a straight line. That mode needs
// 8-bit samples, as linearOf clamps to 255. An empty area gives 0.
double mean(const Transfer& p, const Area& a, int c, bool linear = false) {
    double s = 0;
    int n = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x, ++n)
            s += linear ? linearOf(p.sample(x, y, c)) : p.sample(x, y, c);
    return n ? s / n : 0;
}

double meanLinear(const Transfer& p, const Area& a) {
    return (mean(p, a, 0, true) + mean(p, a, 1, true) + mean(p, a, 2, true)) / 3;
}

// The standard deviation of one channel in output levels, used as a measure of texture: 0 for a
// flat area, and 2 for an area holding equal numbers of 10 and 14.
double spread(const Transfer& p, const Area& a, int c) {
    const double m = mean(p, a, c);
    double s = 0;
    int n = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x, ++n)
            s += (p.sample(x, y, c) - m) * (p.sample(x, y, c) - m);
    return n ? std::sqrt(s / n) : 0;
}

// The record of the RAW settings panel, switched on, everything neutral.
LMVRAWParams panelRecord() {
    LMVRAWParams p;
    // Gives a defined value to bytes that the initialiser may not write, padding included, because
    // a later test compares whole records with memcmp.
    std::memset(&p, 0, sizeof p);
    initializeDefaultRawParams(&p);
    p.bEnabled = true;
    // Off, so that a test changing one setting measures that setting alone; the lens test switches
    // it on itself.
    p.bLensCorrection = false;
    return p;
}

// Offers each test a temporary directory, the linked LibRaw handle, and the two steps they share:
// write makes a DNG, and develop turns it into pixels. The handle is a precondition, so a failed
// ASSERT in SetUp keeps the test body from running.
class RawSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        handle = LmvPlatformRawLinkedHandle();
        ASSERT_NE(handle, nullptr);
    }
    std::string write(const char* name, const dng_writer::Options& o) {
        const std::string path = dir.filePath(name).toStdString();
        // A failed write is only recorded and the path is returned all the same; the test then
        // stops where developing that file fails.
        EXPECT_TRUE(dng_writer::write(path, o));
        return path;
    }
    // Develops `path` with `record` (final quality) into `out`.
    bool develop(const std::string& path, const LMVRAWParams& record, Transfer& out, int mode = 2) {
        // A fresh engine for each call means that no earlier development can be reused, so the
        // result depends on the file, the record and the mode alone. The pixels belong to out and
        // remain after the engine is gone.
        LMVRawEngine engine(LMVRAWENGINE_LIBRAW, handle);
        if (!engine.initWithFile(path.c_str())) return false;
        return engine.deliverImage(mode, 0, &out.t, &record, nullptr);
    }

    QTemporaryDir dir;
    void* handle = nullptr;
};

// A grey scene with 3 % of it clipped white, so that the picture's white is the file's white.
dng_writer::Options greyScene(float level) {
    dng_writer::Options o;
    o.width = 240;
    o.height = 160;
    o.scene = [level](int x, int y) -> dng_writer::Rgb {
        // The strip is 12 columns by 120 rows, 1440 of 38400 pixels.
        if (x >= 228 && y < 120) return {2.f, 2.f, 2.f};
        return {level, level, level};
    };
    return o;
}

// Ends 28 columns before the white strip at x = 228 and keeps 20 pixels from the top, left and
// bottom edges, so neither the strip nor the border enters a mean.
const Area kGreyArea{20, 20, 200, 140};

}  // namespace

TEST_F(RawSettings, TemperatureAndTintMoveTheColourTheRightWay) {
    const std::string dng = write("grey.dng", greyScene(0.18f));
    // Returns a pointer because Transfer can be neither copied nor moved. Temperature and tint are
    // tried under mode 129; the calls with other modes pass values that are not meant to matter.
    auto develop = [&](int mode, int temperature, int tint) {
        LMVRAWParams p = panelRecord();
        p.bWhiteBalance = true;
        p.iWhiteBalance = mode;
        p.iTemperature = temperature;
        p.iTint = tint;
        auto t = std::make_unique<Transfer>();
        EXPECT_TRUE(this->develop(dng, p, *t));
        return t;
    };
    // A quotient of channel means, so that a change in overall brightness largely cancels out and
    // the colour shift remains.
    auto blueRed = [](const Transfer& t) { return mean(t, kGreyArea, 2) / mean(t, kGreyArea, 0); };
    auto greenMagenta = [](const Transfer& t) {
        return mean(t, kGreyArea, 1) / ((mean(t, kGreyArea, 0) + mean(t, kGreyArea, 2)) / 2);
    };

    // Set for warm light the picture turns blue; set for cool light it turns red.
    const auto warm = develop(129, 3000, 0), cool = develop(129, 8000, 0);
    RecordProperty("blue_red_3000K", std::to_string(blueRed(*warm)));
    RecordProperty("blue_red_8000K", std::to_string(blueRed(*cool)));
    // Divides one ratio by the other: the 3000 K picture must have over 15 percent more blue
    // relative to red than the 8000 K one.
    EXPECT_GT(blueRed(*warm) / blueRed(*cool), 1.15)
        << "3000 K " << blueRed(*warm) << ", 8000 K " << blueRed(*cool);
    // Positive tint compensates green light: the picture turns magenta.
    const auto magenta = develop(129, 6500, 150), green = develop(129, 6500, -150);
    RecordProperty("green_magenta_tint_plus150", std::to_string(greenMagenta(*magenta)));
    RecordProperty("green_magenta_tint_minus150", std::to_string(greenMagenta(*green)));
    EXPECT_LT(greenMagenta(*magenta) * 1.15, greenMagenta(*green));
    // The presets lie along the same line; As Shot is the camera's, with the switch on or off.
    const auto incandescent = develop(1, 0, 0), shady = develop(5, 0, 0);
    EXPECT_GT(blueRed(*incandescent), blueRed(*shady) * 1.15);
    // Mode 0 is given 3000 K on purpose. The byte comparison with the switched-off record below
    // passes only if that temperature is ignored.
    const auto asShot = develop(0, 3000, 0);
    LMVRAWParams off = panelRecord();
    off.bWhiteBalance = false;
    Transfer plain;
    ASSERT_TRUE(this->develop(dng, off, plain));
    EXPECT_EQ(
        std::memcmp(asShot->t.data[0], plain.t.data[0], size_t(plain.t.stride) * plain.t.height),
        0);
    // This camera's As Shot is neutral: grey stays grey.
    EXPECT_NEAR(blueRed(plain), 1.0, 0.03);
}

TEST_F(RawSettings, ExposureIsInEvOverTheWholeRange) {
    // The level leaves room for the largest step: at +3 EV, 0.1 x 8 = 0.8, which is still short of
    // clipping, so the measured ratio is not cut off.
    const std::string dng = write("dark.dng", greyScene(0.1f));
    LMVRAWParams base = panelRecord();
    Transfer zero;
    ASSERT_TRUE(develop(dng, base, zero));
    // Measured in linear light, because only there does one EV mean a factor of two; the encoded
    // samples would not double.
    const double reference = meanLinear(zero, kGreyArea);
    ASSERT_GT(reference, 0.05);
    for (float ev : {-3.f, -2.5f, -2.f, -1.f, -0.5f, 0.5f, 1.f, 2.f, 3.f}) {
        LMVRAWParams p = base;
        p.bExposure = true;
        p.fExposure = ev;
        Transfer t;
        ASSERT_TRUE(develop(dng, p, t)) << ev;
        const double ratio = meanLinear(t, kGreyArea) / reference;
        RecordProperty("linear_mean_ratio_ev_" + std::to_string(ev), std::to_string(ratio));
        // The logarithm turns the ratio back into EV: a picture 4 times as bright gives 2. The
        // tolerance of 0.12 lets +2 EV range from about 3.68 to 4.35 times.
        EXPECT_NEAR(std::log2(ratio), ev, 0.12) << "EV " << ev << " gave x" << ratio;
    }
    // With the switch off the value does nothing.
    LMVRAWParams off = base;
    off.bExposure = false;
    off.fExposure = 2;
    Transfer t;
    ASSERT_TRUE(develop(dng, off, t));
    EXPECT_NEAR(meanLinear(t, kGreyArea), reference, reference * 0.01);
}

TEST_F(RawSettings, HighlightRecoveryBringsBackAClippedPatchAndKeepsTheRest) {
    // Green clips first under this camera's light; red and blue still hold the patch's texture.
    dng_writer::Options o;
    o.width = 300;
    o.height = 200;
    o.asShotNeutral = {0.5f, 1.f, 0.7f};
    o.scene = [](int x, int y) -> dng_writer::Rgb {
        // The background stays at 0.2. Inside the rectangle the product of sines lies between -1
        // and 1, so the patch runs from 1.0 to 1.6 and holds a texture above the clipping point.
        float v = 0.2f;
        if (x >= 200 && x < 280 && y >= 50 && y < 150)
            v = 1.0f + 0.6f * (0.5f + 0.5f * std::sin(x * 0.3f) * std::sin(y * 0.3f));
        return {v, v, v};
    };
    const std::string dng = write("clipped.dng", o);
    // The measured patch lies 10 pixels inside the textured rectangle, so its edge against the
    // dark background cannot add to the spread. The second area checks that the unclipped part
    // keeps its level.
    const Area patch{210, 60, 270, 140}, rest{20, 60, 180, 140};
    LMVRAWParams off = panelRecord();
    Transfer clipped;
    ASSERT_TRUE(develop(dng, off, clipped));
    EXPECT_LT(spread(clipped, patch, 1), 1.0) << "without recovery the patch is flat white";
    RecordProperty("patch_spread_off", std::to_string(spread(clipped, patch, 1)));
    // More strength, more of the patch's texture.
    double previous = 0;
    // Each pass pairs a strength with the least spread it must reach. In the first, previous is 0
    // and 2.0 decides; in the second, every channel must exceed the larger of 4.0 and 1.3 times
    // the green spread at strength 30. A spread of 5 there would ask for more than 6.5.
    for (const auto& [strength, least] : {std::pair<int, double>{30, 2.0}, {100, 4.0}}) {
        LMVRAWParams on = off;
        on.bHighlights = true;
        on.iHighlights = strength;
        Transfer recovered;
        ASSERT_TRUE(develop(dng, on, recovered));
        for (int c = 0; c < 3; ++c) {
            EXPECT_GT(spread(recovered, patch, c), std::max(least, previous * 1.3))
                << "strength " << strength << " channel " << c;
            EXPECT_NEAR(mean(recovered, rest, c), mean(clipped, rest, c), 1.5)
                << "strength " << strength << " channel " << c;
        }
        // Green is carried over to the next pass because it is the channel that was flat without
        // recovery.
        previous = spread(recovered, patch, 1);
        RecordProperty("patch_spread_strength_" + std::to_string(strength),
                       std::to_string(previous));
        RecordProperty("rest_mean_change_strength_" + std::to_string(strength),
                       std::to_string(mean(recovered, rest, 1) - mean(clipped, rest, 1)));
    }
    // The switch alone, at 0, changes nothing.
    LMVRAWParams zero = off;
    zero.bHighlights = true;
    Transfer same;
    ASSERT_TRUE(develop(dng, zero, same));
    EXPECT_EQ(std::memcmp(same.t.data[0], clipped.t.data[0], size_t(same.t.stride) * same.t.height),
              0);
}

TEST_F(RawSettings, FillLightLiftsShadowsOnly) {
    dng_writer::Options o = greyScene(0.f);
    o.scene = [](int x, int y) -> dng_writer::Rgb {
        if (x >= 228 && y < 120) return {2.f, 2.f, 2.f};
        // Three vertical bands: 0.01 up to column 69, 0.2 up to 139 and 0.6 beyond, with the white
        // strip kept at the right. The areas below stay 10 columns away from each change of band,
        // so a mean does not mix two of them.
        const float v = x < 70 ? 0.01f : x < 140 ? 0.2f : 0.6f;
        return {v, v, v};
    };
    const std::string dng = write("bands.dng", o);
    const Area shadow{10, 20, 60, 140}, mid{80, 20, 130, 140}, bright{150, 20, 220, 140};
    LMVRAWParams off = panelRecord();
    Transfer plain;
    ASSERT_TRUE(develop(dng, off, plain));
    LMVRAWParams on = off;
    on.bFillLight = true;
    on.dFillLight = 2.5;
    Transfer filled;
    ASSERT_TRUE(develop(dng, on, filled));
    RecordProperty("shadow_mean_off", std::to_string(mean(plain, shadow, 1)));
    RecordProperty("shadow_mean_fill_2_5", std::to_string(mean(filled, shadow, 1)));
    RecordProperty("mid_mean_change", std::to_string(mean(filled, mid, 1) - mean(plain, mid, 1)));
    RecordProperty("bright_mean_change",
                   std::to_string(mean(filled, bright, 1) - mean(plain, bright, 1)));
    // The limits are in 8-bit output levels: the shadow must rise by more than 15, while the other
    // two bands may move by no more than 0.5.
    EXPECT_GT(mean(filled, shadow, 1), mean(plain, shadow, 1) + 15);
    EXPECT_NEAR(mean(filled, mid, 1), mean(plain, mid, 1), 0.5);
    EXPECT_NEAR(mean(filled, bright, 1), mean(plain, bright, 1), 0.5);
    // Half the amount lifts less.
    on.dFillLight = 1.0;
    Transfer less;
    ASSERT_TRUE(develop(dng, on, less));
    EXPECT_GT(mean(less, shadow, 1), mean(plain, shadow, 1) + 5);
    EXPECT_LT(mean(less, shadow, 1), mean(filled, shadow, 1) - 5);
}

namespace {

// Columns of the dark grid lines crossing row `y` (the middle of each dark run).
std::vector<double> lineColumns(const Transfer& t, int y) {
    std::vector<double> columns;
    // Holds the first column of the current dark run, or -1 outside one. A run that reaches the
    // right border is not recorded, because only the next bright pixel closes it.
    int start = -1;
    for (int x = 0; x < t.t.width; ++x) {
        const bool dark = t.sample(x, y, 1) < 128;
        if (dark && start < 0) start = x;
        if (!dark && start >= 0) {
            // x is already the first bright column, so the run ended at x - 1: dark columns 10 to
            // 13 give (10 + 14 - 1) / 2.0 = 11.5. Dividing by 2.0 keeps the half pixel.
            columns.push_back((start + x - 1) / 2.0);
            start = -1;
        }
    }
    return columns;
}

}  // namespace

TEST_F(RawSettings, LensCorrectionMovesTheGridsEdgeLines) {
    dng_writer::Options o;
    o.width = 600;
    o.height = 400;
    o.make = "Canon";
    o.model = "Canon EOS 40D";
    o.lens = "Canon EF-S 10-22mm f/3.5-4.5 USM";
    o.focalLength = 10;
    o.aperture = 8;
    o.scene = dng_writer::grid(o.width, o.height, 12);
    const std::string known = write("lens.dng", o);
    // Scene, size, focal length and aperture stay the same; only the names change. The two files
    // therefore differ in whether a lens profile can be found, not in what the picture shows.
    o.make = "Kestrum";
    o.model = "Test Camera";
    o.lens = "Kestrum 10mm";
    const std::string unknown = write("nolens.dng", o);

    LMVRawEngine engine(LMVRAWENGINE_LIBRAW, handle);
    ASSERT_TRUE(engine.initWithFile(known.c_str()));
    std::string camera, lens;
    ASSERT_TRUE(engine.getRawProperties(&camera, &lens));
    EXPECT_EQ(lens, "Canon EF-S 10-22mm f/3.5-4.5 USM");
    EXPECT_TRUE(engine.lensProfileFound());
    EXPECT_TRUE(rawlens::hasProfile(camera, lens)) << camera;
    EXPECT_FALSE(rawlens::hasProfile("Kestrum Test Camera", "Kestrum 10mm"));

    LMVRAWParams off = panelRecord();
    LMVRAWParams on = off;
    on.bLensCorrection = true;
    Transfer before, after;
    ASSERT_TRUE(develop(known, off, before));
    ASSERT_TRUE(develop(known, on, after));
    ASSERT_EQ(before.t.width, after.t.width);
    // Near the top edge the outermost lines move; in the centre row the middle line stays.
    const std::vector<double> a = lineColumns(before, 20), b = lineColumns(after, 20);
    // front and back need a filled vector, so the test stops here if the row shows too few lines.
    ASSERT_GE(a.size(), 4u);
    ASSERT_GE(b.size(), 4u);
    RecordProperty("left_line_shift_px", std::to_string(b.front() - a.front()));
    RecordProperty("right_line_shift_px", std::to_string(b.back() - a.back()));
    EXPECT_GT(std::fabs(a.front() - b.front()), 1.5) << a.front() << " vs " << b.front();
    EXPECT_GT(std::fabs(a.back() - b.back()), 1.5) << a.back() << " vs " << b.back();

    // Without a profile lens correction changes nothing.
    Transfer plain, corrected;
    ASSERT_TRUE(develop(unknown, off, plain));
    ASSERT_TRUE(develop(unknown, on, corrected));
    EXPECT_EQ(
        std::memcmp(plain.t.data[0], corrected.t.data[0], size_t(plain.t.stride) * plain.t.height),
        0);
    LMVRawEngine other(LMVRAWENGINE_LIBRAW, handle);
    ASSERT_TRUE(other.initWithFile(unknown.c_str()));
    EXPECT_FALSE(other.lensProfileFound());
}

TEST_F(RawSettings, PreviewQualityDevelopsAtHalfSize) {
    const std::string dng = write("grey.dng", greyScene(0.18f));
    LMVRAWParams p = panelRecord();
    Transfer full, preview;
    ASSERT_TRUE(develop(dng, p, full));
    p.bPreviewQuality = true;
    ASSERT_TRUE(develop(dng, p, preview));
    EXPECT_EQ(preview.t.width, full.t.width / 2);
    EXPECT_EQ(preview.t.height, full.t.height / 2);
    // The area is kGreyArea with each coordinate halved, so both means cover the same part of the
    // scene. Two levels of difference are allowed for the other way of developing.
    EXPECT_NEAR(mean(preview, Area{10, 10, 100, 70}, 1), mean(full, kGreyArea, 1), 2.0);
}

TEST_F(RawSettings, TheReuseTestFollowsEverySettingAndTheRecordStaysTheCallers) {
    const std::string dng = write("grey.dng", greyScene(0.18f));
    LMVRawEngine engine(LMVRAWENGINE_LIBRAW, handle);
    ASSERT_TRUE(engine.initWithFile(dng.c_str()));
    const LMVRAWParams base = panelRecord();
    // Nothing has been developed yet, so even the neutral record needs a conversion. The delivery
    // below then makes base the settings that later records are compared with.
    EXPECT_TRUE(engine.needsRawConversion(&base));
    Transfer t;
    ASSERT_TRUE(engine.deliverImage(2, 0, &t.t, &base, nullptr));
    EXPECT_FALSE(engine.needsRawConversion(&base));

    // Most entries change a value and leave its switch alone, so they count on panelRecord having
    // the switches for exposure, highlights, fill light and white balance on. Behind a switch that
    // is off, a value would not ask for a new development.
    const std::vector<std::pair<const char*, std::function<void(LMVRAWParams&)>>> changes = {
        {"exposure", [](LMVRAWParams& p) { p.fExposure = -1; }},
        {"highlights", [](LMVRAWParams& p) { p.iHighlights = 40; }},
        {"fill light", [](LMVRAWParams& p) { p.dFillLight = 1; }},
        {"fill range",
         [](LMVRAWParams& p) {
             p.dFillLight = 1;
             p.dFillRange = 0.5;
         }},
        {"white balance", [](LMVRAWParams& p) { p.iWhiteBalance = 3; }},
        {"temperature",
         [](LMVRAWParams& p) {
             p.iWhiteBalance = 129;
             p.iTemperature = 4000;
         }},
        {"lens correction", [](LMVRAWParams& p) { p.bLensCorrection = true; }},
        {"bit depth", [](LMVRAWParams& p) { p.iBitDepth = 1; }},
        {"profile", [](LMVRAWParams& p) { p.iProfile = 2; }},
        {"preview quality", [](LMVRAWParams& p) { p.bPreviewQuality = true; }},
    };
    for (const auto& change : changes) {
        // Starts from base each time, so changes do not add up. Asking must not replace the
        // remembered settings either: the hidden record, asked after this loop, still has to match
        // base.
        LMVRAWParams p = base;
        change.second(p);
        EXPECT_TRUE(engine.needsRawConversion(&p)) << change.first;
    }
    // Values behind a switch that is off develop as before.
    LMVRAWParams hidden = base;
    hidden.bExposure = false;
    hidden.fExposure = 2;
    hidden.bFillLight = false;
    hidden.dFillLight = 2;
    hidden.bWhiteBalance = false;
    hidden.iWhiteBalance = 4;
    EXPECT_FALSE(engine.needsRawConversion(&hidden));

    // Out-of-range values develop without touching the caller's record.
    LMVRAWParams wild = base;
    wild.fExposure = 10;
    wild.iHighlights = 500;
    wild.iTemperature = 100000;
    wild.iWhiteBalance = 129;
    // Taken before the delivery, so a limited value written back into the caller's record, such as
    // an exposure cut down from 10, would show in the byte comparison.
    const LMVRAWParams copy = wild;
    ASSERT_TRUE(engine.deliverImage(2, 0, &t.t, &wild, nullptr));
    EXPECT_EQ(std::memcmp(&wild, &copy, sizeof wild), 0);
}

TEST_F(RawSettings, TheSettingsActWhenThePlatformLoadsAndWhenItSaves) {
    const std::string dng = write("grey.dng", greyScene(0.18f));
    Environment::setBinDirectory(QString::fromStdString(loaded_fixtures::libDir()));
    Environment::setAiEngine(nullptr);
    auto record = [](int temperature, float ev) {
        LMVRAWParams p = panelRecord();
        p.bWhiteBalance = true;
        p.iWhiteBalance = 129;
        p.iTemperature = temperature;
        // Sets the value only and relies on panelRecord for the exposure switch; white balance is
        // switched on explicitly above.
        p.fExposure = ev;
        return p;
    };
    auto blueRed = [](const QImage& image) {
        double r = 0, b = 0;
        // The borders are fractions of the picture, so they still fit if it comes back scaled. At
        // 240 x 160 they give rows 20 to 139 and columns 20 to 199, the same as kGreyArea and
        // clear of the white strip.
        for (int y = image.height() / 8; y < image.height() * 7 / 8; ++y)
            for (int x = image.width() / 12; x < image.width() * 10 / 12; ++x) {
                const QRgb c = image.pixel(x, y);
                r += qRed(c);
                b += qBlue(c);
            }
        return b / r;
    };
    auto lightness = [](const QImage& image) {
        // A sum of green and not a mean, so two results can be compared only when the pictures
        // have the same size.
        double s = 0;
        for (int y = image.height() / 8; y < image.height() * 7 / 8; ++y)
            for (int x = image.width() / 12; x < image.width() * 10 / 12; ++x)
                s += qGreen(image.pixel(x, y));
        return s;
    };

    // Loading, as the program shows a photograph.
    LMVRAWParams warm = record(3000, 0), cool = record(8000, 0), bright = record(6500, 1);
    const auto a = raw_development::develop(dng, handle, &warm);
    const auto b = raw_development::develop(dng, handle, &cool);
    const auto c = raw_development::develop(dng, handle, &bright);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    ASSERT_EQ(c.status, 0);
    EXPECT_GT(blueRed(a.picture) / blueRed(b.picture), 1.15);
    EXPECT_GT(lightness(c.picture), lightness(b.picture) * 1.2);

    // Saving, as the program writes a photograph.
    auto save = [&](LMVRAWParams p, const char* name) {
        // The record comes in by value, so whatever the save does with it cannot reach warm, cool
        // or bright. A new facade for each call keeps one save from carrying state into the next.
        LMVSaveSettings settings = savetest::plainSave(0.95f);
        LMVCropSettings crop = savetest::noCrop();
        QLMVPlatform facade(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
        QLMVParams params(4);
        const QString out = dir.filePath(QString::fromLatin1(name));
        EXPECT_EQ(facade.processImageFromPath(QString::fromStdString(dng), out, &params, true,
                                              &settings, &crop, false, QString(), nullptr, 0, 1,
                                              handle, &p, {}, nullptr),
                  0);
        // Reads the written file back, so the checks below judge what was saved and not a picture
        // in memory. A file that cannot be read gives a null image, for which the test asserts on
        // the first one.
        return QImage(out);
    };
    const QImage savedWarm = save(warm, "warm.png"), savedCool = save(cool, "cool.png");
    const QImage savedBright = save(bright, "bright.png");
    ASSERT_FALSE(savedWarm.isNull());
    ASSERT_EQ(savedWarm.size(), savedCool.size());
    EXPECT_GT(blueRed(savedWarm) / blueRed(savedCool), 1.15);
    EXPECT_GT(lightness(savedBright), lightness(savedCool) * 1.2);
}
