// Generates the three built-in colour lookup sets (standard fidelity, vivid fidelity, light
// diffusion) as library/engine/veskor_sets.cpp.
//
//   g++ -std=c++17 -O2 -o /tmp/make_veskor_sets tools/make_veskor_sets.cpp
//   /tmp/make_veskor_sets > library/engine/veskor_sets.cpp
//
// Each set is 49,184 bytes: format byte 1, interval counts 8, 8, 8, the knots 0, 32, ..., 224,
// 255 of each axis, one padding byte, then 3 planes x 512 cells x 8 little-endian int32
// coefficients with 22 fraction bits. Cell (iR*8 + iG)*8 + iB holds the weights of
// dR*dG*dB, dR*dG, dR*dB, dR, dG*dB, dG, dB, 1 (offsets from the cell's lower corner).
//
// How the sets are made:
// 1. A colour map is evaluated at the 9 x 9 x 9 knot colours. The map splits a colour into its
//    grey part (the smallest channel) and its chroma (the rest), and changes them separately:
//    - tone: the standard set keeps levels; the vivid set runs every channel through an
//      S-curve (blue ends at 254); light diffusion runs only the grey part through a flat curve
//      (shadows lifted, highlights lowered), so fully saturated colours keep their levels;
//    - chroma: (max - mid) times a delta per primary (the largest channel) plus
//      (mid - min) times a delta per secondary (the two largest channels). The primary deltas
//      are those that the reference colours (224, 0, 0), (0, 224, 0), (0, 0, 224) ask for.
// 2. The one reference colour inside a cell, (200, 150, 120), gets what is left over as a
//    smooth, chroma-weighted bump around it; the bump is zero at every other reference colour
//    and on the grey axis, so greys and the other references keep their values.
// 3. Corner values are quantised to 1/128 of a level, and the corners next to the grey
//    diagonal are balanced so that greys between the knots interpolate linearly between the
//    grey knots: no colour cast on greys, and the standard set keeps every grey level.
// 4. Trilinear coefficients are computed per cell with 22 fraction bits (exact in the cells
//    32 levels wide); in the last cells, 31 wide, each is rounded up given the ones before it,
//    and the last grey cell's red slope is lifted, so that the filter's truncating shift
//    never falls a level short where the exact value is a whole level.
// The program then checks that every reference row is met by the integer filter, that the
// standard set keeps greys at the knots, and that every partial sum of the filter's 32-bit
// evaluation order stays in range for all offsets 0..31, and fails otherwise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const int kKnots[9] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
const double kScale = 4194304.0;  // 2^22

struct Anchor {
    int in[3];
    int out[3][3];  // per set
};

const Anchor kAnchors[8] = {
    {{0, 0, 0}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {{96, 96, 96}, {{96, 96, 96}, {89, 89, 89}, {99, 99, 99}}},
    {{224, 224, 224}, {{224, 224, 224}, {230, 230, 230}, {220, 220, 220}}},
    {{255, 255, 255}, {{255, 255, 255}, {255, 255, 254}, {254, 254, 254}}},
    {{224, 0, 0}, {{221, 11, 0}, {227, 8, 0}, {224, 0, 0}}},
    {{0, 224, 0}, {{74, 215, 0}, {65, 222, 0}, {0, 224, 0}}},
    {{0, 0, 224}, {{33, 0, 217}, {26, 0, 224}, {0, 0, 224}}},
    {{200, 150, 120}, {{199, 151, 120}, {206, 155, 117}, {197, 144, 114}}},
};

enum ToneMode { kToneNone, kTonePerChannel, kToneGreyPart };

struct Look {
    const char* name;
    ToneMode tone;
    double curve[3][9];      // tone value at each knot, per channel
    double primary[3][3];    // delta per unit of (max - mid), by largest channel
    double secondary[3][3];  // delta per unit of (mid - min): 0 yellow (R,G), 1 cyan (G,B),
                             // 2 magenta (R,B)
};

// Piecewise-linear tone curve through the knot values.
double tone(const double* curve, double v) {
    if (v <= 0) return curve[0];
    if (v >= 255) return curve[8];
    int i = v >= 224 ? 7 : static_cast<int>(v) / 32;
    double t = (v - kKnots[i]) / (kKnots[i + 1] - kKnots[i]);
    return curve[i] + t * (curve[i + 1] - curve[i]);
}

void mapColour(const Look& look, const double in[3], double out[3]) {
    double x[3] = {in[0], in[1], in[2]};
    if (look.tone == kTonePerChannel) {
        for (int k = 0; k < 3; ++k) x[k] = tone(look.curve[k], in[k]);
    }
    int order[3] = {0, 1, 2};  // channels by decreasing level
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            if (x[order[b]] > x[order[a]]) {
                int t = order[a];
                order[a] = order[b];
                order[b] = t;
            }
    double hi = x[order[0]], mid = x[order[1]], lo = x[order[2]];
    int first = order[0], second = order[1];
    int sec = (first + second == 1) ? 0 : (first + second == 3) ? 1 : 2;
    for (int k = 0; k < 3; ++k) {
        double base = x[k];
        if (look.tone == kToneGreyPart) base = x[k] - lo + tone(look.curve[k], lo);
        out[k] = base + (hi - mid) * look.primary[first][k] + (mid - lo) * look.secondary[sec][k];
    }
}

struct Grid {
    double v[9][9][9][3];
};

double clamp255(double v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Trilinear value inside the grid at an input colour (what the filter computes, in doubles).
void interpolate(const Grid& g, const int in[3], double out[3]) {
    int idx[3];
    double f[3];
    for (int k = 0; k < 3; ++k) {
        int i = in[k] >= 255 ? 7 : in[k] / 32;
        idx[k] = i;
        f[k] = static_cast<double>(in[k] - kKnots[i]) / (kKnots[i + 1] - kKnots[i]);
    }
    for (int c = 0; c < 3; ++c) {
        double s = 0;
        for (int corner = 0; corner < 8; ++corner) {
            int a = (corner >> 2) & 1, b = (corner >> 1) & 1, d = corner & 1;
            double w = (a ? f[0] : 1 - f[0]) * (b ? f[1] : 1 - f[1]) * (d ? f[2] : 1 - f[2]);
            s += w * g.v[idx[0] + a][idx[1] + b][idx[2] + d][c];
        }
        out[c] = s;
    }
}

bool isAnchorKnot(int r, int gr, int b) {
    for (const Anchor& a : kAnchors)
        if (a.in[0] == r && a.in[1] == gr && a.in[2] == b) return true;
    return false;
}

void buildGrid(const Look& look, int setIndex, Grid& g) {
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            for (int k = 0; k < 9; ++k) {
                double in[3] = {double(kKnots[i]), double(kKnots[j]), double(kKnots[k])};
                double out[3];
                mapColour(look, in, out);
                for (int c = 0; c < 3; ++c) g.v[i][j][k][c] = clamp255(out[c]);
            }
    // Pin the reference colours that sit on knots.
    for (const Anchor& a : kAnchors) {
        bool onKnots = true;
        int idx[3];
        for (int c = 0; c < 3; ++c) {
            idx[c] = -1;
            for (int n = 0; n < 9; ++n)
                if (kKnots[n] == a.in[c]) idx[c] = n;
            if (idx[c] < 0) onKnots = false;
        }
        if (!onKnots) continue;
        for (int c = 0; c < 3; ++c) g.v[idx[0]][idx[1]][idx[2]][c] = a.out[setIndex][c];
    }
    // The reference colour inside a cell: smooth chroma-weighted bump.
    const Anchor& a = kAnchors[7];
    const double sigma = 40.0;
    Grid bump{};
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            for (int k = 0; k < 9; ++k) {
                double w = 0;
                if (!isAnchorKnot(kKnots[i], kKnots[j], kKnots[k])) {
                    double dr = kKnots[i] - a.in[0], dg = kKnots[j] - a.in[1],
                           db = kKnots[k] - a.in[2];
                    int hi = std::max(kKnots[i], std::max(kKnots[j], kKnots[k]));
                    int lo = std::min(kKnots[i], std::min(kKnots[j], kKnots[k]));
                    double chroma = std::min(1.0, (hi - lo) / 64.0);
                    w = std::exp(-(dr * dr + dg * dg + db * db) / (2 * sigma * sigma)) * chroma;
                }
                for (int c = 0; c < 3; ++c) bump.v[i][j][k][c] = w;
            }
    double bumpAt[3];
    interpolate(bump, a.in, bumpAt);
    for (int iteration = 0; iteration < 8; ++iteration) {
        double now[3];
        interpolate(g, a.in, now);
        bool done = true;
        for (int c = 0; c < 3; ++c) {
            double residual = (a.out[setIndex][c] + 0.5) - now[c];
            if (std::fabs(residual) > 1e-9) done = false;
            for (int i = 0; i < 9; ++i)
                for (int j = 0; j < 9; ++j)
                    for (int k = 0; k < 9; ++k)
                        g.v[i][j][k][c] =
                            clamp255(g.v[i][j][k][c] + residual / bumpAt[c] * bump.v[i][j][k][c]);
        }
        if (done) break;
    }
    // Quantise to 1/128 of a level: in the cells 32 levels wide every coefficient is then a
    // whole number of 2^-22, so the filter interpolates those cells exactly.
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            for (int k = 0; k < 9; ++k)
                for (int c = 0; c < 3; ++c)
                    g.v[i][j][k][c] = std::round(g.v[i][j][k][c] * 128.0) / 128.0;
    // Grey axis: along the diagonal of a cell the trilinear value is linear between the two
    // grey knots when the corners one step off the diagonal sum to 2 v0 + v1 and those two
    // steps off sum to v0 + 2 v1. These corners belong to no other diagonal cell and are no
    // reference colour, so each cell's are set on their own.
    auto spread = [](double* a, double* b, double* c, double excess) {
        double third = std::round(excess / 3.0 * 128.0) / 128.0;
        *a -= third;
        *b -= third;
        *c -= excess - 2 * third;
    };
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c) {
            double v0 = g.v[i][i][i][c], v1 = g.v[i + 1][i + 1][i + 1][c];
            double* a = &g.v[i + 1][i][i][c];
            double* b = &g.v[i][i + 1][i][c];
            double* d = &g.v[i][i][i + 1][c];
            spread(a, b, d, *a + *b + *d - (2 * v0 + v1));
            a = &g.v[i + 1][i + 1][i][c];
            b = &g.v[i + 1][i][i + 1][c];
            d = &g.v[i][i + 1][i + 1][c];
            spread(a, b, d, *a + *b + *d - (v0 + 2 * v1));
        }
}

int64_t up(double v) {
    return static_cast<int64_t>(std::ceil(v));
}

// Coefficients of one set: [plane][cell][8].
void coefficients(const Grid& g, std::vector<int32_t>& out) {
    out.assign(12288, 0);
    for (int iR = 0; iR < 8; ++iR)
        for (int iG = 0; iG < 8; ++iG)
            for (int iB = 0; iB < 8; ++iB) {
                double wR = kKnots[iR + 1] - kKnots[iR], wG = kKnots[iG + 1] - kKnots[iG],
                       wB = kKnots[iB + 1] - kKnots[iB];
                int cell = (iR * 8 + iG) * 8 + iB;
                for (int c = 0; c < 3; ++c) {
                    auto S = [&](int a, int b, int d) {
                        return g.v[iR + a][iG + b][iB + d][c] * kScale;
                    };
                    // Each coefficient is rounded up given the ones before it, so the sum at
                    // every corner is at least the corner value and exceeds it by less than
                    // 2^-7 of a level: whole levels at the corners survive the shift exactly.
                    int64_t c7 = std::llround(S(0, 0, 0));
                    int64_t c3 = up((S(1, 0, 0) - c7) / wR);
                    int64_t c5 = up((S(0, 1, 0) - c7) / wG);
                    int64_t c6 = up((S(0, 0, 1) - c7) / wB);
                    int64_t c1 = up((S(1, 1, 0) - (c7 + c3 * wR + c5 * wG)) / (wR * wG));
                    int64_t c2 = up((S(1, 0, 1) - (c7 + c3 * wR + c6 * wB)) / (wR * wB));
                    int64_t c4 = up((S(0, 1, 1) - (c7 + c5 * wG + c6 * wB)) / (wG * wB));
                    int64_t c0 = up((S(1, 1, 1) - (c7 + c3 * wR + c5 * wG + c6 * wB + c1 * wR * wG +
                                                   c2 * wR * wB + c4 * wG * wB)) /
                                    (wR * wG * wB));
                    if (iR == 7 && iG == 7 && iB == 7) {
                        // The last grey cell is 31 wide: lift the red slope until no grey
                        // inside it falls below its exact value.
                        double v0 = g.v[7][7][7][c], v1 = g.v[8][8][8][c];
                        int64_t lift = 0;
                        for (int d = 1; d <= 31; ++d) {
                            int64_t sum =
                                c0 * d * d * d + (c1 + c2 + c4) * d * d + (c3 + c5 + c6) * d + c7;
                            double exact = (v0 + d / 31.0 * (v1 - v0)) * kScale;
                            lift = std::max(lift, up((exact - sum) / d));
                        }
                        c3 += lift;
                    }
                    int64_t co[8] = {c0, c1, c2, c3, c4, c5, c6, c7};
                    for (int n = 0; n < 8; ++n)
                        out[c * 4096 + cell * 8 + n] = static_cast<int32_t>(co[n]);
                }
            }
}

// The filter's target in the filter's own evaluation order; reports a partial sum out of the
// 32-bit range.
int target(const std::vector<int32_t>& co, int plane, int cell, int dR, int dG, int dB,
           bool& overflow) {
    const int32_t* c = &co[plane * 4096 + cell * 8];
    int64_t terms[8] = {int64_t(c[0]) * dR * dG * dB, int64_t(c[1]) * dR * dG,
                        int64_t(c[2]) * dR * dB,      int64_t(c[3]) * dR,
                        int64_t(c[4]) * dG * dB,      int64_t(c[5]) * dG,
                        int64_t(c[6]) * dB,           int64_t(c[7])};
    int64_t sum = 0;
    for (int64_t t : terms) {
        if (t > INT32_MAX || t < INT32_MIN) overflow = true;
        sum += t;
        if (sum > INT32_MAX || sum < INT32_MIN) overflow = true;
    }
    return static_cast<int>(sum >> 22);
}

int filterTarget(const std::vector<int32_t>& co, const int in[3], int plane, bool& overflow) {
    int iR = in[0] >= 255 ? 7 : in[0] / 32, iG = in[1] >= 255 ? 7 : in[1] / 32,
        iB = in[2] >= 255 ? 7 : in[2] / 32;
    return target(co, plane, (iR * 8 + iG) * 8 + iB, in[0] - kKnots[iR], in[1] - kKnots[iG],
                  in[2] - kKnots[iB], overflow);
}

bool verify(const std::vector<int32_t>& co, int setIndex, const char* name) {
    bool ok = true;
    bool overflow = false;
    for (const Anchor& a : kAnchors)
        for (int c = 0; c < 3; ++c) {
            int t = filterTarget(co, a.in, c, overflow);
            if (t != a.out[setIndex][c]) {
                std::fprintf(stderr, "%s: (%d,%d,%d) channel %d gives %d, want %d\n", name, a.in[0],
                             a.in[1], a.in[2], c, t, a.out[setIndex][c]);
                ok = false;
            }
        }
    if (setIndex == 0) {
        for (int n = 0; n < 9; ++n) {
            int in[3] = {kKnots[n], kKnots[n], kKnots[n]};
            for (int c = 0; c < 3; ++c)
                if (filterTarget(co, in, c, overflow) != kKnots[n]) {
                    std::fprintf(stderr, "%s: grey %d changes\n", name, kKnots[n]);
                    ok = false;
                }
        }
    }
    // Greys stay grey (the vivid set's blue ends at 254, so its last cell is left out) and the
    // standard set keeps every grey level.
    for (int v = 0; v < 256; ++v) {
        int in[3] = {v, v, v};
        int t[3];
        for (int c = 0; c < 3; ++c) t[c] = filterTarget(co, in, c, overflow);
        if ((v < 224 || setIndex != 1) && (t[0] != t[1] || t[1] != t[2])) {
            std::fprintf(stderr, "%s: grey %d turns (%d,%d,%d)\n", name, v, t[0], t[1], t[2]);
            ok = false;
        }
        if (setIndex == 0 && t[0] != v) {
            std::fprintf(stderr, "%s: grey %d becomes %d\n", name, v, t[0]);
            ok = false;
        }
    }
    // Every partial sum is multilinear in the offsets, so its extremes lie at the corners.
    for (int plane = 0; plane < 3; ++plane)
        for (int cell = 0; cell < 512; ++cell)
            for (int corner = 0; corner < 8; ++corner)
                target(co, plane, cell, (corner & 4) ? 31 : 0, (corner & 2) ? 31 : 0,
                       (corner & 1) ? 31 : 0, overflow);
    if (overflow) {
        std::fprintf(stderr, "%s: a partial sum leaves the 32-bit range\n", name);
        ok = false;
    }
    return ok;
}

void emit(const char* name, const std::vector<int32_t>& co) {
    std::vector<uint8_t> bytes;
    bytes.push_back(1);
    bytes.push_back(8);
    bytes.push_back(8);
    bytes.push_back(8);
    for (int axis = 0; axis < 3; ++axis)
        for (int k : kKnots) bytes.push_back(static_cast<uint8_t>(k));
    bytes.push_back(0);
    for (int32_t v : co) {
        uint32_t u = static_cast<uint32_t>(v);
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(u >> (8 * b)));
    }
    std::printf("\nconst uint8_t %s[VESKOR_SET_BYTES] = {\n", name);
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::printf("%s0x%02x,%s", (i % 16 == 0) ? "    " : "", bytes[i],
                    (i % 16 == 15 || i + 1 == bytes.size()) ? "\n" : "");
    }
    std::printf("};\n");
}

}  // namespace

int main() {
    static Look looks[3] = {
        {"coeffs_full",
         kToneNone,
         {},
         {{-3.0 / 224, 11.0 / 224, 0}, {74.0 / 224, -9.0 / 224, 0}, {33.0 / 224, 0, -7.0 / 224}},
         {{-0.01, -0.05, 0}, {0.04, -0.01, -0.02}, {-0.02, 0.03, -0.02}}},
        {"coeffs_vivid",
         kTonePerChannel,
         {{0, 27, 56, 89, 126, 164, 199, 230, 255},
          {0, 27, 56, 89, 126, 164, 199, 230, 255},
          {0, 27, 56, 89, 126, 164, 199, 230, 254}},
         {{-3.0 / 230, 8.0 / 230, 0}, {65.0 / 230, -8.0 / 230, 0}, {26.0 / 230, 0, -6.0 / 230}},
         {{0, 0.03, 0}, {-0.03, 0.02, 0.02}, {0.02, -0.03, 0.02}}},
        {"coeffs_diffusion",
         kToneGreyPart,
         {{0, 35, 67, 99, 128, 157, 189, 220, 254},
          {0, 35, 67, 99, 128, 157, 189, 220, 254},
          {0, 35, 67, 99, 128, 157, 189, 220, 254}},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
         {{-0.05, -0.1, -0.1}, {0, 0, 0}, {0, 0, 0}}},
    };
    std::printf(
        "// Generated by tools/make_veskor_sets.cpp; do not edit. The three built-in colour\n"
        "// lookup sets in their stored byte form (see that program for how they are made).\n"
        "#include \"veskor_sets.h\"\n");
    bool ok = true;
    for (int s = 0; s < 3; ++s) {
        static Grid grid;
        buildGrid(looks[s], s, grid);
        std::vector<int32_t> co;
        coefficients(grid, co);
        if (!verify(co, s, looks[s].name)) ok = false;
        emit(looks[s].name, co);
    }
    if (!ok) {
        std::fprintf(stderr, "the generated sets do not meet their checks\n");
        return 1;
    }
    return 0;
}
