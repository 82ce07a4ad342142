/*
 * Reconstructs, fills, labels, filters and dilates 8-bit planes. Reconstruction and labelling work
 * on copies with a one-pixel border, so neighbour offsets need no edge tests, and the results are
 * mapped back to W x H afterwards. imreconstruct runs a forward scan, a backward scan that queues
 * unfinished pixels, then propagation from that queue, in this order. imfill_grey turns hole
 * filling into a reconstruction of the complement, and bwareaopen_grey builds on
 * connected_components. The dilations change the caller's plane and let either black or white
 * grow.
 */
#include "morphology.h"

#include <algorithm>
#include <cstring>

#include "greytoolbox.h"

namespace {

// Neighbour offsets in a padded plane of width Wp.
struct Neighbours {
    int32_t all[8];
    // Only the first count entries of all and the first half entries of before and after are set.
    // The others stay 0, which would name the pixel itself, so loops must stop at these limits.
    int count;
    int32_t before[4];  // visited before p in raster order
    int32_t after[4];   // visited before p in anti-raster order
    int half;
};

// A connectivity other than 4 gives the 8-neighbourhood. With Wp = 6 and connectivity 4 the
// offsets are -6, -1, 1 and 6.
Neighbours neighbours(int32_t Wp, int32_t connectivity) {
    Neighbours n{};
    if (connectivity == 4) {
        const int32_t all[4] = {-Wp, -1, 1, Wp};
        std::copy(all, all + 4, n.all);
        n.count = 4;
        n.before[0] = -Wp, n.before[1] = -1;
        n.after[0] = 1, n.after[1] = Wp;
        n.half = 2;
    } else {
        const int32_t all[8] = {-Wp - 1, -Wp, -Wp + 1, -1, 1, Wp - 1, Wp, Wp + 1};
        std::copy(all, all + 8, n.all);
        n.count = 8;
        const int32_t before[4] = {-Wp - 1, -Wp, -Wp + 1, -1};
        const int32_t after[4] = {1, Wp - 1, Wp, Wp + 1};
        std::copy(before, before + 4, n.before);
        std::copy(after, after + 4, n.after);
        n.half = 4;
    }
    return n;
}

// The border value must be neutral for the caller's algorithm: 0 for a reconstruction, the
// background colour for labelling.
std::vector<uint8_t> padded(const uint8_t* plane, int32_t W, int32_t H, uint8_t border) {
    const int32_t Wp = W + 2;
    std::vector<uint8_t> out(static_cast<size_t>(Wp) * (H + 2), border);
    for (int32_t y = 0; y < H; ++y)
        std::memcpy(&out[static_cast<size_t>(y + 1) * Wp + 1], plane + static_cast<size_t>(y) * W,
                    W);
    return out;
}

}  // namespace

// Carries bright values right and down in one pass: a pixel reads neighbours already updated in
// the same scan, and the mask caps the result. The zero border never raises a pixel.
void scan_raster_order(uint8_t* J, const uint8_t* I, int32_t Wp, int32_t Hp, int32_t connectivity) {
    const Neighbours n = neighbours(Wp, connectivity);
    for (int32_t y = 1; y < Hp - 1; ++y) {
        for (int32_t x = 1; x < Wp - 1; ++x) {
            const int32_t p = y * Wp + x;
            uint8_t v = J[p];
            for (int k = 0; k < n.half; ++k) v = std::max(v, J[p + n.before[k]]);
            J[p] = std::min(v, I[p]);
        }
    }
}

// Carries values left and up, and queues the pixels from which growth is still possible. It
// expects J as scan_raster_order left it.
void scan_antiraster_order(uint8_t* J, const uint8_t* I, int32_t Wp, int32_t Hp,
                           int32_t connectivity, LMVPixelQueue& queue) {
    const Neighbours n = neighbours(Wp, connectivity);
    for (int32_t y = Hp - 2; y >= 1; --y) {
        for (int32_t x = Wp - 2; x >= 1; --x) {
            const int32_t p = y * Wp + x;
            uint8_t v = J[p];
            for (int k = 0; k < n.half; ++k) v = std::max(v, J[p + n.after[k]]);
            J[p] = std::min(v, I[p]);
            for (int k = 0; k < n.half; ++k) {
                const int32_t q = p + n.after[k];
                // A later neighbour was already visited in this scan, so if it can still rise
                // through p, only the queue can do it. A pixel may be queued once for each such
                // neighbour; repeats cost time but don't change the result.
                if (J[q] < J[p] && J[q] < I[q]) queue.push_back(p);
            }
        }
    }
}

// Since J never exceeds I, a difference means that q still has room to rise. Border pixels have J
// = I = 0 and so always fail, which keeps the queue inside the padded plane.
bool propagation_check(const uint8_t* J, const uint8_t* I, int32_t p, int32_t q) {
    return J[q] < J[p] && I[q] != J[q];
}

void propagation_step(uint8_t* J, const uint8_t* I, int32_t Wp, int32_t Hp, int32_t connectivity,
                      LMVPixelQueue& queue) {
    const Neighbours n = neighbours(Wp, connectivity);
    const int32_t lastRow = (Hp - 1) * Wp;
    while (!queue.empty()) {
        const int32_t p = queue.front();
        queue.pop_front();
        // Offsets from the last row would point past the end of the buffer, so such entries are
        // dropped.
        if (p >= lastRow) continue;
        for (int k = 0; k < n.count; ++k) {
            const int32_t q = p + n.all[k];
            if (propagation_check(J, I, p, q)) {
                // Each push follows a strict rise of J[q], which is bounded by I[q], so the loop
                // ends.
                J[q] = std::min(J[p], I[q]);
                queue.push_back(q);
            }
        }
    }
}

void imreconstruct(uint8_t* out, const uint8_t* marker, const uint8_t* mask, int32_t W, int32_t H,
                   int32_t connectivity) {
    if (W <= 0 || H <= 0) return;
    const int32_t Wp = W + 2, Hp = H + 2;
    std::vector<uint8_t> J = padded(marker, W, H, 0), I = padded(mask, W, H, 0);
    // Establishes marker <= mask, the condition propagation_check relies on.
    for (size_t i = 0; i < J.size(); ++i) J[i] = std::min(J[i], I[i]);
    LMVPixelQueue queue;
    scan_raster_order(J.data(), I.data(), Wp, Hp, connectivity);
    scan_antiraster_order(J.data(), I.data(), Wp, Hp, connectivity, queue);
    propagation_step(J.data(), I.data(), Wp, Hp, connectivity, queue);
    for (int32_t y = 0; y < H; ++y)
        std::memcpy(out + static_cast<size_t>(y) * W, &J[static_cast<size_t>(y + 1) * Wp + 1], W);
}

// Keeps the first and last column only; the top and bottom rows are cleared between them as well.
// A plane at most 2 wide stays as it is.
void set_nonborder_pixels_to_0(uint8_t* plane, int32_t W, int32_t H) {
    if (W <= 2) return;
    for (int32_t y = 0; y < H; ++y) std::memset(plane + static_cast<size_t>(y) * W + 1, 0, W - 2);
}

void imcomplement(uint8_t* plane, int32_t n) {
    for (int32_t i = 0; i < n; ++i) plane[i] = static_cast<uint8_t>(255 - plane[i]);
}

// Fills dark areas that have no dark path to the left or right column; with inverted, bright ones.
// Example: a 0 pixel in a plane of 200 has mask 255 among 55. Reconstruction lifts its marker from
// 0 to 55 only, and the final complement gives 200.
void imfill_grey(uint8_t* plane, int32_t W, int32_t H, int32_t connectivity, bool inverted) {
    if (W <= 0 || H <= 0) return;
    const int32_t n = W * H;
    const int32_t conn = connectivity == 4 ? 4 : 8;
    if (inverted) imcomplement(plane, n);
    // Mask and marker are copies, so plane is free to serve as the output of imreconstruct.
    std::vector<uint8_t> mask(plane, plane + n);
    imcomplement(mask.data(), n);
    std::vector<uint8_t> marker = mask;
    set_nonborder_pixels_to_0(marker.data(), W, H);
    imreconstruct(plane, marker.data(), mask.data(), W, H, conn);
    imcomplement(plane, n);
    if (inverted) imcomplement(plane, n);
}

std::vector<std::vector<int32_t>> connected_components(const uint8_t* plane, int32_t W, int32_t H,
                                                       int32_t connectivity, bool white) {
    std::vector<std::vector<int32_t>> components;
    if (W <= 0 || H <= 0) return components;
    const uint8_t F = white ? 255 : 0, B = white ? 0 : 255;
    const int32_t Wp = W + 2, Hp = H + 2;
    std::vector<uint8_t> work = padded(plane, W, H, B);
    const Neighbours n = neighbours(Wp, connectivity == 4 ? 4 : 8);
    for (int32_t y = 1; y < Hp - 1; ++y) {
        for (int32_t x = 1; x < Wp - 1; ++x) {
            int32_t start = y * Wp + x;
            // Growth accepts the exact colour F, but anything other than B can start a component.
            // The white row 255, 128, 255 therefore gives {0} and {1, 2}.
            if (work[start] == B) continue;
            work[start] = B;
            std::vector<int32_t> list{start};
            // The list is both the result and the breadth-first queue. It is read by index because
            // push_back may move its storage, and pixels are set to B when added so that none
            // enters twice.
            for (size_t read = 0; read < list.size(); ++read) {
                for (int k = 0; k < n.count; ++k) {
                    const int32_t q = list[read] + n.all[k];
                    if (work[q] == F) {
                        work[q] = B;
                        list.push_back(q);
                    }
                }
            }
            // Back to unpadded indices: with W = 4 and Wp = 6, index 15 is padded row 2, column 3,
            // and becomes 1 * 4 + 2 = 6.
            for (int32_t& idx : list) idx = (idx / Wp - 1) * W + (idx % Wp - 1);
            components.push_back(std::move(list));
        }
    }
    return components;
}

void bwareaopen_grey(uint8_t* plane, int32_t W, int32_t H, int32_t area, int32_t connectivity,
                     bool white) {
    // The area counts in ten-thousandths of the plane: 30 on 640 x 480 gives 921.6, cut to 921, so
    // components of up to 920 pixels are removed. Zero or a negative area removes nothing.
    const double threshold = static_cast<double>(area) / 10000.0 * W * H;
    const size_t minimum = threshold > 0 ? static_cast<size_t>(threshold) : 0;
    const uint8_t replacement = white ? 0 : 255;
    for (const auto& component : connected_components(plane, W, H, connectivity, white))
        if (component.size() < minimum)
            for (int32_t idx : component) plane[idx] = replacement;
}

void bwdilateHorizontal(uint8_t* plane, int32_t W, int32_t H, int32_t size, bool black) {
    if (W <= 0 || H <= 0) return;
    int32_t L = size | 1;
    if (L < 3) L = 3;
    const uint8_t targetValue = black ? 0 : 255;
    auto isTarget = [black](uint8_t v) { return black ? v == 0 : v != 0; };
    std::vector<uint8_t> row(W);
    std::vector<int32_t> prefix(W + 1);
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* src = plane + static_cast<size_t>(y) * W;
        std::memcpy(row.data(), src, W);
        prefix[0] = 0;
        // Prefix counts answer each window query in constant time whatever L is. They are complete
        // before the row is written, so new pixels don't spread further.
        for (int32_t x = 0; x < W; ++x) prefix[x + 1] = prefix[x] + (isTarget(row[x]) ? 1 : 0);
        auto windowHas = [&](int32_t from, int32_t to) {  // [from, to)
            from = std::max(from, 0);
            to = std::min(to, W);
            return from < to && prefix[to] - prefix[from] > 0;
        };
        const int32_t half = L / 2;
        const bool first = windowHas(0, L);
        const bool last = windowHas(W - L, W);
        // The first L pixels share the window [0, L) and the last L / 2 share [W - L, W); others
        // use a centred one. With L = 5, pixels 0 to 4 look at [0, 5) and pixel 5 at [3, 8).
        for (int32_t x = 0; x < W; ++x) {
            bool hit;
            if (x < L)
                hit = first;
            else if (x >= W - half)
                hit = last;
            else
                hit = windowHas(x - half, x + half + 1);
            if (hit) src[x] = targetValue;
        }
    }
}

// A row pass on the plane and one on its transpose together give a square window.
void bwdilate(uint8_t* plane, int32_t W, int32_t H, int32_t size, bool black) {
    if (W <= 0 || H <= 0) return;
    bwdilateHorizontal(plane, W, H, size, black);
    std::vector<uint8_t> t(static_cast<size_t>(W) * H);
    transpose(t.data(), plane, W, H);
    bwdilateHorizontal(t.data(), H, W, size, black);
    transpose(plane, t.data(), H, W);
}

void bwdilateNaive(uint8_t* plane, int32_t W, int32_t H, int32_t size, bool black) {
    if (W <= 0 || H <= 0) return;
    size |= 1;
    if (size < 3) size = 3;
    if (size <= 5) {
        // Decisions read this copy; reading plane would let freshly set pixels grow again. A
        // margin of size pixels on each side is left unchanged.
        const std::vector<uint8_t> in(plane, plane + static_cast<size_t>(W) * H);
        const int32_t r = size / 2;
        for (int32_t y = size; y < H - size; ++y) {
            for (int32_t x = size; x < W - size; ++x) {
                const uint8_t v = in[static_cast<size_t>(y) * W + x];
                if (black ? v == 0 : v != 0) continue;
                bool found = false;
                for (int32_t dy = -r; dy <= r && !found; ++dy)
                    for (int32_t dx = -r; dx <= r && !found; ++dx) {
                        const uint8_t u = in[static_cast<size_t>(y + dy) * W + x + dx];
                        found = black ? u == 0 : u != 0;
                    }
                if (found) plane[static_cast<size_t>(y) * W + x] = black ? 0 : 255;
            }
        }
        return;
    }
    // Larger sizes work on a coarse grid that samples the top left pixel of each b x b block. Size
    // 15 on 103 x 60 gives b = 5 and a 20 x 12 grid; columns 100 to 102 keep their values, while
    // all other pixels are overwritten by their block.
    const int32_t b = size / 3;
    const int32_t w = W / b, h = H / b;
    if (w <= 0 || h <= 0) return;
    std::vector<uint8_t> small(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            small[static_cast<size_t>(y) * w + x] = plane[static_cast<size_t>(y) * b * W + x * b];
    bwdilate(small.data(), w, h, 5, black);
    for (int32_t y = 0; y < h * b; ++y)
        for (int32_t x = 0; x < w * b; ++x)
            plane[static_cast<size_t>(y) * W + x] = small[static_cast<size_t>(y / b) * w + x / b];
}
