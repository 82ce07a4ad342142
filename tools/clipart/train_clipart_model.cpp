// Trains the built-in clip-art model and writes it as library data.
//
//   train_clipart_model OUTPUT.cpp [PHOTO...]
//
// Samples: generated flat-colour drawings (label +1) and generated photograph-like pictures
// (label -1), plus any photographs named on the command line and their quarters (label -1).
// Each sample is described by the library's own gradient descriptors and the colour
// descriptors of the image statistics; the 59 model features are scaled to -1..1 over the
// training set (each range at least 0.3 wide) and an RBF C-SVC (gamma 0.5, C 2) is trained
// with libsvm. The decision values are then rescaled by a
// positive factor so that rho is the stored -0.2362229973077774 (the verdicts do not change).
#include <svm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "../../library/engine/imageparam.h"
#include "../../library/interface/clipart.h"
#include "clipart_samples.h"

namespace {

const int kFeatures[kCdFeatures] = {1,  2,  4,  5,  7,  8,  10, 11, 13, 14, 16, 17, 19, 20, 22,
                                    23, 25, 26, 28, 29, 31, 32, 34, 35, 37, 38, 40, 41, 43, 44,
                                    46, 47, 49, 50, 51, 54, 55, 56, 59, 60, 61, 64, 65, 66, 69,
                                    70, 71, 74, 75, 76, 79, 80, 81, 84, 85, 86, 88, 89, 90};
const float kRho = -0.2362229973077774f;

struct Sample {
    std::vector<double> descriptors;
    int label;
};

Sample describe(const clipart_samples::Picture& p, int label) {
    LMIMAGEPARAM record;
    std::memset(&record, 0, sizeof record);
    clipart_samples::colourDescriptors(p, record.cartoonDescriptors);
    calcGradientDescriptors(&record, p.bgr.data(), p.height, p.width, 3 * p.width);
    return {std::vector<double>(record.cartoonDescriptors, record.cartoonDescriptors + 90), label};
}

// A photograph as the analysis sees it: every scale-th pixel of every scale-th row, scale 1
// below 2048 pixels on the longer side, 2 below 3072, else 3.
bool loadPhoto(const char* path, clipart_samples::Picture* out) {
    cv::Mat m = cv::imread(path, cv::IMREAD_COLOR);
    if (m.empty()) return false;
    const int longer = std::max(m.cols, m.rows);
    const int scale = longer < 2048 ? 1 : (longer < 3072 ? 2 : 3);
    out->width = (m.cols + scale - 1) / scale;
    out->height = (m.rows + scale - 1) / scale;
    out->bgr.resize(static_cast<size_t>(out->width) * out->height * 3);
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x)
            std::memcpy(&out->bgr[(static_cast<size_t>(y) * out->width + x) * 3],
                        m.ptr(y * scale) + 3 * x * scale, 3);
    return true;
}

// A float literal that reads back to the same value.
std::string lit(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(static_cast<float>(v)));
    std::string s = b;
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s + "f";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp [PHOTO...]\n", argv[0]);
        return 2;
    }
    std::vector<Sample> samples;
    // A drawing first, so that libsvm orders the labels +1, -1.
    for (uint32_t i = 0; i < 160; ++i) {
        const int w = 120 + static_cast<int>((i * 37) % 200),
                  h = 120 + static_cast<int>((i * 53) % 200);
        samples.push_back(describe(clipart_samples::drawing(1000 + i, w, h), 1));
        samples.push_back(describe(clipart_samples::photograph(5000 + i, w, h), -1));
    }
    int photos = 0;
    for (int a = 2; a < argc; ++a) {
        clipart_samples::Picture p;
        if (!loadPhoto(argv[a], &p)) {
            std::fprintf(stderr, "skipped %s (unreadable)\n", argv[a]);
            continue;
        }
        samples.push_back(describe(p, -1));
        // Its quarters too: more photographs of the same kind.
        for (int q = 0; q < 4; ++q) {
            clipart_samples::Picture c;
            c.width = p.width / 2;
            c.height = p.height / 2;
            c.bgr.resize(static_cast<size_t>(c.width) * c.height * 3);
            const int x0 = (q % 2) * c.width, y0 = (q / 2) * c.height;
            for (int y = 0; y < c.height; ++y)
                std::memcpy(&c.bgr[static_cast<size_t>(y) * c.width * 3],
                            &p.bgr[(static_cast<size_t>(y0 + y) * p.width + x0) * 3], c.width * 3);
            samples.push_back(describe(c, -1));
        }
        ++photos;
    }

    float range[kCdFeatures][2];
    for (int f = 0; f < kCdFeatures; ++f) {
        double lo = 1e300, hi = -1e300;
        for (const Sample& s : samples) {
            lo = std::min(lo, s.descriptors[kFeatures[f] - 1]);
            hi = std::max(hi, s.descriptors[kFeatures[f] - 1]);
        }
        // Shares rarely seen in training would otherwise spread over the whole scale and push
        // every new picture far from all support vectors: each range spans at least 0.3 of
        // the descriptor's own scale (percent for the last one).
        const double floor = kFeatures[f] == 90 ? 30.0 : 0.3;
        range[f][0] = static_cast<float>(lo);
        range[f][1] = static_cast<float>(std::max(hi, lo + floor));
    }
    auto scale = [&](double v, int f) {
        const double mn = range[f][0], mx = range[f][1];
        if (v == mn) return -1.0;
        if (v == mx) return 1.0;
        return -1.0 + (v - mn) * 2.0 / (mx - mn);
    };

    const int n = static_cast<int>(samples.size());
    std::vector<svm_node> nodes(static_cast<size_t>(n) * (kCdFeatures + 1));
    std::vector<svm_node*> x(n);
    std::vector<double> y(n);
    for (int i = 0; i < n; ++i) {
        svm_node* row = &nodes[static_cast<size_t>(i) * (kCdFeatures + 1)];
        for (int f = 0; f < kCdFeatures; ++f)
            row[f] = {kFeatures[f], scale(samples[i].descriptors[kFeatures[f] - 1], f)};
        row[kCdFeatures] = {-1, 0.0};
        x[i] = row;
        y[i] = samples[i].label;
    }
    svm_problem problem = {n, y.data(), x.data()};
    svm_parameter param = {};
    param.svm_type = C_SVC;
    param.kernel_type = RBF;
    param.gamma = 0.5;
    param.C = 2.0;
    param.cache_size = 100;
    param.eps = 1e-3;
    param.shrinking = 1;
    if (const char* e = svm_check_parameter(&problem, &param)) {
        std::fprintf(stderr, "%s\n", e);
        return 1;
    }
    svm_set_print_string_function([](const char*) {});
    std::vector<double> folds(n);
    svm_cross_validation(&problem, &param, 5, folds.data());
    int right = 0;
    for (int i = 0; i < n; ++i) right += folds[i] == y[i];
    svm_model* model = svm_train(&problem, &param);
    if (model->label[0] != 1 || model->rho[0] >= 0.0) {
        std::fprintf(stderr, "unexpected model: label %d, rho %g\n", model->label[0],
                     model->rho[0]);
        return 1;
    }
    const double factor = static_cast<double>(kRho) / model->rho[0];

    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    std::fprintf(
        out,
        "// Built-in clip-art model, written by tools/clipart/train_clipart_model (see the\n"
        "// README): %d drawings, %d photograph samples (%d files and their quarters), %d support\n"
        "// vectors, five-fold cross-validation accuracy %.1f %%. Do not edit.\n"
        "#include \"clipart.h\"\n\nnamespace {\n\n"
        "struct ModelData {\n    cd_model header;\n    cd_model_row rows[%d];\n};\n\n"
        "const ModelData kModel = {\n    {%s, %s, %d, %d, %d,\n     {",
        160, n - 160, photos, model->l, 100.0 * right / n, model->l, lit(param.gamma).c_str(),
        lit(kRho).c_str(), model->l, model->nSV[0], model->nSV[1]);
    for (int f = 0; f < kCdFeatures; ++f) std::fprintf(out, "%s%d", f ? ", " : "", kFeatures[f]);
    std::fprintf(out, "},\n     -1.0f, 1.0f,\n     {");
    for (int f = 0; f < kCdFeatures; ++f)
        std::fprintf(out, "%s{%s, %s}", f ? (f % 4 ? ", " : ",\n      ") : "",
                     lit(range[f][0]).c_str(), lit(range[f][1]).c_str());
    std::fprintf(out, "}},\n    {\n");
    for (int i = 0; i < model->l; ++i) {
        std::fprintf(out, "        {%s, {", lit(model->sv_coef[0][i] * factor).c_str());
        const svm_node* sv = model->SV[i];
        double v[kCdFeatures] = {};
        for (; sv->index != -1; ++sv)
            for (int f = 0; f < kCdFeatures; ++f)
                if (kFeatures[f] == sv->index) v[f] = sv->value;
        for (int f = 0; f < kCdFeatures; ++f)
            std::fprintf(out, "%s%s", f ? "," : "", lit(v[f]).c_str());
        std::fprintf(out, "}},\n");
    }
    std::fprintf(out,
                 "    }};\n\n}  // namespace\n\n"
                 "const cd_model* const gCDModel = &kModel.header;\n");
    std::fclose(out);
    std::printf("%d samples, %d support vectors, cross-validation %.1f %%, rho %g scaled by %g\n",
                n, model->l, 100.0 * right / n, model->rho[0], factor);
    svm_free_and_destroy_model(&model);
    return 0;
}
