/*
 * Finds faces in an RGB or RGBA picture and turns them into landmarks and face records.
 * detectFaceMesh checks the input, then takes a kept outcome of the same search or runs search on
 * a scratch finder. search tries the front detector on the whole picture, then the back detector
 * on one or two squares, then the front detector on a region around the best candidate; a padded
 * canvas tries its single centre face before those fallbacks. Boxes and landmarks travel as
 * fractions of the picture until fillFaceRectsFromLandmarks converts them to pixels.
 */
#include "facefinder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "AISearchMark.h"
#include "face_search_memo.h"
#include "lmv_internal.h"
#include "workers.h"

namespace {

// These four tables index the landmark list. boxOf takes minima and maxima, so their order does
// not affect the result, but their lengths are repeated in the calls in fillFaceRectsFromLandmarks
// and must change together.
const int kFaceOval[36] = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                           397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                           172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};
const int kMouth[20] = {61,  146, 91, 181, 84, 17, 314, 405, 321, 375,
                        291, 185, 40, 39,  37, 0,  267, 269, 270, 409};
const int kLeftEye[16] = {362, 382, 381, 380, 374, 373, 390, 249,
                          263, 466, 388, 387, 386, 385, 384, 398};
const int kRightEye[16] = {33,  7,   163, 144, 145, 153, 154, 155,
                           133, 173, 157, 158, 159, 160, 161, 246};
// Here the order matters: entry i supplies the model's input values 2i and 2i + 1.
const int kBlendShapeInputs[kBlendShapeInputCount] = {
    0,   1,   4,   5,   6,   7,   8,   10,  13,  14,  17,  21,  33,  37,  39,  40,  46,  52,  53,
    54,  55,  58,  61,  63,  65,  66,  67,  70,  78,  80,  81,  82,  84,  87,  88,  91,  93,  95,
    103, 105, 107, 109, 127, 132, 133, 136, 144, 145, 146, 148, 149, 150, 152, 153, 154, 155, 157,
    158, 159, 160, 161, 162, 163, 168, 172, 173, 176, 178, 181, 185, 191, 195, 197, 234, 246, 249,
    251, 263, 267, 269, 270, 276, 282, 283, 284, 285, 288, 291, 293, 295, 296, 297, 300, 308, 310,
    311, 312, 314, 317, 318, 321, 323, 324, 332, 334, 336, 338, 356, 361, 362, 365, 373, 374, 375,
    377, 378, 379, 380, 381, 382, 384, 385, 386, 387, 388, 389, 390, 397, 398, 400, 402, 405, 409,
    415, 454, 466, 468, 469, 470, 471, 472, 473, 474, 475, 476, 477};

// modelReady expects this kind from every engine it checks, and the id below tells detectors from
// the mesh and blend-shape models.
const int32_t kModelKind = 5;
const int32_t kDetectorId = -2;

// Conversions of finite values to int, clamped into a safe range.
int32_t clampedTrunc(double v) {
    // NaN is the one value unequal to itself. It and huge values are handled first because casting
    // them to an integer would be undefined.
    if (!(v == v)) return 0;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    return static_cast<int32_t>(v);
}

int32_t nearest(double v) {
    if (!(v == v)) return 0;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    // Rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3, where clampedTrunc gives
    // 2 and -2.
    return static_cast<int32_t>(std::lround(v));
}

int bytesPerPixel(const LMVIMAGE& p) {
    return p.format == LMV_FMT_RGBA8 ? 4 : 3;
}

// The three output areas of one model run, zeroed.
struct ModelOutput {
    // The areas are declared as bytes but read as int32_t or float, which is why they are aligned.
    alignas(8) uint8_t out1[kModelOut1Bytes];
    alignas(8) uint8_t out2[kModelOut2Bytes];
    alignas(8) uint8_t out3[kModelOut3Bytes];
};

bool runModel(ILMVAIEngine* model, const void* pixels, int width, int height, int stride,
              int hasAlpha, ModelOutput* out) {
    // Clearing first means that whatever a model does not write reads as zero, such as a detection
    // count.
    std::memset(out, 0, sizeof *out);
    LMVAIResult result = {};
    model->run(&result, pixels, width, height, stride, 0, 0, hasAlpha, out->out1, out->out2,
               out->out3);
    return result.valid != 0;
}

// Returns a view, not a copy: it shares the pixels and row stride of p, which must outlive it. The
// rectangle is not checked, so callers keep it inside the picture.
LMVIMAGE subPicture(const LMVIMAGE& p, int left, int top, int width, int height) {
    LMVIMAGE s = p;
    s.width = width;
    s.height = height;
    s.data = static_cast<uint8_t*>(p.data) + static_cast<ptrdiff_t>(top) * p.stride +
             static_cast<ptrdiff_t>(left) * bytesPerPixel(p);
    return s;
}

bool modelReady(ILMVAIEngine* model, bool detector, int32_t* size) {
    LMVAIInfo info = {};
    model->getInfo(&info, 1);
    if (info.kind != kModelKind || !info.loaded) return false;
    // Both sides are booleans, so this refuses a detector passed as another model as well as the
    // reverse.
    if (detector != (info.modelId == kDetectorId)) return false;
    if (size) *size = info.inputSize;
    return true;
}

struct Box {
    float x0, y0, x1, y1;
};

Box boxOf(const LandmarkList& l, const int* indices, int count) {
    // Starts from the first listed point, so count must be at least 1.
    Box b = {l[indices[0]].x, l[indices[0]].y, l[indices[0]].x, l[indices[0]].y};
    for (int i = 1; i < count; ++i) {
        const NormalizedLandmark& p = l[indices[i]];
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

LMVRect pixelBox(const Box& b, int W, int H) {
    // Width and height are rounded from the difference, not from the rounded edges. Edges at 10.4
    // and 20.6 give x = 10 and width = 10, so x + width is 20 although the right edge alone rounds
    // to 21.
    return {nearest(static_cast<double>(b.x0) * W), nearest(static_cast<double>(b.y0) * H),
            nearest(static_cast<double>(b.x1 - b.x0) * W),
            nearest(static_cast<double>(b.y1 - b.y0) * H)};
}

LMVPoint boxCentre(const Box& b, int W, int H) {
    return {nearest((b.x0 + 0.5 * (b.x1 - b.x0)) * W), nearest((b.y0 + 0.5 * (b.y1 - b.y0)) * H)};
}

bool within(float v, float lo, float hi) {
    return v >= lo && v <= hi;
}

bool finiteRect(const myRECT& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h) &&
           std::isfinite(r.angle);
}

}  // namespace

namespace {

// Start of the overlap of [a, a + aw] and [b, b + bw] on one axis; false when they are apart.
bool overlapStart(float a, float aw, float b, float bw, float* start) {
    // The overlap starts at whichever start lies inside the other interval. Intervals that just
    // touch count as overlapping, with length 0.
    if (a >= b && a <= b + bw)
        *start = a;
    else if (b >= a && b <= a + aw)
        *start = b;
    else
        return false;
    return true;
}

}  // namespace

float FaceBoxIoU(float ax, float ay, float aw, float ah, float bx, float by, float bw, float bh) {
    float ix, iy;
    if (!overlapStart(ax, aw, bx, bw, &ix) || !overlapStart(ay, ah, by, bh, &iy)) return 0.0f;
    const float inter = (std::min(ax + aw, bx + bw) - ix) * (std::min(ay + ah, by + bh) - iy);
    const float all = aw * ah + bw * bh - inter;
    return all > 0.0f ? inter / all : 0.0f;
}

// Grows the box about its centre and fits it into 0..1. The angle is not written, so callers copy
// the input into out first.
void expandRect(myRECT* out, const myRECT* in, float factor) {
    if (!out || !in) return;
    const double cx = in->x + 0.5 * in->w, cy = in->y + 0.5 * in->h;
    const float w = in->w * factor, h = in->h * factor;
    // Clamping the near edge shifts the box instead of shortening it: x = 0.1, w = 0.4 and factor
    // 2 would run from -0.1 to 0.7 and become 0 to 0.8. The far edge is cut.
    out->x = static_cast<float>(std::max(0.0, cx - 0.5 * in->w * factor));
    out->w = out->x + w > 1.0f ? 1.0f - out->x : w;
    out->y = static_cast<float>(std::max(0.0, cy - 0.5 * in->h * factor));
    out->h = out->y + h > 1.0f ? 1.0f - out->y : h;
    out->score = in->score;
}

// Fits the picture into a square for the detector and maps the detections back to fractions of the
// picture. When nothing is detected *best keeps the caller's value, so callers preset it.
// Otherwise *best and *all are filled even if the score is too low and the result is false;
// searchRegion builds on such a weak face.
bool detectBlazeFaceFD(ILMVAIEngine* model, const LMVIMAGE* picture, myRECT* best, int size,
                       int minScore, std::vector<myRECT>* all) {
    if (!model || !picture || !picture->data || !best || size < 1 || size > kMaxModelSide ||
        picture->width < 1 || picture->height < 1)
        return false;
    const double aspect = static_cast<double>(picture->width) / picture->height;
    const int b = bytesPerPixel(*picture);
    // The longer side fills the square and the shorter one is centred: 2000 x 1000 at size 128
    // becomes 128 x 64 with offsets 0 and 32. Extremely thin pictures lose a side entirely and are
    // refused below.
    const int sw = aspect >= 1 ? size : static_cast<int>(aspect * size);
    const int sh = aspect >= 1 ? static_cast<int>(size / aspect) : size;
    if (sw < 1 || sh < 1) return false;
    const int offX = static_cast<int>((size - sw) * 0.5),
              offY = static_cast<int>((size - sh) * 0.5);

    std::vector<uint8_t> square(static_cast<size_t>(size) * size * b, 0);
    LMVIMAGE sq = {size, size, size * b, picture->format, square.data()};
    // target is a view into square, so the resize writes straight into its middle and the
    // surrounding bars stay zero.
    LMVIMAGE target = subPicture(sq, offX, offY, sw, sh);
    if (LMV_Resize(picture, &target) != LMV_OK) return false;

    std::unique_ptr<ModelOutput> out(new ModelOutput);
    if (!runModel(model, square.data(), size, size, size * b, b == 4, out.get())) return false;

    const auto* v = reinterpret_cast<const int32_t*>(out->out2);
    // A negative count is treated as none, and the upper limit bounds the loop.
    const int count = std::clamp(v[0], 0, static_cast<int32_t>(kMaxDetections));
    std::vector<myRECT> found;
    found.reserve(count);
    for (int i = 0; i < count; ++i) {
        // A detection takes 17 integers: score, left, top, width, height, then six x, y points.
        const int32_t* d = v + 1 + 17 * i;
        // The box clamped into the square; a side below one pixel is no detection.
        const int64_t x0 = std::clamp<int64_t>(d[1], 0, size),
                      y0 = std::clamp<int64_t>(d[2], 0, size);
        // The sum is made in 64 bits because two large int32_t values could overflow.
        const int64_t x1 = std::clamp<int64_t>(static_cast<int64_t>(d[1]) + d[3], 0, size);
        const int64_t y1 = std::clamp<int64_t>(static_cast<int64_t>(d[2]) + d[4], 0, size);
        if (x1 - x0 < 1 || y1 - y0 < 1) continue;
        const float left = static_cast<float>(std::max<int64_t>(0, x0 - offX));
        const float top = static_cast<float>(std::max<int64_t>(0, y0 - offY));
        const float width = static_cast<float>(std::min<int64_t>(x1, sw + offX)) - left - offX;
        // Removes the bars from the box. With offY = 32 and sh = 64, a box from 40 to 80 gets top
        // 8 and height 80 - 8 - 32 = 40, stored as 0.125 and 0.625.
        const float height = static_cast<float>(std::min<int64_t>(y1, sh + offY)) - top - offY;
        myRECT r;
        r.x = static_cast<float>(static_cast<double>(left) / sw);
        r.y = static_cast<float>(static_cast<double>(top) / sh);
        r.w = static_cast<float>(static_cast<double>(width) / sw);
        r.h = static_cast<float>(static_cast<double>(height) / sh);
        auto roll = [d](int p, int q) {
            const float dx = static_cast<float>(d[5 + 2 * q]) - static_cast<float>(d[5 + 2 * p]);
            const float dy = static_cast<float>(d[6 + 2 * q]) - static_cast<float>(d[6 + 2 * p]);
            // Point q must lie to the right of point p; otherwise the slope is not used and the
            // pair contributes 0, which also avoids a division by zero.
            return dx > 0.1f ? std::atan(dy / dx) * 57.2957763671875f : 0.0f;
        };
        // The two pairs are averaged even if one gave 0, so rolls of 10 and 0 degrees give 5.
        r.angle = (roll(0, 1) + roll(4, 5)) * 0.5f;
        r.score = d[0];
        found.push_back(r);
    }
    if (found.empty()) return false;

    size_t bestIndex = 0;
    // Starting at 0 means that if no score is positive, the first detection is taken.
    int32_t bestScore = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        if (found[i].score > bestScore) {
            bestScore = found[i].score;
            bestIndex = i;
        }
    }
    *best = found[bestIndex];
    if (all) {
        // Sorted best first, with equal scores in the model's order, and appended after what the
        // caller already has.
        std::stable_sort(found.begin(), found.end(),
                         [](const myRECT& a, const myRECT& c) { return a.score > c.score; });
        all->insert(all->end(), found.begin(), found.end());
    }
    // The score must be strictly above the limit here, whereas meshFaces accepts a score equal to
    // its own.
    return best->score > minScore;
}

// Cuts a square twice the size of the face box, turns it upright if the face is tilted, runs the
// mesh model and maps the points back to picture fractions. The list is appended only on success,
// so callers can read it with back().
bool detectFacemeshInRect(ILMVAIEngine* model, const myRECT* rect, float, const LMVIMAGE* picture,
                          std::vector<LandmarkList>* out) {
    if (!model || !rect || !picture || !picture->data || !out || !finiteRect(*rect)) return false;
    const int W = picture->width, H = picture->height;
    if (W < 1 || H < 1) return false;
    // Copied first because expandRect leaves the angle unset and the check below reads it.
    myRECT e = *rect;
    expandRect(&e, rect, 2.0f);
    if (!finiteRect(e)) return false;
    const double side = std::min(static_cast<double>(e.w) * W, static_cast<double>(e.h) * H);
    if (!(side >= 1.0)) return false;
    // The square takes the shorter side of the enlarged box in pixels: 0.4 x 0.6 of a 1000 x 800
    // picture is 400 x 480, so S is 400. It cannot exceed the picture, which keeps W - S and H - S
    // from going negative.
    const int S = static_cast<int>(std::min(side, static_cast<double>(std::min(W, H))));
    const double cx = (e.x + 0.5 * e.w) * W, cy = (e.y + 0.5 * e.h) * H;
    // Near a border the square is moved inwards rather than cut, so it stays S x S. The inner
    // clamp keeps the conversion to int in range.
    const int left = std::clamp(static_cast<int>(std::clamp(cx - 0.5 * S, 0.0, 1e9)), 0, W - S);
    const int top = std::clamp(static_cast<int>(std::clamp(cy - 0.5 * S, 0.0, 1e9)), 0, H - S);
    const LMVIMAGE crop = subPicture(*picture, left, top, S, S);

    LMVAIInfo info = {};
    model->getInfo(&info, 0);
    const int t = info.inputSize;
    if (t < 1 || t > kMaxModelSide) return false;
    const int b = bytesPerPixel(*picture);

    const bool turn = rect->angle > 8.0f || rect->angle < -8.0f;
    LMVIMAGE rotated = {};
    // Tilts of up to 8 degrees are left alone. If the rotation fails, the plain crop is used, and
    // rotatedOk also stops the points from being turned back later.
    const bool rotatedOk = turn && Rotate45(&crop, &rotated, rect->angle, nullptr);

    std::vector<uint8_t> input(static_cast<size_t>(t) * t * b, 0);
    LMVIMAGE in = {t, t, t * b, picture->format, input.data()};
    int resized;
    if (rotatedOk) {
        // Takes the middle S x S of the rotated picture, which keeps the crop's centre and scale
        // for the mapping below.
        const int o = (rotated.width - S) / 2;
        const LMVIMAGE centre = subPicture(rotated, o, o, S, S);
        resized = LMV_Resize(&centre, &in);
        // The rotated pixels belong to this function. Freeing them before the result is tested
        // covers the failure return as well.
        std::free(rotated.data);
    } else {
        resized = LMV_Resize(&crop, &in);
    }
    if (resized != LMV_OK) return false;

    std::unique_ptr<ModelOutput> res(new ModelOutput);
    if (!runModel(model, input.data(), t, t, t * b, b == 4, res.get())) return false;
    const auto* p = reinterpret_cast<const float*>(res->out2);
    // All values are checked before a list is built, so one NaN or infinity rejects the whole
    // face.
    for (int i = 0; i < 3 * kFaceLandmarkCount; ++i)
        if (!std::isfinite(p[i])) return false;

    // Converts model pixels to crop pixels. With S = 400 and t = 200 the scale is 2, so x = 50 in
    // a crop starting at 300 of a 1000 pixel wide picture becomes (100 + 300) / 1000 = 0.4.
    const float scale = static_cast<float>(S) / static_cast<float>(t);
    const float half = 0.5f * static_cast<float>(t);
    const float theta = rect->angle * 0.017453292f;
    const float ct = std::cos(theta), st = std::sin(theta);
    LandmarkList list(kFaceLandmarkCount);
    for (int i = 0; i < kFaceLandmarkCount; ++i) {
        float x = p[3 * i], y = p[3 * i + 1];
        const float z = p[3 * i + 2];
        if (rotatedOk) {
            // Turns the point about the input's centre by the face angle. It has to happen in
            // model coordinates, before scale and offset are applied.
            const float dx = x - half, dy = y - half;
            x = half + dx * ct - dy * st;
            y = half + dx * st + dy * ct;
        }
        list[i].x = (scale * x + static_cast<float>(left)) / static_cast<float>(W);
        list[i].y = (scale * y + static_cast<float>(top)) / static_cast<float>(H);
        list[i].z = scale * z / static_cast<float>(W);
    }
    out->push_back(std::move(list));
    return true;
}

bool detectBlendShape(ILMVAIEngine* model, const LandmarkList& landmarks,
                      std::vector<float>& values) {
    if (!model || landmarks.size() < kFaceLandmarkCount) return false;
    float in[2 * kBlendShapeInputCount];
    for (int i = 0; i < kBlendShapeInputCount; ++i) {
        in[2 * i] = landmarks[kBlendShapeInputs[i]].x;
        in[2 * i + 1] = landmarks[kBlendShapeInputs[i]].y;
    }
    std::unique_ptr<ModelOutput> out(new ModelOutput);
    LMVAIResult result = {};
    std::memset(out.get(), 0, sizeof(ModelOutput));
    // The model takes points instead of pixels: the array of x, y pairs goes in as the pixel
    // pointer and the number of points as the width.
    model->run(&result, in, kBlendShapeInputCount, 0, 0, 0, 0, 0, out->out1, out->out2, out->out3);
    if (!result.valid) return false;
    const auto* v = reinterpret_cast<const float*>(out->out2);
    // Checked before values is touched, so on failure the caller's vector stays as it was and the
    // face gets blink and smile 0.
    for (int i = 0; i < kBlendShapeCount; ++i)
        if (!std::isfinite(v[i])) return false;
    values.insert(values.end(), v, v + kBlendShapeCount);
    return true;
}

// Builds one record in pixels from a face's landmarks and adds it to faceRects. False means that
// nothing was added, because of too few or non-finite points or because the face is already
// listed.
bool LMVFaceMesh::fillFaceRectsFromLandmarks(int W, int H, const LandmarkList& l,
                                             const std::vector<float>& blendShapes) {
    if (l.size() < kFaceLandmarkCount) return false;
    for (const NormalizedLandmark& p : l)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    const Box oval = boxOf(l, kFaceOval, 36), leftEye = boxOf(l, kLeftEye, 16),
              rightEye = boxOf(l, kRightEye, 16), mouth = boxOf(l, kMouth, 20);

    float lx = 0, ly = 0, rx = 0, ry = 0;
    // Each eye centre is the mean of four landmarks, 474 to 477 and 469 to 472. The size check
    // above has to cover index 477.
    for (int i = 0; i < 4; ++i) {
        lx += l[474 + i].x;
        ly += l[474 + i].y;
        rx += l[469 + i].x;
        ry += l[469 + i].y;
    }
    lx *= 0.25f;
    ly *= 0.25f;
    rx *= 0.25f;
    ry *= 0.25f;

    LMVFaceRect rec;
    std::memset(&rec, 0, sizeof rec);
    // Both means must lie inside their eye's box. If either does not, both eyes use their box
    // centres, so the roll below does not mix the two methods.
    if (within(lx, leftEye.x0, leftEye.x1) && within(rx, rightEye.x0, rightEye.x1) &&
        within(ly, leftEye.y0, leftEye.y1) && within(ry, rightEye.y0, rightEye.y1)) {
        rec.leftEyeCenter = {nearest(static_cast<double>(lx) * W),
                             nearest(static_cast<double>(ly) * H)};
        rec.rightEyeCenter = {nearest(static_cast<double>(rx) * W),
                              nearest(static_cast<double>(ry) * H)};
    } else {
        rec.leftEyeCenter = boxCentre(leftEye, W, H);
        rec.rightEyeCenter = boxCentre(rightEye, W, H);
    }
    rec.faceRect = pixelBox(oval, W, H);
    rec.leftEyeRect = pixelBox(leftEye, W, H);
    rec.rightEyeRect = pixelBox(rightEye, W, H);
    rec.mouthRect = pixelBox(mouth, W, H);

    // Roll from the integer eye centres; level eyes on one column give 0.
    const double dx = static_cast<double>(rec.leftEyeCenter.x) - rec.rightEyeCenter.x;
    const double dy = static_cast<double>(rec.leftEyeCenter.y) - rec.rightEyeCenter.y;
    // Whole degrees, cut towards zero. Eyes at (300, 210) and (200, 200) give atan2(10, 100) = 5.7
    // and thus 5.
    rec.angle = dx == 0.0 ? 0 : clampedTrunc(std::atan2(dy, dx) * 57.295776);

    const LMVRect& f = rec.faceRect;
    // The face already listed wins. Since meshFaces is given faces best first, that is the
    // higher-scoring one.
    for (const LMVFaceRect& o : faceRects) {
        const LMVRect& g = o.faceRect;
        if (FaceBoxIoU(static_cast<float>(f.x), static_cast<float>(f.y),
                       static_cast<float>(f.width), static_cast<float>(f.height),
                       static_cast<float>(g.x), static_cast<float>(g.y),
                       static_cast<float>(g.width), static_cast<float>(g.height)) > 0.3f)
            return false;
    }

    // Without blend-shape values the face keeps its record with blink and smile 0.
    if (blendShapes.size() >= kBlendShapeCount) {
        // Percentages are cut, not rounded: 0.459 becomes 45. Blinks of 45 and 80 then average to
        // 62 in integer division.
        rec.eyeBlink1Percent = clampedTrunc(blendShapes[9] * 100.0f);
        rec.eyeBlink2Percent = clampedTrunc(blendShapes[10] * 100.0f);
        rec.smilePercent = clampedTrunc((blendShapes[44] + blendShapes[45]) * 100.0f * 0.5f);
    }
    rec.eyeBlinkPercent = (rec.eyeBlink1Percent + rec.eyeBlink2Percent) / 2;
    rec.analysisWidth = W;
    rec.analysisHeight = H;
    faceRects.push_back(rec);
    return true;
}

// Adds the landmarks first and then, if there is a blend-shape model, the record. A duplicate adds
// landmarks without a record, so faceLandmarks and faceRects can differ in length and must not be
// matched by index.
bool LMVFaceMesh::meshDetection(ILMVAIEngine* facemesh, ILMVAIEngine* faceshape, const myRECT& r,
                                const LMVIMAGE& picture) {
    if (!detectFacemeshInRect(facemesh, &r, 0.0f, &picture, &faceLandmarks)) return false;
    if (faceshape) {
        std::vector<float> values;
        // The result may be ignored because a failure leaves values empty, which
        // fillFaceRectsFromLandmarks accepts.
        detectBlendShape(faceshape, faceLandmarks.back(), values);
        // The score is set only after a record was added; otherwise back() would be another face,
        // or nothing at all.
        if (fillFaceRectsFromLandmarks(picture.width, picture.height, faceLandmarks.back(), values))
            faceRects.back().detectionScore = r.score;
    }
    return true;
}

bool LMVFaceMesh::detectFaceMesh(const uint8_t* pixels, int W, int H, int stride, int is16bit,
                                 int isBGR, int hasAlpha, ILMVAIEngine* fdfront,
                                 ILMVAIEngine* fdback, ILMVAIEngine* facemesh,
                                 ILMVAIEngine* faceshape, bool paddedCanvas) {
    if (is16bit || isBGR || !fdfront || !fdback || !facemesh || !pixels) return false;
    const int b = hasAlpha > 0 ? 4 : 3;
    // Compared in 64 bits so that W * b cannot overflow. A negative stride is refused here too.
    if (W < 1 || H < 1 || static_cast<int64_t>(stride) < static_cast<int64_t>(W) * b) return false;
    int32_t frontSize = 0, backSize = 0;
    // The blend-shape model is optional, but if one is given it has to be usable.
    if (!modelReady(fdfront, true, &frontSize) || !modelReady(fdback, true, &backSize) ||
        !modelReady(facemesh, false, nullptr) ||
        (faceshape && !modelReady(faceshape, false, nullptr)))
        return false;

    const LMVIMAGE picture = {W, H, stride, hasAlpha > 0 ? LMV_FMT_RGBA8 : LMV_FMT_RGB8,
                              const_cast<uint8_t*>(pixels)};
    // The search runs on a fresh finder, whose fields it replaces; an answer kept from a search
    // of the same pixels with the same models replaces them alike.
    ILMVAIEngine* const models[4] = {fdfront, fdback, facemesh, faceshape};
    FaceSearchKey key;
    // Without a usable key the search runs normally and its outcome is not kept.
    const bool keep = faceSearchKeyOf(picture, models, paddedCanvas, &key);
    std::shared_ptr<const FaceSearchOutcome> outcome = keep ? knownFaceSearch(key) : nullptr;
    if (!outcome) {
        auto fresh = std::make_shared<FaceSearchOutcome>();
        // Searching on a separate finder leaves this one unchanged until the outcome is complete,
        // even if the search throws.
        LMVFaceMesh scratch;
        fresh->found = scratch.search(picture, models, frontSize, backSize, paddedCanvas,
                                      &fresh->meshReplaced);
        fresh->faceLandmarks = std::move(scratch.faceLandmarks);
        fresh->faceRects = std::move(scratch.faceRects);
        // searchSingleFace clears the single landmarks as soon as it starts, and it runs just for
        // a padded canvas. Even an unsuccessful attempt therefore has to replace the old ones.
        fresh->singleReplaced = paddedCanvas;
        fresh->singleFaceLandmarks = std::move(scratch.singleFaceLandmarks);
        fresh->faceRegion = scratch.faceRegion;
        if (keep) keepFaceSearch(key, fresh);
        outcome = std::move(fresh);
    }
    // Copied rather than moved, because a kept outcome may serve later searches. If no meshing was
    // started, the finder's earlier lists stay.
    if (outcome->meshReplaced) {
        faceLandmarks = outcome->faceLandmarks;
        faceRects = outcome->faceRects;
    }
    if (outcome->singleReplaced) singleFaceLandmarks = outcome->singleFaceLandmarks;
    faceRegion = outcome->faceRegion;
    return outcome->found;
}

namespace {

// A square of the picture (one of both ends of a long picture) for the back detector.
struct FaceSquare {
    LMVIMAGE part;
    int start;  // where the square starts along the long side, in pixels
    std::vector<myRECT> faces;
    bool found = false;
};

// Longish pictures give two squares with the short side as their length, one at each end. At 1600
// x 1000 they start at columns 0 and 599 and overlap in the middle. Pictures with an aspect from
// 0.8 to 1.2 are searched whole.
std::vector<FaceSquare> squaresOf(const LMVIMAGE& picture, float aspect) {
    const int W = picture.width, H = picture.height;
    std::vector<FaceSquare> squares;
    if (aspect > 1.2f) {
        // An aspect above 1.2 means that W exceeds H by at least one pixel, so this start cannot
        // be negative.
        const int right = W - H - 1;
        squares.push_back({subPicture(picture, 0, 0, H, H), 0, {}, false});
        squares.push_back({subPicture(picture, right, 0, H, H), right, {}, false});
    } else if (aspect < 0.8f) {
        const int bottom = H - W - 1;
        squares.push_back({subPicture(picture, 0, 0, W, W), 0, {}, false});
        squares.push_back({subPicture(picture, 0, bottom, W, W), bottom, {}, false});
    } else {
        squares.push_back({picture, 0, {}, false});
    }
    return squares;
}

// A square's face from its own coordinates to the picture's.
void squareToPicture(myRECT& r, const FaceSquare& square, bool firstSquare, float aspect, int W,
                     int H) {
    // The square's side is H, so dividing by W / H turns its fractions into fractions of W. In the
    // second square of a 1600 x 1000 picture, x = 0.5 becomes 599 / 1600 + 0.5 / 1.6, about 0.687.
    // The other axis needs no change.
    if (aspect > 1.2f) {
        if (firstSquare)
            r.x /= aspect;
        else
            r.x = static_cast<float>(square.start) / static_cast<float>(W) + r.x / aspect;
        r.w /= aspect;
    } else if (aspect < 0.8f) {
        if (firstSquare)
            r.y *= aspect;
        else
            r.y = static_cast<float>(square.start) / static_cast<float>(H) + r.y * aspect;
        r.h *= aspect;
    }
}

// Highest score first; a face overlapping a better one (IoU > 0.3) is dropped.
void dropOverlappingFaces(std::vector<myRECT>& back) {
    std::stable_sort(back.begin(), back.end(),
                     [](const myRECT& a, const myRECT& c) { return a.score > c.score; });
    for (size_t i = 0; i < back.size(); ++i) {
        // Walks backwards so that erasing an element does not skip the one after it. An erased
        // face no longer removes others that overlapped only with it.
        for (size_t j = back.size() - 1; j > i; --j) {
            const myRECT &r = back[i], &s = back[j];
            if (FaceBoxIoU(r.x, r.y, r.w, r.h, s.x, s.y, s.w, s.h) > 0.3f)
                back.erase(back.begin() + static_cast<ptrdiff_t>(j));
        }
    }
}

// A region of the picture in pixels, clamped to it.
struct PixelRegion {
    int left, top, width, height;
};

PixelRegion pixelRegionOf(const myRECT& e, int W, int H) {
    // Keeping the start at most W - 1 leaves room for at least one pixel. The size can still come
    // out as 0, which searchRegion checks.
    const int left = std::clamp(static_cast<int>(e.x * W), 0, W - 1);
    const int top = std::clamp(static_cast<int>(e.y * H), 0, H - 1);
    return {left, top, std::clamp(static_cast<int>(e.w * W), 0, W - left),
            std::clamp(static_cast<int>(e.h * H), 0, H - top)};
}

void regionToPicture(myRECT& r, const PixelRegion& g, int W, int H) {
    // From fractions of the region to fractions of the picture: 0.5 in a region 400 wide starting
    // at 200 of 1000 becomes 0.4.
    r.x = (r.x * g.width + g.left) / W;
    r.y = (r.y * g.height + g.top) / H;
    r.w = r.w * g.width / W;
    r.h = r.h * g.height / H;
}

}  // namespace

// What one search works with, and what its front search found.
struct LMVFaceMesh::SearchContext {
    // Held by reference, so the context must not outlive the picture passed to search.
    const LMVIMAGE& picture;
    ILMVAIEngine *fdfront, *fdback, *facemesh, *faceshape;
    int32_t frontSize, backSize;
    bool paddedCanvas;
    bool* meshReplaced;
    int W, H, thr;
    float aspect;
    std::vector<FaceSquare> squares;
    LMVAISearchMarkFn mark;
    int32_t marked;
    bool squaresAhead;
    std::vector<myRECT> front;
    bool okFront;
    myRECT frontBest;

    // Writes just to the square it is given and reads the rest, which lets several squares be
    // searched at the same time. partBest is dropped because the faces are collected in q.faces.
    void searchSquare(FaceSquare& q) const {
        myRECT partBest = kWholePicture;
        q.found = detectBlazeFaceFD(fdback, &q.part, &partBest, backSize, thr, &q.faces);
    }
    // Callers preset this box with score 0, so it stands where a detector found nothing.
    static constexpr myRECT kWholePicture = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0};
};

// The faces of `rects` scoring at least minScore meshed, replacing the finder's; true when one
// was meshed.
bool LMVFaceMesh::meshFaces(SearchContext& c, const std::vector<myRECT>& rects, int minScore) {
    // The old lists are dropped and marked as replaced before any face is tried, so they end up
    // empty if no face can be meshed.
    faceLandmarks.clear();
    faceRects.clear();
    *c.meshReplaced = true;
    bool meshed = false;
    for (const myRECT& r : rects)
        if (r.score >= minScore && meshDetection(c.facemesh, c.faceshape, r, c.picture))
            meshed = true;
    return meshed;
}

// The front search of the whole picture; the squares' searches beside it when they run ahead.
void LMVFaceMesh::searchFront(SearchContext& c, myRECT* best) {
    if (!c.squaresAhead) {
        c.okFront = detectBlazeFaceFD(c.fdfront, &c.picture, best, c.frontSize, 85, &c.front);
        return;
    }
    const int32_t count = static_cast<int32_t>(c.squares.size());
    // Job 0 searches the whole picture and job i searches square i - 1. Each job writes to its own
    // results, so they need no lock.
    runJobs(1 + count, 1 + count, [&](int32_t i) {
        const AISearchMarkScope sideBySide(c.mark, 2);
        if (i == 0)
            c.okFront = detectBlazeFaceFD(c.fdfront, &c.picture, best, c.frontSize, 85, &c.front);
        else
            c.searchSquare(c.squares[static_cast<size_t>(i - 1)]);
    });
}

// On a padded canvas the one face of its centre is meshed first; its landmarks and region are
// those of the canvas's middle half. True when it was.
bool LMVFaceMesh::searchSingleFace(SearchContext& c) {
    singleFaceLandmarks.clear();
    myRECT single = SearchContext::kWholePicture;
    if (!detectBlazeFaceFD(c.fdback, &c.picture, &single, c.backSize, c.thr, nullptr)) return false;
    // With angle 0 the mesh step does not rotate the crop.
    single.angle = 0.0f;
    // A local list keeps this face out of faceLandmarks.
    std::vector<LandmarkList> scratch;
    if (!detectFacemeshInRect(c.facemesh, &single, 0.0f, &c.picture, &scratch)) return false;
    singleFaceLandmarks = scratch.back();
    for (NormalizedLandmark& p : singleFaceLandmarks) {
        // Stretches the canvas's middle half to the full range: 0.25 becomes 0 and 0.75 becomes 1.
        // Depth has no offset and is just doubled.
        p.x = 2.0f * (p.x - 0.25f);
        p.y = 2.0f * (p.y - 0.25f);
        p.z = 2.0f * p.z;
    }
    // The order is centre x, centre y, height, width, as at the end of search.
    faceRegion = {2.0f * (single.x + 0.5f * single.w - 0.25f),
                  2.0f * (single.y + 0.5f * single.h - 0.25f), 2.0f * single.h, 2.0f * single.w,
                  0.0f};
    return true;
}

// The squares' faces in the picture's coordinates, best first without overlaps; `found`: a
// square's search found a face above its threshold.
std::vector<myRECT> LMVFaceMesh::backFaces(SearchContext& c, bool* found) {
    // The squares are searched side by side (unless they were beside the front search);
    // their faces are gathered in the order of the squares.
    const int32_t count = static_cast<int32_t>(c.squares.size());
    // If the squares were searched beside the front search, their results are already there and
    // are just gathered.
    if (!c.squaresAhead)
        runJobs(count, count, [&](int32_t i) {
            const AISearchMarkScope kept(c.mark, c.marked);
            c.searchSquare(c.squares[static_cast<size_t>(i)]);
        });
    std::vector<myRECT> back;
    *found = false;
    // Gathering by square and not by finishing time keeps the result independent of thread timing.
    for (size_t i = 0; i < c.squares.size(); ++i) {
        *found = *found || c.squares[i].found;
        for (myRECT& r : c.squares[i].faces) {
            squareToPicture(r, c.squares[i], i == 0, c.aspect, c.W, c.H);
            back.push_back(r);
        }
    }
    dropOverlappingFaces(back);
    return back;
}

// Without a face in the squares, the front detector searches twice the best square face's
// region (the whole picture's front search when that is the whole picture).
bool LMVFaceMesh::searchRegion(SearchContext& c, myRECT* best) {
    myRECT e = *best;
    expandRect(&e, best, 2.0f);
    const PixelRegion g = pixelRegionOf(e, c.W, c.H);
    if (g.width < 1 || g.height < 1) return false;
    std::vector<myRECT> region;
    myRECT regionBest = SearchContext::kWholePicture;
    // For the whole picture the stored front results are reused instead of running the same
    // detector again. They are judged against the lower limit c.thr here.
    const bool wholePicture = g.left == 0 && g.top == 0 && g.width == c.W && g.height == c.H;
    bool foundRegion;
    if (wholePicture) {
        region = c.front;
        if (!c.front.empty()) regionBest = c.frontBest;
        foundRegion = !c.front.empty() && c.frontBest.score > c.thr;
    } else {
        const LMVIMAGE part = subPicture(c.picture, g.left, g.top, g.width, g.height);
        foundRegion = detectBlazeFaceFD(c.fdfront, &part, &regionBest, c.frontSize, c.thr, &region);
    }
    bool meshed = false;
    if (foundRegion) {
        for (myRECT& r : region) regionToPicture(r, g, c.W, c.H);
        // Finding a region face takes a score above c.thr, but meshing takes at least 85. A face
        // at 70 therefore clears the lists without being meshed.
        meshed = meshFaces(c, region, 85);
    }
    // The best region face becomes the reported region even if it was too weak to mesh; with no
    // detection the square's face stays.
    if (!region.empty()) {
        regionToPicture(regionBest, g, c.W, c.H);
        *best = regionBest;
    }
    return meshed;
}

bool LMVFaceMesh::search(const LMVIMAGE& picture, ILMVAIEngine* const models[4], int32_t frontSize,
                         int32_t backSize, bool paddedCanvas, bool* meshReplaced) {
    const int W = picture.width, H = picture.height;
    const float aspect = static_cast<float>(W) / static_cast<float>(H);
    // Initialised by position, so the values must follow the field order of SearchContext.
    SearchContext c{picture,
                    models[0],
                    models[1],
                    models[2],
                    models[3],
                    frontSize,
                    backSize,
                    paddedCanvas,
                    meshReplaced,
                    W,
                    H,
                    paddedCanvas ? 75 : 60,
                    aspect,
                    squaresOf(picture, aspect),
                    nullptr,
                    0,
                    false,
                    {},
                    false,
                    {}};
    myRECT best = SearchContext::kWholePicture;
    // Searches on other threads keep the caller's mark (background or waited on).
    c.mark = aiSearchMarkOf(c.fdback);
    c.marked = c.mark ? c.mark(-1) : 0;
    // While no other search is waited on, the cores are there for the squares' searches beside
    // the front search: their pixels do not depend on it, and their faces are used only where
    // the front search leaves them to decide, as when they are searched after it.
    const LMVAISearchesWaitedOnFn waitedOn = aiSearchesWaitedOnOf(c.fdback);
    // On a padded canvas the single face may end the search before the squares are needed, so they
    // are not searched ahead.
    c.squaresAhead = !paddedCanvas && c.marked == 0 && waitedOn && waitedOn() == 0;

    searchFront(c, &best);
    // Saved because best is overwritten further down while searchRegion still needs the front
    // search's answer.
    c.frontBest = best;
    // The best front face must cover more than 4 percent of the picture, for example 0.25 x 0.2 =
    // 0.05. For smaller ones the squares are searched, where a face fills more of the detector's
    // input.
    const bool big = best.w * best.h > 0.04f;
    // This return comes before any meshing, so meshReplaced is not set and the caller's face lists
    // stay.
    if (paddedCanvas && searchSingleFace(c)) return true;

    bool meshed = c.okFront && big && meshFaces(c, c.front, 85);
    if (!meshed) {
        bool found = false;
        const std::vector<myRECT> back = backFaces(c, &found);
        best = back.empty() ? SearchContext::kWholePicture : back.front();
        // A confident square face sends the whole back list to meshing with the lower limit;
        // otherwise the region around the best weak face is tried.
        meshed = found ? meshFaces(c, back, c.thr) : searchRegion(c, &best);
    }

    // Reported even when nothing was meshed. With no candidate at all it is the whole picture:
    // centre 0.5, 0.5 and size 1 x 1.
    faceRegion = {best.x + 0.5f * best.w, best.y + 0.5f * best.h, best.h, best.w, 0.0f};
    return meshed;
}
