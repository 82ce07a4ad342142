// Face and clip-art routines of the analysis: the three-shear rotation of a face crop, the
// face-aware exposure of one face box, the clip-art gradient descriptors of an analysis image,
// and the face searches of a real photograph (the analysis's front search and squares, the
// resize into the detector's squares, the face kit's search of the whole picture, the
// detector's pyramid step and filter pass).
#include <benchmark/benchmark.h>
#include <dlib/image_transforms/fhog.h>
#include <dlib/opencv/cv_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "../tests/support/face_models.h"
#include "bench_image_io.h"
#include "clipart.h"
#include "face_detector.h"
#include "face_landmarks.h"
#include "faceexposure.h"
#include "facefinder.h"
#include "lmv_internal.h"

namespace {

const BenchImage& picture() {
    static const BenchImage image = generateImage(2048, 1536, 11);
    return image;
}

void BM_Rotate45FaceCrop(benchmark::State& state) {
    const BenchImage& p = picture();
    const int side = static_cast<int>(state.range(0));
    const LMVIMAGE crop = {side, side, 3 * p.width, LMV_FMT_RGB8,
                           const_cast<uint8_t*>(p.rgb.data())};
    for (auto _ : state) {
        LMVIMAGE out = {};
        benchmark::DoNotOptimize(Rotate45(&crop, &out, 23.0, nullptr));
        std::free(out.data);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_Rotate45FaceCrop)->Arg(192)->Arg(1024);

void BM_LocalExposureOfAFace(benchmark::State& state) {
    BenchImage& p = const_cast<BenchImage&>(picture());
    uint8_t* d = p.rgb.data();
    const LumoraImageTransfer v = {0, p.width, p.height, 3 * p.width, 3, d, d + 1, d + 2};
    for (auto _ : state) {
        LOCALEXPOSURE e;
        CalcLocalExposure(&e, &v, 512, 256, 768, 768, 0.2f, true);
        benchmark::DoNotOptimize(e.strength[0]);
        benchmark::DoNotOptimize(ClipRatio(&v, 512, 256, 768, 768, 0.2f));
    }
}
BENCHMARK(BM_LocalExposureOfAFace);

void BM_ClipartGradientDescriptors(benchmark::State& state) {
    const BenchImage& p = picture();
    LMIMAGEPARAM* record = NewImageParam();
    for (auto _ : state) {
        calcGradientDescriptors(record, p.rgb.data(), p.height, p.width, 3 * p.width);
        benchmark::DoNotOptimize(isCartoon(record, 0));
    }
    state.SetItemsProcessed(state.iterations() * p.width * p.height);
    FreeImageParam(record);
}
BENCHMARK(BM_ClipartGradientDescriptors)->Unit(benchmark::kMillisecond);

// Real photographs: a 4 MP one without faces (every square is searched) and a stereo pair with
// a face in each half (2560 x 800).
const char* const kSearchPhotos[] = {"/usr/share/wallpapers/Autumn/contents/images/2560x1600.jpg",
                                     "/usr/share/doc/opencv-doc/opencv4/html/imgs.jpg"};

const cv::Mat& searchPhoto(int i) {
    static cv::Mat photos[2];
    BenchImage read;
    std::string error;
    if (photos[i].empty() && readImage(kSearchPhotos[i], read, error) && read.bits == 8)
        photos[i] = cv::Mat(read.height, read.width, CV_8UC3, read.rgb.data()).clone();
    return photos[i];
}

// The face searches keep the faces of the last pictures they searched: each run paints a
// pattern of its own into the picture's corners so that every square is searched afresh (the
// runs are counted across repetitions, which would otherwise paint the same patterns again).
void makeUnseen(cv::Mat* picture) {
    static int64_t runs = 0;
    const int64_t run = ++runs;
    constexpr int kSide = 16;
    const int bytes = kSide * picture->channels();
    for (int corner = 0; corner < 4; ++corner) {
        const int x0 = corner & 1 ? picture->cols - kSide : 0;
        const int y0 = corner & 2 ? picture->rows - kSide : 0;
        for (int y = 0; y < kSide; ++y) {
            uint8_t* p = picture->ptr<uint8_t>(y0 + y) + x0 * picture->channels();
            for (int k = 0; k < bytes; ++k)
                p[k] = static_cast<uint8_t>((run * 151 + (y * bytes + k) * 7) >> (k & 3));
        }
    }
}

// The stand-in face models and the engine record the face searches read them from.
struct SearchModels {
    test_support::FaceModels models{LMV_AIENGINE_LIBRARY, LMV_RESOURCES_DIR};
    LMVENGINEDATA data = {};
    LMVENGINE engine = {&data, 0};
    SearchModels() {
        data.fdfrontEngine = models.fdfront;
        data.fdbackEngine = models.fdback;
        data.facemeshEngine = models.facemesh;
        data.faceshapeEngine = models.faceshape;
    }
    bool ready() const { return models.ready(); }
};

SearchModels& searchModels() {
    static SearchModels& m = *new SearchModels;
    return m;
}

// The face-aware exposure's search of a photograph as the full analysis runs it (a copy of at
// most 1024 pixels a side: the front search, then the squares when it finds no big face).
void BM_FaceSearchOfTheAnalysis(benchmark::State& state) {
    cv::Mat rgb = searchPhoto(static_cast<int>(state.range(0))).clone();
    SearchModels& m = searchModels();
    if (rgb.empty() || !m.ready()) {
        state.SkipWithError("no photograph or no face models");
        return;
    }
    for (auto _ : state) {
        makeUnseen(&rgb);
        LumoraImageTransfer view = {0, rgb.cols, rgb.rows,     static_cast<int32_t>(rgb.step),
                                    3, rgb.data, rgb.data + 1, rgb.data + 2};
        ExposureFaces found;
        SearchExposureFaces(&view, 0, &m.engine, &found);
        benchmark::DoNotOptimize(found.faces);
        ReleaseExposureFaces(&found);
    }
}
BENCHMARK(BM_FaceSearchOfTheAnalysis)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The resize into the detector's squares: the front square (256) of a 1024 x 640 copy and a
// back square (512) of its 640 x 640 end.
void BM_ResizeIntoDetectorSquare(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const int from = side == 256 ? 1024 : 640;
    const BenchImage source = generateImage(from, 640, 5);
    std::vector<uint8_t> square(static_cast<size_t>(side) * side * 3);
    const LMVIMAGE in = {from, 640, 3 * from, LMV_FMT_RGB8,
                         const_cast<uint8_t*>(source.rgb.data())};
    const int height = side * 640 / from;
    LMVIMAGE out = {side, height, 3 * side, LMV_FMT_RGB8, square.data()};
    for (auto _ : state) {
        if (LMV_Resize(&in, &out) != LMV_OK) state.SkipWithError("LMV_Resize failed");
        benchmark::DoNotOptimize(square.data());
    }
}
BENCHMARK(BM_ResizeIntoDetectorSquare)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

// The luma plane of photograph `state.range(0)`, with the detector's build `state.range(1)`
// chosen (0 plain, 1 AVX2); empty, the benchmark skipped, without the photograph or the build.
cv::Mat lumaInBuild(benchmark::State& state) {
    const cv::Mat& rgb = searchPhoto(static_cast<int>(state.range(0)));
    const bool wide = state.range(1) != 0;
    cv::Mat luma;
    if (rgb.empty())
        state.SkipWithError("no photograph");
    else if (lmvfaces::setWideSearch(wide) != wide)
        state.SkipWithError("no AVX2 build of the detector here");
    else
        cv::cvtColor(rgb, luma, cv::COLOR_RGB2GRAY);
    return luma;
}

// The face kit's search of a whole picture (its luma plane): the detector on a copy of at most
// 2400 pixels a side and the frontal-face cascade on the picture itself; the detector's plain
// build (second argument 0) or its AVX2 one (1).
void BM_FaceKitSearchOfTheWholePicture(benchmark::State& state) {
    if (!lmvfaces::landmarkModelPresent()) {
        state.SkipWithError("no landmark model");
        return;
    }
    cv::Mat luma = lumaInBuild(state);
    if (luma.empty()) return;
    for (auto _ : state) {
        makeUnseen(&luma);
        benchmark::DoNotOptimize(lmvfaces::detectFaces(luma));
    }
    lmvfaces::setWideSearch(true);
}
BENCHMARK(BM_FaceKitSearchOfTheWholePicture)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// One face search (detector, cascade, confirmations and landmarks) at the sizes a batch job
// searches: a 512 x 512 square of a photograph for faces of 32 pixels (first argument 0), a
// 256 x 256 one for faces of 20 (1) and the 2560 x 1600 photograph for faces of 100 (2); the
// Autumn wallpaper without faces (second argument 0) or the stereo pair with two (1). On the
// usual threads (third argument 0) or on one (1). The CPU column is the process's.
void BM_FaceSearchAtJobSizes(benchmark::State& state) {
    if (!lmvfaces::landmarkModelPresent()) {
        state.SkipWithError("no landmark model");
        return;
    }
    const cv::Mat& rgb = searchPhoto(static_cast<int>(state.range(1)));
    if (rgb.empty()) {
        state.SkipWithError("no photograph");
        return;
    }
    static const struct { int side, minFace; } kSizes[] = {{512, 32}, {256, 20}, {0, 100}};
    const auto size = kSizes[state.range(0)];
    cv::Mat luma;
    cv::cvtColor(rgb, luma, cv::COLOR_RGB2GRAY);
    if (size.side > 0) {
        const int square = std::min(luma.cols, luma.rows);
        const cv::Mat centre =
            luma(cv::Rect((luma.cols - square) / 2, (luma.rows - square) / 2, square, square));
        cv::Mat scaled;
        cv::resize(centre, scaled, cv::Size(size.side, size.side), 0, 0, cv::INTER_AREA);
        luma = scaled;
    } else {
        luma = luma.clone();
    }
    lmvfaces::setSearchThreads(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        makeUnseen(&luma);
        benchmark::DoNotOptimize(lmvfaces::detectFaces(luma, size.minFace));
    }
    lmvfaces::setSearchThreads(0);
}
BENCHMARK(BM_FaceSearchAtJobSizes)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The detector's filter pass alone: its five templates on the features of a 1280 x 800 level
// of the photograph (a 512-pixel square searched for faces of 32 pixels is 1280 pixels a side),
// in the AVX2 build by dlib's filtering (argument 0) or by the build's own pass (1).
// The photograph's luma at `size`, with the AVX2 build of the detector chosen; empty, the
// benchmark skipped, without the photograph or the build.
cv::Mat wideLevel(benchmark::State& state, cv::Size size, int interpolation) {
    const cv::Mat& rgb = searchPhoto(0);
    cv::Mat grey, level;
    if (rgb.empty() || lmvfaces::setWideSearch(true) == false) {
        state.SkipWithError("no photograph or no AVX2 build of the detector here");
        return level;
    }
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    cv::resize(grey, level, size, 0, 0, interpolation);
    return level;
}

void BM_HogFilterPass(benchmark::State& state) {
    const bool dlibs = state.range(0) == 0;
    const cv::Mat level = wideLevel(state, cv::Size(1280, 800), cv::INTER_AREA);
    if (level.empty()) return;
    dlib::array<dlib::array2d<float>> feats;
    dlib::extract_fhog_features(dlib::cv_image<unsigned char>(level), feats, 8, 10, 10);
    const size_t templates = lmvfaces::hogTemplates();
    dlib::array2d<float> saliency;
    dlib::rectangle area;
    for (auto _ : state)
        for (size_t t = 0; t < templates; ++t) {
            lmvfaces::hogSaliency(feats, t, true, dlibs, saliency, &area);
            benchmark::DoNotOptimize(saliency[area.top()][area.left()]);
        }
}
BENCHMARK(BM_HogFilterPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One step of the detector's pyramid in the AVX2 build: a 1280 x 1280 picture of the
// photograph (a 512-pixel square searched for faces of 32 pixels) made five sixths its size by
// dlib's pyramid_down<6> (argument 0) or by the build's own step (1).
void BM_HogPyramidStep(benchmark::State& state) {
    const bool dlibs = state.range(0) == 0;
    const cv::Mat level = wideLevel(state, cv::Size(1280, 1280), cv::INTER_LINEAR);
    if (level.empty()) return;
    dlib::array2d<unsigned char> down;
    bool own = false;
    for (auto _ : state) {
        lmvfaces::hogPyramidDown(level, true, dlibs, down, &own);
        benchmark::DoNotOptimize(down[0][0]);
    }
    if (own == dlibs) state.SkipWithError("the step asked for did not run");
}
BENCHMARK(BM_HogPyramidStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The detector's feature extraction alone: the features of a 1280 x 800 level of the
// photograph, in the AVX2 build by dlib's extractor (argument 0) or by the build's own (1).
void BM_HogFeatures(benchmark::State& state) {
    const bool dlibs = state.range(0) == 0;
    const cv::Mat level = wideLevel(state, cv::Size(1280, 800), cv::INTER_AREA);
    if (level.empty()) return;
    dlib::array<dlib::array2d<float>> feats;
    for (auto _ : state) {
        lmvfaces::hogFeatures(level, dlib::rectangle(), false, true, dlibs, feats);
        benchmark::DoNotOptimize(feats[0][0][0]);
    }
    state.SetItemsProcessed(state.iterations() * level.cols * level.rows);
}
BENCHMARK(BM_HogFeatures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The HOG detector alone on a photograph at its own size: plain build (second argument 0) or
// AVX2 (1), on one thread (third argument 1: the CPU a search takes when every core is busy) or
// on the usual ones (0). The CPU column is the process's.
void BM_HogDetector(benchmark::State& state) {
    const cv::Mat luma = lumaInBuild(state);
    if (luma.empty()) return;
    lmvfaces::setSearchThreads(static_cast<int>(state.range(2)));
    for (auto _ : state) benchmark::DoNotOptimize(lmvfaces::hogDetections(luma));
    lmvfaces::setSearchThreads(0);
    lmvfaces::setWideSearch(true);
}
BENCHMARK(BM_HogDetector)
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The frontal-face cascade alone on a whole picture, faces of a sixteenth of its shorter side.
void BM_CascadeOnTheWholePicture(benchmark::State& state) {
    const cv::Mat& rgb = searchPhoto(static_cast<int>(state.range(0)));
    if (rgb.empty()) {
        state.SkipWithError("no photograph");
        return;
    }
    cv::Mat grey;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    const int minFace = std::max(20, std::min(grey.cols, grey.rows) / 16);
    for (auto _ : state) benchmark::DoNotOptimize(lmvfaces::cascadeDetections(grey, minFace));
}
BENCHMARK(BM_CascadeOnTheWholePicture)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
