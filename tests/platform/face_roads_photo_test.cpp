// Every face control of both roads (Retouching 2.0 on: the retouch engine; off: the face kit)
// on real portraits of opencv-doc, through the real loader, the platform and our AI engine
// library's face models and skin segmentation: at 100 with the others off, the picture changes
// inside the face, mostly in the control's own region, and nowhere beyond the face; the controls a
// road does not offer change nothing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Environment.h"
#include "PlatformSetup.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "loaded_fixtures.h"
#include "photo/photo_detect.h"

namespace {

struct Portrait {
    const char* path;
    double enlarge;  // so that the face passes the 200-pixel rule
};

const Portrait kPortraits[] = {
    {"/usr/share/doc/opencv-doc/opencv4/html/230501201_1.jpg", 1.0},
    {"/usr/share/doc/opencv-doc/opencv4/html/227943776_1.jpg", 2.0},
    {"/usr/share/doc/opencv-doc/examples/data/messi5.jpg", 5.0},
};

// Landmark outlines of the mesh.
const std::vector<int> kOval = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                                397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                                172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};
const std::vector<int> kEyeRight = {33,  7,   163, 144, 145, 153, 154, 155,
                                    133, 173, 157, 158, 159, 160, 161, 246};
const std::vector<int> kEyeLeft = {362, 382, 381, 380, 374, 373, 390, 249,
                                   263, 466, 388, 387, 386, 385, 384, 398};
const std::vector<int> kLips = {61,  146, 91,  181, 84,  17, 314, 405, 321, 375,
                                291, 409, 270, 269, 267, 0,  37,  39,  40,  185};
const std::vector<int> kMouthInner = {78,  95,  88,  178, 87,  14, 317, 402, 318, 324,
                                      308, 415, 310, 311, 312, 13, 82,  81,  80,  191};
const std::vector<int> kBrowRight = {70, 63, 105, 66, 107, 55, 65, 52, 53, 46};
const std::vector<int> kBrowLeft = {300, 293, 334, 296, 336, 285, 295, 282, 283, 276};
// Under the eyes: from the lower lid to the cheek below it.
const std::vector<int> kUnderEyeRight = {33,  7,   163, 144, 145, 153, 154, 155, 133,
                                         243, 128, 114, 126, 101, 118, 228, 130};
const std::vector<int> kUnderEyeLeft = {263, 249, 390, 373, 374, 380, 381, 382, 362,
                                        463, 357, 343, 355, 330, 347, 261, 359};

struct Faces {
    int count = 0;
    ILMVAIEngine* skinSegmentation = nullptr;  // our AI engine library's, as the program loads it
    std::vector<float> landmarks, shapes;
    int width = 0, height = 0;
    cv::Point2f at(int i) const {
        return cv::Point2f(landmarks[3 * i] * width, landmarks[3 * i + 1] * height);
    }
    cv::Mat polygon(const std::vector<int>& idx, cv::Size size, double scale) const {
        cv::Mat m = cv::Mat::zeros(size, CV_8U);
        std::vector<cv::Point> pts;
        for (int i : idx) pts.emplace_back(at(i) * scale);
        cv::fillPoly(m, std::vector<std::vector<cv::Point>>{pts}, cv::Scalar(255));
        return m;
    }
};

cv::Mat grow(const cv::Mat& m, int side) {
    cv::Mat out;
    cv::dilate(m, out, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(side, side)));
    return out;
}

// The program's services as far as face retouching reaches them: the skin segmentation model,
// which the retouch engine's road builds its skin mask with, as in the program.
class SkinSegmentationOnly : public NoPlatformServices {
public:
    explicit SkinSegmentationOnly(ILMVAIEngine* skin) : m_skin(skin) {}
    ILMVAIEngine* engine(Engine which) const override {
        return which == Engine::SkinSegmentation ? m_skin : nullptr;
    }

private:
    ILMVAIEngine* m_skin;
};

// The preview of the photograph corrected with one face control at 100 on the given road.
cv::Mat corrected(const std::string& path, Faces& faces, bool retouching2,
                  const std::function<void(LMVParams&)>& control) {
    PlatformSetup setup = platformSetupFromEnvironment();
    setup.services = std::make_shared<SkinSegmentationOnly>(faces.skinSegmentation);
    QLMVPlatform facade{setup, QLMVPlatform::Modes()};
    EXPECT_EQ(facade.loadImageFromFile(QString::fromStdString(path), nullptr, 1600, nullptr,
                                       nullptr, nullptr),
              0);
    facade.setDetectionFacemesh(faces.count, faces.landmarks.data(), faces.shapes.data(), 478, 0);
    QLMVParams params(4);
    LMVParams& p = params.params[0];
    p.bComplexionAdjustment = retouching2;
    p.bGroupSkin = p.bGroupFace = p.bGroupEyes = p.bGroupMakeup = true;
    if (control) control(p);
    LMVDetector detector = QLMVPlatform::defaultDetector();
    EXPECT_EQ(facade.applyCorrection(&params, &detector, QLMVAIDetection{}, false), 0);
    QImage image;
    EXPECT_EQ(facade.getImage(image, false, false), 0);
    image = image.convertToFormat(QImage::Format_RGB888);
    cv::Mat view(image.height(), image.width(), CV_8UC3, image.bits(),
                 size_t(image.bytesPerLine()));
    return view.clone();
}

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
    // (blemish and shine find few spots to remove; on the pale portrait the skin segmentation
    // leaves part of the skin out of the mask on both roads, which holds smoothing and eye
    // enhancement down too) or share of changed pixels (catchlights in the small, narrowed eyes
    // of the crowd portrait, whose irises inside the lids hold fewer pixels than the bar).
    double leastMean = 0.5, leastShare = 0.003;
};

void smoothFaceOnly(LMVParams& p) {
    p.fbSmoothOn = true, p.fbSmooth = 100, p.fbSmoothMode = 0, p.fbSmoothType = 1;
}

struct Change {
    double meanInFace = 0, shareChanged = 0, inRegion = 0, meanOutside = 0;
};

// One portrait per test, so that the three run side by side.
class FaceRoadsPhoto : public ::testing::TestWithParam<int> {};

TEST_P(FaceRoadsPhoto, EveryControlChangesItsOwnRegionOfTheFace) {
    Environment::setBinDirectory(QString::fromStdString(loaded_fixtures::libDir()));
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
        {"skin smoothing", true, true, false, smoothFaceOnly, "skin", nullptr, false, 0.25},
        {"blemish removal", true, true, false,
         [](LMVParams& p) { p.fbBlemishOn = true, p.fbBlemish = 100; }, "skin", nullptr, false,
         0.1},
        {"shine removal", true, true, false,
         [](LMVParams& p) { p.fbDeflashOn = true, p.fbDeflash = 100; }, "skin", nullptr, false,
         0.15},
        {"face contouring", false, true, false,
         [](LMVParams& p) { p.fbFaceSlimOn = true, p.fbFaceSlim = 100; }, "face"},
        {"lip sharpening", false, true, true,
         [](LMVParams& p) { p.fbLipSharpOn = true, p.fbLipSharp = 100; }, "lips"},
        {"catchlights", false, true, true,
         [](LMVParams& p) { p.fbCatchlightOn = true, p.fbCatchlight = 100; }, "eyes", nullptr,
         false, 0.5, 0.0025},
        {"skin toning", false, true, false,
         [](LMVParams& p) {
             p.fbSkinToningOn = true, p.fbSkinToning = 100, p.colorSkinToning = 0xffc08060;
         },
         "skin"},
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
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        const Portrait& portrait = kPortraits[GetParam()];
        cv::Mat bgr = cv::imread(portrait.path);
        ASSERT_FALSE(bgr.empty()) << portrait.path << " (opencv-doc)";
        if (portrait.enlarge != 1.0)
            cv::resize(bgr, bgr, cv::Size(), portrait.enlarge, portrait.enlarge, cv::INTER_CUBIC);
        const std::string path = dir.path().toStdString() + "/portrait.png";
        ASSERT_TRUE(cv::imwrite(path, bgr));
        cv::Mat rgb;
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);

        void* library = nullptr;
        Faces faces;
        faces.width = rgb.cols;
        faces.height = rgb.rows;
        faces.landmarks.assign(4 * 478 * 3, 0.0f);
        faces.shapes.assign(4 * 52, 0.0f);
        {
            library = dlopen(LMV_AIENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(library, nullptr);
            auto create =
                reinterpret_cast<LMVCreateAIEngineFn>(dlsym(library, "createLMVAIEngine"));
            ILMVAIEngine* m[4];
            const char* names[4] = {"fdfront.pnn", "fdback.pnn", "facemesh.pnn", "faceshape.pnn"};
            for (int i = 0; i < 4; ++i)
                m[i] = create((std::string(LMV_RESOURCES_DIR) + "/" + names[i]).c_str());
            faces.count =
                retouchPhotoDetect(rgb.data, rgb.cols, rgb.rows, int(rgb.step[0]), m[0], m[1], m[2],
                                   m[3], 4, faces.landmarks.data(), faces.shapes.data());
            for (ILMVAIEngine* e : m) e->release();
            faces.skinSegmentation =
                create((std::string(LMV_RESOURCES_DIR) + "/skinsegm.pnn").c_str());
            ASSERT_NE(faces.skinSegmentation, nullptr);
        }
        ASSERT_EQ(faces.count, 1) << portrait.path;

        const cv::Mat plainR2 = corrected(path, faces, true, nullptr);
        const cv::Mat plainKit = corrected(path, faces, false, nullptr);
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
        regions["lips"] = grow(lips, eyeWidth / 4);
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
            // Skin-coloured pixels anywhere (the analysis' skin rule), for "Full Body".
            cv::Mat ycrcb;
            cv::cvtColor(plainKit, ycrcb, cv::COLOR_RGB2YCrCb);
            cv::Mat body;
            cv::inRange(ycrcb, cv::Scalar(30, 135, 85), cv::Scalar(255, 180, 135), body);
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
        // Beyond the face with a margin of a tenth of its size.
        const int margin = std::max(box.width, box.height) / 10;
        cv::Mat beyond = grow(oval, 2 * margin + 1);
        cv::bitwise_not(beyond, beyond);

        for (const Control& c : controls)
            for (bool road : {true, false}) {
                const bool offered = road ? c.retouching2 : c.faceKit;
                // Plain: the same road with no face control, or with the control's base.
                const cv::Mat plain = c.base ? corrected(path, faces, road, c.base)
                                      : road ? plainR2
                                             : plainKit;
                const cv::Mat after = corrected(path, faces, road, c.set);
                cv::Mat diff;
                cv::absdiff(after, plain, diff);
                if (const char* dump = std::getenv("FACE_ROADS_DUMP")) {
                    cv::Mat shown;
                    cv::cvtColor(diff * 8, shown, cv::COLOR_RGB2BGR);
                    cv::imwrite(std::string(dump) + "/" + c.name + (road ? "-r2-" : "-kit-") +
                                    std::to_string(&portrait - kPortraits) + ".png",
                                shown);
                    cv::cvtColor(after, shown, cv::COLOR_RGB2BGR);
                    cv::imwrite(std::string(dump) + "/" + c.name + (road ? "-r2-" : "-kit-") +
                                    std::to_string(&portrait - kPortraits) + "-after.png",
                                shown);
                }
                cv::Mat grey;
                cv::transform(diff, grey, cv::Matx13f(1 / 3.f, 1 / 3.f, 1 / 3.f));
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
                    c.name, road ? "Retouching 2.0" : "face kit",
                    portrait.path + std::string(portrait.path).rfind('/') + 1, ch.meanInFace,
                    100 * ch.shareChanged, 100 * ch.inRegion, ch.meanOutside);
                if (!offered) {
                    EXPECT_EQ(cv::countNonZero(grey), 0) << c.name << " is not offered";
                    continue;
                }
                // A closed mouth shows no teeth to whiten.
                const bool noTeeth = std::string(c.region) == "teeth" && !showsTeeth;
                if (c.beyondFace) {
                    // Changes beyond the face, on skin.
                    cv::Mat far = changed & beyond;
                    const int n = cv::countNonZero(far);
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
                if (!noTeeth) EXPECT_GE(ch.inRegion, 0.8) << c.name << " " << portrait.path;
                EXPECT_LT(ch.meanOutside, 0.05) << c.name << " " << portrait.path;
            }
        faces.skinSegmentation->release();
        dlclose(library);
    }
}

INSTANTIATE_TEST_SUITE_P(Portraits, FaceRoadsPhoto,
                         ::testing::Range(0, int(std::size(kPortraits))));

}  // namespace
