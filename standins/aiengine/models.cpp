// The model kinds of our AI engine library. Face detection is OpenCV's cascade classifier;
// every other model is a simple deterministic rule on image statistics (see README.md).
#include "models.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

namespace lmvai {

namespace {

constexpr double kOne = 65025.0;  // fixed-point 1.0 of the dynamic tables and colour gains

// Starts from the built-in record a factory passes in and lets the descriptor override four of its
// fields. A key that is absent keeps the built-in value, because each default is handed to
// intValue as the fallback. The remaining fields cannot be changed from a model file.
LMVAIInfo infoFrom(const Descriptor& d, LMVAIInfo base) {
    base.inputSize = d.intValue("input", base.inputSize);
    base.resize = d.intValue("resize", base.resize);
    base.square = d.intValue("square", base.square);
    base.modelId = d.intValue("id", base.modelId);
    return base;
}

// Weighted brightness of one pixel in 0..1. The weights are tied to byte order, so p must point at
// R, G, B and not B, G, R.
double luma(const uint8_t* p) {
    return (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0;
}

// CIE L* and b* of a mean skin colour (R, G, B in 0..1).
void labOf(double r, double g, double b, double* L, double* bStar) {
    // A float pixel is used because OpenCV then takes channels in 0..1 and returns L* in 0..100
    // and b* unshifted. 8-bit Lab is scaled and offset, which would break the limits on L and
    // bStar used by skintoneType and Scene.
    cv::Mat px(1, 1, CV_32FC3, cv::Scalar(r, g, b));
    cv::Mat lab;
    cv::cvtColor(px, lab, cv::COLOR_RGB2Lab);
    const cv::Vec3f v = lab.at<cv::Vec3f>(0, 0);
    *L = v[0];
    *bStar = v[2];
}

// Without skin pixels all fields stay 0, which would otherwise read as black, so callers check
// share before they trust the colour.
struct SkinStats {
    double share = 0;            // fraction of skin pixels
    double r = 0, g = 0, b = 0;  // mean skin colour, 0..1
    double L = 0, bStar = 0;
};

// Sums the colour over pixels that pass isSkinPixel, then turns the sums into a mean and converts
// that mean to Lab once. Averaging first keeps the cost at one conversion per picture.
SkinStats skinStats(const cv::Mat& rgb) {
    SkinStats s;
    double n = 0;
    for (int y = 0; y < rgb.rows; ++y) {
        const uint8_t* p = rgb.ptr<uint8_t>(y);
        for (int x = 0; x < rgb.cols; ++x, p += 3)
            if (isSkinPixel(p)) {
                s.r += p[0];
                s.g += p[1];
                s.b += p[2];
                ++n;
            }
    }
    // Dividing by n * 255 does two steps at once: the mean over n pixels and the scaling to 0..1.
    // The guard avoids 0 / 0 when no pixel qualified.
    if (n > 0) {
        s.r /= n * 255.0;
        s.g /= n * 255.0;
        s.b /= n * 255.0;
        labOf(s.r, s.g, s.b, &s.L, &s.bStar);
    }
    s.share = n / std::max(1, rgb.rows * rgb.cols);
    return s;
}

// Skin-tone type 0 (lightest) to 11 (darkest) from the hue angle of the mean skin colour.
int skintoneType(const SkinStats& s) {
    // With no skin there is no angle to measure, so a fixed middle type is returned. Scene passes
    // this value on as value3 even for pictures without people.
    if (s.share <= 0) return 4;
    // Close to b* = 0 the angle swings towards plus or minus 90 degrees on tiny colour changes, so
    // such near-neutral colours get a fixed type instead.
    if (std::fabs(s.bStar) <= 1.0) return 10;
    // Example: L = 70 and bStar = 15 give atan2(20, 15), about 53 degrees. That is not above 65,
    // 60 or 55 but is above 41, so the type is 3.
    const double angle = std::atan2(s.L - 50.0, s.bStar) * 180.0 / M_PI;
    // The limits must stay in descending order, since the first one exceeded decides the type. An
    // angle of -40 or less exceeds none and becomes 11.
    const double limits[] = {65, 60, 55, 41, 28, 7.5, 0, -10, -20, -30, -40};
    for (int t = 0; t < 11; ++t)
        if (angle > limits[t]) return t;
    return 11;
}

// A model that works on its input as an 8-bit R, G, B picture; `out` holds the three buffers.
class ImageModel : public Model {
public:
    using Model::Model;
    // Shared entry for picture models: clears the result, converts the pixels, then hands over to
    // the subclass's analyse. Because of the clearing, an analyse that returns early leaves the
    // default result, and so does input that toRGB rejects. The matrix may lie directly over the
    // caller's pixels, so analyse must neither write to it nor keep it after the call.
    void run(LMVAIResult* result, const void* pixels, int32_t width, int32_t height, int32_t stride,
             int32_t is16bit, int32_t isBGR, int32_t hasAlpha, void* out1, void* out2,
             void* out3) override {
        if (!result) return;
        *result = LMVAIResult{};
        const cv::Mat rgb = toRGB(pixels, width, height, stride, is16bit, isBGR, hasAlpha);
        void* const out[3] = {out1, out2, out3};
        if (!rgb.empty()) analyse(rgb, out, result);
    }

protected:
    virtual void analyse(const cv::Mat& rgb, void* const* out, LMVAIResult* result) = 0;
};

// ---------------------------------------------------------------- dynamic range

// Record order of the model output: the caller's table k places model word k[i] at i.
const int kDynamicFrom[54] = {43, 17, 39, 12, 27, 41, 31, 52, 38, 44, 34, 25, 16, 3,
                              23, 28, 53, 14, 42, 6,  5,  50, 51, 1,  32, 7,  22, 46,
                              26, 13, 19, 45, 33, 10, 47, 37, 35, 24, 0,  20, 29, 8,
                              4,  21, 15, 9,  48, 49, 36, 2,  40, 18, 30, 11};

// Gamma that brings a mean brightness to 0.46, limited to 0.7..1.4.
double gammaFor(double mean) {
    // The clamp keeps the logarithm finite and away from 0: a black picture would give log(0), and
    // a white one a division by log(1) = 0.
    mean = std::min(std::max(mean, 0.02), 0.98);
    // Solves mean^gamma = 0.46. A mean of 0.4 gives 0.776 / 0.916, about 0.85, which brightens;
    // 0.46 gives exactly 1; 0.25 would need about 0.56 and is held at 0.7.
    return std::min(std::max(std::log(0.46) / std::log(mean), 0.7), 1.4);
}

// One record of v -> v^gamma as per-knot gains (offset 0), written in model order.
void writeRecord(int32_t* out, double gamma) {
    // Nine knots of six words each: for each of the three channels a gain followed by an offset.
    // All channels get the same gain, so the curve changes brightness without shifting the colour
    // balance.
    int32_t rec[54];
    for (int k = 0; k <= 8; ++k) {
        // Knot 0 reuses the position of knot 1, because the gain v^gamma / v cannot be computed at
        // v = 0.
        const double v = std::max(k, 1) / 8.0;
        // Example for gamma 0.7: knot 1 has v = 0.125 and a gain of 0.125^-0.3, about 1.87, while
        // knot 8 has v = 1 and a gain of 1. Shadows are lifted and white stays where it is.
        const double gain = std::min(std::pow(v, gamma) / v, 4.0);
        for (int c = 0; c < 3; ++c) {
            rec[6 * k + 2 * c] = static_cast<int32_t>(std::lround(gain * kOne));
            rec[6 * k + 2 * c + 1] = 0;
        }
    }
    // Scatters the record instead of copying it: word i goes to position kDynamicFrom[i]. The
    // table holds each index from 0 to 53 once, so all 54 output words are written; a duplicate
    // entry would leave a hole.
    for (int i = 0; i < 54; ++i) out[kDynamicFrom[i]] = rec[i];
}

// Builds tone curves from mean brightness: one record for the whole picture and one for each cell
// of a 16 x 16 grid, both through gammaFor and writeRecord.
class Dynamic : public ImageModel {
public:
    using ImageModel::ImageModel;
    void analyse(const cv::Mat& rgb, void* const* out, LMVAIResult* result) override {
        // All three tables are needed together. If one is missing nothing is written, and the
        // result keeps the cleared state from run.
        if (!out[0] || !out[1] || !out[2]) return;
        double total = 0;
        double cell[16][16] = {};
        int count[16][16] = {};
        for (int y = 0; y < rgb.rows; ++y) {
            const uint8_t* p = rgb.ptr<uint8_t>(y);
            // Maps a row to a grid row in 0..15 by integer scaling, which also works when the
            // height is no multiple of 16. With 100 rows, row 50 falls in 50 * 16 / 100 = 8.
            const int r = y * 16 / rgb.rows;
            for (int x = 0; x < rgb.cols; ++x, p += 3) {
                const double l = luma(p);
                total += l;
                cell[r][x * 16 / rgb.cols] += l;
                ++count[r][x * 16 / rgb.cols];
            }
        }
        const double globalGamma = gammaFor(total / (static_cast<double>(rgb.rows) * rgb.cols));
        writeRecord(static_cast<int32_t*>(out[0]), globalGamma);
        auto* local = static_cast<int32_t*>(out[1]);
        auto* fusion = static_cast<int32_t*>(out[2]);
        for (int r = 0; r < 16; ++r)
            for (int q = 0; q < 16; ++q) {
                // A picture with fewer than 16 rows or columns leaves some cells without pixels.
                // They count as 0.46, the target brightness, so their own gamma is 1.
                const double mean = count[r][q] ? cell[r][q] / count[r][q] : 0.46;
                // Local gamma halfway between the global one and the cell's own.
                const double g = 0.5 * (globalGamma + gammaFor(mean));
                // A grid row takes 16 * 54 = 864 words, so the caller's buffer must hold 16 * 864
                // = 13824 int32 values. The fusion table needs another 256.
                writeRecord(local + 864 * r + 54 * q, g);
                // The same weight for all cells, half of kOne; the cast drops the fraction, giving
                // 32512.
                fusion[16 * r + q] = static_cast<int32_t>(kOne / 2);
            }
        result->valid = 1;
    }
};

// ---------------------------------------------------------------- faces

const char* const kCascadeDirs[] = {
    "/usr/share/opencv4/haarcascades", "/usr/share/opencv/haarcascades",
    "/usr/local/share/opencv4/haarcascades", "/usr/local/share/opencv/haarcascades"};

// The detectors of one model object. face is loaded whenever this struct is handed out; eyes may
// be empty and must be checked before use.
struct Cascades {
    cv::CascadeClassifier face;
    cv::CascadeClassifier eyes;
    std::mutex mutex;  // detectMultiScale is not promised to be reentrant
};

// Tries the descriptor's own folder first, then the system folders, and stops at the first file
// that loads. A path rejected by pathInside fails the whole load and does not fall back to the
// system folders.
bool loadCascade(cv::CascadeClassifier* c, const Descriptor& d, const char* name) {
    std::vector<std::string> dirs;
    std::string own;
    if (!d.pathInside("cascades", &own)) return false;
    if (!own.empty()) dirs.push_back(own);
    for (const char* dir : kCascadeDirs) dirs.push_back(dir);
    for (const std::string& dir : dirs) {
        // load can report a bad file by returning false or by throwing. Both mean moving on to the
        // next folder, so one broken copy does not end the search.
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
    // The result is ignored on purpose of design: without the eye cascade findFaces keeps its
    // nominal eye positions, so the model still works with less precise eyes.
    loadCascade(&c->eyes, d, "haarcascade_eye.xml");
    return c;
}

// eyes tells whether the two points were detected or are just estimated from the box. The points
// are filled in by findFaces either way and use whole-picture coordinates.
struct Face {
    cv::Rect box;
    int neighbours = 0;
    bool eyes = false;
    cv::Point2f leftEye, rightEye;  // image-left and image-right eye centres
};

// Detects faces on an equalised grey copy, then looks for eyes within each box. minNeighbours sets
// how many overlapping hits a face needs, so a lower value finds more faces and more false ones.
// An empty list means no face was found.
std::vector<Face> findFaces(Cascades& c, const cv::Mat& rgb, int minNeighbours) {
    std::vector<Face> faces;
    cv::Mat grey;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    cv::equalizeHist(grey, grey);
    std::vector<cv::Rect> boxes;
    std::vector<int> neighbours;
    // The smallest face searched for is a sixteenth of the shorter side, but at least 20 pixels:
    // 640 x 480 gives 30, 200 x 200 gives 20. Raising it speeds up the scan and loses small faces.
    const int minSide = std::max(20, std::min(grey.cols, grey.rows) / 16);
    // Held until the function returns, because the eye detector in the loop below is shared state
    // as well. Calls on the same model therefore run detection one after another.
    std::lock_guard<std::mutex> lock(c.mutex);
    c.face.detectMultiScale(grey, boxes, neighbours, 1.1, minNeighbours, 0,
                            cv::Size(minSide, minSide));
    for (size_t i = 0; i < boxes.size(); ++i) {
        Face f;
        f.box = boxes[i];
        f.neighbours = neighbours[i];
        // Nominal eye positions, replaced by detected eyes when two are found.
        f.leftEye = cv::Point2f(f.box.x + 0.3f * f.box.width, f.box.y + 0.4f * f.box.height);
        f.rightEye = cv::Point2f(f.box.x + 0.7f * f.box.width, f.box.y + 0.4f * f.box.height);
        if (!c.eyes.empty()) {
            // Only the top 60 % of the box is searched, which keeps nostrils and mouth corners
            // from being taken for eyes.
            const cv::Rect upper(f.box.x, f.box.y, f.box.width, f.box.height * 6 / 10);
            std::vector<cv::Rect> eyes;
            const int minEye = std::max(5, f.box.width / 10);
            c.eyes.detectMultiScale(grey(upper), eyes, 1.1, 3, 0, cv::Size(minEye, minEye));
            // The two largest hits are taken as the eyes, since small extra hits are more likely
            // to be noise.
            std::sort(eyes.begin(), eyes.end(),
                      [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
            if (eyes.size() >= 2) {
                // Eye rectangles are relative to the searched region, so its origin is added to
                // return to picture coordinates.
                cv::Point2f a(upper.x + eyes[0].x + eyes[0].width * 0.5f,
                              upper.y + eyes[0].y + eyes[0].height * 0.5f);
                cv::Point2f b(upper.x + eyes[1].x + eyes[1].width * 0.5f,
                              upper.y + eyes[1].y + eyes[1].height * 0.5f);
                if (a.x > b.x) std::swap(a, b);
                // Two hits on the same eye, or one above the other, lie close together in x and
                // are rejected. For a box 100 pixels wide the centres must be more than 20 apart;
                // the nominal eyes are 40 apart.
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
    // Three neighbours score 45 without eyes and 60 with them. Eleven neighbours with eyes would
    // reach 100 and are held at 99.
    return std::min(99, 30 + 5 * f.neighbours + (f.eyes ? 15 : 0));
}

class FaceDetector : public CascadeModel {
public:
    using CascadeModel::CascadeModel;

    // Writes a count followed by one record of 17 words per face: score, box (4 words) and six x,
    // y points. The count and validity go into result even when the caller passes no buffer.
    void analyse(const cv::Mat& rgb, void* const* out, LMVAIResult* result) override {
        std::vector<Face> faces = findFaces(*m_cascades, rgb, 3);
        // Bounds the output to 1 + 17 * 813 = 13822 words, which the caller's buffer must be able
        // to hold. Faces beyond the limit are dropped in detection order, not by score.
        const size_t n = std::min<size_t>(faces.size(), 813);
        if (out[1]) {
            auto* w = static_cast<int32_t*>(out[1]);
            w[0] = static_cast<int32_t>(n);
            for (size_t i = 0; i < n; ++i) {
                const Face& f = faces[i];
                int32_t* r = w + 1 + 17 * i;
                const cv::Point2f mid = (f.leftEye + f.rightEye) * 0.5f;
                const cv::Point2f d = f.rightEye - f.leftEye;
                // Rotating the eye vector by 90 degrees makes the points follow a tilted head.
                // Image y grows downwards, so level eyes with d = (40, 0) give down = (0, 40).
                const cv::Point2f down(-d.y, d.x);  // perpendicular, towards the chin
                // The points after the eyes are estimated from the eye line, not detected. For
                // eyes at (30, 40) and (70, 40) they are (50, 62) and (50, 80) on the centre line,
                // then (2, 50) and (98, 50) at the sides.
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
// Both eye lists start at the image-left corner, run along the lower lid to the image-right corner
// at index 8, then return over the upper lid. buildTemplate derives positions from this order.
const int kRightEye[16] = {33,  7,   163, 144, 145, 153, 154, 155,
                           133, 173, 157, 158, 159, 160, 161, 246};
const int kLeftEye[16] = {362, 382, 381, 380, 374, 373, 390, 249,
                          263, 466, 388, 387, 386, 385, 384, 398};
// The first 11 entries follow the lower lip from image left to right, corners included. The other
// 9 follow the upper lip, again left to right, unlike the eye lists, which turn back.
const int kMouth[20] = {61,  146, 91, 181, 84, 17, 314, 405, 321, 375,
                        291, 185, 40, 39,  37, 0,  267, 269, 270, 409};
// Maps a position in FaceShape's input to a mesh landmark number: the pair at index k belongs to
// landmark kBlendInputs[k]. The order is therefore part of the input format.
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
    // The start values are placeholders; each point is overwritten either by put or by the closing
    // spiral loop.
    std::vector<Point3> t(478, Point3{-1, -1, 0});
    std::vector<bool> set(478, false);
    // Marks a point as placed so that the filler loop at the end leaves it alone. Points written
    // without put would be moved into the spiral.
    auto put = [&](int i, float x, float y, float z) {
        t[i] = {x, y, z};
        set[i] = true;
    };
    // The oval is larger than the face box: with cy + ry = 1.17 the chin lies below the box, and
    // the top at -0.07 lies above it.
    const float cx = 0.5f, cy = 0.55f, rx = 0.48f, ry = 0.62f;
    for (int i = 0; i < 36; ++i) {
        // Starts at the top of the oval and moves towards image right in steps of 10 degrees, so
        // entry 18 is the chin.
        const double a = -M_PI / 2 + 2 * M_PI * i / 36;
        put(kOval[i], cx + rx * std::cos(a), cy + ry * std::sin(a), 0.05f);
    }
    // Half ellipses around the eye centre. The angle falls from pi to 0 for the lower lid, where a
    // positive sine means further down, and continues from -pi/8 to -7pi/8 for the upper lid.
    // Corners are written once, by the first loop.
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
    // Five consecutive indices: the centre, then the points to the image right, above, left and
    // below.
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
        // The angle starts one step past the left corner and ends one step before the right one,
        // since both corners were already placed by the loop above.
        const double a = -M_PI + M_PI * (j + 1) / 10;
        put(kMouth[11 + j], 0.5f + 0.15f * std::cos(a), 0.78f + 0.05f * std::sin(a), -0.08f);
    }
    put(78, 0.38f, 0.78f, -0.07f);
    put(308, 0.62f, 0.78f, -0.07f);
    put(13, 0.5f, 0.77f, -0.07f);
    put(14, 0.5f, 0.79f, -0.07f);
    const int bridge[] = {168, 6, 197, 195, 5, 4, 1};
    // Runs down the nose from eye level at y = 0.4 to 0.622, while z goes from -0.08 to -0.152, so
    // the ridge comes closer to the camera.
    for (int i = 0; i < 7; ++i) put(bridge[i], 0.5f, 0.4f + 0.037f * i, -0.08f - 0.012f * i);
    put(2, 0.5f, 0.66f, -0.12f);
    put(98, 0.43f, 0.65f, -0.09f);
    put(327, 0.57f, 0.65f, -0.09f);
    const int browR[5] = {70, 63, 105, 66, 107}, browRLow[5] = {46, 53, 52, 65, 55};
    const int browL[5] = {300, 293, 334, 296, 336}, browLLow[5] = {276, 283, 282, 295, 285};
    for (int i = 0; i < 5; ++i) {
        // A shallow arch, highest at the middle point: y is 0.27 at the ends and 0.25 at i = 2.
        // Both brows run from the outer end inwards, the second one mirrored about x = 0.5.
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
        // The square root spreads the points evenly by area; a linear radius would crowd them at
        // the centre. The factor 0.9 keeps them clear of the oval's outline.
        const double r = std::sqrt((j + 0.5) / rest.size()) * 0.9;
        // Turns by the golden angle in radians, about 137.5 degrees per point, so successive
        // points do not line up in spokes.
        const double a = j * 2.399963229728653;
        t[rest[j]] = {static_cast<float>(cx + rx * r * std::cos(a)),
                      static_cast<float>(cy + ry * r * std::sin(a)),
                      static_cast<float>(-0.1 * (1.0 - r * r))};
    }
    return t;
}

const std::vector<Point3>& meshTemplate() {
    // Built on first use and then shared by all meshes. C++ makes this initialisation thread-safe,
    // and the const reference keeps callers from altering the shared copy.
    static const std::vector<Point3> t = buildTemplate();
    return t;
}

class FaceMesh : public CascadeModel {
public:
    using CascadeModel::CascadeModel;

    // Picks one face, then moves the fixed template onto its eyes by shift, rotation and uniform
    // scale. Expressions are not followed: the points depend on nothing but the two eye positions.
    // The output is 478 x, y, z triples, 1434 floats, in pixels of the input picture.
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
        // Two neighbours are enough here, against three in FaceDetector: the input is expected to
        // be a face crop, so a weak hit is still useful.
        const std::vector<Face> found = findFaces(*m_cascades, rgb, 2);
        double best = -1;
        for (const Face& f : found) {
            const cv::Point2f c(f.box.x + f.box.width * 0.5f, f.box.y + f.box.height * 0.5f);
            const double d = std::hypot(c.x - width * 0.5, c.y - height * 0.5);
            // Favours central faces strongly over large ones. A 200 x 200 box at the exact centre
            // scores 40000, while a 300 x 300 box 50 pixels away scores 90000 / 51, about 1765.
            const double score = f.box.area() / (1.0 + d);
            if (score > best) {
                best = score;
                face = f;
            }
        }
        // Similarity transform from template eyes to the eyes found (or the nominal ones).
        const cv::Point2f t0(0.3f, 0.4f), t1(0.7f, 0.4f);
        const cv::Point2f e = face.rightEye - face.leftEye;
        // Pixels per template unit: eyes 40 pixels apart, divided by the template distance of 0.4,
        // give 100. The same factor is applied to z, so depth keeps its proportion to the face.
        const float scale = std::sqrt(e.x * e.x + e.y * e.y) / (t1.x - t0.x);
        // Cosine and sine of the head tilt, taken from the normalised eye vector. The lower bound
        // prevents a division by zero if both eyes coincide.
        const float ca = e.x / std::max(1e-6f, std::sqrt(e.x * e.x + e.y * e.y));
        const float sa = e.y / std::max(1e-6f, std::sqrt(e.x * e.x + e.y * e.y));
        auto* points = static_cast<float*>(out[1]);
        const std::vector<Point3>& t = meshTemplate();
        for (int i = 0; i < 478; ++i) {
            // Coordinates are taken relative to the first template eye before rotating, so that
            // eye lands exactly on face.leftEye and the second one on face.rightEye.
            const float u = (t[i].x - t0.x) * scale, v = (t[i].y - t0.y) * scale;
            points[3 * i] = face.leftEye.x + u * ca - v * sa;
            points[3 * i + 1] = face.leftEye.y + u * sa + v * ca;
            points[3 * i + 2] = t[i].z * scale;
        }
        result->value1 = 478;
        // Also set when the central fallback box was used, so a valid mesh does not prove that a
        // face was detected.
        result->valid = 1;
    }
};

// Derives 52 expression weights from landmark distances. It overrides run directly because its
// input is a list of float coordinates, not a picture that toRGB could convert.
class FaceShape : public Model {
public:
    using Model::Model;
    void run(LMVAIResult* result, const void* pixels, int32_t width, int32_t, int32_t, int32_t,
             int32_t, int32_t, void*, void* out2, void*) override {
        *result = LMVAIResult{};
        // The width argument carries the number of points and must match the 146 entries of
        // kBlendInputs; the data is then read as 292 floats.
        if (!pixels || width != 146 || !out2) return;
        const auto* xy = static_cast<const float*>(pixels);
        // Looks up a landmark's place in the compact input. The landmark must be listed in
        // kBlendInputs: for a missing one find returns the end, and the index would point past the
        // input.
        auto at = [&](int landmark) {
            const int* p = std::find(kBlendInputs, kBlendInputs + 146, landmark);
            const int k = static_cast<int>(p - kBlendInputs);
            return cv::Point2f(xy[2 * k], xy[2 * k + 1]);
        };
        auto dist = [](cv::Point2f a, cv::Point2f b) { return std::hypot(a.x - b.x, a.y - b.y); };
        auto clamp01 = [](double v) { return static_cast<float>(std::min(std::max(v, 0.0), 1.0)); };
        // Lid gap divided by eye width, which makes the value independent of face size. A ratio of
        // 0.25 or more gives 0, 0.15 gives 0.5, and 0.05 or less gives 1.
        auto blink = [&](int top, int bottom, int c0, int c1) {
            const double open = dist(at(top), at(bottom)) / std::max(1e-6f, dist(at(c0), at(c1)));
            return clamp01((0.25 - open) / 0.2);
        };
        float* v = static_cast<float*>(out2);
        // Weights without a rule below are reported as 0, so callers get 52 defined values.
        std::fill(v, v + 52, 0.0f);
        v[9] = blink(386, 374, 263, 362);  // left eye
        v[10] = blink(159, 145, 33, 133);  // right eye
        const cv::Point2f c0 = at(61), c1 = at(291);
        const double mouthWidth = std::max(1e-6f, dist(c0, c1));
        const double middle = 0.5 * (at(13).y + at(14).y);
        // Reaches 1 when the gap between the inner lips is half the mouth width.
        v[25] = clamp01(dist(at(13), at(14)) / mouthWidth * 2.0);    // jaw open
        // Image y grows downwards, so a raised corner makes the difference positive. A corner 10
        // pixels above the middle of a mouth 100 wide gives 0.1 * 4 - 0.05 = 0.35; the 0.05
        // suppresses small lifts.
        v[44] = clamp01((middle - c1.y) / mouthWidth * 4.0 - 0.05);  // smile, left corner
        v[45] = clamp01((middle - c0.y) / mouthWidth * 4.0 - 0.05);  // smile, right corner
        result->value1 = 52;
        result->valid = 1;
    }
};

// ---------------------------------------------------------------- segmentation and colour

class SkinSegmentation : public ImageModel {
public:
    using ImageModel::ImageModel;
    // Labels: 0 background, 1 hair (dark, unsaturated), 3 skin.
    void analyse(const cv::Mat& rgb, void* const* out, LMVAIResult* result) override {
        // Writes one byte per pixel in rows of exactly rgb.cols bytes without padding, so the
        // buffer must hold rows * cols bytes.
        if (!out[1]) return;
        auto* labels = static_cast<uint8_t*>(out[1]);
        for (int y = 0; y < rgb.rows; ++y) {
            const uint8_t* p = rgb.ptr<uint8_t>(y);
            for (int x = 0; x < rgb.cols; ++x, p += 3) {
                const int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
                uint8_t label = 0;
                // Skin is tested first and wins over the hair rule for pixels that would satisfy
                // both.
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

// Grey world over the mid tones, corrected halfway; gains on the 65025 scale after the
// inverse of the 0.45 power that callers apply.
class AIColor : public ImageModel {
public:
    using ImageModel::ImageModel;
    void analyse(const cv::Mat& rgb, void* const*, LMVAIResult* result) override {
        double sum[3] = {0, 0, 0}, n = 0;
        for (int y = 0; y < rgb.rows; ++y) {
            const uint8_t* p = rgb.ptr<uint8_t>(y);
            for (int x = 0; x < rgb.cols; ++x, p += 3) {
                const double l = luma(p) * 255.0;
                // Near-black and near-white pixels are left out: noise dominates the former, and
                // clipped channels hide the colour cast in the latter.
                if (l < 16 || l > 240) continue;
                for (int c = 0; c < 3; ++c) sum[c] += p[c];
                ++n;
            }
        }
        double gr = 1.0, gb = 1.0;
        // If no usable pixel was found, or red or blue is missing entirely, both gains stay
        // neutral and the result is still valid.
        if (n > 0 && sum[0] > 0 && sum[2] > 0) {
            // Green is the reference, and the other channels are scaled towards its sum. The sums
            // share the same pixel count, so their ratio equals the ratio of the means.
            gr = std::min(std::max(sum[1] / sum[0], 0.5), 2.0);
            gb = std::min(std::max(sum[1] / sum[2], 0.5), 2.0);
        }
        gr = 1.0 + 0.5 * (gr - 1.0);
        gb = 1.0 + 0.5 * (gb - 1.0);
        // Example: red averages 100 and green 120, so gr is 1.2, halved to 1.1. Raised to 1 / 0.45
        // this becomes about 1.24, which is stored times 65025.
        result->value1 = static_cast<int32_t>(std::lround(kOne * std::pow(gr, 1.0 / 0.45)));
        result->value2 = static_cast<int32_t>(kOne);
        result->value3 = static_cast<int32_t>(std::lround(kOne * std::pow(gb, 1.0 / 0.45)));
        result->valid = 1;
    }
};

// ---------------------------------------------------------------- classifiers

enum SceneClass { kPortrait = 0, kLandscape = 1, kNight = 2, kGeneral = 3 };

// Classifies by brightness, skin share and the amount of sky and greenery, in that order of
// priority. Its result also feeds Skintone, whose isSkintone accepts only valid results of class
// kPortrait.
class Scene : public ImageModel {
public:
    using ImageModel::ImageModel;
    // value1 class, value2 confidence (0..100), value3 skin-tone type, extra: dark skin.
    void analyse(const cv::Mat& rgb, void* const*, LMVAIResult* result) override {
        double mean = 0, sky = 0, green = 0;
        for (int y = 0; y < rgb.rows; ++y) {
            const uint8_t* p = rgb.ptr<uint8_t>(y);
            for (int x = 0; x < rgb.cols; ++x, p += 3) {
                mean += luma(p);
                // Blue counts as sky only in the upper half, yet the share is taken of the whole
                // picture, so it cannot exceed about 0.5. The sky and green tests exclude each
                // other, so no pixel counts twice.
                if (y < rgb.rows / 2 && p[2] > p[0] + 15 && p[2] >= p[1]) ++sky;
                if (p[1] > p[0] + 10 && p[1] > p[2] + 10) ++green;
            }
        }
        const double n = static_cast<double>(rgb.rows) * rgb.cols;
        mean /= n;
        sky /= n;
        green /= n;
        const SkinStats skin = skinStats(rgb);
        int cls = kGeneral;
        double confidence = 0.5;
        // Darkness is checked first, so a dark portrait is reported as night. Confidence falls
        // from 1.0 at black to 0.5 at the limit; a mean of 0.09 gives 0.75.
        if (mean < 0.18) {
            cls = kNight;
            confidence = 1.0 - mean / 0.18 * 0.5;
        } else if (skin.share > 0.08) {
            cls = kPortrait;
            confidence = std::min(1.0, 0.5 + skin.share);
        } else if (sky + green > 0.3) {
            cls = kLandscape;
            confidence = std::min(1.0, 0.4 + sky + green);
        }
        result->value1 = cls;
        result->value2 = static_cast<int32_t>(std::lround(confidence * 100));
        result->value3 = skintoneType(skin);
        result->valid = 1;
        // skin.L is meaningful here because a portrait needs a skin share above 0.08, which
        // guarantees that the mean colour was computed.
        result->extra = cls == kPortrait && skin.L < 45.0;
    }
};

class Skintone : public ImageModel {
public:
    using ImageModel::ImageModel;
    // Tells the caller whether this model should run after a scene result: just for valid
    // portraits.
    bool isSkintone(LMVAIResult scene) override { return scene.valid && scene.value1 == kPortrait; }
    // The scene result is not used in the calculation, so this gives the same answer as run.
    void runWithMetadata(LMVAIResult* result, const void* pixels, int32_t width, int32_t height,
                         int32_t stride, int32_t is16bit, int32_t isBGR, int32_t hasAlpha,
                         LMVAIResult) override {
        run(result, pixels, width, height, stride, is16bit, isBGR, hasAlpha, nullptr, nullptr,
            nullptr);
    }
    void analyse(const cv::Mat& rgb, void* const*, LMVAIResult* result) override {
        const SkinStats skin = skinStats(rgb);
        // No skin leaves the result cleared and not valid, unlike Scene, which reports the default
        // type 4 in this case.
        if (skin.share <= 0) return;
        result->value1 = skintoneType(skin);
        // Confidence grows with the skin share and is full from 20 %: a share of 0.1 gives 50.
        result->value2 = static_cast<int32_t>(std::lround(std::min(1.0, skin.share * 5) * 100));
        result->valid = 1;
    }
};

// Class 0 single photograph, 1 collage (a straight seam through the picture), 2 framed (flat
// borders around a textured middle).
class Composite : public ImageModel {
public:
    using ImageModel::ImageModel;
    void analyse(const cv::Mat& rgb, void* const*, LMVAIResult* result) override {
        if (rgb.cols < 8 || rgb.rows < 8) return;
        cv::Mat grey;
        cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
        // hasSeam reads elements as float and subtracts them, so this conversion has to come
        // before it.
        grey.convertTo(grey, CV_32F);
        result->value1 = 0;
        // hasSeam looks just for vertical seams; the transposed picture lets the same code find
        // horizontal ones. A seam takes priority over a frame.
        if (hasSeam(grey) || hasSeam(grey.t()))
            result->value1 = 1;
        else if (isFramed(grey))
            result->value1 = 2;
        result->value2 = 100;
        result->valid = 1;
    }

private:
    // A column inside the middle 80 % where most rows jump strongly while neighbours do not.
    static bool hasSeam(const cv::Mat& g) {
        // jump[x] is the share of rows whose brightness differs by more than 20 between columns x
        // - 1 and x. Entry 0 has no left neighbour, stays 0 and is left out of the median.
        std::vector<double> jump(g.cols, 0.0);
        for (int x = 1; x < g.cols; ++x) {
            int strong = 0;
            for (int y = 0; y < g.rows; ++y)
                if (std::fabs(g.at<float>(y, x) - g.at<float>(y, x - 1)) > 20) ++strong;
            jump[x] = static_cast<double>(strong) / g.rows;
        }
        std::vector<double> sorted(jump.begin() + 1, jump.end());
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double median = sorted[sorted.size() / 2];
        // The median measures how busy the picture is. On a calm picture the fixed 0.8 decides;
        // with a median of 0.2 the bar rises to 0.9, and above 0.225 no column can pass, so strong
        // texture is not mistaken for a seam.
        for (int x = g.cols / 10; x < g.cols - g.cols / 10; ++x)
            if (jump[x] > 0.8 && jump[x] > 4 * median + 0.1) return true;
        return false;
    }
    static bool isFramed(const cv::Mat& g) {
        // Border thickness is 4 % of the shorter side, at least 2 pixels: a 1000 x 500 picture
        // gives 20.
        const int b = std::max(2, std::min(g.cols, g.rows) / 25);
        cv::Scalar mean, dev, innerMean, innerDev;
        const cv::Rect strips[4] = {{0, 0, g.cols, b},
                                    {0, g.rows - b, g.cols, b},
                                    {0, 0, b, g.rows},
                                    {g.cols - b, 0, b, g.rows}};
        // Each strip is tested on its own, so the four borders may differ in brightness as long as
        // each one is flat.
        for (const cv::Rect& r : strips) {
            cv::meanStdDev(g(r), mean, dev);
            if (dev[0] > 3.0) return false;
        }
        cv::meanStdDev(g(cv::Rect(2 * b, 2 * b, g.cols - 4 * b, g.rows - 4 * b)), innerMean,
                       innerDev);
        return innerDev[0] > 10.0;
    }
};

}  // namespace

// Like the other factories, returns a new object owned by the caller, who ends its life with
// release. The braces hold the built-in record that infoFrom then adjusts.
ILMVAIEngine* makeDynamic(const Descriptor& d) {
    return new Dynamic(infoFrom(d, {1, 256, 1, 1, 1, 0}));
}

ILMVAIEngine* makeFaceDetector(const Descriptor& d, bool front) {
    auto c = loadCascades(d);
    // Without a face cascade the model could not find anything, so creation fails with null
    // instead of giving a detector that reports no faces.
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

ILMVAIEngine* makeAIColor(const Descriptor& d) {
    return new AIColor(infoFrom(d, {6, 224, 1, 1, 1, 0}));
}

ILMVAIEngine* makeScene(const Descriptor& d) {
    // A scene model has no built-in id: the descriptor must supply a non-zero one, otherwise no
    // model is created.
    if (d.intValue("id", 0) == 0) return nullptr;
    // The descriptor's embedded text is passed on to the base class, which keeps it for
    // getEmbeddedData.
    return new Scene(infoFrom(d, {4, 224, 1, 0, 1, 0}), d.embedded);
}

ILMVAIEngine* makeSkintone(const Descriptor& d) {
    return new Skintone(infoFrom(d, {3, 128, 1, 1, 1, 0}));
}

ILMVAIEngine* makeComposite(const Descriptor& d) {
    return new Composite(infoFrom(d, {2, 256, 1, 0, 1, 0}));
}

}  // namespace lmvai
