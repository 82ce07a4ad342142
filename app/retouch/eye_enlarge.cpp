// Eye enlargement: pushes the content of an ellipse around each open eye's iris outward.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "eye_region.h"
#include "eye_stages.h"
#include "face_features.h"
#include "facemesh.h"
#include "retouch_precalc.h"
#include "retouch_stages.h"
#include "retouch_types.h"

namespace {

// Enlarges open eyes by resampling a box around each iris so that its content moves away from the
// iris centre. For each face, detectBlink rules out closed or covered eyes, calcEyeData measures
// the remaining ones from landmarks, and applyEyeData builds the displacement maps and remaps the
// pixels, in the caller's buffer or in the thread's face copy. In these tables index 0 is the left
// eye and index 1 the right, and the calls with a left flag follow the same order.
const int kContour[2][16] = {
    {362, 382, 381, 380, 374, 373, 390, 249, 263, 466, 388, 387, 386, 385, 384, 398},
    {33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246}};
const int kLowerLid[2][7] = {{362, 382, 381, 380, 374, 373, 390}, {33, 7, 163, 144, 145, 153, 154}};
const int kUpperLid[2][7] = {{398, 384, 385, 386, 387, 388, 466},
                             {246, 161, 160, 159, 158, 157, 173}};
// The centre point of each iris; the four indices after it are sampled by irisOnSkin. The highest
// is 477, so the landmark array must hold 478 points.
const int kIris[2] = {473, 468};

inline float lx(const float* lm, int i) {
    return lm[3 * i];
}
inline float ly(const float* lm, int i) {
    return lm[3 * i + 1];
}

// The cast truncates towards zero, and an arcsine covers just -90 to 90, so callers must tell an
// upside-down face by other means.
int degrees(float sine) {
    return int(float(double(std::asin(sine) * 180.0f) / 3.1415926));
}

// Whether an open eye's iris lies on the skin mask; samples outside the mask count as off it.
bool irisOnSkin(const float* lm, int eye, int width, int height, const uint8_t* mask, int maskWidth,
                int maskHeight, float maskScale) {
    int sum = 0;
    for (int k = 1; k <= 4; ++k) {
        // One scale serves columns and rows, so the skin mask must have the image's proportions;
        // its rows are read as tightly packed.
        const int column = int(lx(lm, kIris[eye] + k) * float(width) * maskScale);
        const int row = int(ly(lm, kIris[eye] + k) * float(height) * maskScale);
        if (column < 0 || column >= maskWidth || row < 0 || row >= maskHeight) return false;
        sum += mask[size_t(row) * size_t(maskWidth) + size_t(column)];
    }
    // The four samples together must reach 120, an average of 30, so a single strong sample is
    // enough.
    return sum > 119;
}

void applyEyeData(uint8_t* data, int stride, int hasAlpha, const EyeData& eye,
                  const EyeEnlargeConfig& config, RetouchThreadParam* thread) {
    const int channels = hasAlpha ? 4 : 3;
    cv::Rect box(eye.x, eye.y, eye.width, eye.height);
    uint8_t* origin = data;
    size_t step = size_t(stride);
    if (thread) {
        // The thread's copy holds only the face region: the box must lie inside it.
        box -= thread->roi.tl();
        // A box that is not wholly inside the thread's copy is skipped, which leaves that eye
        // unchanged.
        if ((box & cv::Rect(0, 0, thread->faceImage.cols, thread->faceImage.rows)) != box) return;
        origin = thread->faceImage.data;
        step = thread->faceImage.step;
    }
    cv::Mat view(box.height, box.width, CV_8UC(channels),
                 origin + size_t(box.y) * step + size_t(box.x) * size_t(channels), step);
    // remap needs a source apart from its target, since pixels are read after their neighbours
    // would have been overwritten.
    const cv::Mat before = view.clone();
    cv::Mat mapX, mapY;
    // a and b are the half axes of the moving ellipse; c and d set the distance scale and size of
    // the move. An eye 40 pixels high at amplitude 3 gives c = 8 and d = 12.
    const float a = eye.eyeWidth * config.widthFactor;
    const float b = eye.eyeHeight * config.heightFactor;
    const float c = float(double(eye.eyeHeight) * 0.2);
    const float d = float(double(eye.eyeHeight) * 0.15 * double(config.amplitude - 1.0f));
    create_displacement_maps(box.width, box.height, eye.angle, mapX, mapY, eye.irisX, eye.irisY, a,
                             b, c, d, config);
    // At high strengths the ellipse the pixels move in reaches beyond the box above and below:
    // the move fades out over the box's outer twentieth, so that it stops at the box's edge without
    // leaving a step there.
    const float ramp = std::max(1.0f, 0.05f * float(std::min(box.width, box.height)));
    for (int y = 0; y < box.height; ++y) {
        float* mx = mapX.ptr<float>(y);
        float* my = mapY.ptr<float>(y);
        const float fromY = float(std::min(y, box.height - 1 - y));
        for (int x = 0; x < box.width; ++x) {
            const float t =
                std::min(1.0f, std::min(fromY, float(std::min(x, box.width - 1 - x))) / ramp);
            // A smoothstep takes the move from 0 at the box's edge, where the map is the identity,
            // to full. In a 100 x 60 box the ramp is 3 pixels, and one pixel in, t = 1/3 gives w =
            // 0.26.
            const float w = t * t * (3 - 2 * t);
            mx[x] = float(x) + (mx[x] - float(x)) * w;
            my[x] = float(y) + (my[x] - float(y)) * w;
        }
    }
    cv::Mat after;
    cv::remap(before, after, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE, cv::Scalar(0));
    after.copyTo(view);
}

}  // namespace

// Up to 50 just the weight grows and the geometry keeps its defaults; beyond that the weight stays
// at 1 and the ellipse and amplitude grow. Strength 100 gives amplitude 3, width factor 0.5 and
// height factor 1.5. Negative strengths count as 0, which moves nothing.
EyeEnlargeConfig eyeEnlargeConfig(int strength) {
    const int s = std::max(strength, 0);
    EyeEnlargeConfig config;
    if (s <= 50) {
        config.weight = float(s) / 50.0f;
        return config;
    }
    const float e = float(s - 50);
    config.amplitude = config.crossWeight = e / 50.0f + 2.0f;
    config.widthFactor = e * 0.099999994f / 50.0f + 0.4f;
    config.heightFactor = e * 0.6f / 50.0f + 0.9f;
    config.weight = 1.0f;
    return config;
}

int get_num90_rotation(const float* lm, float aspect) {
    const float dx = lx(lm, 362) - lx(lm, 33);
    // Dividing by the aspect ratio brings y, a fraction of the height, to the same unit as x, so
    // that the angle is the one seen in the image.
    const float dy = (ly(lm, 362) - ly(lm, 33)) / aspect;
    const int a1 = degrees(dy / std::sqrt(dx * dx + dy * dy));
    const int r = (a1 + 180) % 360;
    const int d = std::abs(r - 180);
    if (d > 135) return 2;
    if (r >= 226 && r <= 314) return 1;
    if (r >= 46 && r <= 134) return 3;
    // The line between the eyes looks alike upright and upside down, so the direction from the
    // eyes to landmark 2 decides: more than 45 degrees upward means a half turn.
    const float p = ly(lm, 2) / aspect - (ly(lm, 362) + ly(lm, 33)) / (2.0f * aspect);
    const float q = lx(lm, 2) - (lx(lm, 362) + lx(lm, 33)) * 0.5f;
    const int a2 = degrees(p / std::sqrt(q * q + p * p));
    return a2 + 45 < 0 ? 2 : 0;
}

void getAspectThresh(int score, float* t1, float* t2, float* t3) {
    *t1 = 1.7f;
    *t2 = 2.0f;
    *t3 = 1.3f;
    // The steps run upward and later ones overwrite earlier ones, so their order matters. A higher
    // score lowers the bar for a blink: 32 ends with 1.4, 1.6 and 1.3.
    if (score > 20) *t2 = 1.7f;
    if (score > 24) {
        *t1 = 1.5f;
        *t2 = 1.6f;
    }
    if (score > 30) *t1 = 1.4f;
    if (score > 35) *t3 = 1.2f;
}

// Returns the ratio of the farthest to the nearest contour point, seen from the contour's mean
// point. A closing eye flattens and the ratio rises: distances of 0.04 and 0.01 give 4. The root
// is taken last because squared distances are compared.
float eyeContourElongation(const float* lm, bool left, float aspect) {
    const int* contour = kContour[left ? 0 : 1];
    float sx = 0, sy = 0;
    for (int i = 0; i < 16; ++i) {
        sx += aspect * lx(lm, contour[i]);
        sy += ly(lm, contour[i]);
    }
    const float cx = sx * 0.0625f, cy = sy * 0.0625f;
    float minD = 1000000.0f, maxD = 0;
    for (int i = 0; i < 16; ++i) {
        const float ex = aspect * lx(lm, contour[i]) - cx;
        const float ey = ly(lm, contour[i]) - cy;
        const float d2 = ex * ex + ey * ey;
        minD = std::min(minD, d2);
        maxD = std::max(maxD, d2);
    }
    return std::sqrt(maxD / minD);
}

void detectBlink(const uint8_t*, int width, int height, int, int, int, int, const float* lm, int A,
                 int B, const uint8_t* skinMask, int skinMaskWidth, int skinMaskHeight,
                 float maskScale, bool* leftBlinks, bool* rightBlinks) {
    const float aspect = float(double(width) / double(height));
    const float rL = eyeContourElongation(lm, true, aspect);
    const float rR = eyeContourElongation(lm, false, aspect);
    // The lid gap is divided by a distance below the same eye, which makes it independent of the
    // face's size.
    const float qL = retouch::dist(lm, 386, 374) / retouch::dist(lm, 374, 253);
    const float qR = retouch::dist(lm, 159, 145) / retouch::dist(lm, 145, 23);
    float t1, t2, t3;
    getAspectThresh(A, &t1, &t2, &t3);
    // A high score decides alone; otherwise the shape must agree. With A = 32 and B = 10,
    // elongations 4 and 2.5 pass 4 > 1.4 * 2.5, and openings 0.3 and 0.5 pass 1.67 > 1.3, so the
    // left eye counts as closed.
    bool left = A >= 51 || (A >= 34 && B >= 51) ||
                ((rL > t1 * rR || qR > t2 * qL) && qR / qL > t3 && A > B);
    getAspectThresh(B, &t1, &t2, &t3);
    bool right = B >= 51 || (B >= 34 && A >= 51) ||
                 ((rR > t1 * rL || qL > t2 * qR) && qL / qR > t3 && B > A);
    // Nearly equal scores do not support a one-sided blink: 30 and 28 differ by 2 / 58 = 0.034, so
    // the finding is dropped.
    if (left != right && double(std::abs(A - B)) / double(A + B) < 0.05) left = right = false;
    // The skin check follows the tie rule, so an eye it rules out stays out. Without a mask it is
    // skipped.
    if (skinMask) {
        if (!left &&
            !irisOnSkin(lm, 0, width, height, skinMask, skinMaskWidth, skinMaskHeight, maskScale)) {
            std::printf("Left eye not in skinmask!\n");
            left = true;
        }
        if (!right &&
            !irisOnSkin(lm, 1, width, height, skinMask, skinMaskWidth, skinMaskHeight, maskScale)) {
            std::printf("Right eye not in skinmask!\n");
            right = true;
        }
    }
    *leftBlinks = left;
    *rightBlinks = right;
}

bool calcEyeData(const uint8_t*, int width, int height, int, int, int, int, const float* lm,
                 EyeData* eyeData, bool left) {
    const int eye = left ? 0 : 1;
    // The lid points repeat contour points, so the 30 entries hold 16 distinct ones; repeats do
    // not affect the extremes taken below.
    int points[30];
    std::copy(kContour[eye], kContour[eye] + 16, points);
    std::copy(kLowerLid[eye], kLowerLid[eye] + 7, points + 16);
    std::copy(kUpperLid[eye], kUpperLid[eye] + 7, points + 23);
    const float aspect = float(width) / float(height);
    float minX = 1, maxX = 0;
    int minAt = -1, maxAt = -1;
    for (int i = 0; i < 30; ++i) {
        const float x = lx(lm, points[i]);
        if (x < minX) {
            minX = x;
            minAt = i;
        }
        if (x > maxX) {
            maxX = x;
            maxAt = i;
        }
    }
    // If no x lies below 1, or none above 0, no extreme was recorded, and the first point stands
    // in so that the index stays valid.
    if (minAt < 0) minX = lx(lm, points[minAt = 0]);
    if (maxAt < 0) maxX = lx(lm, points[maxAt = 0]);
    const float yMin = ly(lm, points[minAt]), yMax = ly(lm, points[maxAt]);
    const float angle = std::atan2((yMax - yMin) / aspect, maxX - minX);
    const float sn = std::sin(angle), cs = std::cos(angle);
    const float cx = (minX + maxX) * 0.5f, cy = (yMax + yMin) / (2.0f * aspect);
    float uMin = 1, uMax = 0, vMin = 1, vMax = 0;
    for (int i = 0; i < 30; ++i) {
        const float gx = lx(lm, points[i]) - cx, gy = ly(lm, points[i]) / aspect - cy;
        // The points are turned into the eye's own axes, u along the line between its corners and
        // v across it, so a tilted eye is measured at its true width and height.
        const float u = cs * gx + sn * gy, v = cs * gy - sn * gx;
        uMin = std::min(uMin, u);
        uMax = std::max(uMax, u);
        vMin = std::min(vMin, v);
        vMax = std::max(vMax, v);
    }
    // Both extents are scaled by width, because y was divided by the aspect ratio above.
    const float eyeWidth = (uMax - uMin) * float(width);
    const float eyeHeight = (vMax - vMin) * float(width);
    const float ha = float(int(double(eyeWidth) * 0.7)) * 1.2f;
    const float hb = float(int(double(eyeHeight) * 1.2)) * 1.2f;
    // These are the half sides of the upright box around the tilted ellipse. An untilted eye of
    // 100 x 40 gives ha = 84 and hb = 57.6, which hx and hy then equal.
    const float hx = std::sqrt((cs * ha) * (cs * ha) + (sn * hb) * (sn * hb));
    const float hy = std::sqrt((sn * ha) * (sn * ha) + (cs * hb) * (cs * hb));
    const float ix = float(width) * lx(lm, kIris[eye]), iy = float(height) * ly(lm, kIris[eye]);
    // The box is centred on the iris, clipped to the image, and its sides are then rounded down to
    // multiples of 4. With the iris at (500, 300) and the half sides above it starts at (416, 242)
    // and measures 168 x 112. An iris beyond the border can leave a size of 0 or less, which
    // doEyeEnlarge skips.
    const int x0 = std::max(int(ix - hx), 0), y0 = std::max(int(iy - hy), 0);
    const int x1 = std::min(width, int(ix + hx)), y1 = std::min(height, int(iy + hy));
    *eyeData = EyeData{x0,
                       y0,
                       (x1 - x0) & ~3,
                       (y1 - y0) & ~3,
                       angle,
                       eyeWidth,
                       eyeHeight,
                       float(int(ix - float(x0))),
                       float(int(iy - float(y0)))};
    return true;
}

// Gives the shift of one point: zero at the centre, growing with distance and falling smoothly to
// zero at the ellipse's edge. Untilted with a = 40, b = 36, c = 8, d = 6 and weight 1, a point 20
// to the right has e = 0.25 and moves 20 / 24 * 0.65 * 0.6 * 6 = 1.95.
void calculate_pixel_displacement(float x, float y, float cx, float cy, float cosAngle,
                                  float sinAngle, float a, float b, float c, float d,
                                  const EyeEnlargeConfig& config, float* px, float* py) {
    *px = *py = 0;
    const float dx = x - cx, dy = y - cy;
    const float r = std::sqrt(dx * dx + dy * dy);
    if (r == 0) return;
    const float u = dx * cosAngle + dy * sinAngle, v = dy * cosAngle - dx * sinAngle;
    const float e = (u / a) * (u / a) + (v / b) * (v / b);
    if (e > 1) return;
    const float m = (r / (3 * c)) * std::pow(1 - e, 1.5f) *
                    std::min(1.0f, std::max(0.6f, std::fabs(v) / (3 * b)));
    const float nx = dx / r, ny = dy / r;
    const float nu = nx * cosAngle + ny * sinAngle;
    // crossWeight turns the direction towards the eye's short axis; the normalization below keeps
    // it from changing the length. A weight of 2 turns a 45 degree direction to about 63.
    const float nv = (ny * cosAngle - nx * sinAngle) * config.crossWeight;
    float dirX = nu * cosAngle - nv * sinAngle, dirY = nu * sinAngle + nv * cosAngle;
    const float len = std::sqrt(dirX * dirX + dirY * dirY);
    if (len > 0) {
        dirX /= len;
        dirY /= len;
    }
    *px = m * d * dirX * config.weight;
    *py = m * d * dirY * config.weight;
}

void create_displacement_maps(int width, int height, float angle, cv::Mat& mapX, cv::Mat& mapY,
                              float cx, float cy, float a, float b, float c, float d,
                              const EyeEnlargeConfig& config) {
    const int longer = std::max(width, height);
    // Large boxes are computed on a coarser grid and interpolated, as the shift varies smoothly: a
    // longer side of 400 uses every second pixel, 900 every fourth. All lengths are divided by G
    // to match.
    const int G = longer <= 300 ? 1 : (longer <= 600 ? 2 : 4);
    int sw = width / G, sh = height / G;
    if (sw < 3) sw = 2;
    if (sh < 3) sh = 2;
    const float o = longer >= 301 ? 0.5f : 0.0f;
    const float inv = 1.0f / float(G);
    const float cs = std::cos(angle), sn = std::sin(angle);
    cv::Mat smallX(sh, sw, CV_32FC1), smallY(sh, sw, CV_32FC1);
    for (int j = 0; j < sh; ++j) {
        float* X = smallX.ptr<float>(j);
        float* Y = smallY.ptr<float>(j);
        for (int i = 0; i < sw; ++i) {
            float px, py;
            calculate_pixel_displacement(float(i), float(j), cx * inv, cy * inv, cs, sn, a * inv,
                                         b * inv, c * inv, d * inv, config, &px, &py);
            // remap asks where each target pixel comes from, so subtracting the shift reads nearer
            // the iris and the content appears to move outward. The half-pixel offset, taken off
            // again after the resize, puts coarse samples at the centre of their block: for G = 2,
            // sample i stands for 2i + 0.5.
            X[i] = (float(i) + o - px) * float(G);
            Y[i] = (float(j) + o - py) * float(G);
        }
    }
    cv::resize(smallX, mapX, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    cv::resize(smallY, mapY, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    if (o == 0.5f) {
        mapX -= 0.5f;
        mapY -= 0.5f;
    }
}

bool doEyeEnlarge(uint8_t* data, int width, int height, int stride, int is16bit, int isBGR,
                  int hasAlpha, RetouchPrecalc* profile, int strength, DEBUGRETOUCHParam* debug,
                  RetouchThreadParam* thread) {
    if (is16bit != 0) return false;
    const EyeEnlargeConfig config = eyeEnlargeConfig(strength);
    const int faces = profile ? profile->getFaceCount() : 0;
    // A missing profile also counts as zero faces, so this return protects the profile calls
    // below.
    if (faces <= 0) return true;
    const float aspect = float(width) / float(height);
    const float maskScale = float(double(profile->skinMaskWidth()) / double(width));
    for (int face = 0; face < faces; ++face) {
        if (thread && thread->faceIndex != face) continue;
        const float* lm = profile->getFaceLandmarks(face);
        if (!lm) continue;
        const int rotation = get_num90_rotation(lm, aspect);
        LMVFaceMeshRect record{};
        profile->getFaceRect(face, &record);
        if (debug) std::copy(record.faceRect, record.faceRect + 4, debug->faceRect);
        bool leftBlinks = false, rightBlinks = false;
        detectBlink(data, width, height, stride, is16bit, isBGR, hasAlpha, lm,
                    record.eyeBlink1Percent, record.eyeBlink2Percent, profile->skinMask(),
                    profile->skinMaskWidth(), profile->skinMaskHeight(), maskScale, &leftBlinks,
                    &rightBlinks);
        if (rotation != 0) std::printf("TODO: eye enlarge in rotated image not supported yet\n");
        if (leftBlinks && rightBlinks) std::printf("both eyes blinked, eye enalrge bypassed\n");
        for (int e = 0; e < 2; ++e) {
            // The eyes are judged separately, so one closed eye does not keep the other from being
            // enlarged.
            if (e == 0 ? leftBlinks : rightBlinks) continue;
            EyeData eye;
            // The geometry comes from landmarks and not from pixels, so warping the first eye does
            // not change how the second is measured.
            calcEyeData(data, width, height, stride, is16bit, isBGR, hasAlpha, lm, &eye, e == 0);
            if (eye.width <= 0 || eye.height <= 0) continue;  // at the image border
            applyEyeData(data, stride, hasAlpha, eye, config, thread);
        }
        std::fflush(stdout);
    }
    return true;
}
