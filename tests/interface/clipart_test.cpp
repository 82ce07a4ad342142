/*
 * Checks the clip-art detector from its lookup tables up to the verdict a caller reads from a
 * profile. Most tests turn a generated or loaded picture into a record of 90 descriptors, which
 * isCartoon then scores, writing value, threshold and verdict back into the same record. The order
 * matters: the descriptors must be in place before isCartoon runs, and isCartoon must have run
 * before its results are compared or queried. The gradient descriptors are also compared with an
 * independent calculation over whole planes, while the histogram and model tests call their
 * functions directly.
 */
#include "clipart.h"

#include <gtest/gtest.h>
#include <svm.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "../../tools/clipart/clipart_samples.h"
#include "gradientmaps.h"
#include "lmv_internal.h"

namespace {

// Pairs ReleaseLMVBlock with NewImageParam, so a record is also released when an ASSERT leaves the
// test early.
struct RecordDeleter {
    void operator()(LMIMAGEPARAM* r) const { ReleaseLMVBlock(r); }
};
using Record = std::unique_ptr<LMIMAGEPARAM, RecordDeleter>;

// All 90 descriptors of a picture, as the analysis leaves them, and the verdict.
Record describe(const clipart_samples::Picture& p) {
    Record r(NewImageParam());
    // Both calls write into the same array; the gradient call supplies entries 47 to 88. Rows are
    // tightly packed, hence the stride of 3 * width.
    clipart_samples::colourDescriptors(p, r->cartoonDescriptors);
    calcGradientDescriptors(r.get(), p.bgr.data(), p.height, p.width, 3 * p.width);
    return r;
}

TEST(Clipart, EightClassOrientationTable) {
    std::vector<uint8_t> t(kOrientationTableSize);
    BuildOrientationTable8(t.data());
    // Classes are 45-degree sectors. Exact diagonals go to the sector next to the x axis, so (5,
    // 5) is 0 and (-5, 5) is 3; (5, 0) falls to 7 and a zero gradient to 4. The table has 512
    // entries per gy row, both gradients offset by 255: (5, 3) is read at 258 * 512 + 260 =
    // 132356.
    struct Case {
        int gx, gy, cls;
    } cases[] = {{0, 0, 4},     {-5, -3, 4},     {-3, -5, 5},    {-5, -5, 4},   {-5, 3, 3},
                 {-3, 5, 2},    {-5, 5, 3},      {0, 5, 2},      {5, -3, 7},    {3, -5, 6},
                 {5, -5, 7},    {5, 0, 7},       {3, 5, 1},      {5, 3, 0},     {5, 5, 0},
                 {255, 255, 0}, {-255, -255, 4}, {-255, 255, 3}, {255, -255, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(t[(c.gy + 255) * 512 + c.gx + 255], c.cls) << c.gx << "," << c.gy;
}

TEST(Clipart, GradientDescriptorsOfFlatAndEdgedPictures) {
    clipart_samples::Picture flat;
    flat.width = 40;
    flat.height = 30;
    flat.bgr.assign(40 * 30 * 3, 128);
    Record r = describe(flat);
    // Without gradients every pixel has class 4 and module bucket 1, which is entry 47 + 5 * 4 + 1
    // = 68 and takes the whole share.
    for (int k = 47; k <= 86; ++k) EXPECT_EQ(r->cartoonDescriptors[k], k == 68 ? 1.0 : 0.0) << k;
    EXPECT_EQ(r->cartoonDescriptors[87], 0.0);
    EXPECT_EQ(r->cartoonDescriptors[88], 0.0);

    // Against a plain two-pass mean and sample deviation of the module plane.
    clipart_samples::Picture d = clipart_samples::drawing(7, 120, 90);
    Record e = describe(d);
    std::vector<uint8_t> plane(120 * 90), module(plane.size()), orient(plane.size());
    // The gradients are taken on the largest of the three channels at each pixel.
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = std::max(d.bgr[3 * i], std::max(d.bgr[3 * i + 1], d.bgr[3 * i + 2]));
    std::vector<uint8_t> sq(kSqrtTableSize), ot(kOrientationTableSize);
    BuildSqrtTable(sq.data());
    BuildOrientationTable8(ot.data());
    ASSERT_EQ(CalcModuleAndOrientationOfGradients(module.data(), orient.data(), plane.data(), 120,
                                                  90, 120, sq.data(), ot.data()),
              1);
    double mean = 0, var = 0, share = 0;
    for (uint8_t m : module) mean += m;
    mean /= module.size();
    for (uint8_t m : module) var += (m - mean) * (m - mean);
    // Dividing by n - 1 gives the sample deviation, as the descriptor does.
    var /= module.size() - 1;
    for (int k = 47; k <= 86; ++k) share += e->cartoonDescriptors[k];
    // Each pixel is counted in exactly one of the 40 entries, so the shares add up to 1.
    EXPECT_NEAR(share, 1.0, 1e-12);
    // Tolerances are needed here because this reference sums in double; the one that must match
    // exactly, wholePlaneDescriptors, keeps its running sums in float.
    EXPECT_NEAR(e->cartoonDescriptors[87], mean / 255, 1e-6);
    EXPECT_NEAR(e->cartoonDescriptors[88], std::sqrt(var) / 255, 1e-4);
    // Module buckets 0 and 4 never occur.
    for (int o = 0; o < 8; ++o) {
        EXPECT_EQ(e->cartoonDescriptors[47 + 5 * o], 0.0);
        EXPECT_EQ(e->cartoonDescriptors[47 + 5 * o + 4], 0.0);
    }
    // Too small for gradients: left alone.
    Record tiny(NewImageParam());
    // A marker value: it must survive the call, since a single pixel has no neighbours to form a
    // gradient with.
    tiny->cartoonDescriptors[68] = 0.25;
    const uint8_t px[3] = {1, 2, 3};
    calcGradientDescriptors(tiny.get(), px, 1, 1, 3);
    EXPECT_EQ(tiny->cartoonDescriptors[68], 0.25);
}

// Descriptors 47..88 from whole planes, summed in pixel order.
std::vector<double> wholePlaneDescriptors(const clipart_samples::Picture& p) {
    const size_t n = static_cast<size_t>(p.width) * p.height;
    std::vector<uint8_t> plane(n), module(n), orient(n);
    for (size_t i = 0; i < n; ++i)
        plane[i] = std::max(p.bgr[3 * i], std::max(p.bgr[3 * i + 1], p.bgr[3 * i + 2]));
    std::vector<uint8_t> sq(kSqrtTableSize), ot(kOrientationTableSize);
    BuildSqrtTable(sq.data());
    BuildOrientationTable8(ot.data());
    // EXPECT and not ASSERT, because a gtest ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(CalcModuleAndOrientationOfGradients(module.data(), orient.data(), plane.data(),
                                                  p.width, p.height, p.width, sq.data(), ot.data()),
              1);
    uint64_t counts[40] = {};
    // Kept in float on purpose: rounding after every pixel is part of the result, so double sums
    // or another pixel order would break the exact comparison.
    float sum = 0.0f, m2 = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const int m = module[i];
        // Five buckets per class, shifted by one: modules 0 to 31 go to bucket 1, 32 to 95 to
        // bucket 2, 96 to 159 to bucket 3. Class 4 with module 40 is counted at 5 * 4 + 1 + 1 =
        // 22, which is descriptor 69.
        ++counts[5 * orient[i] + 1 + static_cast<int>(std::lround(m / 255.0f * 4.0f))];
        sum += static_cast<float>(m);
        if (i > 0) {
            // Running update of the squared deviations; sum must already include m. For modules 10
            // and 20, d = 2 * 20 - 30 = 10 and m2 grows by 100 / (2 * 1) = 50, the sample variance
            // of the pair. The first pixel is skipped because its divisor would be 0.
            const float d = static_cast<float>(static_cast<int64_t>(i + 1) * m) - sum;
            m2 = static_cast<float>(double(m2) +
                                    double(d) * double(d) / (double(i + 1) * double(i)));
        }
    }
    std::vector<double> out;
    for (uint64_t c : counts) out.push_back(static_cast<double>(c) / double(n));
    out.push_back(double(sum) / (double(n) * 255.0));
    out.push_back(std::sqrt(double(m2) / (double(n) - 1.0)) / 255.0);
    return out;
}

TEST(Clipart, GradientDescriptorsInStripsMatchTheWholePlanes) {
    // Heights around the strips' cut (64 rows) and a strip of a single row.
    for (const auto& [w, h] :
         {std::pair{37, 2}, std::pair{120, 63}, std::pair{120, 64}, std::pair{2, 65},
          std::pair{61, 66}, std::pair{120, 129}, std::pair{45, 200}}) {
        clipart_samples::Picture d = clipart_samples::drawing(3, w, h);
        Record r = describe(d);
        const std::vector<double> want = wholePlaneDescriptors(d);
        // Compared without tolerance, so the strips have to carry the float sums on in pixel order
        // and see the neighbouring rows across each cut. want holds the 40 shares first, then mean
        // and deviation at 40 and 41.
        for (int k = 47; k <= 88; ++k)
            EXPECT_EQ(r->cartoonDescriptors[k], want[k - 47]) << w << "x" << h << ", " << k;
    }
}

TEST(Clipart, HistogramMode) {
    // Builds flat peaks seven levels wide, so a level has to lie between 3 and 252 to stay inside
    // the histogram.
    auto peaks = [](std::initializer_list<std::pair<int, int>> list) {
        std::vector<uint64_t> h(256, 0);
        for (auto [level, count] : list)
            for (int d = -3; d <= 3; ++d) h[level + d] += count;
        return h;
    };
    struct Case {
        std::vector<uint64_t> h;
        int dark;
        double confidence;
    } cases[] = {
        {peaks({{100, 50}}), 1, 1.0},
        {peaks({{220, 50}}), 0, 1.0},
        {peaks({{40, 50}, {120, 20}}), 1, 0.5},
        {peaks({{200, 50}, {240, 20}}), 0, 0.5},
        {peaks({{60, 10}, {210, 80}}), 0, 1.0},             // the higher later peak drops the first
        {peaks({{30, 50}, {100, 20}, {220, 80}}), 0, 0.5},  // bright main is the full mode
        {peaks({{60, 80}, {210, 10}}), 1, 0.5},
        {std::vector<uint64_t>(256, 0), 1, 1.0},  // no peak at all: index 0 counts as dark
    };
    for (const Case& c : cases) {
        // Starting at -1, a value no case expects, shows that both outputs are really written.
        int dark = -1;
        double confidence = -1;
        EXPECT_TRUE(getHistogramMode(c.h.data(), &dark, &confidence));
        EXPECT_EQ(dark, c.dark);
        EXPECT_EQ(confidence, c.confidence);
    }

    std::vector<double> ones(256, 1.0);
    EXPECT_FALSE(is_full_mode(ones.data(), 100, 50));  // equal masses
    ones[100] = 3.0;
    EXPECT_FALSE(is_full_mode(ones.data(), 100, 50));  // more mass, but narrow: 19 / 63
    // Raises positions 93 to 106, fourteen in all, which supply 42 of the 45 below.
    for (int d = -7; d < 7; ++d) ones[100 + d] = 3.0;
    EXPECT_TRUE(is_full_mode(ones.data(), 100, 50));  // 45 / 63
    EXPECT_FALSE(is_full_mode(ones.data(), 50, 100));
    // The window is centred: width 15 covers 43 to 57 here, and at position 0 only 0 to 7 remain,
    // which gives 8.
    EXPECT_EQ(integrateHist(ones.data(), 50, 15), 15.0);
    EXPECT_EQ(integrateHist(ones.data(), 0, 15), 8.0);  // positions below 0 skipped
    EXPECT_EQ(integrateHist(ones.data(), 100, 1), 3.0);
    // The window 293 to 307 lies wholly past the last level, so nothing is added.
    EXPECT_EQ(integrateHist(ones.data(), 300, 15), 0.0);
}

TEST(Clipart, ModelRecordBuildsALibsvmModel) {
    svm_model* m = create_model(gCDModel);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->param.svm_type, C_SVC);
    EXPECT_EQ(m->param.kernel_type, RBF);
    EXPECT_EQ(m->param.gamma, 0.5);
    EXPECT_EQ(m->nr_class, 2);
    EXPECT_EQ(m->l, gCDModel->l);
    EXPECT_EQ(m->label[0], 1);
    EXPECT_EQ(m->label[1], -1);
    EXPECT_EQ(m->nSV[0] + m->nSV[1], m->l);
    // The constant is a float widened to double; the same digits as a double literal would not
    // compare equal.
    EXPECT_EQ(m->rho[0], static_cast<double>(-0.2362229973077774f));
    EXPECT_EQ(m->sv_indices, nullptr);
    // With free_sv set, libsvm frees the nodes through SV[0] alone, so they all have to sit in one
    // allocation.
    EXPECT_EQ(m->free_sv, 1);
    // One block of nodes, 59 features and a terminator per support vector.
    EXPECT_EQ(m->SV[1], m->SV[0] + 60);
    // libsvm expects ascending indices and stops at -1. The 59 features are a selection, so node
    // 58 carries index 90.
    EXPECT_EQ(m->SV[0][0].index, 1);
    EXPECT_EQ(m->SV[0][58].index, 90);
    EXPECT_EQ(m->SV[0][59].index, -1);
    for (int i = 0; i < m->l; ++i) ASSERT_LE(std::fabs(m->sv_coef[0][i]), 2.0);
    // Frees the model and also sets the pointer to null.
    svm_free_and_destroy_model(&m);
    EXPECT_EQ(m, nullptr);

    // A record whose class counts do not add up is refused.
    std::vector<char> copy(sizeof(cd_model) + sizeof(cd_model_row));
    std::memcpy(copy.data(), gCDModel, copy.size());
    auto* bad = reinterpret_cast<cd_model*>(copy.data());
    bad->l = 1;
    bad->positiveCount = 1;
    bad->negativeCount = 1;
    EXPECT_EQ(create_model(bad), nullptr);
    // Restores the sum to 1 + 0 = l, so the next refusal can only come from the feature number.
    bad->negativeCount = 0;
    // One past the 90 descriptors.
    bad->features[3] = 91;
    EXPECT_EQ(create_model(bad), nullptr);
    // Back in range, the same record is accepted, which ties both refusals to the fields changed.
    bad->features[3] = 5;
    svm_model* one = create_model(bad);
    ASSERT_NE(one, nullptr);
    svm_free_and_destroy_model(&one);
}

TEST(Clipart, SensitivityShiftsTheThreshold) {
    Record r = describe(clipart_samples::drawing(31, 100, 100));
    isCartoon(r.get(), 0);
    EXPECT_EQ(r->cartoonThreshold, static_cast<double>(-0.2362229973077774f));
    EXPECT_EQ(r->clipartDetected, r->cartoonValue > r->cartoonThreshold ? 1 : 0);
    // Kept because every isCartoon call writes the record's value again; sensitivity may move the
    // threshold but not the score.
    const double value = r->cartoonValue;
    isCartoon(r.get(), 100);
    EXPECT_NEAR(r->cartoonThreshold, 6.0, 1e-6);
    EXPECT_EQ(r->clipartDetected, 0);  // kernel sums stay far below 6
    EXPECT_NEAR(r->cartoonValue, value, 1e-9);
    isCartoon(r.get(), -100);
    EXPECT_NEAR(r->cartoonThreshold, -8.0, 1e-6);
    EXPECT_EQ(r->clipartDetected, 1);
    isCartoon(r.get(), 50);
    // The threshold moves linearly from its base towards 6 for positive sensitivity: at 50 it is
    // halfway, about -0.236 + 3.118 = 2.882. Negative values head for -8 instead.
    EXPECT_NEAR(r->cartoonThreshold, -0.2362229973077774 + (6 + 0.2362229973077774) / 2, 1e-6);
    EXPECT_EQ(isCartoon(nullptr, 0), 0);
    EXPECT_EQ(getCdDescriptor(r.get(), 68), r->cartoonDescriptors[68]);
    // Valid indices are 0 to 89; an index past the end and a null record both read as 0.
    EXPECT_EQ(getCdDescriptor(r.get(), 90), 0.0);
    EXPECT_EQ(getCdDescriptor(nullptr, 1), 0.0);
}

TEST(Clipart, DrawingsAreClipArtAndPhotographsAreNot) {
    // Seeds and sizes the model was not trained on.
    for (uint32_t seed = 70000; seed < 70020; ++seed) {
        // The sizes vary with the seed: 70000 gives 150 + 63 by 130 + 65, so 213 x 195 pixels.
        Record drawing = describe(clipart_samples::drawing(seed, 150 + seed % 97, 130 + seed % 71));
        EXPECT_EQ(isCartoon(drawing.get(), 0), 1) << "drawing " << seed;
        Record photo =
            describe(clipart_samples::photograph(seed, 150 + seed % 97, 130 + seed % 71));
        EXPECT_EQ(isCartoon(photo.get(), 0), 0) << "photograph " << seed;
        EXPECT_EQ(photo->clipartDetected, 0);
    }
}

TEST(Clipart, RealPhotographsAreNotClipArt) {
    // Photographs of opencv-doc that the model was not trained on.
    const char* const photos[] = {"/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
                                  "/usr/share/doc/opencv-doc/examples/data/squirrel_cls.jpg",
                                  "/usr/share/doc/opencv-doc/opencv4/html/imgs.jpg"};
    for (const char* path : photos) {
        // IMREAD_COLOR delivers 8-bit BGR, the channel order Picture holds. A file that cannot be
        // read gives an empty Mat, not an exception.
        cv::Mat m = cv::imread(path, cv::IMREAD_COLOR);
        if (m.empty()) {
            // Fails the test yet goes on, so the remaining photographs are still checked.
            ADD_FAILURE() << "no photograph at " << path << " (opencv-doc, tools/setup.sh)";
            continue;
        }
        clipart_samples::Picture p;
        p.width = m.cols;
        p.height = m.rows;
        p.bgr.resize(static_cast<size_t>(m.cols) * m.rows * 3);
        // Copied row by row because a Mat may pad its rows, while describe assumes packed ones.
        for (int y = 0; y < m.rows; ++y)
            std::memcpy(&p.bgr[static_cast<size_t>(y) * m.cols * 3], m.ptr(y), m.cols * 3);
        Record r = describe(p);
        EXPECT_EQ(isCartoon(r.get(), 0), 0) << path;
    }
}

TEST(Clipart, ProfileQueryCopiesTheDescriptors) {
    float d[90];
    int count = -1, clip = -1, filled = -1;
    float s1 = 0, s2 = 0;
    LMV_GetCartoonDetectionDescriptors(nullptr, d, &count, &s1, &s2, &clip, &filled);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(filled, 0);
    LMVPROFILE profile = {};
    // A profile without a record answers like a null profile: no descriptors.
    LMV_GetCartoonDetectionDescriptors(&profile, d, &count, &s1, &s2, &clip, &filled);
    EXPECT_EQ(count, 0);

    Record r = describe(clipart_samples::drawing(5, 80, 60));
    isCartoon(r.get(), 0);
    // Only lent: r still owns the record and frees it at the end of the test.
    profile.imageParams = r.get();
    // Without a buffer the count is still reported but filled stays 0, so a caller can ask for the
    // size first.
    LMV_GetCartoonDetectionDescriptors(&profile, nullptr, &count, &s1, &s2, &clip, &filled);
    EXPECT_EQ(count, 90);
    EXPECT_EQ(filled, 0);
    LMV_GetCartoonDetectionDescriptors(&profile, d, &count, &s1, &s2, &clip, &filled);
    EXPECT_EQ(filled, 1);
    // The query returns floats, so the stored doubles are narrowed the same way before comparing.
    for (int i = 0; i < 90; ++i) EXPECT_EQ(d[i], static_cast<float>(r->cartoonDescriptors[i]));
    EXPECT_EQ(s1, static_cast<float>(r->cartoonThreshold));
    EXPECT_EQ(s2, static_cast<float>(r->cartoonValue));
    EXPECT_EQ(clip, r->clipartDetected);
    // Every output but the buffer is optional; this call passes if it returns.
    LMV_GetCartoonDetectionDescriptors(&profile, d, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(Clipart, FaceCropCheckNeedsAClipArtVerdictAndAFace) {
    Record r(NewImageParam());
    clipart_samples::Picture p = clipart_samples::drawing(9, 64, 64);
    // Three channel pointers into one interleaved buffer, red first, each stepping 3 bytes per
    // pixel and 192 per row. The view borrows p's pixels, so p must outlive it.
    LumoraImageTransfer v = {0, 64, 64, 192, 3, p.bgr.data() + 2, p.bgr.data() + 1, p.bgr.data()};
    // A verdict set by hand instead of by isCartoon, so any rescoring would show as a changed
    // value.
    r->cartoonValue = 1.0;
    r->cartoonThreshold = -0.2;
    r->clipartDetected = 1;
    detectCartoonInFaceCrop(r.get(), &v, 1);  // no faces
    EXPECT_EQ(r->clipartDetected, 1);
    EXPECT_EQ(r->cartoonValue, 1.0);
    r->faceCount = 1;
    detectCartoonInFaceCrop(r.get(), &v, 1);  // a count without a list: nothing to check
    EXPECT_EQ(r->cartoonValue, 1.0);
    // Null arguments have to be tolerated; there is no result to compare, only the return.
    detectCartoonInFaceCrop(nullptr, &v, 1);
    detectCartoonInFaceCrop(r.get(), nullptr, 1);
}

}  // namespace
