// Our red-eye library: red, round, saturated blobs become list entries; correction replaces
// their red by the mean of green and blue.
#include "RedEye.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr unsigned kMaxRegions = 64;

struct Layout {
    int bytesPerSample;  // 1 or 2
    int samples;         // per pixel
    int red, blue;       // sample index of red and blue
};

bool layoutOf(uint32_t format, Layout* l) {
    switch (format) {
        case RE_FMT_RGB8:
            *l = {1, 3, 0, 2};
            return true;
        case RE_FMT_BGR8:
            *l = {1, 3, 2, 0};
            return true;
        case RE_FMT_RGBA8:
            *l = {1, 4, 0, 2};
            return true;
        case RE_FMT_BGRA8:
            *l = {1, 4, 2, 0};
            return true;
        case RE_FMT_RGB16:
            *l = {2, 3, 0, 2};
            return true;
        case RE_FMT_BGR16:
            *l = {2, 3, 2, 0};
            return true;
        case RE_FMT_RGBA16:
            *l = {2, 4, 0, 2};
            return true;
        default:
            return false;
    }
}

unsigned checkImage(const RE_IMAGE* image, Layout* l) {
    if (!image || image->size != sizeof(RE_IMAGE) || !image->pixels || image->width <= 0 ||
        image->height <= 0)
        return RE_E_ARGUMENT;
    if (!layoutOf(image->format, l)) return RE_E_FORMAT;
    const long long row = static_cast<long long>(image->width) * l->samples * l->bytesPerSample;
    if (image->stride < row) return RE_E_ARGUMENT;
    return RE_OK;
}

// 8-bit view of one sample (the high byte of 16-bit samples).
inline int sample8(const uint8_t* pixel, const Layout& l, int index) {
    if (l.bytesPerSample == 1) return pixel[index];
    uint16_t v;
    std::memcpy(&v, pixel + 2 * index, 2);
    return v >> 8;
}

inline const uint8_t* pixelAt(const RE_IMAGE* image, const Layout& l, int x, int y) {
    return static_cast<const uint8_t*>(image->pixels) + static_cast<size_t>(y) * image->stride +
           static_cast<size_t>(x) * l.samples * l.bytesPerSample;
}

// Red and saturated: red well above both other channels.
inline bool isRed(int r, int g, int b, int margin) {
    const int mx = std::max(g, b);
    return r >= 70 && r - mx >= margin && r * 10 >= mx * 17;
}

inline bool ask(RE_PROGRESS progress, void* user, unsigned done) {
    return progress && progress(user, done, 100) != 0;
}

void listInit(RE_LIST* list) {
    list->next = list->prev = list;
}

bool listValid(const RE_LIST* list) {
    return list && list->next && list->prev;
}

void listAppend(RE_LIST* list, RE_ENTRY* e) {
    e->link.prev = list->prev;
    e->link.next = list;
    list->prev->next = &e->link;
    list->prev = &e->link;
}

// Red relative to the larger of green and blue, of a pixel in 8-bit samples.
inline float redRatio(const uint8_t* p, const Layout& l) {
    return float(sample8(p, l, l.red)) /
           float(std::max({sample8(p, l, 1), sample8(p, l, l.blue), 1}));
}

// Whether the red blob in the box stands out from what surrounds it as a red pupil does from
// its iris and the white of the eye: its mean red ratio at least 1.8 times that of the ring
// round it (the box grown by its size, less a pixel of rim). A dark red spot in reddish skin
// (an ear's shadow, a nostril) does not.
bool standsOut(const RE_IMAGE* image, const Layout& l, int x, int y, int w, int h) {
    double blob = 0, ring = 0;
    long blobCount = 0, ringCount = 0;
    const int grow = std::max(w, h);
    const int x0 = std::max(0, x - grow), y0 = std::max(0, y - grow);
    const int x1 = std::min(image->width, x + w + grow), y1 = std::min(image->height, y + h + grow);
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px) {
            const uint8_t* p = pixelAt(image, l, px, py);
            const bool inside = px >= x && px < x + w && py >= y && py < y + h;
            if (inside) {
                if (!isRed(sample8(p, l, l.red), sample8(p, l, 1), sample8(p, l, l.blue), 50))
                    continue;
                blob += redRatio(p, l);
                ++blobCount;
            } else if (px < x - 1 || px > x + w || py < y - 1 || py > y + h) {
                ring += redRatio(p, l);
                ++ringCount;
            }
        }
    if (!blobCount) return false;
    if (!ringCount) return true;
    return blob / blobCount >= 1.8 * (ring / ringCount);
}

// The pixel rectangle [x0, x1) x [y0, y1) of a search area, clipped to the image.
struct PixelBox {
    int x0, y0, x1, y1;
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Marks the box's pixels not looked at yet: 1 red (and not visited), 3 looked at, not red.
void markRed(const RE_IMAGE* image, const Layout& l, const PixelBox& box,
             std::vector<uint8_t>& mask) {
    const int w = image->width;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const uint8_t* p = pixelAt(image, l, x, y);
            const size_t i = static_cast<size_t>(y) * w + x;
            if (mask[i] == 0)
                mask[i] = isRed(sample8(p, l, l.red), sample8(p, l, 1), sample8(p, l, l.blue), 50)
                              ? 1
                              : 3;
        }
}

// The bounding box and size of one blob of red pixels.
struct BlobExtent {
    int minX, maxX, minY, maxY;
    long count;
};

// The red pixels joined to `start` within the box, marked visited (2).
BlobExtent fillBlob(size_t start, int w, const PixelBox& box, std::vector<uint8_t>& mask,
                    std::vector<int>& stack) {
    const int sx = static_cast<int>(start % w), sy = static_cast<int>(start / w);
    BlobExtent e{sx, sx, sy, sy, 0};
    stack.assign(1, static_cast<int>(start));
    mask[start] = 2;
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int px = i % w, py = i / w;
        ++e.count;
        e.minX = std::min(e.minX, px);
        e.maxX = std::max(e.maxX, px);
        e.minY = std::min(e.minY, py);
        e.maxY = std::max(e.maxY, py);
        const int next[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
        for (const auto& n : next) {
            if (!box.contains(n[0], n[1])) continue;
            const size_t j = static_cast<size_t>(n[1]) * w + n[0];
            if (mask[j] == 1) {
                mask[j] = 2;
                stack.push_back(static_cast<int>(j));
            }
        }
    }
    return e;
}

// A blob that may be a pupil: small, about round, and filling most of its box.
bool pupilShaped(const BlobExtent& e, int maxSide) {
    const int bw = e.maxX - e.minX + 1, bh = e.maxY - e.minY + 1;
    const bool sized = bw >= 2 && bh >= 2 && bw <= maxSide && bh <= maxSide;
    return sized && bw <= 2 * bh && bh <= 2 * bw && e.count * 100 >= 45L * bw * bh;
}

// Blobs found inside one search rectangle, in pixels of the image.
void findBlobs(const RE_IMAGE* image, const Layout& l, RE_RECT area, std::vector<uint8_t>& mask,
               std::vector<RE_RECT>* out) {
    const int w = image->width;
    const PixelBox box{std::max(0, area.x), std::max(0, area.y),
                       std::min(w, area.x + std::max(0, area.width)),
                       std::min(image->height, area.y + std::max(0, area.height))};
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return;
    markRed(image, l, box, mask);
    const int maxSide = std::max(2, std::min(image->width, image->height) / 6);
    std::vector<int> stack;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const size_t start = static_cast<size_t>(y) * w + x;
            if (mask[start] != 1) continue;
            const BlobExtent e = fillBlob(start, w, box, mask, stack);
            const int bw = e.maxX - e.minX + 1, bh = e.maxY - e.minY + 1;
            if (pupilShaped(e, maxSide) && standsOut(image, l, e.minX, e.minY, bw, bh) &&
                out->size() < kMaxRegions)
                out->push_back(RE_RECT{e.minX, e.minY, bw, bh});
        }
}

// The pupil's neighbourhood: its box grown by half its size (at least two pixels a side),
// clipped to the image, with a cell per pixel.
struct PupilArea {
    int ax, ay, aw, ah;
    size_t at(int x, int y) const { return static_cast<size_t>(y) * aw + x; }
};

// The clearly red pixels (margin 30) of the area.
std::vector<uint8_t> redCore(const RE_IMAGE* image, const Layout& l, const PupilArea& a) {
    std::vector<uint8_t> core(static_cast<size_t>(a.aw) * a.ah, 0);
    for (int y = 0; y < a.ah; ++y)
        for (int x = 0; x < a.aw; ++x) {
            const uint8_t* p = pixelAt(image, l, a.ax + x, a.ay + y);
            core[a.at(x, y)] =
                isRed(sample8(p, l, l.red), sample8(p, l, 1), sample8(p, l, l.blue), 30);
        }
    return core;
}

// The cells within `reach` steps (eight neighbours a step) of the core.
std::vector<uint8_t> grownRim(const std::vector<uint8_t>& core, const PupilArea& a, int reach) {
    const int aw = a.aw, ah = a.ah;
    std::vector<uint8_t> near = core;
    for (int step = 0; step < reach; ++step) {
        std::vector<uint8_t> grown = near;
        for (int y = 0; y < ah; ++y)
            for (int x = 0; x < aw; ++x) {
                if (near[static_cast<size_t>(y) * aw + x]) continue;
                bool touches = false;
                for (int dy = -1; dy <= 1 && !touches; ++dy)
                    for (int dx = -1; dx <= 1 && !touches; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        touches = nx >= 0 && ny >= 0 && nx < aw && ny < ah &&
                                  near[static_cast<size_t>(ny) * aw + nx];
                    }
                if (touches) grown[static_cast<size_t>(y) * aw + x] = 1;
            }
        near.swap(grown);
    }
    return near;
}

// How much of its red a rim pixel loses: more the redder it is, less where green leads blue.
float rimWeight(const uint8_t* p, const Layout& l) {
    const int red = sample8(p, l, l.red), green = sample8(p, l, 1), blue = sample8(p, l, l.blue);
    const float excess = float(red - std::max(green, blue));
    const float redness = std::min(1.0f, std::max(0.0f, (excess - 5.0f) / 30.0f));
    const float notSkin = std::min(1.0f, std::max(0.0f, 1.0f - float(green - blue - 5) / 20.0f));
    return redness * notSkin;
}

// A pixel's red moved `wgt` of the way to the mean of its green and blue.
void darkenRed(uint8_t* p, const Layout& l, float wgt) {
    if (l.bytesPerSample == 1) {
        const int grey = (p[1] + p[l.blue]) / 2;
        p[l.red] = static_cast<uint8_t>(
            wgt >= 1.0f ? grey : std::lround(p[l.red] - wgt * (p[l.red] - grey)));
        return;
    }
    uint16_t red, g, b;
    std::memcpy(&red, p + 2 * l.red, 2);
    std::memcpy(&g, p + 2, 2);
    std::memcpy(&b, p + 2 * l.blue, 2);
    const int grey = (g + b) / 2;
    const uint16_t v =
        static_cast<uint16_t>(wgt >= 1.0f ? grey : std::lround(red - wgt * (red - grey)));
    std::memcpy(p + 2 * l.red, &v, 2);
}

// Turns the red pupil inside [x0, x1) x [y0, y1) dark: the clearly red pixels (margin 30) of
// the box grown by half its size lose their red to the mean of green and blue, and so, in
// part, do the reddish pixels of the rim round them, the pupil's soft edge that would
// otherwise stay a red ring. The rim's share grows with its redness and shrinks where green
// leads blue (eyelid skin, not the blend of a red pupil with the iris).
void correctPupil(RE_IMAGE* image, const Layout& l, int x0, int y0, int x1, int y1) {
    const int gx = std::max(2, (x1 - x0) / 2), gy = std::max(2, (y1 - y0) / 2);
    const int ax = std::max(0, x0 - gx), ay = std::max(0, y0 - gy);
    const PupilArea a{ax, ay, std::min(image->width, x1 + gx) - ax,
                      std::min(image->height, y1 + gy) - ay};
    if (a.aw <= 0 || a.ah <= 0) return;
    std::vector<float> weight(static_cast<size_t>(a.aw) * a.ah, 0.0f);
    const std::vector<uint8_t> core = redCore(image, l, a);
    // The rim: within a quarter of the pupil's size (at least two pixels) of its red core.
    const std::vector<uint8_t> near =
        grownRim(core, a, std::max(2, std::min(x1 - x0, y1 - y0) / 4));
    for (int y = 0; y < a.ah; ++y)
        for (int x = 0; x < a.aw; ++x) {
            const size_t i = a.at(x, y);
            if (core[i])
                weight[i] = 1.0f;
            else if (near[i])
                weight[i] = rimWeight(pixelAt(image, l, a.ax + x, a.ay + y), l);
        }
    for (int y = 0; y < a.ah; ++y)
        for (int x = 0; x < a.aw; ++x) {
            const float wgt = weight[a.at(x, y)];
            if (wgt <= 0.0f) continue;
            darkenRed(const_cast<uint8_t*>(pixelAt(image, l, a.ax + x, a.ay + y)), l, wgt);
        }
}

// Without search areas, red pupils come in pairs: a blob stays when another of about its size
// (sides within a factor of two) lies 3 to 20 times its larger side away, no steeper than 45
// degrees; a lone red spot (a lip corner, a badge on a shirt) goes.
void keepPairs(std::vector<RE_RECT>* blobs) {
    std::vector<bool> paired(blobs->size(), false);
    for (size_t i = 0; i < blobs->size(); ++i)
        for (size_t j = i + 1; j < blobs->size(); ++j) {
            const RE_RECT& a = (*blobs)[i];
            const RE_RECT& b = (*blobs)[j];
            const int sideA = std::max(a.width, a.height), sideB = std::max(b.width, b.height);
            if (sideA > 2 * sideB || sideB > 2 * sideA) continue;
            const double dx = (a.x + a.width / 2.0) - (b.x + b.width / 2.0);
            const double dy = (a.y + a.height / 2.0) - (b.y + b.height / 2.0);
            const double apart = std::hypot(dx, dy), side = std::max(sideA, sideB);
            if (apart < 3 * side || apart > 20 * side || std::fabs(dy) > std::fabs(dx)) continue;
            paired[i] = paired[j] = true;
        }
    std::vector<RE_RECT> kept;
    for (size_t i = 0; i < blobs->size(); ++i)
        if (paired[i]) kept.push_back((*blobs)[i]);
    blobs->swap(kept);
}

}  // namespace

extern "C" {

RE_EXPORT unsigned ReDetectAutoEx(const RE_IMAGE* image, RE_EXTRA_INFO* extra, const RE_ROI* roi,
                                  RE_PROGRESS progress, void* user, unsigned /*flags*/,
                                  RE_LIST* list) {
    Layout l;
    if (const unsigned s = checkImage(image, &l)) return s;
    if (!listValid(list)) return RE_E_ARGUMENT;
    if (extra && extra->size != sizeof(RE_EXTRA_INFO)) return RE_E_ARGUMENT;
    if (roi && (roi->size != sizeof(RE_ROI) || (roi->count && !roi->rects))) return RE_E_ARGUMENT;
    if (ask(progress, user, 0)) return RE_E_CANCELLED;
    std::vector<RE_RECT> found;
    try {
        std::vector<uint8_t> mask(static_cast<size_t>(image->width) * image->height, 0);
        if (roi && roi->count) {
            for (uint32_t i = 0; i < roi->count; ++i)
                findBlobs(image, l, roi->rects[i], mask, &found);
        } else {
            findBlobs(image, l, RE_RECT{0, 0, image->width, image->height}, mask, &found);
            keepPairs(&found);
        }
    } catch (const std::bad_alloc&) {
        return RE_E_MEMORY;
    }
    const int refW = image->listWidth > 0 ? image->listWidth : image->width;
    const int refH = image->listHeight > 0 ? image->listHeight : image->height;
    for (const RE_RECT& r : found) {
        auto* e = static_cast<RE_ENTRY*>(std::calloc(1, sizeof(RE_ENTRY)));
        if (!e) return RE_E_MEMORY;
        // One pixel of margin, then into the list's size.
        const long long x = std::max(0, r.x - 1), y = std::max(0, r.y - 1);
        const long long xe = std::min(image->width, r.x + r.width + 1);
        const long long ye = std::min(image->height, r.y + r.height + 1);
        e->region.x = static_cast<int32_t>(x * refW / image->width);
        e->region.y = static_cast<int32_t>(y * refH / image->height);
        e->region.width =
            static_cast<int32_t>((xe * refW + image->width - 1) / image->width) - e->region.x;
        e->region.height =
            static_cast<int32_t>((ye * refH + image->height - 1) / image->height) - e->region.y;
        e->region.refWidth = refW;
        e->region.refHeight = refH;
        listAppend(list, e);
    }
    if (ask(progress, user, 100)) return RE_E_CANCELLED;
    return found.empty() ? RE_NOT_FOUND : RE_OK;
}

RE_EXPORT unsigned ReCorrectRegions(RE_IMAGE* image, RE_LIST* list, RE_PROGRESS progress,
                                    void* user, unsigned /*flags*/) {
    Layout l;
    if (const unsigned s = checkImage(image, &l)) return s;
    if (!listValid(list)) return RE_E_ARGUMENT;
    if (ask(progress, user, 0)) return RE_E_CANCELLED;
    try {
        for (RE_LIST* n = list->next; n != list; n = n->next) {
            const RE_REGION& r = reinterpret_cast<RE_ENTRY*>(n)->region;
            if (r.refWidth <= 0 || r.refHeight <= 0) continue;
            const long long w = image->width, h = image->height;
            const long long x0 = std::max(0LL, r.x * w / r.refWidth);
            const long long y0 = std::max(0LL, r.y * h / r.refHeight);
            const long long x1 =
                std::min(w, ((r.x + 0LL + r.width) * w + r.refWidth - 1) / r.refWidth);
            const long long y1 =
                std::min(h, ((r.y + 0LL + r.height) * h + r.refHeight - 1) / r.refHeight);
            if (x1 <= x0 || y1 <= y0) continue;
            correctPupil(image, l, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                         static_cast<int>(y1));
        }
    } catch (const std::bad_alloc&) {
        return RE_E_MEMORY;
    }
    if (ask(progress, user, 100)) return RE_E_CANCELLED;
    return RE_OK;
}

RE_EXPORT unsigned ReCorrectAuto(RE_IMAGE* image, const RE_ROI* roi, RE_PROGRESS progress,
                                 void* user, unsigned flags, unsigned /*reserved*/) {
    RE_LIST list;
    listInit(&list);
    unsigned s = ReDetectAutoEx(image, nullptr, roi, progress, user, flags, &list);
    if (s == RE_OK) s = ReCorrectRegions(image, &list, progress, user, flags);
    ReListEmpty(&list);
    return s;
}

RE_EXPORT unsigned ReListEmpty(RE_LIST* list) {
    if (!listValid(list)) return RE_E_ARGUMENT;
    RE_LIST* n = list->next;
    while (n != list) {
        RE_LIST* next = n->next;
        std::free(reinterpret_cast<RE_ENTRY*>(n));
        n = next;
    }
    listInit(list);
    return RE_OK;
}

}  // extern "C"
