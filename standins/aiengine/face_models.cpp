// Face models of our AI engine library: face detection, the face mesh and its blend shapes,
// and skin segmentation. Faces and landmarks come from dlib (face_landmarks.h), the mesh is
// fitted to the landmarks (face_mesh_fit.h); OpenCV's cascades stand in when the landmark
// model is missing.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "face_landmarks.h"
#include "face_mesh_fit.h"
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

// The folders a model looks for the cascade files in: its own first.
bool cascadeDirs(const Descriptor& d, std::vector<std::string>* dirs) {
    std::string own;
    if (!d.pathInside("cascades", &own)) return false;
    if (!own.empty()) dirs->push_back(own);
    for (const char* dir : kCascadeDirs) dirs->push_back(dir);
    return true;
}

// Reads the classifier from the first folder's file that holds one. Every model reads it from
// the process's one parse of that file; a file in a format the parsed reading does not take is
// loaded as OpenCV loads it.
bool loadCascade(cv::CascadeClassifier* c, const std::vector<std::string>& dirs, const char* name) {
    for (const std::string& dir : dirs) {
        const std::string path = dir + "/" + name;
        const std::shared_ptr<const cv::FileStorage> parsed = lmvfaces::parsedCascadeFile(path);
        if (!parsed) continue;
        try {
            if (c->read(parsed->getFirstTopLevelNode()) || c->load(path)) return true;
        } catch (const cv::Exception&) {
        }
    }
    return false;
}

std::shared_ptr<Cascades> loadCascades(const std::vector<std::string>& dirs) {
    auto c = std::make_shared<Cascades>();
    if (!loadCascade(&c->face, dirs, "haarcascade_frontalface_alt2.xml")) return nullptr;
    loadCascade(&c->eyes, dirs, "haarcascade_eye.xml");
    return c;
}

// A model's cascades, read on the first search that needs them (where the landmark model is
// missing or its file did not read): making a model reads no file.
class CascadeSource {
public:
    explicit CascadeSource(std::vector<std::string> dirs) : m_dirs(std::move(dirs)) {}
    Cascades* get() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_tried) {
            m_cascades = loadCascades(m_dirs);
            m_tried = true;
        }
        return m_cascades.get();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_dirs;
    std::shared_ptr<Cascades> m_cascades;
    bool m_tried = false;
};

struct Face {
    cv::Rect box;
    int neighbours = 0;
    bool eyes = false;
    cv::Point2f leftEye, rightEye;  // image-left and image-right eye centres
    int32_t score = 0;
    std::vector<cv::Point2f> landmarks;  // 68, or none from the cascade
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
    CascadeModel(const LMVAIInfo& info, std::unique_ptr<CascadeSource> c)
        : ImageModel(info), m_cascades(std::move(c)) {}

protected:
    // Null when no cascade file reads.
    Cascades* cascades() { return m_cascades->get(); }

private:
    std::unique_ptr<CascadeSource> m_cascades;
};

// Score 0..99 from the detector's neighbour count and whether both eyes were seen.
int32_t scoreOf(const Face& f) {
    return std::min(99, 30 + 5 * f.neighbours + (f.eyes ? 15 : 0));
}

// Key points of a face record: both eyes, nose tip, mouth, and the ears (the picture's left
// one first).
void keyPointsOf(const Face& f, cv::Point2f pts[6]) {
    const cv::Point2f mid = (f.leftEye + f.rightEye) * 0.5f;
    const cv::Point2f d = f.rightEye - f.leftEye;
    const cv::Point2f down(-d.y, d.x);  // perpendicular, towards the chin
    pts[0] = f.leftEye;
    pts[1] = f.rightEye;
    pts[2] = mid + down * 0.55f;
    pts[3] = mid + down * 1.0f;
    pts[4] = mid - d * 1.2f + down * 0.25f;
    pts[5] = mid + d * 1.2f + down * 0.25f;
}

// Faces with dlib's detector and landmarks: score 62 at the detector's threshold, 16 more per
// unit of its confidence.
std::vector<Face> landmarkFaces(const cv::Mat& rgb) {
    std::vector<Face> faces;
    for (const lmvfaces::Face& found : lmvfaces::detectFaces(rgb)) {
        Face f;
        f.box = found.box;
        f.eyes = true;
        f.leftEye = lmvfaces::leftEyeCentre(found.points);
        f.rightEye = lmvfaces::rightEyeCentre(found.points);
        f.score = std::max(0, std::min(99, int(62 + 16 * found.confidence)));
        f.landmarks = found.points;
        faces.push_back(f);
    }
    return faces;
}

class FaceDetector : public CascadeModel {
public:
    using CascadeModel::CascadeModel;

    void analyse(const cv::Mat& rgb, void* const* out, LMVAIResult* result) override {
        std::vector<Face> faces;
        if (lmvfaces::haveLandmarkModel()) {
            faces = landmarkFaces(rgb);
        } else if (Cascades* c = cascades()) {
            faces = findFaces(*c, rgb, 3);
            for (Face& f : faces) f.score = scoreOf(f);
        }
        const size_t n = std::min<size_t>(faces.size(), 813);
        if (out[1]) {
            auto* w = static_cast<int32_t*>(out[1]);
            w[0] = static_cast<int32_t>(n);
            for (size_t i = 0; i < n; ++i) {
                const Face& f = faces[i];
                int32_t* r = w + 1 + 17 * i;
                cv::Point2f pts[6];
                keyPointsOf(f, pts);
                if (f.landmarks.size() == 68) {
                    pts[2] = f.landmarks[30];
                    pts[3] =
                        (f.landmarks[48] + f.landmarks[54] + f.landmarks[51] + f.landmarks[57]) *
                        0.25f;
                    pts[4] = f.landmarks[0];
                    pts[5] = f.landmarks[16];
                }
                r[0] = f.score;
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

// Landmarks that the face-shape model receives, in its order.
const int kBlendInputs[146] = {
    0,   1,   4,   5,   6,   7,   8,   10,  13,  14,  17,  21,  33,  37,  39,  40,  46,  52,  53,
    54,  55,  58,  61,  63,  65,  66,  67,  70,  78,  80,  81,  82,  84,  87,  88,  91,  93,  95,
    103, 105, 107, 109, 127, 132, 133, 136, 144, 145, 146, 148, 149, 150, 152, 153, 154, 155, 157,
    158, 159, 160, 161, 162, 163, 168, 172, 173, 176, 178, 181, 185, 191, 195, 197, 234, 246, 249,
    251, 263, 267, 269, 270, 276, 282, 283, 284, 285, 288, 291, 293, 295, 296, 297, 300, 308, 310,
    311, 312, 314, 317, 318, 321, 323, 324, 332, 334, 336, 338, 356, 361, 362, 365, 373, 374, 375,
    377, 378, 379, 380, 381, 382, 384, 385, 386, 387, 388, 389, 390, 397, 398, 400, 402, 405, 409,
    415, 454, 466, 468, 469, 470, 471, 472, 473, 474, 475, 476, 477};

class FaceMesh : public CascadeModel {
public:
    using CascadeModel::CascadeModel;

    void analyse(const cv::Mat& rgb, void* const* out, LMVAIResult* result) override {
        if (!out[1]) return;
        // The crop is the detection grown twice about its centre: the face is the central half
        // unless the detector finds it nearer another place.
        const int width = rgb.cols, height = rgb.rows;
        const cv::Rect central(width / 4, height / 4, width / 2, height / 2);
        std::vector<cv::Point3f> mesh;
        if (lmvfaces::haveLandmarkModel()) {
            std::vector<cv::Point2f> landmarks;
            double best = -1;
            for (const lmvfaces::Face& f :
                 lmvfaces::detectFaces(rgb, std::max(16, std::min(width, height) / 4))) {
                const cv::Point2f c(f.box.x + f.box.width * 0.5f, f.box.y + f.box.height * 0.5f);
                const double score =
                    f.box.area() / (1.0 + std::hypot(c.x - width * 0.5, c.y - height * 0.5));
                if (score > best) {
                    best = score;
                    landmarks = f.points;
                }
            }
            if (landmarks.empty()) lmvfaces::landmarksInBox(rgb, central, &landmarks);
            if (landmarks.size() == 68) mesh = lmvfaces::fitMesh(landmarks);
        }
        if (mesh.empty()) {
            Face face;
            face.box = central;
            face.leftEye = cv::Point2f(face.box.x + 0.3f * face.box.width,
                                       face.box.y + 0.4f * face.box.height);
            face.rightEye = cv::Point2f(face.box.x + 0.7f * face.box.width,
                                        face.box.y + 0.4f * face.box.height);
            if (Cascades* c = cascades()) {
                double best = -1;
                for (const Face& f : findFaces(*c, rgb, 2)) {
                    const cv::Point2f c(f.box.x + f.box.width * 0.5f,
                                        f.box.y + f.box.height * 0.5f);
                    const double d = std::hypot(c.x - width * 0.5, c.y - height * 0.5);
                    const double score = f.box.area() / (1.0 + d);
                    if (score > best) {
                        best = score;
                        face = f;
                    }
                }
            }
            mesh = lmvfaces::meshFromEyes(face.leftEye, face.rightEye);
        }
        auto* points = static_cast<float*>(out[1]);
        for (int i = 0; i < 478; ++i) {
            points[3 * i] = mesh[size_t(i)].x;
            points[3 * i + 1] = mesh[size_t(i)].y;
            points[3 * i + 2] = mesh[size_t(i)].z;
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
            return clamp01((0.2 - open) / 0.15);  // open eyes measure 0.2 and more
        };
        float* v = static_cast<float*>(out2);
        std::fill(v, v + 52, 0.0f);
        v[9] = blink(386, 374, 263, 362);  // left eye
        v[10] = blink(159, 145, 33, 133);  // right eye
        const cv::Point2f c0 = at(61), c1 = at(291);
        const double mouthWidth = std::max(1e-6f, dist(c0, c1));
        const double middle = 0.5 * (at(13).y + at(14).y);
        v[25] = clamp01(dist(at(13), at(14)) / mouthWidth * 2.0);  // jaw open
        // Smile: a corner raised above the lips' middle by more than a resting mouth's 8 % of
        // its width.
        v[44] = clamp01(((middle - c1.y) / mouthWidth - 0.08) * 6.0);  // smile, left corner
        v[45] = clamp01(((middle - c0.y) / mouthWidth - 0.08) * 6.0);  // smile, right corner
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
        lmvfaces::skinLabels(rgb, static_cast<uint8_t*>(out[1]));
        result->valid = 1;
    }
};

}  // namespace

// The cascades are the fallback: where the landmark model is missing, a model is refused when
// no folder holds the face cascade's file.
std::unique_ptr<CascadeSource> cascadeSourceFor(const Descriptor& d) {
    std::vector<std::string> dirs;
    if (!cascadeDirs(d, &dirs)) return nullptr;
    if (!lmvfaces::landmarkModelPresent() &&
        std::none_of(dirs.begin(), dirs.end(), [](const std::string& dir) {
            return access((dir + "/haarcascade_frontalface_alt2.xml").c_str(), R_OK) == 0;
        }))
        return nullptr;
    return std::make_unique<CascadeSource>(std::move(dirs));
}

ILMVAIEngine* makeFaceDetector(const Descriptor& d, bool front) {
    std::unique_ptr<CascadeSource> c = cascadeSourceFor(d);
    if (!c) return nullptr;
    return new FaceDetector(infoFrom(d, {5, front ? 256 : 512, 1, 1, 1, -2}), std::move(c));
}

ILMVAIEngine* makeFaceMesh(const Descriptor& d) {
    std::unique_ptr<CascadeSource> c = cascadeSourceFor(d);
    if (!c) return nullptr;
    return new FaceMesh(infoFrom(d, {5, 192, 1, 1, 1, 478}), std::move(c));
}

ILMVAIEngine* makeFaceShape(const Descriptor& d) {
    return new FaceShape(infoFrom(d, {5, 146, 0, 0, 1, 52}));
}

ILMVAIEngine* makeSkinSegmentation(const Descriptor& d) {
    return new SkinSegmentation(infoFrom(d, {7, 256, 1, 1, 1, 0}));
}

}  // namespace lmvai
