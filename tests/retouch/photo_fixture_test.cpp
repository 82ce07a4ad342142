/*
 * Loads the shared photograph fixture, fills a profile from it and checks that face 0 yields a
 * usable skin mask and region.
 */
#include "photo_fixture.h"

#include <gtest/gtest.h>

#include "retouch_precalc.h"

// The fixture holds one face the retouch profile accepts, with a skin mask and a region.
TEST(RetouchPhotoFixture, TheFaceIsMeshedAndPassesTheFaceTest) {
    const RetouchPhoto& photo = retouchPhoto();
    ASSERT_TRUE(photo.ok()) << photo.error;
    // The enlarged picture is 3288 x 2052 pixels.
    EXPECT_EQ(photo.width, 548 * RetouchPhoto::kEnlarge);
    EXPECT_EQ(photo.height, 342 * RetouchPhoto::kEnlarge);
    ASSERT_GE(photo.faceCount, 1);
    void* handle = lmvretouch_createProfile();
    photo.precalc(handle);
    RetouchPrecalc* profile = static_cast<RetouchPrecalc*>(handle);
    ASSERT_TRUE(profile->filled());
    ASSERT_GE(profile->getFaceCount(), 1);
    cv::Rect roi;
    float scale = 0;
    const cv::Mat small = profile->faceSkinMaskSmall(&roi, &scale, 0);
    ASSERT_FALSE(small.empty());
    EXPECT_GT(cv::countNonZero(small), small.total() / 10);
    EXPECT_GT(roi.width, 200);
    // Intersecting with the picture leaves the region unchanged only when no part of it sticks
    // out.
    EXPECT_TRUE((roi & cv::Rect(0, 0, photo.width, photo.height)) == roi);
    lmvretouch_destroyProfile(handle);
}
