/*
 * Looks up a camera and lens in a lensfun database kept for the whole process and reworks a 16-bit
 * RGB picture by the profile found. Preloading, profile queries and correction share one database
 * pointer, filled by whichever needs it first, so preloading only moves the loading cost forward.
 * The lookup hands out pointers into that database, which is not freed after a successful load, so
 * callers own nothing. Correction then fixes vignetting in place and resamples the geometry from a
 * copy, each pass split into row bands over threads.
 */
#include "RawLensCorrection.h"

#include <lensfun/lensfun.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rawlens {

namespace {

// The database as the library's own loading finds it (whose search loses a path string for
// the process): a downloaded update when there is one, else the system's copy under the data
// folders, then the user's own additions.
lfDatabase* loadDatabase() {
    auto* db = new lfDatabase();
    bool loaded = (db->UserUpdatesDir && db->LoadDirectory(db->UserUpdatesDir)) ||
                  db->LoadDirectory("/var/lib/lensfun-updates/version_1");
    if (!loaded) {
        const char* env = std::getenv("XDG_DATA_DIRS");
        std::string dirs = env && *env ? env : "/usr/local/share:/usr/share";
        size_t start = 0;
        // An empty entry, as in "/a::/b" or after a trailing colon, is skipped, since it would
        // otherwise turn into a path at the file system root. The first folder that loads ends the
        // search, so earlier entries win.
        while (!loaded && start <= dirs.size()) {
            const size_t end = std::min(dirs.find(':', start), dirs.size());
            const std::string dir = dirs.substr(start, end - start);
            if (!dir.empty()) loaded = db->LoadDirectory((dir + "/lensfun/version_1").c_str());
            start = end + 1;
        }
    }
    // The call stands left of the || so that the user's folder is read even when a system copy has
    // already loaded; the other order would skip it.
    if (db->HomeDataDir) loaded = db->LoadDirectory(db->HomeDataDir) || loaded;
    if (!loaded && db->Load() != LF_NO_ERROR) {
        delete db;
        return nullptr;
    }
    return db;
}

const lfDatabase* database() {
    // A failed load is remembered too: the pointer stays null and later calls do not try again.
    // Threads that arrive during the first load wait for it.
    static std::once_flag once;
    static lfDatabase* db = nullptr;
    std::call_once(once, [] { db = loadDatabase(); });
    return db;
}

struct Found {
    const lfCamera* camera = nullptr;
    const lfLens* lens = nullptr;
};

// Frees the list that a lensfun search returns, but not its entries, which belong to the database.
// That is why a pointer taken from the list may outlive it. The list is null when nothing matched,
// and its end is marked by a null entry.
template <typename T>
struct LfList {
    const T** items;
    explicit LfList(const T** list) : items(list) {}
    ~LfList() { lf_free(items); }
    const T* first() const { return items ? items[0] : nullptr; }
};

// A lens can be in the database without any measurements. The calibration arrays end with a null
// pointer, so a non-null first element means at least one entry; one kind of the three is enough.
bool calibrated(const lfLens* lens) {
    return lens && ((lens->CalibDistortion && lens->CalibDistortion[0]) ||
                    (lens->CalibTCA && lens->CalibTCA[0]) ||
                    (lens->CalibVignetting && lens->CalibVignetting[0]));
}

Found find(const Shot& shot) {
    Found found;
    const lfDatabase* db = database();
    if (!db || shot.lens.empty()) return found;
    if (!shot.model.empty()) {
        LfList<lfCamera> cameras(db->FindCamerasExt(shot.make.empty() ? nullptr : shot.make.c_str(),
                                                    shot.model.c_str()));
        found.camera = cameras.first();
    }
    // The camera may be null here, for a missing model or one the database does not know; the
    // search then goes by lens name alone.
    LfList<lfLens> lenses(db->FindLenses(found.camera, nullptr, shot.lens.c_str()));
    // Without the camera no mount narrows the search, and a lens of another maker that merely
    // shares the focal length and aperture would match: only a close match counts then.
    const int minimumScore = found.camera ? 0 : 80;
    // Takes the first entry in list order that passes both tests, so an uncalibrated match is
    // passed over for a later calibrated one.
    for (int i = 0; lenses.items && lenses.items[i]; ++i) {
        const lfLens* lens = lenses.items[i];
        if (lens->Score >= minimumScore && calibrated(lens)) {
            found.lens = lens;
            break;
        }
    }
    return found;
}

// Runs `work(first, last)` over row bands on a few threads.
template <typename Work>
void overRows(int height, const Work& work) {
    // Each thread gets at least 64 rows and there are at most 8 threads. The outer max covers
    // short pictures and a hardware_concurrency of 0, its answer for unknown. With 16 cores, 3000
    // rows give min(16, 8, 46) = 8 threads, while 100 rows run on the caller's thread.
    const int threads =
        std::max(1, std::min({int(std::thread::hardware_concurrency()), 8, height / 64}));
    if (threads <= 1) {
        work(0, height);
        return;
    }
    std::vector<std::thread> pool;
    // Rounded up so that no rows are left over: 1001 rows on 8 threads make bands of 126, the last
    // one cut to 119.
    const int band = (height + threads - 1) / threads;
    for (int t = 0; t < threads; ++t) {
        const int first = t * band, last = std::min(height, first + band);
        if (first < last) pool.emplace_back([&work, first, last] { work(first, last); });
    }
    // The threads hold a reference to the caller's work, so they must finish before this returns.
    for (std::thread& thread : pool) thread.join();
}

// Bilinear read of channel c: at x = 2.25 column 2 weighs 0.75 and column 3 weighs 0.25. Positions
// outside the picture repeat its edge.
float sample(const uint16_t* pixels, int width, int height, int stride, float x, float y, int c) {
    // Tested before the clamp, because NaN passes through std::clamp and converting it to int is
    // undefined.
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.f;
    x = std::clamp(x, 0.f, float(width - 1));
    y = std::clamp(y, 0.f, float(height - 1));
    const int x0 = int(x), y0 = int(y);
    const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    const uint16_t* r0 = pixels + size_t(y0) * size_t(stride);
    const uint16_t* r1 = pixels + size_t(y1) * size_t(stride);
    const float top = float(r0[x0 * 3 + c]) * (1 - fx) + float(r0[x1 * 3 + c]) * fx;
    const float bottom = float(r1[x0 * 3 + c]) * (1 - fx) + float(r1[x1 * 3 + c]) * fx;
    return top * (1 - fy) + bottom * fy;
}

}  // namespace

void preload() {
    database();
}

bool hasProfile(const Shot& shot) {
    return find(shot).lens != nullptr;
}

bool hasProfile(const std::string& camera, const std::string& lens) {
    Shot shot;
    shot.lens = lens;
    // The maker is the first word of the platform's camera text.
    const size_t space = camera.find(' ');
    // "Canon EOS R5" splits into "Canon" and "EOS R5". A text without a space becomes the model
    // alone, and the search then runs without a maker.
    shot.make = space == std::string::npos ? std::string() : camera.substr(0, space);
    shot.model = space == std::string::npos ? camera : camera.substr(space + 1);
    return hasProfile(shot);
}

bool correct(const Shot& shot, uint16_t* pixels, int width, int height, int stride) {
    if (!pixels || width < 2 || height < 2 || shot.focalLength <= 0) return false;
    const Found found = find(shot);
    if (!found.lens) return false;
    // The crop factor of the body that took the picture comes first; the one the lens was
    // calibrated on stands in when the camera is unknown.
    const float crop = found.camera && found.camera->CropFactor > 0 ? found.camera->CropFactor
                                                                    : found.lens->CropFactor;
    lfModifier modifier(found.lens, crop > 0 ? crop : 1.f, width, height);
    int wanted = LF_MODIFY_DISTORTION | LF_MODIFY_TCA;
    if (shot.aperture > 0) wanted |= LF_MODIFY_VIGNETTING;
    // Scale 0: enlarged just enough that no empty border shows after the distortion correction.
    const int active = modifier.Initialize(found.lens, LF_PF_U16, shot.focalLength, shot.aperture,
                                           1000.f, 0.f, found.lens->Type, wanted, false);
    // Initialize reports which of the wanted corrections the profile can really supply. Leaving
    // here keeps the pixels untouched.
    if (!(active & (LF_MODIFY_DISTORTION | LF_MODIFY_TCA | LF_MODIFY_VIGNETTING))) return false;

    const int rowBytes = stride * int(sizeof(uint16_t));
    // Vignetting depends on where a pixel lay in the captured frame, so it has to be undone before
    // the geometry pass moves pixels. Each band passes its own first row as y, so that the falloff
    // is centred on the picture and not on the band.
    if (active & LF_MODIFY_VIGNETTING) {
        overRows(height, [&](int first, int last) {
            modifier.ApplyColorModification(pixels + size_t(first) * size_t(stride), 0.f,
                                            float(first), width, last - first,
                                            LF_CR_3(RED, GREEN, BLUE), rowBytes);
        });
    }
    if (active & (LF_MODIFY_DISTORTION | LF_MODIFY_TCA)) {
        // Output pixels read from other rows, which other bands may already have overwritten, so
        // reading needs a copy. It is taken after the vignetting pass and spans height * stride
        // samples, row padding included.
        std::vector<uint16_t> source(pixels, pixels + size_t(height) * size_t(stride));
        overRows(height, [&](int first, int last) {
            // Six floats a pixel: an x, y source position for each of red, green and blue. Reading
            // each channel at its own position is what removes the colour fringes.
            std::vector<float> coords(size_t(width) * 6);
            for (int y = first; y < last; ++y) {
                if (!modifier.ApplySubpixelGeometryDistortion(0.f, float(y), width, 1,
                                                              coords.data()))
                    continue;
                uint16_t* out = pixels + size_t(y) * size_t(stride);
                for (int x = 0; x < width; ++x) {
                    const float* xy = coords.data() + size_t(x) * 6;
                    for (int c = 0; c < 3; ++c) {
                        const float v = sample(source.data(), width, height, stride, xy[2 * c],
                                               xy[2 * c + 1], c);
                        out[x * 3 + c] = uint16_t(std::lround(std::clamp(v, 0.f, 65535.f)));
                    }
                }
            }
        });
    }
    return true;
}

}  // namespace rawlens
