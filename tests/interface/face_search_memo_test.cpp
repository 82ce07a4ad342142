// The face finder's kept answers: a search of pixels searched before with models an engine
// record holds takes the earlier answer, which is the answer a search gives; changed pixels,
// another size or models let go search again. Real photographs, our AI engine library's models.
#include "face_search_memo.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "../support/counting_model.h"
#include "../support/face_models.h"
#include "AISearchMark.h"
#include "face_landmarks.h"
#include "faceexposure.h"
#include "facefinder.h"
#include "lmv_internal.h"

namespace {

#ifdef LMV_AIENGINE_LIBRARY

const char kTwoFaces[] = "/usr/share/doc/opencv-doc/opencv4/html/imgs.jpg";
const char kOneFace[] = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";
const char kNoFace[] = "/usr/share/wallpapers/Autumn/contents/images/2560x1600.jpg";

// The stand-in models behind two sets of counting proxies: the first held by an engine record
// (as the program's platforms hold the models they are given), the second by none, so that its
// searches always run.
struct Proxies {
    explicit Proxies(const test_support::FaceModels& m)
        : front(m.fdfront), back(m.fdback), mesh(m.facemesh), shape(m.faceshape) {}
    test_support::CountingModel front, back, mesh, shape;
    int runs() const { return front.runs + back.runs + mesh.runs + shape.runs; }
};

struct Models {
    test_support::FaceModels real{LMV_AIENGINE_LIBRARY, LMV_RESOURCES_DIR};
    Proxies held{real}, plain{real};
    LMVENGINE* engine = nullptr;
    Models() {
        if (!real.ready()) return;
        engine = LMV_CreateEngine();
        LMV_SetAIEngines(engine, nullptr, &held.front, &held.back, &held.mesh, &held.shape);
    }
    ~Models() { LMV_DestroyEngine(engine); }
};

cv::Mat rgbPhoto(const char* path) {
    cv::Mat rgb = cv::imread(path);
    if (!rgb.empty()) cv::cvtColor(rgb, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

struct Search {
    bool found = false;
    LMVFaceMesh mesh;
};

Search searchOf(const cv::Mat& rgb, Proxies& p, bool padded = false,
                const LMVFaceMesh* before = nullptr) {
    Search s;
    if (before) s.mesh = *before;
    s.found = s.mesh.detectFaceMesh(rgb.data, rgb.cols, rgb.rows, int(rgb.step), 0, 0, 0, &p.front,
                                    &p.back, &p.mesh, &p.shape, padded);
    return s;
}

bool sameLists(const LandmarkList& x, const LandmarkList& y) {
    return x.size() == y.size() &&
           (x.empty() ||
            std::memcmp(x.data(), y.data(), x.size() * sizeof(NormalizedLandmark)) == 0);
}

void expectSame(const Search& a, const Search& b) {
    EXPECT_EQ(a.found, b.found);
    ASSERT_EQ(a.mesh.faceRects.size(), b.mesh.faceRects.size());
    for (size_t i = 0; i < a.mesh.faceRects.size(); ++i)
        EXPECT_EQ(
            std::memcmp(&a.mesh.faceRects[i], &b.mesh.faceRects[i], offsetof(LMVFaceRect, next)),
            0);
    ASSERT_EQ(a.mesh.faceLandmarks.size(), b.mesh.faceLandmarks.size());
    for (size_t i = 0; i < a.mesh.faceLandmarks.size(); ++i)
        EXPECT_TRUE(sameLists(a.mesh.faceLandmarks[i], b.mesh.faceLandmarks[i]));
    EXPECT_TRUE(sameLists(a.mesh.singleFaceLandmarks, b.mesh.singleFaceLandmarks));
    EXPECT_EQ(std::memcmp(&a.mesh.faceRegion, &b.mesh.faceRegion, sizeof(FaceRegion)), 0);
}

// Photographs with two faces, one face and none, searched plain and then on the padded canvas
// (as the head crop does): a search with held models, once searching and once answered from
// what it kept, gives what a search with models no record holds gives, field by field, and the
// second search of the same pixels runs no model.
TEST(FaceSearchMemo, KeptAnswersAreTheSearchesOwn) {
    Models m;
    ASSERT_NE(m.engine, nullptr) << "the AI engine library or its face models did not load";
    int faces = 0, single = 0;
    for (const char* photo : {kTwoFaces, kOneFace, kNoFace}) {
        SCOPED_TRACE(photo);
        cv::Mat rgb = rgbPhoto(photo);
        ASSERT_FALSE(rgb.empty()) << "(opencv-doc, plasma-workspace-wallpapers)";
        const Search plain = searchOf(rgb, m.plain);
        const Search first = searchOf(rgb, m.held);
        const int runs = m.held.runs();
        EXPECT_GT(runs, 0);
        const Search kept = searchOf(rgb, m.held);
        EXPECT_EQ(m.held.runs(), runs) << "the same pixels were searched again";
        expectSame(plain, first);
        expectSame(plain, kept);
        faces += int(plain.mesh.faceRects.size());

        // The padded search keeps the mesh of the plain one where it meshes no face itself.
        const Search paddedPlain = searchOf(rgb, m.plain, true, &plain.mesh);
        const Search padded = searchOf(rgb, m.held, true, &plain.mesh);
        const Search paddedKept = searchOf(rgb, m.held, true, &plain.mesh);
        expectSame(paddedPlain, padded);
        expectSame(paddedPlain, paddedKept);
        single += paddedPlain.mesh.singleFaceLandmarks.empty() ? 0 : 1;
    }
    EXPECT_GE(faces, 3);
    EXPECT_GE(single, 1);
    EXPECT_GT(m.plain.runs(), 0);
}

// With no other search waited on, the back detector's squares are searched beside the front
// search (the engine's own models, whose library tells how many searches run): the finder's
// answer is field by field the one it gives searching them after it (the models behind proxies,
// which the finder cannot reach the engine library through), on photographs with two faces, one
// and none; each searched afresh (the engine's kept answers let go).
TEST(FaceSearchMemo, SquaresSearchedBesideTheFrontSearchGiveTheSameAnswer) {
    Models m;
    ASSERT_NE(m.engine, nullptr) << "the AI engine library or its face models did not load";
    const LMVAISearchesWaitedOnFn waitedOn = aiSearchesWaitedOnOf(m.real.fdback);
    ASSERT_NE(waitedOn, nullptr);
    EXPECT_NE(aiSearchMarkOf(m.real.fdback), nullptr);
    EXPECT_EQ(aiSearchMarkOf(&m.plain.back), nullptr);
    for (const char* photo : {kTwoFaces, kOneFace, kNoFace}) {
        SCOPED_TRACE(photo);
        const cv::Mat rgb = rgbPhoto(photo);
        ASSERT_FALSE(rgb.empty()) << "(opencv-doc, plasma-workspace-wallpapers)";
        lmvfaces::releaseModels();
        const Search after = searchOf(rgb, m.plain);
        lmvfaces::releaseModels();
        EXPECT_EQ(waitedOn(), 0);
        Search beside;
        beside.found = beside.mesh.detectFaceMesh(rgb.data, rgb.cols, rgb.rows, int(rgb.step), 0, 0,
                                                  0, m.real.fdfront, m.real.fdback, m.real.facemesh,
                                                  m.real.faceshape, false);
        expectSame(after, beside);
    }
}

// The analysis's face list (CreateFaceList over a packed copy, its rows padded): the second list
// of the same picture is the first's and runs no model; one changed sample, one column less or
// the models let go search again; other row padding around the same samples does not.
TEST(FaceSearchMemo, OnlyTheSameSamplesWithTheSameHeldModelsAreAnsweredFromTheMemo) {
    Models m;
    ASSERT_NE(m.engine, nullptr) << "the AI engine library or its face models did not load";
    cv::Mat rgb = rgbPhoto(kTwoFaces);
    ASSERT_FALSE(rgb.empty()) << kTwoFaces << " (opencv-doc)";
    cv::resize(rgb, rgb, cv::Size(rgb.cols / 2, rgb.rows / 2), 0, 0, cv::INTER_AREA);
    auto view = [](cv::Mat& p) {
        return LumoraImageTransfer{0, p.cols, p.rows,     int32_t(p.step),
                                   3, p.data, p.data + 1, p.data + 2};
    };
    auto faceList = [&](cv::Mat& p) {
        LMVFaceRect* list = CreateFaceList(nullptr, m.engine, view(p));
        std::vector<LMVFaceRect> out;
        for (LMVFaceRect* f = list; f; f = f->next) out.push_back(*f);
        FreeFaceInfoList(list);
        return out;
    };
    auto same = [](const std::vector<LMVFaceRect>& a, const std::vector<LMVFaceRect>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::memcmp(&a[i], &b[i], offsetof(LMVFaceRect, next)) != 0) return false;
        return true;
    };

    const FaceSearchCounts start = faceSearchCounts();
    const std::vector<LMVFaceRect> first = faceList(rgb);
    ASSERT_EQ(first.size(), 2u);
    int runs = m.held.runs();
    EXPECT_TRUE(same(faceList(rgb), first));
    EXPECT_EQ(m.held.runs(), runs);
    EXPECT_EQ(faceSearchCounts().reused, start.reused + 1);

    // The same samples in rows with other padding.
    cv::Mat wide(rgb.rows, rgb.cols + 7, CV_8UC3, cv::Scalar(1, 2, 3));
    rgb.copyTo(wide(cv::Rect(0, 0, rgb.cols, rgb.rows)));
    cv::Mat padded = wide(cv::Rect(0, 0, rgb.cols, rgb.rows));
    EXPECT_TRUE(same(faceList(padded), first));
    EXPECT_EQ(m.held.runs(), runs);

    // One sample changed, far from the faces.
    cv::Mat changed = rgb.clone();
    changed.at<cv::Vec3b>(changed.rows - 1, changed.cols - 1)[1] ^= 1;
    faceList(changed);
    EXPECT_GT(m.held.runs(), runs);
    runs = m.held.runs();

    // One column less.
    cv::Mat narrower = rgb(cv::Rect(0, 0, rgb.cols - 1, rgb.rows)).clone();
    faceList(narrower);
    EXPECT_GT(m.held.runs(), runs);
    runs = m.held.runs();

    // Models let go by their last record take their answers with them.
    LMV_DestroyEngine(m.engine);
    m.engine = LMV_CreateEngine();
    LMV_SetAIEngines(m.engine, nullptr, &m.held.front, &m.held.back, &m.held.mesh, &m.held.shape);
    EXPECT_TRUE(same(faceList(rgb), first));
    EXPECT_GT(m.held.runs(), runs);

    // A record that holds nothing searches every time.
    LMVENGINEDATA data = {};
    data.fdfrontEngine = &m.plain.front;
    data.fdbackEngine = &m.plain.back;
    data.facemeshEngine = &m.plain.mesh;
    data.faceshapeEngine = &m.plain.shape;
    LMVENGINE unheld = {&data, 0};
    for (int k = 0; k < 2; ++k) {
        const int before = m.plain.runs();
        LMVFaceRect* list = CreateFaceList(nullptr, &unheld, view(rgb));
        EXPECT_GT(m.plain.runs(), before);
        FreeFaceInfoList(list);
    }
}

// Answers beyond the bounds push out the least recently used: by their count, then by their
// size.
TEST(FaceSearchMemo, KeptAnswersStayWithinTheirBounds) {
    Models m;
    ASSERT_NE(m.engine, nullptr) << "the AI engine library or its face models did not load";
    ILMVAIEngine* const models[4] = {&m.held.front, &m.held.back, &m.held.mesh, &m.held.shape};
    uint8_t pixels[4 * 4 * 3] = {};
    const LMVIMAGE picture = {4, 4, 12, LMV_FMT_RGB8, pixels};
    auto keyOf = [&](size_t k) {
        pixels[0] = uint8_t(k);
        pixels[1] = uint8_t(k >> 8);
        pixels[2] = 77;  // apart from other tests' pictures
        FaceSearchKey key;
        EXPECT_TRUE(faceSearchKeyOf(picture, models, false, &key));
        return key;
    };
    auto outcomeOf = [](size_t faces) {
        auto o = std::make_shared<FaceSearchOutcome>();
        o->meshReplaced = true;
        o->faceLandmarks.assign(faces, LandmarkList(kFaceLandmarkCount));
        o->faceRects.resize(faces);
        return o;
    };

    for (size_t k = 0; k < kFaceSearchEntries + 8; ++k) keepFaceSearch(keyOf(k), outcomeOf(1));
    FaceSearchCounts c = faceSearchCounts();
    EXPECT_EQ(c.kept, size_t(kFaceSearchEntries));
    EXPECT_EQ(knownFaceSearch(keyOf(0)), nullptr);
    EXPECT_NE(knownFaceSearch(keyOf(kFaceSearchEntries + 7)), nullptr);

    const size_t large = kFaceSearchBytes / (4 * kFaceLandmarkCount * sizeof(NormalizedLandmark));
    for (size_t k = 0; k < 8; ++k) keepFaceSearch(keyOf(1000 + k), outcomeOf(large));
    c = faceSearchCounts();
    EXPECT_LE(c.keptBytes, size_t(kFaceSearchBytes));
    EXPECT_LT(c.kept, 8u);
    EXPECT_NE(knownFaceSearch(keyOf(1007)), nullptr);
    EXPECT_EQ(knownFaceSearch(keyOf(1000)), nullptr);
}

#endif

}  // namespace
