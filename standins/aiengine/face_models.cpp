// Face models of our AI engine library: face detection, the face mesh and its blend shapes,
// and skin segmentation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <tuple>

#include "model_support.h"
#include "models.h"

namespace lmvai {

namespace {

// ---------------------------------------------------------------- faces

const char* const kCascadeDirs[] = {
    "/usr/share/opencv4/haarcascades", "/usr/share/opencv/haarcascades",
    "/usr/local/share/opencv4/haarcascades", "/usr/local/share/opencv/haarcascades"};

struct Cascades {
    cv::CascadeClassifier face;
    cv::CascadeClassifier eyes;
    std::mutex mutex;  // detectMultiScale is not promised to be reentrant
};

bool loadCascade(cv::CascadeClassifier* c, const Descriptor& d, const char* name) {
    std::vector<std::string> dirs;
    std::string own;
    if (!d.pathInside("cascades", &own)) return false;
    if (!own.empty()) dirs.push_back(own);
    for (const char* dir : kCascadeDirs) dirs.push_back(dir);
    for (const std::string& dir : dirs) {
        try {
            if (c->load(dir + "/" + name)) return true;
        } catch (const cv::Exception&) {
        }
    }
    return false;
}

std::shared_ptr<Cascades> loadCascades(const Descriptor& d) {
    auto c = std::make_shared<Cascades>();
    if (!loadCascade(&c->face, d, "haarcascade_frontalface_alt2.xml")) return nullptr;
    loadCascade(&c->eyes, d, "haarcascade_eye.xml");
    return c;
}

struct Face {
    cv::Rect box;
    int neighbours = 0;
    bool eyes = false;
    cv::Point2f leftEye, rightEye;  // image-left and image-right eye centres
};

std::vector<Face> findFaces(Cascades& c, const cv::Mat& rgb, int minNeighbours) {
    std::vector<Face> faces;
    cv::Mat grey;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    cv::equalizeHist(grey, grey);
    std::vector<cv::Rect> boxes;
    std::vector<int> neighbours;
    const int minSide = std::max(20, std::min(grey.cols, grey.rows) / 16);
    std::lock_guard<std::mutex> lock(c.mutex);
    c.face.detectMultiScale(grey, boxes, neighbours, 1.1, minNeighbours, 0,
                            cv::Size(minSide, minSide));
    // In reading order: the detector's own order follows its threads.
    std::vector<size_t> order(boxes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const cv::Rect &p = boxes[a], &q = boxes[b];
        return std::make_tuple(p.y, p.x, p.height, p.width, neighbours[a]) <
               std::make_tuple(q.y, q.x, q.height, q.width, neighbours[b]);
    });
    for (size_t i : order) {
        Face f;
        f.box = boxes[i];
        f.neighbours = neighbours[i];
        // Nominal eye positions, replaced by detected eyes when two are found.
        f.leftEye = cv::Point2f(f.box.x + 0.3f * f.box.width, f.box.y + 0.4f * f.box.height);
        f.rightEye = cv::Point2f(f.box.x + 0.7f * f.box.width, f.box.y + 0.4f * f.box.height);
        if (!c.eyes.empty()) {
            const cv::Rect upper(f.box.x, f.box.y, f.box.width, f.box.height * 6 / 10);
            std::vector<cv::Rect> eyes;
            const int minEye = std::max(5, f.box.width / 10);
            c.eyes.detectMultiScale(grey(upper), eyes, 1.1, 3, 0, cv::Size(minEye, minEye));
            std::sort(eyes.begin(), eyes.end(), [](const cv::Rect& a, const cv::Rect& b) {
                return std::make_tuple(a.area(), -a.y, -a.x, -a.width) >
                       std::make_tuple(b.area(), -b.y, -b.x, -b.width);
            });
            if (eyes.size() >= 2) {
                cv::Point2f a(upper.x + eyes[0].x + eyes[0].width * 0.5f,
                              upper.y + eyes[0].y + eyes[0].height * 0.5f);
                cv::Point2f b(upper.x + eyes[1].x + eyes[1].width * 0.5f,
                              upper.y + eyes[1].y + eyes[1].height * 0.5f);
                if (a.x > b.x) std::swap(a, b);
                if (b.x - a.x > 0.2f * f.box.width) {
                    f.leftEye = a;
                    f.rightEye = b;
                    f.eyes = true;
                }
            }
        }
        faces.push_back(f);
    }
    return faces;
}

// A model that finds faces with the cascades.
class CascadeModel : public ImageModel {
public:
    CascadeModel(const LMVAIInfo& info, std::shared_ptr<Cascades> c)
        : ImageModel(info), m_cascades(std::move(c)) {}

protected:
    std::shared_ptr<Cascades> m_cascades;
};

// Score 0..99 from the detector's neighbour count and whether both eyes were seen.
int32_t scoreOf(const Face& f) {
    return std::min(99, 30 + 5 * f.neighbours + (f.eyes ? 15 : 0));
}

class FaceDetector : public CascadeModel {
public:
    using CascadeModel::CascadeModel;

    void analyse(const cv::Mat& rgb, void* const* out, LMVAIResult* result) override {
        std::vector<Face> faces = findFaces(*m_cascades, rgb, 3);
        const size_t n = std::min<size_t>(faces.size(), 813);
        if (out[1]) {
            auto* w = static_cast<int32_t*>(out[1]);
            w[0] = static_cast<int32_t>(n);
            for (size_t i = 0; i < n; ++i) {
                const Face& f = faces[i];
                int32_t* r = w + 1 + 17 * i;
                const cv::Point2f mid = (f.leftEye + f.rightEye) * 0.5f;
                const cv::Point2f d = f.rightEye - f.leftEye;
                const cv::Point2f down(-d.y, d.x);  // perpendicular, towards the chin
                const cv::Point2f pts[6] = {f.leftEye,
                                            f.rightEye,
                                            mid + down * 0.55f,
                                            mid + down * 1.0f,
                                            mid - d * 1.2f + down * 0.25f,
                                            mid + d * 1.2f + down * 0.25f};
                r[0] = scoreOf(f);
                r[1] = f.box.x;
                r[2] = f.box.y;
                r[3] = f.box.width;
                r[4] = f.box.height;
                for (int k = 0; k < 6; ++k) {
                    r[5 + 2 * k] = static_cast<int32_t>(std::lround(pts[k].x));
                    r[6 + 2 * k] = static_cast<int32_t>(std::lround(pts[k].y));
                }
            }
        }
        result->value1 = static_cast<int32_t>(n);
        result->valid = n > 0;
    }
};

// Landmark groups of the mesh layout.
const int kOval[36] = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                       397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                       172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};
const int kRightEye[16] = {33,  7,   163, 144, 145, 153, 154, 155,
                           133, 173, 157, 158, 159, 160, 161, 246};
const int kLeftEye[16] = {362, 382, 381, 380, 374, 373, 390, 249,
                          263, 466, 388, 387, 386, 385, 384, 398};
const int kMouth[20] = {61,  146, 91, 181, 84, 17, 314, 405, 321, 375,
                        291, 185, 40, 39,  37, 0,  267, 269, 270, 409};
const int kBlendInputs[146] = {
    0,   1,   4,   5,   6,   7,   8,   10,  13,  14,  17,  21,  33,  37,  39,  40,  46,  52,  53,
    54,  55,  58,  61,  63,  65,  66,  67,  70,  78,  80,  81,  82,  84,  87,  88,  91,  93,  95,
    103, 105, 107, 109, 127, 132, 133, 136, 144, 145, 146, 148, 149, 150, 152, 153, 154, 155, 157,
    158, 159, 160, 161, 162, 163, 168, 172, 173, 176, 178, 181, 185, 191, 195, 197, 234, 246, 249,
    251, 263, 267, 269, 270, 276, 282, 283, 284, 285, 288, 291, 293, 295, 296, 297, 300, 308, 310,
    311, 312, 314, 317, 318, 321, 323, 324, 332, 334, 336, 338, 356, 361, 362, 365, 373, 374, 375,
    377, 378, 379, 380, 381, 382, 384, 385, 386, 387, 388, 389, 390, 397, 398, 400, 402, 405, 409,
    415, 454, 466, 468, 469, 470, 471, 472, 473, 474, 475, 476, 477};

struct Point3 {
    float x, y, z;
};

// Fixed template of 478 points in face-box units (the cascade's box is the unit square, eyes
// nominally at (0.3, 0.4) and (0.7, 0.4)); z in the same units, negative towards the camera.
std::vector<Point3> buildTemplate() {
    std::vector<Point3> t(478, Point3{-1, -1, 0});
    std::vector<bool> set(478, false);
    auto put = [&](int i, float x, float y, float z) {
        t[i] = {x, y, z};
        set[i] = true;
    };
    const float cx = 0.5f, cy = 0.55f, rx = 0.48f, ry = 0.62f;
    for (int i = 0; i < 36; ++i) {
        const double a = -M_PI / 2 + 2 * M_PI * i / 36;
        put(kOval[i], cx + rx * std::cos(a), cy + ry * std::sin(a), 0.05f);
    }
    auto eye = [&](const int* idx, float ex, float ey) {
        for (int i = 0; i <= 8; ++i) {
            const double a = M_PI - M_PI * i / 8;
            put(idx[i], ex + 0.1f * std::cos(a), ey + 0.04f * std::sin(a), -0.05f);
        }
        for (int i = 9; i < 16; ++i) {
            const double a = -M_PI * (i - 8) / 8;
            put(idx[i], ex + 0.1f * std::cos(a), ey + 0.04f * std::sin(a), -0.05f);
        }
    };
    eye(kRightEye, 0.3f, 0.4f);
    eye(kLeftEye, 0.7f, 0.4f);
    auto iris = [&](int centre, float ex, float ey) {
        put(centre, ex, ey, -0.06f);
        const float dx[4] = {0.035f, 0, -0.035f, 0}, dy[4] = {0, -0.035f, 0, 0.035f};
        for (int k = 0; k < 4; ++k) put(centre + 1 + k, ex + dx[k], ey + dy[k], -0.06f);
    };
    iris(468, 0.3f, 0.4f);
    iris(473, 0.7f, 0.4f);
    for (int i = 0; i <= 10; ++i) {
        const double a = M_PI - M_PI * i / 10;
        put(kMouth[i], 0.5f + 0.15f * std::cos(a), 0.78f + 0.05f * std::sin(a), -0.08f);
    }
    for (int j = 0; j < 9; ++j) {
        const double a = -M_PI + M_PI * (j + 1) / 10;
        put(kMouth[11 + j], 0.5f + 0.15f * std::cos(a), 0.78f + 0.05f * std::sin(a), -0.08f);
    }
    put(78, 0.38f, 0.78f, -0.07f);
    put(308, 0.62f, 0.78f, -0.07f);
    put(13, 0.5f, 0.77f, -0.07f);
    put(14, 0.5f, 0.79f, -0.07f);
    const int bridge[] = {168, 6, 197, 195, 5, 4, 1};
    for (int i = 0; i < 7; ++i) put(bridge[i], 0.5f, 0.4f + 0.037f * i, -0.08f - 0.012f * i);
    put(2, 0.5f, 0.66f, -0.12f);
    put(98, 0.43f, 0.65f, -0.09f);
    put(327, 0.57f, 0.65f, -0.09f);
    const int browR[5] = {70, 63, 105, 66, 107}, browRLow[5] = {46, 53, 52, 65, 55};
    const int browL[5] = {300, 293, 334, 296, 336}, browLLow[5] = {276, 283, 282, 295, 285};
    for (int i = 0; i < 5; ++i) {
        const float y = 0.27f - 0.02f * std::sin(static_cast<float>(M_PI) * i / 4);
        put(browR[i], 0.18f + 0.06f * i, y, -0.04f);
        put(browRLow[i], 0.18f + 0.06f * i, y + 0.03f, -0.04f);
        put(browL[i], 0.82f - 0.06f * i, y, -0.04f);
        put(browLLow[i], 0.82f - 0.06f * i, y + 0.03f, -0.04f);
    }
    // Every other point on a sunflower pattern inside the oval.
    std::vector<int> rest;
    for (int i = 0; i < 478; ++i)
        if (!set[i]) rest.push_back(i);
    for (size_t j = 0; j < rest.size(); ++j) {
        const double r = std::sqrt((j + 0.5) / rest.size()) * 0.9;
        const double a = j * 2.399963229728653;
        t[rest[j]] = {static_cast<float>(cx + rx * r * std::cos(a)),
                      static_cast<float>(cy + ry * r * std::sin(a)),
                      static_cast<float>(-0.1 * (1.0 - r * r))};
    }
    return t;
}

const std::vector<Point3>& meshTemplate() {
    static const std::vector<Point3> t = buildTemplate();
    return t;
}

class FaceMesh : public CascadeModel {
public:
    using CascadeModel::CascadeModel;

    void analyse(const cv::Mat& rgb, void* const* out, LMVAIResult* result) override {
        if (!out[1]) return;
        // The crop is the detection grown twice about its centre: the face is the central half
        // unless the cascade finds it.
        Face face;
        const int width = rgb.cols, height = rgb.rows;
        face.box = cv::Rect(width / 4, height / 4, width / 2, height / 2);
        face.leftEye =
            cv::Point2f(face.box.x + 0.3f * face.box.width, face.box.y + 0.4f * face.box.height);
        face.rightEye =
            cv::Point2f(face.box.x + 0.7f * face.box.width, face.box.y + 0.4f * face.box.height);
        const std::vector<Face> found = findFaces(*m_cascades, rgb, 2);
        double best = -1;
        for (const Face& f : found) {
            const cv::Point2f c(f.box.x + f.box.width * 0.5f, f.box.y + f.box.height * 0.5f);
            const double d = std::hypot(c.x - width * 0.5, c.y - height * 0.5);
            const double score = f.box.area() / (1.0 + d);
            if (score > best) {
                best = score;
                face = f;
            }
        }
        // Similarity transform from template eyes to the eyes found (or the nominal ones).
        const cv::Point2f t0(0.3f, 0.4f), t1(0.7f, 0.4f);
        const cv::Point2f e = face.rightEye - face.leftEye;
        const float scale = std::sqrt(e.x * e.x + e.y * e.y) / (t1.x - t0.x);
        const float ca = e.x / std::max(1e-6f, std::sqrt(e.x * e.x + e.y * e.y));
        const float sa = e.y / std::max(1e-6f, std::sqrt(e.x * e.x + e.y * e.y));
        auto* points = static_cast<float*>(out[1]);
        const std::vector<Point3>& t = meshTemplate();
        for (int i = 0; i < 478; ++i) {
            const float u = (t[i].x - t0.x) * scale, v = (t[i].y - t0.y) * scale;
            points[3 * i] = face.leftEye.x + u * ca - v * sa;
            points[3 * i + 1] = face.leftEye.y + u * sa + v * ca;
            points[3 * i + 2] = t[i].z * scale;
        }
        result->value1 = 478;
        result->valid = 1;
    }
};

class FaceShape : public Model {
public:
    using Model::Model;
    void run(LMVAIResult* result, const void* pixels, int32_t width, int32_t, int32_t, int32_t,
             int32_t, int32_t, void*, void* out2, void*) override {
        *result = LMVAIResult{};
        if (!pixels || width != 146 || !out2) return;
        const auto* xy = static_cast<const float*>(pixels);
        auto at = [&](int landmark) {
            const int* p = std::find(kBlendInputs, kBlendInputs + 146, landmark);
            const int k = static_cast<int>(p - kBlendInputs);
            return cv::Point2f(xy[2 * k], xy[2 * k + 1]);
        };
        auto dist = [](cv::Point2f a, cv::Point2f b) { return std::hypot(a.x - b.x, a.y - b.y); };
        auto clamp01 = [](double v) { return static_cast<float>(std::min(std::max(v, 0.0), 1.0)); };
        auto blink = [&](int top, int bottom, int c0, int c1) {
            const double open = dist(at(top), at(bottom)) / std::max(1e-6f, dist(at(c0), at(c1)));
            return clamp01((0.25 - open) / 0.2);
        };
        float* v = static_cast<float*>(out2);
        std::fill(v, v + 52, 0.0f);
        v[9] = blink(386, 374, 263, 362);  // left eye
        v[10] = blink(159, 145, 33, 133);  // right eye
        const cv::Point2f c0 = at(61), c1 = at(291);
        const double mouthWidth = std::max(1e-6f, dist(c0, c1));
        const double middle = 0.5 * (at(13).y + at(14).y);
        v[25] = clamp01(dist(at(13), at(14)) / mouthWidth * 2.0);    // jaw open
        v[44] = clamp01((middle - c1.y) / mouthWidth * 4.0 - 0.05);  // smile, left corner
        v[45] = clamp01((middle - c0.y) / mouthWidth * 4.0 - 0.05);  // smile, right corner
        result->value1 = 52;
        result->valid = 1;
    }
};

// ---------------------------------------------------------------- skin segmentation

class SkinSegmentation : public ImageModel {
public:
    using ImageModel::ImageModel;
    // Labels: 0 background, 1 hair (dark, unsaturated), 3 skin.
    void analyse(const cv::Mat& rgb, void* const* out, LMVAIResult* result) override {
        if (!out[1]) return;
        auto* labels = static_cast<uint8_t*>(out[1]);
        for (int y = 0; y < rgb.rows; ++y) {
            const uint8_t* p = rgb.ptr<uint8_t>(y);
            for (int x = 0; x < rgb.cols; ++x, p += 3) {
                const int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
                uint8_t label = 0;
                if (isSkinPixel(p))
                    label = 3;
                else if (mx < 60 && mx - mn < 30)
                    label = 1;
                labels[static_cast<size_t>(y) * rgb.cols + x] = label;
            }
        }
        result->valid = 1;
    }
};

}  // namespace

ILMVAIEngine* makeFaceDetector(const Descriptor& d, bool front) {
    auto c = loadCascades(d);
    if (!c) return nullptr;
    return new FaceDetector(infoFrom(d, {5, front ? 256 : 512, 1, 1, 1, -2}), c);
}

ILMVAIEngine* makeFaceMesh(const Descriptor& d) {
    auto c = loadCascades(d);
    if (!c) return nullptr;
    return new FaceMesh(infoFrom(d, {5, 192, 1, 1, 1, 478}), c);
}

ILMVAIEngine* makeFaceShape(const Descriptor& d) {
    return new FaceShape(infoFrom(d, {5, 146, 0, 0, 1, 52}));
}

ILMVAIEngine* makeSkinSegmentation(const Descriptor& d) {
    return new SkinSegmentation(infoFrom(d, {7, 256, 1, 1, 1, 0}));
}

}  // namespace lmvai
