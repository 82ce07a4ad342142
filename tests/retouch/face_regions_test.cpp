#include "face_regions.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <set>
#include <vector>

#include "depth_volume.h"

namespace {

using retouch::Vertice;

std::vector<int> triangle(int t) {
    return {retouch::faceMeshTesselation[3 * t][0], retouch::faceMeshTesselation[3 * t + 1][0],
            retouch::faceMeshTesselation[3 * t + 2][0]};
}

TEST(FaceMeshTesselation, PublishedOrderAndClosedTriangles) {
    const std::vector<std::vector<int>> first = {{127, 34, 139}, {11, 0, 37},    {232, 231, 120},
                                                 {72, 37, 39},   {128, 121, 47}, {232, 121, 128},
                                                 {104, 69, 67},  {175, 171, 148}};
    for (int t = 0; t < 8; ++t) EXPECT_EQ(triangle(t), first[size_t(t)]) << t;
    // Check rows of the numbering; row 599 is (194, 201, 182) in the published table.
    const struct {
        int t;
        std::vector<int> v;
    } rows[] = {{25, {21, 71, 68}},     {139, {71, 21, 162}},   {238, {251, 284, 298}},
                {318, {329, 349, 350}}, {417, {357, 465, 412}}, {566, {116, 111, 143}},
                {599, {194, 201, 182}}, {636, {245, 128, 188}}, {780, {251, 301, 389}},
                {851, {339, 448, 255}}};
    for (const auto& r : rows) EXPECT_EQ(triangle(r.t), r.v) << r.t;
    for (int t = 0; t < retouch::kTesselationTriangles; ++t) {
        const int(*e)[2] = &retouch::faceMeshTesselation[3 * t];
        ASSERT_EQ(e[0][1], e[1][0]) << t;
        ASSERT_EQ(e[1][1], e[2][0]) << t;
        ASSERT_EQ(e[2][1], e[0][0]) << t;
        for (int k = 0; k < 3; ++k) ASSERT_LT(e[k][0], 468) << t;
    }
}

TEST(FaceRegions, TriangleListsHaveTheirCountsAndMapOrder) {
    const auto& regions = retouch::faceRegionTriangles();
    const std::vector<std::pair<std::string, size_t>> expected = {
        {"CHEEK_LEFT", 28}, {"CHEEK_RIGHT", 28}, {"FOREHEAD_NOSE", 94}, {"LIP_BOTTOM", 18},
        {"NOSE_LEFT", 16},  {"NOSE_RIGHT", 16},  {"OVAL", 94}};
    ASSERT_EQ(regions.size(), expected.size());
    size_t i = 0;
    for (const auto& r : regions) {
        EXPECT_EQ(r.first, expected[i].first);
        EXPECT_EQ(r.second.size(), expected[i].second) << r.first;
        EXPECT_EQ(std::set<int>(r.second.begin(), r.second.end()).size(), r.second.size());
        ++i;
    }
}

cv::Mat freshDepth(int rows = 20, int cols = 20) {
    return cv::Mat(rows, cols, CV_32FC1, cv::Scalar(256.0f));
}

int drawn(const cv::Mat& depth) {
    return cv::countNonZero(depth < 256.0f);
}

TEST(FaceMeshRaster, FlatPiecesCoverTheirRowsAndStopAtTheBorder) {
    {  // flat lower edge: apex (5, 2), base row 6 from x 1 to 9
        cv::Mat d = freshDepth();
        retouch::fillBottomFlatTriangle(d, {5, 2, 0}, {1, 6, 0}, {9, 6, 0}, nullptr);
        for (int y = 2; y <= 6; ++y) EXPECT_GT(cv::countNonZero(d.row(y) < 256.0f), 0) << y;
        EXPECT_EQ(cv::countNonZero(d.row(1) < 256.0f), 0);
        EXPECT_EQ(cv::countNonZero(d.row(7) < 256.0f), 0);
        EXPECT_EQ(d.at<float>(6, 1), 0.0f);
        EXPECT_EQ(d.at<float>(6, 9), 0.0f);
        EXPECT_EQ(d.at<float>(6, 10), 256.0f);
    }
    {  // flat upper edge: its own top row is left to the lower piece
        cv::Mat d = freshDepth();
        retouch::fillTopFlatTriangle(d, {1, 3, 0}, {9, 3, 0}, {5, 8, 0}, nullptr);
        EXPECT_EQ(cv::countNonZero(d.row(3) < 256.0f), 0);
        for (int y = 4; y <= 8; ++y) EXPECT_GT(cv::countNonZero(d.row(y) < 256.0f), 0) << y;
    }
    {  // an apex above the image draws nothing: the scan stops at the first row outside
        cv::Mat d = freshDepth();
        retouch::fillBottomFlatTriangle(d, {5, -3, 0}, {1, 6, 0}, {9, 6, 0}, nullptr);
        EXPECT_EQ(drawn(d), 0);
        // a lower apex below the image likewise
        retouch::fillTopFlatTriangle(d, {1, 3, 0}, {9, 3, 0}, {5, 25, 0}, nullptr);
        EXPECT_EQ(drawn(d), 0);
    }
    {  // a negative start column skips its row
        cv::Mat d = freshDepth();
        retouch::fillBottomFlatTriangle(d, {-2, 2, 0}, {-6, 6, 0}, {6, 6, 0}, nullptr);
        for (int y = 2; y <= 6; ++y) EXPECT_EQ(cv::countNonZero(d.row(y) < 256.0f), 0) << y;
    }
    {  // rows are rounded half away from zero: apex 2.5 starts on row 3
        cv::Mat d = freshDepth();
        retouch::fillBottomFlatTriangle(d, {5, 2.5f, 0}, {1, 6, 0}, {9, 6, 0}, nullptr);
        EXPECT_EQ(cv::countNonZero(d.row(2) < 256.0f), 0);
        EXPECT_GT(cv::countNonZero(d.row(3) < 256.0f), 0);
    }
}

// 478 vertices, all at the origin except those of triangle 0 (127, 34, 139).
std::vector<Vertice> meshWithTriangle0(Vertice a, Vertice b, Vertice c) {
    std::vector<Vertice> v(478, Vertice{0, 0, 300});
    v[127] = a;
    v[34] = b;
    v[139] = c;
    return v;
}

TEST(FaceMeshRaster, BackFacesAreCulledAndCollinearTrianglesDrawn) {
    const std::vector<int> only0 = {0};
    {  // cross <= 0 is drawn
        cv::Mat d = freshDepth();
        retouch::fillFaceMeshDepth(d, meshWithTriangle0({2, 2, 1}, {2, 12, 1}, {12, 12, 1}), &only0,
                                   nullptr);
        EXPECT_GT(drawn(d), 20);
    }
    {  // the same triangle the other way round faces away
        cv::Mat d = freshDepth();
        retouch::fillFaceMeshDepth(d, meshWithTriangle0({2, 2, 1}, {12, 12, 1}, {2, 12, 1}), &only0,
                                   nullptr);
        EXPECT_EQ(drawn(d), 0);
    }
    {  // collinear on one row: cross 0, drawn through the flat path
        cv::Mat d = freshDepth();
        retouch::fillFaceMeshDepth(d, meshWithTriangle0({2, 5, 1}, {6, 5, 1}, {10, 5, 1}), &only0,
                                   nullptr);
        EXPECT_GT(drawn(d), 0);
        EXPECT_EQ(cv::countNonZero(d < 256.0f), cv::countNonZero(d.row(5) < 256.0f));
    }
    {  // collinear on a slant: cross 0, split and drawn without a fault
        cv::Mat d = freshDepth();
        retouch::fillFaceMeshDepth(d, meshWithTriangle0({2, 2, 1}, {6, 6, 1}, {10, 10, 1}), &only0,
                                   nullptr);
        EXPECT_GT(drawn(d), 0);
    }
}

TEST(FaceMeshRaster, TheRegionPassMarksOnlyTheFrontSurface) {
    for (float behind : {0.04f, 0.06f}) {
        SCOPED_TRACE(behind);
        cv::Mat d = freshDepth();
        retouch::fillBottomFlatTriangle(d, {5, 2, 1.0f}, {1, 8, 1.0f}, {9, 8, 1.0f}, nullptr);
        cv::Mat mask = cv::Mat::zeros(d.size(), CV_8UC1);
        const float z = 1.0f + behind;
        retouch::fillBottomFlatTriangle(d, {5, 2, z}, {1, 8, z}, {9, 8, z}, &mask);
        EXPECT_EQ(cv::countNonZero(mask) > 0, behind < 0.05f);
        EXPECT_EQ(cv::countNonZero(mask), behind < 0.05f ? drawn(d) : 0);
    }
    // The region pass only reads the depth map.
    cv::Mat d = freshDepth();
    cv::Mat mask = cv::Mat::zeros(d.size(), CV_8UC1);
    retouch::fillBottomFlatTriangle(d, {5, 2, 1}, {1, 8, 1}, {9, 8, 1}, &mask);
    EXPECT_EQ(drawn(d), 0);
    EXPECT_GT(cv::countNonZero(mask), 0);
}

// A face-like set of vertices: the 36-point oval on an ellipse, the eyebrows above the eye
// line, iris centres at the eye line; every other point at the centre.
std::vector<Vertice> ovalVertices(float cx, float cy, float rx, float ry) {
    static const int oval[] = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                               397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                               172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};
    std::vector<Vertice> v(478, Vertice{cx, cy, 0});
    for (int i = 0; i < 36; ++i) {
        const float a = -1.5707963f + float(i) * 6.2831853f / 36;
        v[size_t(oval[i])] = {cx + rx * std::cos(a), cy + ry * std::sin(a), 0};
    }
    const int brow1[] = {300, 293, 334, 296, 336, 285, 295, 282, 283, 276};
    const int brow2[] = {107, 66, 105, 63, 70, 46, 53, 52, 65, 55};
    for (int i = 0; i < 10; ++i) {
        const float t = float(i % 5) / 4.0f, up = i < 5 ? 0.0f : 4.0f;
        v[size_t(brow1[i])] = {cx + rx * (0.15f + 0.4f * (i < 5 ? t : 1 - t)), cy - 0.4f * ry + up,
                               0};
        v[size_t(brow2[i])] = {cx - rx * (0.15f + 0.4f * (i < 5 ? t : 1 - t)), cy - 0.4f * ry + up,
                               0};
    }
    v[468] = {cx - 0.35f * rx, cy - 0.2f * ry, 0};
    v[473] = {cx + 0.35f * rx, cy - 0.2f * ry, 0};
    return v;
}

TEST(FaceRegionMasks, AuxiliaryMasksFromTheSkinMask) {
    const int W = 120, H = 140;
    const std::vector<Vertice> v = ovalVertices(60, 75, 40, 55);
    cv::Mat skin(H, W, CV_8UC1, cv::Scalar(200));
    skin(cv::Rect(0, 0, 10, 10)).setTo(5);   // becomes 0
    skin(cv::Rect(10, 0, 10, 10)).setTo(4);  // stays
    skin(cv::Rect(20, 0, 10, 10)).setTo(6);  // stays
    cv::Mat top = cv::Mat::zeros(H, W, CV_8UC1), brows = top.clone(), ext = top.clone();
    EXPECT_TRUE(retouch::extract_features_from_skinmask(skin, v, cv::Rect2d(0, 0, W - 1, H), top,
                                                        brows, ext));
    EXPECT_EQ(cv::countNonZero(skin(cv::Rect(0, 0, 10, 10))), 0);
    EXPECT_EQ(cv::countNonZero(skin(cv::Rect(10, 0, 10, 10)) == 4), 100);
    EXPECT_EQ(cv::countNonZero(skin(cv::Rect(20, 0, 10, 10)) == 6), 100);
    const int eyeLine = int(v[468].y);
    // Top of head: skin values outside the oval, above the eye line, last column cleared.
    EXPECT_EQ(top.at<uint8_t>(2, 50), 200);
    EXPECT_EQ(top.at<uint8_t>(75, 60), 0);                         // inside the oval
    EXPECT_EQ(cv::countNonZero(top.rowRange(eyeLine + 1, H)), 0);  // below the eye line
    EXPECT_EQ(cv::countNonZero(top.col(W - 1)), 0);
    EXPECT_GT(cv::countNonZero(top.col(W - 2)), 0);
    // Eyebrows: 1 and 2 on their sides, grown beyond their polygons.
    EXPECT_EQ(brows.at<uint8_t>(int(75 - 0.4f * 55) + 2, 60 + 20), 1);
    EXPECT_EQ(brows.at<uint8_t>(int(75 - 0.4f * 55) + 2, 60 - 20), 2);
    EXPECT_EQ(brows.at<uint8_t>(100, 60), 0);
    // Extended oval: a ring just outside the oval, below the eye line.
    EXPECT_EQ(ext.at<uint8_t>(75, 60), 0);
    EXPECT_EQ(ext.at<uint8_t>(100, 60 + 40 + 3), 200);
    EXPECT_EQ(ext.at<uint8_t>(100, 2), 0);  // beyond the ring
    EXPECT_EQ(cv::countNonZero(ext.rowRange(0, eyeLine)), 0);

    // Folding them into the regions.
    retouch::RegionMasks regions;
    for (const char* name : {"FOREHEAD_NOSE", "OVAL", "CHEEK_LEFT"})
        regions[name] = cv::Mat(H, W, CV_8UC1, cv::Scalar(0));
    regions["CHEEK_LEFT"](cv::Rect(0, 0, W, H)).setTo(255);
    retouch::add_binary_mask_tophead_to_binary_mask(regions, top);
    retouch::remove_brows_from_binary_mask(regions, brows);
    retouch::add_faceoval_extended_to_binary_mask(regions, ext);
    EXPECT_EQ(regions["FOREHEAD_NOSE"].at<uint8_t>(2, 50), 255);
    EXPECT_EQ(regions["OVAL"].at<uint8_t>(100, 60 + 40 + 3), 255);
    EXPECT_EQ(cv::countNonZero(regions["CHEEK_LEFT"] & (brows > 0)), 0);
    EXPECT_EQ(regions["CHEEK_LEFT"].at<uint8_t>(100, 60), 255);
}

TEST(DepthVolume, GainsWorkingScaleAndRamps) {
    const struct {
        int skinType;
        float bright, dark;
    } gains[] = {{6, 1.056f, 0.8808f},
                 {7, 1.1008f, 0.78544f},
                 {10, 1.1008f, 0.78544f},
                 {11, 1.056f, 0.8808f}};
    for (const auto& g : gains) {
        const retouch::DepthVolumeGains v = retouch::depthVolumeGains(100, g.skinType);
        EXPECT_NEAR(v.bright, g.bright, 1e-5) << g.skinType;
        EXPECT_NEAR(v.dark, g.dark, 1e-5) << g.skinType;
    }
    EXPECT_FLOAT_EQ(retouch::depthVolumeScale(800, 500, nullptr), 1.0f);
    EXPECT_FLOAT_EQ(retouch::depthVolumeScale(800, 700, nullptr), 0.75f);
    DEBUGRETOUCHParam debug;
    debug.maxSize = 0;  // no reduction
    EXPECT_FLOAT_EQ(retouch::depthVolumeScale(800, 700, &debug), 1.0f);
    debug.maxSize = 400;
    EXPECT_FLOAT_EQ(retouch::depthVolumeScale(800, 700, &debug), 0.5f);

    // A ramp reaches 1 at depth round(M / s) and is 0 outside.
    cv::Mat mask = cv::Mat::zeros(41, 41, CV_8UC1);
    mask(cv::Rect(5, 5, 31, 31)).setTo(255);
    const cv::Mat w = retouch::create_smooth_mask(mask, 1.525f);
    double lo = 0, hi = 0;
    cv::minMaxLoc(w, &lo, &hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_FLOAT_EQ(float(hi), 1.0f);
    const cv::Mat narrow = retouch::create_smooth_mask(mask, 0.55f);  // peaks near 0.55
    cv::minMaxLoc(narrow, nullptr, &hi);
    EXPECT_NEAR(hi, 0.55, 0.03);
    // An empty region has no ramp.
    cv::minMaxLoc(retouch::create_smooth_mask(cv::Mat::zeros(10, 10, CV_8UC1), 1.0f), nullptr, &hi);
    EXPECT_EQ(hi, 0.0);

    // Light values within half a step of 1 leave the pixels' bytes alone.
    cv::Mat face(4, 4, CV_8UC3, cv::Scalar(120, 100, 90));
    const cv::Mat before = face.clone();
    retouch::apply_depth_mask(face, cv::Mat(4, 4, CV_32FC1, cv::Scalar(1.003f)));
    EXPECT_EQ(cv::norm(face, before, cv::NORM_INF), 0.0);
    retouch::apply_depth_mask(face, cv::Mat(4, 4, CV_32FC1, cv::Scalar(1.1f)));
    EXPECT_GT(cv::norm(face, before, cv::NORM_INF), 0.0);
}

TEST(DepthVolume, TopOfHeadLightOverridesTheRegions) {
    cv::Mat forehead = cv::Mat::zeros(30, 30, CV_8UC1);
    forehead(cv::Rect(5, 10, 20, 15)).setTo(255);
    cv::Mat top = cv::Mat::zeros(30, 30, CV_8UC1);
    top(cv::Rect(5, 0, 20, 12)).setTo(90);
    const cv::Mat T =
        retouch::create_adaptive_lightmap_scaled_for_tophead(top, forehead, 1.2f, 2.0f);
    EXPECT_EQ(T.at<float>(20, 15), 0.0f);       // outside the top of the head
    EXPECT_FLOAT_EQ(T.at<float>(2, 15), 1.0f);  // top of head, outside the forehead
    EXPECT_GT(T.at<float>(11, 15), 1.0f);
    cv::Mat light(30, 30, CV_32FC1, cv::Scalar(0.9f));
    retouch::combine_lightmaps(light, T);
    EXPECT_FLOAT_EQ(light.at<float>(2, 15), 1.0f);
    EXPECT_FLOAT_EQ(light.at<float>(20, 15), 0.9f);
}

}  // namespace
