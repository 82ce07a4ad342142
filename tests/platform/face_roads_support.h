// Real portraits with their faces found as the program finds them, the preview of one with face
// controls set on either road (Retouching 2.0 on: the retouch engine; off: the face kit), and the
// measures of what a control changed: shared by the face-control tests and bench/face_controls.
#ifndef KESTRUM_TESTS_FACE_ROADS_SUPPORT_H
#define KESTRUM_TESTS_FACE_ROADS_SUPPORT_H

#include <dlfcn.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "PlatformSetup.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "photo/photo_detect.h"

namespace face_roads {

struct Portrait {
    const char* path;
    double enlarge;      // so that the face passes the retouch engine's 200-pixel rule
    bool skinJoinsFace;  // bare skin beyond the face joins it (neck, ears, chest)
};

inline const std::vector<Portrait>& portraits() {
    static const std::vector<Portrait> all = {
        {"/usr/share/doc/opencv-doc/opencv4/html/230501201_1.jpg", 1.0, true},
        {"/usr/share/doc/opencv-doc/opencv4/html/227943776_1.jpg", 2.0, true},
        // The collar hides the neck; the arms are apart from the face, with a crowd round it.
        {"/usr/share/doc/opencv-doc/examples/data/messi5.jpg", 5.0, false},
        // A smile that shows the teeth, with shine on the forehead and nose.
        {"/usr/share/doc/libdlib19.1/examples/faces/Tom_Cruise_avp_2014_4.jpg", 1.0, true},
    };
    return all;
}

inline std::string shortName(const Portrait& p) {
    const std::string path = p.path;
    return path.substr(path.rfind('/') + 1);
}

// The portrait (B, G, R) at the size the tests use; empty when it is missing.
inline cv::Mat portraitPicture(const Portrait& portrait) {
    cv::Mat bgr = cv::imread(portrait.path);
    if (!bgr.empty() && portrait.enlarge != 1.0)
        cv::resize(bgr, bgr, cv::Size(), portrait.enlarge, portrait.enlarge, cv::INTER_CUBIC);
    return bgr;
}

// Outlines of the face mesh's points.
inline const std::vector<int> kOval = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                                       397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                                       172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};
inline const std::vector<int> kEyeRight = {33,  7,   163, 144, 145, 153, 154, 155,
                                           133, 173, 157, 158, 159, 160, 161, 246};
inline const std::vector<int> kEyeLeft = {362, 382, 381, 380, 374, 373, 390, 249,
                                          263, 466, 388, 387, 386, 385, 384, 398};
inline const std::vector<int> kLips = {61,  146, 91,  181, 84,  17, 314, 405, 321, 375,
                                       291, 409, 270, 269, 267, 0,  37,  39,  40,  185};
inline const std::vector<int> kUnderEyeRight = {33,  7,   163, 144, 145, 153, 154, 155, 133,
                                                243, 128, 114, 126, 101, 118, 228, 130};
inline const std::vector<int> kUnderEyeLeft = {263, 249, 390, 373, 374, 380, 381, 382, 362,
                                               463, 357, 343, 355, 330, 347, 261, 359};

struct Faces {
    int count = 0;
    ILMVAIEngine* skinSegmentation = nullptr;
    void* library = nullptr;  // the AI engine library, closed after the model's release
    std::vector<float> landmarks, shapes;
    int width = 0, height = 0;

    Faces() = default;
    Faces(const Faces&) = delete;
    Faces& operator=(const Faces&) = delete;
    ~Faces() { reset(); }
    // Releases the model and closes the library, as before any faces were found.
    void reset() {
        if (skinSegmentation) skinSegmentation->release();
        if (library) dlclose(library);
        skinSegmentation = nullptr;
        library = nullptr;
        count = 0;
    }
    cv::Point2f at(int i) const {
        return cv::Point2f(landmarks[size_t(3 * i)] * float(width),
                           landmarks[size_t(3 * i + 1)] * float(height));
    }
    // The outline through the given points, in a picture `scale` times the analysed one.
    cv::Mat polygon(const std::vector<int>& idx, cv::Size size, double scale) const {
        cv::Mat m = cv::Mat::zeros(size, CV_8U);
        std::vector<cv::Point> pts;
        for (int i : idx) pts.emplace_back(at(i) * scale);
        cv::fillPoly(m, std::vector<std::vector<cv::Point>>{pts}, cv::Scalar(255));
        return m;
    }
};

// The faces of an R, G, B picture with the AI engine library's models, and its skin segmentation
// model; false when the library or a model is missing. What `faces` held before is released.
inline bool findFaces(const cv::Mat& rgb, Faces& faces) {
    faces.reset();
    faces.width = rgb.cols;
    faces.height = rgb.rows;
    faces.landmarks.assign(4 * 478 * 3, 0.0f);
    faces.shapes.assign(4 * 52, 0.0f);
    faces.library = dlopen(LMV_AIENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!faces.library) return false;
    auto create = reinterpret_cast<LMVCreateAIEngineFn>(dlsym(faces.library, "createLMVAIEngine"));
    if (!create) return false;
    ILMVAIEngine* m[4];
    const char* names[4] = {"fdfront.pnn", "fdback.pnn", "facemesh.pnn", "faceshape.pnn"};
    for (int i = 0; i < 4; ++i)
        m[i] = create((std::string(LMV_RESOURCES_DIR) + "/" + names[i]).c_str());
    for (ILMVAIEngine* e : m)
        if (!e) return false;
    faces.count = retouchPhotoDetect(rgb.data, rgb.cols, rgb.rows, int(rgb.step[0]), m[0], m[1],
                                     m[2], m[3], 4, faces.landmarks.data(), faces.shapes.data());
    for (ILMVAIEngine* e : m) e->release();
    faces.skinSegmentation = create((std::string(LMV_RESOURCES_DIR) + "/skinsegm.pnn").c_str());
    return faces.skinSegmentation != nullptr;
}

// The program's services as far as face retouching reaches them: the skin segmentation model.
class SkinSegmentationOnly : public NoPlatformServices {
public:
    explicit SkinSegmentationOnly(ILMVAIEngine* skin) : m_skin(skin) {}
    ILMVAIEngine* engine(Engine which) const override {
        return which == Engine::SkinSegmentation ? m_skin : nullptr;
    }

private:
    ILMVAIEngine* m_skin;
};

// The preview (R, G, B) of the photograph at `path` with the face controls `control` sets on
// the given road; empty when loading or correcting fails. `loaded`, when given, sees the
// platform once the photograph is loaded, before the faces are handed to it.
inline cv::Mat corrected(const std::string& path, Faces& faces, bool retouching2,
                         const std::function<void(LMVParams&)>& control,
                         const std::function<void(QLMVPlatform&)>& loaded = nullptr) {
    PlatformSetup setup = platformSetupFromEnvironment();
    setup.services = std::make_shared<SkinSegmentationOnly>(faces.skinSegmentation);
    QLMVPlatform facade{setup, QLMVPlatform::Modes()};
    if (facade.loadImageFromFile(QString::fromStdString(path), nullptr, 1600, nullptr, nullptr,
                                 nullptr) != 0)
        return cv::Mat();
    if (loaded) loaded(facade);
    facade.setDetectionFacemesh(faces.count, faces.landmarks.data(), faces.shapes.data(), 478, 0);
    QLMVParams params(4);
    LMVParams& p = params.params[0];
    p.bComplexionAdjustment = retouching2;
    p.bGroupSkin = p.bGroupFace = p.bGroupEyes = p.bGroupMakeup = true;
    p.fbSmoothOn = false;  // on by default: the plain picture has no face control
    if (control) control(p);
    LMVDetector detector = QLMVPlatform::defaultDetector();
    if (facade.applyCorrection(&params, &detector, QLMVAIDetection{}, false) != 0) return cv::Mat();
    QImage image;
    if (facade.getImage(image, false, false) != 0) return cv::Mat();
    image = image.convertToFormat(QImage::Format_RGB888);
    const cv::Mat view(image.height(), image.width(), CV_8UC3, image.bits(),
                       size_t(image.bytesPerLine()));
    return view.clone();
}

inline cv::Mat grow(const cv::Mat& m, int side) {
    cv::Mat out;
    side = std::max(1, side);
    cv::dilate(m, out, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(side, side)));
    return out;
}

// Mean of the three channels' absolute differences.
inline cv::Mat greyDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat diff, grey;
    cv::absdiff(a, b, diff);
    cv::transform(diff, grey, cv::Matx13f(1 / 3.f, 1 / 3.f, 1 / 3.f));
    return grey;
}

struct EdgeSteps {
    double largest = 0;  // levels
    int over8 = 0;       // neighbouring pairs whose new step exceeds 8 levels
    cv::Point at;        // where the largest is
};

// The steps between neighbouring pixels (across and down, in any channel) of `after` that the
// photograph `before` did not have: each pair's step less the largest step `before` has within
// `reach` pixels of it, so that an edge a warp moves a little is not new; with `whereSmooth`
// only where the photograph is smooth (no step over 8 levels there), so that an edge a warp moves
// or a sharpener steepens is not new either. Taken over the pairs that touch `where`.
inline EdgeSteps newSteps(const cv::Mat& before, const cv::Mat& after, const cv::Mat& where,
                          int reach = 2, bool whereSmooth = true) {
    EdgeSteps out;
    if (before.size() != after.size() || before.type() != CV_8UC3) return out;
    // Per channel, the largest step of the photograph at each pixel (to its right or below).
    cv::Mat stepsBefore(before.size(), CV_8UC3, cv::Scalar::all(0));
    for (int y = 0; y < before.rows; ++y)
        for (int x = 0; x < before.cols; ++x)
            for (int c = 0; c < 3; ++c) {
                int most = 0;
                const int v = before.at<cv::Vec3b>(y, x)[c];
                if (x + 1 < before.cols)
                    most = std::max(most, std::abs(v - before.at<cv::Vec3b>(y, x + 1)[c]));
                if (y + 1 < before.rows)
                    most = std::max(most, std::abs(v - before.at<cv::Vec3b>(y + 1, x)[c]));
                stepsBefore.at<cv::Vec3b>(y, x)[c] = uint8_t(most);
            }
    cv::Mat nearby;
    cv::dilate(stepsBefore, nearby,
               cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * reach + 1, 2 * reach + 1)));
    for (int y = 0; y < after.rows; ++y)
        for (int x = 0; x < after.cols; ++x) {
            for (const cv::Point n : {cv::Point(x + 1, y), cv::Point(x, y + 1)}) {
                if (n.x >= after.cols || n.y >= after.rows) continue;
                if (!where.at<uint8_t>(y, x) && !where.at<uint8_t>(n)) continue;
                double most = 0;
                for (int c = 0; c < 3; ++c) {
                    const int had = nearby.at<cv::Vec3b>(y, x)[c];
                    if (whereSmooth && had > 8) continue;
                    const int step =
                        std::abs(after.at<cv::Vec3b>(y, x)[c] - after.at<cv::Vec3b>(n)[c]);
                    most = std::max(most, double(step - had));
                }
                if (most > out.largest) out.largest = most, out.at = cv::Point(x, y);
                if (most > 8) ++out.over8;
            }
        }
    return out;
}

// What a correction changed: the pixels it moved by at least two levels.
inline cv::Mat changedPixels(const cv::Mat& before, const cv::Mat& after) {
    return greyDifference(after, before) >= 2;
}

// The edge of the changed region, the outline of where a correction acts (the changed pixels
// with the gaps up to `gap` pixels between them closed): the pixels within three of both that
// region and the rest, where a correction that stops short leaves a hard edge.
inline cv::Mat changedEdge(const cv::Mat& before, const cv::Mat& after, int gap) {
    cv::Mat region = changedPixels(before, after);
    const int side = std::max(1, gap) | 1;
    cv::morphologyEx(region, region, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(side, side)));
    cv::Mat rest;
    cv::bitwise_not(region, rest);
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7));
    cv::Mat a, b;
    cv::dilate(region, a, square);
    cv::dilate(rest, b, square);
    return a & b;
}

// The lightness of an R, G, B picture in all three channels.
inline cv::Mat lightness(const cv::Mat& rgb) {
    cv::Mat grey, out;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    cv::cvtColor(grey, out, cv::COLOR_GRAY2RGB);
    return out;
}

// The new steps at the edge of the changed region, in any channel or (`inLightness`) in the
// lightness alone.
inline EdgeSteps newEdgeSteps(const cv::Mat& before, const cv::Mat& after, int gap, int reach = 2,
                              bool inLightness = false, bool whereSmooth = true) {
    const cv::Mat edge = changedEdge(before, after, gap);
    if (inLightness) return newSteps(lightness(before), lightness(after), edge, reach, whereSmooth);
    return newSteps(before, after, edge, reach, whereSmooth);
}

}  // namespace face_roads

#endif
