// Our red-eye library: red, round, saturated blobs become list entries; correction replaces
// their red by the mean of green and blue.
#include "RedEye.h"

#include <algorithm>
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

// Blobs found inside one search rectangle, in pixels of the image.
void findBlobs(const RE_IMAGE* image, const Layout& l, RE_RECT area, std::vector<uint8_t>& mask,
               std::vector<RE_RECT>* out) {
    const int w = image->width;
    const int x0 = std::max(0, area.x), y0 = std::max(0, area.y);
    const int x1 = std::min(w, area.x + std::max(0, area.width));
    const int y1 = std::min(image->height, area.y + std::max(0, area.height));
    if (x1 <= x0 || y1 <= y0) return;
    // 1: red and unvisited, 2: visited.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = pixelAt(image, l, x, y);
            const size_t i = static_cast<size_t>(y) * w + x;
            if (mask[i] == 0)
                mask[i] = isRed(sample8(p, l, l.red), sample8(p, l, 1), sample8(p, l, l.blue), 50)
                              ? 1
                              : 3;  // 3: looked at, not red
        }
    const int maxSide = std::max(2, std::min(image->width, image->height) / 6);
    std::vector<int> stack;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t start = static_cast<size_t>(y) * w + x;
            if (mask[start] != 1) continue;
            int minX = x, maxX = x, minY = y, maxY = y;
            long count = 0;
            stack.assign(1, static_cast<int>(start));
            mask[start] = 2;
            while (!stack.empty()) {
                const int i = stack.back();
                stack.pop_back();
                const int px = i % w, py = i / w;
                ++count;
                minX = std::min(minX, px);
                maxX = std::max(maxX, px);
                minY = std::min(minY, py);
                maxY = std::max(maxY, py);
                const int next[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
                for (const auto& n : next) {
                    if (n[0] < x0 || n[0] >= x1 || n[1] < y0 || n[1] >= y1) continue;
                    const size_t j = static_cast<size_t>(n[1]) * w + n[0];
                    if (mask[j] == 1) {
                        mask[j] = 2;
                        stack.push_back(static_cast<int>(j));
                    }
                }
            }
            const int bw = maxX - minX + 1, bh = maxY - minY + 1;
            const bool sized = bw >= 2 && bh >= 2 && bw <= maxSide && bh <= maxSide;
            const bool round = bw <= 2 * bh && bh <= 2 * bw && count * 100 >= 45L * bw * bh;
            if (sized && round && out->size() < kMaxRegions)
                out->push_back(RE_RECT{minX, minY, bw, bh});
        }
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
    for (RE_LIST* n = list->next; n != list; n = n->next) {
        const RE_REGION& r = reinterpret_cast<RE_ENTRY*>(n)->region;
        if (r.refWidth <= 0 || r.refHeight <= 0) continue;
        const long long w = image->width, h = image->height;
        const int x0 = static_cast<int>(std::max(0LL, r.x * w / r.refWidth));
        const int y0 = static_cast<int>(std::max(0LL, r.y * h / r.refHeight));
        const int x1 = static_cast<int>(
            std::min(w, ((r.x + 0LL + r.width) * w + r.refWidth - 1) / r.refWidth));
        const int y1 = static_cast<int>(
            std::min(h, ((r.y + 0LL + r.height) * h + r.refHeight - 1) / r.refHeight));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                auto* p = const_cast<uint8_t*>(pixelAt(image, l, x, y));
                if (!isRed(sample8(p, l, l.red), sample8(p, l, 1), sample8(p, l, l.blue), 30))
                    continue;
                if (l.bytesPerSample == 1) {
                    p[l.red] = static_cast<uint8_t>((p[1] + p[l.blue]) / 2);
                } else {
                    uint16_t g, b;
                    std::memcpy(&g, p + 2, 2);
                    std::memcpy(&b, p + 2 * l.blue, 2);
                    const uint16_t v = static_cast<uint16_t>((g + b) / 2);
                    std::memcpy(p + 2 * l.red, &v, 2);
                }
            }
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
