// Top-of-head measurement on synthetic heads (a dark head over a light background above a known
// face box), and the contour limits.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "LMVAutoCrop.h"

namespace {

// 400 x 512 RGB: a dark hair ellipse whose top is at row 100, a skin face over rows 200 to 400.
struct SyntheticHead {
    static constexpr int W = 400, H = 512, kTop = 100;
    cv::Mat rgb{H, W, CV_8UC3, cv::Scalar(180, 200, 230)};
    NormalizedRect face{0.5f, 300.0f / H, 200.0f / H, 160.0f / W, 0};
    SyntheticHead() {
        cv::ellipse(rgb, cv::Point(200, 260), cv::Size(110, 160), 0, 0, 360, cv::Scalar(60, 40, 30),
                    cv::FILLED);
        cv::ellipse(rgb, cv::Point(200, 300), cv::Size(80, 100), 0, 0, 360,
                    cv::Scalar(220, 170, 140), cv::FILLED);
    }
    cv::Mat bgr() const {
        cv::Mat out;
        cv::cvtColor(rgb, out, cv::COLOR_RGB2BGR);
        return out;
    }
};

TEST(TopOfHead, FindsTheTopOfADarkHead) {
    SyntheticHead head;
    float confidence = -1;
    const float top =
        LMVAutoCrop::getTopOfHead(head.rgb.data, head.W, head.H, int(head.rgb.step), 0, 0, 0,
                                  head.face, LMVTOPHEADParams(), false, &confidence);
    EXPECT_NEAR(top * head.H, head.kTop, 4);
    EXPECT_NEAR(confidence, 1.0f, 0.02f) << "brightness, Cr and Cb agree";

    // The same picture in BGR order, measured as BGR, gives the same top.
    cv::Mat bgr = head.bgr();
    float bgrConfidence = -1;
    const float bgrTop =
        LMVAutoCrop::getTopOfHead(bgr.data, head.W, head.H, int(bgr.step), 0, 1, 0, head.face,
                                  LMVTOPHEADParams(), false, &bgrConfidence);
    EXPECT_FLOAT_EQ(bgrTop, top);

    // With an alpha channel.
    cv::Mat rgba;
    cv::cvtColor(head.rgb, rgba, cv::COLOR_RGB2RGBA);
    EXPECT_FLOAT_EQ(LMVAutoCrop::getTopOfHead(rgba.data, head.W, head.H, int(rgba.step), 0, 0, 1,
                                              head.face, LMVTOPHEADParams(), false, &confidence),
                    top);
}

TEST(TopOfHead, NothingToMeasure) {
    SyntheticHead head;
    LMVTOPHEADParams params;
    float confidence = 0.5f;
    // Reserved set or switched off: 0, confidence untouched.
    EXPECT_EQ(LMVAutoCrop::getTopOfHead(head.rgb.data, head.W, head.H, int(head.rgb.step), 1, 0, 0,
                                        head.face, params, false, &confidence),
              0);
    params.disable = 1;
    EXPECT_EQ(LMVAutoCrop::getTopOfHead(head.rgb.data, head.W, head.H, int(head.rgb.step), 0, 0, 0,
                                        head.face, params, false, &confidence),
              0);
    EXPECT_EQ(confidence, 0.5f);
    // A face at the top edge leaves fewer than 16 rows to search.
    const NormalizedRect high{0.5f, 110.0f / head.H, 200.0f / head.H, 0.4f, 0};
    EXPECT_EQ(LMVAutoCrop::getTopOfHead(head.rgb.data, head.W, head.H, int(head.rgb.step), 0, 0, 0,
                                        high, LMVTOPHEADParams(), true, &confidence),
              0);
    EXPECT_EQ(confidence, 0.5f);

    // A flat background above the face: no contour passes, the result is (y0 - 1) / height.
    cv::Mat flat(head.H, head.W, CV_8UC3, cv::Scalar(180, 200, 230));
    cv::ellipse(flat, cv::Point(200, 300), cv::Size(80, 100), 0, 0, 360, cv::Scalar(220, 170, 140),
                cv::FILLED);
    const float none = LMVAutoCrop::getTopOfHeadInRect(flat.data, head.W, head.H, int(flat.step), 0,
                                                       0, 0, head.face, LMVTOPHEADParams(), 112, 0,
                                                       176, 150, false, &confidence);
    EXPECT_FLOAT_EQ(none, -1.0f / head.H);
    EXPECT_EQ(confidence, 0);
}

TEST(TopOfHead, ParametersThatOpenCVRefusesFindNoTop) {
    SyntheticHead head;
    LMVTOPHEADParams even;
    even.y_median_window = 4;
    float confidence = 0.5f;
    EXPECT_EQ(
        LMVAutoCrop::getTopOfHeadInRect(head.rgb.data, head.W, head.H, int(head.rgb.step), 0, 0, 0,
                                        head.face, even, 112, 0, 176, 150, true, &confidence),
        0);
    EXPECT_EQ(confidence, 0);
    // A search rectangle outside the picture.
    EXPECT_EQ(LMVAutoCrop::getTopOfHeadInRect(head.rgb.data, head.W, head.H, int(head.rgb.step), 0,
                                              0, 0, head.face, LMVTOPHEADParams(), 300, 0, 176, 150,
                                              true, &confidence),
              0);
}

std::vector<LMVPOINT> outline(int x, int y, int w, int h) {
    std::vector<LMVPOINT> c;
    for (int i = x; i <= x + w; ++i) c.push_back({i, y});
    for (int j = y + 1; j <= y + h; ++j) c.push_back({x + w, j});
    for (int i = x + w - 1; i >= x; --i) c.push_back({i, y + h});
    for (int j = y + h - 1; j > y; --j) c.push_back({x, j});
    return c;
}

TEST(TopOfHead, ContourLimits) {
    const LMVTOPHEADParams p;
    // Search rectangle 200 x 150 above a face 100 rows high.
    struct Case {
        const char* what;
        std::vector<std::vector<LMVPOINT>> contours;
        bool gradient;
        float top;
    } cases[] = {
        {"no contours", {}, false, -1},
        {"only border points", {outline(0, 0, 3, 3)}, false, -1},
        {"a head-like box", {outline(40, 60, 120, 80)}, false, 60},
        {"the largest contour decides",
         {outline(40, 60, 120, 80), outline(10, 10, 5, 5)},
         false,
         60},
        {"too tall", {outline(40, 5, 120, 140)}, false, -1},
        {"too far above the face", {outline(40, 20, 120, 40)}, false, -1},
        {"thin: shape limits refuse it", {outline(40, 140, 120, 6)}, false, -1},
        {"thin: gradient limits take it", {outline(40, 140, 120, 6)}, true, 140},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getMaxContourTop(c.contours, 200, 100, 150, p, c.gradient, nullptr), c.top)
            << c.what;
    std::vector<LMVPOINT> largest;
    getMaxContourTop({outline(0, 0, 200, 60)}, 200, 100, 150, p, false, &largest);
    for (const LMVPOINT& pt : largest) {
        EXPECT_GE(pt.x, 4);
        EXPECT_LE(pt.x, 196);
        EXPECT_GE(pt.y, 4);
    }
    EXPECT_FALSE(largest.empty());
    EXPECT_EQ(getMaxContourTop({outline(40, 60, 120, 80)}, 200, 0, 150, p, false, nullptr), -1)
        << "a face without height";
}

}  // namespace
