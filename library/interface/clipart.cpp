/*
 * Decides whether a picture is clip art by running its descriptors through a two-class libsvm
 * model, and separately derives a mode from a brightness histogram. calcGradientDescriptors writes
 * gradient statistics into the analysis record; isCartoon then scales the descriptors the model
 * names, predicts, and stores threshold, value and verdict in the same record, so the descriptors
 * must be there first. detectCartoonInFaceCrop starts from those stored results and may replace
 * value and verdict with those of a crop. The histogram functions work on plain arrays and share
 * no state with the record.
 */
#include "clipart.h"

#include <svm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gradientmaps.h"
#include "imageparam.h"

namespace {

const int kGradientFirst = 47;  // descriptors 47..86: 5 x orientation + module bucket
const int kGradientClasses = 40;
const int kMaxSupportVectors = 1 << 20;

}  // namespace

// The record is written only after the last strip, so a failed allocation or gradient call leaves
// its earlier descriptors unchanged.
void calcGradientDescriptors(LMIMAGEPARAM* record, const uint8_t* pixels, int32_t height,
                             int32_t width, int32_t stride) {
    // Pictures below 2 x 2 have no gradients; their descriptors stay as they are.
    if (!record || !pixels || width < 2 || height < 2 || stride < 3 * width) return;
    // The maximum-channel plane and its gradients are made one strip of rows at a time, with
    // the rows next to the strip, and counted in pixel order as over the whole plane.
    constexpr int32_t kStripRows = 64;
    const size_t held = static_cast<size_t>(width) * std::min(height, kStripRows + 2);
    std::vector<uint8_t> plane, module, orientation, sqrtTable, orientationTable;
    try {
        plane.resize(held);
        module.resize(held);
        orientation.resize(held);
        sqrtTable.resize(kSqrtTableSize);
        orientationTable.resize(kOrientationTableSize);
    } catch (const std::bad_alloc&) {
        return;
    }
    BuildSqrtTable(sqrtTable.data());
    BuildOrientationTable8(orientationTable.data());

    uint64_t counts[kGradientClasses] = {};
    float sum = 0.0f, m2 = 0.0f;
    size_t i = 0;
    for (int32_t first = 0; first < height; first += kStripRows) {
        const int32_t last = std::min(height, first + kStripRows);
        // Gradients at a strip's edge need the row beside it, except at the picture's own border.
        // With height 100 the strips load rows 0 to 64 and 63 to 99, but count rows 0 to 63 and 64
        // to 99.
        const int32_t top = first > 0 ? first - 1 : 0;
        const int32_t bottom = last < height ? last + 1 : height;
        for (int32_t y = top; y < bottom; ++y) {
            const uint8_t* s = pixels + static_cast<ptrdiff_t>(y) * stride;
            uint8_t* o = plane.data() + static_cast<ptrdiff_t>(y - top) * width;
            for (int32_t x = 0; x < width; ++x)
                o[x] = std::max(s[3 * x], std::max(s[3 * x + 1], s[3 * x + 2]));
        }
        if (!CalcModuleAndOrientationOfGradientRows(
                module.data(), orientation.data(), {plane.data(), width, bottom - top, width},
                {first - top, last - top}, {sqrtTable.data(), orientationTable.data()}))
            return;
        for (int32_t y = first; y < last; ++y) {
            const ptrdiff_t row = static_cast<ptrdiff_t>(y - top) * width;
            for (int32_t x = 0; x < width; ++x, ++i) {
                const int m = module[row + x];
                const int bucket =
                    1 + static_cast<int>(std::lround(static_cast<float>(m) / 255.0f * 4.0f));
                ++counts[5 * orientation[row + x] + bucket];
                sum += static_cast<float>(m);
                if (i > 0) {
                    // Running sum of squared deviations, which saves a second pass for the mean;
                    // sum must already include m. Modules 10 then 20 give sum 30, d = 2 * 20 - 30
                    // = 10 and m2 = 100 / (2 * 1) = 50, their sample variance. The first pixel is
                    // skipped because i = 0 would make the divisor zero.
                    const float d = static_cast<float>(static_cast<int64_t>(i + 1) * m) - sum;
                    m2 = static_cast<float>(
                        static_cast<double>(m2) +
                        static_cast<double>(d) * static_cast<double>(d) /
                            (static_cast<double>(i + 1) * static_cast<double>(i)));
                }
            }
        }
    }
    const double n = static_cast<double>(i);
    for (int k = 0; k < kGradientClasses; ++k)
        record->cartoonDescriptors[kGradientFirst + k] = static_cast<double>(counts[k]) / n;
    record->cartoonDescriptors[87] = static_cast<double>(sum) / (n * 255.0);
    record->cartoonDescriptors[88] = std::sqrt(static_cast<double>(m2) / (n - 1.0)) / 255.0;
}

// On a failed allocation it returns false and leaves the parts it did get in out, where the caller
// must release them. nr_class and l are already set by then.
bool fill_model_header(svm_model* out, const cd_model* m) {
    if (!out || !m) return false;
    out->param.svm_type = C_SVC;
    out->param.kernel_type = RBF;
    out->param.degree = 0;
    out->param.gamma = m->gamma;
    out->param.coef0 = 0.0;
    out->nr_class = 2;
    out->l = m->l;
    out->rho = static_cast<double*>(std::malloc(sizeof(double)));
    out->label = static_cast<int*>(std::malloc(2 * sizeof(int)));
    out->nSV = static_cast<int*>(std::malloc(2 * sizeof(int)));
    if (!out->rho || !out->label || !out->nSV) return false;
    out->rho[0] = m->rho;
    out->label[0] = 1;
    out->label[1] = -1;
    out->nSV[0] = m->positiveCount;
    out->nSV[1] = m->negativeCount;
    return true;
}

// Checks counts and feature numbers before taking memory, because isCartoon later indexes the
// descriptors with features[f] - 1 and does not check again.
svm_model* create_model(const cd_model* m) {
    if (!m || m->l < 1 || m->l > kMaxSupportVectors || m->positiveCount < 0 ||
        m->negativeCount < 0 || m->positiveCount + m->negativeCount != m->l ||
        !std::isfinite(m->gamma) || !std::isfinite(m->rho))
        return nullptr;
    for (int f = 0; f < kCdFeatures; ++f)
        if (m->features[f] < 1 || m->features[f] > kCdDescriptors) return nullptr;
    // All fields are 4 bytes wide, so the record takes 736 bytes and row i begins at byte 736 +
    // 240 * i.
    const auto* rows =
        reinterpret_cast<const cd_model_row*>(reinterpret_cast<const char*>(m) + sizeof(cd_model));
    const size_t l = static_cast<size_t>(m->l);

    // libsvm frees every part with free(), and the nodes through SV[0] only.
    auto* model = static_cast<svm_model*>(std::calloc(1, sizeof(svm_model)));
    if (!model) return nullptr;
    model->free_sv = 1;
    bool ok = fill_model_header(model, m);
    model->sv_coef = static_cast<double**>(std::calloc(1, sizeof(double*)));
    model->SV = static_cast<svm_node**>(std::calloc(l, sizeof(svm_node*)));
    auto* nodes = static_cast<svm_node*>(std::malloc(l * (kCdFeatures + 1) * sizeof(svm_node)));
    if (model->sv_coef) model->sv_coef[0] = static_cast<double*>(std::malloc(l * sizeof(double)));
    // One test after all the allocations gives a single clean-up path. The nodes are freed by hand
    // because SV[0] does not point at them yet.
    if (!ok || !model->sv_coef || !model->sv_coef[0] || !model->SV || !nodes) {
        std::free(nodes);
        model->l = 0;  // nothing to free through SV[0]
        svm_free_and_destroy_model(&model);
        return nullptr;
    }
    for (size_t i = 0; i < l; ++i) {
        svm_node* sv = nodes + i * (kCdFeatures + 1);
        model->SV[i] = sv;
        model->sv_coef[0][i] = rows[i].coefficient;
        for (int f = 0; f < kCdFeatures; ++f) sv[f] = {m->features[f], rows[i].value[f]};
        sv[kCdFeatures] = {-1, 0.0};
    }
    model->sv_indices = nullptr;
    return model;
}

// Builds and frees its own model on each call, so the change to rho below does not add up over
// calls. Without a usable model the record's earlier verdict stays.
int32_t isCartoon(LMIMAGEPARAM* record, int32_t sensitivity) {
    if (!record) return 0;
    svm_model* model = create_model(gCDModel);
    if (!model) return 0;
    const cd_model* m = gCDModel;
    svm_node x[kCdFeatures + 1];
    const double lo = m->lower, hi = m->upper;
    for (int f = 0; f < kCdFeatures; ++f) {
        const double v = record->cartoonDescriptors[m->features[f] - 1];
        const double mn = m->range[f][0], mx = m->range[f][1];
        double s;
        // A value equal to an end of the range gets lo or hi exactly, which also avoids 0 / 0 when
        // both ends are equal. Others are scaled linearly and not clamped: with lo -1, hi 1 and
        // range 0 to 0.5, 0.125 becomes -0.5 and 0.75 becomes 2.
        if (v == mn)
            s = lo;
        else if (v == mx)
            s = hi;
        else
            s = lo + (v - mn) * (hi - lo) / (mx - mn);
        x[f] = {m->features[f], s};
    }
    x[kCdFeatures] = {-1, 0.0};

    float rho = static_cast<float>(model->rho[0]);
    const float k = static_cast<float>(sensitivity) / 100.0f;
    // Positive sensitivity moves the threshold towards 6 and negative towards -8, reached at 100
    // and -100. From rho 1, 50 gives 3.5 and -50 gives -3.5. libsvm subtracts rho from the kernel
    // sum, so a higher rho makes a clip-art verdict harder to reach.
    if (sensitivity > 0)
        rho += (6.0f - rho) * k;
    else
        rho += (rho + 8.0f) * k;
    model->rho[0] = rho;

    double dec = 0.0, label;
    const int type = svm_get_svm_type(model);
    if ((type == C_SVC || type == NU_SVC) && model->nr_class == 2)
        label = svm_predict_values(model, x, &dec);
    else
        label = svm_predict(model, x);
    record->cartoonThreshold = rho;
    // Adding rho back gives the plain kernel sum, which does not depend on sensitivity and can be
    // compared directly with cartoonThreshold.
    record->cartoonValue = dec + rho;
    record->clipartDetected = label > 0 ? 1 : 0;
    svm_free_and_destroy_model(&model);
    return record->clipartDetected;
}

double getCdDescriptor(const LMIMAGEPARAM* record, int32_t number) {
    if (!record || number < 0 || number >= kCdDescriptors) return 0.0;
    return record->cartoonDescriptors[number];
}

void detectCartoonInFaceCrop(LMIMAGEPARAM* record, LumoraImageTransfer* view, int32_t threads) {
    if (!record || !view || !view->red || !view->green || !view->blue) return;
    if (!(static_cast<float>(record->cartoonValue) >
          static_cast<float>(record->cartoonThreshold)) ||
        record->faceCount <= 0)
        return;
    const LMVFaceRect* face = nullptr;
    for (const LMVFaceRect* f = record->faceList; f; f = f->next)
        if (f->faceRect.width > 0 && (!face || f->faceRect.width > face->faceRect.width)) face = f;
    if (!face || face->analysisWidth <= 0) return;

    // One factor, taken from the widths, scales both axes. With analysisWidth 1000 and a view 4000
    // wide, a face at x 100 with width 100 becomes x 400, width 400; the crop starts at 300 and is
    // 600 wide, a quarter of the face more on each side.
    const double s = static_cast<double>(view->width) / face->analysisWidth;
    const double w = std::trunc(s * face->faceRect.width),
                 h = std::trunc(s * face->faceRect.height);
    const double x = std::trunc(s * face->faceRect.x), y = std::trunc(s * face->faceRect.y);
    const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(x - w * 0.25));
    const int64_t top = std::max<int64_t>(0, static_cast<int64_t>(y - h * 0.25));
    if (left >= view->width || top >= view->height) return;
    const int64_t cw = std::min<int64_t>(static_cast<int64_t>(w * 1.5), view->width - left);
    const int64_t ch = std::min<int64_t>(static_cast<int64_t>(h * 1.5), view->height - top);
    if (cw < 1 || ch < 1) return;

    LumoraImageTransfer crop = *view;
    const ptrdiff_t offset = static_cast<ptrdiff_t>(top) * view->stride +
                             static_cast<ptrdiff_t>(left) * view->bytesPerPixel;
    crop.width = static_cast<int32_t>(cw);
    crop.height = static_cast<int32_t>(ch);
    crop.red += offset;
    crop.green += offset;
    crop.blue += offset;
    LUMORAIMAGEBLOB* blob = AllocImageBlob(&crop);
    if (!blob) return;
    LMIMAGEPARAM* result =
        CalcImageBlobParam(blob, LMV_MODE_COLOUR_DESCRIPTORS, 0, nullptr, nullptr, threads);
    FreeImageBlob(blob);
    if (!result || IsAnalysisFailure(result)) return;
    record->cartoonValue = result->cartoonValue;
    record->clipartDetected = result->clipartDetected;
    FreeFaceList(result);
    FreeImageParam(result);
}

bool getHistogramMode(const uint64_t histogram[256], int32_t* darkMode, double* confidence) {
    double S[256];
    for (int k = 0; k < 256; ++k) {
        // The window shrinks evenly near the ends so that it stays centred on k: 1 value at k = 0,
        // 7 at k = 3, and 15 from k = 7 to 248.
        const int half = std::min(7, std::min(k, 255 - k));
        double sum = 0.0;
        for (int j = k - half; j <= k + half; ++j) sum += static_cast<double>(histogram[j]);
        S[k] = sum / (2 * half + 1);
    }
    int main = 0, second = 0;
    double mainHeight = 0.0, secondHeight = 0.0;
    for (int i = 1; i < 255; ++i) {
        // A strict rise on the left with >= on the right counts a flat top at most once, at its
        // left edge. Bins 0 and 255 are not tested, so index 0 can stand for no peak.
        if (!(S[i] > S[i - 1] && S[i] >= S[i + 1])) continue;
        if (S[i] > mainHeight) {
            main = i;
            mainHeight = S[i];
        } else if (S[i] > secondHeight) {
            second = i;
            secondHeight = S[i];
        }
    }
    const auto dark = [](int index) { return index < 179; };
    int32_t mode;
    double weight;
    // An empty or flat histogram has no peak; main stays 0, which gives mode 1 with confidence
    // 1.0.
    if (second == 0) {
        mode = dark(main) ? 1 : 0;
        weight = 1.0;
    } else {
        weight = 0.5;
        if (dark(main) && dark(second))
            mode = 1;
        else if (!dark(main) && !dark(second))
            mode = 0;
        else {
            const int bright = dark(main) ? second : main, low = dark(main) ? main : second;
            mode = is_full_mode(S, bright, low) ? 0 : 1;
        }
    }
    if (darkMode) *darkMode = mode;
    if (confidence) *confidence = weight;
    return true;
}

namespace {

// values[index] plus the values at index - half .. index + half - 1 (the centre counted twice).
double peakMass(const double values[256], int index, int half) {
    double sum = values[index];
    for (int d = -half; d < half; ++d) {
        const int j = index + d;
        if (j >= 0 && j < 256) sum += values[j];
    }
    return sum;
}

}  // namespace

bool is_full_mode(const double smoothed[256], int32_t peak, int32_t other) {
    if (!smoothed || peak < 0 || peak > 255 || other < 0 || other > 255) return false;
    const double b = peakMass(smoothed, peak, 7), c = peakMass(smoothed, other, 7);
    // The peak must outweigh the other and also be broad: its mass has to exceed 10.5 times its
    // height, so a height of 100 needs more than 1050.
    return b > c && b / (21.0 * smoothed[peak]) > 0.5;
}

// Widths 14 and 15 both give half 7, the sum is_full_mode uses. The cap of 256 already reaches the
// whole array from any index and keeps index + d small.
double integrateHist(const double values[256], int32_t index, int32_t width) {
    if (!values || index < 0 || index > 255) return 0.0;
    if (width < 2) return values[index];
    return peakMass(values, index, std::min(width / 2, 256));
}

// count is set even when descriptors is null, so a caller can ask for the size first; the buffer
// must then hold 90 floats. On an early return the scores and isClipart keep the caller's values.
extern "C" void LMV_GetCartoonDetectionDescriptors(LMVPROFILE* profile, float* descriptors,
                                                   int* count, float* score1, float* score2,
                                                   int* isClipart, int* filled) {
    const LMIMAGEPARAM* p = profile ? profile->imageParams : nullptr;
    if (count) *count = p ? kCdDescriptors : 0;
    if (filled) *filled = 0;
    if (!p || !descriptors) return;
    for (int i = 0; i < kCdDescriptors; ++i)
        descriptors[i] = static_cast<float>(p->cartoonDescriptors[i]);
    if (score1) *score1 = static_cast<float>(p->cartoonThreshold);
    if (score2) *score2 = static_cast<float>(p->cartoonValue);
    if (isClipart) *isClipart = p->clipartDetected;
    if (filled) *filled = 1;
}
