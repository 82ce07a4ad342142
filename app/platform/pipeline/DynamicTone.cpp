#include "DynamicTone.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "FaceMeshMask.h"
#include "LayerMasks.h"
#include "LibraryPass.h"
#include "ParametersLM.h"
#include "PipelineFormats.h"
#include "PipelineSeams.h"
#include "PlatformNumeric.h"

namespace {

constexpr float kTableScale = 1.0f / 65025.0f;
constexpr float kKnotScale = 0.031372543f;
constexpr int kTableValues = 54;
constexpr int kGrid = 16;

std::atomic<bool> g_valueTables{true};

int clampSample(double v, int maxValue) {
    const int32_t t = truncToInt(v);
    return t < 0 ? 0 : (t > maxValue ? maxValue : t);
}

// Grid node and fraction of a pixel row or column: index 0..14, the last node pair included.
struct GridPos {
    int node;
    float f;
};

inline GridPos gridAt(int v, float step) {
    const float t = static_cast<float>(v) * step;
    int node = static_cast<int>(t);
    if (node > kGrid - 2) node = kGrid - 2;
    return {node, t - static_cast<float>(node)};
}

// Bilinear weights of the four grid nodes around a pixel.
struct Corners {
    float w00, w01, w10, w11;
};

inline Corners cornerWeights(float fx, float fy) {
    return {(1.0f - fy) * (1.0f - fx), (1.0f - fy) * fx, fy * (1.0f - fx), fy * fx};
}

struct Knot {
    int o;
    float f;
};

inline Knot knotOf(int sample, bool is16) {
    const int b = is16 ? (sample >> 8) : sample;
    const float m = static_cast<float>(b) * kKnotScale;
    int o = static_cast<int>(m);
    if (o > 7) o = 7;
    return {o, m - static_cast<float>(o)};
}

// Curve value before truncation.
inline float curveValue(const float* T, const Knot& k, int ch, float s, float maxValue) {
    const int i = k.o * 6 + ch * 2;
    const float gain = (1.0f - k.f) * T[i] + k.f * T[i + 6];
    const float offset = (1.0f - k.f) * T[i + 1] + k.f * T[i + 7];
    return gain * s + offset * maxValue;
}

inline int readSample(const uint8_t* p, bool is16) {
    if (!is16) return *p;
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void writeSample(uint8_t* p, bool is16, int v) {
    if (!is16) {
        *p = static_cast<uint8_t>(v);
        return;
    }
    const uint16_t s = static_cast<uint16_t>(v);
    std::memcpy(p, &s, 2);
}

struct DynamicJob {
    const LumoraImageTransfer* image;
    const float* global;
    // The global curve's value of each sample, per channel of the picture; null: computed.
    const int32_t* globalValues;
    const float* local;
    // The local curves' values of each 8-bit sample: per grid node, per channel of the picture,
    // 256 values; null: computed.
    const float* localValues;
    const float* fusion;
    int strength;
    int whiteBalance;
    bool isBGR;
    int firstRow;
    int rows;
    bool ok;
};

void runDynamicBand(DynamicJob* job) {
    const LumoraImageTransfer& im = *job->image;
    const bool is16 = im.depth == 1;
    const bool alpha = hasAlpha(im);
    const int samples = alpha ? 4 : 3;
    const int sampleBytes = is16 ? 2 : 1;
    const int maxValue = is16 ? 65535 : 255;
    const float fmax = static_cast<float>(maxValue);
    const int width = im.width;
    const float sy = im.height > 1 ? 15.0f / static_cast<float>(im.height - 1) * 0.9999999f : 0.0f;
    const float sx = width > 1 ? 15.0f / static_cast<float>(width - 1) * 0.9999999f : 0.0f;
    int channel[3] = {0, 1, 2};
    if (job->isBGR) {
        channel[0] = 2;
        channel[2] = 0;
    }
    // Each pixel's result depends on that pixel alone: the band is done row by row, the global
    // and local curves' values of a row kept for its fusion.
    std::vector<int32_t> globalOut, localOut;
    std::vector<GridPos> columns;  // the grid position of each column
    try {
        globalOut.resize(static_cast<size_t>(width) * 3);
        localOut.resize(globalOut.size());
        columns.resize(static_cast<size_t>(width));
    } catch (...) {
        job->ok = false;
        return;
    }
    for (int x = 0; x < width; ++x) columns[static_cast<size_t>(x)] = gridAt(x, sx);
    const double strength = job->strength;
    const double q = job->whiteBalance / 100.0;
    int32_t* g = globalOut.data();
    int32_t* l = localOut.data();
    for (int yy = 0; yy < job->rows; ++yy) {
        const int y = job->firstRow + yy;
        uint8_t* row = im.red + static_cast<size_t>(y) * im.stride;
        const GridPos gy = gridAt(y, sy);
        const int r = gy.node;
        const float fy = gy.f;

        // The global curve.
        for (int x = 0; x < width; ++x) {
            const uint8_t* px = row + static_cast<size_t>(x) * samples * sampleBytes;
            for (int k = 0; k < 3; ++k) {
                const int s = readSample(px + k * sampleBytes, is16);
                g[3 * x + k] = job->globalValues
                                   ? job->globalValues[(static_cast<size_t>(k) << (is16 ? 16 : 8)) +
                                                       static_cast<size_t>(s)]
                                   : truncToInt(curveValue(job->global, knotOf(s, is16), channel[k],
                                                           static_cast<float>(s), fmax));
            }
        }

        // The local curves of the four nodes around each pixel.
        if (job->localValues) {
            // The same sums of the same four curve values, the values looked up.
            const size_t perNode = 3 * 256;
            const float* top = job->localValues + static_cast<size_t>(r) * kGrid * perNode;
            const float* bottom = top + kGrid * perNode;
            for (int x = 0; x < width; ++x) {
                const int c = columns[static_cast<size_t>(x)].node;
                const Corners w = cornerWeights(columns[static_cast<size_t>(x)].f, fy);
                const float* v00 = top + static_cast<size_t>(c) * perNode;
                const float* v01 = v00 + perNode;
                const float* v10 = bottom + static_cast<size_t>(c) * perNode;
                const float* v11 = v10 + perNode;
                const uint8_t* px = row + static_cast<size_t>(x) * samples;
                for (int k = 0; k < 3; ++k) {
                    const int i = k * 256 + px[k];
                    const float v =
                        w.w00 * v00[i] + w.w01 * v01[i] + w.w10 * v10[i] + w.w11 * v11[i];
                    l[3 * x + k] = truncToInt(v);
                }
            }
        } else {
            const float* rowTop = job->local + static_cast<size_t>(r) * kGrid * kTableValues;
            const float* rowBottom = rowTop + kGrid * kTableValues;
            for (int x = 0; x < width; ++x) {
                const int c = columns[static_cast<size_t>(x)].node;
                const Corners w = cornerWeights(columns[static_cast<size_t>(x)].f, fy);
                const float* t00 = rowTop + c * kTableValues;
                const float* t01 = t00 + kTableValues;
                const float* t10 = rowBottom + c * kTableValues;
                const float* t11 = t10 + kTableValues;
                const uint8_t* px = row + static_cast<size_t>(x) * samples * sampleBytes;
                for (int k = 0; k < 3; ++k) {
                    const int s = readSample(px + k * sampleBytes, is16);
                    const Knot kn = knotOf(s, is16);
                    const float fs = static_cast<float>(s);
                    const int ch = channel[k];
                    const float v = w.w00 * curveValue(t00, kn, ch, fs, fmax) +
                                    w.w01 * curveValue(t01, kn, ch, fs, fmax) +
                                    w.w10 * curveValue(t10, kn, ch, fs, fmax) +
                                    w.w11 * curveValue(t11, kn, ch, fs, fmax);
                    l[3 * x + k] = truncToInt(v);
                }
            }
        }

        // Fusion, strength, white balance.
        for (int x = 0; x < width; ++x) {
            const GridPos& gx = columns[static_cast<size_t>(x)];
            const int c = gx.node;
            const float fx = gx.f;
            const float* f = job->fusion + r * kGrid + c;
            const double w = (1.0f - fy) * (1.0f - fx) * f[0] + (1.0f - fy) * fx * f[1] +
                             fy * (1.0f - fx) * f[kGrid] + fy * fx * f[kGrid + 1];
            uint8_t* px = row + static_cast<size_t>(x) * samples * sampleBytes;
            int32_t original[3], result[3];
            for (int k = 0; k < 3; ++k) {
                original[k] = readSample(px + k * sampleBytes, is16);
                int32_t fused = truncToInt((1.0 - w) * g[3 * x + k] + w * l[3 * x + k]);
                if (strength <= 99)
                    fused = truncToInt(original[k] * (1.0 - strength / 100.0) +
                                       fused * (strength / 100.0));
                result[k] = fused;
            }
            if (job->whiteBalance < 100) {
                const double ratio =
                    (static_cast<double>(result[0]) + result[1] + result[2] + 1.0) /
                    (static_cast<double>(original[0]) + original[1] + original[2] + 1.0);
                for (int k = 0; k < 3; ++k)
                    writeSample(
                        px + k * sampleBytes, is16,
                        clampSample(result[k] * q + original[k] * ratio * (1.0 - q), maxValue));
            } else {
                for (int k = 0; k < 3; ++k)
                    writeSample(px + k * sampleBytes, is16, clampSample(result[k], maxValue));
            }
        }
    }
    job->ok = true;
}

}  // namespace

bool applyDynamicTables(const LumoraImageTransfer& image, const int32_t* global,
                        const int32_t* local, const int32_t* fusion, int strength, bool isBGR,
                        int whiteBalance) {
    if (!global || !local || !fusion || !image.red || image.width <= 0 || image.height <= 0 ||
        (image.depth != 0 && image.depth != 1))
        return false;
    const int sampleBytes = image.depth == 1 ? 2 : 1;
    if (static_cast<long long>(image.width) * 3 * sampleBytes > image.stride) return false;
    std::vector<float> g(kTableValues), l(kGrid * kGrid * kTableValues), f(kGrid * kGrid);
    for (int i = 0; i < kTableValues; ++i) g[i] = static_cast<float>(global[i]) * kTableScale;
    for (size_t i = 0; i < l.size(); ++i) l[i] = static_cast<float>(local[i]) * kTableScale;
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<float>(fusion[i]) * kTableScale;

    // The global curve depends on the sample alone: its values are taken once per sample value
    // when the picture has more pixels than there are values.
    const bool is16 = image.depth == 1;
    const size_t levels = is16 ? 65536 : 256;
    std::vector<int32_t> globalValues;
    if (g_valueTables &&
        static_cast<size_t>(image.width) * static_cast<size_t>(image.height) > levels) {
        int channel[3] = {0, 1, 2};
        if (isBGR) std::swap(channel[0], channel[2]);
        const float fmax = is16 ? 65535.0f : 255.0f;
        globalValues.resize(3 * levels);
        for (int k = 0; k < 3; ++k)
            for (size_t v = 0; v < levels; ++v) {
                const int sample = static_cast<int>(v);
                globalValues[k * levels + v] = truncToInt(curveValue(
                    g.data(), knotOf(sample, is16), channel[k], static_cast<float>(sample), fmax));
            }
    }

    // Likewise the local curves' values of each node, for 8-bit samples: 196 608 values where
    // a picture of more pixels would take 12 a pixel.
    std::vector<float> localValues;
    if (!is16 && g_valueTables &&
        static_cast<size_t>(image.width) * static_cast<size_t>(image.height) > 65536) {
        int channel[3] = {0, 1, 2};
        if (isBGR) std::swap(channel[0], channel[2]);
        try {
            localValues.resize(size_t(kGrid) * kGrid * 3 * 256);
        } catch (...) {
            localValues.clear();
        }
        float* out = localValues.data();
        for (int node = 0; node < kGrid * kGrid && out; ++node) {
            const float* table = l.data() + static_cast<size_t>(node) * kTableValues;
            for (int k = 0; k < 3; ++k)
                for (int sample = 0; sample < 256; ++sample)
                    *out++ = curveValue(table, knotOf(sample, false), channel[k],
                                        static_cast<float>(sample), 255.0f);
        }
    }

    const unsigned cores = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    const int bands = std::max(1, std::min(static_cast<int>(cores), image.height / 16));
    std::vector<DynamicJob> jobs(bands);
    const int per = image.height / bands;
    for (int b = 0; b < bands; ++b) {
        jobs[b] = DynamicJob{&image,
                             g.data(),
                             globalValues.empty() ? nullptr : globalValues.data(),
                             l.data(),
                             localValues.empty() ? nullptr : localValues.data(),
                             f.data(),
                             strength,
                             whiteBalance,
                             isBGR,
                             b * per,
                             b == bands - 1 ? image.height - b * per : per,
                             false};
    }
    std::vector<std::thread> threads;
    for (int b = 1; b < bands; ++b) {
        try {
            threads.emplace_back(runDynamicBand, &jobs[b]);
        } catch (...) {
            runDynamicBand(&jobs[b]);  // a thread that cannot start runs here
        }
    }
    runDynamicBand(&jobs[0]);
    for (std::thread& t : threads) t.join();
    bool ok = true;
    for (const DynamicJob& j : jobs) ok = ok && j.ok;
    return ok;
}

void setDynamicValueTables(bool on) {
    g_valueTables = on;
}

bool DoDynamic(const LumoraImageTransfer& image, PrecalcParams* precalc, int strength, bool isBGR,
               int whiteBalance) {
    const int32_t *global = nullptr, *local = nullptr, *fusion = nullptr;
    pipelineSeams().precalcDynamicTables(precalc, &global, &local, &fusion);
    if (!global) return false;
    return applyDynamicTables(image, global, local, fusion, strength, isBGR, whiteBalance);
}

bool DoPortraitLight(const LumoraImageTransfer& image, bool isBGR, PrecalcParams* precalc,
                     int strength, int depth, int feather, bool /*detectorGiven*/,
                     bool drawLandmarks) {
    PipelineSeams& seams = pipelineSeams();
    const FaceMeshData faces = seams.faceMesh(seams.precalcPlatform(precalc));
    if (faces.faceCount <= 0 || !faces.landmarks || strength <= 0 || !image.red ||
        image.width <= 0 || image.height <= 0)
        return true;
    const int width = image.width, height = image.height;
    const size_t maskBytes = static_cast<size_t>(width) * height;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    uint8_t* combined = nullptr;
    int combinedStride = width;
    for (int face = 0; face < faces.faceCount; ++face) {
        LMVMask mask;
        lmvmaskFromFaceFeacemesh(&mask, faces.landmarks + static_cast<size_t>(face) * 1434,
                                 static_cast<float>(feather));
        float scale = 1.0f;
        uint8_t* primitive = allocPrimitiveMask(&mask, aspect, &scale, 1024);
        int uw = 1024, uh = 1024;
        uint8_t* unit =
            primitive ? allocUnitMask(&mask, primitive, aspect, scale, nullptr, &uw, &uh, 1024, 2)
                      : nullptr;
        int stride = 0;
        uint8_t* full = unit ? allocFullMask(width, height, nullptr, &mask, unit, uw, uh, &stride,
                                             nullptr, false)
                             : nullptr;
        std::free(primitive);
        std::free(unit);
        if (!full) continue;
        if (!combined) {
            combined = full;
            combinedStride = stride;
            continue;
        }
        for (int y = 0; y < height; ++y) {
            uint8_t* a = combined + static_cast<size_t>(y) * combinedStride;
            const uint8_t* m = full + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; ++x)
                a[x] = static_cast<uint8_t>(std::max(0, a[x] + m[x] - 255));
        }
        std::free(full);
    }
    const size_t bytes = static_cast<size_t>(image.stride) * height;
    uint8_t* copy = combined ? static_cast<uint8_t*>(std::malloc(bytes)) : nullptr;
    if (copy) {
        std::memcpy(copy, image.red, bytes);
        LumoraImageTransfer copyImage = image;
        const int sampleBytes = image.depth == 1 ? 2 : 1;
        copyImage.red = copy;
        copyImage.green = copy + sampleBytes;
        copyImage.blue = copy + 2 * sampleBytes;
        LMVParams params;
        std::memset(&params, 0, sizeof params);
        params.bGroupTone = true;
        params.exposureOn = true;
        params.lmOpacity = 100;
        params.strength = truncToInt(std::floor(strength * 1.5));
        if (depth > 0) {
            params.contrastOn = true;
            params.contrast = static_cast<float>(depth) / 100.0f;
        }
        ParametersLM set;
        set.FromLMVParams(&params);
        DoLumora(&set, copyImage, precalc, false, nullptr, isBGR);

        const LMVImageTransfer maskView =
            maskTransfer(combined, width, height, combinedStride, false);
        DoBlend(toPlatformTransfer(copyImage), toPlatformTransfer(image), 100, &maskView, true);
        std::free(copy);
    }
    std::free(combined);

    if (drawLandmarks) {
        std::vector<uint8_t> dots(maskBytes, 0);
        int s = static_cast<int>(width * 0.005);
        if (s < 3) s = 2;
        for (int face = 0; face < faces.faceCount; ++face) {
            const float* lm = faces.landmarks + static_cast<size_t>(face) * 1434;
            for (int i = 0; i < FACEMESH_MESH_POINTS; ++i) {
                int x0 = truncToInt(std::floor(lm[3 * i] * width)) - s;
                int y0 = truncToInt(std::floor(lm[3 * i + 1] * height)) - s;
                x0 = std::clamp(x0, 0, std::max(0, width - s));
                y0 = std::clamp(y0, 0, std::max(0, height - s));
                for (int y = y0; y < std::min(height, y0 + s); ++y)
                    std::memset(dots.data() + static_cast<size_t>(y) * width + x0, 255,
                                static_cast<size_t>(std::min(s, width - x0)));
            }
        }
        std::vector<uint8_t> black(bytes, 0);
        LumoraImageTransfer blackImage = image;
        blackImage.red = black.data();
        const LMVImageTransfer maskView = maskTransfer(dots.data(), width, height, width, false);
        DoBlend(toPlatformTransfer(blackImage), toPlatformTransfer(image), 100, &maskView, false);
    }
    return true;
}
