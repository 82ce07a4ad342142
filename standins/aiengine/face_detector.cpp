// dlib's HOG frontal-face detector searched on several threads. Built plainly into the face
// library and, with LMV_FACES_AVX2, for AVX2 into a module of its own: the faces are the same.
#ifdef LMV_FACES_AVX2
// dlib sums a vector's four lanes in an order that depends on the SSE level it is built for
// (SSE2, SSSE3 and SSE4.1 each have their own), and the detector's features take those sums.
// The levels above SSE2 are hidden from dlib so that it sums as the plain build does while its
// eight-lane code runs on AVX2; the compiler's own code may still use them (results are the
// same: no fused multiply-add, no reordering).
#include <immintrin.h>
#undef __SSSE3__
#undef __SSE4_1__
#undef __SSE4_2__
#endif

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "face_detector.h"
#ifdef LMV_FACES_AVX2
#include "fhog_features.h"
#include "fhog_filter.h"
#include "hog_pyramid.h"
#endif

namespace lmvfaces {

namespace {

// Pixels of a pyramid level whose features are extracted as one band of several.
constexpr long kPixelsPerBand = 160000;

// dlib's frontal-face detector, searched on several threads. The pyramid's pictures are made
// one after the other while the features of the levels already made are extracted (a large
// level's in bands side by side), and each level is filtered by each of the detector's templates
// as soon as its features are there; each level and template is computed as dlib's own loop
// computes it, and the detections are gathered, sorted and suppressed in that loop's order, so
// the faces are dlib's to the bit. Nothing here changes while it searches: one detector serves
// every thread.
class FaceDetector : public HogSearch {
public:
    using Scanner = dlib::scan_fhog_pyramid<dlib::pyramid_down<6>>;

    explicit FaceDetector(const dlib::frontal_face_detector& read) : m_detector(read) {
        const Scanner& s = m_detector.get_scanner();
        const dlib::rectangle window = dlib::centered_rect(
            dlib::point(0, 0), s.get_detection_window_width(), s.get_detection_window_height());
        const dlib::rectangle grown = dlib::grow_rect(
            s.get_feature_extractor().image_to_feats(window, int(s.get_cell_size()), 1, 1),
            long(s.get_padding()));
        m_fhogWidth = grown.width();
        m_fhogHeight = grown.height();
        for (unsigned long i = 0; i < m_detector.num_detectors(); ++i) {
            m_banks.push_back(s.build_fhog_filterbank(m_detector.get_w(i)));
            m_thresholds.push_back(m_detector.get_w(i)(s.get_num_dimensions()));
        }
#ifdef LMV_FACES_AVX2
        for (const Scanner::fhog_filterbank& bank : m_banks) m_separable.push_back(separable(bank));
#endif
    }

    size_t templates() const override {
        return m_banks.size();
    }

    dlib::rectangle saliency(const dlib::array<dlib::array2d<float>>& feats, size_t i, bool dlibs,
                             dlib::array2d<float>& out) const override {
#ifdef LMV_FACES_AVX2
        if (!dlibs && ownPassFits(i, feats)) {
            out.set_size(feats[0].nr(), feats[0].nc());
            dlib::assign_all_pixels(out, 0);
            const KeptBuffers kept(*this);
            return ownFilters(i, feats, &out[0][0], *kept);
        }
#else
        (void)dlibs;
#endif
        return dlib::impl::apply_filters_to_fhog(m_banks[i], feats, out);
    }

    bool pyramidDown(const cv::Mat& grey, bool dlibs,
                     dlib::array2d<unsigned char>& down) const override {
        const dlib::cv_image<unsigned char> image(grey);
        if (!dlibs) return pyramidStep(image, down);
        dlib::pyramid_down<6>()(image, down);
        return false;
    }

    void features(const cv::Mat& grey, const dlib::rectangle& band, bool copied, bool dlibs,
                  dlib::array<dlib::array2d<float>>& out) const override {
        const dlib::cv_image<unsigned char> image(grey);
        auto extract = [&](const auto& picture) {
            const dlib::rectangle part = band.intersect(dlib::get_rect(picture));
            if (band.is_empty())
                levelFeatures(picture, out, dlibs);
            else
                levelFeatures(dlib::sub_image(picture, part), out, dlibs);
        };
        if (copied) {
            dlib::array2d<unsigned char> copy;
            dlib::assign_image(copy, image);
            extract(copy);
        } else {
            extract(image);
        }
    }

    void detect(const cv::Mat& grey, std::vector<dlib::rect_detection>& found, double adjust,
                size_t threads, const SearchHelpers& helpers) const override {
        const dlib::cv_image<unsigned char> image(grey);
        if (threads == 0) {
            // dlib's own search, on a copy: the detector keeps scratch buffers while it runs.
            dlib::frontal_face_detector own = m_detector;
            own(image, found, adjust);
            return;
        }
        const Scanner& s = m_detector.get_scanner();
        const auto& fe = s.get_feature_extractor();
        const int cell = int(s.get_cell_size());
        const int rowsPadding = int(m_fhogHeight), colsPadding = int(m_fhogWidth);
        const unsigned long levels = pyramidLevels(s, dlib::get_rect(image));

        // Three kinds of step, each computed as dlib's own loop computes it: the pyramid's
        // pictures, one from the one before (a single chain); the features of a level, once its
        // picture is there; the filtering of a level by one template, once its features are
        // there. Each starts as soon as what it reads is ready, so the chain, the features of
        // the first level and the filtering overlap.
        const size_t templates = m_banks.size();
        const long boxWidth = long(m_fhogWidth) - 2 * long(s.get_padding());
        const long boxHeight = long(m_fhogHeight) - 2 * long(s.get_padding());
        std::vector<std::unique_ptr<dlib::array2d<unsigned char>>> pictures(levels);
        std::vector<std::unique_ptr<dlib::array<dlib::array2d<float>>>> feats(levels);
        for (auto& f : feats) f = std::make_unique<dlib::array<dlib::array2d<float>>>();
        // Detections of template i on level l, in the scanner's order.
        std::vector<std::vector<std::pair<double, dlib::rectangle>>> hits(levels * templates);

        auto filter = [&](unsigned long l, size_t i) {
            const double thresh = m_thresholds[i] + adjust;
            std::vector<std::pair<double, dlib::rectangle>>& out = hits[l * templates + i];
            const BoxPlacement placement{cell, rowsPadding, colsPadding, boxWidth, boxHeight, l};
            auto scan = [&](const dlib::rectangle& area, const auto& saliency) {
                scanSaliency(area, saliency, thresh, fe, placement, out);
            };
            const dlib::array<dlib::array2d<float>>& f = *feats[l];
#ifdef LMV_FACES_AVX2
            if (ownPassFits(i, f)) {
                const KeptBuffers kept(*this);
                const long nc = f[0].nc();
                const size_t size = size_t(f[0].nr()) * size_t(nc);
                if (kept->saliency.size() < size) kept->saliency.resize(size);
                const float* values = kept->saliency.data();
                scan(ownFilters(i, f, kept->saliency.data(), *kept),
                     [values, nc](long r, long c) { return values[r * nc + c]; });
                return;
            }
#endif
            dlib::array2d<float> saliency;
            const dlib::rectangle area = dlib::impl::apply_filters_to_fhog(m_banks[i], f, saliency);
            scan(area, [&saliency](long r, long c) { return saliency[r][c]; });
        };
        StepQueue steps(threads);
        auto filters = [&](unsigned long l) {
            for (size_t i = 0; i < templates; ++i) steps.add([&filter, l, i] { filter(l, i); });
        };
        // A large level's features are extracted in bands of rows side by side, each by dlib's
        // extractor on the pixel rows of its cells, two cell rows more above and four below,
        // starting on a cell's edge: its cells, their histograms and their norms are then those
        // of the whole picture, computed from the same pixels in the same order.
        std::vector<std::atomic<int>> bandsLeft(levels);
        auto extract = [&](const auto& picture, unsigned long l) {
            const long nr = picture.nr(), nc = picture.nc();
            long hogRows = 0, hogCols = 0;
            const long bands = featureBands(nr, nc, cell, threads, &hogRows, &hogCols);
            if (bands <= 1) {
                levelFeatures(picture, *feats[l], false);
                filters(l);
                return;
            }
            dlib::impl_fhog::init_hog(*feats[l], int(hogRows), int(hogCols), rowsPadding,
                                      colsPadding);
            bandsLeft[l] = int(bands);
            for (long b = 0; b < bands; ++b) {
                const long first = hogRows * b / bands, end = hogRows * (b + 1) / bands;
                steps.add([&, l, first, end, nr, nc, hogRows] {
                    const long skipped = std::max(0L, first - 2);  // cell rows above the band
                    const long top = skipped * cell;
                    const long bottom = end >= hogRows ? nr : std::min(nr, (end + 4) * cell);
                    dlib::array<dlib::array2d<float>> part;
                    levelFeatures(
                        dlib::sub_image(picture, dlib::rectangle(0, top, nc - 1, bottom - 1)), part,
                        false);
                    copyBandRows(part, first, end, skipped, (rowsPadding - 1) / 2, *feats[l]);
                    if (--bandsLeft[l] == 0) filters(l);
                });
            }
        };
        auto features = [&](unsigned long l) {
            if (l == 0)
                extract(image, l);
            else
                extract(*pictures[l], l);
        };
        steps.add([&features] { features(0); });
        if (levels > 1)
            steps.add([&] {
                for (unsigned long l = 1; l < levels; ++l) {
                    pictures[l] = std::make_unique<dlib::array2d<unsigned char>>();
                    if (l == 1)
                        pyramidStep(image, *pictures[l]);
                    else
                        pyramidStep(*pictures[l - 1], *pictures[l]);
                    steps.add([&features, l] { features(l); });
                }
            });
        steps.run(helpers);
        pictures.clear();

        mergeDetections(hits, levels, found);
    }

private:
    // The levels the scanner would use for a picture of this size.
    static unsigned long pyramidLevels(const Scanner& s, dlib::rectangle rect) {
        const dlib::pyramid_down<6> pyr;
        unsigned long levels = 0;
        do {
            rect = pyr.rect_down(rect);
            ++levels;
        } while (rect.width() >= s.get_min_pyramid_layer_width() &&
                 rect.height() >= s.get_min_pyramid_layer_height() &&
                 levels < s.get_max_pyramid_levels());
        return levels;
    }

    // The bands of rows a level's features are extracted in, and its feature rows and columns.
    static long featureBands(long nr, long nc, int cell, size_t threads, long* hogRows,
                             long* hogCols) {
        const int cellRows = (int)((float)nr / (float)cell + 0.5);
        const int cellCols = (int)((float)nc / (float)cell + 0.5);
        *hogRows = std::max(cellRows - 2, 0);
        *hogCols = std::max(cellCols - 2, 0);
        if (cell <= 1 || *hogRows < 32 || *hogCols <= 0) return 1;
        return std::min<long>({long(threads), *hogRows / 16, nr * nc / kPixelsPerBand});
    }

    // A band's feature rows first ... end - 1 (from a part that starts `skipped` rows above
    // the band) into the level's features.
    static void copyBandRows(const dlib::array<dlib::array2d<float>>& part, long first, long end,
                             long skipped, long offset, dlib::array<dlib::array2d<float>>& whole) {
        for (size_t j = 0; j < whole.size(); ++j)
            for (long y = first; y < end; ++y)
                std::memcpy(&whole[j][y + offset][0], &part[j][y - skipped + offset][0],
                            sizeof(float) * size_t(whole[j].nc()));
    }

    // Where a template's box lies in the picture of a level.
    struct BoxPlacement {
        int cell, rowsPadding, colsPadding;
        long boxWidth, boxHeight;
        unsigned long level;
    };

    // The boxes of the saliency's values within `area` at or above the threshold, in the
    // scanner's order.
    template <typename Extractor, typename Saliency>
    static void scanSaliency(const dlib::rectangle& area, const Saliency& saliency, double thresh,
                             const Extractor& fe, const BoxPlacement& p,
                             std::vector<std::pair<double, dlib::rectangle>>& out) {
        const dlib::pyramid_down<6> pyr;
        for (long r = area.top(); r <= area.bottom(); ++r) {
            for (long c = area.left(); c <= area.right(); ++c) {
                const float value = saliency(r, c);
                if (value >= thresh) {
                    dlib::rectangle box = fe.feats_to_image(
                        dlib::centered_rect(dlib::point(c, r), p.boxWidth, p.boxHeight), p.cell,
                        p.rowsPadding, p.colsPadding);
                    box = pyr.rect_up(box, p.level);
                    out.push_back(std::make_pair(value, box));
                }
            }
        }
    }

    // Each template's detections over the levels, best first, then those of all templates
    // without the boxes that overlap a better one.
    void mergeDetections(const std::vector<std::vector<std::pair<double, dlib::rectangle>>>& hits,
                         unsigned long levels, std::vector<dlib::rect_detection>& found) const {
        const size_t templates = m_banks.size();
        std::vector<dlib::rect_detection> all;
        for (size_t i = 0; i < templates; ++i) {
            std::vector<std::pair<double, dlib::rectangle>> dets;
            for (unsigned long l = 0; l < levels; ++l)
                dets.insert(dets.end(), hits[l * templates + i].begin(),
                            hits[l * templates + i].end());
            std::sort(dets.rbegin(), dets.rend(), dlib::impl::compare_pair_rect);
            for (const auto& d : dets) {
                dlib::rect_detection one;
                one.detection_confidence = d.first - m_thresholds[i];
                one.weight_index = i;
                one.rect = d.second;
                all.push_back(one);
            }
        }
        found.clear();
        if (templates > 1) std::sort(all.rbegin(), all.rend());
        const dlib::test_box_overlap& overlaps = m_detector.get_overlap_tester();
        for (const dlib::rect_detection& d : all) {
            bool suppressed = false;
            for (const dlib::rect_detection& kept : found)
                suppressed = suppressed || overlaps(kept.rect, d.rect);
            if (!suppressed) found.push_back(d);
        }
    }

    // The next picture of the pyramid: this module's step where it has one (true), else dlib's.
    template <typename Image>
    static bool pyramidStep(const Image& from, dlib::array2d<unsigned char>& down) {
#ifdef LMV_FACES_AVX2
        if (pyramidDown6(from, down)) return true;
#endif
        dlib::pyramid_down<6>()(from, down);
        return false;
    }

    // A grey picture's features at the detector's cell size and padding: dlib's extractor's,
    // computed by it or (in the AVX2 build, at cell size 8) by the module's own extraction.
    template <typename Picture>
    void levelFeatures(const Picture& picture, dlib::array<dlib::array2d<float>>& out,
                       bool dlibs) const {
        const Scanner& s = m_detector.get_scanner();
        const int cell = int(s.get_cell_size());
        const int rowsPadding = int(m_fhogHeight), colsPadding = int(m_fhogWidth);
#ifdef LMV_FACES_AVX2
        if (!dlibs && cell == 8) {
            const long nr = dlib::num_rows(picture), nc = dlib::num_columns(picture);
            const FhogSize size = fhogSize(nr, nc);
            if (size.hogRows == 0 || size.hogCols == 0) {
                // dlib's planes of a picture without features: 31, empty.
                out.clear();
                out.resize(31);
                return;
            }
            dlib::impl_fhog::init_hog(out, size.hogRows, size.hogCols, rowsPadding, colsPadding);
            float* planes[31];
            for (int p = 0; p < 31; ++p)
                planes[p] = &out[p][(rowsPadding - 1) / 2][(colsPadding - 1) / 2];
            const KeptBuffers kept(*this);
            extractFhog(static_cast<const unsigned char*>(dlib::image_data(picture)),
                        dlib::width_step(picture), nr, nc, planes, out[0].nc(), kept->fhog);
            return;
        }
#else
        (void)dlibs;
#endif
        s.get_feature_extractor()(picture, out, cell, rowsPadding, colsPadding);
    }

#ifdef LMV_FACES_AVX2
    // The bank's separable filters when dlib would filter by them and they have the pass's
    // size; null for a bank dlib filters otherwise.
    static std::shared_ptr<const SeparableBank> separable(const Scanner::fhog_filterbank& bank) {
        // dlib's own choice (apply_filters_to_fhog).
        if (bank.filters.empty() ||
            double(bank.num_separable_filters()) >
                double(bank.filters.size()) *
                    double(std::min(bank.filters[0].nr(), bank.filters[0].nc())) / 3.0)
            return nullptr;
        auto made = std::make_shared<SeparableBank>();
        made->planes.resize(bank.row_filters.size());
        for (size_t i = 0; i < bank.row_filters.size(); ++i) {
            if (bank.col_filters[i].size() != bank.row_filters[i].size()) return nullptr;
            for (size_t j = 0; j < bank.row_filters[i].size(); ++j) {
                const auto& row = bank.row_filters[i][j];
                const auto& col = bank.col_filters[i][j];
                if (row.size() != SeparableBank::kTaps || col.size() != SeparableBank::kTaps)
                    return nullptr;
                SeparableBank::Component part;
                for (int n = 0; n < SeparableBank::kTaps; ++n) {
                    part.row[n] = row(n);
                    part.col[n] = col(n);
                }
                made->planes[i].push_back(part);
            }
        }
        return made;
    }

    // Whether this module's pass filters these features by template i: planes of one size,
    // one for each of the template's.
    bool ownPassFits(size_t i, const dlib::array<dlib::array2d<float>>& feats) const {
        if (!m_separable[i] || feats.size() != m_banks[i].filters.size() || feats[0].size() == 0)
            return false;
        for (const dlib::array2d<float>& plane : feats)
            if (plane.nr() != feats[0].nr() || plane.nc() != feats[0].nc()) return false;
        return true;
    }

    // The buffers of one filtering step, kept by the detector for the next (as many as steps
    // ran at once): grown as needed, never shrunk.
    struct Buffers {
        std::vector<float> saliency;
        std::vector<const float*> planes;
        FilterScratch scratch;
        FhogScratch fhog;
    };
    class KeptBuffers {
    public:
        explicit KeptBuffers(const FaceDetector& detector) : m_detector(detector) {
            std::lock_guard<std::mutex> lock(m_detector.m_keptMutex);
            if (!m_detector.m_kept.empty()) {
                m_buffers = std::move(m_detector.m_kept.back());
                m_detector.m_kept.pop_back();
            }
            if (!m_buffers) m_buffers = std::make_unique<Buffers>();
        }
        ~KeptBuffers() {
            std::lock_guard<std::mutex> lock(m_detector.m_keptMutex);
            m_detector.m_kept.push_back(std::move(m_buffers));
        }
        KeptBuffers(const KeptBuffers&) = delete;
        KeptBuffers& operator=(const KeptBuffers&) = delete;
        Buffers* operator->() const { return m_buffers.get(); }
        Buffers& operator*() const { return *m_buffers; }

    private:
        const FaceDetector& m_detector;
        std::unique_ptr<Buffers> m_buffers;
    };

    // Template i's saliency of a level's features into `values` (laid out as its planes), by
    // the pass of this module; the area dlib's filtering returns.
    dlib::rectangle ownFilters(size_t i, const dlib::array<dlib::array2d<float>>& feats,
                               float* values, Buffers& buffers) const {
        const SeparableBank& bank = *m_separable[i];
        if (bank.empty()) return dlib::rectangle();
        const long nr = feats[0].nr(), nc = feats[0].nc();
        std::vector<const float*>& planes = buffers.planes;
        planes.resize(feats.size());
        for (size_t p = 0; p < feats.size(); ++p) planes[p] = &feats[p][0][0];
        filterPlanes(bank, planes.data(), nr, nc, values, buffers.scratch);
        constexpr long first = SeparableBank::kTaps / 2, after = (SeparableBank::kTaps - 1) / 2;
        return dlib::rectangle(first, first, nc - after - 1, nr - after - 1);
    }
#endif

    // Steps run on up to `threads` threads, the calling one and kept helpers, each taking the
    // oldest step waiting; a step may add further steps. run() returns when every step added
    // has ended and rethrows the first exception (steps not started by then are skipped). A
    // helper that is to leave (SearchHelpers::leaving) takes no further step.
    class StepQueue {
    public:
        explicit StepQueue(size_t threads) : m_threads(std::max<size_t>(1, threads)) {}
        void add(std::function<void()> step) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_waiting.push_back(std::move(step));
            ++m_unfinished;
            m_changed.notify_one();
        }
        void run(const SearchHelpers& helpers) {
            helpers.share(m_threads - 1, [this, &helpers] { work(helpers); });
            if (m_failure) std::rethrow_exception(m_failure);
        }

    private:
        void work(const SearchHelpers& helpers) {
            std::unique_lock<std::mutex> lock(m_mutex);
            for (;;) {
                m_changed.wait(lock, [this] { return !m_waiting.empty() || m_unfinished == 0; });
                if (m_waiting.empty()) return;
                if (helpers.leaving()) {
                    // The step this thread was woken for goes to another.
                    m_changed.notify_all();
                    return;
                }
                std::function<void()> step = std::move(m_waiting.front());
                m_waiting.pop_front();
                lock.unlock();
                std::exception_ptr failure;
                try {
                    if (!m_failed) step();
                } catch (...) {
                    failure = std::current_exception();
                }
                lock.lock();
                if (failure && !m_failure) m_failure = failure;
                if (failure) m_failed = true;
                if (--m_unfinished == 0) m_changed.notify_all();
            }
        }

        const size_t m_threads;
        std::mutex m_mutex;
        std::condition_variable m_changed;
        std::deque<std::function<void()>> m_waiting;
        size_t m_unfinished = 0;
        std::atomic<bool> m_failed{false};
        std::exception_ptr m_failure;
    };

    dlib::frontal_face_detector m_detector;
    std::vector<Scanner::fhog_filterbank> m_banks;
#ifdef LMV_FACES_AVX2
    std::vector<std::shared_ptr<const SeparableBank>> m_separable;
    mutable std::mutex m_keptMutex;
    mutable std::vector<std::unique_ptr<Buffers>> m_kept;
#endif
    std::vector<double> m_thresholds;
    unsigned long m_fhogWidth = 0, m_fhogHeight = 0;
};

HogSearch* readDetector(const unsigned char* model, size_t size) {
    try {
        std::istringstream in(std::string(reinterpret_cast<const char*>(model), size));
        dlib::frontal_face_detector read;
        dlib::deserialize(read, in);
        return new FaceDetector(read);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

}  // namespace lmvfaces

#ifdef LMV_FACES_AVX2
extern "C" __attribute__((visibility("default"))) lmvfaces::HogSearch* lmvMakeHogSearchAVX2(
    const unsigned char* model, size_t size) {
    return lmvfaces::readDetector(model, size);
}
#else
lmvfaces::HogSearch* lmvMakeHogSearch(const unsigned char* model, size_t size) {
    return lmvfaces::readDetector(model, size);
}
#endif
