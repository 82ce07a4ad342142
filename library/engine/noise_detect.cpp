// Noise detection: default removal parameters, camera classes, built-in phone profiles and
// the survey of an image in 32 x 32 blocks.
#include "noise_detect.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "noise_common.h"
#include "workers.h"

namespace {

// PrefillParams picks its ISO thresholds by these three lists: this class gets the same strength
// and detail at any ISO, the second changes above ISO 800 and the third has three steps. A name
// must match in full apart from letter case, so an entry has to be spelled as the camera model
// string spells it.
const char* const kCameraClass1[] = {
    "Canon EOS-1D",           "Canon EOS-1D Mark II", "Canon EOS-1D Mark III",
    "Canon EOS-1D Mark II N", "Canon EOS-1DS",        "Canon EOS-1Ds Mark II",
    "Canon EOS-1Ds Mark III", "Canon EOS 5D",         "Canon EOS 5D Mark II",
    "Contax N Digital",       "DCS Pro SLR/c",        "DCS Pro SLR/n"};

const char* const kCameraClass2[] = {"Canon EOS 10D",
                                     "Canon EOS 20D",
                                     "Canon EOS 20Da",
                                     "Canon EOS 30D",
                                     "Canon EOS 40D",
                                     "Canon EOS 50D",
                                     "Canon EOS 300D Digital",
                                     "Canon EOS 350D Digital",
                                     "Canon EOS 400D DIGITAL",
                                     "Canon EOS 450D",
                                     "Canon EOS 500D",
                                     "DCS 14n",
                                     "Nikon D1",
                                     "Nikon D1H",
                                     "Nikon D2H",
                                     "Nikon D2Hs",
                                     "Nikon D2X",
                                     "Nikon D2Xs",
                                     "Nikon D1X",
                                     "Nikon D3",
                                     "Nikon D3X",
                                     "Nikon D700"};

const char* const kCameraClass3[] = {"Canon EOS D60",
                                     "Canon EOS DIGITAL REBEL",
                                     "FinePix S3Pro",
                                     "FinePix S5Pro",
                                     "FinePixS2Pro",
                                     "FinePix S5700",
                                     "FinePix S6500fd",
                                     "FinePix S9000",
                                     "FinePix S9100",
                                     "FinePix S9500",
                                     "FinePix S9600",
                                     "FinePix IS-1",
                                     "Dynax 5D",
                                     "Dynax 7D",
                                     "Maxxum 5D",
                                     "Maxxum 7D",
                                     "Nikon D40",
                                     "Nikon D40X",
                                     "Nikon D50",
                                     "Nikon D60",
                                     "Nikon D70",
                                     "Nikon D70s",
                                     "Nikon D80",
                                     "Nikon D90",
                                     "Nikon QX4",
                                     "Nikon D200",
                                     "Nikon D300",
                                     "Nikon D3000",
                                     "Nikon D5000",
                                     "E-1",
                                     "E-3",
                                     "E-10",
                                     "E-20",
                                     "E-30",
                                     "E-300",
                                     "E-330",
                                     "E-500",
                                     "E-510",
                                     "E-520",
                                     "E-400",
                                     "E-410",
                                     "E-420",
                                     "E-450",
                                     "E-620",
                                     "DMC-L1",
                                     "DMC-L10",
                                     "DMC-FZ50",
                                     "Pentax *ist DS",
                                     "Pentax *ist DS2",
                                     "Pentax *ist DL2",
                                     "PENTAX K100D",
                                     "PENTAX K200D",
                                     "PENTAX K10D",
                                     "PENTAX K110D",
                                     "Samsung GX-1S",
                                     "Samsung GX-1L",
                                     "Samsung GX-10",
                                     "Samsung GX-20",
                                     "DSC-R1",
                                     "DSLR-A100",
                                     "DSLR-A200",
                                     "DSLR-A230",
                                     "DSLR-A300",
                                     "DSLR-A330",
                                     "DSLR-A350",
                                     "DSLR-A380",
                                     "DSLR-A700",
                                     "DSLR-A900",
                                     "SIGMA SD9",
                                     "SIGMA SD10",
                                     "SIGMA SD14",
                                     "SIGMA SD15"};

// The list length is deduced from the array, so entries can be added without updating a count.
// strcasecmp needs a real string: CameraTypeFromModelString turns a null model away before it gets
// here.
template <size_t N>
bool inList(const char* model, const char* const (&list)[N]) {
    for (const char* name : list)
        if (strcasecmp(model, name) == 0) return true;
    return false;
}

constexpr int32_t kBlock = 32;
constexpr int32_t kBlockPixels = kBlock * kBlock;
// Brightness bins, 28 levels wide except the last: bin 0 holds means below 28, bin 8 those from
// 224 up. A row of a profile has one value per bin, so the tables in RefineSigmaProfile must
// change along with this number.
constexpr int32_t kBins = 9;

// Working tables of one detection call.
struct DetectTables {
    // Each measurement builds its own tables, so detections running at the same time share none of
    // them. build() writes straight into the buffers, therefore ok() has to be checked first.
    NoiseBuffer sqrtTable{kSqrtTableSize};
    NoiseBuffer orientTable{kOrientationTableSize};
    NoiseBuffer dither{kDitherTableSize};
    // Handed by address to Transform2DByte and kept between calls, so the measured values can
    // depend on the order in which blocks are transformed.
    int32_t ditherIndex = 0;

    bool ok() const { return sqrtTable && orientTable && dither; }
    void build() {
        // One draw dropped, the low 5 bits of the next one kept.
        NoiseDitherGenerator generator(1);
        uint8_t* d = dither.get();
        for (int32_t i = 0; i < kDitherTableSize; ++i) {
            (void)generator();
            // Entries lie in 0..31. With seed 1 the first draw, 48271, is dropped and the second,
            // 182605794, has 2 in its low 5 bits, so the table starts with 2 and is the same on
            // every call.
            d[i] = static_cast<uint8_t>(generator() & 31u);
        }
        BuildSqrtTable(sqrtTable.get());
        BuildOrientationTable4(orientTable.get());
        ditherIndex = 0;
    }
};

struct BlockEntry {
    int32_t x, y;
    double sigma;  // 0 for a rejected block
};

// What is known of one brightness bin. classifyBlock collects the two candidates, the flattest
// flat block and the most frequent noise sigma; binSigmas then settles on one sigma, and
// checkPlausibility may drop the bin. A dropped bin has negative positions and a sigma of -1.
struct BinResult {
    double flatSigma;
    int32_t flatX, flatY;  // flatX < 0: no flat position
    int32_t bestCount;
    int32_t modeSigma;
    int32_t noiseX, noiseY;  // noiseX < 0: no noise position
    double sigma;

    void reset() {
        // Block sigmas are capped at 254, so the first flat block found is below this start value
        // and is taken.
        flatSigma = 255;
        flatX = flatY = -1;
        bestCount = 0;
        modeSigma = 0;
        noiseX = noiseY = -1;
        sigma = -1;
    }
    bool hasFlat() const { return flatX >= 0; }
    bool hasNoise() const { return noiseX >= 0; }
    bool hasPosition() const { return hasFlat() || hasNoise(); }
    void invalidate() {
        sigma = -1;
        flatX = flatY = noiseX = noiseY = -1;
    }
};

// Reads one pixel's colour samples.
inline void readRGB(const uint8_t* p, const LMVNPixelLayout& l, int32_t& r, int32_t& g,
                    int32_t& b) {
    r = p[l.red];
    g = p[l.green];
    b = p[l.blue];
}

// The picture a profile is measured on.
struct NoisePicture {
    const uint8_t* pixels;
    LMVNPixelLayout l;
    int32_t width;
    int32_t height;
    int32_t stride;
};

NoisePicture noisePicture(const uint8_t* pixels, uint8_t layout, int32_t width, int32_t height,
                          int32_t stride) {
    return {pixels, NoisePixelLayout(layout), width, height, stride};
}

// Cuts an n x n block at (x, y) into Y (and U, V when given); rows past the last repeat it.
void cutBlock(const NoisePicture& pic, int32_t x0, int32_t y0, int32_t n, uint8_t* yBlock,
              uint8_t* uBlock, uint8_t* vBlock) {
    const uint8_t* pixels = pic.pixels;
    const LMVNPixelLayout& l = pic.l;
    const int32_t height = pic.height, stride = pic.stride;
    for (int32_t y = 0; y < n; ++y) {
        // Only rows are clamped. Columns are not, so x0 + n must not pass the width; the callers
        // pass positions of surveyed blocks, which lie inside the whole 32-pixel columns.
        const int32_t sy = y0 + y < height ? y0 + y : height - 1;
        const uint8_t* row = pixels + static_cast<ptrdiff_t>(sy) * stride;
        for (int32_t x = 0; x < n; ++x) {
            int32_t r, g, b;
            readRGB(row + static_cast<ptrdiff_t>(x0 + x) * l.pixelSize, l, r, g, b);
            yBlock[y * n + x] = static_cast<uint8_t>(NoiseLuma(r, g, b));
            if (uBlock) uBlock[y * n + x] = static_cast<uint8_t>(NoiseChromaU(r, g, b));
            if (vBlock) vBlock[y * n + x] = static_cast<uint8_t>(NoiseChromaV(r, g, b));
        }
    }
}

// A null callback never stops the work. Otherwise a nonzero return asks for a stop, and the caller
// has to pass that on as its own "stopped" result.
inline bool stopRequested(LMVNProgress callback, int percent) {
    return callback && callback(percent, 100);
}

// Statistics of one 32 x 32 block of the survey.
struct SurveyBlock {
    int32_t x, y;
    double sigma;      // luminance standard deviation, at most 254
    int32_t bin;       // brightness bin of the mean
    int32_t rounded;   // sigma rounded to the nearest integer
    int32_t edges;     // pixels with a nonzero gradient
    int32_t strong;    // of them, those with a gradient of at least `rounded`
    int32_t dominant;  // pixels of the most frequent orientation
};

// One survey of an image through a luminance map.
struct Survey {
    std::vector<SurveyBlock> blocks;  // strip by strip, left to right
    int64_t hist[256];                // mapped luminance of every surveyed pixel
};

// The luminance map of a survey (applied to every luminance) and the gradients' tables.
struct SurveyMaps {
    const uint8_t* luma;
    const uint8_t* sqrtT;
    const uint8_t* orientT;
};

// Surveys strips first..last-1 into `blocks` (blocksPerRow per strip) and adds the mapped
// luminance to `histOut`. Everything read per pixel is held in locals: the byte stores would
// otherwise make the compiler reload it.
bool surveyRun(const NoisePicture& pic, const SurveyMaps& maps, int32_t first, int32_t last,
               int64_t* histOut, SurveyBlock* blocks, uint8_t* scratch) {
    const uint8_t* pixels = pic.pixels;
    const LMVNPixelLayout& layout = pic.l;
    // Columns right of the last whole block are left out: a width of 100 gives 96 surveyed
    // columns. The strip planes use this value as their pitch, not the picture width.
    const int32_t w32 = pic.width / kBlock * kBlock, stride = pic.stride;
    const uint8_t *lumaMap = maps.luma, *sqrtT = maps.sqrtT, *orientT = maps.orientT;
    const size_t stripSize = static_cast<size_t>(w32) * kBlock;
    // Three planes of one strip share the scratch: luminance, gradient module and orientation,
    // each w32 * 32 bytes. They are overwritten strip by strip, so nothing but the block
    // statistics and the histogram outlives a strip.
    uint8_t* lum = scratch;
    uint8_t* module = lum + stripSize;
    uint8_t* orient = module + stripSize;
    uint8_t map[256];
    std::memcpy(map, lumaMap, sizeof map);
    // Even and odd columns count apart, so that neighbours of one level do not wait on each
    // other's increments.
    int64_t hist[2][256] = {};
    const int32_t pixelSize = layout.pixelSize, red = layout.red, green = layout.green,
                  blue = layout.blue;
    for (int32_t strip = first; strip < last; ++strip) {
        const int32_t y = strip * kBlock;
        // Luminance of the strip.
        for (int32_t r = 0; r < kBlock; ++r) {
            const uint8_t* row = pixels + static_cast<ptrdiff_t>(y + r) * stride;
            uint8_t* o = lum + static_cast<size_t>(r) * w32;
            for (int32_t x = 0; x < w32; ++x) {
                const uint8_t* p = row + static_cast<ptrdiff_t>(x) * pixelSize;
                // The luminance weights add up to 4096, so byte samples give 0..255 and the index
                // stays inside the map. For 16-bit layouts the sample is the high byte.
                const uint8_t v = map[NoiseLuma(p[red], p[green], p[blue])];
                o[x] = v;
                ++hist[x & 1][v];
            }
        }
        // Gradients of the strip.
        if (!CalcModuleAndOrientationOfGradients(module, orient, lum, w32, kBlock, w32, sqrtT,
                                                 orientT))
            return false;
        // Blocks of the strip.
        for (int32_t x0 = 0; x0 < w32; x0 += kBlock, ++blocks) {
            // The sum of (p - mean)^2 in doubles is exact (every term and partial sum is a
            // multiple of 2^-20 below 2^26), so it equals the integer form
            // (1024 * sum(p^2) - sum(p)^2) / 1024 whatever the order.
            int32_t sum = 0, sumSquares = 0;
            // 32-bit sums are enough here: a block of 255s gives a sum of 261120 and a sum of
            // squares of 66585600.
            for (int32_t r = 0; r < kBlock; ++r) {
                const uint8_t* p = lum + static_cast<size_t>(r) * w32 + x0;
                for (int32_t c = 0; c < kBlock; ++c) {
                    sum += p[c];
                    sumSquares += p[c] * p[c];
                }
            }
            const double mu = static_cast<double>(sum) / kBlockPixels;
            // The products need 64 bits: for a block of 255s both are 68183654400, and their
            // difference is 0. Working in integers up to this point also keeps the spread from
            // going slightly negative before the square root.
            const int64_t spread =
                static_cast<int64_t>(kBlockPixels) * sumSquares - static_cast<int64_t>(sum) * sum;
            const double sq = static_cast<double>(spread) / kBlockPixels;
            // Dividing by 1024 twice turns the spread into the variance. Half the pixels at 100
            // and half at 104 give a spread of 4194304, then 4096, then 4, so sigma is 2.
            double sigma = std::sqrt(sq / kBlockPixels);
            if (sigma > 254) sigma = 254;
            const int32_t rounded = static_cast<int32_t>(sigma + 0.5);
            // Gradient statistics.
            // Counted without branches or indexed stores: every count is a sum of tests.
            int32_t n = 0, strong = 0, c[4] = {0, 0, 0, 0};
            for (int32_t r = 0; r < kBlock; ++r) {
                const size_t off = static_cast<size_t>(r) * w32 + x0;
                for (int32_t q = 0; q < kBlock; ++q) {
                    const int32_t m = module[off + q];
                    const int32_t o = orient[off + q];
                    const int32_t edge = m != 0;
                    n += edge;
                    // A gradient counts as strong when it reaches the block's own noise level, so
                    // the share of strong pixels can be compared between quiet and noisy blocks.
                    // With `rounded` at 0 every edge pixel is strong.
                    strong += edge & (m >= rounded);
                    c[0] += edge & (o == 0);
                    c[1] += edge & (o == 1);
                    c[2] += edge & (o == 2);
                    c[3] += edge & (o == 3);
                }
            }
            // Starting from c[0] leaves 0 for a block without edges; classifyBlocks skips such a
            // block, as its shares would divide by zero.
            int32_t mx = c[0];
            for (int32_t k = 1; k < 4; ++k)
                if (c[k] > mx) mx = c[k];
            SurveyBlock& b = *blocks;
            b.x = x0;
            b.y = y;
            b.sigma = sigma;
            // The mean is cut to an integer and divided by 28: a mean of 100.7 falls in bin 3.
            // Means of 252 and more would give 9 and are put in bin 8.
            b.bin = static_cast<int32_t>(mu) / 28;
            if (b.bin > 8) b.bin = 8;
            b.rounded = rounded;
            b.edges = n;
            b.strong = strong;
            b.dominant = mx;
        }
    }
    // Adds to the caller's histogram rather than replacing it, so that memory must be zeroed
    // beforehand. Each pixel was counted in one of the two halves.
    for (int32_t v = 0; v < 256; ++v) histOut[v] += hist[0][v] + hist[1][v];
    return true;
}

// Scratch of the runs of a survey, taken and given back, so that a survey maps about one per
// thread rather than one per run.
class RunScratch {
public:
    explicit RunScratch(size_t size) : m_size(size) {}
    // Hands out a buffer that an earlier run gave back, or a new one when none is free. The
    // allocation happens outside the lock, so a slow one does not hold up other threads. The
    // contents are not cleared; null means the allocation failed.
    uint8_t* take() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_free.empty()) {
                uint8_t* b = m_free.back();
                m_free.pop_back();
                return b;
            }
        }
        auto buffer = std::make_unique<NoiseBuffer>(m_size);
        if (!*buffer) return nullptr;
        uint8_t* b = buffer->get();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_all.push_back(std::move(buffer));
        return b;
    }
    // Takes back a pointer obtained from take(). The caller must not touch it afterwards, since
    // another run may receive it at once.
    void give(uint8_t* b) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(b);
    }

private:
    size_t m_size;
    std::mutex m_mutex;
    // Owns the buffers until the survey ends; m_free holds plain pointers into them. Growing the
    // vector moves the owners, not the buffers, so pointers already handed out stay valid.
    std::vector<std::unique_ptr<NoiseBuffer>> m_all;
    std::vector<uint8_t*> m_free;
};

// Surveys every 32-row strip above the last row: luminance through `map`, gradients and the
// blocks' statistics. Runs of strips go to the threads; each run keeps its own histogram and
// the sums are merged afterwards, so the result does not depend on the thread count.
bool surveyStrips(const NoisePicture& pic, const SurveyMaps& maps, int32_t threads, Survey& out) {
    const int32_t height = pic.height;
    const int32_t w32 = pic.width / kBlock * kBlock;
    const int32_t blocksPerRow = w32 / kBlock;
    // The count leaves out a strip that contains the last row: a height of 33 gives one strip, 64
    // still one and 65 two. A height of 32 gives none, which is why measureProfile asks for more
    // than 32 rows.
    const int32_t strips = (height - 1) / kBlock;
    out.blocks.assign(static_cast<size_t>(blocksPerRow) * strips, SurveyBlock{});
    std::memset(out.hist, 0, sizeof out.hist);
    // A few runs per thread even out strips of unequal cost.
    const int32_t runs = threads <= 1 ? 1 : std::min(strips, threads * 4);
    std::vector<int64_t> hists(static_cast<size_t>(runs) * 256, 0);
    std::atomic<bool> failed{false};
    RunScratch scratch(static_cast<size_t>(w32) * kBlock * 3);
    runJobs(runs, threads, [&](int32_t run) {
        // Integer bounds split the strips without gaps or overlaps, because a run ends where the
        // next begins. 10 strips in 8 runs start at 0, 1, 2, 3, 5, 6, 7 and 8. The product is
        // taken in 64 bits so that it cannot overflow.
        const int32_t first = static_cast<int32_t>(static_cast<int64_t>(strips) * run / runs);
        const int32_t last = static_cast<int32_t>(static_cast<int64_t>(strips) * (run + 1) / runs);
        uint8_t* buffer = scratch.take();
        // Runs write to separate histogram slices and separate ranges of `blocks`, so they need no
        // lock. A failed run only sets the flag; the others carry on, and the whole survey is
        // discarded afterwards.
        if (!buffer ||
            !surveyRun(pic, maps, first, last, &hists[static_cast<size_t>(run) * 256],
                       out.blocks.data() + static_cast<size_t>(first) * blocksPerRow, buffer))
            failed = true;
        if (buffer) scratch.give(buffer);
    });
    if (failed) return false;
    for (int32_t run = 0; run < runs; ++run)
        for (int32_t v = 0; v < 256; ++v) out.hist[v] += hists[static_cast<size_t>(run) * 256 + v];
    return true;
}

// The surveys of one image, made once and shared by the noise levels measured on it: the
// survey and the stretch of the second pass do not depend on the level.
struct NoiseSurveys {
    int32_t threads = 1;
    // The done flags record that a survey was attempted, the ok flags that it succeeded. A failure
    // is therefore remembered too, and the next level does not try again. There is no lock here,
    // so one object must not be used by two measurements at once.
    bool plainDone = false, stretchedDone = false;
    bool plainOk = false, stretchedOk = false;
    Survey plain;       // luminance as it is
    Survey stretched;   // luminance stretched by the plain survey's histogram
    int32_t range = 1;  // luminance range the stretch spreads over 256

    // Pass 0 gives the plain survey, pass 1 the stretched one, each made on first use. The stretch
    // needs the plain histogram, so pass 1 makes the plain survey first if it is missing. Null
    // means that a survey failed. The cached result belongs to the first picture passed in; one
    // object must serve one picture.
    const Survey* get(int32_t pass, const NoisePicture& pic, const uint8_t* sqrtT,
                      const uint8_t* orientT) {
        const int32_t width = pic.width, height = pic.height;
        if (!plainDone) {
            uint8_t map[256];
            for (int32_t i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i);
            plainOk = surveyStrips(pic, {map, sqrtT, orientT}, threads, plain);
            plainDone = true;
        }
        if (!plainOk) return nullptr;
        if (pass == 0) return &plain;
        if (!stretchedDone) {
            // The values beyond the darkest and brightest 0.1 % of the pixels are clipped.
            const int64_t c = static_cast<int64_t>(static_cast<double>(width) * 0.001 * height);
            int32_t low = 0, high = 256;
            int64_t cum = 0;
            // `low` ends as the last level whose running total is still below the count, and
            // `high` is found the same way from the bright end. If level 0 or 255 alone reaches
            // the count, the start value 0 or 256 stays and nothing is clipped at that end.
            for (int32_t i = 0; i < 256; ++i) {
                cum += plain.hist[i];
                if (cum < c) low = i;
            }
            cum = 0;
            for (int32_t i = 255; i >= 0; --i) {
                cum += plain.hist[i];
                if (cum < c) high = i;
            }
            range = high - low;
            if (range < 1) range = 1;
            uint8_t map[256];
            for (int32_t i = 0; i < 256; ++i) {
                // With low = 20 and high = 148 the range is 128: level 84 maps to 64 * 256 / 128 =
                // 128, level 10 is clipped to 0 and level 148 would give 256 and is clipped to
                // 255.
                int32_t v = (i - low) * 256 / range;
                map[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
            stretchedOk = surveyStrips(pic, {map, sqrtT, orientT}, threads, stretched);
            stretchedDone = true;
        }
        return stretchedOk ? &stretched : nullptr;
    }
};

// The limits of one noise level and sensitivity.
struct ProfileLimits {
    // Upper limit for the share of edge pixels that have the most frequent orientation. Above it
    // the block looks directed, like structure, and is not taken as noise.
    double dominance;
    // The share of edge pixels with a strong gradient must exceed this for a block to count as
    // noise.
    double gradient;
    // A bin whose sigma is larger than this is dropped.
    double largestBinSigma;
    // If even the smallest bin sigma is larger than this, checkPlausibility drops all the bins.
    double largestMinSigma;
    // Largest allowed ratio of a bin's sigma to the smallest one.
    double spreadRatio;
    // Passed to RefineSigmaProfile, which rejects a lone luminance measurement at or above it.
    double refineLimit;
};

ProfileLimits profileLimits(int32_t noiseLevel, int32_t iso) {
    static const double kDominance[6] = {0.30, 0.31, 0.32, 0.33, 0.35, 0.37};
    // noiseLevel indexes the table directly and must be 0..5; measureProfile clamps it. Higher
    // levels accept more blocks as noise: from level 0 to 5 the dominance limit rises from 0.30 to
    // 0.37 and the gradient limit falls from 0.60 to 0.50.
    ProfileLimits lim{kDominance[noiseLevel], (60 - 2 * noiseLevel) / 100.0, 0, 0, 0, 0};
    // An unknown ISO counts as 800 and so gets the widest limits. ISO 0 is not treated as unknown
    // and lands in the tightest group.
    const int32_t isoP = iso < 0 ? 800 : iso;
    if (isoP <= 150) {
        lim.largestBinSigma = 8, lim.largestMinSigma = 4, lim.spreadRatio = 4;
        lim.refineLimit = 60;
    } else if (isoP <= 250) {
        lim.largestBinSigma = 10, lim.largestMinSigma = 6, lim.spreadRatio = 6;
        lim.refineLimit = 80;
    } else if (isoP <= 450) {
        lim.largestBinSigma = 12, lim.largestMinSigma = 8, lim.spreadRatio = 8;
        lim.refineLimit = 100;
    } else {
        lim.largestBinSigma = 20, lim.largestMinSigma = 13, lim.spreadRatio = 10;
        lim.refineLimit = 120;
    }
    return lim;
}

// The bins found on one survey: their noise and flat positions, and the sigma of every block
// taken as noise (0 for the others).
struct BinSearch {
    BinResult bins[kBins];
    // Count of noise blocks per rounded sigma and bin. Block sigmas are capped at 254, so the
    // largest index is 254 * 9 + 8 = 2294, the last of the 2295 entries. Raising that cap means
    // enlarging this table.
    std::vector<int32_t> countTable = std::vector<int32_t>(255 * kBins);
    std::vector<double> sigmas;
    const Survey* survey = nullptr;
};

// Requires blk.edges to be nonzero. The block's sigma is kept only if the block passes as noise;
// testBlocks later reads these values to choose its blocks.
void classifyBlock(const SurveyBlock& blk, const ProfileLimits& lim, BinSearch& s, size_t i) {
    s.sigmas[i] = blk.sigma;
    const double f = static_cast<double>(blk.strong) / blk.edges;
    const double d = static_cast<double>(blk.dominant) / blk.edges;
    BinResult& br = s.bins[blk.bin];
    // A flat candidate has few strong gradients and at least half of its edge pixels in one
    // orientation. The bin keeps the one with the smallest sigma. This and the noise test exclude
    // each other, since the gradient limit is at least 0.5.
    if (f <= 0.3 && d >= 0.5 && blk.sigma < br.flatSigma) {
        br.flatSigma = blk.sigma;
        br.flatX = blk.x;
        br.flatY = blk.y;
    }
    if (f > lim.gradient && d < lim.dominance) {
        int32_t& count = s.countTable[blk.rounded * kBins + blk.bin];
        const int32_t before = count++;
        // Finds the most frequent rounded sigma while counting. A sigma must pass the best count
        // to take over: if 3 has been seen twice, 5 wins on its third block, not its second. The
        // position is that of the block which last raised the best count.
        if (before >= br.bestCount) {
            br.bestCount = count;
            br.modeSigma = blk.rounded;
            br.noiseX = blk.x;
            br.noiseY = blk.y;
        }
    } else {
        s.sigmas[i] = 0;
    }
}

// Classifies the survey's blocks strip by strip; false when the callback stops it.
bool classifyBlocks(const NoisePicture& pic, const ProfileLimits& lim, LMVNProgress callback,
                    BinSearch& s) {
    const size_t blocksPerRow = static_cast<size_t>(pic.width / kBlock);
    const size_t blockCount = s.survey->blocks.size();
    s.sigmas.assign(blockCount, 0.0);
    for (size_t first = 0; first < blockCount; first += blocksPerRow) {
        // Blocks without a gradient are skipped to avoid dividing by zero; their sigma stays at
        // the 0 assigned above.
        for (size_t i = first; i < first + blocksPerRow; ++i)
            if (s.survey->blocks[i].edges != 0) classifyBlock(s.survey->blocks[i], lim, s, i);
        const int64_t y = s.survey->blocks[first].y;
        // Progress runs from 10 towards 90 with the strip's top row: row 320 of 640 reports 50.
        // The callback is asked once per strip, on the calling thread.
        if (stopRequested(callback, static_cast<int>(10 + (80LL * y) / pic.height))) return false;
    }
    return true;
}

// The sigma of every bin from its noise and flat positions; the smallest positive one.
double binSigmas(BinResult* bins) {
    // Stays this large when no bin has a positive sigma. That exceeds the limit for the smallest
    // sigma, so checkPlausibility then drops every bin.
    double U = 10000000;
    for (int32_t k = 0; k < kBins; ++k) {
        BinResult& b = bins[k];
        if (b.hasNoise() && b.hasFlat()) {
            // With both candidates present, the noise sigma counts only if it is below that of the
            // flattest block. Mode 3 against flat 4.2 gives 3 and forgets the flat position; mode
            // 5 against flat 4.2 drops the bin. Afterwards a bin has at most one of the two
            // positions.
            if (b.modeSigma < b.flatSigma) {
                b.sigma = b.modeSigma;
                b.flatX = b.flatY = -1;
            } else {
                b.invalidate();
            }
        } else if (b.hasFlat()) {
            b.sigma = b.flatSigma;
        } else if (b.hasNoise()) {
            b.sigma = b.modeSigma;
        } else {
            b.invalidate();
        }
        if (b.sigma > 0 && b.sigma < U) U = b.sigma;
    }
    return U;
}

// Drops the implausible bins: too large, too spread or above the noise bins' mean when flat.
void checkPlausibility(BinResult* bins, const ProfileLimits& lim, double U) {
    BinResult* const end = bins + kBins;
    // With U = 2 and a spread ratio of 4, a bin above 8 is dropped. Bins already invalid have
    // sigma -1 and come out the same if invalidated again.
    for (BinResult* b = bins; b != end; ++b)
        if (b->sigma > lim.largestBinSigma || b->sigma > U * lim.spreadRatio ||
            U > lim.largestMinSigma)
            b->invalidate();
    double meanSum = 0;
    int32_t meanCount = 0;
    for (const BinResult* b = bins; b != end; ++b)
        if (b->hasNoise()) {
            meanSum += b->sigma;
            ++meanCount;
        }
    // Flat bins are judged against the mean of the noise bins, so a survey with flat bins alone
    // yields nothing. findBins then moves on to the stretched survey, or gives up after it.
    if (meanCount == 0) {
        for (BinResult* b = bins; b != end; ++b) b->invalidate();
        return;
    }
    const double mean = meanSum / meanCount;
    for (BinResult* b = bins; b != end; ++b)
        if (b->hasFlat() && b->sigma > mean) b->invalidate();
}

bool anyPosition(const BinResult* bins) {
    for (int32_t k = 0; k < kBins; ++k)
        if (bins[k].hasPosition()) return true;
    return false;
}

// The shared surveys and the progress callback of one measurement.
struct NoiseSessions {
    NoiseSurveys& surveys;
    LMVNProgress callback;
};

// Finds the bins on the plain survey and, when none has a position, on the stretched one
// with limits stretched alike: 1 found, 2 stopped, 0 none.
int32_t findBins(const NoisePicture& pic, const DetectTables& tables, ProfileLimits& lim,
                 const NoiseSessions& run, BinSearch& s) {
    // The second pass starts from cleared bins and counts, since sigmas from the stretched
    // luminance cannot be mixed with plain ones. NoiseSurveys caches both surveys, so a second
    // noise level pays just for the classification.
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (BinResult& b : s.bins) b.reset();
        std::fill(s.countTable.begin(), s.countTable.end(), 0);
        s.survey = run.surveys.get(pass, pic, tables.sqrtTable.get(), tables.orientTable.get());
        if (!s.survey) return 0;
        if (!classifyBlocks(pic, lim, run.callback, s)) return 2;
        checkPlausibility(s.bins, lim, binSigmas(s.bins));
        if (anyPosition(s.bins)) return 1;
        if (pass == 1) break;
        // The stretched survey is made here, ahead of the next pass, because its range is needed
        // to scale the limits. The next loop turn gets the same survey from the cache.
        if (!run.surveys.get(1, pic, tables.sqrtTable.get(), tables.orientTable.get())) return 0;
        // Stretching multiplies sigmas by 256 / range, so the absolute limits grow alike: a range
        // of 128 turns 8 into 16. The spread ratio compares two stretched sigmas and needs no
        // change.
        lim.largestBinSigma *= 256.0 / run.surveys.range;
        lim.largestMinSigma *= 256.0 / run.surveys.range;
    }
    return 0;
}

// Y, U and V sigmas at four resolutions of the block of every bin with a position.
void measureBins(const NoisePicture& pic, DetectTables& tables, const BinResult* bins,
                 LMVNProfile* profile) {
    uint8_t yb[kBlockPixels], ub[kBlockPixels], vb[kBlockPixels];
    const uint8_t* dither = tables.dither.get();
    for (int32_t b = 0; b < kBins; ++b) {
        const BinResult& br = bins[b];
        // Zeros mark the bin as not measured; RefineSigmaProfile turns them into gaps and fills
        // them from the other bins.
        if (!br.hasPosition()) {
            for (int32_t j = 0; j < 4; ++j)
                profile->sigmaY[j][b] = profile->sigmaU[j][b] = profile->sigmaV[j][b] = 0;
            continue;
        }
        const int32_t px = br.hasNoise() ? br.noiseX : br.flatX;
        const int32_t py = br.hasNoise() ? br.noiseY : br.flatY;
        // The block is cut from the picture itself, without the stretch, so the profile describes
        // the original sample values even if the bin was found on the stretched survey.
        cutBlock(pic, px, py, kBlock, yb, ub, vb);
        int32_t size = kBlock;
        // Goes from full resolution down: index 3 is the 32 x 32 block, 2 is 16 x 16, 1 is 8 x 8
        // and 0 is 4 x 4. The transform works in place, so the sigmas of a size must be taken
        // before the next halving. The later reads rely on the smaller plane lying packed at the
        // start of the buffer.
        for (int32_t j = 3; j >= 0; --j) {
            profile->sigmaY[j][b] = BlockSigma(yb, size).sigma;
            profile->sigmaU[j][b] = BlockSigma(ub, size).sigma;
            profile->sigmaV[j][b] = BlockSigma(vb, size).sigma;
            if (j > 0) {
                Transform2DByte(yb, size, size, &tables.ditherIndex, dither);
                Transform2DByte(ub, size, size, &tables.ditherIndex, dither);
                Transform2DByte(vb, size, size, &tables.ditherIndex, dither);
                size /= 2;
            }
        }
    }
}

void refineProfile(LMVNProfile* profile, double refineLimit) {
    for (int32_t j = 0; j < 4; ++j) {
        // The factor applies to chroma rows alone, so the 1.0 given for luminance has no effect.
        RefineSigmaProfile(profile->sigmaY[j], false, 1.0, refineLimit);
        RefineSigmaProfile(profile->sigmaU[j], true, 1.75, refineLimit);
        RefineSigmaProfile(profile->sigmaV[j], true, 1.75, refineLimit);
    }
}

// Up to eight blocks whose sigma lies within half the largest full-resolution noise sigma and
// that sigma.
struct TestBlocks {
    int32_t x[8], y[8];
    int32_t count = 0;
};

TestBlocks testBlocks(const BinSearch& s, const LMVNProfile* profile, int32_t height) {
    // This reads the refined profile, so refineProfile has to run first. Only bins found as noise
    // take part; bins whose values were filled in from neighbours do not raise the maximum.
    double S = 0;
    for (int32_t b = 0; b < kBins; ++b)
        if (s.bins[b].hasNoise() && profile->sigmaY[3][b] > 0 && profile->sigmaY[3][b] > S)
            S = profile->sigmaY[3][b];
    TestBlocks t;
    if (height <= kBlock) return t;
    // Takes the first eight matches in survey order, from the top strip down, not the eight best
    // ones.
    for (size_t i = 0; i < s.sigmas.size() && t.count < 8; ++i) {
        const double sigma = s.sigmas[i];
        if (sigma >= S / 2 && sigma <= S) {
            t.x[t.count] = s.survey->blocks[i].x;
            t.y[t.count] = s.survey->blocks[i].y;
            ++t.count;
        }
    }
    return t;
}

// The amplitudes at which the structure detector stops firing on noise at half (A) and full
// (H) resolution, into the profile's gains.
void storeGains(const NoisePicture& pic, DetectTables& tables, const TestBlocks& t,
                LMVNProfile* profile) {
    uint8_t yb[kBlockPixels];
    const uint8_t* sqrtT = tables.sqrtTable.get();
    const uint8_t* orientT = tables.orientTable.get();
    // These start values are what remains if the half-resolution test does not settle within the
    // loop: A is then 5, the top of the range.
    double A = 5.0, H = 2.0;
    bool found = false, left = false;
    // H climbs from 2.0 to 5.0 in steps of 0.1. The bound of 5.01 leaves room for the rounding
    // error of the repeated addition, so that 5.0 is still tried.
    for (; H < 5.01; H += 0.1) {
        int32_t c32 = 0, c16 = 0;
        for (int32_t i = 0; i < t.count; ++i) {
            // Cut again for every amplitude, because the transform below overwrites yb. The
            // full-size test must also come before that transform.
            cutBlock(pic, t.x[i], t.y[i], kBlock, yb, nullptr, nullptr);
            c32 +=
                TestNoiseBlock(yb, kBlock, H, H / 20, BlockSigma(yb, kBlock).sigma, sqrtT, orientT);
            if (!found) {
                Transform2DByte(yb, kBlock, kBlock, &tables.ditherIndex, tables.dither.get());
                c16 += TestNoiseBlock(yb, kBlock / 2, H, H / 20, BlockSigma(yb, kBlock / 2).sigma,
                                      sqrtT, orientT);
            }
        }
        // The detector counts as quiet when it marks fewer than 10 pixels per block on average,
        // about 1 % of a 32 x 32 block and 4 % of a 16 x 16 one. A keeps the first amplitude where
        // that holds at half resolution. Without test blocks the comparison is 0 < 0, so neither
        // search ends early.
        if (!found && c16 < 10 * t.count) {
            A = H;
            found = true;
        }
        if (c32 < 10 * t.count) {
            // Full resolution settled first: both amplitudes become equal and r is 1.
            if (!found) A = H;
            left = true;
            break;
        }
    }
    // The loop ran out, leaving H one step past its range, so it is set back to 5.
    if (!left) H = 5;
    // A is found no later than H, so r lies in 0.5..1 and the gains do not rise towards the
    // coarser resolutions. With A = 3 and H = 4, h is 1 and r 0.75: gainY becomes 0.42, 0.56, 0.75
    // and 1, from coarsest to finest.
    const double r = A / H > 0.5 ? A / H : 0.5;
    const double h = H / 4;
    profile->gainY[0] = h * r * r * r;
    profile->gainY[1] = h * r * r;
    profile->gainY[2] = h * r;
    profile->gainY[3] = h;
    // Chroma has no amplitude search of its own and takes the full-resolution luminance gain at
    // all four resolutions.
    for (int32_t j = 0; j < 4; ++j) profile->gainU[j] = profile->gainV[j] = h;
}

struct NoiseLevelRequest {
    int32_t noiseLevel;  // 0..5; others are taken as the nearest
    int32_t iso;         // -1: unknown
    LMVNProgress callback;
};

// The noise profile of one level from the shared surveys: 1 measured, 2 stopped, 0 none.
int32_t measureProfile(const NoisePicture& pic, const NoiseLevelRequest& request,
                       LMVNProfile* profile, NoiseSurveys& surveys) {
    if (!pic.pixels || !profile || pic.width <= 0 || pic.height <= 0) return 0;
    const int32_t noiseLevel = std::min(std::max(request.noiseLevel, 0), 5);
    DetectTables tables;
    if (!tables.ok()) return 0;
    tables.build();
    if (stopRequested(request.callback, 20)) return 2;
    ProfileLimits lim = profileLimits(noiseLevel, request.iso);
    // The survey needs at least one whole block across and one strip down. With fewer columns the
    // blocks per row would be 0 and the loop in classifyBlocks would not advance.
    if (!(pic.width >= kBlock && pic.height > kBlock)) return 0;

    BinSearch s;
    const int32_t found = findBins(pic, tables, lim, {surveys, request.callback}, s);
    // Passes on 0 (none) or 2 (stopped); the profile has not been written up to here.
    if (found != 1) return found;
    measureBins(pic, tables, s.bins, profile);
    // A stop at this point leaves the profile with unrefined sigmas and no gains, so the caller
    // must use it only when the result is 1.
    if (stopRequested(request.callback, 100)) return 2;
    refineProfile(profile, lim.refineLimit);
    // The order matters: storeGains tests on blocks that testBlocks selects by the refined
    // full-resolution sigmas.
    storeGains(pic, tables, testBlocks(s, profile, pic.height), profile);
    return 1;
}

// NoiseDetect over shared surveys.
int32_t detectWith(LMVNParams* params, const NoisePicture& pic, LMVNProgress callback,
                   void* hostRecord, LMVNProfile* profile, NoiseSurveys& surveys) {
    // Stored before any argument is checked, so a call that is rejected replaces the record as
    // well.
    StoreNoiseHostRecord(hostRecord);
    if (!params || !profile) return LMVN_BAD_PARAMS;
    if (params->iISO < -1 || params->iISO > 3200) return LMVN_BAD_PARAMS;
    if (params->iNoiseLevel < 0 || params->iNoiseLevel > 5) return LMVN_BAD_PARAMS;

    const char* model = params->szCameraModel;
    // An index of 0 or more means a phone model with a built-in profile. That path needs no
    // picture, which is why the pixel checks come after it and why it succeeds with null pixels.
    int32_t index = -1;
    if (model && strcasecmp(model, "iPhone 3GS") == 0)
        index = GetProfileIndex(params->iISO, 1);
    else if (model && strcasecmp(model, "iPhone") == 0)
        index = 0;
    if (index >= 0) {
        GetProfileParams(index, profile);
        params->iStrength = 60;
        // Detail is derived from the profile's finest gain and must be computed before that gain
        // is reset to 1 below. A gain of 3.5 gives 15, 5 or more gives 0, and 3 or less gives 20.
        params->iDetail = NoiseTruncClamp((profile->gainY[3] - 3) * -10 + 20, 0, 20);
        profile->gainY[3] = profile->gainU[3] = profile->gainV[3] = 1;
        return LMVN_DETECTED;
    }

    if (!pic.pixels || pic.width <= 0 || pic.height <= 0) return LMVN_BAD_PARAMS;
    // Compared in 64 bits, since width times pixel size could overflow 32. A negative stride fails
    // this test, so rows must be stored top down.
    if (static_cast<int64_t>(pic.stride) < static_cast<int64_t>(pic.width) * pic.l.pixelSize)
        return LMVN_BAD_PARAMS;
    switch (measureProfile(pic, {params->iNoiseLevel, params->iISO, callback}, profile, surveys)) {
        case 1:
            return LMVN_DETECTED;
        case 2:
            return LMVN_STOPPED;
        // Covers failed allocations and pictures that are too small, as well as surveys without a
        // usable bin.
        default:
            return LMVN_NO_TEST_BLOCK;
    }
}

}  // namespace

extern "C" {

int32_t CameraTypeFromModelString(const char* model) {
    if (!model) return 0;
    if (inList(model, kCameraClass1)) return 1;
    if (inList(model, kCameraClass2)) return 2;
    if (inList(model, kCameraClass3)) return 3;
    return 0;
}

void PrefillParams(LMVNParams* params, int32_t preset) {
    if (!params) return;
    const int32_t cls =
        params->szCameraModel ? CameraTypeFromModelString(params->szCameraModel) : 0;
    // The ISO and class select one of three settings: 0 is 55/15 (strength/detail), 1 is 60/10 and
    // 2 is 65/5. At ISO 800 a class 3 camera gets 60/10, while an unlisted one gets 65/5. An ISO
    // of 0 or less gives the middle setting for both.
    const int32_t iso = params->iISO;
    int32_t k;
    switch (cls) {
        case 1:
            k = 0;
            break;
        case 2:
            k = iso >= 801 ? 1 : 0;
            break;
        case 3:
            k = iso <= 0 ? 1 : iso <= 400 ? 0 : iso <= 1250 ? 1 : 2;
            break;
        default:
            k = iso <= 0 ? 1 : iso <= 100 ? 0 : iso <= 250 ? 1 : 2;
            break;
    }
    static const int32_t kStrength[3] = {55, 60, 65};
    static const int32_t kDetail[3] = {15, 10, 5};
    params->iNoiseLevel = 0;
    params->iStrength = kStrength[k];
    params->iDetail = kDetail[k];
    // Presets 1 to 3 replace the strength and detail chosen above; preset 4 keeps them and changes
    // the noise level alone. The level comes out as 0 or 5, and PrecalcNoisePresetMT and
    // IsNoiseDetected rely on this.
    switch (preset) {
        case 1:
            params->iStrength = 75;
            params->iDetail = 4;
            break;
        case 2:
            params->iStrength = 60;
            params->iDetail = 10;
            break;
        case 3:
            params->iNoiseLevel = 5;
            params->iStrength = 50;
            params->iDetail = 7;
            break;
        case 4:
            params->iNoiseLevel = 5;
            break;
        default:
            break;
    }
}

int32_t GetProfileIndex(int32_t iso, int32_t phoneKind) {
    // Kind 0 uses profile 0 whatever the ISO; positive kinds use 1 to 6 by ISO band. The upper
    // bounds are exclusive: 99 gives 1, 100 gives 2 and 800 gives 6. An unknown ISO of -1 counts
    // as low and gives 1.
    if (phoneKind < 0) return -1;
    if (phoneKind == 0) return 0;
    if (iso < 100) return 1;
    if (iso < 200) return 2;
    if (iso < 300) return 3;
    if (iso < 500) return 4;
    if (iso < 800) return 5;
    return 6;
}

double GetProfileParams(int32_t index, LMVNProfile* profile) {
    // An index out of range falls back to profile 0 rather than failing. The return value is the
    // same for every index, and a null profile is allowed.
    if (index < 1 || index > 6) index = 0;
    if (profile) *profile = kPhoneNoiseProfiles[index];
    return 60.0;
}

void AdjustNoiseParams(LMVNParams* params, int32_t strengthOffset, int32_t detailOffset) {
    if (!params) return;
    // Added in 64 bits so that extreme offsets cannot overflow before the clamp. Strength ends in
    // 0..100 and detail in 0..10.
    const int64_t s = static_cast<int64_t>(params->iStrength) + strengthOffset;
    const int64_t d = static_cast<int64_t>(params->iDetail) + detailOffset;
    params->iStrength = static_cast<int32_t>(s < 0 ? 0 : s > 100 ? 100 : s);
    params->iDetail = static_cast<int32_t>(d < 0 ? 0 : d > 10 ? 10 : d);
}

// Population standard deviation of n x n packed bytes: the squares are divided by the count, not
// by the count less one. The bytes 1, 3, 1, 3 give a mean of 2 and a sigma of 1. A null block or n
// <= 0 returns the initial NaN and zero.
LMVNBlockSigma BlockSigma(const uint8_t* block, int32_t n) {
    LMVNBlockSigma r{std::nan(""), 0.0};
    if (!block || n <= 0) return r;
    const int64_t count = static_cast<int64_t>(n) * n;
    double sum = 0;
    for (int64_t i = 0; i < count; ++i) sum += block[i];
    const double mean = sum / static_cast<double>(count);
    double sq = 0;
    for (int64_t i = 0; i < count; ++i) {
        const double d = block[i] - mean;
        sq += d * d;
    }
    r.sigma = std::sqrt(sq / static_cast<double>(count));
    r.mean = mean;
    return r;
}

void debugVisualizeBlocks(uint8_t* plane, int32_t size, int32_t width, int32_t height,
                          int32_t stride, const int32_t* xs, const int32_t* ys, int32_t count,
                          int32_t blockSize) {
    (void)plane, (void)size, (void)width, (void)height, (void)stride;
    (void)xs, (void)ys, (void)count, (void)blockSize;
}

// Works on the nine bins of one profile row in place. In between, -1 marks a gap; at the end every
// gap has been filled, with 0 if there was nothing to fill from.
void RefineSigmaProfile(double* row, bool chroma, double factor, double limit) {
    if (!row) return;
    // 1. Valid values; chroma values take the factor.
    double d = 0;
    int32_t h = -1, n = 0;
    for (int32_t b = 0; b < kBins; ++b) {
        if (row[b] > 0) {
            if (chroma) row[b] *= factor;
            // d ends as the largest value and h as its bin. For chroma this is the value after the
            // factor was applied.
            if (h < 0 || row[b] > d) {
                d = row[b];
                h = b;
            }
            ++n;
        } else {
            row[b] = -1;
        }
    }
    // 2. A luminance row with one measurement is spread over every bin.
    if (!chroma && n == 1) {
        static const double kSpread[kBins] = {1, 1, 1, 1, 0.9, 0.8, 0.7, 0.6, 0.5};
        // A lone value at or above the limit, or below 0.3, is not trusted. The row becomes all
        // gaps, which step 5 turns into zeros.
        if (limit <= d || d < 0.3) {
            for (int32_t b = 0; b < kBins; ++b) row[b] = -1;
        } else {
            // Undoes the falloff of step 6 for the measured bin. A value of 1.4 in bin 6 becomes
            // 1.4 / 0.7 = 2 in every bin; step 6 then caps bin 6 at 0.7 * 2, which brings back
            // 1.4.
            const double v = d / kSpread[h];
            for (int32_t b = 0; b < kBins; ++b) row[b] = v;
            d = v;
        }
    }
    // 3. Drop implausible end bins.
    if (n > 0 && row[8] == d) row[8] = -1;
    if (row[0] > row[1] && row[1] > 0) row[0] = -1;
    if (row[8] > row[7] && row[7] > 0) row[8] = -1;
    // 4. Mean of the measured values (0 when there is none).
    double sum = 0;
    int32_t positive = 0;
    for (int32_t b = 0; b < kBins; ++b)
        if (row[b] > 0) {
            sum += row[b];
            ++positive;
        }
    const double K = positive ? sum / positive : 0.0;
    // 5. Fill the gaps from the next measured bin.
    for (int32_t m = 0; m < kBins; ++m) {
        if (!(row[m] < 0)) continue;
        int32_t p = -1;
        for (int32_t q = m + 1; q < kBins; ++q)
            if (!(row[q] < 0)) {
                p = q;
                break;
            }
        if (p < 0) {
            // Past the last measured bin the row goes on with its left neighbour, but not above
            // the mean. In a row without measurements K is 0, so bin 0 and the rest become 0.
            row[m] = m == 0 ? 0.0 : (K < row[m - 1] ? K : row[m - 1]);
        } else if (m == 0) {
            row[0] = K < row[p] ? K : row[p];
        } else {
            // Left neighbours are already filled, so repeated steps give a straight line. With 2
            // in bin 1, gaps in bins 2 and 3, and 5 in bin 4, bin 2 becomes (5 + 2 * 2) / 3 = 3
            // and bin 3 becomes (5 + 3) / 2 = 4.
            row[m] = (row[p] + (p - m) * row[m - 1]) / (p - m + 1);
        }
    }
    // 6. Luminance noise falls off towards the highlights.
    if (!chroma) {
        static const double kCap[5] = {0.9, 0.8, 0.7, 0.6, 0.5};
        // Bins 4 to 8 may reach at most 90 % down to 50 % of the largest value. For d = 4 the caps
        // are 3.6, 3.2, 2.8, 2.4 and 2; smaller values stay.
        for (int32_t b = 4; b < kBins; ++b) {
            const double cap = kCap[b - 4] * d;
            if (row[b] > cap) row[b] = cap;
        }
    }
}

// Counts the pixels of a block that would be taken as signal at the given amplitude. Invalid
// arguments, a failed allocation or a failed gradient step also return 0, which a caller cannot
// tell from a block without signal.
int32_t TestNoiseBlock(const uint8_t* block, int32_t n, double amplitude, double probThreshold,
                       double sigma, const uint8_t* sqrtTable, const uint8_t* orientTable) {
    if (!block || n < 2 || !sqrtTable || !orientTable) return 0;
    const size_t count = static_cast<size_t>(n) * n;
    // One allocation holds five planes of n * n bytes, laid out one after another by the pointers
    // below.
    NoiseBuffer work(count * 5);
    if (!work) return 0;
    uint8_t* threshold = work.get();
    uint8_t* module = threshold + count;
    uint8_t* orient = module + count;
    uint8_t* prob = orient + count;
    uint8_t* coherence = prob + count;
    // One threshold serves the whole block: amplitude 2.5 and sigma 3 give 7.5, rounded to 8.
    // Values above 255 are capped to fit a byte, and a NaN sigma gives 0.
    std::memset(threshold, NoiseTruncClamp(amplitude * sigma + 0.5, 0, 255), count);
    if (!CalcModuleAndOrientationOfGradients(module, orient, block, n, n, n, sqrtTable,
                                             orientTable) ||
        !CalcProbSignal(prob, coherence, module, orient, n, n, n, threshold))
        return 0;
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += block[i];
    const double mean = sum / static_cast<double>(count);
    const double limit = amplitude * sigma;
    int32_t signal = 0;
    for (size_t i = 0; i < count; ++i) {
        // Two values of 100 give 1, while 50 and 40 give 0.2. storeGains passes thresholds from
        // 0.1 to 0.25.
        const double pc = static_cast<double>(prob[i]) * coherence[i] / 10000.0;
        // A pixel counts once, whether its gradient looks like signal or its level is too far from
        // the block mean.
        if (pc >= probThreshold || std::fabs(block[i] - mean) > limit) ++signal;
    }
    return signal;
}

int32_t CalcNoiseProfile(const uint8_t* pixels, uint8_t layout, int32_t width, int32_t height,
                         int32_t stride, int32_t noiseLevel, int32_t iso, LMVNProgress callback,
                         LMVNProfile* profile) {
    // The surveys live for this call only and use the default of one thread. To measure several
    // levels of one picture, share one NoiseSurveys as PrecalcNoiseMT does.
    NoiseSurveys surveys;
    return measureProfile(noisePicture(pixels, layout, width, height, stride),
                          {noiseLevel, iso, callback}, profile, surveys);
}

int32_t NoiseDetect(LMVNParams* params, const uint8_t* pixels, uint8_t layout, int32_t width,
                    int32_t height, int32_t stride, LMVNProgress callback, void* hostRecord,
                    LMVNProfile* profile) {
    NoiseSurveys surveys;
    return detectWith(params, noisePicture(pixels, layout, width, height, stride), callback,
                      hostRecord, profile, surveys);
}

void ReleaseLMVNBLOCK(LMVNBLOCK* block) {
    if (!block) return;
    // free accepts null, so this also releases a block that newNoiseBlock filled only in part. The
    // members must come from malloc, calloc or strdup.
    std::free(block->pProfile0);
    std::free(block->pProfile5);
    std::free(block->szCameraModel);
    std::free(block);
}

}  // extern "C"

namespace {

// Allocates a block with both profiles and the model copy; null when any allocation fails.
LMVNBLOCK* newNoiseBlock(const LMVIMAGE* image, int32_t iso, const char* model) {
    if (!image || !image->data || image->width <= 0 || image->height <= 0) return nullptr;
    // Zeroed memory matters: if a later allocation fails, ReleaseLMVNBLOCK sees null for the
    // members not yet set.
    auto* block = static_cast<LMVNBLOCK*>(std::calloc(1, sizeof(LMVNBLOCK)));
    if (!block) return nullptr;
    block->iISO = iso;
    block->iWidth = image->width;
    block->iStatus0 = block->iStatus5 = LMVN_NO_TEST_BLOCK;
    if (model) {
        block->szCameraModel = strdup(model);
        if (!block->szCameraModel) {
            ReleaseLMVNBLOCK(block);
            return nullptr;
        }
    }
    // Both profiles are allocated even when one level is measured, because GetProfile refuses a
    // block that lacks either.
    block->pProfile0 = static_cast<LMVNProfile*>(std::calloc(1, sizeof(LMVNProfile)));
    block->pProfile5 = static_cast<LMVNProfile*>(std::calloc(1, sizeof(LMVNProfile)));
    if (!block->pProfile0 || !block->pProfile5) {
        ReleaseLMVNBLOCK(block);
        return nullptr;
    }
    return block;
}

int32_t detectLevel(LMVNParams params, int32_t level, const LMVIMAGE* image, LMVNProfile* profile,
                    NoiseSurveys& surveys) {
    // params is a copy, so the strength and detail that detectWith sets for phone models do not
    // reach the caller or the next level.
    params.iNoiseLevel = level;
    return detectWith(
        &params,
        noisePicture(static_cast<const uint8_t*>(image->data), NoiseLayoutFlags(image->format),
                     image->width, image->height, image->stride),
        nullptr, nullptr, profile, surveys);
}

}  // namespace

extern "C" {

LMVNBLOCK* PrecalcNoise(const LMVIMAGE* image, int32_t iso, const char* model) {
    return PrecalcNoiseMT(image, iso, model, 1);
}

LMVNBLOCK* PrecalcNoisePreset(const LMVIMAGE* image, int32_t preset, int32_t iso,
                              const char* model) {
    return PrecalcNoisePresetMT(image, preset, iso, model, 1);
}

int32_t IsNoiseDetected(const LMVNBLOCK* block, int32_t preset) {
    if (!block) return 0;
    LMVNParams params{-1, 0, 0, 0, nullptr};
    PrefillParams(&params, preset);
    // The preset matters here only through its noise level: presets 3 and 4 read iStatus5, any
    // other reads iStatus0. The ISO and model do not affect the level, so placeholders will do.
    const int32_t status = params.iNoiseLevel == 5 ? block->iStatus5 : block->iStatus0;
    return status == LMVN_DETECTED ? 1 : 0;
}

int32_t GetProfile(int32_t level, LMVNProfile* profile, const LMVNBLOCK* block) {
    if (level < 0 || level > 5 || !profile || !block || !block->pProfile0 || !block->pProfile5)
        return -1;
    // Blends the two measured ends linearly: level 2 takes about 0.6 of the level 0 profile and
    // 0.4 of the level 5 one. The statuses are not consulted.
    const double w = level * static_cast<double>(0.2f);
    const double* a = reinterpret_cast<const double*>(block->pProfile0);
    const double* b = reinterpret_cast<const double*>(block->pProfile5);
    double* out = reinterpret_cast<double*>(profile);
    // Treats the profile as a plain array of doubles. A member of any other type added to
    // LMVNProfile would be blended wrongly here.
    for (size_t i = 0; i < sizeof(LMVNProfile) / sizeof(double); ++i)
        out[i] = (1 - w) * a[i] + w * b[i];
    return 0;
}

}  // extern "C"

LMVNBLOCK* PrecalcNoiseMT(const LMVIMAGE* image, int32_t iso, const char* model, int32_t threads) {
    LMVNBLOCK* block = newNoiseBlock(image, iso, model);
    if (!block) return nullptr;
    LMVNParams params{iso, 0, 60, 10, model};
    // Both levels share these surveys, so the pixels are surveyed once, or twice if the stretched
    // pass is needed, instead of separately for each level.
    NoiseSurveys surveys;
    surveys.threads = threads;
    block->iStatus0 = detectLevel(params, 0, image, block->pProfile0, surveys);
    block->iStatus5 = detectLevel(params, 5, image, block->pProfile5, surveys);
    return block;
}

LMVNBLOCK* PrecalcNoisePresetMT(const LMVIMAGE* image, int32_t preset, int32_t iso,
                                const char* model, int32_t threads) {
    LMVNBLOCK* block = newNoiseBlock(image, iso, model);
    if (!block) return nullptr;
    LMVNParams params{iso, 0, 60, 10, model};
    PrefillParams(&params, preset);
    NoiseSurveys surveys;
    surveys.threads = threads;
    // Measures just the level the preset asks for. Level 0 goes to the first profile and level 5
    // to the second; the other one stays zeroed with the status "no test block".
    if (params.iNoiseLevel != 0) {
        block->iStatus0 = LMVN_NO_TEST_BLOCK;
        block->iStatus5 = detectLevel(params, params.iNoiseLevel, image, block->pProfile5, surveys);
    } else {
        block->iStatus0 = detectLevel(params, 0, image, block->pProfile0, surveys);
        block->iStatus5 = LMVN_NO_TEST_BLOCK;
    }
    return block;
}
