// Our face-beautification kit: faces and their landmarks on the luma plane (the face finder
// of our AI engine), a small per-face analysis, and the corrections inside each face.
#include "sfb_kit.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <new>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "face_landmarks.h"
#include "kit_corrections.h"

namespace {

// Detections run side by side: the face library keeps its detector state per thread.
struct Engine : SFB_ENGINE {};

bool validImage(const GT_IMAGE* image) {
    if (!image || image->format != GT_FORMAT_YUV420_P3 || image->width <= 0 || image->height <= 0)
        return false;
    const int cw = (image->width + 1) / 2;
    return image->planes[0].data && image->planes[1].data && image->planes[2].data &&
           image->planes[0].pitch >= image->width && image->planes[1].pitch >= cw &&
           image->planes[2].pitch >= cw;
}

cv::Mat lumaOf(const GT_IMAGE* image) {
    return cv::Mat(image->height, image->width, CV_8UC1, image->planes[0].data,
                   static_cast<size_t>(image->planes[0].pitch));
}

cv::Rect faceBox(const SFB_FACE& f, const GT_IMAGE* image) {
    return cv::Rect(f.x, f.y, f.width, f.height) & cv::Rect(0, 0, image->width, image->height);
}

void freeSet(SFB_FACE* set, int32_t count) {
    if (!set) return;
    for (int32_t i = 0; i < count; ++i) std::free(set[i].points);
    std::free(set);
}

// A copy of the faces with their own feature-point arrays; null when memory runs out.
SFB_FACE* copySet(const SFB_FACE* faces, int32_t count) {
    auto* set = static_cast<SFB_FACE*>(std::calloc(static_cast<size_t>(count), sizeof(SFB_FACE)));
    if (!set) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        set[i] = faces[i];
        set[i].points = nullptr;
        set[i].pointCount = 0;
        if (faces[i].points && faces[i].pointCount > 0) {
            const size_t n = static_cast<size_t>(faces[i].pointCount) * 2;
            set[i].points = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
            if (!set[i].points) {
                freeSet(set, i);
                return nullptr;
            }
            std::memcpy(set[i].points, faces[i].points, n * sizeof(int32_t));
            set[i].pointCount = faces[i].pointCount;
        }
    }
    return set;
}

void destroyEngine(SFB_ENGINE* engine) {
    delete static_cast<Engine*>(engine);
}

void freeFaceSet(SFB_ENGINE*, SFB_FACE* set, int32_t count) {
    freeSet(set, count);
}

// The kit keeps a face's 68 landmarks as its feature points, starting with the jaw's middle so
// that points 12 to 17 are the eye on the picture's left and 18 to 23 the other eye.
constexpr int kPointShift = 24;

int32_t* packPoints(const std::vector<cv::Point2f>& landmarks) {
    auto* points = static_cast<int32_t*>(std::malloc(2 * lmvfaces::kLandmarks * sizeof(int32_t)));
    if (!points) return nullptr;
    for (int i = 0; i < lmvfaces::kLandmarks; ++i) {
        const cv::Point2f& p = landmarks[size_t((i + kPointShift) % lmvfaces::kLandmarks)];
        points[2 * i] = static_cast<int32_t>(std::lround(p.x));
        points[2 * i + 1] = static_cast<int32_t>(std::lround(p.y));
    }
    return points;
}

// The 68 landmarks of a face's feature points; empty when it has none.
std::vector<cv::Point2f> landmarksOf(const SFB_FACE& f) {
    std::vector<cv::Point2f> landmarks;
    if (!f.points || f.pointCount != lmvfaces::kLandmarks) return landmarks;
    landmarks.resize(lmvfaces::kLandmarks);
    for (int i = 0; i < lmvfaces::kLandmarks; ++i)
        landmarks[size_t((i + kPointShift) % lmvfaces::kLandmarks)] =
            cv::Point2f(float(f.points[2 * i]), float(f.points[2 * i + 1]));
    return landmarks;
}

// Eyes, mouth point and roll angle of a record from its landmarks.
void fillFromLandmarks(SFB_FACE* f, const std::vector<cv::Point2f>& landmarks) {
    const cv::Point2f left = lmvfaces::leftEyeCentre(landmarks);
    const cv::Point2f right = lmvfaces::rightEyeCentre(landmarks);
    f->eye1x = static_cast<int32_t>(std::lround(left.x));
    f->eye1y = static_cast<int32_t>(std::lround(left.y));
    f->eye2x = static_cast<int32_t>(std::lround(right.x));
    f->eye2y = static_cast<int32_t>(std::lround(right.y));
    const cv::Point2f mouth = (landmarks[48] + landmarks[54]) * 0.5f;
    f->pointX = static_cast<int32_t>(std::lround(mouth.x));
    f->pointY = static_cast<int32_t>(std::lround(mouth.y));
    const double a = std::atan2(double(left.y - right.y), double(right.x - left.x));
    f->word20 = static_cast<int32_t>(-a * 180.0 / M_PI);
}

int32_t detect(SFB_ENGINE* engine, GT_IMAGE* image, SFB_FACE** set, int32_t* count) {
    if (!engine || !validImage(image) || !set || !count) return SFB_ERR_ARGUMENT;
    *set = nullptr;
    *count = 0;
    if (!lmvfaces::canDetect()) return SFB_ERR_NO_DETECTOR;
    try {
        const std::vector<lmvfaces::Face> found = lmvfaces::detectFaces(lumaOf(image));
        if (found.empty()) return SFB_NO_FACE;
        auto* out = static_cast<SFB_FACE*>(std::calloc(found.size(), sizeof(SFB_FACE)));
        if (!out) return SFB_ERR_MEMORY;
        for (size_t i = 0; i < found.size(); ++i) {
            SFB_FACE& f = out[i];
            f.id = static_cast<int32_t>(i + 1);
            f.x = found[i].box.x;
            f.y = found[i].box.y;
            f.width = found[i].box.width;
            f.height = found[i].box.height;
            f.pointX = f.x + f.width / 2;  // the mouth, estimated until landmarks say
            f.pointY = f.y + f.height * 39 / 50;
            if (found[i].points.size() == size_t(lmvfaces::kLandmarks)) {
                fillFromLandmarks(&f, found[i].points);
                f.points = packPoints(found[i].points);
                f.pointCount = f.points ? lmvfaces::kLandmarks : 0;
            }
        }
        *set = out;
        *count = static_cast<int32_t>(found.size());
        return SFB_OK;
    } catch (const cv::Exception&) {
        return SFB_ERR_ARGUMENT;
    } catch (const std::bad_alloc&) {
        return SFB_ERR_MEMORY;
    }
}

// The predictor's landmarks for the face whose eye centres are `left` and `right`, found in a
// copy of the picture turned round the eyes' middle so that they are level (the predictor wants
// upright faces; tilted heads are the ones the detector misses), then turned back.
bool levelledLandmarks(const cv::Mat& luma, cv::Point2f left, cv::Point2f right,
                       std::vector<cv::Point2f>* landmarks) {
    const float degrees = float(std::atan2(right.y - left.y, right.x - left.x) * 180.0 / CV_PI);
    if (std::fabs(degrees) < 3.0f)
        return lmvfaces::landmarksInBox(luma, lmvfaces::boxFromEyes(left, right), landmarks);
    // Only the region round the face is turned: the eye distance times three each way.
    const cv::Point2f mid = (left + right) * 0.5f;
    const float reach = 3.0f * float(std::hypot(right.x - left.x, right.y - left.y));
    const cv::Rect region =
        cv::Rect(int(mid.x - reach), int(mid.y - reach), int(2 * reach) + 1, int(2 * reach) + 1) &
        cv::Rect(0, 0, luma.cols, luma.rows);
    if (region.width < 8 || region.height < 8) return false;
    const cv::Point2f origin(float(region.x), float(region.y));
    const cv::Mat turn = cv::getRotationMatrix2D(mid - origin, degrees, 1.0);
    cv::Mat turned;
    cv::warpAffine(luma(region), turned, turn, region.size(), cv::INTER_LINEAR,
                   cv::BORDER_REPLICATE);
    std::vector<cv::Point2f> eyes = {left - origin, right - origin}, level;
    cv::transform(eyes, level, turn);
    std::vector<cv::Point2f> found;
    if (!lmvfaces::landmarksInBox(turned, lmvfaces::boxFromEyes(level[0], level[1]), &found))
        return false;
    cv::Mat back;
    cv::invertAffineTransform(turn, back);
    cv::transform(found, *landmarks, back);
    for (cv::Point2f& p : *landmarks) p += origin;
    return true;
}

// Landmarks for a face placed by its eyes: the predictor in the box the detector would give,
// then moved so that its eye centres are the given ones.
void placeLandmarks(const cv::Mat& luma, SFB_FACE* f) {
    if (f->eye1x == 0 && f->eye1y == 0) return;
    if (f->eye2x == 0 && f->eye2y == 0) return;
    const cv::Point2f left(float(f->eye1x), float(f->eye1y)),
        right(float(f->eye2x), float(f->eye2y));
    std::vector<cv::Point2f> landmarks;
    if (!levelledLandmarks(luma, left, right, &landmarks)) return;
    const cv::Point2f l = lmvfaces::leftEyeCentre(landmarks),
                      r = lmvfaces::rightEyeCentre(landmarks);
    // Similarity taking (l, r) to (left, right), as complex numbers: z -> left + k (z - l).
    const std::complex<float> k = std::complex<float>(right.x - left.x, right.y - left.y) /
                                  std::complex<float>(r.x - l.x, r.y - l.y);
    for (cv::Point2f& p : landmarks) {
        const std::complex<float> z = k * std::complex<float>(p.x - l.x, p.y - l.y);
        p = cv::Point2f(left.x + z.real(), left.y + z.imag());
    }
    std::free(f->points);
    f->points = packPoints(landmarks);
    f->pointCount = f->points ? lmvfaces::kLandmarks : 0;
}

// Checks that every face box meets the image and gives faces placed by hand their landmarks.
int32_t analyze(SFB_ENGINE* engine, GT_IMAGE* image, SFB_FACE* set, int32_t count) {
    if (!engine || !validImage(image) || !set || count <= 0) return SFB_ERR_ARGUMENT;
    for (int32_t i = 0; i < count; ++i)
        if (faceBox(set[i], image).area() <= 0) return SFB_ERR_ARGUMENT;
    try {
        const cv::Mat luma = lumaOf(image);
        for (int32_t i = 0; i < count; ++i)
            if (set[i].pointCount != lmvfaces::kLandmarks) placeLandmarks(luma, &set[i]);
    } catch (const cv::Exception&) {
        return SFB_ERR_ARGUMENT;
    } catch (const std::bad_alloc&) {
        return SFB_ERR_MEMORY;
    }
    return SFB_OK;
}

void putLevel(_SFB_ENGINE_CFG* cfg, int offset, int32_t value) {
    std::memcpy(cfg->bytes + offset, &value, sizeof(value));
}

int32_t getLevel(const _SFB_ENGINE_CFG* cfg, int offset) {
    int32_t v;
    std::memcpy(&v, cfg->bytes + offset, sizeof(v));
    return std::min(std::max(v, 0), 255);
}

// The share of a face's skin brighter than halfway from the skin's median to white: the shine.
// The skin is the landmarks' outline without eyes, brows and mouth, or the whole box without
// landmarks.
double brightSkinShare(const cv::Mat& luma, const cv::Rect& box,
                       const std::vector<cv::Point2f>& landmarks) {
    cv::Mat skin(box.size(), CV_8UC1, cv::Scalar(255));
    if (landmarks.size() == size_t(lmvfaces::kLandmarks)) {
        const cv::Point2f origin(float(box.x), float(box.y));
        auto hull = [&](int first, int last) {
            std::vector<cv::Point> points, outline;
            for (int k = first; k <= last; ++k) points.emplace_back(landmarks[size_t(k)] - origin);
            cv::convexHull(points, outline);
            return outline;
        };
        skin.setTo(0);
        cv::fillConvexPoly(skin, hull(0, 26), cv::Scalar(255));
        cv::Mat parts = cv::Mat::zeros(box.size(), CV_8UC1);
        for (const auto& range :
             {std::make_pair(17, 21), std::make_pair(22, 26), std::make_pair(36, 41),
              std::make_pair(42, 47), std::make_pair(48, 59)})
            cv::fillConvexPoly(parts, hull(range.first, range.second), cv::Scalar(255));
        const int side = std::max(3, box.width / 20 | 1);
        cv::dilate(parts, parts,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(side, side)));
        skin.setTo(0, parts);
    }
    const cv::Mat face = luma(box);
    int histogram[256] = {};
    int n = 0;
    for (int y = 0; y < face.rows; ++y)
        for (int x = 0; x < face.cols; ++x)
            if (skin.at<uint8_t>(y, x)) ++histogram[face.at<uint8_t>(y, x)], ++n;
    if (n == 0) return 0.0;
    int median = 0;
    for (int seen = 0; median < 255 && (seen += histogram[median]) < n / 2;) ++median;
    // The planes hold video-range luma: white is 235.
    int bright = 0;
    for (int v = median + std::max(1, (235 - median + 1) / 2); v < 256; ++v) bright += histogram[v];
    return double(bright) / n;
}

// Suggested levels per face: smoothing from the texture, eye brightening from the darkness of
// the eye band, shine over a moderate base from the share of bright skin; fixed moderate values
// otherwise.
int32_t results(SFB_ENGINE* engine, GT_IMAGE* image, SFB_FACE* set, int32_t count,
                _SFB_ENGINE_CFG* out) {
    if (!engine || !validImage(image) || !set || count <= 0 || !out) return SFB_ERR_ARGUMENT;
    try {
        const cv::Mat luma = lumaOf(image);
        for (int32_t i = 0; i < count; ++i) {
            _SFB_ENGINE_CFG* cfg = out + i;
            std::memset(cfg, 0, sizeof(*cfg));
            const cv::Rect box = faceBox(set[i], image);
            if (box.area() <= 0) return SFB_ERR_ARGUMENT;
            const cv::Mat face = luma(box);
            cv::Mat lap;
            cv::Laplacian(face, lap, CV_16S);
            cv::Scalar mean, sd;
            cv::meanStdDev(lap, mean, sd);
            putLevel(cfg, SFB_CFG_SMOOTH_LEVEL,
                     std::min(200, std::max(40, static_cast<int>(sd[0] * 6.0))));
            const cv::Rect band =
                cv::Rect(box.x, box.y + box.height / 4, box.width, std::max(1, box.height / 4)) &
                cv::Rect(0, 0, luma.cols, luma.rows);
            const double eyeMean = band.area() > 0 ? cv::mean(luma(band))[0] : 128.0;
            putLevel(cfg, SFB_CFG_EYE_ENHANCE_LEVEL,
                     std::min(200, std::max(40, static_cast<int>(200.0 - eyeMean))));
            const double shine = brightSkinShare(luma, box, landmarksOf(set[i]));
            putLevel(cfg, SFB_CFG_DEFLASH_LEVEL,
                     std::min(200, 96 + static_cast<int>(shine * 1000.0)));
            putLevel(cfg, SFB_CFG_TEETH_LEVEL, 96);
            putLevel(cfg, SFB_CFG_SKIN_TONING_LEVEL, 96);
            putLevel(cfg, SFB_CFG_EYE_ENLARGE_LEVEL, 64);
            putLevel(cfg, SFB_CFG_FACE_SLIM_LEVEL, 64);
            putLevel(cfg, SFB_CFG_EYE_CIRCLES_LEVEL, 96);
            putLevel(cfg, SFB_CFG_BLEMISH_LEVEL, 128);
        }
        return SFB_OK;
    } catch (const cv::Exception&) {
        return SFB_ERR_ARGUMENT;
    } catch (const std::bad_alloc&) {
        return SFB_ERR_MEMORY;
    }
}

// Skin weight 0..1 of a pixel from its chroma (the usual Cb/Cr skin box, softened at its edge).
float skinWeight(int u, int v) {
    const float du = std::max(0.0f, std::max(77.0f - u, u - 127.0f));
    const float dv = std::max(0.0f, std::max(133.0f - v, v - 173.0f));
    return std::max(0.0f, 1.0f - (du + dv) / 12.0f);
}

// Luma smoothing inside the face's ellipse, weighted by skin chroma.
void smoothFace(const GT_IMAGE* image, const SFB_FACE& f, float strength) {
    const cv::Rect area =
        cv::Rect(f.x - f.width / 10, f.y - f.height / 10, f.width * 6 / 5, f.height * 6 / 5) &
        cv::Rect(0, 0, image->width, image->height);
    if (area.width < 4 || area.height < 4 || strength <= 0) return;
    cv::Mat luma = lumaOf(image)(area);
    cv::Mat smooth;
    const double sigma = std::max(1.0, f.width / 80.0);
    cv::bilateralFilter(luma.clone(), smooth, -1, 24.0, sigma * 1.5);
    const float cx = f.x + f.width * 0.5f - area.x, cy = f.y + f.height * 0.5f - area.y;
    const float rx = f.width * 0.55f, ry = f.height * 0.65f;
    const float amount = 0.7f * strength;
    for (int y = 0; y < area.height; ++y) {
        uint8_t* row = luma.ptr<uint8_t>(y);
        const uint8_t* s = smooth.ptr<uint8_t>(y);
        const int iy = area.y + y;
        const uint8_t* urow =
            image->planes[1].data + static_cast<size_t>(iy / 2) * image->planes[1].pitch;
        const uint8_t* vrow =
            image->planes[2].data + static_cast<size_t>(iy / 2) * image->planes[2].pitch;
        for (int x = 0; x < area.width; ++x) {
            const float ex = (x - cx) / rx, ey = (y - cy) / ry;
            const float d = ex * ex + ey * ey;
            if (d >= 1.0f) continue;
            const int ix = area.x + x;
            const float w = amount * (1.0f - d) * skinWeight(urow[ix / 2], vrow[ix / 2]);
            const float v = row[x] + w * (s[x] - row[x]);
            row[x] = static_cast<uint8_t>(std::lround(std::min(255.0f, std::max(0.0f, v))));
        }
    }
}

// Lifts the luma in a disc around each present eye centre.
void brightenEyes(const GT_IMAGE* image, const SFB_FACE& f, float strength) {
    if (strength <= 0) return;
    const int eyes[2][2] = {{f.eye1x, f.eye1y}, {f.eye2x, f.eye2y}};
    const float radius = std::max(3.0f, f.width * 0.09f);
    cv::Mat luma = lumaOf(image);
    for (const auto& eye : eyes) {
        if (eye[0] == 0 && eye[1] == 0) continue;
        const int r = static_cast<int>(std::ceil(radius));
        for (int y = std::max(0, eye[1] - r); y <= std::min(image->height - 1, eye[1] + r); ++y) {
            uint8_t* row = luma.ptr<uint8_t>(y);
            for (int x = std::max(0, eye[0] - r); x <= std::min(image->width - 1, eye[0] + r);
                 ++x) {
                const float d = std::hypot(float(x - eye[0]), float(y - eye[1])) / radius;
                if (d >= 1.0f) continue;
                const float lift = 0.15f * strength * (1.0f - d * d) * (255 - row[x]);
                row[x] = static_cast<uint8_t>(std::min(255L, std::lround(row[x] + lift)));
            }
        }
    }
}

// 256 times a change of levels, rounded to levels.
int rounded(int change) {
    return change >= 0 ? (change + 128) / 256 : -((-change + 128) / 256);
}

// The face's region (its landmarks' box grown by 60 %), or the whole picture when a correction
// reaches the skin beyond the face, as 8-bit R, G, B, corrected, and the pixels it changed
// written back into the planes as changes: the luma of each by its own change, and the chroma of
// each 2 x 2 block that holds one by the mean change of its four pixels, so that colour follows
// the correction to its soft edge and what the correction left alone keeps its values.
void correctFaceInPlanes(GT_IMAGE* image, std::vector<cv::Point2f> landmarks,
                         const _SFB_ENGINE_CFG& settings) {
    const cv::Rect box = cv::boundingRect(landmarks);
    const int gx = box.width * 6 / 10, gy = box.height * 6 / 10;
    const cv::Rect whole(0, 0, image->width, image->height);
    const cv::Rect around =
        cv::Rect(box.x - gx, box.y - gy, box.width + 2 * gx, box.height + 2 * gy) & whole;
    if (around.width < 8 || around.height < 8) return;
    const cv::Rect area = sfbkit::reachesBeyondFace(settings) ? whole : around;
    cv::Mat rgb(area.size(), CV_8UC3);
    const GT_PLANE& Y = image->planes[0];
    const GT_PLANE& U = image->planes[1];
    const GT_PLANE& V = image->planes[2];
    for (int y = 0; y < area.height; ++y) {
        const int iy = area.y + y;
        uint8_t* out = rgb.ptr<uint8_t>(y);
        for (int x = 0; x < area.width; ++x) {
            const int ix = area.x + x;
            const int l = Y.data[size_t(iy) * Y.pitch + ix] - 16;
            const int u = U.data[size_t(iy / 2) * U.pitch + ix / 2] - 128;
            const int v = V.data[size_t(iy / 2) * V.pitch + ix / 2] - 128;
            out[3 * x] = cv::saturate_cast<uint8_t>((298 * l + 409 * v + 128) >> 8);
            out[3 * x + 1] = cv::saturate_cast<uint8_t>((298 * l - 100 * u - 208 * v + 128) >> 8);
            out[3 * x + 2] = cv::saturate_cast<uint8_t>((298 * l + 516 * u + 128) >> 8);
        }
    }
    const cv::Mat before = rgb.clone();
    for (cv::Point2f& p : landmarks) p -= cv::Point2f(float(area.x), float(area.y));
    sfbkit::correctFace(rgb, around - area.tl(), landmarks, settings);
    // Blocks of the chroma planes that hold a changed pixel.
    const int bx0 = area.x / 2, by0 = area.y / 2;
    const int bw = (area.x + area.width + 1) / 2 - bx0, bh = (area.y + area.height + 1) / 2 - by0;
    std::vector<uint8_t> touched(size_t(bw) * size_t(bh), 0);
    for (int y = 0; y < area.height; ++y) {
        const int iy = area.y + y;
        const uint8_t* p = rgb.ptr<uint8_t>(y);
        const uint8_t* q = before.ptr<uint8_t>(y);
        for (int x = 0; x < area.width; ++x, p += 3, q += 3) {
            if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
            const int ix = area.x + x;
            const int change = (66 * (p[0] - q[0]) + 129 * (p[1] - q[1]) + 25 * (p[2] - q[2]));
            uint8_t& l = Y.data[size_t(iy) * Y.pitch + ix];
            l = static_cast<uint8_t>(std::min(255, std::max(0, l + rounded(change))));
            touched[size_t(iy / 2 - by0) * size_t(bw) + size_t(ix / 2 - bx0)] = 1;
        }
    }
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            if (!touched[size_t(by) * size_t(bw) + size_t(bx)]) continue;
            const int cx = bx0 + bx, cy = by0 + by;
            uint8_t& u = U.data[size_t(cy) * U.pitch + cx];
            uint8_t& v = V.data[size_t(cy) * V.pitch + cx];
            int su = 0, sv = 0, n = 0;
            for (int iy = 2 * cy; iy < std::min(2 * cy + 2, image->height); ++iy)
                for (int ix = 2 * cx; ix < std::min(2 * cx + 2, image->width); ++ix, ++n) {
                    if (!area.contains(cv::Point(ix, iy))) continue;  // beyond the area: no change
                    const size_t at =
                        size_t(iy - area.y) * before.step[0] + 3 * size_t(ix - area.x);
                    const uint8_t* p = rgb.data + at;
                    const uint8_t* q = before.data + at;
                    const int r = p[0] - q[0], g = p[1] - q[1], b = p[2] - q[2];
                    su += 112 * b - 38 * r - 74 * g;
                    sv += 112 * r - 94 * g - 18 * b;
                }
            // The mean change, rounded (each term is 256 times a change of chroma).
            auto changed = [n](uint8_t value, int sum) {
                const int d = 256 * n;
                const int mean = sum >= 0 ? (sum + d / 2) / d : -((-sum + d / 2) / d);
                return static_cast<uint8_t>(std::min(255, std::max(0, value + mean)));
            };
            u = changed(u, su);
            v = changed(v, sv);
        }
}

int32_t process(SFB_ENGINE* engine, GT_IMAGE* image, SFB_FACE* face, int32_t count,
                _SFB_ENGINE_CFG* settings) {
    if (!engine || !validImage(image) || !settings || count < 0 || (count > 0 && !face))
        return SFB_ERR_ARGUMENT;
    try {
        for (int32_t i = 0; i < count; ++i) {
            const std::vector<cv::Point2f> landmarks = landmarksOf(face[i]);
            if (landmarks.empty()) {
                // A face without landmarks (no predictor): mild smoothing and eye lift only.
                smoothFace(image, face[i], getLevel(settings, SFB_CFG_SMOOTH_LEVEL) / 255.0f);
                brightenEyes(image, face[i],
                             getLevel(settings, SFB_CFG_EYE_ENHANCE_LEVEL) / 255.0f);
                continue;
            }
            correctFaceInPlanes(image, landmarks, *settings);
        }
        return SFB_OK;
    } catch (const cv::Exception&) {
        return SFB_ERR_ARGUMENT;
    } catch (const std::bad_alloc&) {
        return SFB_ERR_MEMORY;
    }
}

int32_t makeFaceSet(SFB_ENGINE* engine, const SFB_FACE* faces, int32_t count, SFB_FACE** set,
                    int32_t* setCount) {
    if (!engine || !set || !setCount || count <= 0 || !faces) return SFB_ERR_ARGUMENT;
    *set = copySet(faces, count);
    if (!*set) {
        *setCount = 0;
        return SFB_ERR_MEMORY;
    }
    *setCount = count;
    return SFB_OK;
}

const SFB_ENGINE_OPS kOps = {destroyEngine, freeFaceSet, detect, nullptr,    analyze,
                             results,       process,     {},     makeFaceSet};

}  // namespace

extern "C" SFB_EXPORT int32_t SfbEngineCreate(SFB_ENGINE** engine) {
    if (!engine) return SFB_ERR_ARGUMENT;
    auto* e = new (std::nothrow) Engine();
    if (!e) return SFB_ERR_MEMORY;
    e->ops = &kOps;
    *engine = e;
    return SFB_OK;
}

extern "C" SFB_EXPORT void SfbReadModels(void) {
    lmvfaces::readModels();
}

extern "C" SFB_EXPORT void SfbReleaseModels(void) {
    lmvfaces::releaseModels();
}
