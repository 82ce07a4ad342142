// Every face control on both roads (the face kit, Retouching 2.0) at 50 and 100 on the real
// portraits of the face-control tests: the mean change inside the control's region, the mean
// change beyond the face, and the largest step between neighbouring pixels that the photograph
// did not have (with the count of those over 8 levels) at the edge of the changed region: where
// the photograph is smooth, in any channel and in the lightness alone, and on the photograph's
// own edges as well. Prints one table per portrait.
//
//   face_controls [control name part] [portrait index]
//   FACE_CONTROLS_DUMP=folder  also writes each corrected preview there.
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "Environment.h"
#include "face_roads_support.h"

namespace {

using face_roads::Faces;

struct Control {
    const char* name;
    bool retouching2, faceKit;  // offered on each road
    bool warp;
    const char* region;
    std::function<void(LMVParams&, int)> set;
};

const Control kControls[] = {
    {"teeth whitening", true, true, false, "teeth",
     [](LMVParams& p, int v) { p.fbTeethOn = true, p.fbTeeth = v; }},
    {"depth and volume", true, false, false, "face",
     [](LMVParams& p, int v) { p.fbDepthVolumeOn = true, p.fbDepthVolume = v; }},
    {"eye enhance", true, true, false, "eyes",
     [](LMVParams& p, int v) { p.fbEyeEnhanceOn = true, p.fbEyeEnhance = v; }},
    {"eye enlarge", true, true, true, "eyes",
     [](LMVParams& p, int v) { p.fbEyeEnlargeOn = true, p.fbEyeEnlarge = v; }},
    {"dark circles", true, true, false, "undereye",
     [](LMVParams& p, int v) { p.fbEyeCirclesOn = true, p.fbEyeCircles = v; }},
    {"skin smoothing", true, true, false, "skin",
     [](LMVParams& p, int v) {
         p.fbSmoothOn = true, p.fbSmooth = v, p.fbSmoothMode = 0, p.fbSmoothType = 1;
     }},
    {"blemish removal", true, true, false, "skin",
     [](LMVParams& p, int v) { p.fbBlemishOn = true, p.fbBlemish = v; }},
    {"shine removal", true, true, false, "skin",
     [](LMVParams& p, int v) { p.fbDeflashOn = true, p.fbDeflash = v; }},
    {"face contouring", false, true, true, "face",
     [](LMVParams& p, int v) { p.fbFaceSlimOn = true, p.fbFaceSlim = v; }},
    {"lip sharpening", false, true, false, "lips",
     [](LMVParams& p, int v) { p.fbLipSharpOn = true, p.fbLipSharp = v; }},
    {"catchlights", false, true, false, "eyes",
     [](LMVParams& p, int v) { p.fbCatchlightOn = true, p.fbCatchlight = v; }},
    {"skin toning", false, true, false, "skin",
     [](LMVParams& p, int v) {
         p.fbSkinToningOn = true, p.fbSkinToning = v, p.fbSkinToningMode = 0;
         p.colorSkinToning = 0xffc08060;
     }},
    {"blush", false, true, false, "skin",
     [](LMVParams& p, int v) { p.fbBlushOn = true, p.fbBlush = v, p.colorBlush = 0xffe05060; }},
};

// The controls' regions in the preview, which is `s` times the analysed picture.
std::map<std::string, cv::Mat> regionsOf(const Faces& faces, cv::Size size, double s) {
    using namespace face_roads;
    const int eyeWidth = int(cv::norm(faces.at(33) - faces.at(133)) * s);
    const cv::Mat oval = faces.polygon(kOval, size, s);
    const cv::Mat eyes = faces.polygon(kEyeRight, size, s) | faces.polygon(kEyeLeft, size, s);
    std::map<std::string, cv::Mat> r;
    r["face"] = grow(oval, eyeWidth / 2);
    r["eyes"] = grow(eyes, eyeWidth);
    r["lips"] = grow(faces.polygon(kLips, size, s), eyeWidth / 4);
    r["teeth"] = r["lips"];
    r["undereye"] =
        grow(faces.polygon(kUnderEyeRight, size, s) | faces.polygon(kUnderEyeLeft, size, s),
             eyeWidth / 3);
    cv::Mat skin = grow(oval, eyeWidth / 4);
    skin.setTo(0, grow(eyes, eyeWidth / 4));
    skin.setTo(0, faces.polygon(kLips, size, s));
    r["skin"] = skin;
    // Beyond the face: the oval with a margin of a tenth of its size, as the tests take it.
    const cv::Rect box = cv::boundingRect(oval);
    const int margin = std::max(box.width, box.height) / 10;
    cv::Mat beyond = grow(oval, 2 * margin + 1);
    cv::bitwise_not(beyond, beyond);
    r["beyond"] = beyond;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    const int onlyPortrait = argc > 2 ? std::atoi(argv[2]) : -1;
    const char* dump = std::getenv("FACE_CONTROLS_DUMP");
    Environment::setBinDirectory(QString::fromStdString(LMV_LIB_DIR));
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const auto& portraits = face_roads::portraits();
    for (size_t i = 0; i < portraits.size(); ++i) {
        if (onlyPortrait >= 0 && int(i) != onlyPortrait) continue;
        const face_roads::Portrait& portrait = portraits[i];
        const cv::Mat bgr = face_roads::portraitPicture(portrait);
        if (bgr.empty()) {
            std::printf("%s: missing\n", portrait.path);
            continue;
        }
        cv::Mat rgb;
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        Faces faces;
        if (!face_roads::findFaces(rgb, faces) || faces.count < 1) {
            std::printf("%s: no face found\n", portrait.path);
            continue;
        }
        const std::string path = dir.path().toStdString() + "/portrait.png";
        cv::imwrite(path, bgr);
        std::printf("\n%s (%d x %d, face %.0f px wide)\n", face_roads::shortName(portrait).c_str(),
                    bgr.cols, bgr.rows, cv::norm(faces.at(234) - faces.at(454)));
        std::printf("%-18s %-14s %5s  %9s  %9s  %9s %6s  %9s %6s  %9s %6s\n", "control", "road",
                    "level", "in region", "outside", "edge step", "over 8", "lightness", "over 8",
                    "all edges", "over 8");
        const cv::Mat plain[2] = {face_roads::corrected(path, faces, false, nullptr),
                                  face_roads::corrected(path, faces, true, nullptr)};
        if (plain[0].empty() || plain[1].empty()) {
            std::printf("%s: the plain preview failed\n", portrait.path);
            continue;
        }
        const std::map<std::string, cv::Mat> regions =
            regionsOf(faces, plain[0].size(), double(plain[0].cols) / rgb.cols);
        // Gaps of a fifteenth of the face's width inside what a control changed are closed to
        // find its edge; a warp moves an edge by up to a twentieth of the face's width.
        const int faceWidth = cv::boundingRect(regions.at("face")).width;
        const int gap = std::max(3, faceWidth / 15), moved = std::max(2, faceWidth / 20);
        for (const Control& c : kControls) {
            if (!only.empty() && std::string(c.name).find(only) == std::string::npos) continue;
            for (bool road : {false, true}) {
                const char* roadName = road ? "Retouching 2.0" : "face kit";
                if (!(road ? c.retouching2 : c.faceKit)) {
                    std::printf("%-18s %-14s %5s  %9s  %9s  %9s %6s  %9s %6s  %9s %6s\n", c.name,
                                roadName, "-", "-", "-", "-", "-", "-", "-", "-", "-");
                    continue;
                }
                for (int level : {50, 100}) {
                    const cv::Mat after = face_roads::corrected(
                        path, faces, road, [&](LMVParams& p) { c.set(p, level); });
                    if (after.empty()) continue;
                    const cv::Mat grey = face_roads::greyDifference(after, plain[road]);
                    const face_roads::EdgeSteps steps =
                        face_roads::newEdgeSteps(plain[road], after, gap, c.warp ? moved : 2);
                    const face_roads::EdgeSteps light =
                        face_roads::newEdgeSteps(plain[road], after, gap, c.warp ? moved : 2, true);
                    const face_roads::EdgeSteps anywhere = face_roads::newEdgeSteps(
                        plain[road], after, gap, c.warp ? moved : 2, false, false);
                    std::printf("%-18s %-14s %5d  %9.3f  %9.4f  %9.1f %6d  %9.1f %6d  %9.1f %6d\n",
                                c.name, roadName, level, cv::mean(grey, regions.at(c.region))[0],
                                cv::mean(grey, regions.at("beyond"))[0], steps.largest, steps.over8,
                                light.largest, light.over8, anywhere.largest, anywhere.over8);
                    std::fflush(stdout);
                    if (dump) {
                        std::printf(
                            "%-18s largest new step at the edge at %d, %d, anywhere at "
                            "%d, %d\n",
                            "", steps.at.x, steps.at.y, anywhere.at.x, anywhere.at.y);
                        cv::Mat shown;
                        cv::cvtColor(after, shown, cv::COLOR_RGB2BGR);
                        cv::imwrite(std::string(dump) + "/" + std::to_string(i) + "-" + c.name +
                                        (road ? "-r2-" : "-kit-") + std::to_string(level) + ".png",
                                    shown);
                    }
                }
            }
        }
        if (dump)
            for (bool road : {false, true}) {
                cv::Mat shown;
                cv::cvtColor(plain[road], shown, cv::COLOR_RGB2BGR);
                cv::imwrite(std::string(dump) + "/" + std::to_string(i) + "-plain" +
                                (road ? "-r2" : "-kit") + ".png",
                            shown);
            }
    }
    return 0;
}
