// The edges of what the local face controls change, on real portraits at 50 and 100 on each road
// that offers them: at the edge of the changed region no step between neighbouring pixels that
// the photograph did not have exceeds 8 levels, the warps leave the background and clothing
// beyond the face as they were, and sharpening grows no light speck.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>

#include "Environment.h"
#include "face_roads_support.h"
#include "loaded_fixtures.h"

namespace {

struct EdgeCase {
    const char* name;
    bool retouching2, faceKit;  // the roads that offer it
    bool warp, sharpens;
    std::function<void(LMVParams&, int)> set;
};

// Pixels whose lightness rises more than 8 levels above the lightest of the photograph within
// two pixels of them: the white specks an overshooting sharpener leaves on a glint.
int lightSpecks(const cv::Mat& before, const cv::Mat& after) {
    cv::Mat a, b, lightest;
    cv::cvtColor(after, a, cv::COLOR_RGB2GRAY);
    cv::cvtColor(before, b, cv::COLOR_RGB2GRAY);
    cv::dilate(b, lightest, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    cv::Mat over;
    cv::subtract(a, lightest, over);
    return cv::countNonZero(over > 8);
}

// The local controls at 50 and 100 on each road that offers them, on the portrait `bgr` (one
// face) named `name`.
void checkLocalEdges(const cv::Mat& bgr, const std::string& name) {
    Environment::setBinDirectory(QString::fromStdString(loaded_fixtures::libDir()));
    const EdgeCase cases[] = {
        {"dark circles", true, true, false, false,
         [](LMVParams& p, int v) { p.fbEyeCirclesOn = true, p.fbEyeCircles = v; }},
        {"face contouring", false, true, true, false,
         [](LMVParams& p, int v) { p.fbFaceSlimOn = true, p.fbFaceSlim = v; }},
        {"eye enlarge", true, true, true, false,
         [](LMVParams& p, int v) { p.fbEyeEnlargeOn = true, p.fbEyeEnlarge = v; }},
        {"lip sharpening", false, true, false, true,
         [](LMVParams& p, int v) { p.fbLipSharpOn = true, p.fbLipSharp = v; }},
        {"catchlights", false, true, false, false,
         [](LMVParams& p, int v) { p.fbCatchlightOn = true, p.fbCatchlight = v; }},
        {"depth and volume", true, false, false, false,
         [](LMVParams& p, int v) { p.fbDepthVolumeOn = true, p.fbDepthVolume = v; }},
    };
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    face_roads::Faces faces;
    ASSERT_TRUE(face_roads::findFaces(rgb, faces));
    ASSERT_EQ(faces.count, 1) << name;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.path().toStdString() + "/portrait.png";
    ASSERT_TRUE(cv::imwrite(path, bgr));
    for (bool road : {false, true}) {
        const cv::Mat plain = face_roads::corrected(path, faces, road, nullptr);
        ASSERT_FALSE(plain.empty());
        const double s = double(plain.cols) / rgb.cols;
        const cv::Mat oval = faces.polygon(face_roads::kOval, plain.size(), s);
        const cv::Rect box = cv::boundingRect(oval);
        // Beyond the face: its outline with a margin of a tenth of its size.
        cv::Mat beyond = face_roads::grow(oval, std::max(box.width, box.height) / 5 + 1);
        cv::bitwise_not(beyond, beyond);
        // The edge of what a control changed is the outline of the changed pixels with gaps of a
        // fifteenth of the face's width closed. A warp moves the photograph's edges by up to a
        // twentieth of the face's width: an edge that close to where it was is not new. The face
        // kit's road carries the change of colour per 2 x 2 block: its steps are judged in the
        // lightness, but for a sharpener's, which changes the lightness alone and so must keep
        // each channel's own steps.
        const int gap = std::max(3, box.width / 15), moved = std::max(2, box.width / 20);
        for (const EdgeCase& c : cases) {
            if (!(road ? c.retouching2 : c.faceKit)) continue;
            for (int level : {50, 100}) {
                const cv::Mat after = face_roads::corrected(path, faces, road,
                                                            [&](LMVParams& p) { c.set(p, level); });
                ASSERT_FALSE(after.empty());
                const cv::Mat grey = face_roads::greyDifference(after, plain);
                // A warp moves and a sharpener steepens the photograph's own edges: theirs are
                // judged where the photograph is smooth; the others' on its edges as well.
                const bool onEdges = !c.warp && !c.sharpens;
                const face_roads::EdgeSteps steps =
                    face_roads::newEdgeSteps(plain, after, gap, c.warp ? moved : 2,
                                             (!road && !c.sharpens) || onEdges, !onEdges);
                const int outside = cv::countNonZero((grey > 0) & beyond);
                const int specks = lightSpecks(plain, after);
                const std::string what = std::string(c.name) + (road ? " Retouching 2.0" : " kit") +
                                         " at " + std::to_string(level) + " on " + name;
                std::printf(
                    "%-44s changed %6d px  largest new edge step %5.1f at %d, %d (%d "
                    "over 8)  light specks %d  beyond the face %d px\n",
                    what.c_str(), cv::countNonZero(grey >= 2), steps.largest, steps.at.x,
                    steps.at.y, steps.over8, specks, outside);
                EXPECT_GT(cv::countNonZero(grey >= 2), 0) << what << " changes nothing";
                EXPECT_LE(steps.largest, 8.0) << what << " at " << steps.at;
                if (c.warp) {
                    EXPECT_EQ(outside, 0) << what;
                }
                if (c.sharpens) {
                    EXPECT_EQ(specks, 0) << what;
                }
            }
        }
    }
}

class FaceEdgesPhoto : public ::testing::TestWithParam<int> {};

TEST_P(FaceEdgesPhoto, LocalControlsLeaveNoHardEdgeAndWarpsKeepTheBackground) {
    const face_roads::Portrait& portrait = face_roads::portraits()[size_t(GetParam())];
    const cv::Mat bgr = face_roads::portraitPicture(portrait);
    ASSERT_FALSE(bgr.empty()) << portrait.path;
    checkLocalEdges(bgr, face_roads::shortName(portrait));
}

// A smiling face with glasses, from a group photograph: the eyes narrowed behind the lenses,
// their glints on the glass over the irises.
TEST(FaceEdgesGlasses, LocalControlsLeaveNoHardEdgeAndWarpsKeepTheBackground) {
    const char photo[] = "/usr/share/doc/libdlib19.1/examples/faces/2008_002506.jpg";
    const cv::Mat group = cv::imread(photo);
    ASSERT_FALSE(group.empty()) << photo;
    cv::Mat bgr;
    cv::resize(group(cv::Rect(300, 30, 200, 220)), bgr, cv::Size(), 3.0, 3.0, cv::INTER_CUBIC);
    checkLocalEdges(bgr, "the face with glasses");
}

INSTANTIATE_TEST_SUITE_P(Portraits, FaceEdgesPhoto,
                         ::testing::Range(0, int(face_roads::portraits().size())));

}  // namespace
