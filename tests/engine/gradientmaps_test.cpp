/*
 * Checks the gradient maps, the edge probabilities and the dithered halving and doubling of planes
 * against lookup tables, hand-computed cases and plain reference versions written here. A source
 * plane gives module and orientation maps, and CalcProbSignal turns these into probability and
 * coherence while replacing the orientations, so tests that need the old classes copy them first.
 * The forms that work on bands of rows must match the whole-plane forms sample for sample.
 * Reduction and expansion advance a dither index through a pointer, and its final value is checked
 * because a following call would continue from it. Output planes start as 0xEE, which exposes
 * writes outside the expected area.
 */
#include "gradientmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Tables {
    std::vector<uint8_t> roots = std::vector<uint8_t>(kSqrtTableSize);
    std::vector<uint8_t> classes = std::vector<uint8_t>(kOrientationTableSize);
    Tables() {
        BuildSqrtTable(roots.data());
        BuildOrientationTable4(classes.data());
    }
    // Rows of 512 entries, one row per gy, with both components shifted by 255 so that -255 to 255
    // becomes 0 to 510. The zero gradient sits at 255 * 512 + 255 = 130815.
    uint8_t classOf(int gx, int gy) const { return classes[(gy + 255) * 512 + gx + 255]; }
};

// A plane of width x height samples with `stride` bytes per row, filled by f(x, y).
struct Plane {
    int32_t width, height, stride;
    std::vector<uint8_t> data;
    // Samples start as 0xEE. The fill function covers only the width, so the padding keeps that
    // value and reveals stray writes.
    Plane(int32_t w, int32_t h, int32_t s, const std::function<int(int, int)>& f = nullptr)
        : width(w), height(h), stride(s), data(static_cast<size_t>(s) * h, 0xEE) {
        if (f)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) at(x, y) = static_cast<uint8_t>(f(x, y));
    }
    // The coordinates are not checked: an x from width to stride - 1 reaches the padding.
    uint8_t& at(int x, int y) { return data[static_cast<size_t>(y) * stride + x]; }
    uint8_t* get() { return data.data(); }
};

// Runs the gradient pass in its constructor and keeps both maps at the stride of the source. A
// failed call is reported with EXPECT, so the test using the object still continues.
struct Gradients {
    Plane module, orientation;
    Gradients(Plane& source, const Tables& t)
        : module(source.width, source.height, source.stride),
          orientation(source.width, source.height, source.stride) {
        EXPECT_EQ(CalcModuleAndOrientationOfGradients(module.get(), orientation.get(), source.get(),
                                                      source.width, source.height, source.stride,
                                                      t.roots.data(), t.classes.data()),
                  1);
    }
};

TEST(GradientTables, RootsAndFourClasses) {
    Tables t;
    EXPECT_EQ(t.roots[0], 0);
    // Roots are rounded down: 99 gives 9 and 100 gives 10. The largest one tested, 99 for 9999, is
    // where the module saturates.
    EXPECT_EQ(t.roots[99], 9);
    EXPECT_EQ(t.roots[100], 10);
    EXPECT_EQ(t.roots[9999], 99);
    // Class 0 is a mainly horizontal gradient and 2 a mainly vertical one; 1 has components of
    // equal sign and 3 of opposite sign. Turning a gradient by 180 degrees keeps its class, so
    // (10, 10) and (-7, -8) are both 1.
    const struct {
        int gx, gy, cls;
    } cases[] = {{0, 0, 0},   {10, 0, 0},  {-10, 3, 0},  {0, 10, 2}, {3, -10, 2},
                 {10, 10, 1}, {-7, -8, 1}, {10, -10, 3}, {-9, 9, 3}, {255, -255, 3}};
    for (const auto& c : cases) EXPECT_EQ(t.classOf(c.gx, c.gy), c.cls) << c.gx << "," << c.gy;
}

TEST(Gradients, FlatPlaneHasNoSignal) {
    Tables t;
    Plane flat(20, 12, 24, [](int, int) { return 77; });
    Gradients g(flat, t);
    // With a threshold of 1, a module of 0 does not reach it. A threshold of 0 would be reached by
    // every neighbour, and then only the rule for a zero module would keep the result at 0.
    Plane prob(20, 12, 24), coh(20, 12, 24), threshold(20, 12, 24, [](int, int) { return 1; });
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(g.module.at(x, y), 0);
            ASSERT_EQ(g.orientation.at(x, y), 0);
        }
    ASSERT_EQ(CalcProbSignal(prob.get(), coh.get(), g.module.get(), g.orientation.get(), 20, 12, 24,
                             threshold.get()),
              1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(prob.at(x, y), 0);
            ASSERT_EQ(coh.at(x, y), 0);
            // The gradient pass stored class 0 here. CalcProbSignal replaces it, because a pixel
            // with module 0 has no direction.
            ASSERT_EQ(g.orientation.at(x, y), kNoOrientation);
        }
    // Padding beyond the width is not written.
    EXPECT_EQ(g.module.data[20], 0xEE);
    EXPECT_EQ(prob.data[23], 0xEE);
}

TEST(Gradients, StepEdgesGiveTheirClasses) {
    Tables t;
    // Vertical edge, dark left: gx = (V[x+1] - V[x-1]) / 4 = 4 * 20 / 4 = 20 on both sides.
    Plane vertical(10, 6, 10, [](int x, int) { return x >= 5 ? 20 : 0; });
    Gradients v(vertical, t);
    for (int y = 0; y < 6; ++y) {
        EXPECT_EQ(v.module.at(4, y), 20);
        EXPECT_EQ(v.module.at(5, y), 20);
        EXPECT_EQ(v.orientation.at(4, y), 0);
        EXPECT_EQ(v.module.at(2, y), 0);
    }
    // Horizontal edge.
    Plane horizontal(6, 10, 8, [](int, int y) { return y >= 5 ? 30 : 0; });
    // At row 5 the weighted sums of rows 6 and 4 are 120 and 0, so gy = 120 / 4 = 30 and gx = 0,
    // which is class 2.
    Gradients h(horizontal, t);
    EXPECT_EQ(h.module.at(3, 5), 30);
    EXPECT_EQ(h.orientation.at(3, 5), 2);
    // Diagonal edge rising to the lower right.
    Plane diagonal(12, 12, 12, [](int x, int y) { return x + y > 11 ? 100 : 0; });
    // At (6, 6) column 7 is all 100 and column 5 has only its lowest sample set: gx = (400 - 100)
    // / 4 = 75. By symmetry gy is 75 too, and equal signs give class 1.
    Gradients d(diagonal, t);
    EXPECT_EQ(d.orientation.at(6, 6), 1);
    EXPECT_GT(d.module.at(6, 6), 0);
    // Large jumps saturate the module at 99.
    Plane strong(8, 4, 8, [](int x, int) { return x >= 4 ? 255 : 0; });
    // The difference across the edge is 255, whose square 65025 lies far above 9999, so the root
    // is read at 9999.
    Gradients s(strong, t);
    EXPECT_EQ(s.module.at(3, 1), 99);
    EXPECT_EQ(s.module.at(4, 1), 99);
    // Edges are replicated: the first column differences V[1] - V[0].
    Plane border(5, 3, 5, [](int x, int) { return x >= 1 ? 40 : 0; });
    // At column 0 the missing left neighbour is column 0 itself: (160 - 0) / 4 = 40. At column 4
    // both neighbours hold 40, so the module is 0.
    Gradients b(border, t);
    EXPECT_EQ(b.module.at(0, 1), 40);
    EXPECT_EQ(b.module.at(4, 1), 0);
}

TEST(Gradients, RejectsPlanesTooSmallOrWithoutScratch) {
    Tables t;
    // The outputs start as 9 so that a refused call can be seen to write nothing. The refusals are
    // a plane of one row, a stride below the width and a missing table.
    uint8_t src[4] = {0, 1, 2, 3}, m[4] = {9, 9, 9, 9}, o[4] = {9, 9, 9, 9};
    EXPECT_EQ(
        CalcModuleAndOrientationOfGradients(m, o, src, 4, 1, 4, t.roots.data(), t.classes.data()),
        0);
    EXPECT_EQ(
        CalcModuleAndOrientationOfGradients(m, o, src, 2, 2, 1, t.roots.data(), t.classes.data()),
        0);
    EXPECT_EQ(CalcModuleAndOrientationOfGradients(m, o, src, 2, 2, 2, nullptr, t.classes.data()),
              0);
    EXPECT_EQ(m[0], 9);
    EXPECT_EQ(o[3], 9);
    // A 2 x 2 plane is accepted. This call comes last because it overwrites the 9s checked above.
    EXPECT_EQ(
        CalcModuleAndOrientationOfGradients(m, o, src, 2, 2, 2, t.roots.data(), t.classes.data()),
        1);
}

// Both results are counts over the 3x3 neighbourhood times 11. All nine modules of 50 reach a
// threshold of 50, which gives 99, and nine equal classes give a coherence of 99.
TEST(EdgeProbability, CountsNeighboursReachingTheThreshold) {
    Plane module(3, 3, 3, [](int, int) { return 50; });
    Plane orientation(3, 3, 3, [](int, int) { return 1; });
    Plane prob(3, 3, 3), coh(3, 3, 3);
    Plane reach(3, 3, 3, [](int, int) { return 50; });
    ASSERT_EQ(CalcProbSignal(prob.get(), coh.get(), module.get(), orientation.get(), 3, 3, 3,
                             reach.get()),
              1);
    EXPECT_EQ(prob.at(1, 1), 99);
    EXPECT_EQ(coh.at(1, 1), 99);
    EXPECT_EQ(orientation.at(1, 1), 1);
    Plane above(3, 3, 3, [](int, int) { return 51; });
    // The orientation plane was already rewritten by the first call. All classes were 1 and stayed
    // 1, so the second call sees the same input.
    ASSERT_EQ(CalcProbSignal(prob.get(), coh.get(), module.get(), orientation.get(), 3, 3, 3,
                             above.get()),
              1);
    EXPECT_EQ(prob.at(1, 1), 0);  // own module is not 0, but nothing reaches the threshold
    EXPECT_EQ(coh.at(1, 1), 99);

    // A corner counts its own row and column again: (0, 0) is seen four times.
    Plane corner(2, 2, 2, [](int x, int y) { return x == 0 && y == 0 ? 50 : 0; });
    Plane corner2(2, 2, 2, [](int, int) { return 0; });
    Plane threshold(2, 2, 2, [](int, int) { return 50; });
    Plane p2(2, 2, 2), c2(2, 2, 2);
    ASSERT_EQ(
        CalcProbSignal(p2.get(), c2.get(), corner.get(), corner2.get(), 2, 2, 2, threshold.get()),
        1);
    // Clamping repeats the corner's row and column, so its own 50 is counted 4 times: 4 * 11 = 44.
    // All nine classes are 0, hence a coherence of 99.
    EXPECT_EQ(p2.at(0, 0), 44);
    EXPECT_EQ(c2.at(0, 0), 99);
    // The neighbour (0, 0) does reach the threshold, but the module of this pixel is 0, which
    // forces probability 0 and removes the class.
    EXPECT_EQ(p2.at(1, 1), 0);
    EXPECT_EQ(corner2.at(1, 1), kNoOrientation);
}

TEST(EdgeProbability, CoherenceTiesGoToTheHigherClass) {
    // Around the centre, classes 1 and 3 occur four times each and class 0 once. The tie goes to
    // 3, with coherence 4 * 11 = 44.
    const int tie[3][3] = {{1, 3, 1}, {3, 0, 3}, {1, 3, 1}};
    Plane module(3, 3, 3, [](int, int) { return 10; });
    Plane orientation(3, 3, 3, [&](int x, int y) { return tie[y][x]; });
    Plane prob(3, 3, 3), coh(3, 3, 3), threshold(3, 3, 3, [](int, int) { return 5; });
    ASSERT_EQ(CalcProbSignal(prob.get(), coh.get(), module.get(), orientation.get(), 3, 3, 3,
                             threshold.get()),
              1);
    EXPECT_EQ(orientation.at(1, 1), 3);
    EXPECT_EQ(coh.at(1, 1), 44);
    // Two against two with the rest of lower classes: 2 wins over 1 and 0.
    const int pairs[3][3] = {{2, 1, 0}, {1, 2, 0}, {4, 4, 4}};
    // The value 4 is the most frequent with three entries, but only classes 0 to 3 are counted.
    // Three classes then tie at two each, giving class 2 and coherence 22.
    Plane o2(3, 3, 3, [&](int x, int y) { return pairs[y][x]; });
    ASSERT_EQ(
        CalcProbSignal(prob.get(), coh.get(), module.get(), o2.get(), 3, 3, 3, threshold.get()), 1);
    EXPECT_EQ(o2.at(1, 1), 2);
    EXPECT_EQ(coh.at(1, 1), 22);
}

TEST(EdgeProbability, OrientationsAreReplacedOnlyAfterTheWholePlane) {
    // Processing order must not matter: the map of a plane turned by 180 degrees is the map
    // of the plane, turned.
    const int32_t w = 23, h = 17, stride = 25;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> cls(0, 3), mod(0, 12);
    Plane module(w, h, stride), orientation(w, h, stride), threshold(w, h, stride);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The first draw forces a 0 in 2 of 13 cases, and otherwise a second draw sets the
            // value, which may be 0 as well. Zero modules are needed so that pixels losing their
            // class lie among the neighbours of others.
            module.at(x, y) = static_cast<uint8_t>(mod(rng) < 2 ? 0 : mod(rng));
            orientation.at(x, y) = static_cast<uint8_t>(cls(rng));
            threshold.at(x, y) = static_cast<uint8_t>(mod(rng));
        }
    // Turns by 180 degrees, so applying it twice restores the plane. If classes were replaced
    // during the scan, the normal plane would read new values above and to the left, and the
    // turned one below and to the right in the picture's own terms; the maps would then differ.
    auto turn = [&](Plane& p) {
        Plane r(w, h, stride);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) r.at(x, y) = p.at(w - 1 - x, h - 1 - y);
        return r;
    };
    Plane tm = turn(module), to = turn(orientation), tt = turn(threshold);
    Plane prob(w, h, stride), coh(w, h, stride), tprob(w, h, stride), tcoh(w, h, stride);
    Plane weak(w, h, stride);
    ASSERT_EQ(CalcProbSignal(prob.get(), coh.get(), module.get(), orientation.get(), w, h, stride,
                             threshold.get()),
              1);
    ASSERT_EQ(CalcProbSignal(tprob.get(), tcoh.get(), tm.get(), to.get(), w, h, stride, tt.get()),
              1);
    // CalcProbSignal has changed only the orientations, so module and threshold are still the
    // original input here.
    CalcProbWeakSignal(weak.get(), module.get(), w, h, stride, threshold.get());
    Plane back = turn(to), pback = turn(tprob), cback = turn(tcoh);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(orientation.at(x, y), back.at(x, y)) << x << "," << y;
            ASSERT_EQ(prob.at(x, y), pback.at(x, y));
            ASSERT_EQ(coh.at(x, y), cback.at(x, y));
            ASSERT_EQ(weak.at(x, y), prob.at(x, y));  // the weak map is the same count
            // A probability is 11 times a count from 0 to 9, so other values cannot occur.
            ASSERT_EQ(prob.at(x, y) % 11, 0);
        }
}

TEST(Gradients, MatchThePlainRulesOnNoise) {
    // Clamped 3x3 neighbourhoods at every pixel, for narrow planes and padded rows too, and
    // rows long enough for runs of sixteen columns with every count of columns left after
    // them; wide maps take modules and thresholds over all byte values and any class byte.
    const Tables t;
    std::mt19937 rng(11);
    // Width, height, stride, and whether the edge maps take all byte values. The wider planes
    // leave different remainders after runs of sixteen: 49 leaves 1, 83 leaves 3, 70 leaves 6 and
    // 31 leaves 15.
    for (auto [w, h, stride, wide] : {std::tuple{2, 2, 2, false},
                                      {3, 5, 4, false},
                                      {2, 7, 9, false},
                                      {31, 19, 37, false},
                                      {70, 9, 75, false},
                                      {49, 6, 49, true},
                                      {83, 5, 90, true}}) {
        std::uniform_int_distribution<int> any(0, 255);
        Plane source(w, h, stride, [&](int, int) { return any(rng); });
        Gradients g(source, t);
        // Clamping the coordinates repeats the border samples, the edge rule that the gradient
        // pass has to follow.
        auto s = [&](int x, int y) {
            return int{source.at(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1))};
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto v = [&](int c) { return s(c, y - 1) + 2 * s(c, y) + s(c, y + 1); };
                auto hh = [&](int r) { return s(x - 1, r) + 2 * s(x, r) + s(x + 1, r); };
                // Integer division truncates towards zero: a difference of -7 gives -1, where an
                // arithmetic right shift by two would give -2. The tested code must round negative
                // gradients the same way.
                const int gx = (v(x + 1) - v(x - 1)) / 4, gy = (hh(y + 1) - hh(y - 1)) / 4;
                ASSERT_EQ(g.module.at(x, y), t.roots[std::min(gx * gx + gy * gy, 9999)])
                    << w << "x" << h << " at " << x << "," << y;
                ASSERT_EQ(g.orientation.at(x, y), t.classOf(gx, gy));
            }

        std::uniform_int_distribution<int> cls(0, kNoOrientation), small(0, 9);
        auto level = [&] { return wide ? any(rng) : small(rng); };
        // About 30 percent of the modules are forced to 0 so that pixels without a signal are
        // covered as well.
        Plane module(w, h, stride, [&](int, int) { return small(rng) < 3 ? 0 : level(); });
        // In the wide maps about a fifth of the classes are arbitrary bytes, to check that values
        // outside 0 to 3 are left out of the count.
        Plane orientation(w, h, stride,
                          [&](int, int) { return wide && small(rng) < 2 ? any(rng) : cls(rng); });
        Plane threshold(w, h, stride, [&](int, int) { return level(); });
        // The copy keeps the classes from before the call, since CalcProbSignal overwrites the
        // orientation plane and the counts below need the old values.
        Plane before = orientation, prob(w, h, stride), coh(w, h, stride);
        ASSERT_EQ(CalcProbSignal(prob.get(), coh.get(), module.get(), orientation.get(), w, h,
                                 stride, threshold.get()),
                  1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int strong = 0, count[4] = {0, 0, 0, 0};
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int cx = std::clamp(x + dx, 0, w - 1);
                        const int cy = std::clamp(y + dy, 0, h - 1);
                        // Each neighbour is compared with the threshold of the centre pixel, not
                        // with its own.
                        strong += module.at(cx, cy) >= threshold.at(x, y);
                        if (before.at(cx, cy) < 4) ++count[before.at(cx, cy)];
                    }
                // The >= lets a higher class win a tie. If no neighbour has a class from 0 to 3,
                // all counts are 0 and best ends at 3, so a live pixel then gets class 3 with
                // coherence 0.
                int best = 0;
                for (int k = 1; k < 4; ++k)
                    if (count[k] >= count[best]) best = k;
                const bool live = module.at(x, y) != 0;
                ASSERT_EQ(prob.at(x, y), live ? 11 * strong : 0) << x << "," << y;
                ASSERT_EQ(coh.at(x, y), live ? 11 * count[best] : 0);
                ASSERT_EQ(orientation.at(x, y), live ? best : int{kNoOrientation});
            }
        // The weak map, its probabilities over its thresholds, is the same count.
        Plane weak = threshold;
        // Input thresholds and output share one buffer here. This can work only if each threshold
        // is read before its pixel is written, which is possible because the count at a pixel uses
        // that pixel's threshold alone.
        CalcProbWeakSignal(weak.get(), module.get(), w, h, stride, weak.get());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(weak.at(x, y), prob.at(x, y)) << x << "," << y;
    }
}

TEST(Gradients, ComputedRootsAndClassesAreTheTables) {
    // Every gradient there is.
    const Tables t;
    std::vector<int16_t> gx, gy;
    // All 511 * 511 = 261121 pairs of components from -255 to 255.
    for (int y = -255; y <= 255; ++y)
        for (int x = -255; x <= 255; ++x) {
            gx.push_back(static_cast<int16_t>(x));
            gy.push_back(static_cast<int16_t>(y));
        }
    // Leaving out three gives 261118 pairs, which is 6 more than a multiple of 8 and 14 more than
    // a multiple of 16, so the last group is only partly filled. The entry at n must keep its
    // 0xEE.
    const int32_t n = static_cast<int32_t>(gx.size()) - 3;  // a count that leaves a part group
    std::vector<uint8_t> module(gx.size(), 0xEE), classes(gx.size(), 0xEE);
    RootsAndFourClasses(gx.data(), gy.data(), n, module.data(), classes.data());
    for (int32_t i = 0; i < n; ++i) {
        // The sum can reach 2 * 255 * 255 = 130050, too large for 16 bits, so it is formed in int
        // and then limited to 9999.
        const int m = gx[i] * gx[i] + gy[i] * gy[i];
        ASSERT_EQ(module[i], t.roots[std::min(m, 9999)]) << gx[i] << "," << gy[i];
        ASSERT_EQ(classes[i], t.classOf(gx[i], gy[i])) << gx[i] << "," << gy[i];
    }
    EXPECT_EQ(module[n], 0xEE);
}

TEST(Gradients, ComputedRowsMatchTheTables) {
    // Whole planes and bands, narrow and padded, with every count of columns after the runs
    // of eight.
    const Tables t;
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> any(0, 255);
    // After runs of eight the widths 9 and 17 leave one column and 101 leaves five. The widths 2
    // and 3 never fill a run.
    for (auto [w, h, stride] : {std::tuple{2, 2, 2},
                                {3, 5, 4},
                                {9, 4, 12},
                                {17, 6, 17},
                                {40, 7, 45},
                                {101, 9, 101},
                                {64, 3, 70}}) {
        // Every third row is a repeating ramp in steps of 37 modulo 256, and the other rows are
        // random.
        Plane source(w, h, stride, [&](int x, int y) { return y % 3 ? any(rng) : (x * 37) % 256; });
        for (auto [y0, y1] : {std::pair{0, h}, {1, h - 1}, {h - 1, h}}) {
            // With two rows the inner band is 1 to 1. Empty ranges are refused, so it is skipped
            // here.
            if (y0 >= y1) continue;
            Plane m(w, h, stride), o(w, h, stride), cm(w, h, stride), co(w, h, stride);
            ASSERT_EQ(CalcModuleAndOrientationOfGradientRows(m.get(), o.get(),
                                                             {source.get(), w, h, stride}, {y0, y1},
                                                             {t.roots.data(), t.classes.data()}),
                      1);
            ASSERT_EQ(CalcGradientRowsFourClasses(cm.get(), co.get(), {source.get(), w, h, stride},
                                                  {y0, y1}),
                      1);
            // The whole buffers are compared, so padding and rows outside the band must still hold
            // 0xEE in both.
            EXPECT_EQ(cm.data, m.data) << w << "x" << h << " rows " << y0 << ".." << y1;
            EXPECT_EQ(co.data, o.data) << w << "x" << h << " rows " << y0 << ".." << y1;
        }
    }
    uint8_t plane[4] = {0, 1, 2, 3}, m[4] = {9, 9, 9, 9}, o[4] = {9, 9, 9, 9};
    EXPECT_EQ(CalcGradientRowsFourClasses(m, o, {plane, 4, 1, 4}, {0, 1}), 0);
    // The range 1 to 1 is empty and has to be refused although the plane itself is large enough.
    EXPECT_EQ(CalcGradientRowsFourClasses(m, o, {plane, 2, 2, 2}, {1, 1}), 0);
    EXPECT_EQ(m[0], 9);
}

TEST(Gradients, RowBandsMatchTheWholePlane) {
    // Each band, run alone into fresh outputs, writes exactly its rows and the whole plane's
    // values there; bands of one and two rows are narrower than the 3x3 neighbourhoods.
    const Tables t;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> any(0, 255), small(0, 9);
    for (auto [w, h, stride] :
         {std::tuple{2, 1, 2}, {3, 2, 3}, {5, 3, 7}, {2, 3, 2}, {9, 7, 11}, {13, 17, 13}}) {
        Plane source(w, h, stride, [&](int, int) { return any(rng); });
        Plane threshold(w, h, stride, [&](int, int) { return small(rng); });
        // Module and orientation of the source where it has gradients (two rows or more),
        // else random maps for the edge counts alone.
        Plane module(w, h, stride, [&](int, int) { return small(rng) < 3 ? 0 : small(rng); });
        Plane orientation(w, h, stride, [&](int, int) { return small(rng) % 5; });
        // Gradients need two rows. For the 2 x 1 plane the random maps stay in place, so the edge
        // counts are still tested on a single row.
        if (h >= 2) {
            Gradients g(source, t);
            module = g.module;
            orientation = g.orientation;
        }
        // The whole-plane call replaces its classes in place, so it works on a copy. The
        // orientation plane has to keep the original classes as input for the bands.
        Plane prob(w, h, stride), coh(w, h, stride), weak(w, h, stride), classes = orientation;
        ASSERT_EQ(CalcProbSignal(prob.get(), coh.get(), module.get(), classes.get(), w, h, stride,
                                 threshold.get()),
                  1);
        CalcProbWeakSignal(weak.get(), module.get(), w, h, stride, threshold.get());

        for (int32_t band : {1, 2, 3, 5}) {
            for (int32_t y0 = 0; y0 < h; y0 += band) {
                // The last band is cut at the height: 17 rows in bands of 5 end with rows 15 to
                // 17.
                const int32_t y1 = std::min(h, y0 + band);
                const std::string where = std::to_string(w) + "x" + std::to_string(h) + " rows " +
                                          std::to_string(y0) + ".." + std::to_string(y1);
                // Inside the band the value must be that of the whole plane, outside it the 0xEE
                // of a fresh plane. A failed ASSERT leaves only this lambda, so the remaining
                // checks still run.
                auto check = [&](Plane& got, Plane& want, const char* what) {
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x)
                            ASSERT_EQ(got.at(x, y), y >= y0 && y < y1 ? want.at(x, y) : 0xEE)
                                << what << " " << where << " at " << x << "," << y;
                };
                if (h >= 2) {
                    Plane m(w, h, stride), o(w, h, stride);
                    ASSERT_EQ(CalcModuleAndOrientationOfGradientRows(
                                  m.get(), o.get(), {source.get(), w, h, stride}, {y0, y1},
                                  {t.roots.data(), t.classes.data()}),
                              1);
                    check(m, module, "module");
                    check(o, orientation, "orientation");
                }
                Plane p(w, h, stride), c(w, h, stride), k(w, h, stride), wp(w, h, stride);
                const Plane before = orientation;
                // The banded form writes its classes to a separate plane. Bands can then run in
                // any order, because each one reads the original classes of the rows next to it.
                ASSERT_EQ(
                    CalcProbSignalRows(p.get(), c.get(), k.get(), {module.get(), w, h, stride},
                                       orientation.get(), {y0, y1}, threshold.get()),
                    1);
                CalcProbWeakSignalRows(wp.get(), module.get(), w, h, stride, y0, y1,
                                       threshold.get());
                check(p, prob, "probability");
                check(c, coh, "coherence");
                check(k, classes, "classes");
                check(wp, weak, "weak probability");
                // Had a band changed the input classes, a later band would count neighbours that
                // were already replaced.
                ASSERT_EQ(orientation.data, before.data) << where;
            }
        }
    }
    // Empty, reversed and out-of-plane ranges are refused with the outputs untouched.
    Plane source(4, 3, 4, [](int x, int y) { return 40 * x + 7 * y; });
    // The ranges are empty, reversed, starting before row 0 and ending past the height of 3.
    for (auto [y0, y1] : {std::pair{1, 1}, {2, 1}, {-1, 2}, {0, 4}}) {
        Plane m(4, 3, 4), o(4, 3, 4), p(4, 3, 4), c(4, 3, 4), k(4, 3, 4);
        EXPECT_EQ(
            CalcModuleAndOrientationOfGradientRows(m.get(), o.get(), {source.get(), 4, 3, 4},
                                                   {y0, y1}, {t.roots.data(), t.classes.data()}),
            0);
        // The source stands in for module, orientation and threshold alike; its content does not
        // matter, as the range is refused.
        EXPECT_EQ(CalcProbSignalRows(p.get(), c.get(), k.get(), {source.get(), 4, 3, 4},
                                     source.get(), {y0, y1}, source.get()),
                  0);
        for (const Plane* out : {&m, &o, &p, &c, &k})
            EXPECT_EQ(std::count(out->data.begin(), out->data.end(), 0xEE), 12) << y0 << ".." << y1;
    }
}

// Reduction with separate buffers: rows, then columns, with the mirrored five taps.
std::vector<uint8_t> referenceReduce(const std::vector<uint8_t>& in, int32_t w, int32_t h,
                                     int32_t* index, const std::vector<uint8_t>& d) {
    // Draws one offset and moves the index on. Up to 32766 the next index is one higher; beyond
    // that it comes from the following table entry. The index is not range-checked, so callers
    // must start inside the table.
    auto next = [&]() {
        const int32_t used = *index;
        *index = used > 32766 ? d[used + 1] : used + 1;
        return static_cast<int32_t>(d[used]);
    };
    // The weights 1, 8, 14, 8, 1 add up to 32. With a dither value from 0 to 31 added, the shift
    // by 5 rounds up or down at random without changing the mean level much: a flat line of 9
    // gives (288 + d) >> 5 = 9 for any such d.
    auto reduce = [&](const std::function<int(int)>& s, int32_t n, int32_t out, int32_t o,
                      const std::function<void(int, uint8_t)>& put) {
        // Mirrors without repeating the end sample: in a line of 5, place -2 reads 2 and place 5
        // reads 3. A line needs at least three samples, because -2 always maps to 2.
        auto m = [&](int p) { return s(p < 0 ? -p : (p >= n ? 2 * n - 2 - p : p)); };
        for (int i = 0; i < out; ++i)
            put(i, static_cast<uint8_t>((m(2 * i - 2) + 8 * m(2 * i - 1) + 14 * m(2 * i) +
                                         8 * m(2 * i + 1) + m(2 * i + 2) + d[o + i]) >>
                                        5));
    };
    // An odd last row is dropped, while the row pass rounds an odd width up. For 33 x 20 this
    // gives 20 rows of 17 samples.
    const int32_t rows = h / 2 * 2, rw = (w + 1) / 2;
    std::vector<uint8_t> mid(static_cast<size_t>(rows) * rw);
    for (int y = 0; y < rows; ++y)
        reduce([&](int p) { return in[y * w + p]; }, w, rw, next(),
               [&](int i, uint8_t v) { mid[y * rw + i] = v; });
    // The column pass uses only w / 2 columns, so for a width of 33 the 17th sample of each middle
    // row is not read. Each column draws its offset after all rows have drawn theirs.
    const int32_t cols = w / 2;
    std::vector<uint8_t> out(static_cast<size_t>(rows / 2) * cols);
    for (int c = 0; c < cols; ++c)
        reduce([&](int p) { return mid[p * rw + c]; }, rows, rows / 2, next(),
               [&](int i, uint8_t v) { out[i * cols + c] = v; });
    return out;
}

TEST(Reduction, ConstantPlaneWithoutDitherKeepsItsValue) {
    std::vector<uint8_t> d(kDitherTableSize, 0);
    std::vector<uint8_t> plane(32 * 32, 173);
    int32_t index = 0;
    // Without dither each sample becomes (173 * 32) >> 5 = 173, so any change would come from
    // wrong weights or wrong edges.
    Transform2DByte(plane.data(), 32, 32, &index, d.data());
    for (int i = 0; i < 16 * 16; ++i) ASSERT_EQ(plane[i], 173) << i;
    EXPECT_EQ(index, 32 + 16);  // one offset per row, then one per column
}

TEST(Reduction, MatchesTheSeparateBufferForm) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> byte(0, 255), five(0, 31);
    std::vector<uint8_t> d(kDitherTableSize);
    for (auto& v : d) v = static_cast<uint8_t>(five(rng));
    // The starts lie in the plain range, next to the jump at 32766 and past it. The 6 x 4 plane
    // draws 4 + 3 = 7 offsets from 32765 and so crosses the jump, while 33 x 20 takes 36 plain
    // steps from 100.
    const struct {
        int32_t w, h, start;
    } cases[] = {{32, 32, 0},   {33, 20, 100},  {37, 9, 32700},
                 {6, 4, 32765}, {64, 4, 12345}, {101, 30, 32767}};
    for (const auto& c : cases) {
        std::vector<uint8_t> plane(static_cast<size_t>(c.w) * c.h);
        for (auto& v : plane) v = static_cast<uint8_t>(byte(rng));
        int32_t refIndex = c.start, index = c.start;
        auto expect = referenceReduce(plane, c.w, c.h, &refIndex, d);
        Transform2DByte(plane.data(), c.w, c.h, &index, d.data());
        // The result is packed at the front of the plane, w / 2 samples per row. What lies behind
        // it is left over from the work in place and is not compared here.
        EXPECT_EQ(std::vector<uint8_t>(plane.begin(), plane.begin() + expect.size()), expect)
            << c.w << "x" << c.h;
        EXPECT_EQ(index, refIndex) << c.w << "x" << c.h;
    }
}

TEST(Reduction, DitherIndexContinuesFromTheTableAfter32766) {
    std::vector<uint8_t> d(kDitherTableSize, 0);
    d[32768] = 5;
    std::vector<uint8_t> plane(4 * 4, 9);
    int32_t index = 32765;
    // Rows use 32765, 32766, 32767; after 32767 the index is D[32768] = 5; the last row
    // uses 5 and the two columns 6 and 7.
    Transform2DByte(plane.data(), 4, 4, &index, d.data());
    EXPECT_EQ(index, 8);
    // An index outside the table starts again at 0.
    index = -3;
    // The index is reset to 0 before the first draw; four rows and two columns then take six
    // offsets and leave it at 6.
    Transform2DByte(plane.data(), 4, 4, &index, d.data());
    EXPECT_EQ(index, 6);
    index = kDitherTableSize;
    Transform2DByte(plane.data(), 4, 4, &index, d.data());
    EXPECT_EQ(index, 6);
}

TEST(Reduction, TinyPlanesStayInsideTheirRows) {
    // The extreme case of white samples and the largest dither: (255 * 32 + 31) >> 5 = 8191 >> 5 =
    // 255. One more would reach 256 and wrap to 0 in a byte.
    std::vector<uint8_t> d(kDitherTableSize, 31);
    for (int32_t w : {1, 2, 3}) {
        for (int32_t h : {1, 2, 3}) {
            std::vector<uint8_t> plane(static_cast<size_t>(w) * h, 255);
            int32_t index = 0;
            Transform2DByte(plane.data(), w, h, &index, d.data());
            for (uint8_t v : plane) EXPECT_EQ(v, 255);  // no overflow past 255
        }
    }
}

// Runs a pass in `k` bands of rows, the last band first, so that a band that reads another
// band's output, or the dither draws of rows before it, shows.
RowBands reversedBands(int32_t k) {
    // The end of each band is computed exactly like the start of the next, so the bands cover all
    // rows without gap or overlap. The 64-bit product cannot overflow. With more bands than rows
    // some are empty and skipped: 3 rows in 4 bands give nothing for band 0, then 0 to 1, 1 to 2
    // and 2 to 3.
    return [k](int32_t count, const std::function<void(int32_t, int32_t)>& rows) {
        for (int32_t b = k - 1; b >= 0; --b) {
            const int32_t y0 = static_cast<int32_t>(int64_t{count} * b / k);
            const int32_t y1 = static_cast<int32_t>(int64_t{count} * (b + 1) / k);
            if (y0 < y1) rows(y0, y1);
        }
    };
}

// The top value is included. Reduction needs 31 because it shifts by 5, and expansion 15 for the
// values it adds before a shift by 4.
std::vector<uint8_t> ditherTable(uint32_t seed, int top) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(0, top);
    std::vector<uint8_t> d(kDitherTableSize);
    for (auto& v : d) v = static_cast<uint8_t>(value(rng));
    return d;
}

TEST(Reduction, RowBandsMatchTheWholePlane) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::vector<uint8_t> d = ditherTable(17, 31);
    const struct {
        int32_t w, h, start;
    } cases[] = {{1, 2, 0},       {2, 3, 7},      {3, 2, 32766},   {5, 7, 100},
                 {33, 20, 32700}, {64, 4, 12345}, {101, 31, 32767}};
    for (const auto& c : cases) {
        std::vector<uint8_t> source(static_cast<size_t>(c.w) * c.h);
        for (auto& v : source) v = static_cast<uint8_t>(byte(rng));
        std::vector<uint8_t> want = source;
        int32_t wantIndex = c.start;
        Transform2DByte(want.data(), c.w, c.h, &wantIndex, d.data());
        // Going up to one band more than the plane has rows also covers single-row bands and empty
        // ones.
        for (int32_t k = 1; k <= c.h + 1; ++k) {
            // The scratch holds the packed result, at most a quarter of the samples: a 5 x 7 plane
            // needs 2 * 3 = 6 and gets 8. The offsets hold one entry per row and one per column of
            // the result, so that bands need not draw them in turn.
            std::vector<uint8_t> got = source, scratch(source.size() / 4), offsets(c.h + c.w / 2);
            int32_t index = c.start;
            ASSERT_TRUE(Transform2DByteBands(got.data(), c.w, c.h, &index, d.data(), scratch.data(),
                                             offsets.data(), reversedBands(k)));
            // The whole buffer, also the samples past the packed output.
            ASSERT_EQ(got, want) << c.w << "x" << c.h << " in " << k << " bands";
            ASSERT_EQ(index, wantIndex) << c.w << "x" << c.h << " in " << k << " bands";
        }
        // Without scratch the column pass runs in place.
        std::vector<uint8_t> got = source, offsets(c.h + c.w / 2);
        // The index starts again from the case's own start, since the loop above advanced separate
        // copies.
        int32_t index = c.start;
        ASSERT_TRUE(Transform2DByteBands(got.data(), c.w, c.h, &index, d.data(), nullptr,
                                         offsets.data(), reversedBands(3)));
        EXPECT_EQ(got, want) << c.w << "x" << c.h << " in place";
        EXPECT_EQ(index, wantIndex) << c.w << "x" << c.h << " in place";
    }
    // A plane of one row has nothing to reduce: refused, untouched.
    std::vector<uint8_t> row(5, 9), scratch(5), offsets(5);
    // The index must stay at 4 too: a refused call may not draw any offset.
    int32_t index = 4;
    EXPECT_FALSE(Transform2DByteBands(row.data(), 5, 1, &index, d.data(), scratch.data(),
                                      offsets.data(), reversedBands(1)));
    EXPECT_EQ(row, std::vector<uint8_t>(5, 9));
    EXPECT_EQ(index, 4);
}

// Expansion with separate steps: the columns' offsets drawn first, then the rows'.
std::vector<uint8_t> referenceExpand(const std::vector<uint8_t>& in, int32_t w, int32_t h,
                                     int32_t* index, const std::vector<uint8_t>& d4,
                                     const std::vector<uint8_t>& d5) {
    // The same walk as in the reduction, but an index below 0 or too close to the end restarts at
    // 0. The limit is the size minus 2 because the entry after the used one may be read as well.
    auto next = [&]() {
        int32_t used = *index;
        if (used < 0 || used > kDitherTableSize - 2) used = 0;
        *index = used > 32766 ? d5[used + 1] : used + 1;
        return static_cast<int32_t>(d5[used]);
    };
    // 1 14 1 and 8 8 over a line; before the start the line mirrors, past its end it repeats.
    auto expand = [&](const std::function<int(int)>& s, int32_t n, int32_t o,
                      const std::function<void(int, uint8_t)>& put) {
        // Past the end the last sample repeats. A line of one sample has no neighbour to mirror,
        // so it uses itself on both sides.
        auto at = [&](int p) { return s(p < 0 ? (n > 1 ? 1 : 0) : (p >= n ? n - 1 : p)); };
        for (int m = 0; m < n; ++m) {
            const int prev = m == 0 ? at(1) : at(m - 1);
            put(2 * m, static_cast<uint8_t>(
                           (prev + 14 * at(m) + at(m + 1) + d4[(o + 2 * m) & 0xFFFF]) >> 4));
            put(2 * m + 1, static_cast<uint8_t>(
                               (8 * at(m) + 8 * at(m + 1) + d4[(o + 2 * m + 1) & 0xFFFF]) >> 4));
        }
    };
    // The columns are doubled first, giving w x 2h samples, and then the rows, giving 2w x 2h. The
    // offsets are drawn in that order too: w for the columns, then 2h for the rows.
    std::vector<uint8_t> mid(static_cast<size_t>(w) * 2 * h), out(static_cast<size_t>(w) * 4 * h);
    for (int c = 0; c < w; ++c)
        expand([&](int p) { return in[p * w + c]; }, h, next(),
               [&](int r, uint8_t v) { mid[r * w + c] = v; });
    for (int r = 0; r < 2 * h; ++r)
        expand([&](int p) { return mid[r * w + p]; }, w, next(),
               [&](int x, uint8_t v) { out[r * 2 * w + x] = v; });
    return out;
}

TEST(Expansion, RowBandsMatchTheSeparateStepForm) {
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::vector<uint8_t> d4 = ditherTable(21, 15), d5 = ditherTable(22, 31);
    const struct {
        int32_t w, h, start;
    } cases[] = {{1, 1, 0},     {1, 3, 5},     {4, 1, 32766}, {2, 2, 9},
                 {7, 5, 32700}, {13, 17, 400}, {64, 3, 32767}};
    for (const auto& c : cases) {
        std::vector<uint8_t> in(static_cast<size_t>(c.w) * c.h);
        for (auto& v : in) v = static_cast<uint8_t>(byte(rng));
        int32_t wantIndex = c.start;
        const std::vector<uint8_t> want = referenceExpand(in, c.w, c.h, &wantIndex, d4, d5);
        // The row pass covers 2h rows, so the count goes one beyond that to include empty bands.
        for (int32_t k = 1; k <= 2 * c.h + 1; ++k) {
            // The output starts as 0xEE so that a sample no band writes is likely to show. The
            // temporary plane holds the doubled columns, and the offsets one entry per column and
            // one per doubled row.
            std::vector<uint8_t> out(want.size(), 0xEE), tmp(static_cast<size_t>(c.w) * 2 * c.h),
                offsets(c.w + 2 * c.h);
            int32_t index = c.start;
            ASSERT_TRUE(ExpandPlane(
                {in.data(), c.w, c.h, out.data(), tmp.data(), offsets.data(), d4.data(), d5.data()},
                &index, reversedBands(k)));
            ASSERT_EQ(out, want) << c.w << "x" << c.h << " in " << k << " bands";
            ASSERT_EQ(index, wantIndex) << c.w << "x" << c.h << " in " << k << " bands";
        }
        // Into the plane it reads.
        std::vector<uint8_t> both(want.size()), tmp(static_cast<size_t>(c.w) * 2 * c.h),
            offsets(c.w + 2 * c.h);
        // The input occupies the first quarter of the output buffer. The column pass must
        // therefore have moved everything into the temporary plane before the row pass writes its
        // first sample.
        std::copy(in.begin(), in.end(), both.begin());
        int32_t index = c.start;
        ASSERT_TRUE(ExpandPlane(
            {both.data(), c.w, c.h, both.data(), tmp.data(), offsets.data(), d4.data(), d5.data()},
            &index, reversedBands(2)));
        EXPECT_EQ(both, want) << c.w << "x" << c.h << " in place";
    }
}

// A request for zero bytes must still give memory that can be written, and releasing a null
// pointer must be accepted.
TEST(ScratchArrays, AtLeastOneByte) {
    uint8_t* a = MyNew(0);
    ASSERT_NE(a, nullptr);
    a[0] = 1;
    MyDelete(a);
    MyDelete(nullptr);
}

}  // namespace
