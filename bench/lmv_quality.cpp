// Correction quality on photographs: degrades each photograph in the usual ways, corrects the
// degraded and the undamaged copies with our default correction and with ImageMagick's two
// automatic corrections (-auto-level -auto-gamma, and auto-level of each channel on its own),
// and prints per kind of damage how far each result is from the undamaged photograph.
//
//   lmv_quality [--preset FILE | --set N] [--photos DIR] [--save DIR] [--no-peers] [--verbose]
//
// The photographs are the OpenCV example photographs (package opencv-doc) and two generated
// scenes holding a grey card.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "LumoraPro.h"
#include "bench_correct.h"
#include "bench_image_io.h"
#include "bench_process.h"

namespace {

const char* const kPhotoDir = "/usr/share/doc/opencv-doc/examples/data";
const char* const kPhotos[] = {"fruits.jpg", "baboon.jpg",  "building.jpg",     "butterfly.jpg",
                               "home.jpg",   "messi5.jpg",  "orange.jpg",       "apple.jpg",
                               "aero1.jpg",  "leuvenA.jpg", "squirrel_cls.jpg", "graf1.png"};

struct Photo {
    std::string name;
    BenchImage image;
};

// ---- Pixel helpers

float toLinear(float v) {
    v /= 255.0f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float toSrgb(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return 255.0f * (v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f);
}

uint8_t to8(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

float luma(const uint8_t* p) {
    return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
}

template <typename F>
BenchImage mapSamples(const BenchImage& in, F f) {
    BenchImage out = in;
    for (size_t i = 0; i < out.rgb.size(); i += 3)
        for (int c = 0; c < 3; ++c) out.rgb[i + c] = to8(f(in.rgb[i + c], c, &in.rgb[i]));
    return out;
}

// ---- Damages

BenchImage gainLinear(const BenchImage& in, float r, float g, float b, float exposure) {
    const float gains[3] = {r * exposure, g * exposure, b * exposure};
    return mapSamples(
        in, [&](uint8_t v, int c, const uint8_t*) { return toSrgb(toLinear(v) * gains[c]); });
}

BenchImage gammaOf(const BenchImage& in, float gamma) {
    return mapSamples(
        in, [&](uint8_t v, int, const uint8_t*) { return 255.0f * std::pow(v / 255.0f, gamma); });
}

BenchImage scaled(const BenchImage& in, float factor) {
    return mapSamples(in, [&](uint8_t v, int, const uint8_t*) { return v * factor; });
}

BenchImage washedOut(const BenchImage& in) {
    // Faded colours and lifted blacks: toward the pixel's luma, then toward a light grey.
    return mapSamples(in, [](uint8_t v, int, const uint8_t* p) {
        const float faded = v + 0.4f * (luma(p) - v);
        return 0.6f * faded + 0.4f * 215.0f;
    });
}

BenchImage lowContrast(const BenchImage& in) {
    return mapSamples(in,
                      [](uint8_t v, int, const uint8_t*) { return 128.0f + 0.45f * (v - 128.0f); });
}

BenchImage withNoise(const BenchImage& in, float sigma, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, sigma);
    return mapSamples(in, [&](uint8_t v, int, const uint8_t*) { return v + noise(rng); });
}

struct Damage {
    const char* name;
    bool cast;  // adds a colour cast
    std::function<BenchImage(const BenchImage&)> apply;
};

const std::vector<Damage>& damages() {
    static const std::vector<Damage> list = {
        {"none", false, [](const BenchImage& i) { return i; }},
        {"under-factor", false, [](const BenchImage& i) { return scaled(i, 0.5f); }},
        {"under-gamma", false, [](const BenchImage& i) { return gammaOf(i, 1.8f); }},
        {"over-factor", false, [](const BenchImage& i) { return scaled(i, 1.5f); }},
        {"over-gamma", false, [](const BenchImage& i) { return gammaOf(i, 0.55f); }},
        {"washed-out", false, washedOut},
        {"low-contrast", false, lowContrast},
        {"blue-cast", true,
         [](const BenchImage& i) { return gainLinear(i, 0.8f, 0.95f, 1.25f, 1); }},
        {"warm-cast", true, [](const BenchImage& i) { return gainLinear(i, 1.2f, 1.0f, 0.7f, 1); }},
        {"green-cast", true,
         [](const BenchImage& i) { return gainLinear(i, 0.82f, 1.15f, 0.82f, 1); }},
        {"dark-noise", false, [](const BenchImage& i) { return withNoise(scaled(i, 0.5f), 6, 7); }},
        {"dark-cast", true,
         [](const BenchImage& i) { return gainLinear(i, 1.2f, 1.0f, 0.7f, 0.35f); }},
    };
    return list;
}

// ---- Generated scenes with a grey card

// A daylight scene (sky, ground, coloured objects) or a dusk scene (dark, warm sky), each with
// an 18 % grey card and a little sensor noise.
BenchImage scene(int width, int height, bool dusk, unsigned seed) {
    BenchImage image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * height * 3);
    std::mt19937 rng(seed);
    std::normal_distribution<float> grain(0.0f, 1.5f);
    const float objects[4][3] = {{200, 40, 35}, {40, 150, 60}, {40, 70, 180}, {230, 200, 40}};
    for (int y = 0; y < height; ++y) {
        const float fy = static_cast<float>(y) / height;
        for (int x = 0; x < width; ++x) {
            const float fx = static_cast<float>(x) / width;
            float c[3];
            if (fy < 0.45f) {  // sky
                if (dusk) {
                    c[0] = 150 - 90 * fy;
                    c[1] = 90 - 60 * fy;
                    c[2] = 70 + 30 * fy;
                } else {
                    c[0] = 110 + 80 * fy;
                    c[1] = 150 + 60 * fy;
                    c[2] = 225 - 10 * fy;
                }
            } else {  // ground with texture
                const float t = 0.5f + 0.5f * std::sin(fx * 90.0f) * std::sin(fy * 70.0f);
                const float k = dusk ? 0.35f : 1.0f;
                c[0] = k * (110 + 30 * t);
                c[1] = k * (95 + 25 * t);
                c[2] = k * (70 + 20 * t);
            }
            for (int o = 0; o < 4; ++o) {
                const float cx = 0.15f + 0.2f * o, cy = 0.7f;
                if (std::fabs(fx - cx) < 0.07f && std::fabs(fy - cy) < 0.12f) {
                    const float k = dusk ? 0.4f : 1.0f;
                    for (int i = 0; i < 3; ++i) c[i] = k * objects[o][i];
                }
            }
            if (fx > 0.85f && fx < 0.97f && fy > 0.55f && fy < 0.9f) {  // the grey card
                const float grey = dusk ? 60.0f : 118.0f;
                c[0] = c[1] = c[2] = grey;
            }
            const float n = grain(rng);
            uint8_t* p = &image.rgb[(static_cast<size_t>(y) * width + x) * 3];
            for (int i = 0; i < 3; ++i) p[i] = to8(c[i] + n);
        }
    }
    return image;
}

// ---- Measures

struct Stats {
    double mae = 0, psnr = 0, meanLuma = 0, darkPercentile = 0, noise = 0;
    double castR = 0, castB = 0;  // log ratios of channel means to green
};

// Noise level from the Laplacian-like difference of neighbours on luma (Immerkaer's estimate).
double noiseSigma(const BenchImage& img) {
    const int w = img.width, h = img.height;
    if (w < 3 || h < 3) return 0;
    std::vector<float> y(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < y.size(); ++i) y[i] = luma(&img.rgb[i * 3]);
    double sum = 0;
    for (int r = 1; r < h - 1; ++r)
        for (int c = 1; c < w - 1; ++c) {
            auto at = [&](int dr, int dc) { return y[static_cast<size_t>(r + dr) * w + c + dc]; };
            const float v = at(-1, -1) - 2 * at(-1, 0) + at(-1, 1) - 2 * at(0, -1) + 4 * at(0, 0) -
                            2 * at(0, 1) + at(1, -1) - 2 * at(1, 0) + at(1, 1);
            sum += std::fabs(v);
        }
    return sum * std::sqrt(M_PI / 2) / (6.0 * (w - 2) * (h - 2));
}

Stats measure(const BenchImage& img, const BenchImage& reference) {
    Stats s;
    double abs = 0, sq = 0, m[3] = {0, 0, 0};
    std::vector<int> histogram(256, 0);
    const size_t pixels = img.rgb.size() / 3;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = &img.rgb[i * 3];
        for (int c = 0; c < 3; ++c) {
            const double d = static_cast<double>(p[c]) - reference.rgb[i * 3 + c];
            abs += std::fabs(d);
            sq += d * d;
            m[c] += p[c];
        }
        const float l = luma(p);
        s.meanLuma += l;
        ++histogram[std::min(255, static_cast<int>(l + 0.5f))];
    }
    s.mae = abs / (pixels * 3.0);
    const double mse = sq / (pixels * 3.0);
    s.psnr = mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
    s.meanLuma /= pixels;
    size_t seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[v];
        if (seen * 100 >= pixels) {
            s.darkPercentile = v;
            break;
        }
    }
    s.castR = std::log((m[0] + pixels) / (m[1] + pixels));
    s.castB = std::log((m[2] + pixels) / (m[1] + pixels));
    s.noise = noiseSigma(img);
    return s;
}

double castDistance(const Stats& a, const Stats& reference) {
    return std::hypot(a.castR - reference.castR, a.castB - reference.castB);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// ---- The corrections compared

enum Method { OURS, AUTO_LEVEL_GAMMA, CHANNEL_LEVEL, METHODS };
const char* const kMethodNames[METHODS] = {"ours", "-auto-level -auto-gamma", "channel auto-level"};

bool runPeer(const std::string& convert, const std::string& dir, Method method,
             const BenchImage& in, BenchImage& out, std::string& error) {
    const std::string src = dir + "/in.ppm", dst = dir + "/out.ppm";
    bool ok = writePpm(src, in);
    if (ok) {
        std::vector<std::string> args = {convert, src};
        if (method == AUTO_LEVEL_GAMMA) {
            args.insert(args.end(), {"-auto-level", "-auto-gamma"});
        } else {
            args.insert(args.end(), {"-separate", "-auto-level", "-combine"});
        }
        args.insert(args.end(), {"-depth", "8", "ppm:" + dst});
        ok = runProgram(args) && readImage(dst, out, error);
        if (!ok && error.empty()) error = "convert failed";
    } else {
        error = "cannot write " + src;
    }
    std::remove(src.c_str());
    std::remove(dst.c_str());
    return ok && out.width == in.width && out.height == in.height && out.bits == 8;
}

struct Result {
    Stats stats[METHODS];
    Stats input;
    Stats reference;
    double plainNoise = 0;  // the input brightened by a gain to our result's mean luma
    bool have[METHODS] = {false, false, false};
};

std::string fmt(double v, const char* f = "%.1f") {
    char text[32];
    std::snprintf(text, sizeof text, f, v);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string presetPath = defaultPresetPath(), photoDir = kPhotoDir, saveDir;
    int builtInSet = -2;
    bool peers = true, verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--preset" && i + 1 < argc) {
            presetPath = argv[++i];
        } else if (a == "--set" && i + 1 < argc) {
            builtInSet = std::atoi(argv[++i]);
        } else if (a == "--photos" && i + 1 < argc) {
            photoDir = argv[++i];
        } else if (a == "--save" && i + 1 < argc) {
            saveDir = argv[++i];
        } else if (a == "--no-peers") {
            peers = false;
        } else if (a == "--verbose") {
            verbose = true;
        } else {
            std::printf(
                "usage: %s [--preset FILE | --set N] [--photos DIR] [--save DIR] [--no-peers] "
                "[--verbose]\n"
                "Measures the default correction (the preset %s beside the program, another "
                "preset file, or built-in parameter set N) against ImageMagick on degraded "
                "photographs.\n",
                argv[0], kDefaultPresetName);
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }

    LMVPARAM param;
    std::string error;
    if (builtInSet != -2) {
        LMV_SetParam(&param, builtInSet);
    } else if (presetPath.empty()) {
        std::fprintf(stderr, "no preset: %s is not beside the program; give --preset FILE\n",
                     kDefaultPresetName);
        return 1;
    } else if (!loadPreset(presetPath, param, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    std::vector<Photo> photos;
    for (const char* name : kPhotos) {
        Photo p{name, {}};
        if (!readImage(photoDir + "/" + name, p.image, error) || p.image.bits != 8) {
            std::fprintf(stderr, "%s/%s: %s (tools/setup.sh installs opencv-doc)\n",
                         photoDir.c_str(), name, error.empty() ? "not 8-bit" : error.c_str());
            return 1;
        }
        photos.push_back(std::move(p));
    }
    photos.push_back({"scene-daylight-card", scene(768, 512, false, 11)});
    photos.push_back({"scene-dusk-card", scene(768, 512, true, 12)});

    const std::string convert = peers ? findOnPath("convert") : std::string();
    std::string tempDir;
    if (peers) {
        if (convert.empty()) {
            std::fprintf(stderr, "ImageMagick's convert is not installed (tools/setup.sh)\n");
            return 1;
        }
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lmv_quality.XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "cannot create a temporary folder: %s\n", std::strerror(errno));
            return 1;
        }
        tempDir = pattern;
    }
    if (!saveDir.empty() && mkdir(saveDir.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "cannot create %s: %s\n", saveDir.c_str(), std::strerror(errno));
        return 1;
    }

    LMVENGINE* engine = LMV_CreateEngine();
    if (!engine) {
        std::fprintf(stderr, "cannot create the correction engine\n");
        return 1;
    }
    std::printf("%zu photographs, %zu kinds of damage; ours: %s (analysis flags 0x%x)\n",
                photos.size(), damages().size(),
                builtInSet != -2 ? ("built-in set " + std::to_string(builtInSet)).c_str()
                                 : presetPath.c_str(),
                analysisFlags(param));

    // results[damage][photo]
    std::vector<std::vector<Result>> results(damages().size(), std::vector<Result>(photos.size()));
    int failures = 0;
    for (size_t d = 0; d < damages().size(); ++d) {
        const Damage& damage = damages()[d];
        for (size_t p = 0; p < photos.size(); ++p) {
            const BenchImage& original = photos[p].image;
            const BenchImage degraded = damage.apply(original);
            Result& r = results[d][p];
            r.reference = measure(original, original);
            r.input = measure(degraded, original);
            for (int m = 0; m < METHODS; ++m) {
                BenchImage out = degraded;
                bool ok;
                if (m == OURS) {
                    CorrectionTiming timing;
                    ok = correctImage(engine, out, param, timing, error);
                } else {
                    if (!peers) continue;
                    ok = runPeer(convert, tempDir, static_cast<Method>(m), degraded, out, error);
                }
                if (!ok) {
                    std::fprintf(stderr, "%s %s %s: %s\n", photos[p].name.c_str(), damage.name,
                                 kMethodNames[m], error.c_str());
                    ++failures;
                    continue;
                }
                r.stats[m] = measure(out, original);
                r.have[m] = true;
                if (m == OURS && !saveDir.empty()) {
                    std::string base = photos[p].name;
                    base = base.substr(0, base.find('.'));
                    writeImage(saveDir + "/" + base + "_" + damage.name + "_in.jpg", degraded,
                               error);
                    writeImage(saveDir + "/" + base + "_" + damage.name + "_ours.jpg", out, error);
                }
            }
            if (r.have[OURS]) {
                const double gain = r.stats[OURS].meanLuma / std::max(1.0, r.input.meanLuma);
                r.plainNoise = noiseSigma(scaled(degraded, static_cast<float>(gain)));
                if (verbose)
                    std::printf(
                        "  %-20s %-13s MAE %5.1f -> %5.1f  luma %5.1f -> %5.1f (%5.1f)  "
                        "1%% %3.0f -> %3.0f\n",
                        photos[p].name.c_str(), damage.name, r.input.mae, r.stats[OURS].mae,
                        r.input.meanLuma, r.stats[OURS].meanLuma, r.reference.meanLuma,
                        r.input.darkPercentile, r.stats[OURS].darkPercentile);
            }
        }
    }
    LMV_DestroyEngine(engine);
    if (!tempDir.empty()) rmdir(tempDir.c_str());

    const int methods = peers ? METHODS : 1;
    auto column = [&](size_t d, const std::function<double(const Result&, int)>& value, int m) {
        std::vector<double> v;
        for (const Result& r : results[d])
            if (r.have[m]) v.push_back(value(r, m));
        return median(v);
    };
    auto triple = [&](size_t d, const std::function<double(const Result&, int)>& value,
                      const char* f) {
        std::string text;
        for (int m = 0; m < methods; ++m) text += (m ? "/" : "") + fmt(column(d, value, m), f);
        return text;
    };

    std::printf("\nMedians over the photographs; each cell: %s%s%s\n", kMethodNames[0],
                peers ? " / " : "",
                peers ? (std::string(kMethodNames[1]) + " / " + kMethodNames[2]).c_str() : "");
    std::printf("%-13s %8s %17s %17s %17s %20s %9s %21s\n", "damage", "in MAE", "MAE", "PSNR dB",
                "cast removed %", "luma change", "noise in", "noise out (plain)");
    const auto mae = [](const Result& r, int m) { return r.stats[m].mae; };
    const auto psnr = [](const Result& r, int m) { return r.stats[m].psnr; };
    const auto castRemoved = [](const Result& r, int m) {
        const double before = castDistance(r.input, r.reference);
        return before > 0 ? 100.0 * (1.0 - castDistance(r.stats[m], r.reference) / before) : 0.0;
    };
    const auto lumaChange = [](const Result& r, int m) {
        return r.stats[m].meanLuma - r.input.meanLuma;
    };
    const auto noise = [](const Result& r, int m) { return r.stats[m].noise; };
    for (size_t d = 0; d < damages().size(); ++d) {
        std::vector<double> inMae, inNoise, plain;
        for (const Result& r : results[d]) {
            inMae.push_back(r.input.mae);
            inNoise.push_back(r.input.noise);
            plain.push_back(r.plainNoise);
        }
        std::printf("%-13s %8s %17s %17s %17s %20s %9s %21s\n", damages()[d].name,
                    fmt(median(inMae)).c_str(), triple(d, mae, "%.1f").c_str(),
                    triple(d, psnr, "%.1f").c_str(),
                    damages()[d].cast ? triple(d, castRemoved, "%.0f").c_str() : "-",
                    triple(d, lumaChange, "%+.1f").c_str(), fmt(median(inNoise), "%.2f").c_str(),
                    (triple(d, noise, "%.2f") + " (" + fmt(median(plain), "%.2f") + ")").c_str());
    }

    // How often ours is closer to the undamaged photograph than each peer (degraded copies).
    if (peers) {
        std::printf("\nOurs closer to the undamaged photograph (mean absolute error):\n");
        for (int m = 1; m < METHODS; ++m) {
            int wins = 0, cases = 0;
            for (size_t d = 1; d < damages().size(); ++d)
                for (const Result& r : results[d]) {
                    if (!r.have[OURS] || !r.have[m]) continue;
                    ++cases;
                    wins += r.stats[OURS].mae < r.stats[m].mae;
                }
            std::printf("  than %-24s %3d of %3d degraded cases (%.0f %%)\n", kMethodNames[m], wins,
                        cases, cases ? 100.0 * wins / cases : 0.0);
        }
    }

    // The targets of the default correction.
    std::printf("\nTargets (ours):\n");
    auto index = [](const char* name) {
        for (size_t d = 0; d < damages().size(); ++d)
            if (std::strcmp(damages()[d].name, name) == 0) return d;
        return size_t(0);
    };
    std::vector<double> removed;
    for (size_t d = 0; d < damages().size(); ++d)
        if (damages()[d].cast)
            for (const Result& r : results[d])
                if (r.have[OURS]) removed.push_back(castRemoved(r, OURS));
    const double castMedian = median(removed);
    std::printf("  added cast removed, median           %6.0f %%   (target >= 60 %%)  %s\n",
                castMedian, castMedian >= 60 ? "met" : "MISSED");
    int brighter = 0, overCases = 0;
    double worst = -1e9;
    for (const char* kind : {"over-factor", "over-gamma"})
        for (const Result& r : results[index(kind)]) {
            if (!r.have[OURS]) continue;
            ++overCases;
            const double change = lumaChange(r, OURS);
            worst = std::max(worst, change);
            brighter += change > 0.5;
        }
    std::printf("  overexposed copies made brighter     %3d of %d (largest change %+.1f)  %s\n",
                brighter, overCases, worst, brighter == 0 ? "met" : "MISSED");
    int darker = 0, lowCases = 0;
    for (const Result& r : results[index("low-contrast")]) {
        if (!r.have[OURS]) continue;
        ++lowCases;
        darker += r.stats[OURS].darkPercentile < r.input.darkPercentile;
    }
    std::printf("  low contrast: darkest percentile down %2d of %d  %s\n", darker, lowCases,
                darker == lowCases ? "met" : "MISSED");
    int quieter = 0, noisyCases = 0;
    for (const Result& r : results[index("dark-noise")]) {
        if (!r.have[OURS]) continue;
        ++noisyCases;
        quieter += r.stats[OURS].noise < r.plainNoise;
    }
    std::printf("  noisy copy quieter than plain brightening %d of %d  %s\n", quieter, noisyCases,
                quieter == noisyCases ? "met" : "MISSED");
    const double undamaged = column(index("none"), mae, OURS);
    std::printf("  undamaged photograph moved, median   %6.1f levels (target <= 8)  %s\n",
                undamaged, undamaged <= 8 ? "met" : "MISSED");
    if (peers) {
        int wins = 0, cases = 0;
        for (size_t d = 1; d < damages().size(); ++d)
            for (const Result& r : results[d]) {
                if (!r.have[OURS] || !r.have[AUTO_LEVEL_GAMMA]) continue;
                ++cases;
                wins += r.stats[OURS].mae < r.stats[AUTO_LEVEL_GAMMA].mae;
            }
        std::printf("  better than -auto-level -auto-gamma  %6.0f %% (target >= 75 %%)  %s\n",
                    cases ? 100.0 * wins / cases : 0.0, wins * 4 >= cases * 3 ? "met" : "MISSED");
    }
    return failures ? 1 : 0;
}
