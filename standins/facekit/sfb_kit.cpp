// Our face-beautification kit: cascade face detection on the luma plane, a small per-face
// analysis, and mild skin smoothing and eye brightening inside the face boxes.
#include "sfb_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <string>
#include <tuple>
#include <vector>

namespace {

const char* const kCascadeDirs[] = {
    "/usr/share/opencv4/haarcascades", "/usr/share/opencv/haarcascades",
    "/usr/local/share/opencv4/haarcascades", "/usr/local/share/opencv/haarcascades"};

// Longest side on which faces are searched; larger pictures are reduced first.
constexpr int kDetectSide = 800;

struct Engine : SFB_ENGINE {
    std::mutex mutex;  // the classifiers are used by one call at a time
    bool cascadesTried = false;
    bool haveFaces = false;
    bool haveEyes = false;
    cv::CascadeClassifier faceCascade;
    cv::CascadeClassifier eyeCascade;
};

bool loadCascade(cv::CascadeClassifier* c, const char* name) {
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("SFB_CASCADE_DIR")) dirs.emplace_back(env);
    for (const char* d : kCascadeDirs) dirs.emplace_back(d);
    for (const std::string& d : dirs) {
        try {
            if (c->load(d + "/" + name)) return true;
        } catch (const cv::Exception&) {
        }
    }
    return false;
}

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

// Two eyes inside the upper part of a face box, image-left first; false when not both found.
bool findEyes(Engine* e, const cv::Mat& luma, const cv::Rect& box, cv::Point* left,
              cv::Point* right) {
    if (!e->haveEyes) return false;
    const cv::Rect upper(box.x, box.y + box.height / 8, box.width, box.height * 9 / 20);
    const cv::Rect area = upper & cv::Rect(0, 0, luma.cols, luma.rows);
    if (area.width < 12 || area.height < 8) return false;
    std::vector<cv::Rect> found;
    e->eyeCascade.detectMultiScale(
        luma(area), found, 1.1, 3, 0,
        cv::Size(std::max(6, box.width / 10), std::max(6, box.width / 10)));
    const cv::Rect* best[2] = {nullptr, nullptr};  // largest in the left and right halves
    const int mid = area.width / 2;
    // The detector's order follows its threads: equal areas are told apart by position, so the
    // same picture always gives the same eyes.
    auto before = [](const cv::Rect& a, const cv::Rect& b) {
        return std::make_tuple(a.area(), -a.x, -a.y, -a.width) >
               std::make_tuple(b.area(), -b.x, -b.y, -b.width);
    };
    for (const cv::Rect& r : found) {
        const int side = (r.x + r.width / 2) < mid ? 0 : 1;
        if (!best[side] || before(r, *best[side])) best[side] = &r;
    }
    if (!best[0] || !best[1]) return false;
    *left = cv::Point(area.x + best[0]->x + best[0]->width / 2,
                      area.y + best[0]->y + best[0]->height / 2);
    *right = cv::Point(area.x + best[1]->x + best[1]->width / 2,
                       area.y + best[1]->y + best[1]->height / 2);
    return true;
}

int32_t detect(SFB_ENGINE* engine, GT_IMAGE* image, SFB_FACE** set, int32_t* count) {
    if (!engine || !validImage(image) || !set || !count) return SFB_ERR_ARGUMENT;
    *set = nullptr;
    *count = 0;
    auto* e = static_cast<Engine*>(engine);
    std::lock_guard<std::mutex> lock(e->mutex);
    if (!e->cascadesTried) {
        e->cascadesTried = true;
        e->haveFaces = loadCascade(&e->faceCascade, "haarcascade_frontalface_alt2.xml");
        e->haveEyes = loadCascade(&e->eyeCascade, "haarcascade_eye.xml");
    }
    if (!e->haveFaces) return SFB_ERR_NO_DETECTOR;
    try {
        const cv::Mat luma = lumaOf(image);
        const int longer = std::max(image->width, image->height);
        const double scale = longer > kDetectSide ? double(kDetectSide) / longer : 1.0;
        cv::Mat small;
        if (scale < 1.0)
            cv::resize(luma, small, cv::Size(), scale, scale, cv::INTER_AREA);
        else
            small = luma;
        cv::Mat equalised;
        cv::equalizeHist(small, equalised);
        const int minSide = std::max(20, std::min(small.cols, small.rows) / 16);
        std::vector<cv::Rect> found;
        e->faceCascade.detectMultiScale(equalised, found, 1.1, 3, 0, cv::Size(minSide, minSide));
        if (found.empty()) return SFB_NO_FACE;
        // In reading order: the detector's own order follows its threads.
        std::sort(found.begin(), found.end(), [](const cv::Rect& a, const cv::Rect& b) {
            return std::make_tuple(a.y, a.x, a.height, a.width) <
                   std::make_tuple(b.y, b.x, b.height, b.width);
        });
        auto* out = static_cast<SFB_FACE*>(std::calloc(found.size(), sizeof(SFB_FACE)));
        if (!out) return SFB_ERR_MEMORY;
        for (size_t i = 0; i < found.size(); ++i) {
            const cv::Rect& r = found[i];
            SFB_FACE& f = out[i];
            f.id = static_cast<int32_t>(i + 1);
            f.x = static_cast<int32_t>(r.x / scale);
            f.y = static_cast<int32_t>(r.y / scale);
            f.width = static_cast<int32_t>(r.width / scale);
            f.height = static_cast<int32_t>(r.height / scale);
            f.pointX = f.x + f.width / 2;  // the mouth, estimated
            f.pointY = f.y + f.height * 39 / 50;
            cv::Point left, right;
            if (findEyes(e, luma, cv::Rect(f.x, f.y, f.width, f.height), &left, &right)) {
                f.eye1x = left.x;
                f.eye1y = left.y;
                f.eye2x = right.x;
                f.eye2y = right.y;
                const double a = std::atan2(double(left.y - right.y), double(right.x - left.x));
                f.word20 = static_cast<int32_t>(-a * 180.0 / M_PI);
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

int32_t analyze(SFB_ENGINE* engine, GT_IMAGE* image, SFB_FACE* set, int32_t count) {
    if (!engine || !validImage(image) || !set || count <= 0) return SFB_ERR_ARGUMENT;
    for (int32_t i = 0; i < count; ++i)
        if (faceBox(set[i], image).area() <= 0) return SFB_ERR_ARGUMENT;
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

// Suggested levels per face: smoothing from the texture, eye brightening from the darkness of
// the eye band, shine from the share of near-white pixels; fixed moderate values otherwise.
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
            const double shine = cv::countNonZero(face > 235) / double(box.area());
            putLevel(cfg, SFB_CFG_DEFLASH_LEVEL, std::min(200, static_cast<int>(shine * 1000.0)));
            putLevel(cfg, SFB_CFG_TEETH_LEVEL, 96);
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

int32_t process(SFB_ENGINE* engine, GT_IMAGE* image, SFB_FACE* face, int32_t count,
                _SFB_ENGINE_CFG* settings) {
    if (!engine || !validImage(image) || !settings || count < 0 || (count > 0 && !face))
        return SFB_ERR_ARGUMENT;
    try {
        for (int32_t i = 0; i < count; ++i) {
            smoothFace(image, face[i], getLevel(settings, SFB_CFG_SMOOTH_LEVEL) / 255.0f);
            brightenEyes(image, face[i], getLevel(settings, SFB_CFG_EYE_ENHANCE_LEVEL) / 255.0f);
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
