// The face finder and the clip-art detector on real photographs of Debian's opencv-doc, with our
// AI engine library's face models. Skipped when the photographs are not installed.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>
#include <vector>

#include "../support/face_models.h"
#include "faceexposure.h"
#include "facefinder.h"
#include "lmv_internal.h"

namespace {

#ifdef LMV_AIENGINE_LIBRARY
// The stand-in face models of the build.
struct StandInModels : test_support::FaceModels {
    StandInModels() : FaceModels(LMV_AIENGINE_LIBRARY, LMV_RESOURCES_DIR) {}
};

void useModels(const StandInModels& m, LMVENGINEDATA* data) {
    data->fdfrontEngine = m.fdfront;
    data->fdbackEngine = m.fdback;
    data->facemeshEngine = m.facemesh;
    data->faceshapeEngine = m.faceshape;
}

const char kTwoFaces[] = "/usr/share/doc/opencv-doc/opencv4/html/imgs.jpg";

TEST(FacesPhoto, TwoFacesAreFoundInARealPhotograph) {
    // A stereo pair: one photograph file holding two views of a person, one face in each half.
    cv::Mat bgr = cv::imread(kTwoFaces);
    if (bgr.empty()) FAIL() << "no photograph with two faces at " << kTwoFaces << " (opencv-doc)";
    StandInModels m;
    ASSERT_TRUE(m.ready()) << "the AI engine library or its face models did not load";
    LMVENGINEDATA data = {};
    useModels(m, &data);
    LMVENGINE engine = {&data, 0};

    uint8_t* p = bgr.data;
    LumoraImageTransfer view = {0, bgr.cols, bgr.rows, static_cast<int32_t>(bgr.step),
                                3, p + 2,    p + 1,    p};
    LMIMAGEPARAM* record = NewImageParam();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(FaceAwareExposure(&view, record, 0, 0, &engine), 0);
    EXPECT_EQ(record->faceAnalysisWidth, bgr.cols / 2);  // 2560 wide: every second pixel
    ASSERT_EQ(record->faceCount, 2);
    int halves[2] = {0, 0};
    for (const LMVFaceRect* f = record->faceList; f; f = f->next) {
        const int centre = f->faceRect.x + f->faceRect.width / 2;
        ++halves[centre < record->faceAnalysisWidth / 2 ? 0 : 1];
        EXPECT_GT(f->faceRect.width, 20);
        EXPECT_LT(f->faceRect.width, 150);
        EXPECT_GT(f->detectionScore, 60);
        EXPECT_EQ(f->analysisWidth, record->faceAnalysisWidth);
    }
    EXPECT_EQ(halves[0], 1);
    EXPECT_EQ(halves[1], 1);
    EXPECT_GT(record->faceAreaRatio, 0.0f);
    ReleaseLMVBlock(record);
}

// With threads to spare the analysis searches the faces of its picture while it measures the
// picture; on one thread it searches them afterwards. Photographs with two faces, with one
// small face and with none, full and fast face-aware exposure: the same faces, exposure needs
// and face strengths, and the same record besides.
TEST(FacesPhoto, FacesSearchedBesideTheAnalysisAreThoseSearchedAfterIt) {
    StandInModels m;
    ASSERT_TRUE(m.ready()) << "the AI engine library or its face models did not load";
    const char* const photos[] = {kTwoFaces, "/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
                                  "/usr/share/wallpapers/Autumn/contents/images/2560x1600.jpg"};
    int faces = 0;
    for (const char* photo : photos) {
        cv::Mat rgb = cv::imread(photo);
        ASSERT_FALSE(rgb.empty()) << photo << " (opencv-doc, plasma-workspace-wallpapers)";
        cv::cvtColor(rgb, rgb, cv::COLOR_BGR2RGB);
        LMVIMAGE image = {rgb.cols, rgb.rows, static_cast<int32_t>(rgb.step), LMV_FMT_RGB8,
                          rgb.data};
        for (const unsigned fast : {0u, unsigned(LMV_CALC_FAST_FAE)}) {
            SCOPED_TRACE(std::string(photo) + (fast ? " fast" : ""));
            LMVPROFILE* profiles[2] = {};
            for (int k = 0; k < 2; ++k) {
                LMVENGINEDATA data = {};
                useModels(m, &data);
                data.threadCount = k == 0 ? 1 : 8;
                LMVENGINE engine = {&data, 0};
                profiles[k] = LMV_Calc(&image, nullptr, &engine, LMV_CALC_CORE | fast, -1, nullptr,
                                       nullptr, nullptr, 1, &engine);
                ASSERT_NE(profiles[k], nullptr);
                ASSERT_NE(profiles[k]->imageParams, nullptr);
            }
            const LMIMAGEPARAM& one = *profiles[0]->imageParams;
            const LMIMAGEPARAM& beside = *profiles[1]->imageParams;
            EXPECT_EQ(beside.faceCount, one.faceCount);
            const LMVFaceRect *a = one.faceList, *b = beside.faceList;
            for (; a && b; a = a->next, b = b->next)
                EXPECT_EQ(std::memcmp(a, b, offsetof(LMVFaceRect, next)), 0);
            EXPECT_EQ(a, nullptr);
            EXPECT_EQ(b, nullptr);
            EXPECT_EQ(std::memcmp(&one, &beside, offsetof(LMIMAGEPARAM, faceList)), 0);
            EXPECT_EQ(beside.faceAnalysisWidth, one.faceAnalysisWidth);
            EXPECT_EQ(beside.faceAnalysisHeight, one.faceAnalysisHeight);
            faces += one.faceCount;
            LMV_ReleaseProfile(profiles[0]);
            LMV_ReleaseProfile(profiles[1]);
        }
    }
    EXPECT_GE(faces, 3);  // faces were found, not only pictures without any
}
// The analysis and the correction of real photographs give the same bytes whichever threads
// run their passes: at 2 and 15 threads, and when three photographs run at once, so that the
// passes find the kept threads busy and run their bands on fewer. One thread keeps the same
// analysis record (the correction's tiles differ there: the whole image in one piece).
TEST(FacesPhoto, AnalysisAndCorrectionAreTheSameBytesOnAnyThreads) {
    StandInModels m;
    ASSERT_TRUE(m.ready()) << "the AI engine library or its face models did not load";
    const char* const photos[] = {kTwoFaces, "/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
                                  "/usr/share/wallpapers/Autumn/contents/images/2560x1600.jpg"};
    struct Result {
        std::vector<uint8_t> record, faces, pixels;
    };
    std::vector<cv::Mat> pictures;
    for (const char* photo : photos) {
        cv::Mat rgb = cv::imread(photo);
        ASSERT_FALSE(rgb.empty()) << photo << " (opencv-doc, plasma-workspace-wallpapers)";
        cv::cvtColor(rgb, rgb, cv::COLOR_BGR2RGB);
        pictures.push_back(rgb);
    }
    const auto run = [&](const cv::Mat& picture, int32_t threads) {
        Result r;
        cv::Mat rgb = picture.clone();
        LMVIMAGE image = {rgb.cols, rgb.rows, static_cast<int32_t>(rgb.step), LMV_FMT_RGB8,
                          rgb.data};
        LMVENGINEDATA data = {};
        useModels(m, &data);
        data.threadCount = threads;
        LMVENGINE engine = {&data, 0};
        LMVPROFILE* profile =
            LMV_Calc(&image, nullptr, &engine, LMV_CALC_CORE | LMV_CALC_NOISE | LMV_CALC_SHARPNESS,
                     -1, nullptr, nullptr, nullptr, 1, &engine);
        EXPECT_NE(profile, nullptr);
        if (!profile || !profile->imageParams) return r;
        const LMIMAGEPARAM& p = *profile->imageParams;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&p);
        r.record.assign(bytes, bytes + offsetof(LMIMAGEPARAM, faceList));
        for (const LMVFaceRect* f = p.faceList; f; f = f->next) {
            const auto* fb = reinterpret_cast<const uint8_t*>(f);
            r.faces.insert(r.faces.end(), fb, fb + offsetof(LMVFaceRect, next));
        }
        LMVPARAM param;
        LMV_SetParam(&param, 7);
        EXPECT_GE(LMV_Apply(&image, &engine, profile, &param, nullptr, 100, nullptr), 0);
        r.pixels.assign(rgb.data, rgb.data + rgb.total() * rgb.elemSize());
        LMV_ReleaseProfile(profile);
        return r;
    };
    for (size_t k = 0; k < pictures.size(); ++k) {
        SCOPED_TRACE(photos[k]);
        const Result two = run(pictures[k], 2);
        ASSERT_FALSE(two.record.empty());
        EXPECT_NE(two.pixels, std::vector<uint8_t>(
                                  pictures[k].data,
                                  pictures[k].data + pictures[k].total() * pictures[k].elemSize()));
        const Result one = run(pictures[k], 1), fifteen = run(pictures[k], 15);
        EXPECT_TRUE(one.record == two.record && one.faces == two.faces);
        EXPECT_TRUE(fifteen.record == two.record && fifteen.faces == two.faces);
        EXPECT_TRUE(fifteen.pixels == two.pixels);
        std::vector<Result> together(pictures.size());
        std::vector<std::thread> callers;
        for (size_t j = 0; j < pictures.size(); ++j)
            callers.emplace_back([&, j] { together[j] = run(pictures[j == 0 ? k : j], 15); });
        for (std::thread& t : callers) t.join();
        EXPECT_TRUE(together[0].record == two.record && together[0].faces == two.faces);
        EXPECT_TRUE(together[0].pixels == two.pixels);
    }
}
#endif

}  // namespace
