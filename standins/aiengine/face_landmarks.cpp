// Faces and 68 landmarks with dlib; OpenCV's cascade when the predictor's file is missing.
#include "face_landmarks.h"

#include <dlfcn.h>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <sstream>
#include <streambuf>
#include <system_error>
#include <thread>
#include <tuple>

#include "AllocatorTrim.h"
#include "face_detector.h"
#include "haar_cascade.h"
#include "landmark_model.h"
#include "search_pool.h"

// dlib's frontal-face detector as dlib serialises it (face_detector_model.cpp, written by the
// build).
extern const unsigned char kFrontalFaceDetector[];
extern const size_t kFrontalFaceDetectorSize;

namespace lmvfaces {

namespace {

const char* const kPredictorName = "shape_predictor_68_face_landmarks.dat";
const char* const kRawPredictorName = "shape_predictor_68_face_landmarks.raw";
const char* const kPredictorDirs[] = {"/usr/share/dlib", "/usr/local/share/dlib"};
const char* const kCascadeDirs[] = {
    "/usr/share/opencv4/haarcascades", "/usr/share/opencv/haarcascades",
    "/usr/local/share/opencv4/haarcascades", "/usr/local/share/opencv/haarcascades"};

// The detector's window is 80 pixels: a face of minFace pixels is searched at 80 / minFace.
constexpr double kWindow = 80.0;
// Largest side of the picture the detector searches; faces below the resulting size are lost.
constexpr int kMaxSearchSide = 2400;
std::atomic<int> g_searchThreads{0};
std::atomic<bool> g_wideSearch{true};
std::atomic<bool> g_ownCascade{true};

// Threads of one search: as set, else one a core up to eight, shared among the searches running
// at once (searchThreadsOf). Split further, a search costs more CPU (the bands of a pyramid
// level overlap, each thread starts afresh): when several run side by side, as in a batch, the
// cores are busy without it. The faces are the same on any number.
size_t searchThreads() {
    const int set = g_searchThreads;
    if (set != 0) return size_t(std::max(set, 1));
    return searchThreadsOf(8);
}

// The bytes of a file mapped into memory, read by dlib's deserialisation as a stream: dlib
// reads a model in small pieces, which a file stream serves several times slower.
class MappedFile : public std::streambuf {
public:
    explicit MappedFile(const std::string& path) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            void* at = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED) {
                m_bytes = static_cast<char*>(at);
                m_size = size_t(st.st_size);
                madvise(at, m_size, MADV_SEQUENTIAL);
                setg(m_bytes, m_bytes, m_bytes + m_size);
            }
        }
        close(fd);
    }
    ~MappedFile() override {
        if (m_bytes) munmap(m_bytes, m_size);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    bool valid() const { return m_bytes != nullptr; }
    const char* bytes() const { return m_bytes; }
    size_t size() const { return m_size; }

protected:
    std::streamsize xsgetn(char* to, std::streamsize count) override {
        const std::streamsize left = egptr() - gptr();
        if (count > left) count = left;
        std::memcpy(to, gptr(), size_t(count));
        setg(eback(), gptr() + count, egptr());
        return count;
    }

private:
    char* m_bytes = nullptr;
    size_t m_size = 0;
};

// Reads the shape predictor from its raw copy when that was made from this very file, else the
// file as dlib writes it; throws what dlib throws.
void readModel(const std::string& path, LandmarkModel* model) {
    {
        MappedFile raw(rawLandmarkModelPath());
        if (raw.valid() && readRawModel(raw.bytes(), raw.size(), path, model)) return;
    }
    MappedFile mapped(path);
    if (!mapped.valid())
        throw dlib::serialization_error("Unable to open " + path + " for reading.");
    std::istream in(&mapped);
    readDlibModel(in, model);
}

// The models of one reading: the 68-point predictor (about 65 MB) and the HOG detector. A search
// holds them while it runs; releaseModels() lets the held ones go once the last search ends.
struct Models {
    LandmarkModel predictor;
    bool predictorLoaded = false;
    std::unique_ptr<const HogSearch> plain;  // the detector built for any x86-64 processor
    std::unique_ptr<const HogSearch> wide;   // built for AVX2, null where it cannot run
    // dlib's detections of a grey picture (HogSearch::detect) on the search's threads.
    void detect(const cv::Mat& grey, std::vector<dlib::rect_detection>& found,
                double adjust) const {
        const HogSearch& search = wide && g_wideSearch ? *wide : *plain;
        search.detect(grey, found, adjust, g_searchThreads < 0 ? 0 : searchThreads(), searchPool());
    }
};

// The AVX2 module beside this library, or null on a processor without AVX2 or when the module
// is missing. It stays loaded: detectors it made outlive any one reading of the models.
void* wideModule() {
    static void* const handle = []() -> void* {
#if defined(__x86_64__)
        __builtin_cpu_init();
        if (!__builtin_cpu_supports("avx2")) return nullptr;
        Dl_info info;
        if (dladdr(reinterpret_cast<const void*>(&lmvMakeHogSearch), &info) == 0 || !info.dli_fname)
            return nullptr;
        const std::string library = info.dli_fname;
        const size_t slash = library.rfind('/');
        const std::string module =
            (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) +
            "/libLMVFacesAVX2.so";
        return dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
#else
        return nullptr;
#endif
    }();
    return handle;
}

// The module's detector entry, or null without the module.
LMVMakeHogSearchFn wideSearchEntry() {
    static const LMVMakeHogSearchFn entry =
        wideModule()
            ? reinterpret_cast<LMVMakeHogSearchFn>(dlsym(wideModule(), LMV_HOG_SEARCH_AVX2_ENTRY))
            : nullptr;
    return entry;
}

// The module's cascade evaluation, or null without the module.
LMVHaarCandidatesFn haarCandidatesEntry() {
    static const LMVHaarCandidatesFn entry =
        wideModule() ? reinterpret_cast<LMVHaarCandidatesFn>(
                           dlsym(wideModule(), LMV_HAAR_CANDIDATES_AVX2_ENTRY))
                     : nullptr;
    return entry;
}

struct ModelSlot {
    std::mutex mutex;    // guards models
    std::mutex reading;  // one reading at a time: a second caller waits for it
    std::shared_ptr<const Models> models;
};

ModelSlot& modelSlot() {
    static ModelSlot& slot = keptForever(new ModelSlot);
    return slot;
}

std::shared_ptr<const Models> heldModels() {
    ModelSlot& slot = modelSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.models;
}

std::shared_ptr<const Models> readModelFiles() {
    auto made = std::make_shared<Models>();
    // The detector is read from dlib's own model as dlib serialises it, written when this
    // library is built (decoding dlib's compressed copy takes half a second, this a few
    // milliseconds).
    made->plain.reset(lmvMakeHogSearch(kFrontalFaceDetector, kFrontalFaceDetectorSize));
    if (!made->plain) throw dlib::serialization_error("the built-in face detector does not read");
    if (const LMVMakeHogSearchFn wide = wideSearchEntry())
        made->wide.reset(wide(kFrontalFaceDetector, kFrontalFaceDetectorSize));
    const std::string path = landmarkModelPath();
    try {
        if (!path.empty()) {
            readModel(path, &made->predictor);
            made->predictorLoaded = made->predictor.numParts() == kLandmarks;
        }
    } catch (const std::exception&) {
        made->predictorLoaded = false;
    }
    static std::atomic<bool> told{false};
    if (!made->predictorLoaded && !told.exchange(true))
        std::fprintf(stderr,
                     "face landmarks: no 68-point shape predictor (%s, package libdlib-data): "
                     "faces come from OpenCV's cascade, without landmarks\n",
                     path.empty() ? kPredictorName : path.c_str());
    return made;
}

// The models, read when none are held.
std::shared_ptr<const Models> models() {
    if (std::shared_ptr<const Models> held = heldModels()) return held;
    ModelSlot& slot = modelSlot();
    std::lock_guard<std::mutex> reading(slot.reading);
    if (std::shared_ptr<const Models> held = heldModels()) return held;
    std::shared_ptr<const Models> made = readModelFiles();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.models = made;
    return made;
}

// Cascade files as parsed, by path; an entry is null for a file that is missing or does not
// parse.
struct ParsedCascadeFiles {
    std::mutex mutex;    // guards files and parses
    std::mutex parsing;  // one parse at a time: a second caller of the same file waits for it
    std::map<std::string, std::shared_ptr<const cv::FileStorage>> files;
    std::map<std::string, int> parses;  // by file name
};

ParsedCascadeFiles& parsedCascadeFiles() {
    static ParsedCascadeFiles& files = keptForever(new ParsedCascadeFiles);
    return files;
}

bool parsedCascadeKnown(const std::string& path, std::shared_ptr<const cv::FileStorage>* found) {
    ParsedCascadeFiles& cache = parsedCascadeFiles();
    std::lock_guard<std::mutex> lock(cache.mutex);
    const auto it = cache.files.find(path);
    if (it == cache.files.end()) return false;
    *found = it->second;
    return true;
}

void releaseParsedCascadeFiles() {
    std::map<std::string, std::shared_ptr<const cv::FileStorage>> dropped;
    ParsedCascadeFiles& cache = parsedCascadeFiles();
    std::lock_guard<std::mutex> lock(cache.mutex);
    dropped.swap(cache.files);
}

// The frontal-face cascade. detectMultiScale is not promised to be reentrant, and keeps
// buffers of the scaled pictures it searched: each search takes one of its own. The cascade's
// file is parsed once (10-40 ms) and each cascade is read from the parsed file (a few ms); a
// cascade whose buffers stayed small (its largest scaled picture at most 640 x 640 pixels) is
// kept for the next search, one that searched faces near its window's size in a large picture
// holds large buffers and is dropped.
struct Cascade {
    cv::CascadeClassifier face;
    bool loaded = false;
};

struct CascadePool {
    // A kept cascade holds up to some 5 MB of buffers, which it never gives back. A batch's
    // searches side by side use some ten at once and each read costs 3 to 15 ms of CPU: a 4 MP
    // batch of six read 45 with four kept, 13 with eight (its peak some 10 MB higher), 10 with
    // sixteen (its peak some 60 MB higher).
    static constexpr size_t kKept = 8;
    static constexpr int64_t kLargestKeptPixels = 640 * 640;
    // Once no search has handed a cascade back for this long, the kept ones go with their
    // buffers: searches come in bursts (a photograph's analysis, its face mesh, a batch), and
    // the next burst reads its first few cascades anew.
    static constexpr std::chrono::milliseconds kIdle{1000};
    std::mutex mutex;
    std::vector<std::unique_ptr<Cascade>> free;
    std::chrono::steady_clock::time_point lastReturn;
    std::condition_variable returned;
    bool dropping = false;  // the thread that drops idle cascades runs
    bool exiting = false;   // the process ends: no cascade is dropped any more
    // The cascade's file as parsed, read by every new cascade; null until the first is made or
    // when the file cannot be parsed.
    std::shared_ptr<const cv::FileStorage> parsed;
    bool parseTried = false;
    // The parsed cascade read for the AVX2 module's evaluation; null where OpenCV's runs.
    std::shared_ptr<const HaarCascade> own;
    bool ownTried = false;
};

CascadePool& cascadePool() {
    static CascadePool& pool = keptForever(new CascadePool);
    return pool;
}

void loadCascade(Cascade* made);

// Drops the kept cascades whenever none has been handed back for CascadePool::kIdle; runs for
// the life of the process (the pool is never destroyed). They are destroyed under the pool's
// lock, which the process's exit takes before OpenCV's own statics go.
void dropIdleCascades() {
    CascadePool& pool = cascadePool();
    std::unique_lock<std::mutex> lock(pool.mutex);
    for (;;) {
        pool.returned.wait(lock, [&pool] { return !pool.free.empty(); });
        if (pool.exiting) return;
        const auto due = pool.lastReturn + CascadePool::kIdle;
        if (std::chrono::steady_clock::now() < due) {
            pool.returned.wait_until(lock, due);
            continue;
        }
        pool.free.clear();
        lock.unlock();
        // Most of the buffers are smaller than what the allocator maps on its own: without a
        // trim, their pages stay with it.
        lmv::trimAllocator();
        lock.lock();
    }
}

// The pixels of the largest picture a cascade scales a picture of `pixels` to when it searches
// windows of `smallest` pixels and more: what its buffers hold.
int64_t scaledPixels(int64_t pixels, int smallest, cv::Size original) {
    const int window = std::max({smallest, original.width, original.height, 1});
    const double factor = double(std::max(original.width, original.height)) / window;
    return int64_t(double(pixels) * factor * factor);
}

// A loaded cascade for one search, kept or dropped when the search ends.
class PooledCascade {
public:
    // `pixels`: the largest scaled picture the search will make (scaledPixels).
    explicit PooledCascade(int64_t pixels) : m_keep(pixels <= CascadePool::kLargestKeptPixels) {
        CascadePool& pool = cascadePool();
        {
            std::lock_guard<std::mutex> lock(pool.mutex);
            if (!pool.free.empty()) {
                m_cascade = std::move(pool.free.back());
                pool.free.pop_back();
            }
        }
        if (!m_cascade) {
            m_cascade = std::make_unique<Cascade>();
            loadCascade(m_cascade.get());
        }
    }
    ~PooledCascade() {
        if (!m_keep || !m_cascade->loaded) return;
        CascadePool& pool = cascadePool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.free.size() >= CascadePool::kKept) return;
        pool.free.push_back(std::move(m_cascade));
        pool.lastReturn = std::chrono::steady_clock::now();
        if (pool.free.size() == 1) pool.returned.notify_one();
        if (!pool.dropping) {
            try {
                std::thread(dropIdleCascades).detach();
                pool.dropping = true;
                std::atexit([] {
                    CascadePool& ending = cascadePool();
                    std::lock_guard<std::mutex> lock(ending.mutex);
                    ending.exiting = true;
                });
            } catch (const std::system_error&) {
                // Without the thread the kept cascades stay until the models are released.
            }
        }
    }
    PooledCascade(const PooledCascade&) = delete;
    PooledCascade& operator=(const PooledCascade&) = delete;
    Cascade& operator*() const { return *m_cascade; }

private:
    std::unique_ptr<Cascade> m_cascade;
    bool m_keep;
};

void releaseCascades() {
    std::vector<std::unique_ptr<Cascade>> dropped;
    std::shared_ptr<const cv::FileStorage> parsed;
    CascadePool& pool = cascadePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    dropped.swap(pool.free);
    parsed.swap(pool.parsed);
    pool.parseTried = false;
    pool.own.reset();
    pool.ownTried = false;
    releaseParsedCascadeFiles();
}

// The cascade's file parsed, or null when no folder holds one that parses.
std::shared_ptr<const cv::FileStorage> parsedCascade() {
    CascadePool& pool = cascadePool();
    static std::mutex parsing;
    std::lock_guard<std::mutex> once(parsing);
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.parseTried) return pool.parsed;
    }
    std::shared_ptr<const cv::FileStorage> made;
    for (const char* dir : kCascadeDirs) {
        std::shared_ptr<const cv::FileStorage> file =
            parsedCascadeFile(std::string(dir) + "/haarcascade_frontalface_alt2.xml");
        if (!file) continue;
        try {
            cv::CascadeClassifier probe;
            if (!probe.read(file->getFirstTopLevelNode())) continue;
        } catch (const cv::Exception&) {
            continue;
        }
        made = std::move(file);
        break;
    }
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.parsed = made;
    pool.parseTried = true;
    return made;
}

// A cascade read from the parsed file, as CascadeClassifier::load reads it from the file.
void loadCascade(Cascade* made) {
    const std::shared_ptr<const cv::FileStorage> parsed = parsedCascade();
    if (!parsed) return;
    try {
        made->loaded = made->face.read(parsed->getFirstTopLevelNode());
    } catch (const cv::Exception&) {
        made->loaded = false;
    }
}

// The cascade for the AVX2 module's evaluation, or null where OpenCV's own runs: without the
// module, with the module's evaluation turned off, or for a cascade file it does not take.
std::shared_ptr<const HaarCascade> ownCascade() {
    if (!g_ownCascade || !haarCandidatesEntry()) return nullptr;
    CascadePool& pool = cascadePool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.ownTried) return pool.own;
    }
    const std::shared_ptr<const cv::FileStorage> parsed = parsedCascade();
    std::shared_ptr<const HaarCascade> read =
        parsed ? readHaarCascade(parsed->getFirstTopLevelNode()) : nullptr;
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.ownTried) {
        pool.own = std::move(read);
        pool.ownTried = true;
    }
    return pool.own;
}

bool cascadeLoads() {
    static const bool loads = [] {
        Cascade probe;
        loadCascade(&probe);
        return probe.loaded;
    }();
    return loads;
}

cv::Mat greyOf(const cv::Mat& picture) {
    if (picture.channels() == 1) return picture;
    cv::Mat grey;
    cv::cvtColor(picture, grey, picture.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
    return grey;
}

dlib::rectangle toDlib(const cv::Rect& r) {
    return dlib::rectangle(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1);
}

std::vector<cv::Point2f> shapeIn(const Models& m, const cv::Mat& grey, const dlib::rectangle& box) {
    const dlib::cv_image<unsigned char> image(grey);
    const dlib::full_object_detection shape = m.predictor(image, box);
    std::vector<cv::Point2f> points(kLandmarks);
    for (int i = 0; i < kLandmarks; ++i)
        points[size_t(i)] =
            cv::Point2f(float(shape.part(unsigned(i)).x()), float(shape.part(unsigned(i)).y()));
    return points;
}

cv::Point2f mean(const std::vector<cv::Point2f>& p, int first, int count) {
    cv::Point2f s(0, 0);
    for (int i = first; i < first + count; ++i) s += p[size_t(i)];
    return s * (1.0f / float(count));
}

constexpr double kCascadeScaleFactor = 1.1;
constexpr int kCascadeNeighbours = 3;

// detectMultiScale groups its windows as they are and cuts the grouped boxes to the picture.
void groupAndCut(const cv::Mat& equalised, std::vector<cv::Rect>* boxes,
                 std::vector<int>* neighbours) {
    constexpr double kGroupEps = 0.2;
    cv::groupRectangles(*boxes, *neighbours, kCascadeNeighbours, kGroupEps);
    const cv::Rect frame(0, 0, equalised.cols, equalised.rows);
    size_t kept = 0;
    for (size_t i = 0; i < boxes->size(); ++i) {
        const cv::Rect cut = (*boxes)[i] & frame;
        if (cut.empty()) continue;
        (*boxes)[kept] = cut;
        (*neighbours)[kept] = (*neighbours)[i];
        ++kept;
    }
    boxes->resize(kept);
    neighbours->resize(kept);
}

// A window size detectMultiScale searches, with the share of the work it takes (the windows
// it places: a step of 2 pixels up to twice the window's size).
struct CascadeWindow {
    cv::Size window;
    double work;
};

// The window sizes, smallest first.
std::vector<CascadeWindow> cascadeWindows(cv::Size original, const cv::Mat& equalised,
                                          int minFace) {
    std::vector<CascadeWindow> sizes;
    for (double factor = 1;; factor *= kCascadeScaleFactor) {
        const cv::Size window(cvRound(original.width * factor), cvRound(original.height * factor));
        if (window.width > equalised.cols || window.height > equalised.rows) break;
        if (window.width < minFace || window.height < minFace) continue;
        const double step = factor > 2. ? 1. : 2.;
        sizes.push_back({window, double(equalised.cols) / factor * double(equalised.rows) / factor /
                                     (step * step)});
    }
    return sizes;
}

// Consecutive groups of about equal work, one a search thread; two sizes of the same window
// stay together. The grouped faces do not depend on how the sizes are split. Each group as
// its smallest and largest window.
std::vector<std::pair<cv::Size, cv::Size>> windowRanges(const std::vector<CascadeWindow>& sizes) {
    const size_t groups = std::min<size_t>(searchThreads(), sizes.size());
    double total = 0;
    for (const CascadeWindow& z : sizes) total += z.work;
    std::vector<std::pair<cv::Size, cv::Size>> ranges;
    size_t first = 0;
    double done = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        done += sizes[i].work;
        const bool last = i + 1 == sizes.size();
        const bool split = !last && sizes[i + 1].window != sizes[i].window &&
                           done >= total * double(ranges.size() + 1) / double(groups);
        if (last || split) {
            ranges.push_back({sizes[first].window, sizes[i].window});
            first = i + 1;
        }
    }
    return ranges;
}

// The evaluator of the cascade's windows: the AVX2 module with the cascade read for it, else
// OpenCV's pooled cascades.
struct CascadeEvaluator {
    std::shared_ptr<const HaarCascade> own;
    LMVHaarCandidatesFn evaluate;
    cv::Size original;
    int64_t pixels;
};

// The candidates of each range of window sizes, searched side by side; a search's exception is
// thrown again here.
std::vector<std::vector<cv::Rect>> searchRanges(
    const CascadeEvaluator& e, const cv::Mat& equalised,
    const std::vector<std::pair<cv::Size, cv::Size>>& ranges) {
    std::vector<std::vector<cv::Rect>> found(ranges.size());
    std::vector<std::exception_ptr> failures(ranges.size());
    auto search = [&](size_t g) {
        try {
            if (e.own) {
                e.evaluate(*e.own, equalised, kCascadeScaleFactor, ranges[g].first,
                           ranges[g].second, &found[g]);
                return;
            }
            const PooledCascade pooled(scaledPixels(e.pixels, ranges[g].first.width, e.original));
            if (!(*pooled).loaded) return;
            std::vector<int> ones;
            (*pooled).face.detectMultiScale(equalised, found[g], ones, kCascadeScaleFactor, 0, 0,
                                            ranges[g].first, ranges[g].second);
        } catch (...) {
            failures[g] = std::current_exception();
        }
    };
    std::atomic<size_t> next{0};
    searchPool().share(ranges.size() - 1, [&] {
        for (size_t g; !searchPool().leaving() && (g = next++) < ranges.size();) search(g);
    });
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    return found;
}

// OpenCV's detectMultiScale hands out its ungrouped windows cut to the picture: each is given
// back its window's size (the one it is cut from: the smallest that it fits, equal on each side
// the picture's edge does not cut) before the grouping.
void uncutWindows(const cv::Mat& equalised, const std::vector<CascadeWindow>& sizes,
                  std::vector<cv::Rect>* boxes) {
    for (cv::Rect& r : *boxes) {
        const bool cutRight = r.x + r.width == equalised.cols;
        const bool cutBottom = r.y + r.height == equalised.rows;
        for (const CascadeWindow& z : sizes) {
            const cv::Size w = z.window;
            if (w.width < r.width || w.height < r.height) continue;
            if ((w.width == r.width || cutRight) && (w.height == r.height || cutBottom)) {
                r.width = w.width;
                r.height = w.height;
                break;
            }
        }
    }
}

// A small picture is searched in one piece, as detectMultiScale searches it; true when it was
// (or no cascade could be had). Otherwise the evaluator's window size is set.
bool searchedWhole(CascadeEvaluator& e, const cv::Mat& equalised, int minFace,
                   std::vector<cv::Rect>* boxes, std::vector<int>* neighbours) {
    const bool small = e.pixels < 200 * 200;
    if (e.own) {
        e.original = cv::Size(e.own->windowWidth, e.own->windowHeight);
        if (!small) return false;
        e.evaluate(*e.own, equalised, kCascadeScaleFactor, cv::Size(minFace, minFace), cv::Size(),
                   boxes);
        groupAndCut(equalised, boxes, neighbours);
        return true;
    }
    const PooledCascade pooled(small ? e.pixels : 0);
    if (!(*pooled).loaded) return true;
    e.original = (*pooled).face.getOriginalWindowSize();
    if (!small && e.original.width > 0 && e.original.height > 0) return false;
    (*pooled).face.detectMultiScale(equalised, *boxes, *neighbours, kCascadeScaleFactor,
                                    kCascadeNeighbours, 0, cv::Size(minFace, minFace));
    return true;
}

// The cascade's raw detections and their neighbour counts in an equalised grey picture, as
// detectMultiScale(picture, boxes, neighbours, 1.1, 3, 0, minimum) finds them. OpenCV runs one
// parallel loop at a time in a process: a search that starts while another holds it runs on one
// thread. So the window sizes are split into groups searched side by side, each by a cascade of
// its own without grouping (a size's candidates do not depend on the other sizes), and the
// candidates of all are grouped as detectMultiScale groups its own. Where the AVX2 module
// evaluates the cascade, it finds each group's candidates instead of OpenCV (the same ones).
void cascadeSearch(const cv::Mat& equalised, int minFace, std::vector<cv::Rect>* boxes,
                   std::vector<int>* neighbours) {
    CascadeEvaluator e{ownCascade(), nullptr, cv::Size(), int64_t(equalised.cols) * equalised.rows};
    if (e.own) e.evaluate = haarCandidatesEntry();
    if (searchedWhole(e, equalised, minFace, boxes, neighbours)) return;
    const std::vector<CascadeWindow> sizes = cascadeWindows(e.original, equalised, minFace);
    if (sizes.empty()) return;
    const std::vector<std::vector<cv::Rect>> found =
        searchRanges(e, equalised, windowRanges(sizes));
    boxes->clear();
    for (const std::vector<cv::Rect>& group : found)
        boxes->insert(boxes->end(), group.begin(), group.end());
    // The module's windows are whole.
    if (!e.own) uncutWindows(equalised, sizes, boxes);
    groupAndCut(equalised, boxes, neighbours);
}

std::vector<Face> cascadeFaces(const cv::Mat& grey, int minFace) {
    std::vector<Face> faces;
    if (!cascadeLoads()) return faces;
    cv::Mat equalised;
    cv::equalizeHist(grey, equalised);
    std::vector<cv::Rect> boxes;
    std::vector<int> neighbours;
    cascadeSearch(equalised, minFace, &boxes, &neighbours);
    for (size_t i = 0; i < boxes.size() && i < neighbours.size(); ++i) {
        Face f;
        f.box = boxes[i];
        f.confidence = 0.1 * (neighbours[i] - 3);
        faces.push_back(f);
    }
    // The most confident first; among equals, in the order of their boxes.
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
        if (a.confidence != b.confidence) return a.confidence > b.confidence;
        return std::make_tuple(a.box.y, a.box.x, a.box.width, a.box.height) <
               std::make_tuple(b.box.y, b.box.x, b.box.width, b.box.height);
    });
    return faces;
}

double overlap(const cv::Rect& a, const cv::Rect& b) {
    const double both = (a & b).area();
    return both > 0 ? both / (a.area() + b.area() - both) : 0.0;
}

// The detector's second look at a cascade face: the region round it searched at a fixed face
// size with a lowered threshold; the detection that matches the box gives the landmarks.
bool confirmed(const Models& m, const cv::Mat& grey, const cv::Rect& candidate, Face* out) {
    const cv::Rect region =
        cv::Rect(candidate.x - candidate.width / 2, candidate.y - candidate.height / 2,
                 candidate.width * 2, candidate.height * 2) &
        cv::Rect(0, 0, grey.cols, grey.rows);
    if (region.width < 16 || region.height < 16) return false;
    const double scale = 120.0 / candidate.width;
    cv::Mat search;
    cv::resize(grey(region), search, cv::Size(), scale, scale,
               scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    std::vector<dlib::rect_detection> found;
    m.detect(search, found, -0.5);
    double best = 0.3;
    bool any = false;
    for (const dlib::rect_detection& d : found) {
        const cv::Rect box(int(std::lround(region.x + d.rect.left() / scale)),
                           int(std::lround(region.y + d.rect.top() / scale)),
                           int(std::lround(d.rect.width() / scale)),
                           int(std::lround(d.rect.height() / scale)));
        const double o = overlap(box, candidate);
        if (o <= best) continue;
        std::vector<cv::Point2f> points = shapeIn(m, search, d.rect);
        for (cv::Point2f& p : points) p = cv::Point2f(region.x, region.y) + p * float(1.0 / scale);
        if (!landmarksFitFace(points, box)) continue;
        best = o;
        any = true;
        out->box = box;
        out->confidence = 0;
        out->points = std::move(points);
    }
    return any;
}

// The faces of one grey picture and face size. Callers of one photograph often ask for the
// faces of the same copy (the analysis, the face mesh, the scene model): the answers of the
// last pictures are kept, and a request for a picture being searched waits for that search.
// A picture is known by its size and two 64-bit hashes of its pixels.
struct SearchKey {
    int cols = 0, rows = 0, minFace = 0;
    uint64_t hashes[2] = {0, 0};
    bool operator==(const SearchKey& o) const {
        return cols == o.cols && rows == o.rows && minFace == o.minFace &&
               hashes[0] == o.hashes[0] && hashes[1] == o.hashes[1];
    }
};

SearchKey keyOf(const cv::Mat& grey, int minFace) {
    SearchKey key;
    key.cols = grey.cols;
    key.rows = grey.rows;
    key.minFace = minFace;
    uint64_t a = 0x9e3779b97f4a7c15ull, b = 0xcbf29ce484222325ull;
    for (int y = 0; y < grey.rows; ++y) {
        const uint8_t* p = grey.ptr<uint8_t>(y);
        int x = 0;
        for (; x + 8 <= grey.cols; x += 8) {
            uint64_t w;
            std::memcpy(&w, p + x, 8);
            a = (a ^ w) * 0xff51afd7ed558ccdull;
            a ^= a >> 32;
            b = (b + w) * 0x100000001b3ull;
            b ^= b >> 29;
        }
        for (; x < grey.cols; ++x) {
            a = (a ^ p[x]) * 0xff51afd7ed558ccdull;
            b = (b + p[x]) * 0x100000001b3ull;
        }
    }
    key.hashes[0] = a;
    key.hashes[1] = b;
    return key;
}

struct SearchMemo {
    static constexpr size_t kKept = 24;
    struct Entry {
        SearchKey key;
        std::shared_future<std::vector<Face>> faces;
        std::shared_ptr<SearchUrgency> urgency;  // of the search that finds them
    };
    std::mutex mutex;
    std::list<Entry> recent;
};

SearchMemo& searchMemo() {
    static SearchMemo& memo = keptForever(new SearchMemo);
    return memo;
}

std::vector<Face> searchFaces(const cv::Mat& grey, int minFace,
                              std::shared_ptr<SearchUrgency> urgency);

}  // namespace

std::string rawLandmarkModelPath() {
    Dl_info info;
    if (dladdr(reinterpret_cast<const void*>(&rawLandmarkModelPath), &info) == 0 || !info.dli_fname)
        return std::string();
    const std::string library = info.dli_fname;
    const size_t slash = library.rfind('/');
    return (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) + "/" +
           kRawPredictorName;
}

std::string landmarkModelPath() {
    if (const char* own = std::getenv("LMV_FACE_LANDMARK_MODEL")) return own;
    for (const char* dir : kPredictorDirs) {
        const std::string path = std::string(dir) + "/" + kPredictorName;
        if (access(path.c_str(), R_OK) == 0) return path;
    }
    return std::string();
}

bool canDetect() {
    return landmarkModelPresent() || cascadeLoads();
}

bool landmarkModelPresent() {
    const std::string path = landmarkModelPath();
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

bool haveLandmarkModel() {
    return models()->predictorLoaded;
}

void readModels() {
    models();
}

std::shared_ptr<const cv::FileStorage> parsedCascadeFile(const std::string& path) {
    std::shared_ptr<const cv::FileStorage> found;
    if (parsedCascadeKnown(path, &found)) return found;
    ParsedCascadeFiles& cache = parsedCascadeFiles();
    std::lock_guard<std::mutex> once(cache.parsing);
    if (parsedCascadeKnown(path, &found)) return found;
    const bool exists = access(path.c_str(), R_OK) == 0;
    if (exists) {
        try {
            auto file = std::make_shared<cv::FileStorage>(path, cv::FileStorage::READ);
            if (file->isOpened()) found = std::move(file);
        } catch (const cv::Exception&) {
        }
    }
    const size_t slash = path.rfind('/');
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (exists) ++cache.parses[slash == std::string::npos ? path : path.substr(slash + 1)];
    cache.files[path] = found;
    return found;
}

int cascadeFileParses(const std::string& name) {
    ParsedCascadeFiles& cache = parsedCascadeFiles();
    std::lock_guard<std::mutex> lock(cache.mutex);
    const auto it = cache.parses.find(name);
    return it == cache.parses.end() ? 0 : it->second;
}

size_t keptCascades() {
    CascadePool& pool = cascadePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.free.size();
}

void releaseModels() {
    std::shared_ptr<const Models> dropped;
    {
        ModelSlot& slot = modelSlot();
        std::lock_guard<std::mutex> lock(slot.mutex);
        dropped = std::move(slot.models);
    }
    releaseCascades();
    SearchMemo& memo = searchMemo();
    std::lock_guard<std::mutex> lock(memo.mutex);
    // Searches still running keep their own entries' futures.
    memo.recent.clear();
}

std::vector<Face> detectFaces(const cv::Mat& picture, int minFace) {
    if (picture.empty() || picture.depth() != CV_8U) return {};
    const cv::Mat grey = greyOf(picture);
    if (minFace <= 0) minFace = std::max(20, std::min(grey.cols, grey.rows) / 16);
    const SearchKey key = keyOf(grey, minFace);
    std::shared_ptr<SearchUrgency> urgency = urgencyOfNewSearch();
    SearchMemo& memo = searchMemo();
    std::promise<std::vector<Face>> mine;
    std::unique_lock<std::mutex> lock(memo.mutex);
    for (auto it = memo.recent.begin(); it != memo.recent.end(); ++it) {
        if (!(it->key == key)) continue;
        const std::shared_future<std::vector<Face>> known = it->faces;
        const std::shared_ptr<SearchUrgency> running = it->urgency;
        memo.recent.splice(memo.recent.begin(), memo.recent, it);
        lock.unlock();
        // A caller waited on does not wait for a search left in the background.
        if (!urgency->background) hurry(running);
        return known.get();
    }
    memo.recent.push_front({key, mine.get_future().share(), urgency});
    if (memo.recent.size() > SearchMemo::kKept) memo.recent.pop_back();
    lock.unlock();
    try {
        std::vector<Face> faces = searchFaces(grey, minFace, std::move(urgency));
        mine.set_value(faces);
        return faces;
    } catch (...) {
        // Waiting callers get the same failure; the picture is searched afresh next time.
        mine.set_exception(std::current_exception());
        lock.lock();
        memo.recent.remove_if([&](const SearchMemo::Entry& entry) { return entry.key == key; });
        throw;
    }
}

namespace {

std::vector<Face> searchFaces(const cv::Mat& grey, int minFace,
                              std::shared_ptr<SearchUrgency> urgency) {
    // With the program's stage trace on, each search (not those answered by the memo) is named.
    static const bool traced = std::getenv("LMV_STAGE_TRACE") != nullptr;
    if (traced)
        std::fprintf(stderr, "face search of %d x %d for faces of %d pixels%s\n", grey.cols,
                     grey.rows, minFace, urgency->background ? " in the background" : "");
    const RunningSearch counted(std::move(urgency));
    std::vector<Face> faces;
    const std::shared_ptr<const Models> m = models();
    if (!m->predictorLoaded) return cascadeFaces(grey, minFace);

    double scale = kWindow / minFace;
    const int longer = std::max(grey.cols, grey.rows);
    if (longer * scale > kMaxSearchSide) scale = double(kMaxSearchSide) / longer;
    cv::Mat search;
    if (std::fabs(scale - 1.0) < 0.05) {
        scale = 1.0;
        search = grey;
    } else {
        cv::resize(grey, search, cv::Size(), scale, scale,
                   scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    }
    // The detector and the cascade search side by side.
    std::vector<dlib::rect_detection> found;
    std::vector<Face> candidates;
    std::atomic<int> next{0};
    searchPool().share(searchThreads() > 1 ? 1 : 0, [&] {
        for (int step; !searchPool().leaving() && (step = next++) < 2;) {
            if (step == 0)
                m->detect(search, found, 0.0);
            else
                candidates = cascadeFaces(grey, minFace);
        }
    });
    for (const dlib::rect_detection& d : found) {
        Face f;
        f.confidence = d.detection_confidence;
        std::vector<cv::Point2f> points = shapeIn(*m, search, d.rect);
        for (cv::Point2f& p : points) p *= float(1.0 / scale);
        f.box = cv::Rect(
            int(std::lround(d.rect.left() / scale)), int(std::lround(d.rect.top() / scale)),
            int(std::lround(d.rect.width() / scale)), int(std::lround(d.rect.height() / scale)));
        if (!landmarksFitFace(points, f.box)) continue;
        f.points = std::move(points);
        faces.push_back(std::move(f));
    }
    // Faces the cascade finds where the detector found none count when the detector, asked
    // again with a lower threshold around them, agrees (dark or soft faces).
    for (const Face& candidate : candidates) {
        bool known = false;
        for (const Face& f : faces) known = known || overlap(f.box, candidate.box) > 0.3;
        if (known) continue;
        Face f;
        if (confirmed(*m, grey, candidate.box, &f)) faces.push_back(std::move(f));
    }
    std::sort(faces.begin(), faces.end(),
              [](const Face& a, const Face& b) { return a.confidence > b.confidence; });
    return faces;
}

}  // namespace

std::vector<std::pair<cv::Rect, int>> cascadeDetections(const cv::Mat& grey, int minFace) {
    std::vector<std::pair<cv::Rect, int>> out;
    if (grey.empty() || grey.type() != CV_8UC1 || !cascadeLoads()) return out;
    cv::Mat equalised;
    cv::equalizeHist(grey, equalised);
    std::vector<cv::Rect> boxes;
    std::vector<int> neighbours;
    cascadeSearch(equalised, minFace, &boxes, &neighbours);
    for (size_t i = 0; i < boxes.size() && i < neighbours.size(); ++i)
        out.emplace_back(boxes[i], neighbours[i]);
    return out;
}

void setSearchThreads(int threads) {
    g_searchThreads = std::max(0, threads);
}

bool setWideSearch(bool wide) {
    g_wideSearch = wide;
    return wide && models()->wide;
}

size_t hogTemplates() {
    return models()->plain->templates();
}

bool hogSaliency(const dlib::array<dlib::array2d<float>>& feats, size_t i, bool wide, bool dlibs,
                 dlib::array2d<float>& out, dlib::rectangle* area) {
    const std::shared_ptr<const Models> m = models();
    const HogSearch* search = wide ? m->wide.get() : m->plain.get();
    if (!search || i >= search->templates()) return false;
    *area = search->saliency(feats, i, dlibs, out);
    return true;
}

bool hogPyramidDown(const cv::Mat& grey, bool wide, bool dlibs, dlib::array2d<unsigned char>& down,
                    bool* own) {
    const std::shared_ptr<const Models> m = models();
    const HogSearch* search = wide ? m->wide.get() : m->plain.get();
    if (!search || grey.type() != CV_8UC1) return false;
    *own = search->pyramidDown(grey, dlibs, down);
    return true;
}

bool hogFeatures(const cv::Mat& grey, const dlib::rectangle& band, bool copied, bool wide,
                 bool dlibs, dlib::array<dlib::array2d<float>>& out) {
    const std::shared_ptr<const Models> m = models();
    const HogSearch* search = wide ? m->wide.get() : m->plain.get();
    if (!search || grey.type() != CV_8UC1) return false;
    search->features(grey, band, copied, dlibs, out);
    return true;
}

std::vector<std::pair<cv::Rect, double>> hogDetections(const cv::Mat& grey, double adjust) {
    std::vector<std::pair<cv::Rect, double>> boxes;
    if (grey.empty() || grey.type() != CV_8UC1) return boxes;
    std::vector<dlib::rect_detection> found;
    models()->detect(grey, found, adjust);
    for (const dlib::rect_detection& d : found)
        boxes.emplace_back(cv::Rect(int(d.rect.left()), int(d.rect.top()), int(d.rect.width()),
                                    int(d.rect.height())),
                           d.detection_confidence);
    return boxes;
}

std::vector<cv::Rect> cascadeCandidates(const cv::Mat& grey, double scaleFactor, cv::Size minSize,
                                        cv::Size maxSize) {
    std::vector<cv::Rect> found;
    if (grey.empty() || grey.type() != CV_8UC1) return found;
    if (const std::shared_ptr<const HaarCascade> own = ownCascade()) {
        haarCandidatesEntry()(*own, grey, scaleFactor, minSize, maxSize, &found);
        const cv::Rect frame(0, 0, grey.cols, grey.rows);
        std::vector<cv::Rect> cut;
        for (const cv::Rect& r : found)
            if (!(r & frame).empty()) cut.push_back(r & frame);
        return cut;
    }
    Cascade fresh;
    loadCascade(&fresh);
    if (fresh.loaded) fresh.face.detectMultiScale(grey, found, scaleFactor, 0, 0, minSize, maxSize);
    return found;
}

bool setOwnCascade(bool own) {
    g_ownCascade = own;
    return ownCascade() != nullptr;
}

std::vector<cv::Rect> findFaces(const cv::Mat& rgb) {
    std::vector<cv::Rect> boxes;
    for (const Face& f : detectFaces(rgb)) boxes.push_back(f.box);
    return boxes;
}

bool landmarksInBox(const cv::Mat& picture, const cv::Rect& box, std::vector<cv::Point2f>* points) {
    if (!points || picture.empty() || picture.depth() != CV_8U || box.width < 8 || box.height < 8)
        return false;
    const std::shared_ptr<const Models> m = models();
    if (!m->predictorLoaded) return false;
    const cv::Mat grey = greyOf(picture);
    // The predictor works best on faces of about the detector's size or more.
    const double scale = box.width < kWindow ? kWindow / box.width : 1.0;
    std::vector<cv::Point2f> found;
    if (scale > 1.0) {
        cv::Mat larger;
        cv::resize(grey, larger, cv::Size(), scale, scale, cv::INTER_LINEAR);
        const cv::Rect scaled(int(box.x * scale), int(box.y * scale), int(box.width * scale),
                              int(box.height * scale));
        found = shapeIn(*m, larger, toDlib(scaled));
        for (cv::Point2f& p : found) p *= float(1.0 / scale);
    } else {
        found = shapeIn(*m, grey, toDlib(box));
    }
    if (!landmarksFitFace(found, box)) return false;
    *points = std::move(found);
    return true;
}

bool landmarksFitFace(const std::vector<cv::Point2f>& p, const cv::Rect& box) {
    if (p.size() != size_t(kLandmarks) || box.width <= 0 || box.height <= 0) return false;
    const cv::Point2f left = leftEyeCentre(p), right = rightEyeCentre(p);
    const cv::Point2f axis = right - left;
    const float d = std::hypot(axis.x, axis.y);
    if (d < 0.25f * box.width || d > 0.8f * box.width) return false;
    if (axis.x <= 0 || std::fabs(axis.y) > axis.x) return false;  // rolled past 45 degrees
    const cv::Point2f mid = (left + right) * 0.5f;
    const cv::Point2f down(-axis.y / d, axis.x / d);
    auto below = [&](const cv::Point2f& q) { return ((q - mid).dot(down)) / d; };
    const float nose = below(p[30]), mouth = below((p[48] + p[54]) * 0.5f), chin = below(p[8]);
    if (nose < 0.3f || nose > 1.3f || mouth < nose + 0.1f || mouth > 2.0f || chin < mouth + 0.1f ||
        chin > 3.0f)
        return false;
    // Each eye's corners on its own side of the nose.
    const float across[2] = {(p[39] - p[27]).dot(axis) / d, (p[42] - p[27]).dot(axis) / d};
    if (across[0] > 0.15f * d || across[1] < -0.15f * d) return false;
    const cv::Rect grown(box.x - box.width / 2, box.y - box.height / 2, box.width * 2,
                         box.height * 2);
    for (const cv::Point2f& q : p)
        if (!grown.contains(cv::Point(int(q.x), int(q.y)))) return false;
    return true;
}

cv::Rect boxFromEyes(cv::Point2f left, cv::Point2f right) {
    // The detector's box of a frontal face, measured on the test portraits: about 2.35 eye
    // distances wide, its top 0.75 eye distances above the eyes' middle.
    const cv::Point2f mid = (left + right) * 0.5f;
    const float d = std::max(1.0f, float(std::hypot(right.x - left.x, right.y - left.y)));
    const float side = 2.35f * d;
    return cv::Rect(int(std::lround(mid.x - side / 2)), int(std::lround(mid.y - 0.75f * d)),
                    int(std::lround(side)), int(std::lround(side)));
}

bool isSkinPixel(const uint8_t* rgb) {
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    const int y = (299 * r + 587 * g + 114 * b) / 1000;
    const int cr = ((r - y) * 713) / 1000 + 128;
    const int cb = ((b - y) * 564) / 1000 + 128;
    return y > 30 && cr >= 135 && cr <= 180 && cb >= 85 && cb <= 135;
}

bool isPaleSkinPixel(const uint8_t* rgb) {
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    const int y = (299 * r + 587 * g + 114 * b) / 1000;
    const int cr = ((r - y) * 713) / 1000 + 128;
    const int cb = ((b - y) * 564) / 1000 + 128;
    return y >= 150 && cr >= 130 && cr <= 180 && cb >= 85 && cb <= 130 && cr - cb >= 4;
}

void skinLabels(const cv::Mat& rgb, uint8_t* labels) {
    // Wide, densely textured areas are not skin, however skin-coloured the mix of their colours
    // (an embroidered cap, a patterned fabric): skin is smooth at the model's scale, its edges
    // (the outline, the lips) are lines, which fill little of a window, and an eye's lashes
    // and iris fill a small area only.
    cv::Mat grey, detail, busy, density, textured;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    cv::Laplacian(grey, detail, CV_16S);
    busy = cv::abs(detail) > 40;
    const int window = std::max(5, std::min(rgb.rows, rgb.cols) / 28 | 1);
    cv::boxFilter(busy, density, CV_8U, cv::Size(window, window), cv::Point(-1, -1), true,
                  cv::BORDER_REFLECT);
    textured = density >= 90;  // over a third of the window
    {
        cv::Mat areas, stats, centres;
        cv::connectedComponentsWithStats(textured, areas, stats, centres, 8, CV_32S);
        const int least = rgb.rows * rgb.cols / 150;
        for (int y = 0; y < rgb.rows; ++y) {
            const int* area = areas.ptr<int>(y);
            uint8_t* t = textured.ptr<uint8_t>(y);
            for (int x = 0; x < rgb.cols; ++x)
                if (t[x] && stats.at<int>(area[x], cv::CC_STAT_AREA) < least) t[x] = 0;
        }
    }
    for (int y = 0; y < rgb.rows; ++y) {
        const uint8_t* p = rgb.ptr<uint8_t>(y);
        const uint8_t* rough = textured.ptr<uint8_t>(y);
        for (int x = 0; x < rgb.cols; ++x, p += 3) {
            const int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
            uint8_t label = 0;
            if ((isSkinPixel(p) || isPaleSkinPixel(p)) && !rough[x])
                label = 3;
            else if (mx < 60 && mx - mn < 30)
                label = 1;
            labels[size_t(y) * size_t(rgb.cols) + size_t(x)] = label;
        }
    }
    // Small spots the skin encloses (blemishes, moles, a glint) are skin: a thousandth of the
    // picture at most, far less than an eye or the mouth.
    cv::Mat view(rgb.rows, rgb.cols, CV_8UC1, labels);
    cv::Mat other = view != 3, parts, stats, centres;
    const int n = cv::connectedComponentsWithStats(other, parts, stats, centres, 4, CV_32S);
    const int most = rgb.rows * rgb.cols / 1000;
    std::vector<uint8_t> enclosed(size_t(std::max(n, 1)), 0);
    for (int i = 1; i < n; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        enclosed[size_t(i)] = x > 0 && y > 0 && x + w < rgb.cols && y + h < rgb.rows &&
                              stats.at<int>(i, cv::CC_STAT_AREA) <= most;
    }
    for (int y = 0; y < rgb.rows; ++y) {
        const int* part = parts.ptr<int>(y);
        uint8_t* label = view.ptr<uint8_t>(y);
        for (int x = 0; x < rgb.cols; ++x)
            if (enclosed[size_t(part[x])]) label[x] = 3;
    }
}

cv::Point2f leftEyeCentre(const std::vector<cv::Point2f>& points) {
    return mean(points, 36, 6);
}

cv::Point2f rightEyeCentre(const std::vector<cv::Point2f>& points) {
    return mean(points, 42, 6);
}

}  // namespace lmvfaces
