/*
 * Checks the facial hair code at three depths: the mask functions in fhm on tiny hand-made images,
 * the line and histogram helpers in facialhair on numbers that can be worked out by hand, and the
 * whole pass on a drawn face. The whole-pass tests share HairScene, which builds a picture with
 * matching landmarks, computes a profile from them and hands both to the code under test. Strokes
 * have to be drawn before the profile is computed, and the profile has to exist before the hair
 * pass runs. Results are judged by probing single pixels or by comparing whole masks.
 */
#include "facial_hair.h"

#include <gtest/gtest.h>

#include <functional>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "face_features.h"
#include "facial_hair_lines.h"
#include "retouch_precalc.h"
#include "retouch_support.h"
#include "retouch_types.h"
#include "skinmask.h"

namespace {

// Turns an expected std::invalid_argument into its message, so that a table of calls can be
// compared with a table of texts. Other exception types are not caught here and fail the test.
std::string failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

// A skin-coloured picture with a face of half sizes 150 x 200 centred at (250, 300), as a
// profile of one face.
struct HairScene {
    cv::Mat picture{600, 500, CV_8UC3, cv::Scalar(205, 160, 135)};
    // Centre and half sizes are fractions of the picture: 0.5 * 500 = 250, 0.5 * 600 = 300, 0.3 *
    // 500 = 150 and 600 / 3 = 200.
    std::vector<float> lm = syntheticFace(0.5f, 0.5f, 0.3f, 1.0f / 3);
    FakeSkinSeg engine;
    RetouchPrecalc profile;
    // Spans x 100 to 400 and y 100 to 520 in image pixels, so a half-size mask of it is 150 wide
    // and 210 high.
    cv::Rect region{100, 100, 300, 420};

    // Dark vertical strokes, 2 pixels wide, across the upper-lip zone and on the chin.
    void addStrokes() {
        // Eight strokes, at x 222, 230, up to 278. The centre column 250 falls in the gap between
        // the strokes at 246 and 254.
        for (int x = 222; x <= 278; x += 8)
            cv::rectangle(picture, cv::Rect(x, 347, 2, 22), cv::Scalar(40, 30, 25), cv::FILLED);
        for (int x = 190; x <= 310; x += 8)
            cv::rectangle(picture, cv::Rect(x, 430, 2, 40), cv::Scalar(40, 30, 25), cv::FILLED);
    }
    // Passes the picture as it is now, so call it after addStrokes() and before run(), which hands
    // the profile on.
    void calc() {
        profile.calc(500, 600, 1, lm.data(), nullptr, nullptr, &engine, picture.data, 500, 600,
                     int(picture.step[0]), 0, 0, 0);
    }
    // The hair pass on a half-size mask of the region, starting from `start`.
    cv::Mat run(const cv::Mat& start, const uint8_t* image, int stride, int is16bit,
                DEBUGRETOUCHParam* debug = nullptr) {
        // The pass writes into the mask, and a plain cv::Mat copy would share its pixels with
        // `start`, which callers reuse and compare against. The clone is also continuous, which
        // matters because only a width and height are passed for the mask, no stride.
        cv::Mat mask = start.clone();
        int mw = mask.cols, mh = mask.rows;
        excludeFacialHairSlim(mask.data, image, 500, 600, stride, is16bit, 0, 0, &profile, 0, &mw,
                              &mh, region.x, region.x + region.width, region.y,
                              region.y + region.height, 200.0f, 3, debug);
        return mask;
    }
};

}  // namespace

TEST(FacialHair, ArgumentErrorsInTheirOrder) {
    // The all-zero `gray` doubles as the empty skin mask in the last case.
    const cv::Mat gray(20, 20, CV_8UC1, cv::Scalar(0)), roi(20, 20, CV_8UC1, cv::Scalar(255));
    // Wrong in two ways at once: the size checks must win over both, and the window error must be
    // reported before the bin error.
    fhm::FacialHairMaskParams bad;
    bad.window_size = 4;
    bad.n_bins = 6;
    fhm::FacialHairMaskParams bins;
    bins.n_bins = 6;
    fhm::FacialHairMaskParams directions;
    directions.restrict_directions = true;
    // 0 is valid and 30 is not, so one bad entry is enough to reject the list.
    directions.allowed_directions = {0, 30};
    struct Case {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { fhm::facial_hair_mask(cv::Mat(20, 20, CV_8UC3), roi, cv::Mat(), bad); },
         "gray_image must be 2-D, single-channel."},
        {[&] { fhm::facial_hair_mask(gray, cv::Mat(20, 21, CV_8UC1), cv::Mat(), bad); },
         "roi_mask must match gray_image size."},
        {[&] { fhm::facial_hair_mask(gray, roi, cv::Mat(), bad); }, "window_size must be 3 or 5."},
        {[&] { fhm::facial_hair_mask(gray, roi, cv::Mat(), bins); }, "n_bins must be 4 or 8."},
        {[&] { fhm::facial_hair_mask(gray, roi, cv::Mat(), directions); },
         "allowed_directions must be multiples of 45 in [0, 360)."},
        {[&] { fhm::skin_stats(gray, roi, 1, 1, 1); }, "lab_image must be HxWx3 (Lab colour)."},
        {[&] { fhm::skin_stats(cv::Mat(20, 20, CV_8UC3), cv::Mat(20, 19, CV_8UC1), 1, 1, 1); },
         "lab_image and skin_mask must have same HxW."},
        {[&] { fhm::skin_stats(cv::Mat(20, 20, CV_8UC3), gray, 1, 1, 1); }, "skin_mask is empty."},
    };
    for (const Case& c : cases) EXPECT_EQ(failure(c.call), c.message);
}

TEST(FacialHair, DirectionsSelectBinsAfterReduction) {
    // Vertical strokes (gradients at 0 and 180 degrees: bin 0 of 4) and horizontal ones
    // (90 and 270: bin 2).
    cv::Mat gray(60, 60, CV_8UC1, cv::Scalar(200));
    // Covers columns 10 to 12; the horizontal bar covers columns 25 to 54 of rows 30 to 32. The
    // probes at (row 30, column 10) and (row 30, column 40) therefore each sit on one bar only.
    cv::rectangle(gray, cv::Rect(10, 5, 3, 50), cv::Scalar(20), cv::FILLED);
    cv::rectangle(gray, cv::Rect(25, 30, 30, 3), cv::Scalar(20), cv::FILLED);
    const cv::Mat roi(60, 60, CV_8UC1, cv::Scalar(1));
    // With 4 bins, opposite directions share a bin: 180 / 45 = 4 folds onto bin 0, and 270 / 45 =
    // 6 onto bin 2.
    auto hair = [&](std::vector<int> allowed) {
        fhm::FacialHairMaskParams p;
        p.n_bins = 4;
        p.restrict_directions = true;
        p.allowed_directions = allowed;
        return fhm::facial_hair_mask(gray, roi, cv::Mat(), p);
    };
    const cv::Mat vertical = hair({0});
    EXPECT_EQ(vertical.at<uint8_t>(30, 10), 255);
    EXPECT_EQ(vertical.at<uint8_t>(30, 40), 0);
    EXPECT_EQ(cv::norm(vertical, hair({180}), cv::NORM_INF), 0);
    // Angles are expected to wrap by full turns: -360 becomes 0 and 540 becomes 180, both bin 0.
    EXPECT_EQ(cv::norm(vertical, hair({-360, 540}), cv::NORM_INF), 0);
    const cv::Mat horizontal = hair({90});
    EXPECT_EQ(horizontal.at<uint8_t>(30, 40), 255);
    EXPECT_EQ(horizontal.at<uint8_t>(30, 10), 0);
    // An empty list with the restriction switched on selects no direction; it does not mean "all".
    EXPECT_EQ(cv::countNonZero(hair({})), 0);
    EXPECT_EQ(cv::countNonZero(hair({-45})), 0);  // bin 3: no diagonal strands here
    // Outside the zone nothing counts; skin-coloured pixels are dropped.
    fhm::FacialHairMaskParams p;
    const cv::Mat none = fhm::facial_hair_mask(gray, cv::Mat::zeros(60, 60, CV_8UC1), cv::Mat(), p);
    EXPECT_EQ(cv::countNonZero(none), 0);
    cv::Mat rgb, lab;
    cv::cvtColor(gray, rgb, cv::COLOR_GRAY2RGB);
    cv::cvtColor(rgb, lab, cv::COLOR_RGB2Lab);
    p.exclude_skin_colour = true;
    // 255 is the top of each 8-bit Lab channel, so no pixel is above the skin range and even the
    // dark bars are dropped.
    p.l_max = p.a_max = p.b_max = 255;
    EXPECT_EQ(cv::countNonZero(fhm::facial_hair_mask(gray, roi, lab, p)), 0);
}

TEST(FacialHair, BlobsKeptByShapeAndSize) {
    // A 2 x n strip: area n - 1, perimeter 2n, circularity 4 pi (n - 1) / (2n + 0.01)^2.
    auto strip = [](int n) {
        // The area is n - 1 rather than 2n, as for a contour running through the pixel centres: n
        // - 1 wide and 1 high. Longer strips are less round, so n sets the circularity.
        cv::Mat m = cv::Mat::zeros(20, 60, CV_8UC1);
        cv::rectangle(m, cv::Rect(5, 5, n, 2), cv::Scalar(255), cv::FILLED);
        return m;
    };
    const cv::Mat roi(20, 60, CV_8UC1, cv::Scalar(255));
    struct Case {
        int n;
        double maxCircularity;
        int minArea;
        bool kept;
    } cases[] = {
        {21, 0.15, 7, true},    // 0.1424
        {21, 0.12, 10, false},  // too round for the beard
        {26, 0.12, 10, true},   // 0.1161
        {26, 0.12, 25, true},   // area 25
        {26, 0.12, 26, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const cv::Mat out = fhm::postprocess_mask(strip(c.n), roi, c.maxCircularity, c.minArea);
        // A kept blob must come back whole: 42 pixels for n = 21, 52 for n = 26. The area limit is
        // inclusive, since area 25 passes a minimum of 25 and fails 26.
        EXPECT_EQ(cv::countNonZero(out), c.kept ? 2 * c.n : 0);
    }
    // The square has area 49 and perimeter 28, a circularity of about 0.78, and is dropped. The
    // strip ends at column 30, well clear of it, and its 52 pixels remain.
    cv::Mat square = cv::Mat::zeros(20, 60, CV_8UC1);
    cv::rectangle(square, cv::Rect(40, 5, 8, 8), cv::Scalar(255), cv::FILLED);
    EXPECT_EQ(cv::countNonZero(fhm::postprocess_mask(square | strip(26), roi, 0.15, 7)), 52);
    EXPECT_EQ(cv::countNonZero(
                  fhm::postprocess_mask(strip(26), cv::Mat::zeros(20, 60, CV_8UC1), 0.15, 7)),
              0);
}

TEST(FacialHair, SkinStatsAreMeanAndDeviationUnderTheMask) {
    cv::Mat lab(2, 2, CV_8UC3, cv::Scalar(100, 120, 140));
    lab.at<cv::Vec3b>(0, 1) = {110, 120, 150};
    lab.at<cv::Vec3b>(1, 1) = {0, 0, 0};
    // Selects the two pixels of the top row. The 9 must weigh no more than the 1, and the black
    // pixel at (1, 1) must stay out.
    const cv::Mat mask = (cv::Mat_<uint8_t>(2, 2) << 1, 9, 0, 0);
    // The factors apply to L, a and b in turn. L is 100 and 110: mean 105, deviation 5 (divided by
    // n, not n - 1), giving 105 ± 1 * 5. For b the mean is 145, giving 145 ± 0.5 * 5. The a values
    // are equal, so their range has no width.
    const fhm::SkinStats s = fhm::skin_stats(lab, mask, 1, 2, 0.5);
    EXPECT_DOUBLE_EQ(s.l_min, 100);
    EXPECT_DOUBLE_EQ(s.l_max, 110);
    EXPECT_DOUBLE_EQ(s.a_min, 120);
    EXPECT_DOUBLE_EQ(s.a_max, 120);
    EXPECT_DOUBLE_EQ(s.b_min, 142.5);
    EXPECT_DOUBLE_EQ(s.b_max, 147.5);
}

TEST(FacialHair, StrokesOnLipAndChinLowerTheMaskThere) {
    HairScene clean;
    clean.calc();
    HairScene shaven;
    shaven.addStrokes();
    shaven.calc();
    cv::Mat start(210, 150, CV_8UC1, cv::Scalar(255));
    // A band that is already low, to show that the pass does not raise or reset earlier values.
    start(cv::Rect(0, 0, 150, 20)).setTo(40);
    const cv::Mat cleanMask = clean.run(start, clean.picture.data, int(clean.picture.step[0]), 0);
    EXPECT_EQ(cv::norm(cleanMask, start, cv::NORM_INF), 0);  // byte for byte

    const cv::Mat before = shaven.picture.clone();
    const cv::Mat hairy = shaven.run(start, shaven.picture.data, int(shaven.picture.step[0]), 0);
    EXPECT_EQ(cv::norm(shaven.picture, before, cv::NORM_INF), 0);  // the image is only read
    cv::Mat rose = hairy > start;
    EXPECT_EQ(cv::countNonZero(rose), 0);
    // Mask pixel = (image - region origin) / 2.
    EXPECT_LT(hairy.at<uint8_t>((357 - 100) / 2, (250 - 100) / 2), 128);  // moustache
    // Mask row 175, column 75. Image column 250 lies between two strokes, so the skin between
    // hairs has to be lowered too, not just the hairs.
    EXPECT_LT(hairy.at<uint8_t>((450 - 100) / 2, (250 - 100) / 2), 128);  // beard
    EXPECT_EQ(hairy.at<uint8_t>((250 - 100) / 2, (250 - 100) / 2), 255);  // cheeks and nose
    EXPECT_EQ(hairy.at<uint8_t>(5, 75), 40);
    // Feathered: values between the cut and the untouched skin.
    EXPECT_GT(cv::countNonZero((hairy > 0) & (hairy < 255) & (start == 255)), 0);

    // A debug block with the usual feather size gives the same result.
    DEBUGRETOUCHParam debug;
    EXPECT_EQ(
        cv::norm(shaven.run(start, shaven.picture.data, int(shaven.picture.step[0]), 0, &debug),
                 hairy, cv::NORM_INF),
        0);
    // 16-bit samples are judged by their high bytes.
    cv::Mat wide;
    // Multiplying by 257 repeats the byte in both halves: 205 becomes 52685, or 0xCDCD, whose high
    // byte is 205 again. The stride passed below is in bytes, so it doubles with the sample size.
    shaven.picture.convertTo(wide, CV_16UC3, 257);
    EXPECT_EQ(cv::norm(shaven.run(start, wide.data, int(wide.step[0]), 1), hairy, cv::NORM_INF), 0);
}

TEST(FacialHair, SmallSkinMasksLoseTheFaceParts) {
    // Bright picture: the model calls everything skin.
    HairScene scene;
    scene.calc();
    cv::Rect rect;
    float scale = 0;
    const cv::Mat small = scene.profile.faceSkinMaskSmall(&rect, &scale, 0);
    // Stops the test here, because `at` would otherwise index an empty mask.
    ASSERT_FALSE(small.empty());
    // Goes from face units to image pixels, then through `rect` to the mask's own resolution. For
    // example (0.5, 0.1) is image point (325, 320).
    auto at = [&](float fx, float fy) {  // face units from the centre
        const float x = (250 + 150 * fx - float(rect.x)) * float(small.cols) / float(rect.width);
        const float y = (300 + 200 * fy - float(rect.y)) * float(small.rows) / float(rect.height);
        return int(small.at<uint8_t>(int(y), int(x)));
    };
    EXPECT_EQ(at(0, 0.5f), 0);        // lips
    EXPECT_EQ(at(-0.35f, -0.2f), 0);  // eye
    EXPECT_EQ(at(0.35f, -0.4f), 0);   // brow
    EXPECT_EQ(at(0.5f, 0.1f), 255);   // cheek
    EXPECT_EQ(at(0, -0.7f), 255);     // forehead
    // Image point (430, 290), 30 pixels outside the face's edge at x = 400.
    EXPECT_EQ(at(1.2f, -0.05f), 0);   // the band in front of the face's left ear
}

TEST(FacialHairLines, RadialSegmentsOfTheSector) {
    using facialhair::lineIsRadial;
    const float pi = 3.14159265f;
    // The result is the first angle minus the second, wrapped to a positive turn: 0.5 - (-0.5) =
    // 1, while -0.5 - 0.5 = -1 becomes 2 pi - 1.
    EXPECT_NEAR(facialhair::cwRadians(0.5f, -0.5f), 1.0f, 1e-6f);
    EXPECT_NEAR(facialhair::cwRadians(-0.5f, 0.5f), 2 * pi - 1.0f, 1e-5f);
    // Sector below the centre (100, 100): from straight left (angle pi, y up) sweeping pi
    // clockwise... as angles grow counter-clockwise, from pi to 2 pi is the lower half.
    const cv::Point c(100, 100);
    const float start = pi, sweep = pi;
    // Squared distances from the centre, so the radii to compare with are 30, 50 and 90.
    const float upperSq = 30 * 30, lowerSq = 50 * 50, chinSq = 90 * 90;
    struct Case {
        const char* name;
        cv::Vec4i segment;
        bool radial;
        int moustache, beard;
    } cases[] = {
        {"straight down, near", {100, 120, 100, 140}, true, 1, 0},
        {"straight down, far end first", {100, 140, 100, 120}, true, 1, 0},
        {"between the lips", {100, 140, 100, 160}, true, 0, 0},
        {"chin band", {100, 160, 100, 180}, true, 0, 1},
        {"beyond the chin", {100, 195, 100, 215}, true, 0, 0},
        {"across", {90, 130, 110, 130}, false, 0, 0},
        {"outer quarter", {75, 105, 55, 110}, true, 0, 0},
        {"above the centre", {100, 80, 100, 60}, false, 0, 0},
        {"as far as the upper lip", {100, 130, 100, 150}, true, 0, 0},
    };
    // The counts fit the distance of the segment's nearer end, whichever end is listed first: 20
    // is below 30 and counts as moustache, 30 itself does not, 40 falls between the lips, 60 is
    // beard and 95 is past the chin. The "outer quarter" segment starts about 25.5 away, near
    // enough for a moustache, but only some 11 degrees into the sweep, so it is radial and
    // uncounted.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int m = 0, b = 0;
        EXPECT_EQ(lineIsRadial(k.segment, c, start, sweep, upperSq, lowerSq, chinSq, 0.5f, &m, &b),
                  k.radial);
        EXPECT_EQ(m, k.moustache);
        EXPECT_EQ(b, k.beard);
    }
    // Start from nonsense values to show that filterBeardLines sets the counters afresh instead of
    // adding to them.
    int m = 7, b = 7;
    // The points give the same geometry as above: sides at left and right of the centre, chin 90
    // below it, lips 30 and 50 below. The crossing segment comes first in the input, so the
    // survivors must move up while keeping their order.
    const std::vector<cv::Vec4i> radial = facialhair::filterBeardLines(
        {{90, 130, 110, 130}, {100, 120, 100, 140}, {100, 160, 100, 180}}, c, {0, 100}, {200, 100},
        {100, 190}, {100, 130}, {100, 150}, 0.5f, &m, &b);
    ASSERT_EQ(radial.size(), 2u);
    EXPECT_EQ(radial[0], cv::Vec4i(100, 120, 100, 140));
    EXPECT_EQ(m, 1);
    EXPECT_EQ(b, 1);
}

TEST(FacialHairLines, HistogramLevelsAndShares) {
    float histogram[256] = {0};
    histogram[10] = 1;
    // The running totals are 1, 49, 99 and 100. At level 20 the total is still one short of half,
    // so the median falls on 30, while the single samples at 10 and 200 must not become the low
    // and high levels.
    histogram[20] = 48;
    histogram[30] = 50;
    histogram[200] = 1;
    int median = -1, low = -1, high = -1;
    facialhair::statsFromHist(histogram, 100, &median, &low, &high);
    EXPECT_EQ(low, 20);
    EXPECT_EQ(median, 30);
    EXPECT_EQ(high, 30);
    float none[256] = {0};
    median = low = high = 0;
    facialhair::statsFromHist(none, 0, &median, &low, &high);
    EXPECT_EQ(median + low + high, 0);

    const uint8_t templ[] = {0, 0, 0, 255, 255, 0};
    const uint8_t data[] = {9, 0, 9, 9, 9, 0};
    // Four of the six data samples are nonzero, and two of those lie where the template is 255.
    // The expected share is 2 / 5, not 2 / 4: the denominator is one more than the nonzero count.
    EXPECT_FLOAT_EQ(facialhair::shareOfFeatureInsideTemplate(data, templ, 3, 2), 2.0f / 5);
}

TEST(FacialHairLines, RunsOnlyWhenTheDebugBlockAsks) {
    HairScene scene;
    scene.addStrokes();
    scene.calc();
    auto build = [&](DEBUGRETOUCHParam* debug) {
        int mw = 0, mh = 0, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        float faceScale = 0;
        testing::internal::CaptureStdout();
        const cv::Mat m = allocSmallFaceSkinFeatureMask(
            scene.picture.data, 500, 600, int(scene.picture.step[0]), 0, 0, 0, &scene.profile, 0,
            &mw, &mh, &x0, &x1, &y0, &y1, &faceScale, debug);
        // Ends the capture before the check below, so that a failure message still reaches the
        // console.
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(m.empty());
        return out;
    };
    EXPECT_EQ(build(nullptr).find("LSD"), std::string::npos);
    DEBUGRETOUCHParam debug;
    // Passing a debug block is not enough; the line search also needs its lineSegments flag.
    EXPECT_EQ(build(&debug).find("LSD"), std::string::npos);
    debug.lineSegments = true;
    const std::string out = build(&debug);
    EXPECT_NE(out.find("LSD inMustache:"), std::string::npos);
    // The search is case-sensitive, so "LSD inMustache:" does not satisfy it and a separate
    // lower-case label has to be printed.
    EXPECT_NE(out.find("mustache:"), std::string::npos);
    EXPECT_NE(out.find("skintone:"), std::string::npos);
}
