// Synthetic faces with drawn eye and mouth features for the eye and teeth stage tests: the
// test support's landmarks with the eyes, under-eye areas and mouth placed as on a face seen
// from the front, and a picture and skin mask painted to match.
#ifndef KESTRUM_TEST_EYE_SCENE_H
#define KESTRUM_TEST_EYE_SCENE_H

#include <cmath>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "facemesh.h"
#include "retouch_precalc.h"
#include "retouch_support.h"

namespace eyescene {

const int kLeftContour[16] = {362, 382, 381, 380, 374, 373, 390, 249,
                              263, 466, 388, 387, 386, 385, 384, 398};
const int kRightContour[16] = {33,  7,   163, 144, 145, 153, 154, 155,
                               133, 173, 157, 158, 159, 160, 161, 246};
const int kUnderLeft[15] = {463, 341, 256, 252, 253, 254, 339, 255,
                            359, 261, 347, 330, 355, 343, 357};
const int kUnderRight[15] = {130, 25, 110, 24, 23, 22, 26, 112, 243, 128, 114, 126, 101, 118, 228};
const int kMouth[20] = {78,  191, 80,  81,  82,  13, 312, 311, 310, 415,
                        308, 325, 319, 403, 316, 15, 86,  179, 89,  96};

struct Geometry {
    float cx, cy, rx, ry;  // face centre and half sizes, fractions of the picture
    float eyeX(bool left) const { return cx + (left ? 0.35f : -0.35f) * rx; }
    float eyeY() const { return cy - 0.2f * ry; }
    float eyeHalfW() const { return 0.12f * rx; }
    float eyeHalfH() const { return 0.06f * ry; }
    float irisR() const { return 0.03f * rx; }
    float bandTop() const { return eyeY() + 0.08f * ry; }
    float bandBottom() const { return eyeY() + 0.25f * ry; }
    float mouthY() const { return cy + 0.5f * ry; }
    float mouthHalfW() const { return 0.25f * rx; }
    float mouthHalfH() const { return 0.08f * ry; }
};

inline void set(std::vector<float>& lm, int k, float x, float y) {
    lm[size_t(3 * k)] = x;
    lm[size_t(3 * k + 1)] = y;
}

// Landmarks of a frontal face: each eye's contour runs from its corner on the picture's left
// (33, 362) through the lower lid to the other corner and back along the upper lid.
inline std::vector<float> landmarks(const Geometry& g) {
    std::vector<float> lm = syntheticFace(g.cx, g.cy, g.rx, g.ry);
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        const float ex = g.eyeX(left), ey = g.eyeY();
        const int* contour = left ? kLeftContour : kRightContour;
        for (int i = 0; i < 16; ++i) {
            const float a = float(i) * 6.2831853f / 16;
            set(lm, contour[i], ex - g.eyeHalfW() * std::cos(a), ey + g.eyeHalfH() * std::sin(a));
        }
        const int iris = left ? 473 : 468;
        set(lm, iris, ex, ey);
        for (int i = 1; i <= 4; ++i) {
            const float a = float(i) * 1.5707963f;
            set(lm, iris + i, ex + g.irisR() * std::cos(a),
                ey + g.irisR() * std::sin(a) * g.rx / g.ry);
        }
        // Width measures: 362 to 467 and 247 to 133 span the eye.
        if (left)
            set(lm, 467, ex + g.eyeHalfW(), ey);
        else
            set(lm, 247, ex - g.eyeHalfW(), ey);
        // Under-eye band: nine points along its top from the picture's left, six back along
        // its bottom; the tweak targets sit on the band's middle line.
        const int* band = left ? kUnderLeft : kUnderRight;
        for (int i = 0; i < 9; ++i)
            set(lm, band[i], ex - g.eyeHalfW() + float(i) * g.eyeHalfW() / 4, g.bandTop());
        for (int i = 0; i < 6; ++i)
            set(lm, band[9 + i], ex + g.eyeHalfW() - float(i + 1) * 2 * g.eyeHalfW() / 7,
                g.bandBottom());
        const float mid = 0.5f * (g.bandTop() + g.bandBottom());
        const int targets[] = {448, 449, 450, 451, 452, 229, 230, 231, 232, 233};
        for (int k = 0; k < 10; ++k) {
            const bool forLeft = targets[k] >= 448;
            if (forLeft != left) continue;
            const int slot = forLeft ? targets[k] - 448 : targets[k] - 229;
            set(lm, targets[k], ex - g.eyeHalfW() + float(slot + 1) * g.eyeHalfW() / 3, mid);
        }
    }
    for (int i = 0; i < 20; ++i) {
        const float a = 3.1415927f + float(i) * 6.2831853f / 20;  // left corner, upper lip first
        set(lm, kMouth[i], g.cx + g.mouthHalfW() * std::cos(a),
            g.mouthY() + g.mouthHalfH() * std::sin(a));
    }
    set(lm, 2, g.cx, g.cy + 0.3f * g.ry);
    return lm;
}

struct Colours {
    cv::Scalar skin{200, 150, 120};
    cv::Scalar band{150, 105, 85};  // darker under the eyes
    cv::Scalar sclera{225, 222, 215};
    cv::Scalar iris{60, 40, 30};
    cv::Scalar lips{185, 40, 55};
    cv::Scalar teeth{225, 205, 150};  // yellowish
    cv::Scalar eyeLeft{-1, 0, 0};     // replaces the whole left eye opening when set
};

// Paints one face into an RGB picture and its skin (the face ellipse) into the mask.
inline void paint(cv::Mat& rgb, cv::Mat& skin, const Geometry& g, const Colours& c) {
    const float W = float(rgb.cols), H = float(rgb.rows);
    auto pt = [&](float x, float y) { return cv::Point(int(x * W), int(y * H)); };
    auto sz = [&](float x, float y) { return cv::Size(int(x * W), int(y * H)); };
    cv::ellipse(rgb, pt(g.cx, g.cy), sz(g.rx, g.ry), 0, 0, 360, c.skin, cv::FILLED);
    cv::ellipse(skin, pt(g.cx, g.cy), sz(g.rx, g.ry), 0, 0, 360, cv::Scalar(255), cv::FILLED);
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        const float ex = g.eyeX(left);
        // Darkest under the lid, fading toward the cheek.
        const cv::Rect band(pt(ex - g.eyeHalfW(), g.bandTop()),
                            pt(ex + g.eyeHalfW(), g.bandBottom()));
        for (int y = band.y; y < band.br().y; ++y) {
            const double t = 0.7 * (y - band.y) / std::max(1, band.height - 1);
            cv::line(rgb, cv::Point(band.x, y), cv::Point(band.br().x - 1, y),
                     c.band + (c.skin - c.band) * t);
        }
        const bool replaced = left && c.eyeLeft[0] >= 0;
        cv::ellipse(rgb, pt(ex, g.eyeY()), sz(g.eyeHalfW(), g.eyeHalfH()), 0, 0, 360,
                    replaced ? c.eyeLeft : c.sclera, cv::FILLED);
        if (!replaced)
            cv::circle(rgb, pt(ex, g.eyeY()), int(g.irisR() * W * 1.6f), c.iris, cv::FILLED);
    }
    cv::ellipse(rgb, pt(g.cx, g.mouthY()), sz(g.mouthHalfW() * 1.25f, g.mouthHalfH() * 2.0f), 0, 0,
                360, c.lips, cv::FILLED);
    cv::ellipse(rgb, pt(g.cx, g.mouthY()), sz(g.mouthHalfW(), g.mouthHalfH()), 0, 0, 360, c.teeth,
                cv::FILLED);
}

// A picture with faces, its skin mask and the profile of those faces.
struct Scene {
    cv::Mat rgb, skin;
    std::vector<Geometry> faces;
    std::vector<std::vector<float>> lm;
    std::vector<std::vector<float>> blendShapes;
    std::unique_ptr<RetouchPrecalc> profile;

    Scene(int width, int height)
        : rgb(height, width, CV_8UC3, cv::Scalar(40, 60, 90)),
          skin(height, width, CV_8UC1, cv::Scalar(0)) {}

    void add(const Geometry& g, const Colours& c = Colours()) {
        faces.push_back(g);
        lm.push_back(landmarks(g));
        blendShapes.emplace_back(52, 0.0f);
        paint(rgb, skin, g, c);
    }
    // Fine texture, so that detail-keeping operations have something to keep.
    void texture() {
        cv::Mat noise(rgb.size(), CV_8UC3);
        cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(9));
        cv::add(rgb, noise, rgb);
    }
    // Builds the profile: faces, skin mask and each face's region (its ellipse grown by 20 %).
    RetouchPrecalc& build(int skinType = 2) {
        LMVFaceMesh mesh;
        for (size_t i = 0; i < faces.size(); ++i) {
            std::vector<NormalizedLandmark> points(kFaceMeshLandmarks);
            for (int k = 0; k < kFaceMeshLandmarks; ++k)
                points[size_t(k)] = {lm[i][size_t(3 * k)], lm[i][size_t(3 * k + 1)],
                                     lm[i][size_t(3 * k + 2)]};
            mesh.fillFaceRectsFromLandmarks(rgb.cols, rgb.rows, points, blendShapes[i]);
            mesh.faceRects.back().skinType = skinType;
        }
        profile.reset(new RetouchPrecalc(rgb.cols, rgb.rows, &mesh, nullptr));
        profile->setSkinMask(skin.cols, skin.rows, skin.data);
        for (size_t i = 0; i < faces.size(); ++i) {
            const Geometry& g = faces[i];
            const float W = float(rgb.cols), H = float(rgb.rows);
            cv::Rect roi(int((g.cx - 1.2f * g.rx) * W), int((g.cy - 1.2f * g.ry) * H),
                         int(2.4f * g.rx * W), int(2.4f * g.ry * H));
            profile->setFaceROI(roi & cv::Rect(0, 0, rgb.cols, rgb.rows), int(i));
        }
        return *profile;
    }
};

// Pixel rectangle of fractions of a picture.
inline cv::Rect box(const cv::Mat& m, float x0, float y0, float x1, float y1) {
    const float W = float(m.cols), H = float(m.rows);
    return cv::Rect(cv::Point(int(x0 * W), int(y0 * H)), cv::Point(int(x1 * W), int(y1 * H))) &
           cv::Rect(0, 0, m.cols, m.rows);
}

// Pixels that differ between two pictures of the same size.
inline cv::Mat changed(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat diff, any;
    cv::absdiff(a, b, diff);
    cv::Mat channels[3];
    cv::split(diff, channels);
    any = channels[0] | channels[1] | channels[2];
    return any != 0;
}

// Whether every changed pixel lies inside one of the boxes.
inline bool changesInside(const cv::Mat& a, const cv::Mat& b, const std::vector<cv::Rect>& boxes) {
    cv::Mat ch = changed(a, b);
    for (const cv::Rect& r : boxes) ch(r & cv::Rect(0, 0, ch.cols, ch.rows)).setTo(0);
    return cv::countNonZero(ch) == 0;
}

}  // namespace eyescene

#endif
