// Every face control of both roads (Retouching 2.0 on: the retouch engine; off: the face kit)
// on real portraits of opencv-doc and dlib, through the real loader, the platform and our AI engine
// library's face models and skin segmentation: at 100 with the others off, the picture changes
// inside the face, mostly in the control's own region, and nowhere beyond the face, and at 50
// (where the panels start) it still acts there; the controls a road does not offer change nothing.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Environment.h"
#include "face_roads_support.h"
#include "loaded_fixtures.h"

namespace {

using face_roads::Faces;
using face_roads::findFaces;
using face_roads::greyDifference;
using face_roads::grow;
using face_roads::kEyeLeft;
using face_roads::kEyeRight;
using face_roads::kLips;
using face_roads::kOval;
using face_roads::kUnderEyeLeft;
using face_roads::kUnderEyeRight;
using face_roads::Portrait;
using face_roads::portraitPicture;
using face_roads::portraits;
using face_roads::shortName;

// Landmark outlines of the mesh.
const std::vector<int> kMouthInner = {78,  95,  88,  178, 87,  14, 317, 402, 318, 324,
                                      308, 415, 310, 311, 312, 13, 82,  81,  80,  191};
const std::vector<int> kBrowRight = {70, 63, 105, 66, 107, 55, 65, 52, 53, 46};
const std::vector<int> kBrowLeft = {300, 293, 334, 296, 336, 285, 295, 282, 283, 276};

// The test portrait, its R, G, B copy and its one face.
void portraitWithItsFace(const Portrait& portrait, cv::Mat& bgr, cv::Mat& rgb, Faces& faces) {
    bgr = portraitPicture(portrait);
    ASSERT_FALSE(bgr.empty()) << portrait.path << " (opencv-doc)";
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    ASSERT_TRUE(findFaces(rgb, faces));
    ASSERT_EQ(faces.count, 1) << portrait.path;
}

// The preview of the photograph corrected with the face controls `control` sets on the given
// road, as the program corrects it; `byHand`: the face the face kit found is replaced by one
// placed by its eyes, as a face the user adds by two clicks.
cv::Mat correctedView(const std::string& path, Faces& faces, bool retouching2,
                      const std::function<void(LMVParams&)>& control, bool byHand = false) {
    const auto placeByHand = [](QLMVPlatform& facade) {
        LMV_FACE* list = nullptr;
        int count = 0;
        EXPECT_EQ(facade.getFaceList(&list, &count), 0);
        EXPECT_EQ(count, 1);
        if (count == 1 && list) {
            LMV_FACE placed;
            std::memset(&placed, 0, sizeof placed);
            placed.leftEye = list[0].leftEye;
            placed.rightEye = list[0].rightEye;
            EXPECT_EQ(facade.removeFace(list[0].id), 0);
            EXPECT_EQ(facade.addFaces(&placed, 1), 0);
        }
    };
    cv::Mat view =
        face_roads::corrected(path, faces, retouching2, control,
                              byHand ? std::function<void(QLMVPlatform&)>(placeByHand) : nullptr);
    EXPECT_FALSE(view.empty()) << "loading or correcting " << path << " failed";
    return view;
}

// Beyond the face with a margin of a tenth of its size, in a picture `scale` times the analysed
// one.
cv::Mat beyondFace(const Faces& faces, cv::Size size, double scale) {
    const cv::Mat oval = faces.polygon(kOval, size, scale);
    const cv::Rect box = cv::boundingRect(oval);
    const int margin = std::max(box.width, box.height) / 10;
    cv::Mat beyond = grow(oval, 2 * margin + 1);
    cv::bitwise_not(beyond, beyond);
    return beyond;
}

// The face's skin in the analysed picture: its outline `inset` pixels inside, without the eyes,
// brows and lips and half an eye's width round them.
cv::Mat faceSkin(const Faces& faces, cv::Size size, float eyeWidth, int inset) {
    cv::Mat skin;
    cv::erode(faces.polygon(kOval, size, 1.0), skin, cv::Mat(), cv::Point(-1, -1), inset);
    skin.setTo(0, grow(faces.polygon(kEyeRight, size, 1.0) | faces.polygon(kEyeLeft, size, 1.0) |
                           faces.polygon(kBrowRight, size, 1.0) |
                           faces.polygon(kBrowLeft, size, 1.0) | faces.polygon(kLips, size, 1.0),
                       int(eyeWidth / 2)));
    return skin;
}

// The skin-coloured pixels of an R, G, B picture, `inset` pixels inside their edges.
cv::Mat skinColoured(const cv::Mat& rgb, int inset) {
    cv::Mat ycrcb, coloured;
    cv::cvtColor(rgb, ycrcb, cv::COLOR_RGB2YCrCb);
    cv::inRange(ycrcb, cv::Scalar(80, 130, 85), cv::Scalar(255, 180, 135), coloured);
    cv::erode(coloured, coloured, cv::Mat(), cv::Point(-1, -1), inset);
    return coloured;
}

// A test portrait with its R, G, B copy and its one face, and a folder for the pictures a test
// writes.
class WithPortrait : public ::testing::Test {
protected:
    // Finds the portrait's face with the libraries where the program finds them.
    void sit(const Portrait& portrait) {
        Environment::setBinDirectory(QString::fromStdString(loaded_fixtures::libDir()));
        ASSERT_TRUE(dir.isValid());
        ASSERT_NO_FATAL_FAILURE(portraitWithItsFace(portrait, bgr, rgb, faces));
    }
    std::string file(const char* name) const { return dir.path().toStdString() + "/" + name; }
    // Writes `bgr` as `name` in the folder, to `path`.
    void write(const char* name) {
        path = file(name);
        ASSERT_TRUE(cv::imwrite(path, bgr));
    }

    QTemporaryDir dir;
    cv::Mat bgr, rgb;
    Faces faces;
    std::string path;
};

struct Control {
    const char* name;
    bool retouching2, faceKit;  // offered on each road
    bool local;                 // eyes, teeth, lips, catchlights: judged by changed pixels
    std::function<void(LMVParams&)> set;
    const char* region;
    // A choice of another control is judged against that control alone; "Full Body" is meant to
    // change skin beyond the face.
    std::function<void(LMVParams&)> base = nullptr;
    bool beyondFace = false;
    // Below the general bars on these clear-skinned portraits: the least mean change in the face
    // (blemish and shine find few spots to remove: PaintedSpotsAndShineAreMostlyRemoved shows
    // they take painted ones) or share of changed pixels (eye enhancement in the pale portrait's
    // light eyes; catchlights, a fifth of the iris across, whose soft edge leaves only their
    // middle 8 levels up in the crowd portrait's irises of a few pixels; lip sharpening, whose
    // lift each channel's nearby range holds, on the portrait with thin lips).
    double leastMean = 0.5, leastShare = 0.003;
    // The least share of the changed pixels in the control's region, at 100.
    double leastInRegion = 0.8;
};

// The controls that are on at the strength the panels start with.
void atPanelStrength(LMVParams& p) {
    for (int* level : {&p.fbTeeth, &p.fbDepthVolume, &p.fbEyeEnhance, &p.fbEyeEnlarge,
                       &p.fbEyeCircles, &p.fbSmooth, &p.fbBlemish, &p.fbDeflash, &p.fbFaceSlim,
                       &p.fbLipSharp, &p.fbCatchlight, &p.fbSkinToning, &p.fbBlush})
        if (*level == 100) *level = 50;
}

void smoothFaceOnly(LMVParams& p) {
    p.fbSmoothOn = true, p.fbSmooth = 100, p.fbSmoothMode = 0, p.fbSmoothType = 1;
}

void toneFaceOnly(LMVParams& p) {
    p.fbSkinToningOn = true, p.fbSkinToning = 100, p.fbSkinToningMode = 0;
    p.colorSkinToning = 0xffc08060;
}

struct Change {
    double meanInFace = 0, shareChanged = 0, inRegion = 0, meanOutside = 0;
};

// One portrait per test, so that the three run side by side.
class FaceRoadsPhoto : public WithPortrait, public ::testing::WithParamInterface<int> {
protected:
    const Portrait& portrait() const { return portraits()[size_t(GetParam())]; }
};
class FaceRoadsSmallFace : public WithPortrait {};
class FaceRoadsCap : public WithPortrait {};
class FaceRoadsFullBody : public WithPortrait {};

TEST_P(FaceRoadsPhoto, EveryControlChangesItsOwnRegionOfTheFace) {
    const std::vector<Control> controls = {
        {"teeth whitening", true, true, true,
         [](LMVParams& p) { p.fbTeethOn = true, p.fbTeeth = 100; }, "teeth"},
        {"depth and volume", true, false, false,
         [](LMVParams& p) { p.fbDepthVolumeOn = true, p.fbDepthVolume = 100; }, "face"},
        {"eye enhance", true, true, true,
         [](LMVParams& p) { p.fbEyeEnhanceOn = true, p.fbEyeEnhance = 100; }, "eyes", nullptr,
         false, 0.5, 0.0008},
        {"eye enlarge", true, true, true,
         [](LMVParams& p) { p.fbEyeEnlargeOn = true, p.fbEyeEnlarge = 100; }, "eyes"},
        {"dark circles", true, true, true,
         [](LMVParams& p) { p.fbEyeCirclesOn = true, p.fbEyeCircles = 100; }, "undereye"},
        {"skin smoothing", true, true, false, smoothFaceOnly, "skin"},
        {"blemish removal", true, true, false,
         [](LMVParams& p) { p.fbBlemishOn = true, p.fbBlemish = 100; }, "skin", nullptr, false,
         0.2},
        {"shine removal", true, true, false,
         [](LMVParams& p) { p.fbDeflashOn = true, p.fbDeflash = 100; }, "skin", nullptr, false,
         0.15},
        {"face contouring", false, true, false,
         [](LMVParams& p) { p.fbFaceSlimOn = true, p.fbFaceSlim = 100; }, "face"},
        {"lip sharpening", false, true, true,
         [](LMVParams& p) { p.fbLipSharpOn = true, p.fbLipSharp = 100; }, "lips", nullptr, false,
         0.5, 0.0025, 0.95},
        {"catchlights", false, true, true,
         [](LMVParams& p) { p.fbCatchlightOn = true, p.fbCatchlight = 100; }, "eyes", nullptr,
         false, 0.5, 0.0007},
        {"skin toning", false, true, false, toneFaceOnly, "skin"},
        {"blush", false, true, false,
         [](LMVParams& p) { p.fbBlushOn = true, p.fbBlush = 100, p.colorBlush = 0xffe05060; },
         "skin"},
        {"smoothing super smooth", false, true, false,
         [](LMVParams& p) { smoothFaceOnly(p), p.fbSmoothType = 2; }, "skin", smoothFaceOnly},
        {"smoothing subtle", false, true, false,
         [](LMVParams& p) { smoothFaceOnly(p), p.fbSmoothType = 0; }, "skin", smoothFaceOnly},
        {"smoothing full body", false, true, false,
         [](LMVParams& p) { smoothFaceOnly(p), p.fbSmoothMode = 1; }, "bodyskin", smoothFaceOnly,
         true},
        {"toning full body", false, true, false,
         [](LMVParams& p) { toneFaceOnly(p), p.fbSkinToningMode = 1; }, "bodyskin", toneFaceOnly,
         true},
    };
    {
        const Portrait& portrait = this->portrait();
        ASSERT_NO_FATAL_FAILURE(sit(portrait));
        ASSERT_NO_FATAL_FAILURE(write("portrait.png"));

        const cv::Mat plainR2 = correctedView(path, faces, true, nullptr);
        const cv::Mat plainKit = correctedView(path, faces, false, nullptr);
        const cv::Mat& plain = plainR2;
        const double s = double(plain.cols) / rgb.cols;
        const cv::Size size = plain.size();
        const cv::Rect box = cv::boundingRect(faces.polygon(kOval, size, s));
        const int eyeWidth = int(cv::norm(faces.at(33) - faces.at(133)) * s);
        const cv::Mat oval = faces.polygon(kOval, size, s);
        cv::Mat eyes =
            grow(faces.polygon(kEyeRight, size, s) | faces.polygon(kEyeLeft, size, s), eyeWidth);
        const cv::Mat lips = faces.polygon(kLips, size, s);
        const cv::Mat brows =
            faces.polygon(kBrowRight, size, s) | faces.polygon(kBrowLeft, size, s);
        std::map<std::string, cv::Mat> regions;
        regions["face"] = grow(oval, eyeWidth / 2);
        regions["eyes"] = eyes;
        regions["teeth"] = grow(faces.polygon(kMouthInner, size, s), eyeWidth / 4);
        {
            // The lips without the teeth an open mouth shows between them: light, pale pixels.
            cv::Mat hsv, teeth;
            cv::cvtColor(plainKit, hsv, cv::COLOR_RGB2HSV);
            cv::inRange(hsv, cv::Scalar(0, 0, 160), cv::Scalar(180, 60, 255), teeth);
            regions["lips"] = grow(lips, eyeWidth / 4);
            regions["lips"].setTo(0, teeth & regions["teeth"]);
        }
        regions["undereye"] =
            grow(faces.polygon(kUnderEyeRight, size, s) | faces.polygon(kUnderEyeLeft, size, s),
                 eyeWidth / 3);
        cv::Mat skin = grow(oval, eyeWidth / 4);
        skin.setTo(0, grow(faces.polygon(kEyeRight, size, s) | faces.polygon(kEyeLeft, size, s),
                           eyeWidth / 4));
        skin.setTo(0, lips);
        skin.setTo(0, brows);
        regions["skin"] = skin;
        {
            // Skin anywhere as the skin segmentation model labels it, for "Full Body".
            cv::Mat labels(plainKit.size(), CV_8UC1, cv::Scalar(0));
            LMVAIResult result{};
            faces.skinSegmentation->run(&result, plainKit.data, plainKit.cols, plainKit.rows,
                                        int(plainKit.step[0]), 0, 0, 0, nullptr, labels.data,
                                        nullptr);
            const cv::Mat body = labels == 3;
            regions["bodyskin"] = grow(body, eyeWidth / 4) | regions["face"];
        }
        // Teeth show where the open mouth holds light, unsaturated pixels.
        bool showsTeeth = false;
        if (cv::norm(faces.at(13) - faces.at(14)) > 0.08 * cv::norm(faces.at(61) - faces.at(291))) {
            cv::Mat hsv, light;
            cv::cvtColor(plainKit, hsv, cv::COLOR_RGB2HSV);
            cv::inRange(hsv, cv::Scalar(0, 0, 120), cv::Scalar(180, 90, 255), light);
            showsTeeth =
                cv::countNonZero(light & faces.polygon(kMouthInner, size, s)) > 0.002 * box.area();
        }
        const cv::Mat beyond = beyondFace(faces, size, s);

        for (const Control& c : controls)
            for (bool road : {true, false}) {
                const bool offered = road ? c.retouching2 : c.faceKit;
                // Plain: the same road with no face control, or with the control's base.
                const cv::Mat plain = c.base ? correctedView(path, faces, road, c.base)
                                      : road ? plainR2
                                             : plainKit;
                const cv::Mat after = correctedView(path, faces, road, c.set);
                if (const char* dump = std::getenv("FACE_ROADS_DUMP")) {
                    cv::Mat diff, shown;
                    cv::absdiff(after, plain, diff);
                    cv::cvtColor(diff * 8, shown, cv::COLOR_RGB2BGR);
                    cv::imwrite(std::string(dump) + "/" + c.name + (road ? "-r2-" : "-kit-") +
                                    std::to_string(GetParam()) + ".png",
                                shown);
                    cv::cvtColor(after, shown, cv::COLOR_RGB2BGR);
                    cv::imwrite(std::string(dump) + "/" + c.name + (road ? "-r2-" : "-kit-") +
                                    std::to_string(GetParam()) + "-after.png",
                                shown);
                }
                cv::Mat grey = greyDifference(after, plain);
                Change ch;
                ch.meanInFace = cv::mean(grey(box))[0];
                const cv::Mat changed = grey >= (c.local ? 8 : 1);
                ch.shareChanged = double(cv::countNonZero(changed(box))) / box.area();
                const int all = cv::countNonZero(changed & ~beyond);
                ch.inRegion = all ? double(cv::countNonZero(changed & regions[c.region])) / all : 0;
                ch.meanOutside = cv::mean(grey, beyond)[0];
                std::printf(
                    "%-22s %-14s %s  mean in face %6.2f  changed %6.2f %%  in region %5.1f %%"
                    "  outside %5.3f\n",
                    c.name, road ? "Retouching 2.0" : "face kit", shortName(portrait).c_str(),
                    ch.meanInFace, 100 * ch.shareChanged, 100 * ch.inRegion, ch.meanOutside);
                if (!offered) {
                    EXPECT_EQ(cv::countNonZero(grey), 0) << c.name << " is not offered";
                    continue;
                }
                // A closed mouth shows no teeth to whiten.
                const bool noTeeth = std::string(c.region) == "teeth" && !showsTeeth;
                if (c.beyondFace) {
                    // Changes beyond the face, on skin joined to it; where none joins it, hardly
                    // any (FullBodyReachesSkinBeyondTheFaceWithoutASeam: not on hair or clothes).
                    cv::Mat far = changed & beyond;
                    const int n = cv::countNonZero(far);
                    std::printf("%-22s beyond the face: %d pixels changed, %.1f %% on skin\n",
                                c.name, n,
                                n ? 100.0 * cv::countNonZero(far & regions[c.region]) / n : 0.0);
                    if (!portrait.skinJoinsFace) {
                        EXPECT_LT(ch.meanOutside, 0.05) << c.name << " " << portrait.path;
                        continue;
                    }
                    EXPECT_GT(n, 0) << c.name << " " << portrait.path;
                    if (n)
                        EXPECT_GE(double(cv::countNonZero(far & regions[c.region])) / n, 0.8)
                            << c.name << " " << portrait.path;
                    continue;
                }
                if (noTeeth)
                    EXPECT_EQ(ch.meanOutside, 0.0) << c.name << " " << portrait.path;
                else if (c.local)
                    EXPECT_GE(ch.shareChanged, c.leastShare) << c.name << " " << portrait.path;
                else if (c.base)  // a choice: it makes a difference to its control
                    EXPECT_GE(ch.meanInFace, 0.05) << c.name << " " << portrait.path;
                else
                    EXPECT_GE(ch.meanInFace, c.leastMean) << c.name << " " << portrait.path;
                if (!noTeeth)
                    EXPECT_GE(ch.inRegion, c.leastInRegion) << c.name << " " << portrait.path;
                EXPECT_LT(ch.meanOutside, 0.05) << c.name << " " << portrait.path;
                if (noTeeth || c.base) continue;
                // At the strength the panel starts with (where the face kit's levels blend
                // with its analysis of the face) the control still acts, in its own region.
                const cv::Mat half = correctedView(path, faces, road, [&](LMVParams& p) {
                    c.set(p);
                    atPanelStrength(p);
                });
                grey = greyDifference(half, plain);
                const cv::Mat changedHalf = grey >= 1;
                const double meanHalf = cv::mean(grey(box))[0];
                const double shareHalf = double(cv::countNonZero(changedHalf(box))) / box.area();
                const int allHalf = cv::countNonZero(changedHalf & ~beyond);
                std::printf(
                    "%-22s %-14s %s  at 50: mean in face %6.2f  changed %6.2f %%  in region "
                    "%5.1f %%  outside %5.3f\n",
                    c.name, road ? "Retouching 2.0" : "face kit", shortName(portrait).c_str(),
                    meanHalf, 100 * shareHalf,
                    allHalf ? 100.0 * cv::countNonZero(changedHalf & regions[c.region]) / allHalf
                            : 0.0,
                    cv::mean(grey, beyond)[0]);
                EXPECT_GE(meanHalf, 0.05 * ch.meanInFace) << c.name << " at 50 " << portrait.path;
                EXPECT_GT(allHalf, 0) << c.name << " at 50 " << portrait.path;
                if (allHalf)
                    EXPECT_GE(double(cv::countNonZero(changedHalf & regions[c.region])) / allHalf,
                              0.8)
                        << c.name << " at 50 " << portrait.path;
                EXPECT_LT(cv::mean(grey, beyond)[0], 0.05) << c.name << " at 50 " << portrait.path;
            }
    }
}

// Every pair of the face kit's controls combines, on the face the kit found and on the same face
// placed by hand: with both on, the picture differs from each control alone where the other one
// acts (one control never cancels the other).
TEST_P(FaceRoadsPhoto, PairsOfControlsCombineOnFoundAndAddedFaces) {
    const Portrait& portrait = this->portrait();
    ASSERT_NO_FATAL_FAILURE(sit(portrait));
    ASSERT_NO_FATAL_FAILURE(write("portrait.png"));
    using Set = std::function<void(LMVParams&)>;
    const std::map<std::string, Set> controls = {
        {"smooth", smoothFaceOnly},
        {"eye enhance", [](LMVParams& p) { p.fbEyeEnhanceOn = true, p.fbEyeEnhance = 100; }},
        {"eye enlarge", [](LMVParams& p) { p.fbEyeEnlargeOn = true, p.fbEyeEnlarge = 100; }},
        {"dark circles", [](LMVParams& p) { p.fbEyeCirclesOn = true, p.fbEyeCircles = 100; }},
        {"blemish", [](LMVParams& p) { p.fbBlemishOn = true, p.fbBlemish = 100; }},
        {"catchlights", [](LMVParams& p) { p.fbCatchlightOn = true, p.fbCatchlight = 100; }},
        {"lips", [](LMVParams& p) { p.fbLipSharpOn = true, p.fbLipSharp = 100; }},
        {"toning", toneFaceOnly},
        {"contouring", [](LMVParams& p) { p.fbFaceSlimOn = true, p.fbFaceSlim = 100; }},
    };
    const std::pair<const char*, const char*> pairs[] = {
        {"smooth", "eye enhance"},
        {"smooth", "catchlights"},
        {"smooth", "eye enlarge"},
        {"smooth", "dark circles"},
        {"smooth", "lips"},
        {"blemish", "eye enhance"},
        {"toning", "eye enhance"},
        {"eye enhance", "catchlights"},
        {"dark circles", "eye enhance"},
        {"contouring", "eye enhance"},
    };
    const auto grey = greyDifference;
    for (bool byHand : {false, true}) {
        const cv::Mat plain = correctedView(path, faces, false, nullptr, byHand);
        std::map<std::string, cv::Mat> alone;
        auto single = [&](const std::string& name) -> const cv::Mat& {
            auto it = alone.find(name);
            if (it == alone.end())
                it =
                    alone
                        .emplace(name, correctedView(path, faces, false, controls.at(name), byHand))
                        .first;
            return it->second;
        };
        for (const auto& pair : pairs) {
            const cv::Mat& a = single(pair.first);
            const cv::Mat& b = single(pair.second);
            const cv::Mat both = correctedView(
                path, faces, false,
                [&](LMVParams& p) {
                    controls.at(pair.first)(p);
                    controls.at(pair.second)(p);
                },
                byHand);
            const cv::Mat byA = grey(a, plain) >= 4, byB = grey(b, plain) >= 4;
            // Where only one acts, the pair changes the other's picture by as much.
            for (int k = 0; k < 2; ++k) {
                const cv::Mat& acting = k ? byA : byB;
                const cv::Mat only = acting & ~(k ? byB : byA);
                const cv::Mat& other = k ? b : a;
                const cv::Mat& one = k ? a : b;
                const std::string what = std::string(pair.first) + " + " + pair.second +
                                         (byHand ? " (added face) " : " (found face) ") +
                                         (k ? pair.first : pair.second) + "'s change, " +
                                         portrait.path;
                const int n = cv::countNonZero(only);
                // Too few to judge (the catchlights in the crowd portrait's small eyes); that
                // each control acts is EveryControlChangesItsOwnRegionOfTheFace's.
                if (n < 20) {
                    std::printf("%s: %d pixels, not judged\n", what.c_str(), n);
                    continue;
                }
                const double alone1 = cv::mean(grey(one, plain), only)[0],
                             kept = cv::mean(grey(both, other), only)[0];
                std::printf("%s: %d pixels, %.2f alone, %.2f with both\n", what.c_str(), n, alone1,
                            kept);
                EXPECT_GE(kept, 0.5 * alone1) << what;
            }
        }
    }
}

// Teeth whitening on the face kit's road on a small face: the smiling portrait reduced until its
// face is about 95 pixels wide (the retouch engine leaves such faces alone) still has its teeth
// whitened, more at 100 than at 50, within the mouth.
TEST_F(FaceRoadsSmallFace, TeethWhiteningActsOnASmallFace) {
    ASSERT_NO_FATAL_FAILURE(sit(portraits()[3]));
    const double scale = 95.0 / cv::norm(faces.at(234) - faces.at(454));
    cv::resize(bgr, bgr, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    ASSERT_TRUE(findFaces(rgb, faces));
    ASSERT_EQ(faces.count, 1);
    ASSERT_NO_FATAL_FAILURE(write("small.png"));
    const cv::Mat plain = correctedView(path, faces, false, nullptr);
    ASSERT_EQ(plain.size(), rgb.size());
    const int eyeWidth = int(cv::norm(faces.at(33) - faces.at(133)));
    const cv::Mat mouth = grow(faces.polygon(kMouthInner, rgb.size(), 1.0), eyeWidth / 4 | 1);
    double lastMean = 0;
    for (int level : {50, 100}) {
        const cv::Mat after = correctedView(
            path, faces, false, [&](LMVParams& p) { p.fbTeethOn = true, p.fbTeeth = level; });
        const cv::Mat grey = greyDifference(after, plain);
        const int inMouth = cv::countNonZero((grey >= 2) & mouth),
                  all = cv::countNonZero(grey >= 2);
        const double mean = cv::mean(grey, mouth)[0];
        std::printf(
            "teeth whitening at %d on a %.0f-pixel face: %d pixels changed in the mouth, "
            "%d in all, mean %.2f\n",
            level, 95.0, inMouth, all, mean);
        EXPECT_GE(inMouth, 15) << "at " << level;
        EXPECT_GE(inMouth, 0.9 * all) << "at " << level;
        EXPECT_GT(mean, lastMean) << "at " << level;
        lastMean = mean;
    }
}

// Catchlights on the face kit's road, every light shape at 100 and the umbrella at 50: what
// changes lies inside the iris the landmarks give (centre 468 or 473, radius that of the ring
// round it, with room for where they miss the gaze) and inside the eye's opening; the light itself
// (the pixels lifted by half the most or more) sits in the iris' upper part and covers a small
// share of it.
TEST_P(FaceRoadsPhoto, CatchlightsStayInTheUpperIris) {
    const Portrait& portrait = this->portrait();
    ASSERT_NO_FATAL_FAILURE(sit(portrait));
    ASSERT_NO_FATAL_FAILURE(write("portrait.png"));
    const cv::Mat plain = correctedView(path, faces, false, nullptr);
    const double s = double(plain.cols) / rgb.cols;
    const cv::Size size = plain.size();
    struct Eye {
        cv::Point2f centre;
        float radius = 0;  // summed below
        cv::Mat iris, opening;
    } eyes[2];
    for (int e = 0; e < 2; ++e) {
        const int centre = e == 0 ? 468 : 473;
        Eye& eye = eyes[e];
        eye.centre = faces.at(centre) * s;
        for (int k = 1; k <= 4; ++k)
            eye.radius += float(cv::norm(faces.at(centre + k) * s - eye.centre)) / 4;
        eye.opening = grow(faces.polygon(e == 0 ? kEyeRight : kEyeLeft, size, s), 3);
        eye.iris = cv::Mat::zeros(size, CV_8U);
        // The landmarks' iris with a pixel and a tenth of its radius to spare, anywhere within
        // three quarters of its radius sideways: the landmarks miss the gaze by that much.
        const cv::Point2f side(0.75f * eye.radius, 0);
        cv::line(eye.iris, eye.centre - side, eye.centre + side, 255,
                 2 * int(std::lround(1.1f * eye.radius + 1)) + 1);
    }
    for (int mode = 1; mode <= 6; ++mode) {
        const int level = mode == 6 ? 50 : 100;
        const cv::Mat after = correctedView(path, faces, false, [&](LMVParams& p) {
            p.fbCatchlightOn = true, p.fbCatchlight = level,
            p.fbCatchlightMode = mode == 6 ? 1 : mode;
        });
        const cv::Mat grey = greyDifference(after, plain);
        if (const char* dump = std::getenv("FACE_ROADS_DUMP")) {
            cv::Mat shown;
            cv::cvtColor(after, shown, cv::COLOR_RGB2BGR);
            cv::imwrite(std::string(dump) + "/catchlight-" + std::to_string(GetParam()) + "-" +
                            std::to_string(mode) + ".png",
                        shown);
            cv::Mat changedMap;
            cv::cvtColor((grey >= 2), changedMap, cv::COLOR_GRAY2BGR);
            for (const Eye& eye : eyes) {
                std::vector<std::vector<cv::Point>> outline;
                cv::findContours(eye.iris.clone(), outline, cv::RETR_EXTERNAL,
                                 cv::CHAIN_APPROX_NONE);
                cv::drawContours(changedMap, outline, -1, cv::Scalar(0, 0, 255));
            }
            cv::imwrite(std::string(dump) + "/catchlight-" + std::to_string(GetParam()) + "-" +
                            std::to_string(mode) + "-changed.png",
                        changedMap);
        }
        for (int e = 0; e < 2; ++e) {
            const Eye& eye = eyes[e];
            const std::string what = std::string(portrait.path) + " mode " + std::to_string(mode) +
                                     " at " + std::to_string(level) + (e ? " left" : " right");
            const cv::Mat near = grow(eye.iris, int(4 * eye.radius) | 1);
            const cv::Mat changed = (grey >= 2) & near;
            const cv::Mat inside = eye.iris & eye.opening;
            const int all = cv::countNonZero(changed),
                      outside = cv::countNonZero(changed & ~inside);
            double most = 0;
            cv::minMaxLoc(grey, nullptr, &most, nullptr, nullptr, near);
            const cv::Mat light = (grey >= std::max(4.0, most / 2)) & near;
            const cv::Moments m = cv::moments(light, true);
            const double area = m.m00, irisArea = 3.14159 * eye.radius * eye.radius;
            const double height = area > 0 ? (m.m01 / m.m00 - eye.centre.y) / eye.radius : 0;
            std::printf(
                "%s: iris r %.1f  changed %d, %d outside the iris  most %.0f  light %.0f "
                "px (%.0f %% of the iris) at %.2f r from its centre\n",
                what.c_str(), eye.radius, all, outside, most, area, 100 * area / irisArea, height);
            ASSERT_GT(all, 0) << what;
            EXPECT_LE(outside, std::max(2, all / 25)) << what;
            // An iris of a few pixels (the crowd portrait's) has no room for a light's place
            // and size: at least two pixels across is a large share of it.
            if (eye.radius < 4) continue;
            EXPECT_LT(height, -0.1) << what << ": the light in the iris' lower part";
            EXPECT_LE(area, 0.12 * irisArea) << what;
        }
    }
}

// Dark spots and bright shine painted on the skin of the portrait, at sizes that follow the
// face: blemish removal takes most of each spot's contrast against the skin round it, shine
// removal most of each patch's lift, on both roads, and nothing changes beyond the face.
TEST_P(FaceRoadsPhoto, PaintedSpotsAndShineAreMostlyRemoved) {
    const Portrait& portrait = this->portrait();
    ASSERT_NO_FATAL_FAILURE(sit(portrait));

    // Skin away from eyes, brows, lips and the oval's edge, where a painted mark has skin round it.
    const float eyeWidth = float(cv::norm(faces.at(33) - faces.at(133)));
    cv::Mat skin = faceSkin(faces, rgb.size(), eyeWidth, int(eyeWidth / 3));
    // Not on the beard or the hair: skin-coloured as the unpainted picture shows.
    skin &= skinColoured(rgb, int(eyeWidth / 4));
    struct Mark {
        cv::Point2f at;
        float radius;
    };
    // Spots a third of an iris across, shine patches half an eye's width, on a grid over the skin
    // wherever the skin holds the mark and the ring it is measured against.
    const float spotRadius = std::max(2.0f, 0.07f * eyeWidth), shineRadius = 0.25f * eyeWidth;
    auto place = [&](float radius, float reach, float spacing, int most) {
        std::vector<Mark> marks;
        const cv::Rect box = cv::boundingRect(skin);
        for (float y = box.y + radius; y < box.br().y - radius; y += spacing)
            for (float x = box.x + radius; x < box.br().x - radius; x += spacing) {
                cv::Mat around = cv::Mat::zeros(skin.size(), CV_8U);
                cv::circle(around, cv::Point(int(x), int(y)), int(radius * reach), 255, cv::FILLED);
                if (cv::countNonZero(around & ~skin) == 0 && int(marks.size()) < most)
                    marks.push_back({{x, y}, radius});
            }
        return marks;
    };
    // Each is measured against the ring from `inner` to `outer` radii round it.
    const float spotInner = 2.0f, spotOuter = 3.5f, shineInner = 1.5f, shineOuter = 2.5f;
    const std::vector<Mark> spots = place(spotRadius, spotOuter, spotRadius * 9, 12);
    const std::vector<Mark> shine = place(shineRadius, shineOuter, shineRadius * 4, 3);
    ASSERT_GE(spots.size(), 4u) << portrait.path;
    ASSERT_GE(shine.size(), 1u) << portrait.path;
    cv::Mat painted;
    rgb.convertTo(painted, CV_32FC3);
    for (const Mark& m : spots) {
        cv::Mat w = cv::Mat::zeros(rgb.size(), CV_32F);
        cv::circle(w, m.at, int(m.radius), 1.0f, cv::FILLED);
        cv::GaussianBlur(w, w, cv::Size(), 1.0);
        cv::Mat w3;
        cv::merge(std::vector<cv::Mat>{w, w, w}, w3);
        painted = painted.mul(cv::Scalar::all(1.0) - w3 * 0.45);
    }
    for (const Mark& m : shine) {
        cv::Mat w = cv::Mat::zeros(rgb.size(), CV_32F);
        cv::circle(w, m.at, int(m.radius), 1.0f, cv::FILLED);
        cv::GaussianBlur(w, w, cv::Size(), m.radius / 3);
        cv::Mat w3;
        cv::merge(std::vector<cv::Mat>{w, w, w}, w3);
        painted += (cv::Scalar(250, 247, 244) - painted).mul(w3 * 0.7);
    }
    painted.convertTo(painted, CV_8UC3);
    cv::Mat paintedBgr;
    cv::cvtColor(painted, paintedBgr, cv::COLOR_RGB2BGR);
    path = file("painted.png");
    ASSERT_TRUE(cv::imwrite(path, paintedBgr));

    // Darkness of a spot against the skin round it; lift of a patch above the skin round it.
    auto ringMinusDisc = [](const cv::Mat& view, cv::Point2f c, float disc, float inner,
                            float outer) {
        cv::Mat grey;
        cv::cvtColor(view, grey, cv::COLOR_RGB2GRAY);
        cv::Mat d = cv::Mat::zeros(grey.size(), CV_8U), r = d.clone();
        cv::circle(d, c, std::max(1, int(disc)), 255, cv::FILLED);
        cv::circle(r, c, int(outer), 255, cv::FILLED);
        cv::circle(r, c, int(inner), 0, cv::FILLED);
        return cv::mean(grey, r)[0] - cv::mean(grey, d)[0];
    };
    for (bool road : {true, false}) {
        const cv::Mat plain = correctedView(path, faces, road, nullptr);
        const double s = double(plain.cols) / rgb.cols;
        const cv::Rect box = cv::boundingRect(faces.polygon(kOval, plain.size(), s));
        const cv::Mat beyond = beyondFace(faces, plain.size(), s);
        struct Case {
            const char* name;
            std::function<void(LMVParams&)> set;
            const std::vector<Mark>& marks;
            double sign;  // spots are darker than the skin round them, shine lighter
            float inner, outer;
            double leastRemoved;
        };
        const Case cases[] = {
            {"blemish removal", [](LMVParams& p) { p.fbBlemishOn = true, p.fbBlemish = 100; },
             spots, 1.0, spotInner, spotOuter, 0.35},
            {"shine removal", [](LMVParams& p) { p.fbDeflashOn = true, p.fbDeflash = 100; }, shine,
             -1.0, shineInner, shineOuter, 0.3},
        };
        for (const Case& c : cases) {
            const cv::Mat after = correctedView(path, faces, road, c.set);
            double before = 0, left = 0;
            for (const Mark& m : c.marks) {
                const cv::Point2f at = m.at * float(s);
                const float r = m.radius * float(s);
                const double b =
                    c.sign * ringMinusDisc(plain, at, r * 0.6f, r * c.inner, r * c.outer);
                const double a =
                    c.sign * ringMinusDisc(after, at, r * 0.6f, r * c.inner, r * c.outer);
                before += b, left += a;
            }
            before /= double(c.marks.size()), left /= double(c.marks.size());
            const cv::Mat grey = greyDifference(after, plain);
            const double removed = before > 0 ? 1.0 - left / before : 0.0;
            std::printf(
                "%-16s %-14s %s  %zu marks, %5.1f levels -> %5.1f (%3.0f %% removed)  "
                "mean in face %5.2f  outside %5.3f\n",
                c.name, road ? "Retouching 2.0" : "face kit", shortName(portrait).c_str(),
                c.marks.size(), before, left, 100 * removed, cv::mean(grey(box))[0],
                cv::mean(grey, beyond)[0]);
            EXPECT_GT(before, 10.0) << c.name << " " << portrait.path << ": too faint a mark";
            EXPECT_GE(removed, c.leastRemoved) << c.name << " " << portrait.path;
            EXPECT_LT(cv::mean(grey, beyond)[0], 0.05) << c.name << " " << portrait.path;
        }
    }
}

// "Full Body" on the face kit's road, on the portrait whose neck and ear show beside a khaki
// jacket, spiky dark hair and a green background, with a band of the face's skin colour
// painted from the neck down over the shirt, across the edge of the area round the face that
// the kit works in: toning colours the neck, the ear and the band evenly all along, hair,
// jacket and background hardly at all; smoothing smooths the band's grain evenly all along.
TEST_F(FaceRoadsFullBody, ReachesSkinBeyondTheFaceWithoutASeam) {
    ASSERT_NO_FATAL_FAILURE(sit(portraits()[0]));
    const float eyeWidth = float(cv::norm(faces.at(33) - faces.at(133)));
    const cv::Mat skin = faceSkin(faces, rgb.size(), eyeWidth, int(eyeWidth / 3));
    const cv::Scalar tone = cv::mean(bgr, skin);
    // Hand-placed on the 584 x 824 portrait.
    const cv::Rect band(270, 600, 55, 224), neck(265, 600, 65, 40), ear(495, 330, 30, 80),
        hair(230, 110, 220, 70), jacket(20, 600, 130, 120), background(20, 50, 130, 300);
    for (int y = band.y; y < band.br().y; ++y)
        for (int x = band.x; x < band.br().x; ++x) {
            const int grain = ((x * 7 + y * 13) % 5 - 2) * 3;  // -6 .. 6
            for (int c = 0; c < 3; ++c)
                bgr.at<cv::Vec3b>(y, x)[c] = cv::saturate_cast<uint8_t>(tone[c] + grain);
        }
    ASSERT_NO_FATAL_FAILURE(write("portrait.png"));
    const cv::Mat plain = correctedView(path, faces, false, nullptr);
    ASSERT_EQ(plain.size(), rgb.size());
    const cv::Rect box = cv::boundingRect(faces.polygon(kOval, rgb.size(), 1.0));
    for (bool toning : {true, false}) {
        const cv::Mat after = correctedView(path, faces, false, [&](LMVParams& p) {
            if (toning)
                toneFaceOnly(p), p.fbSkinToningMode = 1;
            else
                smoothFaceOnly(p), p.fbSmoothMode = 1;
        });
        const cv::Mat grey = greyDifference(after, plain);
        auto at = [&](const cv::Rect& r) { return cv::mean(grey(r))[0]; };
        // The band in slices a fifth of its length each.
        std::vector<double> slices;
        for (int k = 0; k < 5; ++k)
            slices.push_back(at(cv::Rect(band.x + 5, band.y + 40 + k * 36, band.width - 10, 36)));
        const double least = *std::min_element(slices.begin(), slices.end()),
                     most = *std::max_element(slices.begin(), slices.end());
        const double face = cv::mean(grey, skin)[0];
        std::printf(
            "%s full body: face skin %.2f  neck %.2f  ear %.2f  band %.2f .. %.2f  hair "
            "%.2f  jacket %.2f  background %.2f  face box %.2f\n",
            toning ? "toning" : "smoothing", face, at(neck), at(ear), least, most, at(hair),
            at(jacket), at(background), at(box));
        EXPECT_GE(least, 0.7 * most) << (toning ? "toning" : "smoothing") << ": a seam";
        if (toning) {
            EXPECT_GE(least, 0.5 * face);
            EXPECT_GE(at(neck), 0.5 * face);
            EXPECT_GE(at(ear), 0.2 * face);  // the box holds some background
            EXPECT_LT(at(hair), 0.1 * face);
        } else {
            EXPECT_GE(least, 0.5);
            EXPECT_LT(at(hair), 0.1);
        }
        EXPECT_LT(at(jacket), 0.1 * least);
        EXPECT_LT(at(background), 0.05);
    }
}

// A cap painted on the portrait whose forehead shows below short hair: its navy band across
// the top of the forehead and the hair above it, optionally embroidered with cream stitches, and
// a blonde fringe hanging from it over one side of the forehead, clear of the brows.
struct Cap {
    cv::Mat band, fringe;  // where each was painted
};

Cap paintCap(cv::Mat& bgr, const Faces& faces, bool embroidered) {
    const cv::Point2f top = faces.at(10);
    const float brows = std::min(faces.at(105).y, faces.at(334).y);
    const float forehead = brows - top.y;
    const float left = faces.at(234).x, right = faces.at(454).x, width = right - left;
    Cap cap;
    cap.band = cv::Mat::zeros(bgr.size(), CV_8U);
    cap.fringe = cap.band.clone();
    const cv::Rect band(int(left - 0.05f * width), int(top.y - 0.3f * forehead), int(1.1f * width),
                        int(0.7f * forehead));
    cap.band(band).setTo(255);
    const int fringeTop = band.br().y;
    const std::vector<cv::Point> fringe = {
        {int(left + 0.12f * width), fringeTop},
        {int(left + 0.45f * width), fringeTop},
        {int(left + 0.35f * width), int(fringeTop + 0.3f * forehead)},
        {int(left + 0.2f * width), int(fringeTop + 0.35f * forehead)}};
    cv::fillPoly(cap.fringe, std::vector<std::vector<cv::Point>>{fringe}, cv::Scalar(255));
    // Painted with edges as soft as a photograph's.
    cv::Mat bandWeight, fringeWeight;
    cv::GaussianBlur(cap.band, bandWeight, cv::Size(), 1.2);
    cv::GaussianBlur(cap.fringe, fringeWeight, cv::Size(), 1.2);
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x) {
            cv::Vec3b& p = bgr.at<cv::Vec3b>(y, x);
            const float onBand = bandWeight.at<uint8_t>(y, x) / 255.0f,
                        onFringe = fringeWeight.at<uint8_t>(y, x) / 255.0f * (1 - onBand);
            const int weave = (x + 2 * y) % 3 - 1;  // -1 .. 1
            const bool stitch = embroidered && x > band.x + band.width / 4 &&
                                x < band.x + 3 * band.width / 4 &&
                                ((x + y) % 7 < 2 || (x - y + 700) % 7 < 2);
            const cv::Vec3f fabric =
                stitch ? cv::Vec3f(160, 196, 222) : cv::Vec3f(30 + weave, 29 + weave, 42 + weave);
            const int strand = ((x * 5) % 7 - 3) * 4;  // -12 .. 12
            const cv::Vec3f hair(108 + strand, 172 + strand, 212 + strand);
            for (int c = 0; c < 3; ++c)
                p[c] = cv::saturate_cast<uint8_t>(p[c] * (1 - onBand - onFringe) +
                                                  fabric[c] * onBand + hair[c] * onFringe);
        }
    return cap;
}

// Hue (HSV, degrees) of an R, G, B colour.
double hueOf(const cv::Scalar& rgb) {
    cv::Mat one(1, 1, CV_32FC3, cv::Scalar(rgb[0] / 255, rgb[1] / 255, rgb[2] / 255)), hsv;
    cv::cvtColor(one, hsv, cv::COLOR_RGB2HSV);
    return hsv.at<cv::Vec3f>(0, 0)[0];
}

// The largest step between neighbouring 2 x 2 blocks of `after` inside `region` where the
// photograph is smooth (blocks within 6 levels), in any channel: a hard edge the correction drew.
// Blocks, as the face kit's road carries colour at half size.
double largestNewStep(const cv::Mat& before, const cv::Mat& after, const cv::Mat& region) {
    cv::Mat a, b, inside;
    cv::resize(after, a, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    cv::resize(before, b, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    cv::resize(region, inside, a.size(), 0, 0, cv::INTER_NEAREST);
    double most = 0;
    for (int y = 1; y < a.rows; ++y)
        for (int x = 1; x < a.cols; ++x) {
            if (!inside.at<uint8_t>(y, x)) continue;
            for (const cv::Point& n : {cv::Point(x - 1, y), cv::Point(x, y - 1)})
                for (int c = 0; c < 3; ++c) {
                    const int stepAfter =
                        std::abs(a.at<cv::Vec3b>(y, x)[c] - a.at<cv::Vec3b>(n)[c]);
                    const int stepBefore =
                        std::abs(b.at<cv::Vec3b>(y, x)[c] - b.at<cv::Vec3b>(n)[c]);
                    if (stepBefore <= 6) most = std::max(most, double(stepAfter - stepBefore));
                }
        }
    return most;
}

// Skin toning, face only and full body, at 50 and 100, with the cap painted in: the band, the
// fringe and the brows' hairs keep their colour while the skin is toned as on the portrait
// without the cap; the lips move with the skin, and no hard edge appears in the face.
TEST_F(FaceRoadsCap, ToningTonesTheSkinOnly) {
    ASSERT_NO_FATAL_FAILURE(sit(portraits()[0]));
    ASSERT_NO_FATAL_FAILURE(write("bare.png"));
    const std::string bare = path;
    const Cap cap = paintCap(bgr, faces, false);
    ASSERT_NO_FATAL_FAILURE(write("cap.png"));

    const cv::Size size = rgb.size();
    const float eyeWidth = float(cv::norm(faces.at(33) - faces.at(133)));
    const cv::Mat oval = faces.polygon(kOval, size, 1.0);
    const cv::Mat lips = faces.polygon(kLips, size, 1.0);
    const cv::Mat brows =
        faces.polygon(kBrowRight, size, 1.0) | faces.polygon(kBrowLeft, size, 1.0);
    // Skin: the face's outline well inside, without eyes, brows, lips and the cap.
    cv::Mat skin = faceSkin(faces, size, eyeWidth, int(eyeWidth / 4));
    skin.setTo(0, grow(cap.band | cap.fringe, int(eyeWidth / 2)));
    // Not on the beard: skin-coloured as the picture without the cap shows.
    skin &= skinColoured(rgb, int(eyeWidth / 8));
    const cv::Mat face = grow(oval, int(eyeWidth / 2));
    // New edges are looked for in the face but not on the painted edges of the cap and fringe,
    // whose sharp colour the face road's half-size chroma softens wherever a pixel changes.
    cv::Mat edgesLookedAt = face.clone();
    {
        for (const cv::Mat& painted : {cap.band, cap.fringe}) {
            cv::Mat inside;
            cv::erode(painted, inside, cv::Mat(), cv::Point(-1, -1), 3);
            edgesLookedAt.setTo(0, grow(painted, 7) & ~inside);
        }
    }

    const cv::Mat plainBare = correctedView(bare, faces, false, nullptr);
    const cv::Mat plain = correctedView(path, faces, false, nullptr);
    ASSERT_EQ(plain.size(), size);
    // The band where it crosses the face.
    const cv::Mat band = cap.band & face;
    const cv::Scalar bandBefore = cv::mean(plain, band), fringeBefore = cv::mean(plain, cap.fringe);
    // The hairs of the brows: the darkest quarter of their outlines.
    cv::Mat browHairs;
    {
        cv::Mat grey;
        cv::cvtColor(plain, grey, cv::COLOR_RGB2GRAY);
        std::vector<uint8_t> values;
        for (int y = 0; y < grey.rows; ++y)
            for (int x = 0; x < grey.cols; ++x)
                if (brows.at<uint8_t>(y, x)) values.push_back(grey.at<uint8_t>(y, x));
        ASSERT_FALSE(values.empty());
        std::nth_element(values.begin(), values.begin() + long(values.size() / 4), values.end());
        browHairs = brows & (grey < values[values.size() / 4]);
    }
    for (int mode : {0, 1})
        for (int level : {50, 100}) {
            auto set = [&](LMVParams& p) {
                toneFaceOnly(p);
                p.fbSkinToningMode = mode;
                p.fbSkinToning = level;
            };
            const cv::Mat after = correctedView(path, faces, false, set);
            const cv::Mat afterBare = correctedView(bare, faces, false, set);
            const cv::Scalar onBand = cv::mean(after, band), fringe = cv::mean(after, cap.fringe);
            const cv::Mat grey = greyDifference(after, plain),
                          greyBare = greyDifference(afterBare, plainBare);
            const double onSkin = cv::mean(grey, skin)[0], onBareSkin = cv::mean(greyBare, skin)[0];
            // The mean shift of each channel on the skin, the lips and the brows.
            const cv::Scalar skinShift = cv::mean(after, skin) - cv::mean(plain, skin),
                             lipShift = cv::mean(after, lips) - cv::mean(plain, lips),
                             browShift = cv::mean(after, browHairs) - cv::mean(plain, browHairs);
            const double step = largestNewStep(plain, after, edgesLookedAt);
            std::printf(
                "toning %s at %d: band %.0f,%.0f,%.0f -> %.0f,%.0f,%.0f  fringe hue %.1f -> %.1f "
                " skin %.2f (bare %.2f)  shift skin %.1f,%.1f,%.1f lips %.1f,%.1f,%.1f brows "
                "%.1f,%.1f,%.1f  largest new step %.1f\n",
                mode ? "full body" : "face only", level, bandBefore[0], bandBefore[1],
                bandBefore[2], onBand[0], onBand[1], onBand[2], hueOf(fringeBefore), hueOf(fringe),
                onSkin, onBareSkin, skinShift[0], skinShift[1], skinShift[2], lipShift[0],
                lipShift[1], lipShift[2], browShift[0], browShift[1], browShift[2], step);
            const std::string what =
                std::string(mode ? "full body" : "face only") + " at " + std::to_string(level);
            for (int c = 0; c < 3; ++c) {
                EXPECT_LE(std::fabs(onBand[c] - bandBefore[c]), 2.0) << what << " band";
                EXPECT_LE(std::fabs(fringe[c] - fringeBefore[c]), 2.0) << what << " fringe";
                // The lips move in step with the skin; the brows' hairs, as hair, keep their
                // colour.
                const double tolerance = std::max(2.0, 0.35 * std::fabs(skinShift[c]));
                EXPECT_NEAR(lipShift[c], skinShift[c], tolerance) << what << " lips, channel " << c;
                EXPECT_LE(std::fabs(browShift[c]), std::max(2.0, 0.25 * std::fabs(skinShift[c])))
                    << what << " brows, channel " << c;
            }
            EXPECT_LE(std::fabs(hueOf(fringe) - hueOf(fringeBefore)), 2.0) << what;
            EXPECT_GE(onSkin, 0.8 * onBareSkin) << what;
            EXPECT_GE(onSkin, level == 100 ? 4.0 : 1.5) << what;
            EXPECT_LE(step, 8.0) << what;
        }
}

// Blemish removal at 100 on both roads leaves a cap's embroidered band alone, while the spots
// on the skin go (PaintedSpotsAndShineAreMostlyRemoved).
TEST_F(FaceRoadsCap, BlemishRemovalLeavesTheEmbroideryAlone) {
    ASSERT_NO_FATAL_FAILURE(sit(portraits()[0]));
    const Cap cap = paintCap(bgr, faces, true);
    ASSERT_NO_FATAL_FAILURE(write("cap.png"));
    for (bool road : {true, false}) {
        const cv::Mat plain = correctedView(path, faces, road, nullptr);
        const cv::Mat after = correctedView(
            path, faces, road, [](LMVParams& p) { p.fbBlemishOn = true, p.fbBlemish = 100; });
        ASSERT_EQ(plain.size(), cap.band.size());
        const cv::Mat grey = greyDifference(after, plain);
        double most = 0;
        cv::minMaxLoc(grey, nullptr, &most, nullptr, nullptr, cap.band);
        const int changed = cv::countNonZero((grey > 2) & cap.band);
        std::printf("blemish removal %s: band changes by up to %.0f levels, %d pixels over 2\n",
                    road ? "Retouching 2.0" : "face kit", most, changed);
        EXPECT_LE(most, 4.0) << (road ? "Retouching 2.0" : "face kit");
        EXPECT_LE(changed, cv::countNonZero(cap.band) / 1000)
            << (road ? "Retouching 2.0" : "face kit");
    }
}

INSTANTIATE_TEST_SUITE_P(Portraits, FaceRoadsPhoto, ::testing::Range(0, int(portraits().size())));

}  // namespace
