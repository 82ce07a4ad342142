/*
 * Checks that the fast forms of the 16-bit stages give exactly the samples of a plain rule, for
 * the first pass, the rescaling to a map, the skin stage and the tone blend. The tests build input
 * that sweeps the levels, copy it, run the fast form on one copy and the plain rule on the other,
 * and compare sample by sample. The plain rule is either the same function with its last argument
 * false or a separate per-pixel function. Up to five differences are printed, but the total is
 * counted and must be 0. Several tests also check that the input really exercised the stage,
 * because two forms that do nothing would agree as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "exposure_curves.h"
#include "skin_tone.h"
#include "unified_correction.h"

namespace {

// Every level of each channel in turn, the other two held at a low, a middle and a top level,
// in pixels of `step` samples; a fourth sample, when there is one, holds a marker.
std::vector<uint16_t> everyLevelImage(int32_t step, int32_t* rows) {
    const uint16_t others[3] = {0, 30000, 65535};
    *rows = 9;
    std::vector<uint16_t> px(static_cast<size_t>(65536) * step * *rows);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) {
            // Rows are grouped by the swept channel, then by the level of the other two: c = 1 and
            // k = 2 give row 5, where green runs through 0 to 65535 while red and blue stay at
            // 65535.
            uint16_t* row = px.data() + static_cast<size_t>(3 * c + k) * 65536 * step;
            for (int32_t s = 0; s < 65536; ++s) {
                uint16_t* p = row + static_cast<size_t>(s) * step;
                for (int j = 0; j < 3; ++j) p[j] = j == c ? static_cast<uint16_t>(s) : others[k];
                if (step == 4) p[3] = 0xBEEF;
            }
        }
    return px;
}

TEST(CorrectionFirstPass16, TabledFormMatchesTheDirectRuleForEveryLevel) {
    struct Case {
        const char* name;
        FirstPass16 pass;
        int32_t step;
    };
    // After the name come the switches for the cast and for the levels, two level values, the gain
    // and the three channel factors. The level values are 8-bit levels times 256. The factors go
    // far beyond a plausible cast, also to negative values, to reach the ends of the tables.
    const Case cases[] = {
        {"neutral cast with levels", {true, true, 0, 0, 1000, {1000, 1000, 1000}}, 3},
        {"cast overflowing in red", {true, true, 200 * 256, 12 * 256, 1187, {1250, 980, 760}}, 4},
        {"cast without levels", {true, false, 30 * 256, 0, 1000, {1400, 1000, 600}}, 3},
        {"negative and large factors", {true, true, 0, 5 * 256, 1500, {-300, 2000, 1000}}, 3},
        {"extreme factors", {true, true, 255 * 256, 0, 1000, {1000000, 0, -1000000}}, 4},
        {"levels alone", {false, true, 40 * 256, 10 * 256, 1320, {1000, 1000, 1000}}, 3},
        {"levels with no gain", {false, true, 0, 0, 0, {1000, 1000, 1000}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t rows = 0;
        std::vector<uint16_t> tabled = everyLevelImage(c.step, &rows);
        std::vector<uint16_t> direct = tabled;
        const std::vector<uint16_t> source = tabled;
        // The stride counts 16-bit samples, not bytes, as the pointers are to uint16_t.
        const int32_t stride = 65536 * c.step;
        FirstPass16Rows(tabled.data(), tabled.data() + 1, tabled.data() + 2, 65536, rows, c.step,
                        stride, c.pass, true);
        FirstPass16Rows(direct.data(), direct.data() + 1, direct.data() + 2, 65536, rows, c.step,
                        stride, c.pass, false);
        // The direct form must change something; otherwise the comparison below would hold for two
        // passes that left the image alone.
        ASSERT_NE(direct, source);
        size_t mismatches = 0;
        for (size_t i = 0; i < direct.size(); ++i) {
            // The counter moves just where the samples differ, because && skips its right side
            // otherwise. It goes on counting after the fifth report, so the total below is
            // complete.
            if (tabled[i] != direct[i] && mismatches++ < 5) {
                ADD_FAILURE() << "sample " << i % c.step << " of pixel " << i / c.step << ": "
                              << tabled[i] << " tabled, " << direct[i] << " direct";
            }
        }
        EXPECT_EQ(mismatches, 0u);
        if (c.step == 4) {
            // The fourth sample belongs to no channel and must keep its marker. The direct form is
            // covered too, since it was found equal above.
            for (size_t i = 3; i < direct.size(); i += 4) ASSERT_EQ(tabled[i], 0xBEEF);
        }
    }
}


// The plain per-pixel rescaling rule.
void rescalePlain(uint16_t* p, float m) {
    const int32_t M = std::max(p[0], std::max(p[1], p[2]));
    // The factor takes the largest channel to the map value and keeps the channels' proportions:
    // 40000, 20000, 10000 with map 20000 have factor 0.5 and become 20000, 10000, 5000. A black
    // pixel or a map of 0 gives factor 0, which also avoids dividing by zero.
    const float factor = (M == 0 || m == 0.0f) ? 0.0f : m / static_cast<float>(M);
    for (int c = 0; c < 3; ++c) {
        // The product is rounded as a float before it is widened. Multiplying in double instead
        // could truncate to a neighbouring level and break the exact comparison.
        const double v = static_cast<double>(p[c] * factor);
        // Values are truncated, not rounded, and end at 65280, which is 255 x 256: a sample of
        // 65535 with factor 1 still comes out as 65280.
        p[c] = static_cast<uint16_t>(v <= 0.0 ? 0 : (v >= 65280.0 ? 65280 : static_cast<int32_t>(v)));
    }
}

TEST(CorrectionRescale16, FourPixelFormMatchesThePlainRuleForEveryLevel) {
    // Each row: every level as the largest channel (column x), the other two at fixed shares of
    // it, and a map value of one kind; three more columns run the row's tail.
    const int32_t width = 65536 + 3;
    const float shares[][2] = {{1.0f, 1.0f}, {0.5f, 0.25f}, {0.0f, 0.999f}, {0.7f, 0.0f}};
    std::mt19937 random(41);
    std::uniform_real_distribution<float> any(0.0f, 65535.0f);
    // Kinds 0 to 6 are fixed relations to the pixel's largest channel: black, unchanged, brighter,
    // darker, the top, above the top and one level up. Kind 2 passes the top from about level
    // 47650, as 47650 x 1.37 is just over 65280. The remaining kind is random.
    const auto mapOf = [&](int kind, int32_t M) -> float {
        switch (kind) {
            case 0: return 0.0f;
            case 1: return static_cast<float>(M);
            case 2: return static_cast<float>(M) * 1.37f;
            case 3: return static_cast<float>(M) * 0.61f + 0.5f;
            case 4: return 65280.0f;
            case 5: return 65535.0f;
            case 6: return static_cast<float>(M + 1);
            default: return any(random);
        }
    };
    const int kinds = 8;
    for (int32_t step : {3, 4}) {
        SCOPED_TRACE(step);
        // One row for each combination of largest channel, share pattern and map kind: 3 x 4 x 8 =
        // 96.
        const int32_t rows = 3 * 4 * kinds;
        std::vector<uint16_t> px(static_cast<size_t>(width) * step * rows, 0xBEEF);
        std::vector<float> map(static_cast<size_t>(width) * rows);
        for (int32_t y = 0; y < rows; ++y) {
            // The row number encodes the combination: row 41 has channel 2 as the largest, pattern
            // 1 (shares 0.5 and 0.25) and kind 3.
            const int largest = y % 3, pattern = (y / 3) % 4, kind = y / 12;
            for (int32_t x = 0; x < width; ++x) {
                const int32_t M = x % 65536;
                uint16_t* p = px.data() + (static_cast<size_t>(y) * width + x) * step;
                p[largest] = static_cast<uint16_t>(M);
                // No share is above 1, so the channel set before stays the largest, or ties with
                // it, after truncation.
                p[(largest + 1) % 3] = static_cast<uint16_t>(static_cast<float>(M) * shares[pattern][0]);
                p[(largest + 2) % 3] = static_cast<uint16_t>(static_cast<float>(M) * shares[pattern][1]);
                map[static_cast<size_t>(y) * width + x] = mapOf(kind, M);
            }
        }
        std::vector<uint16_t> plain = px;
        for (size_t i = 0; i < map.size(); ++i) rescalePlain(plain.data() + i * step, map[i]);
        RescaleToMap16(px.data(), px.data() + 1, px.data() + 2, map.data(), width, rows, step,
                       width * step);
        size_t mismatches = 0;
        for (size_t i = 0; i < px.size(); ++i) {
            if (px[i] != plain[i] && mismatches++ < 5) {
                ADD_FAILURE() << "sample " << i % step << " of pixel " << i / step << " (map "
                              << map[i / step] << "): " << px[i] << ", plain rule " << plain[i];
            }
        }
        EXPECT_EQ(mismatches, 0u);
    }
}


// Runs the 16-bit skin stage over pixels of `step` samples in one row and compares every
// sample with the plain per-pixel rule.
void expectSkinStageMatchesPlainRule(std::vector<uint16_t> px, int32_t step, float strength) {
    // The samples are treated as one long row, so the stage's tail runs once, at the very end.
    const int32_t count = static_cast<int32_t>(px.size() / step);
    const std::vector<uint16_t> source = px;
    std::vector<uint16_t> plain = px;
    for (int32_t i = 0; i < count; ++i) {
        uint16_t* p = plain.data() + static_cast<size_t>(i) * step;
        SkinTonePixelPlain16(p[0], p + 1, p + 2, strength);
    }
    sdf_modi_skin_ia16(px.data(), px.data() + 1, px.data() + 2, 1, count, step, count * step,
                       strength);
    size_t changed = 0, mismatches = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        // Counted on the plain result against the input: it shows that the chosen pixels reach the
        // stage, whatever the fast form does.
        if (plain[i] != source[i]) ++changed;
        if (px[i] != plain[i] && mismatches++ < 5) {
            // Steps back to the first sample of the pixel: sample 11 at step 4 belongs to the
            // pixel that starts at 8.
            const size_t at = i - i % step;
            ADD_FAILURE() << "pixel " << source[at] << "," << source[at + 1] << "," << source[at + 2]
                          << " sample " << i % step << ": " << px[i] << ", plain rule "
                          << plain[i];
        }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(changed, 0u);
}

TEST(SkinTone16, GreenRangesMatchThePlainRuleAtEveryRed) {
    // For every red that the stage can change, the greens at both ends of the skin range (G / R
    // near 0.35 and 0.85), with blue below, above and far above green.
    std::vector<uint16_t> px;
    for (int32_t R = 32760; R < 65536; ++R)
        for (const float edge : {0.35f, 0.85f})
            for (int32_t dg = -3; dg <= 3; ++dg) {
                const int32_t G = static_cast<int32_t>(edge * static_cast<float>(R)) + dg;
                for (const int32_t B : {G - 1000, G + 600, G + 20000}) {
                    px.push_back(static_cast<uint16_t>(R));
                    px.push_back(static_cast<uint16_t>(G));
                    // Blue is clamped before the cast because it can pass 16 bits: red 65535 at
                    // the upper edge gives green near 55704, and 75704 would wrap to 10168.
                    px.push_back(static_cast<uint16_t>(std::min(std::max(B, 0), 65535)));
                }
            }
    for (const float strength : {1.0f, 0.45f}) expectSkinStageMatchesPlainRule(px, 3, strength);
}

TEST(SkinTone16, EveryGreenMatchesThePlainRuleAtSampledReds) {
    std::vector<uint16_t> px;
    std::mt19937 random(16);
    // The reds cluster around 32768 and 49152 and at the top, where a limit missed by one level
    // would show. Each is combined with all 65536 greens and a random blue from a fixed seed.
    for (const int32_t R : {32767, 32768, 32769, 32770, 40000, 49151, 49152, 57344, 65534, 65535})
        for (int32_t G = 0; G < 65536; ++G) {
            const int32_t B = static_cast<int32_t>(random() % 65536);
            px.insert(px.end(), {static_cast<uint16_t>(R), static_cast<uint16_t>(G),
                                 static_cast<uint16_t>(B), 0xBEEF});
        }
    expectSkinStageMatchesPlainRule(px, 4, 0.8f);
}


TEST(CorrectionTone16, FourValueBlendMatchesTheScalarRuleForEveryLevel) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Curves up to 3 so that products pass the top, and some zero entries.
    float first[256], second[256];
    for (int i = 0; i < 256; ++i) {
        first[i] = i % 17 == 0 ? 0.0f : 3.0f * unit(random);
        second[i] = i % 23 == 0 ? 0.0f : 3.0f * unit(random);
    }
    struct Bounds {
        int32_t from, to;
    };
    for (const Bounds b : {Bounds{-700, 1300}, Bounds{-32768, 32767}, Bounds{5, 5}}) {
        SCOPED_TRACE(b.from);
        // Two weights for each detail value from the lower to the upper bound, both included: -700
        // to 1300 needs 2001 pairs, and the bounds 5 to 5 need one.
        std::vector<float> pairs(2 * static_cast<size_t>(b.to - b.from + 1));
        for (size_t i = 0; i < pairs.size(); i += 2) {
            pairs[i] = unit(random);
            pairs[i + 1] = 1.0f - pairs[i];
        }
        // Every level, three more for the row's tail; detail over the whole range and near the
        // bounds.
        const int32_t width = 65536 + 3;
        std::vector<float> vector(width);
        std::vector<int16_t> d(width);
        for (int32_t x = 0; x < width; ++x) {
            vector[x] = static_cast<float>(x % 65536);
            // A third of the detail is random over the whole type; the rest lies within three of a
            // bound, on both sides. Detail outside the bounds has no pair of its own. At the full
            // range the offset wraps in the cast, -32771 becoming 32765.
            d[x] = static_cast<int16_t>(x % 3 == 0 ? static_cast<int32_t>(random() % 65536) - 32768
                                                   : (x % 3 == 1 ? b.from : b.to) + x % 7 - 3);
        }
        std::vector<float> scalar = vector;
        ToneBlendRow16(vector.data(), d.data(), width, pairs.data(), b.from, b.to, first, second,
                       true);
        ToneBlendRow16(scalar.data(), d.data(), width, pairs.data(), b.from, b.to, first, second,
                       false);
        size_t mismatches = 0, top = 0;
        for (int32_t x = 0; x < width; ++x) {
            if (scalar[x] == 65280.0f) ++top;
            // Compares the bits and not the values, so a zero of the other sign counts as a
            // difference.
            if (std::memcmp(&vector[x], &scalar[x], sizeof(float)) != 0 && mismatches++ < 5) {
                ADD_FAILURE() << "level " << x % 65536 << ", detail " << d[x] << ": " << vector[x]
                              << ", scalar " << scalar[x];
            }
        }
        EXPECT_EQ(mismatches, 0u);
        // At least one product must have been cut at 65280, so the limit is part of what was
        // compared.
        EXPECT_GT(top, 0u);
    }
}

}  // namespace
