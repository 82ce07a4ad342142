/*
 * Keeps earlier face-search answers in one process-wide store guarded by one mutex. Records first
 * register their models through holdFaceModels, which gives each newly held model a span number. A
 * search then gets a key from faceSearchKeyOf and asks knownFaceSearch; after a miss the models
 * run and the result goes to keepFaceSearch with the same key. Spans tie these steps together:
 * when the last hold on a model ends, its answers are dropped and older keys stop matching.
 */
#include "face_search_memo.h"

#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full,
                   kP3 = 0x165667B19E3779F9ull, kP4 = 0x85EBCA77C2B2AE63ull,
                   kP5 = 0x27D4EB2F165667C5ull;

// r must be 1 to 63; with 0 the right shift would be by 64 bits, which is undefined.
inline uint64_t rotl(uint64_t v, int r) {
    return (v << r) | (v >> (64 - r));
}

inline uint64_t lane(uint64_t acc, uint64_t word) {
    return rotl(acc + word * kP2, 31) * kP1;
}

inline uint64_t avalanche(uint64_t h) {
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    h ^= h >> 32;
    return h;
}

inline uint64_t word(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Four independent lanes over 32-byte stripes of each row's samples; a row's last partial stripe
// is padded with zeros and carries the row's length. Two 64-bit values are merged from the
// lanes in two different ways.
std::array<uint64_t, 2> hashSamples(const LMVIMAGE& p, int bytesPerPixel) {
    const size_t rowBytes = size_t(p.width) * size_t(bytesPerPixel);
    uint64_t v[4] = {kP1 + kP2, kP2, 0, 0 - kP1};
    const auto* base = static_cast<const uint8_t*>(p.data);
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* row = base + ptrdiff_t(y) * p.stride;
        size_t x = 0;
        for (; x + 32 <= rowBytes; x += 32)
            for (int k = 0; k < 4; ++k) v[k] = lane(v[k], word(row + x + 8 * k));
        // Runs for each row, even when no bytes are left over. At most 31 can remain, so byte 31
        // is free for their number: a 100-byte row gives three full stripes and a tail of 4 bytes
        // with 4 in byte 31.
        uint8_t tail[32] = {};
        std::memcpy(tail, row + x, rowBytes - x);
        tail[31] ^= uint8_t(rowBytes - x);
        for (int k = 0; k < 4; ++k) v[k] = lane(v[k], word(tail + 8 * k));
    }
    const uint64_t size = (uint64_t(rowBytes) << 32) ^ uint64_t(p.height);
    uint64_t a = rotl(v[0], 1) + rotl(v[1], 7) + rotl(v[2], 12) + rotl(v[3], 18);
    uint64_t b = (v[0] * kP4) ^ rotl(v[1] * kP5, 23) ^ rotl(v[2] * kP3, 41) ^ (v[3] + kP1);
    a = avalanche((a ^ size) * kP1 + kP4);
    b = avalanche((b + size * kP2) ^ kP5);
    return {a, b};
}

// An estimate from sizes, not capacities. It must give the same number when an answer is added and
// when it is erased, or Memo::bytes would drift; this holds because stored answers are const.
size_t bytesOf(const FaceSearchOutcome& o) {
    size_t n = sizeof o + o.faceRects.size() * sizeof(LMVFaceRect) +
               o.singleFaceLandmarks.size() * sizeof(NormalizedLandmark);
    for (const LandmarkList& l : o.faceLandmarks)
        n += sizeof l + l.size() * sizeof(NormalizedLandmark);
    return n;
}

// Counts slots, not records: a model in two slots of one record counts twice. span is set when
// count leaves 0.
struct Hold {
    size_t count = 0;
    uint64_t span = 0;
};

using Models = std::array<const ILMVAIEngine*, 4>;
using Entry = std::pair<FaceSearchKey, std::shared_ptr<const FaceSearchOutcome>>;

struct Memo {
    std::mutex mutex;
    std::unordered_map<const void*, Models> records;
    std::unordered_map<const ILMVAIEngine*, Hold> held;
    uint64_t nextSpan = 1;
    std::list<Entry> recent;  // the most recently used first
    size_t bytes = 0;
    uint64_t searched = 0, reused = 0;

    void erase(std::list<Entry>::iterator it) {
        bytes -= bytesOf(*it->second);
        recent.erase(it);
    }
    // True while each model of the key is still in the same hold as when the key was made; empty
    // slots are skipped.
    bool current(const FaceSearchKey& key) const {
        for (size_t i = 0; i < key.models.size(); ++i) {
            if (!key.models[i]) continue;
            const auto h = held.find(key.models[i]);
            if (h == held.end() || h->second.span != key.spans[i]) return false;
        }
        return true;
    }
};

// Lives as long as the library: the program unloads it when its last platform goes, after the
// platforms' searches have ended, and a memo left on the heap then would be lost with its results.
Memo& memo() {
    static Memo m;
    return m;
}

}  // namespace

void holdFaceModels(const void* record, ILMVAIEngine* const models[4]) {
    Memo& m = memo();
    std::lock_guard<std::mutex> lock(m.mutex);
    Models now{};
    for (size_t i = 0; i < now.size(); ++i) now[i] = models ? models[i] : nullptr;
    const auto was = m.records.find(record);
    const Models before = was == m.records.end() ? Models{} : was->second;
    if (before == now) return;
    // New holds are counted before old ones are released. A model in both sets goes from 1 to 2
    // and back to 1; the other order would take it to 0, end its span and drop its answers.
    for (const ILMVAIEngine* model : now) {
        if (!model) continue;
        Hold& h = m.held[model];
        if (h.count++ == 0) h.span = m.nextSpan++;
    }
    bool released = false;
    for (const ILMVAIEngine* model : before) {
        if (!model) continue;
        const auto h = m.held.find(model);
        if (h == m.held.end() || --h->second.count > 0) continue;
        m.held.erase(h);
        released = true;
    }
    if (released)
        for (auto it = m.recent.begin(); it != m.recent.end();) {
            // Taken first because erasing invalidates the iterator.
            const auto next = std::next(it);
            if (!m.current(it->first)) m.erase(it);
            it = next;
        }
    if (now == Models{})
        m.records.erase(record);
    else
        m.records[record] = now;
}

void holdFaceModelsOf(const LMVENGINEDATA* d) {
    ILMVAIEngine* const models[4] = {d->fdfrontEngine, d->fdbackEngine, d->facemeshEngine,
                                     d->faceshapeEngine};
    holdFaceModels(d, models);
}

bool faceSearchKeyOf(const LMVIMAGE& picture, ILMVAIEngine* const models[4], bool paddedCanvas,
                     FaceSearchKey* key) {
    const int bytesPerPixel = picture.format == LMV_FMT_RGBA8 ? 4 : 3;
    {
        // The lock covers only the model lookup, so hashing a large picture does not block other
        // searches. A model may be released in between, which is why keepFaceSearch checks the
        // spans again.
        Memo& m = memo();
        std::lock_guard<std::mutex> lock(m.mutex);
        if (m.held.empty()) return false;
        for (size_t i = 0; i < key->models.size(); ++i) {
            key->models[i] = models[i];
            key->spans[i] = 0;
            if (!models[i]) {
                if (i + 1 < key->models.size()) return false;
                continue;
            }
            const auto h = m.held.find(models[i]);
            if (h == m.held.end()) return false;
            key->spans[i] = h->second.span;
        }
    }
    key->pixels = hashSamples(picture, bytesPerPixel);
    key->width = picture.width;
    key->height = picture.height;
    key->bytesPerPixel = bytesPerPixel;
    key->paddedCanvas = paddedCanvas;
    return true;
}

std::shared_ptr<const FaceSearchOutcome> knownFaceSearch(const FaceSearchKey& key) {
    Memo& m = memo();
    std::lock_guard<std::mutex> lock(m.mutex);
    for (auto it = m.recent.begin(); it != m.recent.end(); ++it) {
        if (!(it->first == key)) continue;
        // splice relinks the node without copying it, so the iterator stays valid for the return.
        // The shared pointer keeps the answer alive if it is evicted later.
        m.recent.splice(m.recent.begin(), m.recent, it);
        ++m.reused;
        return it->second;
    }
    return nullptr;
}

void keepFaceSearch(const FaceSearchKey& key, std::shared_ptr<const FaceSearchOutcome> outcome) {
    if (!outcome) return;
    const size_t bytes = bytesOf(*outcome);
    Memo& m = memo();
    std::lock_guard<std::mutex> lock(m.mutex);
    ++m.searched;
    // Models let go while the search ran, an answer found meanwhile or one beyond the bounds
    // is not kept.
    if (!m.current(key) || bytes > kFaceSearchBytes) return;
    for (const Entry& e : m.recent)
        if (e.first == key) return;
    m.recent.emplace_front(key, std::move(outcome));
    m.bytes += bytes;
    // Drops the least recently used answers from the back. The new one at the front fits the byte
    // limit by itself, so the loop stops before reaching it.
    while (m.recent.size() > kFaceSearchEntries || m.bytes > kFaceSearchBytes)
        m.erase(std::prev(m.recent.end()));
}

FaceSearchCounts faceSearchCounts() {
    Memo& m = memo();
    std::lock_guard<std::mutex> lock(m.mutex);
    FaceSearchCounts c;
    c.searched = m.searched;
    c.reused = m.reused;
    c.kept = m.recent.size();
    c.keptBytes = m.bytes;
    return c;
}
