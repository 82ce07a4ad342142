// The Haar cascade's windows evaluated eight at a time (AVX2, no fused multiply-add). OpenCV
// evaluates one window after the other: its variance, then each stage's trees until a stage
// fails, and a window that fails the first stage skips the next one in its row. Here a row's
// windows get their variance and first few stages side by side from consecutive integral
// values, the row's skips are then applied in OpenCV's order, and the windows left go through
// the further stages eight at a time, one stage after the other. Every value takes OpenCV's
// operations: int sums of the integral images, float features, double stage sums.
#include "haar_cascade.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace lmvfaces {

namespace {

// Corner offsets of a rectangle's sum in an integral image whose rows are `step` apart.
struct Corners {
    int p[4];
};

Corners cornersOf(const cv::Rect& r, int step) {
    return {{r.x + step * r.y, r.x + r.width + step * r.y, r.x + step * (r.y + r.height),
             r.x + r.width + step * (r.y + r.height)}};
}

struct FeatureOffsets {
    Corners rect[3];
    bool third = false;
};

// One window of a scale that passed the stages so far.
struct Window {
    int offset;  // of its top left corner in the integral images
    float normFactor;
    int x, y;
};

// A row's block goes on through the stages side by side while more than this many of its eight
// windows are left; fewer go on with the windows gathered from everywhere.
constexpr int kFewLeft = 2;

// The sum of one rectangle, corners loaded by `load` (8 lanes).
template <class Load>
inline __m256i rectSum(const Corners& c, const Load& load) {
    const __m256i a = load(c.p[0]), b = load(c.p[1]), d = load(c.p[2]), e = load(c.p[3]);
    return _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(a, b), d), e);
}

// HaarEvaluator::OptFeature::calc times the window's variance factor.
template <class Load>
inline __m256 featureValue(const HaarCascade::Feature& f, const FeatureOffsets& o, const Load& load,
                           __m256 normFactor) {
    const __m256 s0 = _mm256_cvtepi32_ps(rectSum(o.rect[0], load));
    const __m256 s1 = _mm256_cvtepi32_ps(rectSum(o.rect[1], load));
    __m256 value = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(f.weight[0]), s0),
                                 _mm256_mul_ps(_mm256_set1_ps(f.weight[1]), s1));
    if (o.third) {
        const __m256 s2 = _mm256_cvtepi32_ps(rectSum(o.rect[2], load));
        value = _mm256_add_ps(value, _mm256_mul_ps(_mm256_set1_ps(f.weight[2]), s2));
    }
    return _mm256_mul_ps(value, normFactor);
}

// Lanes (bits 0-7) that pass stage `si`: its double sum of the trees' leaves not below the
// stage's threshold.
template <class Load>
int stagePasses(const HaarCascade& c, const std::vector<FeatureOffsets>& offsets, int si,
                const Load& load, __m256 normFactor) {
    const HaarCascade::Stage& stage = c.stages[size_t(si)];
    __m256d low = _mm256_setzero_pd(), high = _mm256_setzero_pd();
    for (int t = 0; t < stage.trees; ++t) {
        const HaarCascade::Tree& tree = c.trees[size_t(stage.firstTree + t)];
        // Each node's test for every lane, then each lane's walk from the root.
        __m256i next[HaarCascade::kMaxNodes];
        for (int k = 0; k < tree.nodes; ++k) {
            const HaarCascade::Node& node = c.nodes[size_t(tree.firstNode + k)];
            const __m256 value = featureValue(c.features[size_t(node.feature)],
                                              offsets[size_t(node.feature)], load, normFactor);
            const __m256i less = _mm256_castps_si256(
                _mm256_cmp_ps(value, _mm256_set1_ps(node.threshold), _CMP_LT_OQ));
            next[k] = _mm256_blendv_epi8(_mm256_set1_epi32(node.right),
                                         _mm256_set1_epi32(node.left), less);
        }
        __m256i at = _mm256_setzero_si256();
        __m256i done = _mm256_setzero_si256();
        for (int depth = 0; depth < tree.nodes; ++depth) {
            __m256i moved = at;
            for (int k = 0; k < tree.nodes; ++k) {
                const __m256i here =
                    _mm256_andnot_si256(done, _mm256_cmpeq_epi32(at, _mm256_set1_epi32(k)));
                moved = _mm256_blendv_epi8(moved, next[k], here);
            }
            done = _mm256_or_si256(
                done, _mm256_cmpgt_epi32(_mm256_set1_epi32(1), moved));  // moved <= 0: a leaf
            at = moved;
            if (_mm256_movemask_epi8(done) == -1) break;
        }
        const __m256 leaf = _mm256_i32gather_ps(&c.leaves[size_t(tree.firstLeaf)],
                                                _mm256_sub_epi32(_mm256_setzero_si256(), at), 4);
        low = _mm256_add_pd(low, _mm256_cvtps_pd(_mm256_castps256_ps128(leaf)));
        high = _mm256_add_pd(high, _mm256_cvtps_pd(_mm256_extractf128_ps(leaf, 1)));
    }
    const __m256d threshold = _mm256_set1_pd(double(stage.threshold));
    return _mm256_movemask_pd(_mm256_cmp_pd(low, threshold, _CMP_NLT_UQ)) |
           (_mm256_movemask_pd(_mm256_cmp_pd(high, threshold, _CMP_NLT_UQ)) << 4);
}

// The eight ints at p[0], p[2], ... p[14].
inline __m256i evenOf16(const int* p) {
    const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i a =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), pick);
    const __m256i b = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8)), pick);
    return _mm256_permute2x128_si256(a, b, 0x20);
}

// HaarEvaluator::setWindow's variance factor of 8 windows and the lanes it accepts.
inline __m256 normFactors(__m256i sum, __m256i squares, double area, int* accepted) {
    const __m128i sumParts[2] = {_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1)};
    const __m128i squareParts[2] = {_mm256_castsi256_si128(squares),
                                    _mm256_extracti128_si256(squares, 1)};
    __m128 factors[2];
    int ok = 0;
    for (int h = 0; h < 2; ++h) {
        const __m256d s = _mm256_cvtepi32_pd(sumParts[h]);
        // The squares' sum is OpenCV's unsigned.
        __m256d q = _mm256_cvtepi32_pd(squareParts[h]);
        const __m256d negative = _mm256_cmp_pd(q, _mm256_setzero_pd(), _CMP_LT_OQ);
        q = _mm256_add_pd(q, _mm256_and_pd(negative, _mm256_set1_pd(4294967296.0)));
        const __m256d nf =
            _mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(area), q), _mm256_mul_pd(s, s));
        const __m256d positive = _mm256_cmp_pd(nf, _mm256_setzero_pd(), _CMP_GT_OQ);
        const __m256d inverse = _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_sqrt_pd(nf));
        __m128 factor = _mm256_cvtpd_ps(inverse);
        factor = _mm_blendv_ps(_mm_set1_ps(1.f), factor, _mm256_cvtpd_ps(positive));
        const __m256d small =
            _mm256_cmp_pd(_mm256_mul_pd(_mm256_set1_pd(area), _mm256_cvtps_pd(factor)),
                          _mm256_set1_pd(1e-1), _CMP_LT_OQ);
        ok |= _mm256_movemask_pd(_mm256_and_pd(positive, small)) << (4 * h);
        factors[h] = factor;
    }
    *accepted = ok;
    return _mm256_set_m128(factors[1], factors[0]);
}

// The scales, as CascadeClassifierImpl::detectMultiScaleNoGrouping chooses them: those whose
// window fits the picture and lies between the sizes, else the one nearest the smallest size.
std::vector<float> cascadeScales(cv::Size original, cv::Size imgsz, double scaleFactor,
                                 cv::Size minSize, cv::Size maxSize) {
    std::vector<float> all, scales;
    for (double factor = 1;; factor *= scaleFactor) {
        const cv::Size window(cvRound(original.width * factor), cvRound(original.height * factor));
        if (window.width > imgsz.width || window.height > imgsz.height) break;
        all.push_back(float(factor));
    }
    for (const float f : all) {
        const cv::Size window(cvRound(original.width * f), cvRound(original.height * f));
        if (window.width > maxSize.width || window.height > maxSize.height) break;
        if (window.width < minSize.width || window.height < minSize.height) continue;
        scales.push_back(f);
    }
    if (!scales.empty() || all.empty()) return scales;
    size_t best = 0;
    double bestDistance = 0;
    for (size_t v = 0; v < all.size(); ++v) {
        const cv::Size window(cvRound(original.width * all[v]), cvRound(original.height * all[v]));
        const double d =
            double((minSize.width - window.width) * (minSize.width - window.width) +
                   (minSize.height - window.height) * (minSize.height - window.height));
        if (v == 0 || bestDistance > d) {
            best = v;
            bestDistance = d;
        }
    }
    scales.push_back(all[best]);
    return scales;
}

// Each feature's rectangles as corner offsets in integral images whose rows are `step` apart.
std::vector<FeatureOffsets> featureOffsets(const HaarCascade& c, int step) {
    std::vector<FeatureOffsets> offsets(c.features.size());
    for (size_t i = 0; i < c.features.size(); ++i) {
        const HaarCascade::Feature& f = c.features[i];
        for (int r = 0; r < 3; ++r) offsets[i].rect[r] = cornersOf(f.r[r], step);
        offsets[i].third = f.weight[2] != 0.0f;
    }
    return offsets;
}

// A row's windows that passed its first stages, queued for the stage they reached. A window
// refused by the first stage skips the next one (CascadeClassifierInvoker).
void queueRow(const std::vector<float>& factors, const std::vector<uint8_t>& accepted,
              const std::vector<uint8_t>& passed, const std::vector<int>& reached, int row, int y,
              int perRow, int ystep, std::vector<std::vector<Window>>& queued) {
    for (int i = 0; i < perRow; ++i) {
        if (!accepted[size_t(i)]) continue;
        if (!(passed[size_t(i)] & 1)) {
            ++i;
            continue;
        }
        const int x = i * ystep;
        if (passed[size_t(i)] & 2)
            queued[size_t(reached[size_t(i)])].push_back({row + x, factors[size_t(i)], x, y});
    }
}

}  // namespace

}  // namespace lmvfaces

extern "C" __attribute__((visibility("default"))) void lmvHaarCandidatesAVX2(
    const lmvfaces::HaarCascade& c, const cv::Mat& grey, double scaleFactor, cv::Size minSize,
    cv::Size maxSize, std::vector<cv::Rect>* found) {
    using namespace lmvfaces;
    found->clear();
    const cv::Size imgsz = grey.size();
    const cv::Size original(c.windowWidth, c.windowHeight);
    if (maxSize.height == 0 || maxSize.width == 0) maxSize = imgsz;
    if (imgsz.height < original.height || imgsz.width < original.width) return;

    const std::vector<float> scales = cascadeScales(original, imgsz, scaleFactor, minSize, maxSize);
    if (scales.empty()) return;

    auto scaledSize = [&](float sc) {
        return cv::Size(cvRound(imgsz.width / sc), cvRound(imgsz.height / sc));
    };
    auto workingSize = [&](cv::Size sz) {
        return cv::Size(std::max(sz.width + 1 - original.width, 0),
                        std::max(sz.height + 1 - original.height, 0));
    };
    // OpenCV's stripes: their count from the first scale, and the rows they cover.
    const int stripes = cvCeil(workingSize(scaledSize(scales[0])).width / 32.);
    if (stripes <= 0) return;

    // Integral images of every scale in buffers of the first's size, padded so that eight
    // windows' loads past a row's end stay inside.
    const cv::Size first = scaledSize(scales[0]);
    const int step = first.width + 1 + 32;
    const size_t cells = size_t(step) * size_t(first.height + 1);
    std::vector<int> sums(cells, 0), squares(cells, 0);
    const std::vector<FeatureOffsets> offsets = featureOffsets(c, step);
    const cv::Rect normRect(1, 1, original.width - 2, original.height - 2);
    const Corners norm = cornersOf(normRect, step);
    const double area = normRect.area();

    // Stages a row's windows go through side by side (most windows fail one of the first
    // few); the further ones take the windows left eight at a time wherever they are.
    const int rowStages = std::min<int>(3, int(c.stages.size()));
    cv::Mat scaled;
    std::vector<float> factors;
    std::vector<uint8_t> accepted, passed;
    std::vector<int> reached;
    // The windows that go on with each stage, and those that passed every one.
    std::vector<std::vector<Window>> queued(c.stages.size() + 1);
    const int* const s = sums.data();
    const int* const q = squares.data();
    for (const float sc : scales) {
        const cv::Size sz = scaledSize(sc);
        scaled.create(sz, CV_8U);
        cv::resize(grey, scaled, scaled.size(), 1. / sc, 1. / sc, cv::INTER_LINEAR_EXACT);
        cv::Mat sumView(sz.height + 1, sz.width + 1, CV_32S, sums.data(), size_t(step) * 4);
        cv::Mat squareView(sz.height + 1, sz.width + 1, CV_32S, squares.data(), size_t(step) * 4);
        cv::integral(scaled, sumView, squareView, CV_32S, CV_32S);
        if (sumView.data != reinterpret_cast<uchar*>(sums.data()) ||
            squareView.data != reinterpret_cast<uchar*>(squares.data()))
            return;  // not where the offsets point (cannot happen: same size and type)

        const int ystep = sc >= 2 ? 1 : 2;
        const cv::Size szw = workingSize(sz);
        const int stripeSize = std::max((szw.height / ystep + stripes - 1) / stripes, 1) * ystep;
        const int rowsEnd = std::min(stripes * stripeSize, szw.height);
        const cv::Size window(cvRound(original.width * sc), cvRound(original.height * sc));
        const int perRow = (szw.width + ystep - 1) / ystep;
        factors.resize(size_t(perRow) + 8);
        accepted.resize(size_t(perRow) + 8);
        passed.resize(size_t(perRow) + 8);
        reached.resize(size_t(perRow) + 8);
        for (int y = 0; y < rowsEnd; y += ystep) {
            const int row = y * step;
            for (int i = 0; i < perRow; i += 8) {
                const int* const at = s + row + i * ystep;
                const int* const atSquares = q + row + i * ystep;
                int ok = 0, pass = 0, through = 0, stage = 1;
                __m256 normFactor;
                // The first stage, then the next ones while enough windows that passed them
                // are left.
                auto stages = [&](const auto& load, const auto& loadSquares) {
                    normFactor =
                        normFactors(rectSum(norm, load), rectSum(norm, loadSquares), area, &ok);
                    pass = stagePasses(c, offsets, 0, load, normFactor);
                    through = ok & pass;
                    for (; stage < rowStages && __builtin_popcount(unsigned(through)) > kFewLeft;
                         ++stage)
                        through &= stagePasses(c, offsets, stage, load, normFactor);
                };
                if (ystep == 1)
                    stages(
                        [at](int o) {
                            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + o));
                        },
                        [atSquares](int o) {
                            return _mm256_loadu_si256(
                                reinterpret_cast<const __m256i*>(atSquares + o));
                        });
                else
                    stages([at](int o) { return evenOf16(at + o); },
                           [atSquares](int o) { return evenOf16(atSquares + o); });
                _mm256_storeu_ps(&factors[size_t(i)], normFactor);
                for (int l = 0; l < 8; ++l) {
                    reached[size_t(i + l)] = stage;
                    accepted[size_t(i + l)] = uint8_t((ok >> l) & 1);
                    passed[size_t(i + l)] =
                        uint8_t(((pass >> l) & 1) | (((through >> l) & 1) << 1));
                }
            }
            queueRow(factors, accepted, passed, reached, row, y, perRow, ystep, queued);
        }
        // The further stages, eight windows at a time.
        for (size_t si = 1; si < c.stages.size(); ++si) {
            std::vector<Window>& alive = queued[si];
            std::vector<Window>& next = queued[si + 1];
            for (size_t i = 0; i < alive.size(); i += 8) {
                const size_t lanes = std::min<size_t>(8, alive.size() - i);
                alignas(32) int where[8];
                alignas(32) float normFactor[8];
                for (size_t l = 0; l < 8; ++l) {
                    const Window& w = alive[i + (l < lanes ? l : 0)];
                    where[l] = w.offset;
                    normFactor[l] = w.normFactor;
                }
                const __m256i base = _mm256_load_si256(reinterpret_cast<const __m256i*>(where));
                const int pass = stagePasses(
                    c, offsets, int(si),
                    [s, base](int o) {
                        return _mm256_i32gather_epi32(
                            s, _mm256_add_epi32(base, _mm256_set1_epi32(o)), 4);
                    },
                    _mm256_load_ps(normFactor));
                for (size_t l = 0; l < lanes; ++l)
                    if ((pass >> l) & 1) next.push_back(alive[i + l]);
            }
            alive.clear();
        }
        // In OpenCV's order: row by row.
        std::vector<Window>& alive = queued.back();
        std::sort(alive.begin(), alive.end(),
                  [](const Window& a, const Window& b) { return a.offset < b.offset; });
        for (const Window& w : alive)
            found->push_back(cv::Rect(cvRound(float(w.x) * sc), cvRound(float(w.y) * sc),
                                      window.width, window.height));
        alive.clear();
    }
}
