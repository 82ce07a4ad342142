// Eye circles, eye enhancement, eye enlargement and teeth whitening on the real photograph,
// through the engine's entry point.
#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "eye_region.h"
#include "eye_stages.h"
#include "lmvretouch.h"
#include "photo_fixture.h"
#include "retouch_precalc.h"

namespace {

// Row 0 is the left eye and row 1 the right. Each row holds 16 contour points and 15 under-eye
// points, so one box made from all 31 covers both the opening and the skin below it, and serves
// the circles stage and the enhancement stage alike.
const int kEyeArea[2][31] = {
    // contour, then the under-eye outline
    {362, 382, 381, 380, 374, 373, 390, 249, 263, 466, 388, 387, 386, 385, 384, 398,
     463, 341, 256, 252, 253, 254, 339, 255, 359, 261, 347, 330, 355, 343, 357},
    {33,  7,  163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246,
     130, 25, 110, 24,  23,  22,  26,  112, 243, 128, 114, 126, 101, 118, 228}};
const int kMouth[20] = {78,  191, 80,  81,  82,  13, 312, 311, 310, 415,
                        308, 325, 319, 403, 316, 15, 86,  179, 89,  96};

// Bounding box of landmarks in pixels, grown by `grow` of the face scale on each side.
cv::Rect around(const float* lm, const int* idx, int n, int width, int height, float grow) {
    // The limits start inverted, so the first landmark replaces all four of them.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < n; ++i) {
        x0 = std::min(x0, lm[3 * idx[i]] * width);
        x1 = std::max(x1, lm[3 * idx[i]] * width);
        y0 = std::min(y0, lm[3 * idx[i] + 1] * height);
        y1 = std::max(y1, lm[3 * idx[i] + 1] * height);
    }
    // The margin is worked out from the height alone and used in both directions, so it is the
    // same number of pixels sideways and up.
    const float m = grow * faceHeightFactor(lm) * float(height);
    // The right and bottom edges of a cv::Rect are exclusive, hence the + 1. The intersection
    // keeps the box usable as a region of the picture even when landmarks lie beyond its border.
    return cv::Rect(cv::Point(int(x0 - m), int(y0 - m)),
                    cv::Point(int(x1 + m) + 1, int(y1 + m) + 1)) &
           cv::Rect(0, 0, width, height);
}

}  // namespace

TEST(EyeStagesPhoto, EachStageChangesOnlyItsEyeOrMouthBoxes) {
    const RetouchPhoto& photo = retouchPhoto();
    ASSERT_TRUE(photo.ok()) << photo.error;
    void* handle = lmvretouch_createProfile();
    photo.precalc(handle);
    // The handle is used as the RetouchPrecalc itself, which gives the test the same landmarks for
    // its boxes as the profile holds.
    RetouchPrecalc* profile = static_cast<RetouchPrecalc*>(handle);
    ASSERT_TRUE(profile->filled());
    ASSERT_GE(profile->getFaceCount(), 1);

    // Pointers to members let one loop switch on a single stage at a time and set its strength.
    struct Stage {
        const char* name;
        int32_t LMVRetouchParams::*on;
        int32_t LMVRetouchParams::*strength;
        bool mouth;
    };
    const Stage stages[] = {
        {"eye circles", &LMVRetouchParams::bEyeCirclesOn, &LMVRetouchParams::iEyeCircles, false},
        {"eye enhancement", &LMVRetouchParams::bEyeEnhanceOn, &LMVRetouchParams::iEyeEnhance,
         false},
        {"eye enlargement", &LMVRetouchParams::bEyeEnlargeOn, &LMVRetouchParams::iEyeEnlarge,
         false},
        {"teeth", &LMVRetouchParams::bTeethOn, &LMVRetouchParams::iTeeth, true}};
    for (const Stage& s : stages) {
        LMVRetouchParams p{};
        p.*s.on = 1;
        p.*s.strength = 80;
        // Each stage starts from a new copy of the photograph, so changes do not add up from stage
        // to stage and photo.rgb stays the reference.
        std::vector<uint8_t> bytes = photo.bytes();
        testing::internal::CaptureStdout();
        EXPECT_EQ(lmvretouch_apply(handle, bytes.data(), photo.width, photo.height,
                                   int(photo.rgb.step[0]), 0, 0, 0, &p),
                  0);
        const std::string out = testing::internal::GetCapturedStdout();
        const cv::Mat after(photo.height, photo.width, CV_8UC3, bytes.data(), photo.rgb.step[0]);
        cv::Mat diff, changed;
        cv::absdiff(after, photo.rgb, diff);
        // The row of ones adds the three channel differences into one channel, so a pixel that
        // differs by (0, 1, 0) gives 1 and counts as changed.
        cv::transform(diff, changed, cv::Matx13f(1, 1, 1));
        changed = changed > 0;
        // Counted before the boxes are erased below; otherwise a stage that did nothing would pass
        // the final check.
        const int total = cv::countNonZero(changed);
        EXPECT_GT(total, 0) << s.name << " changed nothing; said: " << out;
        for (int f = 0; f < profile->getFaceCount(); ++f) {
            const float* lm = profile->getFaceLandmarks(f);
            if (s.mouth) {
                changed(around(lm, kMouth, 20, photo.width, photo.height, 0.06f)).setTo(0);
            } else if (s.on == &LMVRetouchParams::bEyeEnlargeOn) {
                // Enlargement is held to the exact box calcEyeData returns, with no margin added.
                for (bool left : {true, false}) {
                    EyeData d;
                    calcEyeData(nullptr, photo.width, photo.height, 0, 0, 0, 0, lm, &d, left);
                    changed(cv::Rect(d.x, d.y, d.width, d.height) &
                            cv::Rect(0, 0, photo.width, photo.height))
                        .setTo(0);
                }
            } else {
                for (int e = 0; e < 2; ++e)
                    changed(around(lm, kEyeArea[e], 31, photo.width, photo.height, 0.06f)).setTo(0);
            }
        }
        EXPECT_EQ(cv::countNonZero(changed), 0) << s.name << ": of " << total << " changed pixels";
    }
    lmvretouch_destroyProfile(handle);
}
