/*
 * Tests shine removal from its arithmetic up to whole pictures: the tone spline, kernel sizes,
 * percentile and masks come first, then the grading of a before and after pair, then the full
 * stage on painted faces and on a photograph. The picture tests paint a bright blob on skin, fill
 * a profile with the face's region and small skin mask, and run the stage on a pixel buffer. The
 * stage works in place, so a clone of the input has to be kept for the comparison. Several tests
 * also require that something did change, since a stage that does nothing would pass the checks
 * for untouched pixels.
 */
#include "shine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "lmvretouch.h"
#include "photo_fixture.h"
#include "retouch_precalc.h"
#include "retouch_stages.h"
#include "retouch_support.h"
#include "shine_eval.h"

namespace {

// A textured skin-coloured face on a dark background with a white shine blob on the forehead:
// 500 x 600 pixels, the face's half sizes 150 x 200, all scaled up by `factor`.
struct ShinyFace {
    int width, height;
    cv::Mat picture;
    // Landmarks are fractions of the picture's size, three floats a point, so enlarging the
    // picture leaves them valid.
    std::vector<float> lm;
    FakeSkinSeg engine;
    RetouchPrecalc profile;
    cv::Rect blob;

    // The face is painted at 500 x 600 whatever the factor and enlarged at the end, which keeps
    // blob, texture and landmarks in proportion.
    explicit ShinyFace(int factor = 1) : width(500), height(600) {
        const int w = width, h = height;
        picture = cv::Mat(h, w, CV_8UC3, cv::Scalar(30, 35, 40));
        const cv::Point centre(w / 2, h / 2);
        const cv::Size axes(int(0.3 * w), h / 3);
        cv::ellipse(picture, centre, axes, 0, 0, 360, cv::Scalar(205, 160, 135), cv::FILLED);
        // The noise is signed and is added in 16 bits, because 8 bits would cut off its negative
        // half and brighten the skin; the conversion back saturates.
        cv::Mat noise(h, w, CV_16SC3);
        // The fixed seed gives the same texture in each run, and the same pixels for each face of
        // a row.
        cv::RNG rng(7);
        rng.fill(noise, cv::RNG::NORMAL, 0, 3);
        cv::Mat textured;
        picture.convertTo(textured, CV_16SC3);
        textured += noise;
        textured.convertTo(picture, CV_8UC3);
        // At 500 x 600 this is x 240, y 300 - 132 = 168, 20 wide and 18 high, so the spot's centre
        // is (250, 177).
        blob = cv::Rect(w / 2 - w / 48, h / 2 - int(0.22 * h), w / 24, h / 32);
        {
            cv::Mat spot = cv::Mat::zeros(h, w, CV_8UC1);
            cv::ellipse(spot, (blob.tl() + blob.br()) / 2, blob.size() / 2, 0, 0, 360,
                        cv::Scalar(255), cv::FILLED);
            cv::GaussianBlur(spot, spot, cv::Size(0, 0), w / 100.0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const float a = spot.at<uint8_t>(y, x) / 255.0f;
                    cv::Vec3b& p = picture.at<cv::Vec3b>(y, x);
                    // The byte moves the fraction a of the way to 240: a = 1 gives 240 and a = 0
                    // keeps it. The result lies between the old byte and 240, so the cast cannot
                    // wrap.
                    for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] + a * (240 - p[c]));
                }
        }
        lm = syntheticFace(0.5f, 0.5f, 0.3f, 1.0f / 3);
        if (factor > 1) {
            cv::resize(picture, picture, cv::Size(), factor, factor, cv::INTER_CUBIC);
            width *= factor;
            height *= factor;
            // The blob is scaled with the picture, as the tests measure brightness inside it.
            blob = cv::Rect(blob.tl() * factor, blob.size() * factor);
        }
    }
    // Call this after the picture is final and before the stage, which takes the face region and
    // skin mask from the profile. Picture size and buffer size are the same here.
    void calc() {
        profile.calc(width, height, 1, lm.data(), nullptr, nullptr, &engine, picture.data, width,
                     height, int(picture.step[0]), 0, 0, 0);
    }
};

// Mean luma and chroma (Cr, Cb) over a rectangle, by the usual red-first weights.
cv::Vec3d yccMean(const cv::Mat& rgb, const cv::Rect& r) {
    cv::Mat ycc;
    cv::cvtColor(rgb(r), ycc, cv::COLOR_RGB2YCrCb);
    const cv::Scalar m = cv::mean(ycc);
    return {m[0], m[1], m[2]};
}

// Skin of uniform colour with a square patch of another colour; images given in YCrCb
// levels, stored as the engine stores them (the conversions read them blue first).
cv::Mat yccImage(cv::Vec3b skin, cv::Vec3b patch, const cv::Rect& where, int gradient = 0) {
    cv::Mat ycc(100, 100, CV_8UC3, cv::Scalar(skin[0], skin[1], skin[2]));
    for (int y = where.y; y < where.br().y; ++y)
        for (int x = where.x; x < where.br().x; ++x) {
            cv::Vec3b p = patch;
            // The ramp uses integer division: gradient 20 over 30 columns adds 20 * 29 / 30 = 19
            // in the last column, so luma 190 rises to 209.
            p[0] = cv::saturate_cast<uint8_t>(patch[0] + gradient * (x - where.x) / where.width);
            ycc.at<cv::Vec3b>(y, x) = p;
        }
    cv::Mat out;
    cv::cvtColor(ycc, out, cv::COLOR_YCrCb2BGR);
    return out;
}

}  // namespace

TEST(Shine, SplineToneTable) {
    // The outputs come first and the inputs second: input 230 gives 200 and input 255 gives 225,
    // while levels up to 150 stay nearly as they are.
    const HermiteSpline spline({0, 100, 150, 200, 225}, {0, 100, 150, 230, 255});
    const std::vector<double> v = spline.evaluate(shineLevels());
    ASSERT_EQ(v.size(), 256u);
    const int expected[][2] = {{0, 0},     {50, 50},   {100, 100}, {125, 126}, {150, 150},
                               {175, 166}, {200, 181}, {230, 200}, {240, 208}, {255, 225}};
    // Values are clamped to 0..255 and then truncated, not rounded, so a result a hair under a
    // whole number would come out one lower.
    for (const auto& e : expected) EXPECT_EQ(int(std::min(255.0, std::max(0.0, v[e[0]]))), e[1]);
    // Outside the knots the end values are held instead of extrapolated: -5 gives the output at 0,
    // and 300 the output at 255.
    EXPECT_DOUBLE_EQ(spline(-5), 0);
    EXPECT_DOUBLE_EQ(spline(300), 225);
    // One list is shorter and one longer than the two inputs it is paired with, so both kinds of
    // mismatch must throw.
    for (auto bad : {std::vector<double>{1}, std::vector<double>{1, 2, 3}}) {
        try {
            HermiteSpline(bad, {0, 1});
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid input sizes for spline");
        }
    }
}

TEST(Shine, KernelSizesFollowTheBoxHeight) {
    // The rows fit a base size times height / 2600, truncated and raised to the next odd number
    // when even. For base 121, height 1300 gives 60.5, then 60, then 61, and height 5200 gives
    // 242, then 243.
    struct Case {
        int height, k15, k15c, k11, k251, k121;
    } cases[] = {{1300, 7, 7, 5, 125, 61},
                 {2600, 15, 15, 11, 251, 121},
                 {5200, 31, 31, 23, 251, 243},
                 {52000, 301, 251, 221, 251, 2421},
                 {10, 1, 1, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // k15c and k251 stop at 251 however tall the box is, while k15, k11 and k121 go on
        // growing. For a tiny box the truncated size is 0, which becomes 1, a kernel that changes
        // nothing.
        const ShineSizes s = shineSizes(c.height);
        EXPECT_EQ(s.k15, c.k15);
        EXPECT_EQ(s.k15c, c.k15c);
        EXPECT_EQ(s.k11, c.k11);
        EXPECT_EQ(s.k251, c.k251);
        EXPECT_EQ(s.k121, c.k121);
    }
}

TEST(Shine, PercentileAndMaskedMean) {
    // The values are 0 to 9 shuffled, so once sorted each equals its index. The middle falls
    // between 4 and 5, and the lower one is returned, not their average.
    cv::Mat values = (cv::Mat_<uint8_t>(1, 10) << 9, 3, 0, 7, 1, 8, 2, 6, 4, 5);
    EXPECT_EQ(percentile(values, 50), 4);
    EXPECT_EQ(percentile(values, 100), 9);
    EXPECT_EQ(percentile(values, 0), 0);
    // Index 3 held 7 before the first call. A caller that still needs the pixel order must pass a
    // copy.
    EXPECT_EQ(values.at<uint8_t>(0, 3), 3);  // sorted in place
    const cv::Mat masked = (cv::Mat_<uint8_t>(1, 4) << 0, 0, 100, 200);
    // Pixels at or below the limit are left out of the sum and of the count: (100 + 200) / 2 =
    // 150, where counting the zeros would give 75.
    EXPECT_DOUBLE_EQ(meanMasked(masked, 0.5), 150);
}

TEST(Shine, MasksCutFeaturesAndTheOutsideOfTheOval) {
    // Region 400 x 400 holding the whole synthetic face; brows of the shine lists drawn as a
    // band above the eyes.
    std::vector<float> lm = syntheticFace(0.5f, 0.5f, 0.4f, 0.45f);
    // The points are laid round an ellipse in the order of this list, so the list must follow the
    // outline for the polygon not to cross itself.
    const int brows[] = {70, 63, 105, 66, 107, 55, 65, 52, 53, 46};
    for (int i = 0; i < 10; ++i) {
        const float a = 6.2831853f * float(i) / 10;
        // In the 400-pixel region the band is centred on (144, 128) with half sizes 24 x 8, which
        // is the brow point probed below.
        lm[size_t(3 * brows[i])] = 0.36f + 0.06f * std::cos(a);
        lm[size_t(3 * brows[i] + 1)] = 0.32f + 0.02f * std::sin(a);
    }
    // The mask function takes landmarks in the region's pixels, not as fractions, so they are
    // scaled here.
    std::vector<std::vector<float>> pts(478);
    for (int i = 0; i < 478; ++i)
        pts[size_t(i)] = {lm[size_t(3 * i)] * 400, lm[size_t(3 * i + 1)] * 400, 0};
    // Both masks start full and the function clears parts of them. The clone matters, as a plain
    // copy of the Mat would share its pixels with the first mask.
    cv::Mat cut(400, 400, CV_8UC1, cv::Scalar(255)), oval = cut.clone();
    createShineMasks(pts, cut, oval);
    const cv::Point brow(144, 128), rightEye(144, 164), cheek(280, 260), corner(5, 5);
    // The first mask loses brows and eyes but keeps the area outside the face; the second loses
    // eyes and the outside but keeps the brows.
    EXPECT_EQ(cut.at<uint8_t>(brow), 0);
    EXPECT_EQ(oval.at<uint8_t>(brow), 255);
    EXPECT_EQ(cut.at<uint8_t>(rightEye), 0);
    EXPECT_EQ(oval.at<uint8_t>(rightEye), 0);
    EXPECT_EQ(cut.at<uint8_t>(cheek), 255);
    EXPECT_EQ(oval.at<uint8_t>(cheek), 255);
    EXPECT_EQ(cut.at<uint8_t>(corner), 255);
    EXPECT_EQ(oval.at<uint8_t>(corner), 0);
}

TEST(ShineEval, SkippedWithoutChangeOrChromaGap) {
    const cv::Rect patch(35, 35, 30, 30);
    const cv::Mat before = yccImage({150, 150, 110}, {200, 140, 110}, patch);
    const cv::Mat after = yccImage({150, 150, 110}, {180, 150, 110}, patch);
    const cv::Mat skin(100, 100, CV_8UC1, cv::Scalar(255));
    cv::Mat changed = cv::Mat::zeros(100, 100, CV_8UC1);
    auto grade = [&](const cv::Mat& b, const cv::Mat& a, const cv::Mat& c) {
        return shine_eval::post_process(b, a, skin, c, 0.4, 0.01, 0.4, 0.4, 0.5, 0.25, 0.2, 0.0,
                                        11);
    };
    // An empty mask, an all-zero mask and one filled with 127 must count as no change alike, so a
    // middling mask value does not mark a pixel as changed.
    for (const cv::Mat& c : {cv::Mat(), changed, cv::Mat(changed + 127)}) {
        const shine_eval::EvalResult r = grade(before, after, c);
        EXPECT_EQ(r.grade, "skipped");
        EXPECT_EQ(r.weight, 1.0);
        // A skipped grade hands back the corrected picture as it is, with full weight.
        EXPECT_EQ(cv::norm(r.image, after, cv::NORM_INF), 0);
    }
    // The changed patch had the chroma of the untouched skin already.
    changed(patch).setTo(255);
    // With Cr 150 and Cb 110 before, as in the skin, there is no chroma gap whose recovery could
    // be measured.
    const cv::Mat flat = yccImage({150, 150, 110}, {200, 150, 110}, patch);
    EXPECT_EQ(grade(flat, after, changed).grade, "skipped");
}

TEST(ShineEval, GradesByDropRecoveryAndSpread) {
    // Skin luma 150, chroma (150, 110); a 30 x 30 patch (9 % of the skin) of luma 190 to 210
    // and Cr 140 before.
    const cv::Rect patch(35, 35, 30, 30);
    const cv::Mat skin(100, 100, CV_8UC1, cv::Scalar(255));
    cv::Mat changed = cv::Mat::zeros(100, 100, CV_8UC1);
    changed(patch).setTo(255);
    const cv::Mat before = yccImage({150, 150, 110}, {190, 140, 110}, patch, 20);
    // The drop is taken off base luma 190, so 22 gives 168. The Cr gap before is 150 - 140 = 10;
    // crAfter 150 closes it and 145 closes half. The weight is the share of the corrected picture
    // that is kept.
    struct Case {
        const char* name;
        int drop;
        uint8_t crAfter;
        int gradient;
        const char* grade;
        double weight;
    } cases[] = {
        {"chroma back, small drop", 10, 150, 20, "good", 1.0},
        {"half way, moderate drop", 22, 145, 20, "P1", 0.5},
        {"half way, flat luma", 22, 145, 0, "P12", 0.25},
        {"strong drop", 30, 145, 20, "P2", 0.2},
        {"very strong drop", 35, 145, 20, "P3", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flat case needs a flat picture before as well, so that the luma falls by the same
        // amount across the patch and its spread is zero both times.
        const cv::Mat b = c.gradient ? before : yccImage({150, 150, 110}, {190, 140, 110}, patch);
        const cv::Mat after =
            yccImage({150, 150, 110}, {uint8_t(190 - c.drop), c.crAfter, 110}, patch, c.gradient);
        const shine_eval::EvalResult r = shine_eval::post_process(
            b, after, skin, changed, 0.4, 0.01, 0.4, 0.4, 0.5, 0.25, 0.2, 0.0, 11);
        EXPECT_EQ(r.grade, c.grade);
        EXPECT_EQ(r.weight, c.weight);
        cv::Mat expected;
        // The expected result is after * weight + before * (1 - weight); with P12 a quarter of the
        // correction remains.
        cv::addWeighted(after, c.weight, b, 1 - c.weight, 0, expected);
        // The skin box is the whole image: feathering leaves only the border band softer.
        EXPECT_LE(cv::norm(r.image(cv::Rect(20, 20, 60, 60)), expected(cv::Rect(20, 20, 60, 60)),
                           cv::NORM_INF),
                  1);
        // At weight 0 the input must come back exactly, border band included, so this check covers
        // the whole image without tolerance.
        if (c.weight == 0.0) {
            EXPECT_EQ(cv::norm(r.image, b, cv::NORM_INF), 0);
        }
    }
}

TEST(ShineEval, SmallCentralSpotGetsTheFullCorrection) {
    // A 6 x 6 patch in the middle of the skin (0.36 % of the box): accepted as a spot.
    const cv::Rect patch(200, 200, 6, 6);
    cv::Mat ycc(400, 400, CV_8UC3, cv::Scalar(150, 150, 110));
    cv::Mat yccAfter = ycc.clone();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            // Luma rises by 4 a column, from 190 to 210, and falls by 22 after the correction
            // while half of the Cr gap closes: the numbers of the P1 case above.
            ycc.at<cv::Vec3b>(200 + y, 200 + x) = {uint8_t(190 + 4 * x), 140, 110};
            yccAfter.at<cv::Vec3b>(200 + y, 200 + x) = {uint8_t(168 + 4 * x), 145, 110};
        }
    cv::Mat before, after;
    cv::cvtColor(ycc, before, cv::COLOR_YCrCb2BGR);
    cv::cvtColor(yccAfter, after, cv::COLOR_YCrCb2BGR);
    cv::Mat changed = cv::Mat::zeros(400, 400, CV_8UC1);
    changed(patch).setTo(255);
    const shine_eval::EvalResult r =
        shine_eval::post_process(before, after, cv::Mat(400, 400, CV_8UC1, cv::Scalar(255)),
                                 changed, 0.4, 0.01, 0.4, 0.4, 0.5, 0.25, 0.2, 0.0, 11);
    EXPECT_EQ(r.grade, "P1");
    cv::Mat half;
    cv::addWeighted(after, 0.5, before, 0.5, 0, half);
    // The grade is P1, but a plain half blend would give a ratio of 1 here. Staying under 0.6
    // shows that the spot keeps more of the correction than the weight alone would leave.
    EXPECT_LT(cv::norm(r.image(patch), after(patch), cv::NORM_L1),
              0.6 * cv::norm(half(patch), after(patch), cv::NORM_L1));
    EXPECT_EQ(
        cv::norm(r.image(cv::Rect(0, 0, 100, 100)), before(cv::Rect(0, 0, 100, 100)), cv::NORM_INF),
        0);
}

TEST(ShineRemoval, ShinyForeheadLosesItsHighlight) {
    ShinyFace face;
    face.calc();
    const cv::Mat before = face.picture.clone();
    // The stage prints a line when a face has no skin mask, so empty output shows that the mask
    // was found.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(doShineRemoval(face.picture.data, face.width, face.height,
                               int(face.picture.step[0]), 0, 0, 0, &face.profile, 100, 2000,
                               nullptr, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Plain skin well below the blob, beyond its blurred edge; it serves as the reference for luma
    // and chroma.
    const cv::Rect skinPatch(230, 260, 40, 20);
    const cv::Vec3d skin = yccMean(before, skinPatch);
    // The middle half of the blob, 10 x 9 pixels from (245, 172), stays clear of the soft edge,
    // where little highlight was painted.
    const cv::Rect core(face.blob.x + face.blob.width / 4, face.blob.y + face.blob.height / 4,
                        face.blob.width / 2, face.blob.height / 2);
    const cv::Vec3d was = yccMean(before, core), now = yccMean(face.picture, core);
    // More than half of the brightness above the skin has to go; the absolute level does not
    // matter.
    EXPECT_LT(now[0] - skin[0], 0.5 * (was[0] - skin[0])) << was[0] << " " << now[0];
    auto chromaGap = [&](const cv::Vec3d& v) { return std::hypot(v[1] - skin[1], v[2] - skin[2]); };
    EXPECT_LT(chromaGap(now), chromaGap(was));
    // Background (dark, not skin) farther than 20 pixels from the skin keeps its bytes, as
    // does all outside the face region.
    cv::Mat dark;
    cv::inRange(before, cv::Scalar(0, 0, 0), cv::Scalar(100, 255, 255), dark);
    // A pixel survives the 41 x 41 erosion only if its neighbourhood up to 20 pixels each way is
    // dark, which gives the margin. The picture's border does not erode the mask.
    cv::erode(dark, dark, cv::Mat::ones(41, 41, CV_8UC1));
    cv::Mat moved;
    // Comparing byte by byte gives 255 for a difference. Turning that into grey loses none: blue
    // alone still gives about 29.
    cv::compare(before.reshape(1), face.picture.reshape(1), moved, cv::CMP_NE);
    moved = moved.reshape(3);
    cv::Mat movedAny;
    cv::cvtColor(moved, movedAny, cv::COLOR_RGB2GRAY);
    EXPECT_EQ(cv::countNonZero(movedAny & dark), 0);
    EXPECT_GT(cv::countNonZero(movedAny), 0);
}

namespace {

// Faces of half sizes 150 x 200 side by side, 500 pixels apart, each with its shine blob.
struct ShinyRow {
    int width, height = 600;
    cv::Mat picture;
    std::vector<float> landmarks;
    FakeSkinSeg engine;
    RetouchPrecalc profile;

    // The faces share their pixels and differ in position only. With three faces the centres lie
    // at 250/1500, 750/1500 and 1250/1500 and the half width is 150/1500.
    explicit ShinyRow(int faces) : width(500 * faces) {
        picture = cv::Mat(height, width, CV_8UC3);
        for (int i = 0; i < faces; ++i) {
            ShinyFace face;
            face.picture.copyTo(picture(cv::Rect(500 * i, 0, 500, 600)));
            const std::vector<float> lm =
                syntheticFace((250.0f + 500 * i) / width, 0.5f, 150.0f / width, 1.0f / 3);
            landmarks.insert(landmarks.end(), lm.begin(), lm.end());
        }
        // The profile is filled in the constructor, so run() can follow at once. The tests pass
        // clones to run() and keep the picture as reference.
        profile.calc(width, height, faces, landmarks.data(), nullptr, nullptr, &engine,
                     picture.data, width, height, int(picture.step[0]), 0, 0, 0);
    }
    bool run(cv::Mat& image, int strength) {
        return doShineRemoval(image.data, image.cols, image.rows, int(image.step[0]), 0, 0, 0,
                              &profile, strength, 2000, nullptr, nullptr);
    }
};

cv::Rect column(int i) {
    return cv::Rect(500 * i, 0, 500, 600);
}

}  // namespace

TEST(ShineRemoval, StrengthBlendsWithTheRegionAsItWas) {
    ShinyRow row(1);
    cv::Mat full = row.picture.clone(), half = row.picture.clone();
    EXPECT_TRUE(row.run(full, 100));
    // Both runs use the same profile, so the first must leave nothing behind in it that alters the
    // second.
    EXPECT_TRUE(row.run(half, 50));
    cv::Mat expected;
    // Strength 50 means halfway between the untouched picture and the full result, within one
    // level of rounding.
    cv::addWeighted(row.picture, 0.5, full, 0.5, 0, expected);
    EXPECT_LE(cv::norm(half, expected, cv::NORM_INF), 1);
    EXPECT_GT(cv::norm(half, row.picture, cv::NORM_INF), 5);
}

TEST(ShineRemoval, FaceWithoutSmallMaskIsSkippedAndTheOthersCorrected) {
    ShinyRow row(3);
    // Only the middle face loses its mask and its region stays, so the stage has to go on past a
    // failure with a face still to come.
    row.profile.setFaceSkinMaskSmall(cv::Mat(), row.profile.faceROI(1), 1.0f, 1);
    cv::Mat image = row.picture.clone();
    testing::internal::CaptureStdout();
    // The result is false as soon as one face was skipped, although the two others are corrected.
    EXPECT_FALSE(row.run(image, 100));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NO SKINMASK!\n");
    EXPECT_GT(cv::norm(image(column(0)), row.picture(column(0)), cv::NORM_INF), 5);
    EXPECT_EQ(cv::norm(image(column(1)), row.picture(column(1)), cv::NORM_INF), 0);
    EXPECT_GT(cv::norm(image(column(2)), row.picture(column(2)), cv::NORM_INF), 5);
}

TEST(ShineRemoval, PerFaceThreadsMatchTheSerialPath) {
    ShinyRow row(2);
    // Zero initialisation leaves the other stages switched off, so the difference comes from this
    // stage.
    LMVRetouchParams params{};
    params.bDeflashOn = 1;
    params.iDeflash = 80;
    cv::Mat serial = row.picture.clone(), threaded = row.picture.clone();
    lmvretouch_apply(&row.profile, serial.data, serial.cols, serial.rows, int(serial.step[0]), 0, 0,
                     0, &params);
    params.bFaceThreads = 1;
    lmvretouch_apply(&row.profile, threaded.data, threaded.cols, threaded.rows,
                     int(threaded.step[0]), 0, 0, 0, &params);
    EXPECT_GT(cv::norm(serial, row.picture, cv::NORM_INF), 5);
    // The two paths must agree to the byte; the check before it rules out that both merely did
    // nothing.
    EXPECT_EQ(cv::norm(serial, threaded, cv::NORM_INF), 0);
}

TEST(ShineRemoval, NothingToDoOrSixteenBit) {
    ShinyRow row(1);
    cv::Mat image = row.picture.clone();
    // The first of the three layout flags marks 16-bit data, which the stage refuses by returning
    // false with the buffer unchanged.
    EXPECT_FALSE(doShineRemoval(image.data, image.cols, image.rows, int(image.step[0]), 1, 0, 0,
                                &row.profile, 100, 2000, nullptr, nullptr));
    RetouchPrecalc empty;
    // A profile without faces is no failure: there is nothing to do and the result is true.
    EXPECT_TRUE(doShineRemoval(image.data, image.cols, image.rows, int(image.step[0]), 0, 0, 0,
                               &empty, 100, 2000, nullptr, nullptr));
    EXPECT_EQ(cv::norm(image, row.picture, cv::NORM_INF), 0);
}

TEST(ShineRemoval, LargeRegionIsCorrectedReducedAndWrittenThroughTheSkinMask) {
    // A face region of 4000 x 4800 pixels: corrected at 2000 columns.
    ShinyFace face(8);
    face.calc();
    cv::Rect rect;
    float scale = 0;
    const cv::Mat small = face.profile.faceSkinMaskSmall(&rect, &scale, 0);
    ASSERT_FALSE(small.empty());
    // The region must exceed the limit of 2000 passed to the stage, or the reduced path would not
    // be tested.
    ASSERT_GT(rect.width, 2000);
    ASSERT_GT(rect.height, 2000);
    const cv::Mat before = face.picture.clone();
    EXPECT_TRUE(doShineRemoval(face.picture.data, face.width, face.height,
                               int(face.picture.step[0]), 0, 0, 0, &face.profile, 100, 2000,
                               nullptr, nullptr));
    const cv::Rect core(face.blob.x + face.blob.width / 4, face.blob.y + face.blob.height / 4,
                        face.blob.width / 2, face.blob.height / 2);
    // The plain skin patch of the small picture times 8: 230, 260, 40 and 20 become 1840, 2080,
    // 320 and 160.
    const cv::Rect skinPatch(1840, 2080, 320, 160);
    const double skin = yccMean(before, skinPatch)[0];
    EXPECT_LT(yccMean(face.picture, core)[0] - skin, 0.5 * (yccMean(before, core)[0] - skin));
    // Written only where the region's skin mask is set.
    cv::Mat mask;
    // The mask is enlarged with linear interpolation, which also sets pixels beside its edge; a
    // nearest-neighbour copy would count legitimate edge pixels as outside.
    cv::resize(small, mask, rect.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat moved, movedAny;
    cv::compare(before.reshape(1), face.picture.reshape(1), moved, cv::CMP_NE);
    cv::cvtColor(moved.reshape(3), movedAny, cv::COLOR_RGB2GRAY);
    cv::Mat outside = cv::Mat(face.picture.size(), CV_8UC1, cv::Scalar(255));
    outside(rect).setTo(0, mask);
    EXPECT_EQ(cv::countNonZero(movedAny & outside), 0);
}

TEST(ShineRemoval, HighlightPaintedOnThePhotographIsToned) {
    const RetouchPhoto& photo = retouchPhoto();
    ASSERT_TRUE(photo.ok()) << photo.error;
    // A soft white highlight on the forehead, a sixth of the face's width across.
    const float* lm = photo.face(0);
    const cv::Point2f top(lm[3 * 10] * photo.width, lm[3 * 10 + 1] * photo.height);
    const cv::Point2f brows(lm[3 * 9] * photo.width, lm[3 * 9 + 1] * photo.height);
    const float faceWidth = std::hypot((lm[3 * 454] - lm[3 * 234]) * photo.width,
                                       (lm[3 * 454 + 1] - lm[3 * 234 + 1]) * photo.height);
    const cv::Point centre((top + brows) * 0.5f);
    const int radius = int(faceWidth / 20);
    cv::Mat spot = cv::Mat::zeros(photo.rgb.size(), CV_8UC1);
    cv::circle(spot, centre, radius, cv::Scalar(255), cv::FILLED);
    cv::GaussianBlur(spot, spot, cv::Size(0, 0), radius / 3.0);
    cv::Mat picture = photo.rgb.clone();
    // The disc reaches one radius and the blur of a third of a radius adds about three sigmas, so
    // two radii hold the whole spot. The pixel access assumes that this square lies inside the
    // picture.
    for (int y = centre.y - 2 * radius; y < centre.y + 2 * radius; ++y)
        for (int x = centre.x - 2 * radius; x < centre.x + 2 * radius; ++x) {
            const float a = spot.at<uint8_t>(y, x) / 255.0f;
            cv::Vec3b& p = picture.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] + a * (250 - p[c]));
        }
    // The stand-in skin segmentation marks little of this face, and white as background: the
    // face's small mask becomes its oval, as a model that knows shiny skin would draw it.
    void* profile = lmvretouch_createProfile();
    photo.precalc(profile);
    {
        RetouchPrecalc* p = static_cast<RetouchPrecalc*>(profile);
        cv::Rect rect;
        float scale = 0;
        const cv::Mat small = p->faceSkinMaskSmall(&rect, &scale, 0);
        ASSERT_FALSE(small.empty());
        const int oval[] = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                            397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                            172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};
        std::vector<cv::Point> outline;
        // Landmarks go from fractions to picture pixels, then relative to the region, then to the
        // small mask's scale. The list follows the face outline, as the polygon fill needs.
        for (int k : oval)
            outline.emplace_back(
                int((lm[3 * k] * photo.width - rect.x) * small.cols / rect.width),
                int((lm[3 * k + 1] * photo.height - rect.y) * small.rows / rect.height));
        cv::Mat mask = cv::Mat::zeros(small.size(), CV_8UC1);
        cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(255));
        // Only the mask is replaced; region and scale are handed back unchanged so that it still
        // lies over the same part of the picture.
        p->setFaceSkinMaskSmall(mask, rect, scale, 0);
    }
    const cv::Mat before = picture.clone();
    LMVRetouchParams params{};
    params.bDeflashOn = 1;
    params.iDeflash = 100;
    EXPECT_EQ(lmvretouch_apply(profile, picture.data, picture.cols, picture.rows,
                               int(picture.step[0]), 0, 0, 0, &params),
              0);
    lmvretouch_destroyProfile(profile);
    const cv::Rect core(centre.x - radius / 3, centre.y - radius / 3, 2 * (radius / 3),
                        2 * (radius / 3));
    // The reference is the same square before the highlight was painted, so the test measures the
    // return to the very skin beneath it.
    const double skin = yccMean(photo.rgb, core)[0];
    const double was = yccMean(before, core)[0], now = yccMean(picture, core)[0];
    EXPECT_LT(now - skin, 0.6 * (was - skin)) << skin << " " << was << " " << now;
    // Far from the face nothing moves.
    EXPECT_EQ(
        cv::norm(picture(cv::Rect(0, 0, 200, 200)), before(cv::Rect(0, 0, 200, 200)), cv::NORM_INF),
        0);
}

TEST(ShineRemoval, RegionFollowsTheBufferWidthAndIsCutToTheBuffer) {
    ShinyFace face;
    face.calc();
    // A buffer twice as wide as the picture the profile was made from: the region doubles.
    cv::Mat twice;
    cv::resize(face.picture, twice, cv::Size(), 2, 2, cv::INTER_CUBIC);
    const cv::Mat before = twice.clone();
    EXPECT_TRUE(doShineRemoval(twice.data, twice.cols, twice.rows, int(twice.step[0]), 0, 0, 0,
                               &face.profile, 100, 2000, nullptr, nullptr));
    // The middle half of the doubled blob: the blob is now 40 x 36 from (480, 336), so the core is
    // 20 x 18 from (490, 345).
    const cv::Rect core(2 * face.blob.x + face.blob.width / 2,
                        2 * face.blob.y + face.blob.height / 2, face.blob.width, face.blob.height);
    EXPECT_LT(yccMean(twice, core)[0], yccMean(before, core)[0] - 10);

    // Regions reaching past the buffer, or wholly outside it.
    cv::Rect rect;
    float scale = 0;
    // Cloned so that the mask stays the same while the profile's own is replaced in the loop.
    const cv::Mat small = face.profile.faceSkinMaskSmall(&rect, &scale, 0).clone();
    for (const cv::Rect& moved : {rect + cv::Point(250, 0), rect + cv::Point(0, 700)}) {
        face.profile.setFaceSkinMaskSmall(small, moved, scale, 0);
        cv::Mat image = face.picture.clone();
        // A region with no overlap at all still counts as success.
        EXPECT_TRUE(doShineRemoval(image.data, image.cols, image.rows, int(image.step[0]), 0, 0, 0,
                                   &face.profile, 100, 2000, nullptr, nullptr));
        cv::Mat outside(image.size(), CV_8UC1, cv::Scalar(255));
        // With no overlap the intersection is an empty rectangle, nothing is cleared, and the
        // entire picture has to stay unchanged.
        outside(moved & cv::Rect(0, 0, image.cols, image.rows)).setTo(0);
        cv::Mat diff;
        cv::absdiff(image, face.picture, diff);
        cv::cvtColor(diff, diff, cv::COLOR_RGB2GRAY);
        EXPECT_EQ(cv::countNonZero(diff & outside), 0);
    }
}
