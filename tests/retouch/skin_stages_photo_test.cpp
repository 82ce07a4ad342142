// Skin smoothing, blemish removal and depth and volume on the real photograph, through the
// engine's entry points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "depth_volume.h"
#include "lmvretouch.h"
#include "photo_fixture.h"
#include "retouch_face.h"
#include "retouch_precalc.h"
#include "retouch_stages.h"
#include "retouch_support.h"

namespace {

enum Stage { kSmooth, kBlemish, kDepth };

// Zero initialisation leaves the other stages off, so a change in the picture comes from the
// chosen stage. Passing on = 0 with a strength tests the switch by itself.
LMVRetouchParams only(Stage stage, int strength, int on = 1) {
    LMVRetouchParams p{};
    if (stage == kSmooth) p.bSmoothOn = on, p.iSmooth = strength;
    if (stage == kBlemish) p.bBlemishOn = on, p.iBlemish = strength;
    if (stage == kDepth) p.bDepthVolumeOn = on, p.iDepthVolume = strength;
    return p;
}

// The photograph's profile, filled once.
RetouchPrecalc* photoProfile() {
    // Filled on first use and kept until the process ends, so tests share it and must not change
    // it. Those that need other faces or another layout build their own profile.
    static void* handle = [] {
        void* h = lmvretouch_createProfile();
        retouchPhoto().precalc(h);
        return h;
    }();
    return static_cast<RetouchPrecalc*>(handle);
}

struct Photo : testing::Test {
    const RetouchPhoto& photo = retouchPhoto();
    RetouchPrecalc* profile = nullptr;
    cv::Rect roi;
    cv::Mat faceMask;  // the face's small mask at image size, over roi

    // The order matters: without a photograph there is nothing to fill a profile from. A failed
    // assertion here also keeps the test body from running on an empty region or mask.
    void SetUp() override {
        ASSERT_TRUE(photo.ok()) << photo.error;
        profile = photoProfile();
        ASSERT_TRUE(profile->filled());
        ASSERT_EQ(profile->getFaceCount(), 1);
        roi = retouch::scaledFaceRegion(profile, 0, photo.width, photo.height);
        ASSERT_FALSE(roi.empty());
        const cv::Mat small = profile->faceSkinMaskSmall(nullptr, nullptr, 0);
        // The mask gets the region's size, not the picture's, so positions in it are relative to
        // the region's corner.
        cv::resize(small, faceMask, roi.size(), 0, 0, cv::INTER_LINEAR);
    }

    // The bytes are taken by value and retouched in that copy, so the caller's vector stays as the
    // picture before.
    std::vector<uint8_t> applied(const LMVRetouchParams& p, std::vector<uint8_t> bytes) const {
        EXPECT_EQ(lmvretouch_apply(profile, bytes.data(), photo.width, photo.height,
                                   int(photo.rgb.step[0]), 0, 0, 0, &p),
                  0);
        return bytes;
    }
    cv::Mat view(std::vector<uint8_t>& bytes) const {
        // The Mat only points into the vector: drawing on it changes the bytes, and it is valid as
        // long as the vector is neither resized nor destroyed.
        return cv::Mat(photo.height, photo.width, CV_8UC3, bytes.data(), photo.rgb.step[0]);
    }
    // Pixels that differ between two pictures, as a mask of image size.
    cv::Mat changed(std::vector<uint8_t>& a, std::vector<uint8_t>& b) const {
        cv::Mat d;
        cv::absdiff(view(a), view(b), d);
        cv::Mat g;
        // The channels are summed without weights, so a difference of one level in a single
        // channel still counts; a grey conversion would round it away.
        cv::transform(d, g, cv::Matx13f(1, 1, 1));
        return g > 0;
    }
    // The face mask at image size, grown by `margin` pixels (no margin: exactly where it is
    // not 0).
    cv::Mat reach(int margin) const {
        cv::Mat whole = cv::Mat::zeros(photo.height, photo.width, CV_8UC1);
        // A mask value of 1 already counts as inside, since even a faint weight may change a
        // pixel.
        cv::Mat inside = faceMask > 0;
        inside.copyTo(whole(roi));
        // The square kernel grows the mask by the margin in each direction: 16 pixels need a 33 x
        // 33 kernel.
        if (margin > 0)
            cv::dilate(whole, whole,
                       cv::getStructuringElement(cv::MORPH_RECT,
                                                 cv::Size(2 * margin + 1, 2 * margin + 1)));
        return whole;
    }
    double sumAbsDiff(std::vector<uint8_t>& a, std::vector<uint8_t>& b) const {
        return cv::norm(view(a)(roi), view(b)(roi), cv::NORM_L1);
    }
};

cv::Mat luma(const cv::Mat& rgb) {
    cv::Mat y;
    cv::cvtColor(rgb, y, cv::COLOR_RGB2GRAY);
    cv::Mat f;
    // Floating point is needed because the difference of two blurs also takes negative values.
    y.convertTo(f, CV_32F);
    return f;
}

// Energy of the middle spatial frequencies of the brightness where `mask` is above 200.
double middleBandEnergy(const cv::Mat& rgb, const cv::Mat& mask) {
    const cv::Mat y = luma(rgb);
    cv::Mat fine, coarse;
    cv::GaussianBlur(y, fine, cv::Size(0, 0), 1.5);
    cv::GaussianBlur(y, coarse, cv::Size(0, 0), 6.0);
    // The narrow blur removes pixel noise and the wide one holds the broad shading, so their
    // difference keeps what lies between. The mean of its square is the energy.
    cv::Mat band = fine - coarse;
    return cv::mean(band.mul(band), mask > 200)[0];
}

TEST_F(Photo, SmoothingLowersTheSkinsMiddleFrequenciesAndTouchesNothingOutsideTheMask) {
    std::vector<uint8_t> before = photo.bytes();
    const double energy = middleBandEnergy(view(before)(roi), faceMask);
    // Starting at 0 makes the first comparison prove that the weakest strength changes something
    // too.
    double lastChange = 0;
    for (int strength : {25, 50, 100}) {
        SCOPED_TRACE(strength);
        std::vector<uint8_t> after = applied(only(kSmooth, strength), before);
        const double smoothed = middleBandEnergy(view(after)(roi), faceMask);
        // The lower strengths must remove at least 3 % of the energy, and full strength at least
        // 20 %.
        EXPECT_LT(smoothed, energy * (strength == 100 ? 0.8 : 0.97));
        const double change = sumAbsDiff(after, before);
        EXPECT_GT(change, lastChange);  // grows with the strength
        lastChange = change;
        // Nothing changes where the face mask at image size is 0.
        const cv::Mat moved = changed(after, before);
        EXPECT_EQ(cv::countNonZero(moved & ~reach(0)), 0);
        // At least a tenth of the region has to move, so an empty result cannot satisfy the check
        // above.
        EXPECT_GT(cv::countNonZero(moved), faceMask.total() / 10);
    }
}

// A dark spot about a third of an iris across, painted on the skin of a cheek.
struct Spot {
    cv::Point centre;
    int radius;
};

Spot cheekSpot(const RetouchPhoto& photo, const cv::Rect& roi, const cv::Mat& faceMask) {
    const float* lm = photo.face(0);
    const double iris = std::hypot((lm[3 * 469] - lm[3 * 471]) * photo.width,
                                   (lm[3 * 469 + 1] - lm[3 * 471 + 1]) * photo.height);
    // The radius is a sixth of the iris's width and at least 2 pixels, so that a small photograph
    // still gets a real disc.
    const int radius = std::max(2, int(iris / 6));
    // The skin point deepest inside the face mask: with the stand-in mesh and the feature
    // masks that is on the cheek beside the jaw.
    cv::Mat inside = faceMask > 250, distance;
    // The transform gives each mask pixel its distance to the nearest pixel outside, so the
    // largest value marks the centre of the widest skin.
    cv::distanceTransform(inside, distance, cv::DIST_L2, 3);
    const cv::Rect area(0, 0, roi.width, roi.height);
    cv::Point best;
    double deepest = 0;
    cv::minMaxLoc(distance, nullptr, &deepest, nullptr, &best);
    // The contrast ring reaches 4 radii, so 5 radii of skin keep the ring and its surroundings
    // within the mask.
    EXPECT_GT(deepest, 5.0 * radius) << "no skin wide enough for the spot";
    // The maximum was found relative to the region, so the region's corner is added to get picture
    // coordinates.
    return {best + area.tl() + roi.tl(), radius};
}

TEST_F(Photo, BlemishRemovalTakesOutADarkSpotOnACheek) {
    const Spot spot = cheekSpot(photo, roi, faceMask);
    std::vector<uint8_t> before = photo.bytes();
    // This view shares the memory of the bytes, so painting the spot below puts it into the
    // picture that is retouched.
    cv::Mat img = view(before);
    cv::Mat spotMask = cv::Mat::zeros(img.size(), CV_8UC1), ringMask = spotMask.clone();
    cv::circle(spotMask, spot.centre, spot.radius, 255, cv::FILLED);
    // A disc of 4 radii with its inner 2 radii cleared leaves a ring of plain skin, well away from
    // the spot and from pixels its repair may touch.
    cv::circle(ringMask, spot.centre, 4 * spot.radius, 255, cv::FILLED);
    cv::circle(ringMask, spot.centre, 2 * spot.radius, 0, cv::FILLED);
    const cv::Scalar skin = cv::mean(img, ringMask);
    // The spot takes the mean skin colour around it at 55 % of its level, so it is darker but
    // keeps roughly the same hue.
    img.setTo(skin * 0.55, spotMask);
    auto contrast = [&](std::vector<uint8_t>& bytes) {
        const cv::Mat y = luma(view(bytes));
        return cv::mean(y, ringMask)[0] - cv::mean(y, spotMask)[0];
    };
    const double painted = contrast(before);
    // The painted spot must stand out clearly, or halving its contrast would prove little.
    ASSERT_GT(painted, 30.0);
    double lastChange = 0;
    for (int strength : {25, 50, 100}) {
        SCOPED_TRACE(strength);
        std::vector<uint8_t> after = applied(only(kBlemish, strength), before);
        // Only full strength has to halve the contrast; the lower ones are held to a change that
        // grows with strength.
        if (strength == 100) {
            EXPECT_LT(contrast(after), painted * 0.5);
        }
        const double change = sumAbsDiff(after, before);
        EXPECT_GT(change, lastChange);
        lastChange = change;
        // The repair masks reach a few pixels past the face mask, no further.
        EXPECT_EQ(cv::countNonZero(changed(after, before) & ~reach(16)), 0);
    }
}

TEST_F(Photo, DepthAndVolumeLightensAndDarkensTheRegionsOnTheSkinOnly) {
    std::vector<uint8_t> before = photo.bytes();
    retouch::DepthVolumeMasks masks;
    // Called directly to get the light map and the region masks, which the entry point does not
    // return. It uses strength 100 like the run below, so the map describes that run.
    const cv::Mat light = retouch::depthVolumeFaceLight(
        profile, 0, faceMask, roi, photo.width, photo.height, 100, nullptr, &masks, nullptr);
    ASSERT_EQ(light.size(), roi.size());
    ASSERT_EQ(masks.skin.size(), roi.size());  // no reduction below 600 columns
    std::vector<uint8_t> after = applied(only(kDepth, 100), before);
    cv::Mat labBefore, labAfter;
    cv::cvtColor(view(before)(roi), labBefore, cv::COLOR_RGB2Lab);
    cv::cvtColor(view(after)(roi), labAfter, cv::COLOR_RGB2Lab);
    cv::Mat L0, L1;
    cv::extractChannel(labBefore, L0, 0);
    cv::extractChannel(labAfter, L1, 0);
    const cv::Mat deepSkin = masks.skin > 0;
    int lighter = 0, darker = 0;
    for (const auto& region : masks.regions) {
        SCOPED_TRACE(region.first);
        // rfind with position 0 matches only at the start of the name, so this is a prefix test
        // covering the regions that begin with CHEEK.
        const bool brighten = region.first.rfind("CHEEK", 0) == 0 ||
                              region.first == "FOREHEAD_NOSE" || region.first == "LIP_BOTTOM";
        // Deep inside: at least 6 pixels from the region's edge, on skin, where the light map
        // moved the lightness by a visible step.
        cv::Mat inner;
        cv::erode(region.second, inner, cv::getStructuringElement(cv::MORPH_RECT, {13, 13}));
        // The map works around 1, with larger values lightening and smaller ones darkening. The 1
        // % margin drops pixels whose change could vanish in 8-bit rounding.
        const cv::Mat strong = brighten ? (light > 1.01f) : (light < 0.99f);
        // Very dark and very bright pixels are left out, since they have little room to move
        // before the range ends.
        const cv::Mat where = inner & deepSkin & strong & (L0 > 20) & (L0 < 235);
        // A region without usable pixels is passed over; the two counters after the loop make sure
        // that a lightened and a darkened region were really measured.
        if (cv::countNonZero(where) == 0) continue;
        const double moved = cv::mean(L1, where)[0] - cv::mean(L0, where)[0];
        if (brighten) {
            EXPECT_GT(moved, 0.5);
            ++lighter;
        } else {
            EXPECT_LT(moved, -0.5);
            ++darker;
        }
    }
    EXPECT_GT(lighter, 0);
    EXPECT_GT(darker, 0);
    // Off the skin nothing changes; only lightness moves.
    const cv::Mat moved = changed(after, before);
    EXPECT_EQ(cv::countNonZero(moved & ~reach(0)), 0);
    EXPECT_GT(cv::countNonZero(moved), 100);
    std::vector<cv::Mat> ab0, ab1;
    cv::split(labBefore, ab0);
    cv::split(labAfter, ab1);
    // Channels 1 and 2 hold the colour. The conversions to RGB bytes and back shift them slightly,
    // so their mean difference is bounded rather than required to be 0.
    for (int c = 1; c <= 2; ++c) {
        cv::Mat d;
        cv::absdiff(ab0[size_t(c)], ab1[size_t(c)], d);
        EXPECT_LE(cv::mean(d)[0], 0.5);
    }
    double lastChange = 0;
    for (int strength : {25, 50, 100}) {
        std::vector<uint8_t> out = applied(only(kDepth, strength), before);
        const double change = sumAbsDiff(out, before);
        EXPECT_GT(change, lastChange) << strength;
        lastChange = change;
    }
}

TEST_F(Photo, SwitchedOffOrZeroStrengthLeavesTheWholeBufferAndOutsideTheRegionStaysPut) {
    std::vector<uint8_t> before = photo.bytes();
    for (Stage stage : {kSmooth, kBlemish, kDepth}) {
        SCOPED_TRACE(stage);
        EXPECT_EQ(applied(only(stage, 100, 0), before), before);
        // Switched on with strength 0: this too must return the bytes unchanged.
        EXPECT_EQ(applied(only(stage, 0), before), before);
    }
    LMVRetouchParams all = only(kSmooth, 100);
    all.bBlemishOn = all.bDepthVolumeOn = 1;
    all.iBlemish = all.iDepthVolume = 100;
    std::vector<uint8_t> after = applied(all, before);
    cv::Mat outside = cv::Mat::ones(photo.height, photo.width, CV_8UC1) * 255;
    // Only the region is cleared, so the check covers the rest of the picture with the three
    // stages running together.
    outside(roi).setTo(0);
    EXPECT_EQ(cv::countNonZero(changed(after, before) & outside), 0);
    EXPECT_NE(after, before);
}

TEST_F(Photo, SixteenBitBlueFirstAndAlphaBuffersGetTheRgbPathsBytes) {
    LMVRetouchParams all = only(kSmooth, 80);
    all.bBlemishOn = all.bDepthVolumeOn = 1;
    all.iBlemish = all.iDepthVolume = 80;
    const std::vector<uint8_t> rgbBefore = photo.bytes();
    const std::vector<uint8_t> rgbAfter = applied(all, rgbBefore);
    ASSERT_NE(rgbAfter, rgbBefore);
    // The rows must be packed without padding, because the conversion below gets width and height
    // but no stride.
    ASSERT_EQ(photo.rgb.step[0], size_t(photo.width) * 3);
    for (const Layout& layout : convertedLayouts()) {
        const int is16bit = layout.is16bit, isBGR = layout.isBGR, hasAlpha = layout.hasAlpha;
        SCOPED_TRACE(testing::Message()
                     << "16-bit " << is16bit << " BGR " << isBGR << " alpha " << hasAlpha);
        const LayoutPicture before =
            layoutFromRgb(rgbBefore.data(), photo.width, photo.height, is16bit, isBGR, hasAlpha);
        void* handle = lmvretouch_createProfile();
        // The profile is filled from the converted buffer itself, so the analysis has to read the
        // layout as correctly as the stages do.
        photo.precalc(handle, before.bytes.data(), before.stride, is16bit, isBGR, hasAlpha);
        LayoutPicture after = before;
        EXPECT_EQ(lmvretouch_apply(handle, after.bytes.data(), after.width, after.height,
                                   after.stride, is16bit, isBGR, hasAlpha, &all),
                  0);
        // The converted result is checked against the RGB run, so a swapped channel or a lost
        // alpha value would show up as a mismatch.
        EXPECT_EQ(layoutMismatches(after, before, rgbBefore.data(), rgbAfter.data()), 0u);
        lmvretouch_destroyProfile(handle);
    }
}

// Two equal faces side by side: the faces-on-threads path gives the same bytes as the one after
// the other.
TEST_F(Photo, TwoEqualFacesGiveTheSameBytesOnThreads) {
    // The face with a margin, twice, on a canvas of the photograph's height.
    const cv::Rect crop = cv::Rect(roi.x - roi.width / 2, 0, 2 * roi.width, photo.height) &
                          cv::Rect(0, 0, photo.width, photo.height);
    cv::Mat canvas(photo.height, 2 * crop.width, CV_8UC3);
    photo.rgb(crop).copyTo(canvas(cv::Rect(0, 0, crop.width, crop.height)));
    photo.rgb(crop).copyTo(canvas(cv::Rect(crop.width, 0, crop.width, crop.height)));
    std::vector<float> lm;
    for (int copy = 0; copy < 2; ++copy)
        for (int k = 0; k < 478; ++k) {
            const float* p = photo.face(0) + 3 * k;
            // The x fraction becomes picture pixels, moves into the crop and its copy, and is
            // divided by the canvas width. Say 0.3 of 1000 pixels with a crop 400 wide from x =
            // 100: 300 - 100 = 200, so 200/800 = 0.25, and 600/800 = 0.75 for the second copy. The
            // height is the photograph's, so y stays.
            lm.push_back((p[0] * float(photo.width) - float(crop.x) + float(copy * crop.width)) /
                         float(canvas.cols));
            lm.push_back(p[1]);
            lm.push_back(p[2]);
        }
    const std::vector<float> shapes(2 * 52, 0.0f);
    const int types[2] = {0, 0};
    LMVRetouchParams all = only(kSmooth, 100);
    all.bBlemishOn = all.bDepthVolumeOn = 1;
    all.iBlemish = all.iDepthVolume = 100;
    std::vector<uint8_t> results[2];
    for (int threads : {0, 1}) {
        // Each pass fills a new profile, so nothing the first run left behind can reach the
        // second.
        void* handle = lmvretouch_createProfile();
        lmvretouch_precalc(handle, photo.skinSegmentation, nullptr, canvas.cols, canvas.rows, 2,
                           lm.data(), shapes.data(), types, canvas.data, canvas.cols, canvas.rows,
                           int(canvas.step[0]), 0, 0, 0);
        auto* p = static_cast<RetouchPrecalc*>(handle);
        ASSERT_EQ(p->getFaceCount(), 2);
        // Overlapping regions would let one face's result feed the other, and the bytes could then
        // depend on the order of work.
        ASSERT_TRUE((p->faceROI(0) & p->faceROI(1)).empty());
        all.bFaceThreads = threads;
        // The canvas owns one block without row padding, so its bytes can be copied as a whole;
        // both runs start from the same untouched pixels.
        results[threads].assign(canvas.data, canvas.data + canvas.total() * 3);
        EXPECT_EQ(lmvretouch_apply(handle, results[threads].data(), canvas.cols, canvas.rows,
                                   int(canvas.step[0]), 0, 0, 0, &all),
                  0);
        lmvretouch_destroyProfile(handle);
    }
    // Rules out that the two results agree only because neither run changed anything.
    EXPECT_NE(results[0], std::vector<uint8_t>(canvas.data, canvas.data + canvas.total() * 3));
    EXPECT_EQ(results[0], results[1]);
}

// A face without a small mask is skipped; the stage goes on with the next face and reports
// false.
TEST_F(Photo, AFaceWithoutAMaskIsSkippedAndTheNextFaceIsStillRetouched) {
    // Face 0 lies wholly right of the picture, so it has no region and no mask.
    std::vector<float> lm(photo.face(0), photo.face(0) + 478 * 3);
    // x is a fraction of the width, so adding 2 moves the face two picture widths to the right.
    for (int k = 0; k < 478; ++k) lm[size_t(3 * k)] += 2.0f;
    lm.insert(lm.end(), photo.face(0), photo.face(0) + 478 * 3);
    RetouchPrecalc two;
    two.calc(photo.width, photo.height, 2, lm.data(), nullptr, nullptr, photo.skinSegmentation,
             photo.rgb.data, photo.width, photo.height, int(photo.rgb.step[0]), 0, 0, 0);
    ASSERT_EQ(two.getFaceCount(), 2);
    ASSERT_TRUE(two.faceSkinMaskSmall(nullptr, nullptr, 0).empty());
    ASSERT_FALSE(two.faceSkinMaskSmall(nullptr, nullptr, 1).empty());
    using StageFn = bool (*)(uint8_t*, int, int, int, RetouchPrecalc*);
    // Lambdas without captures convert to plain function pointers, which gives the three stages
    // one signature despite their different arguments and results.
    const StageFn stages[3] = {
        [](uint8_t* d, int w, int h, int s, RetouchPrecalc* p) {
            return doSkinSmoothing(d, w, h, s, 0, 0, 0, p, false, 100, nullptr, nullptr) != 0;
        },
        [](uint8_t* d, int w, int h, int s, RetouchPrecalc* p) {
            return doBlemish(d, w, h, s, 0, 0, 0, p, false, 100, nullptr, nullptr);
        },
        [](uint8_t* d, int w, int h, int s, RetouchPrecalc* p) {
            return doDepthAndVolume(d, w, h, s, 0, 0, 0, p, 100, 60, nullptr, nullptr);
        }};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::vector<uint8_t> before = photo.bytes(), bytes = before;
        testing::internal::CaptureStdout();
        const bool ok =
            stages[i](bytes.data(), photo.width, photo.height, int(photo.rgb.step[0]), &two);
        const std::string out = testing::internal::GetCapturedStdout();
        // False reports the skipped face; it does not mean that the buffer is unchanged, as the
        // last two checks show.
        EXPECT_FALSE(ok);
        EXPECT_NE(out.find("NO SKINMASK!"), std::string::npos);
        EXPECT_NE(bytes, before);  // the second face was retouched all the same
        EXPECT_EQ(cv::countNonZero(changed(bytes, before) & ~reach(16)), 0);
    }
}

// A buffer cut through the face (a rendering of another aspect): the region is cut at the
// buffer's edge and the mask keeps its place.
TEST_F(Photo, ARegionCutAtTheBuffersEdgeKeepsItsMaskInPlace) {
    // The cut runs through the middle of the region, while the width, and with it the scale, stays
    // the same.
    const int rows = roi.y + roi.height / 2;
    std::vector<uint8_t> before = photo.bytes();
    // Whole rows are dropped from the end, so the stride still fits the shortened buffer.
    before.resize(size_t(rows) * photo.rgb.step[0]);
    std::vector<uint8_t> after = before;
    const LMVRetouchParams p = only(kSmooth, 100);
    ASSERT_EQ(lmvretouch_apply(profile, after.data(), photo.width, rows, int(photo.rgb.step[0]), 0,
                               0, 0, &p),
              0);
    ASSERT_NE(after, before);
    // The fixture's view assumes the photograph's full height and would read past these shorter
    // vectors, so the Mats are made here.
    const cv::Mat a(rows, photo.width, CV_8UC3, after.data()),
        b(rows, photo.width, CV_8UC3, before.data());
    cv::Mat d;
    cv::absdiff(a, b, d);
    cv::Mat moved;
    cv::transform(d, moved, cv::Matx13f(1, 1, 1));
    // The mask is built at its full-height place and then cut. One squeezed into the shortened
    // region would put changes outside it.
    EXPECT_EQ(cv::countNonZero((moved > 0) & ~reach(0).rowRange(0, rows)), 0);
}

}  // namespace
