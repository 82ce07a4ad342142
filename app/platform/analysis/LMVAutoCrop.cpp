/*
 * Finds a face in a photograph and measures the rectangles that the head crop is built on.
 * processImage drives it: a search on the photograph itself, a second one on an enlarged grey
 * canvas when the face box calls for it, then the face rectangle from the eyes, the top of the
 * head and the MSP rectangle. The results stay in the object as fractions of the image, together
 * with the image size, for the crop calculation to read afterwards. The engines are either handed
 * in or created from a model folder, and only in the second case does the constructor mark them as
 * owned.
 */
#include "LMVAutoCrop.h"

#include <dlfcn.h>
#include <sys/mman.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ILMVAIEngine.h"
#include "SDEngineHolder.h"

namespace {

const int kFirstEye[16] = {33,  7,   163, 144, 145, 153, 154, 155,
                           133, 173, 157, 158, 159, 160, 161, 246};
const int kSecondEye[16] = {362, 382, 381, 380, 374, 373, 390, 249,
                            263, 466, 388, 387, 386, 385, 384, 398};
const int kMspWidth[10] = {127, 143, 154, 6, 463, 380, 249, 446, 265, 356};
constexpr int kChin = 152;
constexpr int kForehead = 10;

struct EyeCentre {
    float x = 0, y = 0, z = 0;
};

// Averages the 16 contour points; the divisor below is tied to the length of the index arrays. The
// accessor is a template parameter so that landmark vectors and plain float arrays can share the
// code.
template <typename Landmark>
EyeCentre eyeCentre(const Landmark& at, const int (&indices)[16]) {
    EyeCentre c;
    for (int i : indices) {
        c.x += at(i).x;
        c.y += at(i).y;
        c.z += at(i).z;
    }
    c.x /= 16;
    c.y /= 16;
    c.z /= 16;
    return c;
}

// The MSP rectangle: across the ten width landmarks, from the top of the head (or 1.25 times
// the forehead height above the chin) down to the chin.
template <typename Landmark>
LMVRECTF mspRect(const Landmark& at, float topHead) {
    // The extremes start at opposite ends of the 0..1 range so that the landmarks pull them apart.
    float minX = 1, maxX = 0;
    for (int i : kMspWidth) {
        minX = std::min(minX, at(i).x);
        maxX = std::max(maxX, at(i).x);
    }
    const float chin = at(kChin).y;
    // With chin 0.7 and forehead 0.3, an unknown top of the head (0) gives h = 1.25 x 0.4 = 0.5
    // and a top edge at 0.2; a topHead of 0.22 gives h = 0.48 and puts the top edge there.
    const float h = topHead > 0 ? chin - topHead : 1.25f * (chin - at(kForehead).y);
    return LMVRECTF{minX, chin - h, maxX - minX, h};
}

// A NaN or infinite coordinate would otherwise reach the conversions to int, where the result is
// undefined. An empty list passes, so the caller tests the size first.
bool finiteLandmarks(const std::vector<NormalizedLandmark>& list) {
    return std::all_of(list.begin(), list.end(), [](const NormalizedLandmark& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    });
}

}  // namespace

LMVAutoCrop::LMVAutoCrop(void* fdBack, void* fdFront, void* faceMesh, void* faceShape)
    : m_fdBack(fdBack), m_fdFront(fdFront), m_faceMeshEngine(faceMesh), m_faceShape(faceShape) {}

LMVAutoCrop::LMVAutoCrop(const char* modelFolder) : m_ownsEngines(true) {
    // The library comes from the program's library folder only; the folder names the models.
    m_aiLibrary = dlopen(QFile::encodeName(SDEngineHolder::libraryPath()).constData(),
                         RTLD_LAZY | RTLD_LOCAL);
    // Without the library, the folder or the factory function the constructor ends early and no
    // engine is created.
    if (!m_aiLibrary || !modelFolder) return;
    auto create = reinterpret_cast<LMVCreateAIEngineFn>(dlsym(m_aiLibrary, "createLMVAIEngine"));
    if (!create) return;
    const std::string folder(modelFolder);
    m_fdBack = create((folder + "/fdback.pnn").c_str());
    m_fdFront = create((folder + "/fdfront.pnn").c_str());
    m_faceMeshEngine = create((folder + "/facemesh.pnn").c_str());
    m_faceShape = create((folder + "/faceshape.pnn").c_str());
}

LMVAutoCrop::~LMVAutoCrop() {
    if (m_ownsEngines) {
        // The engines go before the library is closed, since the code behind release() has to be
        // still loaded. Engines that could not be created are null and skipped.
        for (void* engine : {m_fdBack, m_fdFront, m_faceMeshEngine, m_faceShape})
            if (engine) static_cast<ILMVAIEngine*>(engine)->release();
    }
    if (m_aiLibrary) dlclose(m_aiLibrary);
}

// True for a box that starts near an image border or covers more than a fifth of either side. An
// all-zero box, as before any detection, has left = 0 and therefore also asks for the expanded
// search.
bool needDetectWithExpanded(NormalizedRect box) {
    const float left = box.x_center - box.width / 2;
    const float top = box.y_center - box.height / 2;
    return left < 0.05f || left > 0.95f || top < 0.05f || top > 0.95f || box.width > 0.2f ||
           box.height > 0.2f;
}

namespace {

// The canvas of the expanded search: four times the photograph, written once and dropped. Its
// pages are asked for in large pages: faulting it in 4 KB pages (16 000 for a 4 MP
// photograph) cost several times the writing itself.
class CanvasMemory {
public:
    explicit CanvasMemory(size_t size) : m_size(size) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // On failure m_data stays null, which the user of the canvas has to test.
        if (p == MAP_FAILED) return;
        m_data = static_cast<unsigned char*>(p);
#ifdef MADV_HUGEPAGE
        // Only a hint to the kernel: the mapping works without it, so the result is not looked at.
        madvise(p, size, MADV_HUGEPAGE);
#endif
    }
    ~CanvasMemory() {
        if (m_data) munmap(m_data, m_size);
    }
    // A copy would unmap the same pages a second time.
    CanvasMemory(const CanvasMemory&) = delete;
    CanvasMemory& operator=(const CanvasMemory&) = delete;
    unsigned char* data() const {
        return m_data;
    }

private:
    size_t m_size;
    unsigned char* m_data = nullptr;
};

}  // namespace

bool LMVAutoCrop::doFacemeshDetection(unsigned char* pixels, int width, int height, int stride, int,
                                      int bgrOrder, int hasAlpha, bool expanded) {
    if (!expanded)
        return m_faceMesh.detectFaceMesh(pixels, width, height, stride, 0, bgrOrder, hasAlpha,
                                         m_fdFront, m_fdBack, m_faceMeshEngine, m_faceShape, false);
    if (!pixels || width < 1 || height < 1 || stride < width) return false;
    // The photograph centred on a mid-grey canvas of twice its width and height.
    const size_t bytesPerPixel = size_t(stride / width);
    // The pixel size comes from an integer division that drops row padding shorter than width
    // bytes: 1000 pixels with a stride of 3072 give 3. The sizes are computed in size_t because
    // the canvas has four times the pixels and could overflow an int.
    const size_t canvasWidth = 2 * size_t(width), canvasHeight = 2 * size_t(height);
    const size_t canvasStride = bytesPerPixel * canvasWidth;
    const CanvasMemory canvas(canvasStride * canvasHeight);
    if (!canvas.data()) return false;
    // A 1000 x 600 photograph gets a 2000 x 1200 canvas and starts at column 500, row 300. The
    // fills and copies below write each canvas byte once, so no border is left at the zeros of
    // fresh pages.
    const size_t top = size_t(height / 2), left = size_t(width / 2) * bytesPerPixel;
    const size_t rowBytes = size_t(width) * bytesPerPixel;
    std::memset(canvas.data(), 0x7F, top * canvasStride);
    for (size_t row = 0; row < size_t(height); ++row) {
        unsigned char* line = canvas.data() + (top + row) * canvasStride;
        std::memset(line, 0x7F, left);
        std::memcpy(line + left, pixels + row * size_t(stride), rowBytes);
        std::memset(line + left + rowBytes, 0x7F, canvasStride - left - rowBytes);
    }
    std::memset(canvas.data() + (top + size_t(height)) * canvasStride, 0x7F,
                (canvasHeight - top - size_t(height)) * canvasStride);
    return m_faceMesh.detectFaceMesh(canvas.data(), int(canvasWidth), int(canvasHeight),
                                     int(canvasStride), 0, bgrOrder, hasAlpha, m_fdFront, m_fdBack,
                                     m_faceMeshEngine, m_faceShape, true);
}

// Prefers the expanded detection's landmarks, then the first face's. The pointer leads into
// m_faceMesh, so it must not be kept across another detection.
const std::vector<NormalizedLandmark>* LMVAutoCrop::chosenLandmarks() const {
    if (!m_faceMesh.expandedLandmarks.empty()) return &m_faceMesh.expandedLandmarks;
    if (!m_faceMesh.faceLandmarks.empty()) return &m_faceMesh.faceLandmarks.front();
    if (!m_faceMesh.faces.empty()) return &m_faceMesh.faces.front().landmarks;
    return nullptr;
}

// Callers have to check the result: on false the rectangles and image size still hold the values
// from before the call, while both top-of-head values are reset to 0.
bool LMVAutoCrop::processImage(unsigned char* pixels, int width, int height, int stride,
                               int reserved, int bgrOrder, int hasAlpha) {
    m_topHead = 0;
    m_topHeadRefined = 0;
    bool found =
        doFacemeshDetection(pixels, width, height, stride, reserved, bgrOrder, hasAlpha, false);
    // The second search replaces the verdict of the first, so a face missed on the plain
    // photograph can still be found.
    if (needDetectWithExpanded(m_faceMesh.detectorBox))
        found =
            doFacemeshDetection(pixels, width, height, stride, reserved, bgrOrder, hasAlpha, true);
    if (!found) return false;
    // Without a whole, finite landmark set there is nothing to measure.
    const std::vector<NormalizedLandmark>* landmarks = chosenLandmarks();
    if (!landmarks || landmarks->size() < size_t(kMeshPoints) || !finiteLandmarks(*landmarks))
        return false;

    // Set before getFacemeshFaceRect, which scales the landmarks by these members.
    m_imageWidth = width;
    m_imageHeight = height;
    const LMVRECT face = getFacemeshFaceRect();
    m_faceRect = LMVRECTF{float(face.x) / width, float(face.y) / height, float(face.width) / width,
                          float(face.height) / height};

    searchTopOfHead(pixels, width, height, stride, hasAlpha);

    const auto at = [landmarks](int i) -> const NormalizedLandmark& {
        return (*landmarks)[size_t(i)];
    };
    // Comes after the search for the top of the head because it uses m_topHeadRefined; a value
    // still at 0 selects the estimate from the forehead.
    m_mspRect = mspRect(at, m_topHeadRefined);
    return true;
}

LMVRECT LMVAutoCrop::getFacemeshFaceRect() {
    const std::vector<NormalizedLandmark>* landmarks = chosenLandmarks();
    if (!landmarks || landmarks->size() < size_t(kMeshPoints)) return LMVRECT{0, 0, 0, 0};
    const auto at = [landmarks](int i) -> const NormalizedLandmark& {
        return (*landmarks)[size_t(i)];
    };
    const int W = m_imageWidth, H = m_imageHeight;
    const EyeCentre e1 = eyeCentre(at, kFirstEye), e2 = eyeCentre(at, kSecondEye);
    const int ax = int(e1.x * W), ay = int(e1.y * H), bx = int(e2.x * W), by = int(e2.y * H);

    // Undo the head's turn: the depth difference makes the true eye distance longer.
    const double d2 = std::sqrt(double(ax - bx) * (ax - bx) + double(ay - by) * (ay - by));
    // Depth shares the scale of x, so it is multiplied by the width to become pixels.
    const double dz2 = double(e1.z - e2.z) * (e1.z - e2.z) * W * W;
    const double d3 = std::sqrt(dz2 + d2 * d2);
    const double p = d2 == 0 ? 0.0 : std::pow(d3 / d2 - 1, 0.7);
    // Places the pair anew, anchored on the eye with the greater z and shifted towards the other.
    // For ax = 400, bx = 500 and a depth difference of 75 pixels, d2 = 100, d3 = 125 and p is
    // about 0.379; if the second eye has the greater z, c is about 399.6 and the eyes land at 337
    // and 462.
    const double c = e2.z > e1.z ? bx - d3 / 2 - p * d2 : ax + d3 / 2 + p * d2;
    const LMVPOINT eye1{int(c - d3 / 2), ay};
    const LMVPOINT eye2{int(c + d3 / 2), by};

    const NormalizedRect& box = m_faceMesh.detectorBox;
    LMVRECT rect{int(W * (box.x_center - box.width / 2)), int(H * (box.y_center - box.height / 2)),
                 int(W * box.width), int(H * box.height)};
    // The detector's box is the fallback: it is only clamped when the eyes fail the checks there.
    recalcFaceRectFromEyePos(&rect, eye1, eye2, W, H);
    return rect;
}

void recalcFaceRectFromEyePos(LMVRECT* rect, LMVPOINT eye1, LMVPOINT eye2, int width, int height) {
    const auto inside = [rect](LMVPOINT p) {
        return rect->x <= p.x && p.x <= rect->x + rect->width && rect->y <= p.y &&
               p.y <= rect->y + rect->height;
    };
    const double middle = rect->y + rect->height * 0.5;
    // The eyes replace the box only when both lie in its upper half and in left-to-right order.
    if (inside(eye1) && inside(eye2) && eye2.x > eye1.x && eye1.y < middle && eye2.y < middle) {
        const double dx = eye2.x - eye1.x, dy = eye2.y - eye1.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        const double s = d * 2.9456;
        rect->x = int((eye1.x + eye2.x) / 2 - s / 2);
        // The square's centre lies half an eye distance below the eyes. Eyes at (450, 400) and
        // (550, 400) give d = 100 and s = 294.56, hence x = 352, y = 302 and a side of 294.
        rect->y = int(d / 2 + (eye1.y + eye2.y) / 2 - s / 2);
        rect->width = rect->height = int(s);
    }
    // A negative origin moves to 0 with the size kept, while an overrun at the far side cuts the
    // size, so the result need not stay square. The origin is corrected first because the size
    // test uses it.
    if (rect->x < 0) rect->x = 0;
    if (rect->x + rect->width > width) rect->width = width - rect->x;
    if (rect->y < 0) rect->y = 0;
    if (rect->y + rect->height > height) rect->height = height - rect->y;
}

// Uses the landmarks alone, not the pixels, and returns rect unchanged when there are none. The
// array holds x, y, z triples and must reach index 463, the highest used, which means at least
// 1392 floats.
NormalizedRect LMVAutoCrop::getFaceMSP(unsigned char*, int, int, int, int, int, int,
                                       NormalizedRect rect, float topHead, int hasLandmarks,
                                       float* landmarks) {
    if (!hasLandmarks || !landmarks) return rect;
    struct Point {
        float x, y, z;
    };
    const auto at = [landmarks](int i) {
        return Point{landmarks[3 * i], landmarks[3 * i + 1], landmarks[3 * i + 2]};
    };
    const LMVRECTF m = mspRect(at, topHead);
    // Converts from corner to centre form; NormalizedRect takes the height before the width.
    return NormalizedRect{m.x + m.width / 2, m.y + m.height / 2, m.height, m.width, rect.rotation};
}
