// Correction quality on photographs: degrades each photograph in the usual ways, corrects the
// degraded and the undamaged copies on our two roads and with the peers, and prints per kind of
// damage how far each result is from the undamaged photograph.
//
//   lmv_quality [--preset FILE | --set N] [--road cmdline|program|both] [--photos DIR]
//               [--damages KIND,...] [--save DIR] [--no-peers] [--verbose]
//
// Our roads: the command line (the default preset through the library's analysis and
// correction, as lmv_correct runs it) and the program (the platform with the program's AI
// models and the built-in preset the program picks for the detected scene, as kestrum shows and
// saves a newly opened photograph). The peers: ImageMagick's -auto-level -auto-gamma,
// auto-level of each channel on its own and -normalize, a grey-world balance and, where it is
// installed, RawTherapee's automatic exposure with its automatic white balance ("rt").
//
// The photographs, each scaled to at most 1280 pixels: the OpenCV example photographs
// (opencv-doc), the nature photographs of mate-backgrounds, the photographs among
// plasma-workspace-wallpapers, and two generated scenes holding a grey card.
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LumoraPro.h"
#include "bench_correct.h"
#include "bench_image_io.h"
#include "bench_process.h"
#include "detail_measure.h"
#include "quality_program.h"

namespace {

// One entry of the default set. The package is used only for the hint printed when the path cannot
// be loaded.
struct PhotoSource {
    const char* package;
    const char* path;
};

// Used when --photos is absent. An entry that cannot be loaded ends the run, so the medians are
// not quietly taken over a smaller set.
const PhotoSource kPhotoSources[] = {
    {"opencv-doc", "/usr/share/doc/opencv-doc/examples/data/fruits.jpg"},
    {"opencv-doc", "/usr/share/doc/opencv-doc/examples/data/baboon.jpg"},
    {"opencv-doc", "/usr/share/doc/opencv-doc/examples/data/building.jpg"},
    {"opencv-doc", "/usr/share/doc/opencv-doc/examples/data/butterfly.jpg"},
    {"opencv-doc", "/usr/share/doc/opencv-doc/examples/data/home.jpg"},
    {"opencv-doc", "/usr/share/doc/opencv-doc/examples/data/messi5.jpg"},
    {"opencv-doc", "/usr/share/doc/opencv-doc/examples/data/orange.jpg"},
    {"opencv-doc", "/usr/share/doc/opencv-doc/examples/data/apple.jpg"},
    {"opencv-doc", "/usr/share/doc/opencv-doc/examples/data/aero1.jpg"},
    {"opencv-doc", "/usr/share/doc/opencv-doc/examples/data/leuvenA.jpg"},
    {"opencv-doc", "/usr/share/doc/opencv-doc/examples/data/squirrel_cls.jpg"},
    {"opencv-doc", "/usr/share/doc/opencv-doc/examples/data/graf1.png"},
    {"mate-backgrounds", "/usr/share/backgrounds/mate/nature/Aqua.jpg"},
    {"mate-backgrounds", "/usr/share/backgrounds/mate/nature/Blinds.jpg"},
    {"mate-backgrounds", "/usr/share/backgrounds/mate/nature/Dune.jpg"},
    {"mate-backgrounds", "/usr/share/backgrounds/mate/nature/FreshFlower.jpg"},
    {"mate-backgrounds", "/usr/share/backgrounds/mate/nature/Garden.jpg"},
    {"mate-backgrounds", "/usr/share/backgrounds/mate/nature/GreenMeadow.jpg"},
    {"mate-backgrounds", "/usr/share/backgrounds/mate/nature/LadyBird.jpg"},
    {"mate-backgrounds", "/usr/share/backgrounds/mate/nature/RainDrops.jpg"},
    {"mate-backgrounds", "/usr/share/backgrounds/mate/nature/Storm.jpg"},
    {"mate-backgrounds", "/usr/share/backgrounds/mate/nature/TwoWings.jpg"},
    {"mate-backgrounds", "/usr/share/backgrounds/mate/nature/Wood.jpg"},
    {"mate-backgrounds", "/usr/share/backgrounds/mate/nature/YellowFlower.jpg"},
    {"plasma-workspace-wallpapers",
     "/usr/share/wallpapers/BytheWater/contents/images/1280x800.jpg"},
    {"plasma-workspace-wallpapers",
     "/usr/share/wallpapers/ColdRipple/contents/images/1280x800.jpg"},
    {"plasma-workspace-wallpapers",
     "/usr/share/wallpapers/DarkestHour/contents/images/1280x800.jpg"},
    {"plasma-workspace-wallpapers",
     "/usr/share/wallpapers/EveningGlow/contents/images/1280x800.jpg"},
    {"plasma-workspace-wallpapers",
     "/usr/share/wallpapers/FallenLeaf/contents/images/1280x800.jpg"},
    {"plasma-workspace-wallpapers", "/usr/share/wallpapers/Grey/contents/images/1280x800.jpg"},
    {"plasma-workspace-wallpapers",
     "/usr/share/wallpapers/OneStandsOut/contents/images/1280x800.jpg"},
    {"plasma-workspace-wallpapers", "/usr/share/wallpapers/Path/contents/images/1280x800.jpg"},
    {"plasma-workspace-wallpapers",
     "/usr/share/wallpapers/summer_1am/contents/images/1280x800.jpg"},
};

// An upper limit only: smaller photographs keep their size.
constexpr int kLongestSide = 1280;

// The undamaged picture, which serves both as the source of the damaged copies and as the
// reference they are measured against. The name also becomes part of the saved file names.
struct Photo {
    std::string name;
    BenchImage image;
};

// A short name: the file's base name, or the wallpaper's folder name.
std::string photoName(const std::string& path) {
    // For a wallpaper the base name would be 1280x800 each time, so the path is cut at the marker
    // first: /usr/share/wallpapers/Path/contents/images/1280x800.jpg becomes
    // /usr/share/wallpapers/Path, and the name is Path.
    const std::string marker = "/contents/images/";
    const size_t at = path.find(marker);
    std::string base = at == std::string::npos ? path : path.substr(0, at);
    // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // string.
    base = base.substr(base.find_last_of('/') + 1);
    // Cuts at the first dot, not the last, so a.b.jpg is named a.
    return base.substr(0, base.find('.'));
}

// Removes a folder with everything in it (not following links).
void removeTree(const std::string& path) {
    // FTW_DEPTH visits the contents before their folder, which remove() needs because it deletes
    // only empty folders. FTW_PHYS hands over a link itself instead of what it points to.
    nftw(
        path.c_str(),
        [](const char* name, const struct stat*, int, FTW*) {
            // The result is ignored and 0 returned, so one entry that cannot be deleted does not
            // stop the walk.
            std::remove(name);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

// ---- Pixel helpers

float toLinear(float v) {
    // Takes a code value from 0 to 255 and returns linear light from 0 to 1 by the sRGB curve; 128
    // gives about 0.216.
    v /= 255.0f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// The inverse of toLinear, returning 0 to 255 without rounding. Clamping first makes light pushed
// past white by a gain clip at 255, as it would in an 8-bit file.
float toSrgb(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return 255.0f * (v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f);
}

// Rounds to the nearest level and clamps: -3 becomes 0, 127.5 becomes 128 and 300 becomes 255.
uint8_t to8(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

// A weighted sum of the encoded values, not of linear light. The weights add up to 1, so a grey
// pixel keeps its own level.
float luma(const uint8_t* p) {
    return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
}

// Runs f over the samples in order, red, green and blue of one pixel after another, and stores the
// result through to8, so f may return values outside 0 to 255. The pointer given to f leads into
// the input, so f sees the unchanged pixel even after earlier channels of it were written.
template <typename F>
BenchImage mapSamples(const BenchImage& in, F f) {
    // Starting from a copy carries over the size and the other fields; only the samples are
    // replaced.
    BenchImage out = in;
    for (size_t i = 0; i < out.rgb.size(); i += 3)
        for (int c = 0; c < 3; ++c) out.rgb[i + c] = to8(f(in.rgb[i + c], c, &in.rgb[i]));
    return out;
}

// ---- Damages

BenchImage gainLinear(const BenchImage& in, float r, float g, float b, float exposure) {
    // Exposure is a common factor on the three gains. For warm-cast, a red sample of 128 goes
    // 0.216 * 1.2 = 0.259 in linear light and comes back as 139.
    const float gains[3] = {r * exposure, g * exposure, b * exposure};
    return mapSamples(
        in, [&](uint8_t v, int c, const uint8_t*) { return toSrgb(toLinear(v) * gains[c]); });
}

// A power on the encoded value, so black and white stay fixed and the middle moves. An exponent
// above 1 darkens: 128 becomes 74 at 1.8 and 175 at 0.55.
BenchImage gammaOf(const BenchImage& in, float gamma) {
    return mapSamples(
        in, [&](uint8_t v, int, const uint8_t*) { return 255.0f * std::pow(v / 255.0f, gamma); });
}

// Multiplies encoded values. At 1.5 the samples from 170 up end at 255 and their differences are
// lost. Also used by main to brighten a damaged copy for the plain noise figure.
BenchImage scaled(const BenchImage& in, float factor) {
    return mapSamples(in, [&](uint8_t v, int, const uint8_t*) { return v * factor; });
}

BenchImage washedOut(const BenchImage& in) {
    // Faded colours and lifted blacks: toward the pixel's luma, then toward a light grey.
    return mapSamples(in, [](uint8_t v, int, const uint8_t* p) {
        // The fade takes 40 % of the colour away: a sample 50 above the pixel's luma is left 30
        // above it.
        const float faded = v + 0.4f * (luma(p) - v);
        // The mix adds 86 to 60 % of the value, so black rises to 86 and white falls to 239.
        return 0.6f * faded + 0.4f * 215.0f;
    });
}

// Shrinks the distance to 128 to 45 %, so the full range 0 to 255 becomes 70 to 185 with nothing
// clipped.
BenchImage lowContrast(const BenchImage& in) {
    return mapSamples(in,
                      [](uint8_t v, int, const uint8_t*) { return 128.0f + 0.45f * (v - 128.0f); });
}

// Draws a separate value for each channel, which makes the noise coloured. The fixed seed and the
// sample order of mapSamples give the same noise on each run of the same build.
BenchImage withNoise(const BenchImage& in, float sigma, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, sigma);
    return mapSamples(in, [&](uint8_t v, int, const uint8_t*) { return v + noise(rng); });
}

// One way to spoil a photograph, made either by apply or, where apply is empty, by the operators
// in magick. The name is what --damages matches, and it labels the report rows and the saved
// files. The cast flag decides whether the report judges colour removal for it.
struct Damage {
    const char* name;
    bool cast;  // adds a colour cast
    std::function<BenchImage(const BenchImage&)> apply;
    // Or ImageMagick's operators on the 8-bit photograph, run by convert.
    std::vector<std::string> magick = {};
};

// The position in this list is the first index of the results. "none" has to stay first: report
// treats index 0 as the undamaged photographs and leaves it out of the totals. The report also
// looks up several kinds by name through damageIndex, so a renamed entry must be renamed there
// too.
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
        // Casts as an image editor's channel multiply makes them, on the encoded values.
        {"im-warm",
         true,
         nullptr,
         {"-channel", "R", "-evaluate", "multiply", "1.25", "+channel", "-channel", "B",
          "-evaluate", "multiply", "0.8", "+channel"}},
        {"im-blue",
         true,
         nullptr,
         {"-channel", "B", "-evaluate", "multiply", "1.3", "+channel", "-channel", "R", "-evaluate",
          "multiply", "0.85", "+channel"}},
        {"im-green",
         true,
         nullptr,
         {"-channel", "G", "-evaluate", "multiply", "1.25", "+channel", "-channel", "RB",
          "-evaluate", "multiply", "0.9", "+channel"}},
        // Exposure damages and noise as an image editor makes them.
        {"im-gamma", false, nullptr, {"-gamma", "0.6"}},
        {"im-over", false, nullptr, {"-evaluate", "multiply", "1.5"}},
        {"im-dark-noise",
         false,
         nullptr,
         {"-evaluate", "multiply", "0.5", "-seed", "7", "-attenuate", "0.5", "+noise", "Gaussian"}},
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
    // A fixed seed per scene keeps its pixels the same from run to run.
    std::mt19937 rng(seed);
    std::normal_distribution<float> grain(0.0f, 1.5f);
    const float objects[4][3] = {{200, 40, 35}, {40, 150, 60}, {40, 70, 180}, {230, 200, 40}};
    for (int y = 0; y < height; ++y) {
        // Positions are fractions of the frame, so the layout does not depend on the size asked
        // for.
        const float fy = static_cast<float>(y) / height;
        for (int x = 0; x < width; ++x) {
            const float fx = static_cast<float>(x) / width;
            float c[3];
            if (fy < 0.45f) {  // sky
                if (dusk) {
                    // Coefficients act on fy from 0 at the top to 0.45 at the horizon, so the dusk
                    // red runs from 150 down to about 110.
                    c[0] = 150 - 90 * fy;
                    c[1] = 90 - 60 * fy;
                    c[2] = 70 + 30 * fy;
                } else {
                    c[0] = 110 + 80 * fy;
                    c[1] = 150 + 60 * fy;
                    c[2] = 225 - 10 * fy;
                }
            } else {  // ground with texture
                // The product of two sines lies between -1 and 1, so t stays in 0 to 1 and gives a
                // soft checker pattern, about 14 periods across the width.
                const float t = 0.5f + 0.5f * std::sin(fx * 90.0f) * std::sin(fy * 70.0f);
                const float k = dusk ? 0.35f : 1.0f;
                c[0] = k * (110 + 30 * t);
                c[1] = k * (95 + 25 * t);
                c[2] = k * (70 + 20 * t);
            }
            for (int o = 0; o < 4; ++o) {
                // The centres are 0.15, 0.35, 0.55 and 0.75 with a half width of 0.07, so the
                // objects do not touch, and the last one ends at 0.82, left of the card.
                const float cx = 0.15f + 0.2f * o, cy = 0.7f;
                if (std::fabs(fx - cx) < 0.07f && std::fabs(fy - cy) < 0.12f) {
                    const float k = dusk ? 0.4f : 1.0f;
                    for (int i = 0; i < 3; ++i) c[i] = k * objects[o][i];
                }
            }
            if (fx > 0.85f && fx < 0.97f && fy > 0.55f && fy < 0.9f) {  // the grey card
                // 118 is the sRGB code of 18 % linear light (0.18 encodes to 117.6). The dusk card
                // is darker, at 60, but neutral as well.
                const float grey = dusk ? 60.0f : 118.0f;
                c[0] = c[1] = c[2] = grey;
            }
            // One grain value is shared by the three channels, so it changes brightness and not
            // colour, and the card stays neutral apart from clipping.
            const float n = grain(rng);
            uint8_t* p = &image.rgb[(static_cast<size_t>(y) * width + x) * 3];
            for (int i = 0; i < 3; ++i) p[i] = to8(c[i] + n);
        }
    }
    return image;
}

// ---- Measures

struct Stats {
    // mae is in levels of 0 to 255, averaged over pixels and channels; meanLuma and darkPercentile
    // are in the same levels.
    double mae = 0, psnr = 0, meanLuma = 0, darkPercentile = 0, noise = 0;
    double castR = 0, castB = 0;  // log ratios of channel means to green
    double black = 0, white = 0;  // shares of the frame clipped at either end
    double deltaE = 0;            // mean CIELAB Delta E 1976 to the reference
    double detail = 0;            // share of the reference's fine detail kept, in percent
};

// CIELAB (D65) of an sRGB pixel.
void toLab(const uint8_t* p, double lab[3]) {
    // The 256 linear values are computed once, on the first call. Initialisation of a local static
    // is thread-safe, which matters because the workers call this at the same time.
    static const std::vector<double> lin = [] {
        std::vector<double> t(256);
        for (int v = 0; v < 256; ++v) t[v] = toLinear(static_cast<float>(v));
        return t;
    }();
    const double r = lin[p[0]], g = lin[p[1]], b = lin[p[2]];
    // Dividing X and Z by the D65 white makes the three values 1 for a white pixel, which then
    // gets L = 100 and a = b = 0.
    const double xyz[3] = {(0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047,
                           0.2126729 * r + 0.7151522 * g + 0.0721750 * b,
                           (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883};
    double f[3];
    // Below the threshold a straight line replaces the cube root, whose slope grows without limit
    // near zero. The two pieces meet at 6/29. Black gives 16/116 on each axis, and so L = 0.
    for (int i = 0; i < 3; ++i)
        f[i] = xyz[i] > 216.0 / 24389 ? std::cbrt(xyz[i]) : (24389.0 / 27 * xyz[i] + 16) / 116;
    lab[0] = 116 * f[1] - 16;
    lab[1] = 500 * (f[0] - f[1]);
    lab[2] = 200 * (f[1] - f[2]);
}

// Compares two 8-bit pictures of the same size, sample by sample. The size is not checked here:
// the callers must make sure of it, or the reference would be read out of range. The picture must
// hold at least one pixel, because the sums are divided by the count.
Stats measure(const BenchImage& img, const BenchImage& reference) {
    Stats s;
    double abs = 0, sq = 0, m[3] = {0, 0, 0};
    std::vector<int> histogram(256, 0);
    size_t black = 0, white = 0;
    const size_t pixels = img.rgb.size() / 3;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = &img.rgb[i * 3];
        for (int c = 0; c < 3; ++c) {
            const double d = static_cast<double>(p[c]) - reference.rgb[i * 3 + c];
            abs += std::fabs(d);
            sq += d * d;
            m[c] += p[c];
        }
        double a[3], b[3];
        toLab(p, a);
        toLab(&reference.rgb[i * 3], b);
        s.deltaE += std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                              (a[2] - b[2]) * (a[2] - b[2]));
        // A pixel counts as clipped only when its three channels are at the same end. A saturated
        // red with blue at 0 is neither black nor white here.
        black += std::max({p[0], p[1], p[2]}) <= 1;
        white += std::min({p[0], p[1], p[2]}) >= 254;
        const float l = luma(p);
        s.meanLuma += l;
        // The luma is rounded to its bin, and the bound keeps rounding at the top from leaving the
        // histogram.
        ++histogram[std::min(255, static_cast<int>(l + 0.5f))];
    }
    s.mae = abs / (pixels * 3.0);
    s.deltaE /= pixels;
    const double mse = sq / (pixels * 3.0);
    // Identical pictures have no error and would divide by zero, so 99 stands for them.
    s.psnr = mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
    s.meanLuma /= pixels;
    s.black = 100.0 * black / pixels;
    s.white = 100.0 * white / pixels;
    size_t seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[v];
        // Finds the first level at which at least 1 % of the pixels are as dark or darker, without
        // dividing: of 1000 pixels, the one where the running count reaches 10.
        if (seen * 100 >= pixels) {
            s.darkPercentile = v;
            break;
        }
    }
    // Adding the pixel count to a sum is the same as adding one level to its mean, which keeps the
    // logarithm finite for an empty channel. Means of 99 and 49 give ln(100 / 50) = 0.69. A ratio
    // to green hardly changes when the whole picture gets brighter, so it shows colour rather than
    // exposure.
    s.castR = std::log((m[0] + pixels) / (m[1] + pixels));
    s.castB = std::log((m[2] + pixels) / (m[1] + pixels));
    s.noise = noiseSigma(img);
    s.detail = detailKept(img, reference);
    return s;
}

// The straight distance between two pictures in the plane of the two log ratios. It has no sign,
// so a correction that overshoots counts like one that falls short.
double castDistance(const Stats& a, const Stats& reference) {
    return std::hypot(a.castR - reference.castR, a.castB - reference.castB);
}

double median(std::vector<double> v);

// The median as text, or "-" where there is no value (a peer that is not installed).
std::string medianText(const std::vector<double>& v, const char* f = "%.1f");

// Takes its argument by value because it sorts it. An empty list gives 0, and an even count gives
// the mean of the middle pair: 1, 3, 5, 9 gives 4.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// ---- The corrections compared

enum Method {
    // The values index the arrays in Result and kMethodNames. Our two roads must come first, since
    // loops treat the indices below kRoads as ours and the rest as peers. METHODS has to remain
    // last, as it is the count.
    CMDLINE,
    PROGRAM,
    AUTO_LEVEL_GAMMA,
    CHANNEL_LEVEL,
    NORMALIZE,
    GREY_WORLD,
    RAWTHERAPEE,
    METHODS
};
constexpr int kRoads = 2;  // the first methods are ours
// In the order of the enum; a method added there needs its name at the same place here.
const char* const kMethodNames[METHODS] = {"command line", "program",    "al+ag", "ch-al",
                                           "normalize",    "grey world", "rt"};

// RawTherapee's automatic exposure and automatic white balance, the profile given to its
// command line.
const char kRawTherapeeProfile[] = "[Exposure]\nAuto=true\n\n[White Balance]\nSetting=autold\n";

// convert with the operators given, from and to 8-bit PPM files in dir.
bool runConvert(const std::string& convert, const std::string& dir,
                const std::vector<std::string>& operators, const BenchImage& in, BenchImage& out,
                std::string& error) {
    // The names are fixed, so two calls must not share a folder at the same time. Each worker
    // passes its own.
    const std::string src = dir + "/in.ppm", dst = dir + "/out.ppm";
    bool ok = writePpm(src, in);
    if (ok) {
        std::vector<std::string> args = {convert, src};
        // The operators go between input and output because convert applies them in sequence to
        // the picture read before them.
        args.insert(args.end(), operators.begin(), operators.end());
        args.insert(args.end(), {"-depth", "8", "ppm:" + dst});
        ok = runProgram(args) && readImage(dst, out, error);
        // A message from readImage is kept; the general one fills in where the program itself
        // failed and left no text.
        if (!ok && error.empty()) error = "convert failed";
    } else {
        error = "cannot write " + src;
    }
    // Removed on success and failure alike, so a later call cannot pick up the output of an
    // earlier one.
    std::remove(src.c_str());
    std::remove(dst.c_str());
    // A result of another size or depth counts as a failure, since measure walks both pictures in
    // step.
    return ok && out.width == in.width && out.height == in.height && out.bits == 8;
}

bool runMagick(const std::string& convert, const std::string& dir, Method method,
               const BenchImage& in, BenchImage& out, std::string& error) {
    // The last line serves NORMALIZE. The caller handles the command line, the program, grey world
    // and RawTherapee before it gets here, so no other method reaches it.
    if (method == AUTO_LEVEL_GAMMA)
        return runConvert(convert, dir, {"-auto-level", "-auto-gamma"}, in, out, error);
    // Separating first turns the channels into pictures of their own, so each is stretched by its
    // own range. That can shift the colour balance, unlike one stretch shared by the three.
    if (method == CHANNEL_LEVEL)
        return runConvert(convert, dir, {"-separate", "-auto-level", "-combine"}, in, out, error);
    return runConvert(convert, dir, {"-normalize"}, in, out, error);
}

// rawtherapee-cli with `profile`, from and to 8-bit PNG files in dir (-a: a PNG is not among
// the file kinds it takes by default).
bool runRawTherapee(const std::string& rawtherapee, const std::string& dir,
                    const std::string& profile, const BenchImage& in, BenchImage& out,
                    std::string& error) {
    const std::string src = dir + "/rt-in.png", dst = dir + "/rt-out.png";
    // PNG keeps the 8-bit samples exactly, so the damage is not changed on the way in.
    bool ok = writeImage(src, in, error);
    if (ok) {
        ok = runProgram(
                 {rawtherapee, "-q", "-a", "-o", dst, "-p", profile, "-n", "-b8", "-Y", "-c", src},
                 true) &&
             readImage(dst, out, error);
        // As in runConvert, the reader's own message is preferred, and both files are removed
        // whatever happened.
        if (!ok && error.empty()) error = "rawtherapee-cli failed";
    }
    std::remove(src.c_str());
    std::remove(dst.c_str());
    return ok && out.width == in.width && out.height == in.height && out.bits == 8;
}

// Each channel scaled so that its mean becomes the mean of the three.
BenchImage greyWorld(const BenchImage& in) {
    // Sums are enough here: the channels have the same number of samples, so the ratios equal
    // those of the means.
    double m[3] = {0, 0, 0};
    for (size_t i = 0; i < in.rgb.size(); i += 3)
        for (int c = 0; c < 3; ++c) m[c] += in.rgb[i + c];
    const double grey = (m[0] + m[1] + m[2]) / 3;
    float gain[3];
    // With sums in the proportion 120 : 100 : 80 the grey is 100 and the gains are 0.83, 1 and
    // 1.25. A channel that is zero throughout keeps a gain of 1 instead of dividing by zero.
    for (int c = 0; c < 3; ++c) gain[c] = m[c] > 0 ? static_cast<float>(grey / m[c]) : 1.0f;
    return mapSamples(in, [&](uint8_t v, int c, const uint8_t*) { return v * gain[c]; });
}

// Scales a photograph so that its longest side is at most kLongestSide, as an 8-bit RGB image.
bool loadPhoto(const std::string& convert, const std::string& dir, const std::string& path,
               BenchImage& image, std::string& error) {
    const std::string scaledPath = dir + "/photo.ppm";
    // The trailing > tells convert to shrink only: 3000x2000 becomes 1280x853, while 640x480 stays
    // as it is.
    const std::string size =
        std::to_string(kLongestSide) + "x" + std::to_string(kLongestSide) + ">";
    // The orientation stored in the file is applied to the pixels, because a PPM cannot carry it.
    // The colour space and type make grey or otherwise encoded files arrive as plain RGB.
    const bool ok =
        runProgram({convert, "-quiet", path, "-auto-orient", "-resize", size, "-colorspace", "sRGB",
                    "-type", "TrueColor", "-depth", "8", "ppm:" + scaledPath}) &&
        readImage(scaledPath, image, error);
    std::remove(scaledPath.c_str());
    if (!ok && error.empty()) error = "convert cannot read it";
    // The size is not compared here, unlike after the corrections, because the resize may change
    // it.
    return ok && image.bits == 8;
}

// One damaged photograph with the outcome of the methods run on it. stats[m] means something only
// where have[m] is true, so test that first. A single worker fills a given entry, so no lock is
// needed.
struct Result {
    Stats stats[METHODS];
    Stats input;
    Stats reference;
    double plainNoise[kRoads] = {0, 0};  // the input brightened by a gain to the road's luma
    bool have[METHODS] = {};
    bool noiseFound[kRoads][2] = {};  // each road's first and second noise verdicts
    // Stays -1 where the program road did not run on this case.
    int sceneClass = -1;
    std::string preset;
};

// The format must hold exactly one conversion for a double. Text beyond 31 characters is cut.
std::string fmt(double v, const char* f = "%.1f") {
    char text[32];
    std::snprintf(text, sizeof text, f, v);
    return text;
}

// The default format belongs to the earlier declaration; C++ does not allow it to be repeated
// here.
std::string medianText(const std::vector<double>& v, const char* f) {
    return v.empty() ? "-" : fmt(median(v), f);
}

// 100 means the picture has the photograph's colour balance again, and a negative value means it
// ended further away than the input. With a distance of 0.30 before and 0.06 after, the result is
// 80. An input without any cast gives 0.
double castRemoved(const Result& r, int m) {
    const double before = castDistance(r.input, r.reference);
    return before > 0 ? 100.0 * (1.0 - castDistance(r.stats[m], r.reference) / before) : 0.0;
}

// The share of the cast on one axis (0: red to green, 1: blue to green) left after method m, in
// percent of the cast the damage added there; negative where it went past the photograph's.
double axisLeft(const Result& r, int m, int axis) {
    auto ratio = [axis](const Stats& s) { return axis == 0 ? s.castR : s.castB; };
    // Signed on purpose. With the photograph at 0.05, the input at 0.25 and the result at 0.10, 25
    // % is left; a result of 0.01 gives -20 %, a cast past the other side.
    const double before = ratio(r.input) - ratio(r.reference);
    // A damage that did not move this axis leaves nothing to divide by.
    if (std::fabs(before) < 1e-6) return 0.0;
    return 100.0 * (ratio(r.stats[m]) - ratio(r.reference)) / before;
}

// Clipping at the dark or the bright end that neither the damaged input nor the photograph had.
double clipAdded(const Result& r, int m, bool dark) {
    const double out = dark ? r.stats[m].black : r.stats[m].white;
    // The larger of the two is the allowance, so clipping that was already there is not charged to
    // the method. With 2 % in the input, 0.5 % in the photograph and 3 % in the result, 1 is
    // added. Less clipping than before counts as 0.
    const double before = dark ? std::max(r.input.black, r.reference.black)
                               : std::max(r.input.white, r.reference.white);
    return std::max(0.0, out - before);
}

// An unknown name gives 0, the index of the undamaged copies, so the names used in report must
// match the list exactly.
size_t damageIndex(const char* name) {
    for (size_t d = 0; d < damages().size(); ++d)
        if (std::strcmp(damages()[d].name, name) == 0) return d;
    return 0;
}

// Per kind of damage and overall, for one road: errors, casts, luminance, noise and how often
// the road beats each peer and the damaged input. Then the targets; the number of targets
// missed is returned.
int report(const std::vector<std::vector<Result>>& results, int road, bool peers) {
    // Without peers both bounds are equal, which empties the peer loops below and drops their
    // columns.
    const int firstPeer = kRoads, lastPeer = peers ? METHODS : kRoads;
    std::printf("\n== %s road ==\n", kMethodNames[road]);
    std::printf("Medians over the photographs; MAE for ours");
    for (int m = firstPeer; m < lastPeer; ++m) std::printf(" / %s", kMethodNames[m]);
    std::printf("; wins: cases where ours is closer than");
    for (int m = firstPeer; m < lastPeer; ++m) std::printf(" %s", kMethodNames[m]);
    std::printf("; worse: ours further than the damaged input\n");
    std::printf("%-13s %6s %27s %12s %13s %18s %15s %6s %5s %11s\n", "damage", "in MAE", "MAE",
                "cast rm %", "luma change", "noise out (plain)", "wins", "best", "worse",
                "clip+ max %");
    // These totals cover the damaged kinds only; the undamaged row is printed but not added.
    int totalCases = 0, totalWorse = 0, totalBest = 0;
    std::vector<int> totalWins(METHODS, 0);
    std::vector<double> allMae;
    for (size_t d = 0; d < damages().size(); ++d) {
        std::vector<double> inMae, mae[METHODS], cast, luma, needed, noise, plain;
        int cases = 0, worse = 0, best = 0;
        std::vector<int> wins(METHODS, 0);
        double clipDark = 0, clipBright = 0;
        for (const Result& r : results[d]) {
            // A case the road did not complete, or a kind left out by --damages, has no result.
            // Skipping it before the peers are read also means the peers' medians cover the same
            // cases as ours.
            if (!r.have[road]) continue;
            ++cases;
            inMae.push_back(r.input.mae);
            for (int m = 0; m < METHODS; ++m)
                if (r.have[m]) mae[m].push_back(r.stats[m].mae);
            cast.push_back(castRemoved(r, road));
            luma.push_back(r.stats[road].meanLuma - r.input.meanLuma);
            // The change in mean luma that would bring the input to the photograph's level,
            // printed in brackets beside the change the road made.
            needed.push_back(r.reference.meanLuma - r.input.meanLuma);
            noise.push_back(r.stats[road].noise);
            plain.push_back(r.plainNoise[road]);
            // Strictly greater, so a road that leaves the picture as it was is not called worse.
            worse += r.stats[road].mae > r.input.mae;
            bool isBest = true;
            for (int m = firstPeer; m < lastPeer; ++m) {
                if (!r.have[m]) continue;
                // A win needs a strictly smaller error, while a tie still leaves ours among the
                // best. A peer without a result is passed over and can neither win nor lose. With
                // no peer at all, the case counts as best.
                wins[m] += r.stats[road].mae < r.stats[m].mae;
                isBest = isBest && r.stats[road].mae <= r.stats[m].mae;
            }
            best += isBest;
            // Clipping is kept as the largest value and not the median, so one bad photograph
            // shows.
            clipDark = std::max(clipDark, clipAdded(r, road, true));
            clipBright = std::max(clipBright, clipAdded(r, road, false));
            if (d > 0) allMae.push_back(r.stats[road].mae);
        }
        if (cases == 0) continue;
        std::string maeText = fmt(median(mae[road]));
        for (int m = firstPeer; m < lastPeer; ++m) maeText += "/" + medianText(mae[m]);
        std::string winText;
        for (int m = firstPeer; m < lastPeer; ++m)
            winText += (winText.empty() ? "" : " ") + std::to_string(wins[m]);
        // The cast column holds a number only for kinds marked as casts; the clipping column gives
        // the dark end, then the bright end.
        std::printf(
            "%-13s %6s %27s %12s %13s %18s %15s %6d %5d %5s/%-5s\n", damages()[d].name,
            fmt(median(inMae)).c_str(), maeText.c_str(),
            damages()[d].cast ? fmt(median(cast), "%.0f").c_str() : "-",
            (fmt(median(luma), "%+.1f") + " (" + fmt(median(needed), "%+.1f") + ")").c_str(),
            (fmt(median(noise), "%.2f") + " (" + fmt(median(plain), "%.2f") + ")").c_str(),
            winText.c_str(), best, worse, fmt(clipDark, "%.1f").c_str(),
            fmt(clipBright, "%.1f").c_str());
        if (d == 0) continue;
        totalCases += cases;
        totalWorse += worse;
        totalBest += best;
        for (int m = 0; m < METHODS; ++m) totalWins[m] += wins[m];
    }
    std::string winText;
    for (int m = firstPeer; m < lastPeer; ++m)
        winText += (winText.empty() ? "" : " ") + std::to_string(totalWins[m]);
    std::printf("%-13s %6s %27s %12s %13s %18s %15s %6d %5d   of %d damaged cases\n", "damaged", "",
                fmt(median(allMae)).c_str(), "", "", "", winText.c_str(), totalBest, totalWorse,
                totalCases);

    // CIELAB Delta E 1976 per kind, and how often ours ends further than its input by it.
    std::printf("\nMedian CIELAB dE76 to the photograph: the input, ours");
    for (int m = firstPeer; m < lastPeer; ++m) std::printf(" / %s", kMethodNames[m]);
    std::printf("; worse: ours further than the input\n");
    // The same bookkeeping as for the MAE, kept apart because the two measures can disagree about
    // a case.
    int deCases = 0, deWorse = 0;
    for (size_t d = 0; d < damages().size(); ++d) {
        std::vector<double> in, de[METHODS];
        int cases = 0, worse = 0;
        for (const Result& r : results[d]) {
            if (!r.have[road]) continue;
            ++cases;
            in.push_back(r.input.deltaE);
            for (int m = 0; m < METHODS; ++m)
                if (r.have[m]) de[m].push_back(r.stats[m].deltaE);
            worse += r.stats[road].deltaE > r.input.deltaE;
        }
        if (cases == 0) continue;
        std::string text = fmt(median(de[road]));
        for (int m = firstPeer; m < lastPeer; ++m) text += "/" + medianText(de[m]);
        // For undamaged copies the input is the photograph itself, at a distance of 0, so any
        // change would count as worse. The row shows 0 instead.
        std::printf("%-13s %6s %27s  worse %d of %d\n", damages()[d].name, fmt(median(in)).c_str(),
                    text.c_str(), d == 0 ? 0 : worse, cases);
        if (d == 0) continue;
        deCases += cases;
        deWorse += worse;
    }

    // The casts by axis: log ratios of the channel means to green (x 100), the photograph's,
    // the input's and ours, and the share of each axis' cast left.
    std::printf(
        "\nCasts by axis, medians: R/G and B/G log ratio x 100 (photograph, input -> ours), the "
        "share of each axis' cast left, the cast removed by ours");
    for (int m = firstPeer; m < lastPeer; ++m) std::printf(" / %s", kMethodNames[m]);
    std::printf("\n");
    for (size_t d = 0; d < damages().size(); ++d) {
        if (!damages()[d].cast) continue;
        std::vector<double> ratio[2][3], left[2], removed[METHODS];
        for (const Result& r : results[d]) {
            if (!r.have[road]) continue;
            // The order photograph, input, ours is the order of the second index of ratio and of
            // the printed columns.
            const Stats* s[3] = {&r.reference, &r.input, &r.stats[road]};
            for (int k = 0; k < 3; ++k) {
                ratio[0][k].push_back(100 * s[k]->castR);
                ratio[1][k].push_back(100 * s[k]->castB);
            }
            for (int a = 0; a < 2; ++a) left[a].push_back(axisLeft(r, road, a));
            for (int m = 0; m < METHODS; ++m)
                if (r.have[m]) removed[m].push_back(castRemoved(r, m));
        }
        // Empty when the road has no result for this kind; the row is left out instead of showing
        // medians of nothing.
        if (left[0].empty()) continue;
        std::string text = fmt(median(removed[road]), "%.0f");
        for (int m = firstPeer; m < lastPeer; ++m) text += "/" + medianText(removed[m], "%.0f");
        std::printf(
            "%-13s R/G %+6.1f, %+6.1f -> %+6.1f  B/G %+6.1f, %+6.1f -> %+6.1f  left %4.0f %% / "
            "%4.0f %%  removed %s %%\n",
            damages()[d].name, median(ratio[0][0]), median(ratio[0][1]), median(ratio[0][2]),
            median(ratio[1][0]), median(ratio[1][1]), median(ratio[1][2]), median(left[0]),
            median(left[1]), text.c_str());
    }

    // The targets.
    int missed = 0;
    // Counts a miss as a side effect of giving the word, so it has to be called exactly once per
    // target.
    auto verdict = [&missed](bool met) {
        missed += !met;
        return met ? "met" : "MISSED";
    };
    // Returns 0 where there are no cases, instead of dividing by zero. The targets below are
    // compared in whole numbers, so rounding of the printed share cannot change a verdict.
    auto share = [](int n, int of) { return of ? 100.0 * n / of : 0.0; };
    std::printf("Targets (%s road):\n", kMethodNames[road]);
    // A share of 75 % is tested as wins * 4 >= cases * 3: of 100 cases, 75 wins give 300 >= 300,
    // which is met, and 74 miss it.
    if (peers) {
        std::printf(
            "  closer than al+ag                  %5.1f %% of damaged cases (>= 75 %%)  %s\n",
            share(totalWins[AUTO_LEVEL_GAMMA], totalCases),
            verdict(totalWins[AUTO_LEVEL_GAMMA] * 4 >= totalCases * 3));
        std::printf("  closer than ch-al                  %5.1f %% (>= 50 %%)  %s\n",
                    share(totalWins[CHANNEL_LEVEL], totalCases),
                    verdict(totalWins[CHANNEL_LEVEL] * 2 >= totalCases));
    }
    // Of 100 damaged cases, 3 worse ones still meet the target (300 <= 300) and 4 do not.
    std::printf("  worse than the damaged input       %5.1f %% (<= 3 %%)  %s\n",
                share(totalWorse, totalCases), verdict(totalWorse * 100 <= totalCases * 3));
    std::printf("  ... by dE76                        %5.1f %% (<= 3 %%)  %s\n",
                share(deWorse, deCases), verdict(deWorse * 100 <= deCases * 3));
    for (size_t d = 0; d < damages().size(); ++d) {
        if (!damages()[d].cast) continue;
        std::vector<double> removed, left[2];
        for (const Result& r : results[d])
            if (r.have[road]) {
                removed.push_back(castRemoved(r, road));
                // Absolute values, unlike the signed shares in the table above. Otherwise
                // overshoots on some photographs would cancel what is left on others, and the
                // median could look better than the corrections are.
                for (int a = 0; a < 2; ++a) left[a].push_back(std::fabs(axisLeft(r, road, a)));
            }
        if (removed.empty()) continue;
        const double med = median(removed), red = median(left[0]), blue = median(left[1]);
        std::printf("  %-12s cast removed, median  %5.0f %% (>= 60 %%)  %s\n", damages()[d].name,
                    med, verdict(med >= 60));
        // Both axes have to meet the limit, so the larger of the two decides.
        std::printf("  %-12s cast left by axis     R/G %.0f %%, B/G %.0f %% (<= 33 %%)  %s\n",
                    damages()[d].name, red, blue, verdict(std::max(red, blue) <= 100.0 / 3));
    }
    if (peers)
        for (const char* kind : {"under-gamma", "im-gamma"}) {
            std::vector<double> ours, peer;
            for (const Result& r : results[damageIndex(kind)]) {
                if (r.have[road]) ours.push_back(r.stats[road].deltaE);
                if (r.have[AUTO_LEVEL_GAMMA]) peer.push_back(r.stats[AUTO_LEVEL_GAMMA].deltaE);
            }
            if (ours.empty()) continue;
            std::printf("  %-12s median dE76          %5.1f (al+ag %.1f)  %s\n", kind, median(ours),
                        median(peer), verdict(median(ours) <= median(peer)));
        }
    {
        // For the undamaged copies input and reference are the same picture, so the error is
        // simply how far the road moved a photograph that needed no repair.
        std::vector<double> moved;
        double largest = 0;
        for (size_t p = 0; p < results[0].size(); ++p) {
            const Result& r = results[0][p];
            if (!r.have[road]) continue;
            moved.push_back(r.stats[road].mae);
            largest = std::max(largest, r.stats[road].mae);
        }
        std::printf("  undamaged moved, median            %5.1f levels (<= 5)  %s\n", median(moved),
                    verdict(median(moved) <= 5));
        std::printf("  undamaged moved, largest           %5.1f levels (<= 12)  %s\n", largest,
                    verdict(largest <= 12));
        std::vector<double> de;
        for (const Result& r : results[0])
            if (r.have[road]) de.push_back(r.stats[road].deltaE);
        // max_element gives the end iterator for an empty list, which must not be read, hence the
        // test.
        const double most = de.empty() ? 0 : *std::max_element(de.begin(), de.end());
        std::printf(
            "  undamaged moved, dE76              median %.1f (<= 3.5), largest %.1f (<= "
            "10.5)  %s\n",
            median(de), most, verdict(median(de) <= 3.5 && most <= 10.5));
    }
    {
        int brighter = 0, further = 0, cases = 0;
        // Starts far below any possible change, so that the largest one is right even if all
        // copies got darker.
        double worst = -1e9;
        for (const char* kind : {"over-factor", "over-gamma", "im-over"})
            for (const Result& r : results[damageIndex(kind)]) {
                if (!r.have[road]) continue;
                ++cases;
                const double change = r.stats[road].meanLuma - r.input.meanLuma;
                worst = std::max(worst, change);
                // Half a level is allowed for rounding before a copy counts as brighter. One such
                // copy is enough to miss the target.
                brighter += change > 0.5;
                further += r.stats[road].deltaE > r.input.deltaE;
            }
        if (cases > 0) {
            std::printf(
                "  overexposed copies made brighter   %d of %d (largest change %+.1f)  %s\n",
                brighter, cases, worst, verdict(brighter == 0));
            std::printf("  overexposed further than input     %d of %d by dE76  %s\n", further,
                        cases, verdict(further == 0));
        }
    }
    {
        int quieter = 0, cases = 0;
        for (const char* kind : {"dark-noise", "im-dark-noise"})
            for (const Result& r : results[damageIndex(kind)]) {
                if (!r.have[road]) continue;
                ++cases;
                // Brightening multiplies the noise too, so the fair comparison is with the input
                // raised by a plain gain to the same mean luma, and not with the darker input
                // itself.
                quieter += r.stats[road].noise < r.plainNoise[road];
            }
        std::printf("  noisy copies quieter than plain brightening  %d of %d  %s\n", quieter, cases,
                    verdict(quieter == cases));
        // The fine detail of the photograph's textured areas kept on the corrected noisy copy,
        // beside what plain brightening of the noisy copy keeps.
        std::vector<double> kept;
        for (const Result& r : results[damageIndex("im-dark-noise")])
            if (r.have[road]) kept.push_back(r.stats[road].detail);
        if (!kept.empty())
            std::printf(
                "  im-dark-noise fine detail kept     median %.0f %%, least %.0f %% (>= 70 %%)  "
                "%s\n",
                median(kept), *std::min_element(kept.begin(), kept.end()),
                verdict(median(kept) >= 70));
        // How often the noise analysis finds noise, by its first test and by the second one
        // that noise presets 3 and 4 remove.
        for (const char* kind : {"dark-noise", "none"}) {
            int first = 0, second = 0, of = 0;
            for (const Result& r : results[damageIndex(kind)]) {
                if (!r.have[road]) continue;
                ++of;
                // Adds the first and the second verdict separately. On the undamaged photographs
                // the same counts show how often noise is reported where none was added.
                first += r.noiseFound[road][0];
                second += r.noiseFound[road][1];
            }
            std::printf("  noise found in %-18s first test %d, second test %d of %d\n",
                        std::strcmp(kind, "none") == 0 ? "undamaged photos" : "noisy copies", first,
                        second, of);
        }
    }
    {
        double dark = 0, bright = 0;
        int over = 0, cases = 0;
        for (const auto& kind : results)
            for (const Result& r : kind) {
                if (!r.have[road]) continue;
                ++cases;
                const double a = clipAdded(r, road, true), b = clipAdded(r, road, false);
                dark = std::max(dark, a);
                bright = std::max(bright, b);
                // A case is counted once, whether it gained at the dark end, the bright end or
                // both. The undamaged copies are included here.
                over += a >= 1 || b >= 1;
            }
        std::printf(
            "  clipping added, largest            %.1f %% black, %.1f %% white; %d of %d "
            "cases at 1 %% or more  %s\n",
            dark, bright, over, cases, verdict(over == 0));
    }
    return missed;
}

}  // namespace

// Reads the options, prepares the preset, the temporary folder and the photographs, lets the
// workers fill the results, and prints one report per road. Status 2 is a usage error and 1 a
// failed setup or case. Missed targets are printed but do not change the status.
int main(int argc, char** argv) {
    std::string presetPath = defaultPresetPath(), photoDir, saveDir, road = "both", kinds;
    // -2 stands for "no --set given", so other numbers, -1 included, are passed on to
    // LMV_SetParam.
    int builtInSet = -2;
    bool peers = true, verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value and comes last does not match here and falls through to the
        // usage text.
        if (a == "--preset" && i + 1 < argc) {
            presetPath = argv[++i];
        } else if (a == "--set" && i + 1 < argc) {
            builtInSet = std::atoi(argv[++i]);
        } else if (a == "--road" && i + 1 < argc) {
            road = argv[++i];
        } else if (a == "--photos" && i + 1 < argc) {
            photoDir = argv[++i];
        } else if (a == "--save" && i + 1 < argc) {
            saveDir = argv[++i];
        } else if (a == "--damages" && i + 1 < argc) {
            kinds = argv[++i];
        } else if (a == "--no-peers") {
            peers = false;
        } else if (a == "--verbose") {
            verbose = true;
        } else {
            std::printf(
                "usage: %s [--preset FILE | --set N] [--road cmdline|program|both] [--photos DIR] "
                "[--damages KIND,...] [--save DIR] [--no-peers] [--verbose]\n"
                "Measures our corrections on degraded photographs against ImageMagick and a "
                "grey-world balance. The command-line road corrects with the preset %s beside "
                "the program (or another preset file, or built-in parameter set N); the program "
                "road with the platform and the built-in preset the program picks for the "
                "detected scene. --photos takes every JPEG and PNG of DIR in place of the "
                "photographs of opencv-doc, mate-backgrounds and plasma-workspace-wallpapers; "
                "--damages measures only the kinds of damage named.\n",
                argv[0], kDefaultPresetName);
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    // Computed once, so the rest of main and the workers test two flags instead of comparing text.
    const bool cmdline = road == "both" || road == "cmdline";
    const bool program = road == "both" || road == "program";
    if (!cmdline && !program) {
        std::fprintf(stderr, "--road takes cmdline, program or both\n");
        return 2;
    }

    LMVPARAM param;
    DynamicTone dynamic;
    std::string error;
    // Deliberately empty: the program road alone uses no preset file, so a missing one must not
    // end the run.
    if (!cmdline) {
    } else if (builtInSet != -2) {
        LMV_SetParam(&param, builtInSet);
    } else if (presetPath.empty()) {
        std::fprintf(stderr, "no preset: %s is not beside the program; give --preset FILE\n",
                     kDefaultPresetName);
        return 1;
    } else if (!loadPreset(presetPath, param, error, &dynamic)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    // Needed even with --no-peers, because loading the photographs and the im- kinds of damage go
    // through convert.
    const std::string convert = findOnPath("convert");
    if (convert.empty()) {
        std::fprintf(stderr, "ImageMagick's convert is not installed (tools/setup.sh)\n");
        return 1;
    }
    // RawTherapee is a peer where it is installed (package rawtherapee).
    const std::string rawtherapee = peers ? findOnPath("rawtherapee-cli") : std::string();
    if (peers && rawtherapee.empty())
        std::fprintf(stderr, "rawtherapee-cli is not installed: its column shows -\n");
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer,
    // and afterwards the string holds the real name. An empty TMPDIR is treated like an unset one.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lmv_quality.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot create a temporary folder: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string tempDir = pattern;
    // The program road keeps its settings and folders inside the temporary folder.
    const std::string home = tempDir + "/home";
    mkdir(home.c_str(), 0700);
    const std::string rtProfile = tempDir + "/auto.pp3";
    if (!rawtherapee.empty()) {
        FILE* f = std::fopen(rtProfile.c_str(), "w");
        // fclose is checked as well, since buffered text may reach the disk only then.
        if (!f || std::fputs(kRawTherapeeProfile, f) < 0 || std::fclose(f) != 0) {
            std::fprintf(stderr, "cannot write %s\n", rtProfile.c_str());
            return 1;
        }
    }
    // Set before the application object and the program road exist, so they see these folders, and
    // before threads start, as changing the environment is not thread-safe. Child processes
    // inherit the values.
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("XDG_CACHE_HOME", home.c_str(), 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    // The platform's and the program's log lines only with --verbose.
    static bool chatty = false;
    chatty = verbose;
    // A message handler is a plain function pointer, so the lambda cannot capture anything. That
    // is why the switch is a static variable and not the local verbose.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (chatty || type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
    QCoreApplication::setOrganizationName("lmv_quality");
    QCoreApplication::setApplicationName("lmv_quality");

    std::vector<std::string> sources;
    if (!photoDir.empty()) {
        // A folder that cannot be opened leaves the list empty, which ends in the "no photographs"
        // message further down.
        if (DIR* dir = opendir(photoDir.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                const std::string ext = name.substr(name.find_last_of('.') + 1);
                if (ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "JPG" || ext == "PNG")
                    sources.push_back(photoDir + "/" + name);
            }
            closedir(dir);
        }
        // readdir gives no particular order; sorting keeps the rows and the job numbers the same
        // between runs.
        std::sort(sources.begin(), sources.end());
    } else {
        for (const PhotoSource& s : kPhotoSources) sources.push_back(s.path);
    }
    std::vector<Photo> photos;
    for (const std::string& path : sources) {
        Photo p{photoName(path), {}};
        if (!loadPhoto(convert, tempDir, path, p.image, error)) {
            std::string package;
            // Looks the path up again to name the package that brings it. A photograph from
            // --photos normally matches nothing and gets no hint.
            for (const PhotoSource& s : kPhotoSources)
                if (path == s.path) package = s.package;
            std::fprintf(
                stderr, "%s: %s%s\n", path.c_str(), error.c_str(),
                package.empty() ? "" : (" (tools/setup.sh installs " + package + ")").c_str());
            return 1;
        }
        photos.push_back(std::move(p));
    }
    // The generated scenes join the default set only; with --photos the figures rest on the user's
    // pictures alone.
    if (photoDir.empty()) {
        photos.push_back({"scene-daylight-card", scene(768, 512, false, 11)});
        photos.push_back({"scene-dusk-card", scene(768, 512, true, 12)});
    }
    if (photos.empty()) {
        std::fprintf(stderr, "no photographs in %s\n", photoDir.c_str());
        return 1;
    }
    if (!saveDir.empty() && !makePath(saveDir)) {
        std::fprintf(stderr, "cannot create %s: %s\n", saveDir.c_str(), std::strerror(errno));
        return 1;
    }

    std::unique_ptr<ProgramRoad> programRoad;
    if (program) {
        // Opened here, before the workers start, and shared by them; programLock lets one at a
        // time use it.
        programRoad = std::make_unique<ProgramRoad>();
        if (!programRoad->open(LMV_LIB_DIR, LMV_RESOURCES_DIR, LMV_PRESETS_DIR, error)) {
            std::fprintf(stderr, "program road: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("%zu photographs of at most %d pixels, %zu kinds of damage", photos.size(),
                kLongestSide, damages().size());
    if (cmdline)
        std::printf("; command line: %s (analysis flags 0x%x)",
                    builtInSet != -2 ? ("built-in set " + std::to_string(builtInSet)).c_str()
                                     : presetPath.c_str(),
                    analysisFlags(param));
    if (program) std::printf("; program: built-in presets of %s", LMV_PRESETS_DIR);
    std::printf("\n");
    std::fflush(stdout);

    // With no --damages the kinds are all on from the start; otherwise they begin off and the loop
    // below turns on those named.
    std::vector<bool> measured(damages().size(), kinds.empty());
    // The commas around both texts force whole names to match, so "im-dark-noise" does not also
    // select "dark-noise". A name that is not in the list has no effect.
    for (size_t d = 0; d < damages().size(); ++d)
        if (("," + kinds + ",").find(std::string(",") + damages()[d].name + ",") !=
            std::string::npos)
            measured[d] = true;

    // results[damage][photo], filled by workers that each take the next case.
    std::vector<std::vector<Result>> results(damages().size(), std::vector<Result>(photos.size()));
    // One text per case, written by the worker that took it and printed after the join, so the
    // order does not depend on which thread finished first.
    std::vector<std::string> lines(damages().size() * photos.size());
    std::atomic<size_t> next{0};
    std::atomic<int> failures{0};
    // programLock guards the shared program road, and outputLock keeps messages of different
    // workers from mixing.
    std::mutex programLock, outputLock;
    auto worker = [&](int id) {
        // A folder per worker, because the helpers use fixed file names such as in.ppm.
        const std::string dir = tempDir + "/" + std::to_string(id);
        mkdir(dir.c_str(), 0700);
        // Each worker has an engine of its own. It is null when the command line road is off or
        // the models did not load; in the second case the road's cases are reported as failures
        // one by one.
        LMVENGINE* engine = cmdline ? LMV_CreateEngine() : nullptr;
        if (engine && !loadModels(engine, param, LMV_LIB_DIR, error, dynamic)) {
            std::lock_guard<std::mutex> lock(outputLock);
            std::fprintf(stderr, "%s\n", error.c_str());
            LMV_DestroyEngine(engine);
            engine = nullptr;
        }
        if (engine) LMV_SetEngineThreadCount(engine, 2);  // the strips of every count from 2 on
        // Hides main's variable of the same name, so the cases below write their messages to a
        // string of this thread.
        std::string error;
        // The atomic increment hands out each number once, without a lock. Numbers run through the
        // photographs of one kind first: with 35 photographs, job 75 is kind 2, photograph 5.
        for (size_t job; (job = next++) < lines.size();) {
            const size_t d = job / photos.size(), p = job % photos.size();
            if (!measured[d]) continue;
            const Damage& damage = damages()[d];
            const BenchImage& original = photos[p].image;
            BenchImage degraded;
            if (damage.apply) {
                degraded = damage.apply(original);
            } else if (!runConvert(convert, dir, damage.magick, original, degraded, error)) {
                std::lock_guard<std::mutex> lock(outputLock);
                std::fprintf(stderr, "%s %s: %s\n", photos[p].name.c_str(), damage.name,
                             error.c_str());
                ++failures;
                // The case keeps have[] false throughout, and the report leaves it out.
                continue;
            }
            Result& r = results[d][p];
            // Measured against itself the photograph has no error; what counts here is its luma,
            // cast, clipping and noise.
            r.reference = measure(original, original);
            r.input = measure(degraded, original);
            for (int m = 0; m < METHODS; ++m) {
                // A fresh copy per method, since correctImage works on the picture it is given and
                // must not pass its changes on to the next method.
                BenchImage out = degraded;
                bool ok;
                error.clear();
                if (m == CMDLINE) {
                    if (!cmdline) continue;
                    CorrectionTiming timing;
                    // A missing engine makes ok false without calling the library.
                    ok = engine && correctImage(engine, out, param, timing, error, dynamic);
                    r.noiseFound[m][0] = timing.noiseFound[0];
                    r.noiseFound[m][1] = timing.noiseFound[1];
                    // The result is still measured and counted; the note tells that the core step
                    // did not take part in it.
                    if (ok && timing.coreStatus != 0) {
                        std::lock_guard<std::mutex> lock(outputLock);
                        std::fprintf(stderr, "note: %s %s %s: core correction skipped: %s\n",
                                     photos[p].name.c_str(), damage.name, kMethodNames[m],
                                     coreRefusal(timing.coreStatus).c_str());
                    }
                } else if (m == PROGRAM) {
                    if (!program) continue;
                    const std::string file = dir + "/program.png";
                    ProgramRoad::Outcome outcome;
                    // The program road takes a file and not pixels. PNG hands over the damaged
                    // samples without further loss.
                    ok = writeImage(file, degraded, error);
                    if (ok) {
                        std::lock_guard<std::mutex> lock(programLock);
                        ok = programRoad->correct(file, out, outcome, error);
                    }
                    std::remove(file.c_str());
                    // The peers' helpers check the size themselves; here it has to be done before
                    // measure walks both pictures together.
                    if (ok && (out.width != degraded.width || out.height != degraded.height)) {
                        error = "the program road returned another size";
                        ok = false;
                    }
                    r.sceneClass = outcome.sceneClass;
                    r.noiseFound[m][0] = outcome.noiseFound[0];
                    r.noiseFound[m][1] = outcome.noiseFound[1];
                    r.preset = outcome.preset;
                } else if (m == GREY_WORLD) {
                    if (!peers) continue;
                    out = greyWorld(degraded);
                    ok = true;
                } else if (m == RAWTHERAPEE) {
                    if (!peers || rawtherapee.empty()) continue;
                    ok = runRawTherapee(rawtherapee, dir, rtProfile, degraded, out, error);
                } else {
                    if (!peers) continue;
                    ok = runMagick(convert, dir, static_cast<Method>(m), degraded, out, error);
                }
                // One failing method does not stop the others on this case, but it makes the exit
                // status 1.
                if (!ok) {
                    std::lock_guard<std::mutex> lock(outputLock);
                    std::fprintf(stderr, "%s %s %s: %s\n", photos[p].name.c_str(), damage.name,
                                 kMethodNames[m], error.c_str());
                    ++failures;
                    continue;
                }
                // Compared with the undamaged photograph, not with the damaged input.
                r.stats[m] = measure(out, original);
                r.have[m] = true;
                if (m < kRoads) {
                    // With an input luma of 50 and a result of 100 the gain is 2, so noise with a
                    // sigma of 3 grows to about 6, the value a road has to stay below. The lower
                    // bound of 1 keeps an almost black input from giving a huge gain.
                    const double gain = r.stats[m].meanLuma / std::max(1.0, r.input.meanLuma);
                    r.plainNoise[m] = noiseSigma(scaled(degraded, static_cast<float>(gain)));
                }
                if (m < kRoads && !saveDir.empty()) {
                    const std::string base = saveDir + "/" + photos[p].name + "_" + damage.name;
                    // The damaged input is the same for both roads, so it is written once: by the
                    // command line road if that runs, otherwise by the program road.
                    if (m == CMDLINE || !cmdline) writeImage(base + "_in.jpg", degraded, error);
                    writeImage(base + (m == CMDLINE ? "_cmdline.jpg" : "_program.jpg"), out, error);
                }
            }
            for (int m = 0; m < kRoads; ++m) {
                if (!r.have[m]) continue;
                // The cast text stays empty for damages without a cast, so the same format string
                // serves both.
                char text[400], cast[80] = "";
                if (damage.cast)
                    std::snprintf(cast, sizeof cast, "cast rm %4.0f %% (left R/G %.0f, B/G %.0f)  ",
                                  castRemoved(r, m), axisLeft(r, m, 0), axisLeft(r, m, 1));
                std::snprintf(text, sizeof text,
                              "  %-20s %-13s %-12s MAE %5.1f -> %5.1f  luma %5.1f -> %5.1f "
                              "(%5.1f)  clip %4.1f/%4.1f %%  noise %5.2f (%5.2f)  dE %4.1f -> "
                              "%4.1f  detail %3.0f %%  %s%s\n",
                              photos[p].name.c_str(), damage.name, kMethodNames[m], r.input.mae,
                              r.stats[m].mae, r.input.meanLuma, r.stats[m].meanLuma,
                              r.reference.meanLuma, r.stats[m].black, r.stats[m].white,
                              r.stats[m].noise, r.plainNoise[m], r.input.deltaE, r.stats[m].deltaE,
                              r.stats[m].detail, cast, m == PROGRAM ? r.preset.c_str() : "");
                lines[job] += text;
            }
            // The peers' errors on the same case, once after our roads.
            std::string peerText;
            for (int m = kRoads; m < METHODS; ++m)
                if (r.have[m]) {
                    char text[48];
                    std::snprintf(text, sizeof text, "  %s %.1f", kMethodNames[m], r.stats[m].mae);
                    peerText += text;
                }
            if (!peerText.empty())
                lines[job] +=
                    "  " + photos[p].name + " " + damage.name + " peers' MAE:" + peerText + "\n";
        }
        if (engine) LMV_DestroyEngine(engine);
        // rmdir removes only an empty folder, which holds because the steps above delete their
        // files as they go.
        rmdir(dir.c_str());
    };
    // Half the hardware threads, because an engine uses two, and between 1 and 8: 6 threads give 3
    // workers. An unknown count is reported as 0 and gives 1.
    const int workers =
        std::max(1, std::min(8, static_cast<int>(std::thread::hardware_concurrency()) / 2));
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i) threads.emplace_back(worker, i);
    // Reading results, lines and failures without a lock is allowed only after the joins.
    for (std::thread& t : threads) t.join();
    if (verbose)
        for (const std::string& line : lines) std::fputs(line.c_str(), stdout);
    // The road is closed first, since its settings and folders live under the home folder removed
    // next.
    programRoad.reset();
    removeTree(home);  // with what RawTherapee keeps there
    std::remove(rtProfile.c_str());
    // Works once the workers' folders, the home folder and the profile are gone, so it has to stay
    // last.
    rmdir(tempDir.c_str());

    if (program) {
        std::printf("\nScenes and presets of the program road (undamaged photographs):\n");
        // Row 0 holds the undamaged copies. If --damages left them out, the class shows as -1 and
        // the preset is blank.
        for (size_t p = 0; p < photos.size(); ++p)
            std::printf("  %-20s class %4d  %s\n", photos[p].name.c_str(), results[0][p].sceneClass,
                        results[0][p].preset.c_str());
    }
    int missed = 0;
    if (cmdline) missed += report(results, CMDLINE, peers);
    if (program) missed += report(results, PROGRAM, peers);
    std::printf("\n%d targets missed\n", missed);
    // Depends on failed cases alone, so a run that misses targets but completes its cases still
    // ends with 0.
    return failures > 0 ? 1 : 0;
}
