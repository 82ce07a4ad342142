// The face kit's corrections of one face, on an 8-bit R, G, B crop round it: the retouch
// engine's stages where it has one (smoothing, blemishes, shine, dark circles, teeth, eye
// enhance and enlarge), and the kit's own contouring, lip sharpening, catchlights, skin toning
// and blush, all with masks from the face mesh fitted to the face's landmarks.
#include "kit_corrections.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "face_landmarks.h"
#include "face_mesh_fit.h"
#include "retouch_precalc.h"
#include "retouch_stages.h"

namespace sfbkit {

namespace {

int32_t word(const _SFB_ENGINE_CFG& c, int offset) {
    int32_t v;
    std::memcpy(&v, c.bytes + offset, sizeof v);
    return v;
}

int level(const _SFB_ENGINE_CFG& c, int offset) {
    return std::min(std::max(word(c, offset), 0), 255);
}

// A kit level 0..255 as a retouch stage's strength 0..100.
int strengthOf(int level) {
    return (level * 100 + 127) / 255;
}

// The skin rule of our AI engine as the retouch engine's skin-segmentation model.
class SkinLabels : public ILMVAIEngine {
public:
    void run(LMVAIResult* result, const void* pixels, int32_t width, int32_t height, int32_t stride,
             int32_t, int32_t, int32_t, void*, void* out2, void*) override {
        if (!result) return;
        *result = LMVAIResult{};
        if (!pixels || !out2 || width <= 0 || height <= 0) return;
        const cv::Mat rgb(height, width, CV_8UC3, const_cast<void*>(pixels), size_t(stride));
        lmvfaces::skinLabels(rgb, static_cast<uint8_t*>(out2));
        result->valid = 1;
    }
    void runWithMetadata(LMVAIResult* result, const void*, int32_t, int32_t, int32_t, int32_t,
                         int32_t, int32_t, LMVAIResult) override {
        if (result) *result = LMVAIResult{};
    }
    bool isSkintone(LMVAIResult) override { return false; }
    void getInfo(LMVAIInfo* info, int32_t) override {
        if (info) *info = LMVAIInfo{7, 256, 1, 1, 1, 0};
    }
    bool getEmbeddedData(int32_t* size, char*) override {
        if (size) *size = 0;
        return false;
    }
    void release() override {}
};

cv::Mat polygon(const std::vector<cv::Point3f>& mesh, const std::vector<int>& indices,
                cv::Size size) {
    cv::Mat m = cv::Mat::zeros(size, CV_8UC1);
    std::vector<cv::Point> points;
    for (int i : indices) points.emplace_back(int(mesh[size_t(i)].x), int(mesh[size_t(i)].y));
    cv::fillPoly(m, std::vector<std::vector<cv::Point>>{points}, cv::Scalar(255));
    return m;
}

cv::Mat soften(const cv::Mat& mask, double sigma) {
    cv::Mat out;
    cv::GaussianBlur(mask, out, cv::Size(), std::max(0.5, sigma));
    return out;
}

// Blends `target` into `rgb` by mask x amount (mask 0..255).
void blend(cv::Mat& rgb, const cv::Mat& target, const cv::Mat& mask, float amount) {
    for (int y = 0; y < rgb.rows; ++y) {
        uint8_t* p = rgb.ptr<uint8_t>(y);
        const uint8_t* t = target.ptr<uint8_t>(y);
        const uint8_t* m = mask.ptr<uint8_t>(y);
        for (int x = 0; x < rgb.cols; ++x) {
            if (!m[x]) continue;
            const float a = amount * m[x] / 255.0f;
            for (int c = 0; c < 3; ++c)
                p[3 * x + c] =
                    cv::saturate_cast<uint8_t>(p[3 * x + c] + a * (t[3 * x + c] - p[3 * x + c]));
        }
    }
}

const std::vector<int> kOval = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                                397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                                172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};
const std::vector<int> kLipsOuter = {61,  146, 91,  181, 84,  17, 314, 405, 321, 375,
                                     291, 409, 270, 269, 267, 0,  37,  39,  40,  185};
const std::vector<int> kEyeRight = {33,  7,   163, 144, 145, 153, 154, 155,
                                    133, 173, 157, 158, 159, 160, 161, 246};
const std::vector<int> kEyeLeft = {362, 382, 381, 380, 374, 373, 390, 249,
                                   263, 466, 388, 387, 386, 385, 384, 398};
const std::vector<int> kBrowRight = {70, 63, 105, 66, 107, 55, 65, 52, 53, 46};
const std::vector<int> kBrowLeft = {300, 293, 334, 296, 336, 285, 295, 282, 283, 276};

// The outlines of the given parts, each with a rim of a twenty-fifth of the face's width.
cv::Mat withRim(const std::vector<cv::Point3f>& mesh, cv::Size size, float faceWidth,
                std::initializer_list<const std::vector<int>*> parts) {
    cv::Mat all = cv::Mat::zeros(size, CV_8UC1);
    for (const std::vector<int>* part : parts) all |= polygon(mesh, *part, size);
    const int side = std::max(3, int(faceWidth / 25) | 1);
    cv::dilate(all, all, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(side, side)));
    return all;
}

// Skin of the face: the oval without eyes, brows and lips (each with a rim).
cv::Mat faceSkin(const std::vector<cv::Point3f>& mesh, cv::Size size, float faceWidth) {
    cv::Mat skin = polygon(mesh, kOval, size);
    skin.setTo(0, withRim(mesh, size, faceWidth,
                          {&kEyeRight, &kEyeLeft, &kBrowRight, &kBrowLeft, &kLipsOuter}));
    return skin;
}

// Where a point lies against the jaw line (the landmarks' outline from ear to ear): its signed
// distance (negative inside the face) and the line's outward normal there, turning smoothly from
// point to point so that nothing derived from it has a kink at the landmarks.
struct JawSide {
    float distance;
    cv::Point2f normal;
};

JawSide jawSide(const std::vector<cv::Point2f>& jaw, const std::vector<cv::Point2f>& normals,
                const std::vector<cv::Point>& face, cv::Point2f p) {
    float best = 1e30f;
    cv::Point2f normal(0, 1);
    for (size_t k = 0; k + 1 < jaw.size(); ++k) {
        const cv::Point2f a = jaw[k], ab = jaw[k + 1] - jaw[k];
        const float length2 = ab.dot(ab);
        const float t = length2 > 0 ? std::min(1.0f, std::max(0.0f, (p - a).dot(ab) / length2)) : 0;
        const cv::Point2f d = p - (a + ab * t);
        const float d2 = d.dot(d);
        if (d2 < best) {
            best = d2;
            const cv::Point2f n = normals[k] * (1 - t) + normals[k + 1] * t;
            normal = n * (1.0f / std::max(1e-6f, float(cv::norm(n))));
        }
    }
    const bool inside = cv::pointPolygonTest(face, p, false) >= 0;
    return {inside ? -std::sqrt(best) : std::sqrt(best), normal};
}

float smoothstep(float t) {
    t = std::min(1.0f, std::max(0.0f, t));
    return t * t * (3 - 2 * t);
}

// Face contouring: the cheeks and jaw drawn in towards the face's middle line. Each pixel moves
// by the jaw points' mean inward direction, weighted by their nearness. Across the jaw line the
// move fades out smoothly: where it points across the line (the cheeks) over a twentieth of the
// face's width beyond it, so that the background there closes up behind the jaw; where it runs
// along the line (under the chin) before the line, so that the neck and the collar below stay
// as they are. Nothing further beyond the face moves.
void contour(cv::Mat& rgb, const std::vector<cv::Point2f>& lm, float amount) {
    const cv::Point2f top = lm[27], chin = lm[8];
    const float faceWidth = float(cv::norm(lm[16] - lm[0]));
    const float pull = 0.035f * faceWidth * amount;
    const float sigma = 0.09f * faceWidth;
    const cv::Point2f axis = (chin - top) * (1.0f / std::max(1.0f, float(cv::norm(chin - top))));
    std::vector<cv::Point2f> points, inwards;
    for (int j = 2; j <= 14; ++j) {
        if (j == 8) continue;
        const cv::Point2f p = lm[size_t(j)];
        const cv::Point2f onAxis = top + axis * (p - top).dot(axis);
        const cv::Point2f inward = onAxis - p;
        const float len = float(cv::norm(inward));
        if (len < 1) continue;
        points.push_back(p);
        inwards.push_back(inward * (1.0f / len));
    }
    // The jaw line with its outward normals at the landmarks, and the face it closes with the
    // brows.
    const std::vector<cv::Point2f> jaw(lm.begin(), lm.begin() + 17);
    std::vector<cv::Point2f> normals(jaw.size());
    cv::Point2f centre(0, 0);
    for (const cv::Point2f& p : jaw) centre += p * (1.0f / float(jaw.size()));
    for (size_t k = 0; k < jaw.size(); ++k) {
        const cv::Point2f along = jaw[std::min(k + 1, jaw.size() - 1)] - jaw[k ? k - 1 : 0];
        cv::Point2f n(along.y, -along.x);
        if (n.dot(jaw[k] - centre) < 0) n = -n;
        normals[k] = n * (1.0f / std::max(1e-6f, float(cv::norm(n))));
    }
    std::vector<cv::Point> face;
    for (int i = 0; i <= 16; ++i) face.emplace_back(lm[size_t(i)]);
    for (int i = 26; i >= 17; --i) face.emplace_back(lm[size_t(i)]);
    const float fade = std::max(2.0f, 0.05f * faceWidth);
    cv::Mat mapX(rgb.size(), CV_32F), mapY(rgb.size(), CV_32F);
    for (int y = 0; y < rgb.rows; ++y) {
        float* mx = mapX.ptr<float>(y);
        float* my = mapY.ptr<float>(y);
        for (int x = 0; x < rgb.cols; ++x) {
            mx[x] = float(x);
            my[x] = float(y);
            cv::Point2f direction(0, 0);
            float sum = 0, nearest = 0;
            for (size_t k = 0; k < points.size(); ++k) {
                const float dx = x - points[k].x, dy = y - points[k].y;
                const float w = std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
                direction += inwards[k] * w;
                sum += w;
                nearest = std::max(nearest, w);
            }
            if (sum < 1e-6f || nearest < 1e-3f) continue;
            const cv::Point2f shift = direction * (pull * nearest / sum);
            const float size = float(cv::norm(shift));
            if (size < 1e-3f) continue;
            const JawSide side = jawSide(jaw, normals, face, cv::Point2f(float(x), float(y)));
            if (side.distance > fade) continue;
            // 1 where the move points straight across the jaw line, 0 where it runs along it.
            const float across = std::fabs(side.normal.dot(shift)) / size;
            const float beyond = fade * across, before = fade * (1 - across);
            const float keep = smoothstep((beyond - side.distance) / (beyond + before));
            // The output pixel takes the colour from further out.
            mx[x] -= shift.x * keep;
            my[x] -= shift.y * keep;
        }
    }
    cv::Mat out;
    cv::remap(rgb, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    out.copyTo(rgb);
}

// Lip sharpening: an unsharp mask on the lips, not on the teeth of an open mouth between them
// (inside the landmarks' inner lip line, which closes to a line on a closed mouth, and, where
// the line lies across them in a wide smile, the teeth's own unsaturated pixels); the type
// widens it.
void sharpenLips(cv::Mat& rgb, const std::vector<cv::Point3f>& mesh,
                 const std::vector<cv::Point2f>& landmarks, float faceWidth, float amount,
                 int type) {
    std::vector<cv::Point> line;
    for (int i = 60; i < 68; ++i) line.emplace_back(landmarks[size_t(i)]);
    cv::Mat mouth = cv::Mat::zeros(rgb.size(), CV_8UC1);
    cv::fillPoly(mouth, std::vector<std::vector<cv::Point>>{line}, cv::Scalar(255));
    cv::Mat lineMask = cv::Mat::zeros(rgb.size(), CV_8UC1);
    cv::polylines(lineMask, std::vector<std::vector<cv::Point>>{line}, true, cv::Scalar(255));
    // Less a rim, so that the lips' inner edge keeps its sharpening.
    const int rim = std::max(1, int(faceWidth / 60));
    cv::erode(mouth, mouth,
              cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * rim + 1, 2 * rim + 1)));
    // The lips' outline with a rim, so that the sharpening fades out on the skin round them
    // rather than across the lips' own edge.
    cv::Mat lips = polygon(mesh, kLipsOuter, rgb.size());
    cv::dilate(lips, lips,
               cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(rim | 1, rim | 1)));
    lips.setTo(0, mouth);
    // Nor, in an open mouth, on the teeth the inner lip line leaves inside (a wide smile): near
    // that line, pixels far less saturated than the lips themselves, with a rim round them.
    const bool open =
        cv::norm(landmarks[62] - landmarks[66]) > 0.08 * cv::norm(landmarks[48] - landmarks[54]);
    cv::Mat teeth;  // in the picture's size
    if (open) {
        const cv::Rect box = cv::boundingRect(lips);
        cv::Mat hsv;
        cv::cvtColor(rgb(box), hsv, cv::COLOR_RGB2HSV);
        std::vector<uint8_t> sat;
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x)
                if (lips.at<uint8_t>(box.y + y, box.x + x))
                    sat.push_back(hsv.at<cv::Vec3b>(y, x)[1]);
        if (!sat.empty()) {
            // The lips' own saturation, above the teeth's: the upper quarter of the mask's.
            std::nth_element(sat.begin(), sat.begin() + long(sat.size() * 3 / 4), sat.end());
            const double lipSat = sat[sat.size() * 3 / 4];
            cv::Mat pale;
            cv::inRange(hsv, cv::Scalar(0, 0, 0), cv::Scalar(180, 0.65 * lipSat, 255), pale);
            cv::Mat all = cv::Mat::zeros(rgb.size(), CV_8UC1);
            pale.copyTo(all(box));
            // Only between the lips: within a tenth of the face's width of the inner line.
            cv::Mat between;
            const int reach = std::max(3, int(faceWidth / 10) | 1);
            cv::dilate(mouth | lineMask, between,
                       cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(reach, reach)));
            all &= between;
            // Specks (a glint on a lip) are not teeth; the dark gaps between teeth are.
            const cv::Mat round =
                cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * rim + 1, 2 * rim + 1));
            cv::morphologyEx(all, all, cv::MORPH_OPEN,
                             cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
            cv::morphologyEx(all, teeth, cv::MORPH_CLOSE, round);
            cv::dilate(teeth, all, round);
            lips.setTo(0, all);
        }
    }
    lips = soften(lips, faceWidth / 90);
    // The soft edge stops at the teeth.
    if (!teeth.empty()) lips.setTo(0, teeth);
    // On the lightness only, the same lift on each channel: sharpening the colour too would
    // raise the picture's colour noise into specks. No overshoot beyond the darkest and lightest
    // pixel within two of each in the lightness, and little in each channel on its own: the
    // edges get steeper, while a glint or the lips' parting line grows no white or black rim, and
    // a channel that is smooth across an edge of the others stays smooth.
    const double sigma = faceWidth / 160 * (type == 3 ? 2.0 : type == 2 ? 1.4 : 1.0);
    cv::Mat luma, blurred, sharp, lightest, darkest;
    cv::transform(rgb, luma, cv::Matx13f(0.299f, 0.587f, 0.114f));
    luma.convertTo(luma, CV_32F);
    cv::GaussianBlur(luma, blurred, cv::Size(), std::max(0.6, sigma));
    cv::addWeighted(luma, 1.0 + 4.5 * amount, blurred, -4.5 * amount, 0, sharp);
    const cv::Mat near = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5));
    cv::dilate(luma, lightest, near);
    cv::erode(luma, darkest, near);
    cv::min(sharp, lightest, sharp);
    cv::max(sharp, darkest, sharp);
    const cv::Mat lift = sharp - luma;
    // The share of the lift that keeps each channel within eight levels of its own darkest and
    // lightest nearby, taken as the least nearby and smoothed (never above a pixel's own), so
    // that where one pixel is held back and the next is not, no new step is made.
    const int slack = 8;
    cv::Mat channelLightest, channelDarkest;
    cv::dilate(rgb, channelLightest, near);
    cv::erode(rgb, channelDarkest, near);
    cv::Mat share(rgb.size(), CV_32F);
    for (int y = 0; y < rgb.rows; ++y) {
        const uint8_t* p = rgb.ptr<uint8_t>(y);
        const uint8_t* hi = channelLightest.ptr<uint8_t>(y);
        const uint8_t* lo = channelDarkest.ptr<uint8_t>(y);
        const float* d = lift.ptr<float>(y);
        float* f = share.ptr<float>(y);
        for (int x = 0; x < rgb.cols; ++x) {
            float room = std::abs(d[x]);
            for (int c = 0; c < 3; ++c) {
                const int i = 3 * x + c;
                room =
                    std::min(room, float(d[x] > 0 ? hi[i] + slack - p[i] : p[i] - lo[i] + slack));
            }
            f[x] = d[x] != 0 ? room / std::abs(d[x]) : 1.0f;
        }
    }
    // Nor, where the lips are soft in a channel (no step over 16 levels of it nearby, as the
    // block colour shows it), more than 8 levels of lift between neighbours, so that a soft edge
    // gets steeper without turning into a step.
    cv::Mat colour, ahead, down, steps;
    rgb.convertTo(colour, CV_32FC3);
    ahead = cv::Mat::zeros(colour.size(), CV_32FC3), down = ahead.clone();
    cv::absdiff(colour.colRange(1, colour.cols), colour.colRange(0, colour.cols - 1),
                ahead.colRange(0, colour.cols - 1));
    cv::absdiff(colour.rowRange(1, colour.rows), colour.rowRange(0, colour.rows - 1),
                down.rowRange(0, colour.rows - 1));
    cv::max(ahead, down, steps);
    cv::dilate(steps, steps, near);
    std::vector<cv::Mat> perChannel;
    cv::split(steps, perChannel);
    cv::min(perChannel[0], perChannel[1], steps);
    cv::min(steps, perChannel[2], steps);
    const float steepest = 8.0f;
    for (int y = 0; y < rgb.rows; ++y) {
        const float* d = lift.ptr<float>(y);
        const float* below = lift.ptr<float>(std::min(rgb.rows - 1, y + 1));
        const float* above = lift.ptr<float>(std::max(0, y - 1));
        const float* had = steps.ptr<float>(y);
        float* f = share.ptr<float>(y);
        for (int x = 0; x < rgb.cols; ++x) {
            if (had[x] > 16.0f) continue;
            const float across = std::max(std::abs(d[x] - d[std::min(rgb.cols - 1, x + 1)]),
                                          std::abs(d[x] - d[std::max(0, x - 1)]));
            const float most =
                std::max(across, std::max(std::abs(d[x] - below[x]), std::abs(d[x] - above[x])));
            if (most > steepest) f[x] = std::min(f[x], steepest / most);
        }
    }
    cv::erode(share, share, near);
    cv::blur(share, share, cv::Size(5, 5));
    cv::Mat target(rgb.size(), CV_8UC3);
    for (int y = 0; y < rgb.rows; ++y) {
        const uint8_t* p = rgb.ptr<uint8_t>(y);
        const float* d = lift.ptr<float>(y);
        const float* f = share.ptr<float>(y);
        uint8_t* t = target.ptr<uint8_t>(y);
        for (int x = 0; x < rgb.cols; ++x)
            for (int c = 0; c < 3; ++c)
                t[3 * x + c] = cv::saturate_cast<uint8_t>(p[3 * x + c] + f[x] * d[x]);
    }
    blend(rgb, target, lips, 1.0f);
}

cv::Rect grown(const cv::Rect& r, int by) {
    return cv::Rect(r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by);
}

// The lightness below which the given share of the pixels under the mask lie.
float lightestOf(const cv::Mat& rgb, const cv::Mat& mask, float share) {
    std::vector<uint8_t> values;
    for (int y = 0; y < rgb.rows; ++y)
        for (int x = 0; x < rgb.cols; ++x)
            if (mask.at<uint8_t>(y, x)) {
                const cv::Vec3b& p = rgb.at<cv::Vec3b>(y, x);
                values.push_back(uint8_t(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2] + 0.5f));
            }
    if (values.empty()) return 0;
    const auto at = values.begin() + long(float(values.size() - 1) * share);
    std::nth_element(values.begin(), at, values.end());
    return float(*at);
}

// Per channel, the lift `weight` x `room` (levels).
cv::Mat liftOf(const cv::Mat& weight, const cv::Mat& room) {
    cv::Mat w3, lift;
    cv::merge(std::vector<cv::Mat>{weight, weight, weight}, w3);
    cv::multiply(w3, room, lift);
    return lift;
}

cv::Mat largestChannel(const cv::Mat& m) {
    std::vector<cv::Mat> c;
    cv::split(m, c);
    cv::Mat most = cv::max(c[0], c[1]);
    return cv::max(most, c[2]);
}

// The weights `w` where a lift of `room` levels by them adds no more than `most` levels to the
// step between neighbours beyond the largest step the picture `rgb` (float, any channel) has
// within two pixels of them, where `reach` (the distance from the edge of what changes) is up
// to `within`; beyond, they come back to `w` within a pixel or two.
cv::Mat limitedRise(const cv::Mat& w, const cv::Mat& reach, float within, const cv::Mat& rgb,
                    float room, float most) {
    cv::Mat steps = cv::Mat::zeros(rgb.size(), CV_32FC3), nearby;
    auto stepOf = [&](int y, int x, int ny, int nx, int c) {
        return std::fabs(rgb.at<cv::Vec3f>(y, x)[c] - rgb.at<cv::Vec3f>(ny, nx)[c]);
    };
    for (int y = 0; y < rgb.rows; ++y)
        for (int x = 0; x < rgb.cols; ++x)
            for (int c = 0; c < 3; ++c) {
                float& s = steps.at<cv::Vec3f>(y, x)[c];
                if (x + 1 < rgb.cols) s = std::max(s, stepOf(y, x, y, x + 1, c));
                if (y + 1 < rgb.rows) s = std::max(s, stepOf(y, x, y + 1, x, c));
            }
    cv::dilate(steps, nearby, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    // The largest weights below `w` that rise no faster (two passes of a chamfer).
    cv::Mat env = w.clone();
    auto relax = [&](int y, int x, int ny, int nx, float length) {
        if (ny < 0 || nx < 0 || ny >= env.rows || nx >= env.cols) return;
        float spare = 1e30f;  // in the channel with the least
        for (int c = 0; c < 3; ++c)
            spare = std::min(
                spare, std::min(nearby.at<cv::Vec3f>(y, x)[c], nearby.at<cv::Vec3f>(ny, nx)[c]) -
                           stepOf(y, x, ny, nx, c));
        const float step = length * (most + std::max(0.0f, spare)) / room;
        float& v = env.at<float>(y, x);
        v = std::min(v, env.at<float>(ny, nx) + step);
    };
    const float diagonal = 1.4142f;
    for (int y = 0; y < env.rows; ++y)
        for (int x = 0; x < env.cols; ++x) {
            relax(y, x, y, x - 1, 1);
            relax(y, x, y - 1, x, 1);
            relax(y, x, y - 1, x - 1, diagonal);
            relax(y, x, y - 1, x + 1, diagonal);
        }
    for (int y = env.rows - 1; y >= 0; --y)
        for (int x = env.cols - 1; x >= 0; --x) {
            relax(y, x, y, x + 1, 1);
            relax(y, x, y + 1, x, 1);
            relax(y, x, y + 1, x + 1, diagonal);
            relax(y, x, y + 1, x - 1, diagonal);
        }
    cv::Mat out(w.size(), CV_32F);
    for (int y = 0; y < w.rows; ++y)
        for (int x = 0; x < w.cols; ++x)
            out.at<float>(y, x) =
                std::min(w.at<float>(y, x),
                         env.at<float>(y, x) + std::max(0.0f, reach.at<float>(y, x) - within));
    return out;
}

// Catchlights: a soft light in the upper half of each iris, its shape by the mode, and the iris
// inside the eye's opening lifted a little round it, as a light's reflection does.
// The iris of the eye whose opening is given, as the picture shows it: along the band of the
// opening within half of `r` of `guess` (the centre the eye's outline gives; the lids fix the
// iris' height and the lashes above it are dark too, the gaze moves it sideways, by up to three
// quarters of `r`), the span of 2 r darkest against the half radius beside it on each side, the
// white of the eye. The guess stays when the band is too short to tell.
cv::Point2f irisCentre(const cv::Mat& rgb, const cv::Mat& opening, cv::Point2f guess, float r) {
    const cv::Rect box = cv::boundingRect(opening) & cv::Rect(0, 0, rgb.cols, rgb.rows);
    const int radius = int(std::lround(r)), side = std::max(1, radius / 2);
    if (box.width < 2 * radius + 2 || radius < 2) return guess;
    const int y0 = std::max(box.y, int(guess.y - r / 2)),
              y1 = std::min(box.y + box.height - 1, int(guess.y + r / 2));
    // Mean darkness of each column of the band inside the opening.
    std::vector<float> dark(size_t(box.width), 0.0f), count(size_t(box.width), 0.0f);
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < box.width; ++x) {
            if (!opening.at<uint8_t>(y, box.x + x)) continue;
            const cv::Vec3b& p = rgb.at<cv::Vec3b>(y, box.x + x);
            dark[size_t(x)] += 1.0f - (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
            count[size_t(x)] += 1.0f;
        }
    auto mean = [&](int from, int to) {  // over the columns [from, to) that the band reaches
        float d = 0, n = 0;
        for (int x = std::max(0, from); x < std::min(box.width, to); ++x)
            d += dark[size_t(x)], n += count[size_t(x)];
        return n > 0 ? d / n : -1.0f;
    };
    float best = -2;
    int bestX = -1;
    // Within three quarters of a radius of the guess: the gaze moves the iris that far, while
    // a dark corner of the eye (lashes, a shadow) further out is not the iris.
    const int reach = int(0.75f * r + 0.5f), from = int(std::lround(guess.x)) - box.x - reach,
              to = int(std::lround(guess.x)) - box.x + reach;
    for (int x = std::max(radius, from); x < std::min(box.width - radius, to + 1); ++x) {
        const float iris = mean(x - radius, x + radius + 1);
        if (iris < 0) continue;
        const float left = mean(x - radius - side, x - radius),
                    right = mean(x + radius + 1, x + radius + 1 + side);
        const float white = left >= 0 && right >= 0 ? 0.5f * (left + right) : std::max(left, right);
        const float score = iris - std::max(0.0f, white);
        if (score > best) best = score, bestX = x;
    }
    return bestX < 0 ? guess : cv::Point2f(float(box.x + bestX), guess.y);
}

void catchlights(cv::Mat& rgb, const std::vector<cv::Point3f>& mesh, float amount, int mode) {
    const cv::Mat openings[2] = {polygon(mesh, kEyeRight, rgb.size()),
                                 polygon(mesh, kEyeLeft, rgb.size())};
    const int corners[2][2] = {{33, 133}, {362, 263}};
    for (int eye = 0; eye < 2; ++eye) {
        const int centre = eye == 0 ? 468 : 473;
        const cv::Point2f outlined(mesh[size_t(centre)].x, mesh[size_t(centre)].y);
        auto point = [&](int i) { return cv::Point2f(mesh[size_t(i)].x, mesh[size_t(i)].y); };
        // The iris is about 0.42 of the eye's width across.
        const float width = float(cv::norm(point(corners[eye][0]) - point(corners[eye][1])));
        const float r = std::max(float(cv::norm(point(centre + 1) - outlined)), 0.21f * width);
        if (r < 1.5f) continue;
        const cv::Point2f c = irisCentre(rgb, openings[eye], outlined, r);
        // The iris the lids leave; the light keeps a pixel inside it, so that its soft edge
        // does not reach the white of the eye or the lids.
        cv::Mat iris = cv::Mat::zeros(rgb.size(), CV_8UC1);
        cv::circle(iris, cv::Point(int(std::lround(c.x)), int(std::lround(c.y))),
                   int(std::lround(r)), cv::Scalar(255), -1);
        cv::bitwise_and(iris, openings[eye], iris);
        if (cv::countNonZero(iris) == 0) continue;
        cv::Mat within;
        cv::erode(iris, within, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
        if (cv::countNonZero(within) < 4) within = iris;  // an iris of a few pixels
        // A light of the shape asked for, half `s` across, its middle `down` pixels below the
        // upper iris' point where a light from above and to the side would show.
        auto drawLight = [&](int s, float down) {
            cv::Mat light = cv::Mat::zeros(rgb.size(), CV_8UC1);
            const cv::Point at(int(std::lround(c.x - 0.25f * r)),
                               int(std::lround(c.y - 0.3f * r + down)));
            switch (mode) {
                case 2:  // ring light: an arc over the pupil
                    cv::ellipse(light,
                                cv::Point(int(std::lround(c.x)), int(std::lround(c.y + down))),
                                cv::Size(int(0.45f * r), int(0.45f * r)), 0, 215, 325,
                                cv::Scalar(255), std::max(1, s / 2));
                    break;
                case 3:  // softbox
                    cv::rectangle(light,
                                  cv::Rect(at.x - s, at.y - s, 2 * s, std::max(2, int(1.6f * s))),
                                  cv::Scalar(255), -1);
                    break;
                case 4:  // beauty dish: a disc right above the pupil
                    cv::circle(
                        light,
                        cv::Point(int(std::lround(c.x)), int(std::lround(c.y - 0.4f * r + down))),
                        s, cv::Scalar(255), -1);
                    break;
                case 5:  // outdoors: a window of four panes
                    for (int k = 0; k < 4; ++k)
                        cv::rectangle(light,
                                      cv::Rect(at.x - s + (k % 2) * s, at.y - s + (k / 2) * s,
                                               std::max(1, s - 1), std::max(1, s - 1)),
                                      cv::Scalar(255), -1);
                    break;
                default:  // umbrella: a dome
                    cv::ellipse(light, at, cv::Size(s, std::max(1, int(0.8f * s))), 0, 180, 360,
                                cv::Scalar(255), -1);
                    cv::ellipse(light, at, cv::Size(s, std::max(1, int(0.35f * s))), 0, 0, 180,
                                cv::Scalar(255), -1);
                    break;
            }
            return light;
        };
        // About a fifth of the iris across, at least two pixels. Where the upper lid covers the
        // top of the iris the light moves down, never into the iris' lower half, until it falls
        // on the iris that shows; where it cannot, it is drawn smaller; what still misses the
        // iris is left out.
        const int largest = std::max(1, int(0.22f * r + 0.5f));
        cv::Mat light;
        double bestShare = -1;
        for (int s = largest; s >= 1 && bestShare < 0.9; --s)
            for (float down = 0; down <= 0.15f * r; down += 1) {
                cv::Mat drawn = drawLight(s, down);
                const int all = cv::countNonZero(drawn);
                if (all == 0) break;
                const double share = double(cv::countNonZero(drawn & within)) / all;
                if (share > bestShare) bestShare = share, light = drawn;
                if (share >= 0.9) break;
            }
        if (light.empty()) continue;
        cv::bitwise_and(light, within, light);
        // Both lift the iris towards the white of this eye (the lightest fiftieth of its opening)
        // and no further: a slight lift round the light, fading in from the iris' edge, and the
        // light itself, soft over a tenth of the iris.
        const float white = std::min(250.0f, lightestOf(rgb, openings[eye], 0.98f));
        cv::Mat glow = soften(within, 0.15 * r), spot = soften(light, std::max(0.7, 0.12 * r));
        cv::min(glow, iris, glow);
        cv::min(spot, iris, spot);
        const cv::Rect box = grown(cv::boundingRect(iris), 6) & cv::Rect(0, 0, rgb.cols, rgb.rows);
        cv::Mat room;  // per channel, how far each pixel is from the white
        rgb(box).convertTo(room, CV_32FC3, -1.0, double(white));
        room = cv::max(room, 0.0);
        cv::Mat glowWeight, spotWeight;
        glow(box).convertTo(glowWeight, CV_32F, 0.1 * amount / 255.0);
        spot(box).convertTo(spotWeight, CV_32F, 0.85 * amount / 255.0);
        // Where the change ends (the lift round the light below 2.5 levels) and four pixels in,
        // no step between neighbours grows by more than 5 levels beyond the picture's steps
        // near it: the light and the lift round it rise no faster than that. Further in, the
        // light's middle may stand out of the iris as a reflection does.
        cv::Mat inside = largestChannel(liftOf(glowWeight, room)) >= 2.5f, reach;
        cv::distanceTransform(inside, reach, cv::DIST_C, 3, CV_32F);
        double roomMost = 0;
        cv::minMaxLoc(largestChannel(room), nullptr, &roomMost, nullptr, nullptr, iris(box));
        cv::Mat picture;
        rgb(box).convertTo(picture, CV_32FC3);
        const cv::Mat weight = limitedRise(glowWeight + spotWeight, reach, 4.0f, picture,
                                           float(std::max(1.0, roomMost)), 5.0f);
        for (int y = 0; y < box.height; ++y) {
            uint8_t* p = rgb.ptr<uint8_t>(box.y + y) + 3 * box.x;
            const float* w = weight.ptr<float>(y);
            for (int x = 0; x < box.width; ++x) {
                if (w[x] <= 0) continue;
                const float a = std::min(1.0f, w[x]);
                for (int c = 0; c < 3; ++c)
                    if (p[3 * x + c] < white)
                        p[3 * x + c] =
                            cv::saturate_cast<uint8_t>(p[3 * x + c] + a * (white - p[3 * x + c]));
            }
        }
    }
}

// Skin toning: the skin's colour drawn towards the chosen colour, its lightness kept, by the
// soft `skin` mask; the lips (the soft `features` mask) move with the skin's mean change, so
// that they keep their colour beside the toned skin.
void toneSkin(cv::Mat& rgb, const cv::Mat& skin, const cv::Mat& features, const uint8_t colour[3],
              float amount) {
    auto luma = [](const uint8_t* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; };
    const float cy = luma(colour);
    double chroma[3] = {0, 0, 0}, weight = 0;
    for (int y = 0; y < rgb.rows; ++y) {
        const uint8_t* p = rgb.ptr<uint8_t>(y);
        const uint8_t* m = skin.ptr<uint8_t>(y);
        for (int x = 0; x < rgb.cols; ++x, p += 3) {
            if (!m[x]) continue;
            const float py = luma(p);
            for (int c = 0; c < 3; ++c) chroma[c] += m[x] * double(p[c] - py);
            weight += m[x];
        }
    }
    if (weight <= 0) return;
    float shift[3];
    for (int c = 0; c < 3; ++c) shift[c] = float(colour[c] - cy - chroma[c] / weight);
    const float most = 0.5f * amount / 255.0f;
    for (int y = 0; y < rgb.rows; ++y) {
        uint8_t* p = rgb.ptr<uint8_t>(y);
        const uint8_t* m = skin.ptr<uint8_t>(y);
        const uint8_t* f = features.ptr<uint8_t>(y);
        for (int x = 0; x < rgb.cols; ++x, p += 3) {
            if (!m[x] && !f[x]) continue;
            const float onSkin = most * m[x], inStep = most * f[x] * (1.0f - m[x] / 255.0f);
            const float py = luma(p);
            for (int c = 0; c < 3; ++c)
                p[c] = cv::saturate_cast<uint8_t>(p[c] + onSkin * (colour[c] - cy + py - p[c]) +
                                                  inStep * shift[c]);
        }
    }
}

// Blush: a soft spot of the colour on each cheek, between the nose's wing and the jaw.
void blush(cv::Mat& rgb, const std::vector<cv::Point2f>& lm, const cv::Mat& skin,
           const uint8_t colour[3], float amount) {
    const float faceWidth = float(cv::norm(lm[16] - lm[0]));
    cv::Mat spots = cv::Mat::zeros(rgb.size(), CV_8UC1);
    for (const auto& pair : {std::make_pair(31, 2), std::make_pair(35, 14)}) {
        const cv::Point2f c = lm[size_t(pair.first)] * 0.45f + lm[size_t(pair.second)] * 0.55f -
                              cv::Point2f(0, 0.04f * faceWidth);
        cv::ellipse(spots, cv::Point(int(c.x), int(c.y)),
                    cv::Size(int(0.13f * faceWidth), int(0.09f * faceWidth)), 0, 0, 360,
                    cv::Scalar(255), -1);
    }
    spots = soften(spots, 0.05 * faceWidth);
    cv::Mat inSkin;
    cv::min(spots, soften(skin, 0.02 * faceWidth), inSkin);
    const cv::Mat target(rgb.size(), CV_8UC3, cv::Scalar(colour[0], colour[1], colour[2]));
    blend(rgb, target, inSkin, 0.35f * amount);
}

// The skin of the whole picture by the colour of the face's own skin, for "Full Body". Colour is
// the pixel's R and G shares of R + G + B, seen from grey (a third each) as a hue angle and a
// saturation; the face's skin is sampled inside its outline without eyes, brows and mouth, less
// a rim. A pixel is skin (255, falling to 0) when its hue is within two and a half spreads of the
// face's median hue (median absolute deviations, at least 6 degrees; none at three and a half)
// and its saturation between 0.55 and 1.7 of the face's (none below 0.4 or above 2.1: ears and
// hands are often pinker), and when it is not much darker than the face's darker skin: so
// flash-lit, paler arms and chest count, while brown hair (dark, or of a yellower hue), khaki or
// beige clothes (yellower), greys and greens do not. Specks are opened away.
// With `inFace`, the face's skin is sampled where the skin rule of our AI engine holds, and pale
// pixels count whatever their hue when they are not dark (the shine, the shadows and the
// stubble of the face's own skin, whose hue their paleness leaves unclear).
cv::Mat skinLikeTheFace(const cv::Mat& picture, const cv::Mat& faceSkin, float faceWidth,
                        bool inFace = false) {
    constexpr float kDegree = 3.14159265f / 180.0f;
    auto chroma = [](const uint8_t* p, float& hue, float& saturation) {
        const float sum = float(p[0]) + p[1] + p[2];
        if (sum < 30) return false;
        const float x = p[0] / sum - 1.0f / 3, y = p[1] / sum - 1.0f / 3;
        hue = std::atan2(y, x);
        saturation = std::sqrt(x * x + y * y);
        return true;
    };
    cv::Mat sample;
    const int rim = std::max(3, int(faceWidth / 20) | 1);
    cv::erode(faceSkin, sample, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(rim, rim)));
    std::vector<float> hues, sats, ys;
    for (int y = 0; y < picture.rows; ++y) {
        const uint8_t* m = sample.ptr<uint8_t>(y);
        const uint8_t* p = picture.ptr<uint8_t>(y);
        for (int x = 0; x < picture.cols; ++x) {
            float h, sat;
            if (!m[x] || !chroma(p + 3 * x, h, sat)) continue;
            // In the face, only what the skin rule takes: a cap's band or hair over the forehead
            // is not sampled, nor is the darkness it would lend to the face's darker skin.
            if (inFace && !lmvfaces::isSkinPixel(p + 3 * x) &&
                !lmvfaces::isPaleSkinPixel(p + 3 * x))
                continue;
            hues.push_back(h);
            sats.push_back(sat);
            ys.push_back(0.299f * p[3 * x] + 0.587f * p[3 * x + 1] + 0.114f * p[3 * x + 2]);
        }
    }
    cv::Mat mask = cv::Mat::zeros(picture.size(), CV_8UC1);
    if (hues.size() < 50) return mask;
    auto quantile = [](std::vector<float> v, double q) {
        const size_t k = std::min(v.size() - 1, size_t(q * double(v.size())));
        std::nth_element(v.begin(), v.begin() + long(k), v.end());
        return v[k];
    };
    const float hue = quantile(hues, 0.5), sat = quantile(sats, 0.5);
    if (sat < 0.005f) return mask;  // a grey face: no hue to follow
    std::vector<float> off(hues.size());
    auto turn = [](float a) {  // an angle difference into -pi .. pi
        while (a > 3.14159265f) a -= 2 * 3.14159265f;
        while (a < -3.14159265f) a += 2 * 3.14159265f;
        return a;
    };
    for (size_t i = 0; i < hues.size(); ++i) off[i] = std::fabs(turn(hues[i] - hue));
    const float spread = std::max(6.0f * kDegree, 1.4826f * quantile(off, 0.5));
    const float dark = 0.6f * quantile(ys, 0.1), ramp = std::max(4.0f, 0.15f * dark);
    for (int y = 0; y < picture.rows; ++y) {
        const uint8_t* p = picture.ptr<uint8_t>(y);
        uint8_t* m = mask.ptr<uint8_t>(y);
        for (int x = 0; x < picture.cols; ++x) {
            float h, q;
            if (!chroma(p + 3 * x, h, q)) continue;
            q /= sat;
            const float pale = inFace ? std::min(1.0f, std::max(0.0f, (0.55f - q) / 0.15f)) : 0;
            const float byHue =
                std::max(pale, std::min(1.0f, 3.5f - std::fabs(turn(h - hue)) / spread));
            if (byHue <= 0) continue;
            const float bySat =
                std::min({1.0f, inFace ? 1.0f : (q - 0.4f) / 0.15f, (2.1f - q) / 0.4f});
            if (bySat <= 0) continue;
            const float luma = 0.299f * p[3 * x] + 0.587f * p[3 * x + 1] + 0.114f * p[3 * x + 2];
            const float light = std::min(1.0f, (luma - dark) / ramp);
            if (light <= 0) continue;
            m[x] = uint8_t(255.0f * byHue * bySat * light + 0.5f);
        }
    }
    const int speck = std::max(3, int(faceWidth / 40) | 1);
    cv::morphologyEx(mask, mask, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(speck, speck)));
    return mask;
}

// The face's skin that toning colours: inside its outline, without eyes and lips, the pixels of
// the face's own skin colour, its shine, shadows and stubble, so that hair (a fringe over the
// forehead, the brows, a beard) and a cap's band keep their colour; freckles and the like that
// the colour leaves out are closed in.
cv::Mat skinToTone(const cv::Mat& rgb, const std::vector<cv::Point3f>& mesh, float faceWidth) {
    cv::Mat skin = polygon(mesh, kOval, rgb.size());
    skin.setTo(0, withRim(mesh, rgb.size(), faceWidth, {&kEyeRight, &kEyeLeft, &kLipsOuter}));
    cv::Mat colour = skinLikeTheFace(rgb, faceSkin(mesh, rgb.size(), faceWidth), faceWidth, true);
    const int speck = std::max(3, int(faceWidth / 40) | 1);
    cv::morphologyEx(colour, colour, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(speck, speck)));
    cv::min(skin, colour, skin);
    return skin;
}

// The lips with a rim, which toning moves in step with the skin.
cv::Mat lipsToTone(const std::vector<cv::Point3f>& mesh, cv::Size size, float faceWidth) {
    return withRim(mesh, size, faceWidth, {&kLipsOuter});
}

}  // namespace

namespace {

// The parts of a skin mask that belong to the person of the face whose outline is `oval`: what
// joins the face (neck, shoulders, bare arms), and within half a face's width of that what is at
// least a fiftieth of the face's size (a forearm beyond a sleeve's edge), so that the skin of
// other people round the face stays as it is.
cv::Mat ofThisPerson(cv::Mat mask, const cv::Mat& oval, const std::vector<cv::Point2f>& lm,
                     float faceWidth) {
    // Above the mouth only the forehead up to the hair and the ears beside the face: the hair
    // and what shows beside the head (a crowd) do not join the face through its top.
    const cv::Point2f top = lm[27], mid = (lm[0] + lm[16]) * 0.5f;
    const cv::Point2f axis = (lm[8] - top) * (1.0f / std::max(1.0f, float(cv::norm(lm[8] - top))));
    const cv::Point2f across(-axis.y, axis.x);
    const float mouth = (lm[51] - top).dot(axis);
    const float brows = std::min((lm[19] - top).dot(axis), (lm[24] - top).dot(axis));
    const float half = 0.5f * faceWidth + 0.15f * faceWidth;
    for (int y = 0; y < mask.rows; ++y) {
        uint8_t* m = mask.ptr<uint8_t>(y);
        for (int x = 0; x < mask.cols; ++x) {
            if (!m[x]) continue;
            const cv::Point2f p{float(x), float(y)};
            const float along = (p - top).dot(axis);
            if (along >= mouth) continue;
            if (along < brows - 0.6f * faceWidth || std::fabs((p - mid).dot(across)) > half)
                m[x] = 0;
        }
    }
    cv::Mat parts, stats, centres;
    const int n = cv::connectedComponentsWithStats(mask >= 128, parts, stats, centres, 8, CV_32S);
    std::vector<uint8_t> keep(size_t(std::max(n, 1)), 0);
    cv::Mat face;
    const int touch = std::max(3, int(faceWidth / 30) | 1);
    cv::dilate(oval, face, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(touch, touch)));
    for (int y = 0; y < parts.rows; ++y) {
        const int* part = parts.ptr<int>(y);
        const uint8_t* f = face.ptr<uint8_t>(y);
        for (int x = 0; x < parts.cols; ++x)
            if (f[x] && part[x]) keep[size_t(part[x])] = 1;
    }
    cv::Mat joined = cv::Mat::zeros(mask.size(), CV_8UC1);
    for (int y = 0; y < parts.rows; ++y) {
        const int* part = parts.ptr<int>(y);
        uint8_t* j = joined.ptr<uint8_t>(y);
        for (int x = 0; x < parts.cols; ++x)
            j[x] = (keep[size_t(part[x])] || oval.at<uint8_t>(y, x)) ? 255 : 0;
    }
    cv::Mat away;
    cv::bitwise_not(joined, away);
    cv::Mat distance;
    cv::distanceTransform(away, distance, cv::DIST_L2, 3);
    const float reach = 0.5f * faceWidth, least = 0.02f * faceWidth * faceWidth;
    std::vector<uint8_t> near(size_t(std::max(n, 1)), 0);
    for (int y = 0; y < parts.rows; ++y) {
        const int* part = parts.ptr<int>(y);
        const float* d = distance.ptr<float>(y);
        for (int x = 0; x < parts.cols; ++x)
            if (part[x] && d[x] <= reach) near[size_t(part[x])] = 1;
    }
    for (int i = 1; i < n; ++i)
        if (near[size_t(i)] && stats.at<int>(i, cv::CC_STAT_AREA) >= least) keep[size_t(i)] = 1;
    // The soft edge round each part kept: the mask's values within reach of a kept part.
    cv::Mat kept = cv::Mat::zeros(mask.size(), CV_8UC1);
    for (int y = 0; y < parts.rows; ++y) {
        const int* part = parts.ptr<int>(y);
        uint8_t* k = kept.ptr<uint8_t>(y);
        for (int x = 0; x < parts.cols; ++x) k[x] = keep[size_t(part[x])] ? 255 : 0;
    }
    const int edge = std::max(3, int(faceWidth / 15) | 1);
    cv::dilate(kept, kept, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(edge, edge)));
    cv::Mat out;
    cv::min(mask, kept, out);
    return out;
}

}  // namespace

bool reachesBeyondFace(const _SFB_ENGINE_CFG& settings) {
    return (level(settings, 0) && word(settings, 4) == 2) ||
           (level(settings, 20) && word(settings, 24) == 2);
}

void correctFace(cv::Mat& picture, const cv::Rect& area, std::vector<cv::Point2f> landmarks,
                 const _SFB_ENGINE_CFG& settings) {
    if (picture.empty() || picture.type() != CV_8UC3 ||
        landmarks.size() != size_t(lmvfaces::kLandmarks) ||
        (area & cv::Rect(0, 0, picture.cols, picture.rows)) != area || area.area() <= 0)
        return;
    const float faceWidth = float(cv::norm(landmarks[16] - landmarks[0]));
    if (faceWidth < 8) return;
    // The whole picture's mesh, for the masks beyond the face, and the area's.
    const std::vector<cv::Point2f> inPicture = landmarks;
    const std::vector<cv::Point3f> wholeMesh = lmvfaces::fitMesh(inPicture);
    for (cv::Point2f& p : landmarks) p -= cv::Point2f(float(area.x), float(area.y));
    const std::vector<cv::Point3f> mesh = lmvfaces::fitMesh(landmarks);
    cv::Mat rgb = picture(area);

    const int smooth = level(settings, 0), blemish = level(settings, 132),
              shine = level(settings, 40), circles = level(settings, 128),
              teeth = level(settings, 16), enhance = level(settings, 12),
              enlarge = level(settings, 36), toning = level(settings, 20);
    const bool smoothBody = smooth && word(settings, 4) == 2;
    const bool toneBody = toning && word(settings, 24) == 2;
    // Full body: the skin of the whole picture that has the face's colour, beyond the face's
    // outline, judged on the picture as it came.
    cv::Mat body, bodySmoothed;
    cv::Rect bodyBox;
    if (smoothBody || toneBody) {
        body = skinLikeTheFace(picture, faceSkin(wholeMesh, picture.size(), faceWidth), faceWidth);
        const cv::Mat oval = polygon(wholeMesh, kOval, picture.size());
        body = ofThisPerson(body, oval, inPicture, faceWidth);
        body.setTo(0, oval);
        const int reach = int(3 * faceWidth / 60) + 1;
        cv::Mat grown;
        cv::dilate(body, grown, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)),
                   cv::Point(-1, -1), reach);
        bodyBox = cv::boundingRect(grown);
        if (smoothBody && bodyBox.area() > 0)
            cv::bilateralFilter(picture(bodyBox).clone(), bodySmoothed, -1, 20.0,
                                std::max(1.0, faceWidth / 90.0));
    }

    if (smooth || blemish || shine || circles || teeth || enhance || enlarge) {
        std::vector<float> normalised(size_t(lmvfaces::kMeshPoints) * 3);
        for (size_t i = 0; i < mesh.size(); ++i) {
            normalised[3 * i] = mesh[i].x / rgb.cols;
            normalised[3 * i + 1] = mesh[i].y / rgb.rows;
            normalised[3 * i + 2] = mesh[i].z / rgb.cols;
        }
        SkinLabels skinModel;
        RetouchPrecalc profile;
        profile.setMinimumFaceSpan(0);  // the kit retouches faces of every size
        profile.calc(rgb.cols, rgb.rows, 1, normalised.data(), nullptr, nullptr, &skinModel,
                     rgb.data, rgb.cols, rgb.rows, int(rgb.step[0]), 0, 0, 0);
        if (profile.filled()) {
            uint8_t* d = rgb.data;
            const int w = rgb.cols, h = rgb.rows, s = int(rgb.step[0]);
            if (blemish)
                doBlemish(d, w, h, s, 0, 0, 0, &profile, false, strengthOf(blemish), nullptr,
                          nullptr);
            if (shine)
                doShineRemoval(d, w, h, s, 0, 0, 0, &profile, strengthOf(shine), 2000, nullptr,
                               nullptr);
            if (circles)
                doEyeCircles(d, w, h, s, 0, 0, 0, &profile, false, strengthOf(circles), nullptr,
                             nullptr);
            if (smooth) {
                // Type: 1 subtle, 3 default, 2 super smooth.
                const int type = word(settings, 8);
                const float factor = type == 1 ? 0.6f : type == 2 ? 1.6f : 1.0f;
                const int strength = std::min(100, int(strengthOf(smooth) * factor + 0.5f));
                doSkinSmoothing(d, w, h, s, 0, 0, 0, &profile, false, strength, nullptr, nullptr);
                // Super smooth: a second pass with what the first could not take.
                if (type == 2)
                    doSkinSmoothing(d, w, h, s, 0, 0, 0, &profile, false,
                                    std::max(1, int(strengthOf(smooth) * (factor - 1) + 0.5f)),
                                    nullptr, nullptr);
                if (!bodySmoothed.empty()) {
                    // Full body: the skin beyond the face too, with the kit's own blur.
                    cv::Mat target = picture(bodyBox);
                    blend(target, bodySmoothed, soften(body(bodyBox), faceWidth / 60),
                          0.8f * strength / 100.0f);
                }
            }
            if (teeth)
                doTeethWhitening(d, w, h, s, 0, 0, 0, &profile, strengthOf(teeth), nullptr, 0,
                                 false, nullptr, nullptr);
            if (enhance)
                doEyeEnhance(d, w, h, s, 0, 0, 0, &profile, 60, false, strengthOf(enhance), nullptr,
                             nullptr);
            if (enlarge)
                doEyeEnlarge(d, w, h, s, 0, 0, 0, &profile, strengthOf(enlarge), nullptr, nullptr);
        }
    }

    if (const int slim = level(settings, 44)) contour(rgb, landmarks, slim / 255.0f);
    if (const int lips = level(settings, 120))
        sharpenLips(rgb, mesh, landmarks, faceWidth, lips / 255.0f, word(settings, 124));
    if (const int lights = level(settings, 48))
        catchlights(rgb, mesh, lights / 255.0f, word(settings, 52));
    const int cheeks = level(settings, 56);
    if (toning || cheeks) {
        const cv::Mat skin = soften(faceSkin(mesh, rgb.size(), faceWidth), faceWidth / 80);
        if (toning) {
            // The stronger types tone more.
            const float amount =
                std::min(1.0f, (0.8f + 0.1f * std::min(5, std::max(1, word(settings, 28)))) *
                                   toning / 255.0f);
            const float feather = faceWidth / 80;
            if (toneBody) {
                // Full body: the face's skin and the skin beyond its outline as one mask,
                // feathered over the whole picture.
                cv::Mat all = cv::Mat::zeros(picture.size(), CV_8UC1);
                skinToTone(rgb, mesh, faceWidth).copyTo(all(area));
                cv::max(all, body, all);
                const int reach = int(faceWidth / 20) + 1;
                cv::Rect box = cv::boundingRect(all(area)) + area.tl();
                box = (bodyBox | (box + cv::Size(2 * reach, 2 * reach) - cv::Point(reach, reach))) &
                      cv::Rect(0, 0, picture.cols, picture.rows);
                cv::Mat target = picture(box);
                const cv::Mat features = lipsToTone(wholeMesh, picture.size(), faceWidth);
                toneSkin(target, soften(all(box), feather), soften(features(box), feather),
                         settings.bytes + 32, amount);
            } else {
                toneSkin(rgb, soften(skinToTone(rgb, mesh, faceWidth), feather),
                         soften(lipsToTone(mesh, rgb.size(), faceWidth), feather),
                         settings.bytes + 32, amount);
            }
        }
        if (cheeks) blush(rgb, landmarks, skin, settings.bytes + 60, cheeks / 255.0f);
    }
}

}  // namespace sfbkit
