// Models of our AI engine library that judge a whole picture: dynamic range, colour, scene,
// skin tone and composites. Each is a simple deterministic rule on image statistics.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "model_support.h"
#include "models.h"

namespace lmvai {

namespace {

constexpr double kOne = 65025.0;  // fixed-point 1.0 of the dynamic tables and colour gains

double luma(const uint8_t* p) {
    return (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0;
}

// CIE L* and b* of a mean skin colour (R, G, B in 0..1).
void labOf(double r, double g, double b, double* L, double* bStar) {
    cv::Mat px(1, 1, CV_32FC3, cv::Scalar(r, g, b));
    cv::Mat lab;
    cv::cvtColor(px, lab, cv::COLOR_RGB2Lab);
    const cv::Vec3f v = lab.at<cv::Vec3f>(0, 0);
    *L = v[0];
    *bStar = v[2];
}

struct SkinStats {
    double share = 0;            // fraction of skin pixels
    double r = 0, g = 0, b = 0;  // mean skin colour, 0..1
    double L = 0, bStar = 0;
};

SkinStats skinStats(const cv::Mat& rgb) {
    SkinStats s;
    double n = 0;
    for (int y = 0; y < rgb.rows; ++y) {
        const uint8_t* p = rgb.ptr<uint8_t>(y);
        for (int x = 0; x < rgb.cols; ++x, p += 3)
            if (isSkinPixel(p)) {
                s.r += p[0];
                s.g += p[1];
                s.b += p[2];
                ++n;
            }
    }
    if (n > 0) {
        s.r /= n * 255.0;
        s.g /= n * 255.0;
        s.b /= n * 255.0;
        labOf(s.r, s.g, s.b, &s.L, &s.bStar);
    }
    s.share = n / std::max(1, rgb.rows * rgb.cols);
    return s;
}

// Skin-tone type 0 (lightest) to 11 (darkest) from the hue angle of the mean skin colour.
int skintoneType(const SkinStats& s) {
    if (s.share <= 0) return 4;
    if (std::fabs(s.bStar) <= 1.0) return 10;
    const double angle = std::atan2(s.L - 50.0, s.bStar) * 180.0 / M_PI;
    const double limits[] = {65, 60, 55, 41, 28, 7.5, 0, -10, -20, -30, -40};
    for (int t = 0; t < 11; ++t)
        if (angle > limits[t]) return t;
    return 11;
}

// ---------------------------------------------------------------- dynamic range

// Record order of the model output: the caller's table k places model word k[i] at i.
const int kDynamicFrom[54] = {43, 17, 39, 12, 27, 41, 31, 52, 38, 44, 34, 25, 16, 3,
                              23, 28, 53, 14, 42, 6,  5,  50, 51, 1,  32, 7,  22, 46,
                              26, 13, 19, 45, 33, 10, 47, 37, 35, 24, 0,  20, 29, 8,
                              4,  21, 15, 9,  48, 49, 36, 2,  40, 18, 30, 11};

// Gamma that brings a mean brightness to 0.46, limited to 0.7..1.4.
double gammaFor(double mean) {
    mean = std::min(std::max(mean, 0.02), 0.98);
    return std::min(std::max(std::log(0.46) / std::log(mean), 0.7), 1.4);
}

// One record of v -> v^gamma as per-knot gains (offset 0), written in model order.
void writeRecord(int32_t* out, double gamma) {
    int32_t rec[54];
    for (int k = 0; k <= 8; ++k) {
        const double v = std::max(k, 1) / 8.0;
        const double gain = std::min(std::pow(v, gamma) / v, 4.0);
        for (int c = 0; c < 3; ++c) {
            rec[6 * k + 2 * c] = static_cast<int32_t>(std::lround(gain * kOne));
            rec[6 * k + 2 * c + 1] = 0;
        }
    }
    for (int i = 0; i < 54; ++i) out[kDynamicFrom[i]] = rec[i];
}

class Dynamic : public ImageModel {
public:
    using ImageModel::ImageModel;
    void analyse(const cv::Mat& rgb, void* const* out, LMVAIResult* result) override {
        if (!out[0] || !out[1] || !out[2]) return;
        double total = 0;
        double cell[16][16] = {};
        int count[16][16] = {};
        for (int y = 0; y < rgb.rows; ++y) {
            const uint8_t* p = rgb.ptr<uint8_t>(y);
            const int r = y * 16 / rgb.rows;
            for (int x = 0; x < rgb.cols; ++x, p += 3) {
                const double l = luma(p);
                total += l;
                cell[r][x * 16 / rgb.cols] += l;
                ++count[r][x * 16 / rgb.cols];
            }
        }
        const double globalGamma = gammaFor(total / (static_cast<double>(rgb.rows) * rgb.cols));
        writeRecord(static_cast<int32_t*>(out[0]), globalGamma);
        auto* local = static_cast<int32_t*>(out[1]);
        auto* fusion = static_cast<int32_t*>(out[2]);
        for (int r = 0; r < 16; ++r)
            for (int q = 0; q < 16; ++q) {
                const double mean = count[r][q] ? cell[r][q] / count[r][q] : 0.46;
                // Local gamma halfway between the global one and the cell's own.
                const double g = 0.5 * (globalGamma + gammaFor(mean));
                writeRecord(local + 864 * r + 54 * q, g);
                fusion[16 * r + q] = static_cast<int32_t>(kOne / 2);
            }
        result->valid = 1;
    }
};

// ---------------------------------------------------------------- colour

// Grey world over the mid tones, corrected halfway; gains on the 65025 scale after the
// inverse of the 0.45 power that callers apply.
class AIColor : public ImageModel {
public:
    using ImageModel::ImageModel;
    void analyse(const cv::Mat& rgb, void* const*, LMVAIResult* result) override {
        double sum[3] = {0, 0, 0}, n = 0;
        for (int y = 0; y < rgb.rows; ++y) {
            const uint8_t* p = rgb.ptr<uint8_t>(y);
            for (int x = 0; x < rgb.cols; ++x, p += 3) {
                const double l = luma(p) * 255.0;
                if (l < 16 || l > 240) continue;
                for (int c = 0; c < 3; ++c) sum[c] += p[c];
                ++n;
            }
        }
        double gr = 1.0, gb = 1.0;
        if (n > 0 && sum[0] > 0 && sum[2] > 0) {
            gr = std::min(std::max(sum[1] / sum[0], 0.5), 2.0);
            gb = std::min(std::max(sum[1] / sum[2], 0.5), 2.0);
        }
        gr = 1.0 + 0.5 * (gr - 1.0);
        gb = 1.0 + 0.5 * (gb - 1.0);
        result->value1 = static_cast<int32_t>(std::lround(kOne * std::pow(gr, 1.0 / 0.45)));
        result->value2 = static_cast<int32_t>(kOne);
        result->value3 = static_cast<int32_t>(std::lround(kOne * std::pow(gb, 1.0 / 0.45)));
        result->valid = 1;
    }
};

// ---------------------------------------------------------------- classifiers

enum SceneClass { kPortrait = 0, kLandscape = 1, kNight = 2, kGeneral = 3 };

class Scene : public ImageModel {
public:
    using ImageModel::ImageModel;
    // value1 class, value2 confidence (0..100), value3 skin-tone type, extra: dark skin.
    void analyse(const cv::Mat& rgb, void* const*, LMVAIResult* result) override {
        double mean = 0, sky = 0, green = 0;
        for (int y = 0; y < rgb.rows; ++y) {
            const uint8_t* p = rgb.ptr<uint8_t>(y);
            for (int x = 0; x < rgb.cols; ++x, p += 3) {
                mean += luma(p);
                if (y < rgb.rows / 2 && p[2] > p[0] + 15 && p[2] >= p[1]) ++sky;
                if (p[1] > p[0] + 10 && p[1] > p[2] + 10) ++green;
            }
        }
        const double n = static_cast<double>(rgb.rows) * rgb.cols;
        mean /= n;
        sky /= n;
        green /= n;
        const SkinStats skin = skinStats(rgb);
        int cls = kGeneral;
        double confidence = 0.5;
        if (mean < 0.18) {
            cls = kNight;
            confidence = 1.0 - mean / 0.18 * 0.5;
        } else if (skin.share > 0.08) {
            cls = kPortrait;
            confidence = std::min(1.0, 0.5 + skin.share);
        } else if (sky + green > 0.3) {
            cls = kLandscape;
            confidence = std::min(1.0, 0.4 + sky + green);
        }
        result->value1 = cls;
        result->value2 = static_cast<int32_t>(std::lround(confidence * 100));
        result->value3 = skintoneType(skin);
        result->valid = 1;
        result->extra = cls == kPortrait && skin.L < 45.0;
    }
};

class Skintone : public ImageModel {
public:
    using ImageModel::ImageModel;
    bool isSkintone(LMVAIResult scene) override { return scene.valid && scene.value1 == kPortrait; }
    void runWithMetadata(LMVAIResult* result, const void* pixels, int32_t width, int32_t height,
                         int32_t stride, int32_t is16bit, int32_t isBGR, int32_t hasAlpha,
                         LMVAIResult) override {
        run(result, pixels, width, height, stride, is16bit, isBGR, hasAlpha, nullptr, nullptr,
            nullptr);
    }
    void analyse(const cv::Mat& rgb, void* const*, LMVAIResult* result) override {
        const SkinStats skin = skinStats(rgb);
        if (skin.share <= 0) return;
        result->value1 = skintoneType(skin);
        result->value2 = static_cast<int32_t>(std::lround(std::min(1.0, skin.share * 5) * 100));
        result->valid = 1;
    }
};

// Class 0 single photograph, 1 collage (a straight seam through the picture), 2 framed (flat
// borders around a textured middle).
class Composite : public ImageModel {
public:
    using ImageModel::ImageModel;
    void analyse(const cv::Mat& rgb, void* const*, LMVAIResult* result) override {
        if (rgb.cols < 8 || rgb.rows < 8) return;
        cv::Mat grey;
        cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
        grey.convertTo(grey, CV_32F);
        result->value1 = 0;
        if (hasSeam(grey) || hasSeam(grey.t()))
            result->value1 = 1;
        else if (isFramed(grey))
            result->value1 = 2;
        result->value2 = 100;
        result->valid = 1;
    }

private:
    // A column inside the middle 80 % where most rows jump strongly while neighbours do not.
    static bool hasSeam(const cv::Mat& g) {
        std::vector<double> jump(g.cols, 0.0);
        for (int x = 1; x < g.cols; ++x) {
            int strong = 0;
            for (int y = 0; y < g.rows; ++y)
                if (std::fabs(g.at<float>(y, x) - g.at<float>(y, x - 1)) > 20) ++strong;
            jump[x] = static_cast<double>(strong) / g.rows;
        }
        std::vector<double> sorted(jump.begin() + 1, jump.end());
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double median = sorted[sorted.size() / 2];
        for (int x = g.cols / 10; x < g.cols - g.cols / 10; ++x)
            if (jump[x] > 0.8 && jump[x] > 4 * median + 0.1) return true;
        return false;
    }
    static bool isFramed(const cv::Mat& g) {
        const int b = std::max(2, std::min(g.cols, g.rows) / 25);
        cv::Scalar mean, dev, innerMean, innerDev;
        const cv::Rect strips[4] = {{0, 0, g.cols, b},
                                    {0, g.rows - b, g.cols, b},
                                    {0, 0, b, g.rows},
                                    {g.cols - b, 0, b, g.rows}};
        for (const cv::Rect& r : strips) {
            cv::meanStdDev(g(r), mean, dev);
            if (dev[0] > 3.0) return false;
        }
        cv::meanStdDev(g(cv::Rect(2 * b, 2 * b, g.cols - 4 * b, g.rows - 4 * b)), innerMean,
                       innerDev);
        return innerDev[0] > 10.0;
    }
};

}  // namespace

ILMVAIEngine* makeDynamic(const Descriptor& d) {
    return new Dynamic(infoFrom(d, {1, 256, 1, 1, 1, 0}));
}

ILMVAIEngine* makeAIColor(const Descriptor& d) {
    return new AIColor(infoFrom(d, {6, 224, 1, 1, 1, 0}));
}

ILMVAIEngine* makeScene(const Descriptor& d) {
    if (d.intValue("id", 0) == 0) return nullptr;
    return new Scene(infoFrom(d, {4, 224, 1, 0, 1, 0}), d.embedded);
}

ILMVAIEngine* makeSkintone(const Descriptor& d) {
    return new Skintone(infoFrom(d, {3, 128, 1, 1, 1, 0}));
}

ILMVAIEngine* makeComposite(const Descriptor& d) {
    return new Composite(infoFrom(d, {2, 256, 1, 0, 1, 0}));
}

}  // namespace lmvai
