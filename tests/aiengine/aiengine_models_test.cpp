#include <dlfcn.h>
#include <dlib/image_processing.h>
#include <dlib/opencv/cv_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../support/address_space_cap.h"
#include "../support/hostile_files.h"
#include "../support/poll_until.h"
#include "AISearchMark.h"
#include "ILMVAIEngine.h"
#include "face_landmarks.h"
#include "landmark_model.h"

namespace {

const int kDynamicFrom[54] = {43, 17, 39, 12, 27, 41, 31, 52, 38, 44, 34, 25, 16, 3,
                              23, 28, 53, 14, 42, 6,  5,  50, 51, 1,  32, 7,  22, 46,
                              26, 13, 19, 45, 33, 10, 47, 37, 35, 24, 0,  20, 29, 8,
                              4,  21, 15, 9,  48, 49, 36, 2,  40, 18, 30, 11};

class Engine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        handle = dlopen(LMV_AIENGINE_LIBRARY, RTLD_LOCAL | RTLD_LAZY);
        ASSERT_NE(handle, nullptr) << dlerror();
        factory = reinterpret_cast<LMVCreateAIEngineFn>(dlsym(handle, "createLMVAIEngine"));
        ASSERT_NE(factory, nullptr);
    }
    struct Released {
        void operator()(ILMVAIEngine* m) const {
            if (m) m->release();
        }
    };
    using ModelPtr = std::unique_ptr<ILMVAIEngine, Released>;

    static ModelPtr shipped(const std::string& name) {
        return ModelPtr(factory((std::string(LMV_RESOURCES_DIR) + "/" + name).c_str()));
    }
    static ModelPtr fromText(const std::string& text) {
        char tmpl[] = "/tmp/lmv_model_XXXXXX";
        const int fd = mkstemp(tmpl);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        ModelPtr m(factory(tmpl));
        unlink(tmpl);
        return m;
    }
    static LMVAIResult run(ILMVAIEngine* m, const cv::Mat& rgb, void* out2 = nullptr,
                           void* out1 = nullptr, void* out3 = nullptr) {
        LMVAIResult r{};
        m->run(&r, rgb.data, rgb.cols, rgb.rows, static_cast<int32_t>(rgb.step[0]), 0, 0,
               rgb.channels() == 4, out1, out2, out3);
        return r;
    }
    // opencv-doc's portrait in RGB, empty when it is missing.
    static cv::Mat messiRgb() {
        cv::Mat rgb;
        const cv::Mat bgr = cv::imread(kMessi);
        if (!bgr.empty()) cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        return rgb;
    }
    // The face records a detector writes: their count, then 17 values each.
    static std::vector<int32_t> faceRecords(ILMVAIEngine* detector, const cv::Mat& picture) {
        std::vector<int32_t> out(55296 / 4, 0);
        run(detector, picture, out.data());
        return std::vector<int32_t>(out.begin(), out.begin() + 1 + 17 * std::max(0, out[0]));
    }
    static constexpr const char* kMessi = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";
    static void* handle;
    static LMVCreateAIEngineFn factory;
};
void* Engine::handle = nullptr;
LMVCreateAIEngineFn Engine::factory = nullptr;

cv::Mat flat(int w, int h, cv::Scalar rgb) {
    return cv::Mat(h, w, CV_8UC3, rgb);
}

cv::Mat textured(int w, int h, int mean, int seed) {
    cv::Mat m(h, w, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::NORMAL, cv::Scalar::all(mean), cv::Scalar::all(25));
    cv::GaussianBlur(m, m, cv::Size(5, 5), 1.5);
    return m;
}

TEST_F(Engine, ShippedModelsAnswerTheirInfo) {
    struct Row {
        const char* file;
        LMVAIInfo info;
    } rows[] = {
        {"dynamic.pnn", {1, 256, 1, 1, 1, 0}},
        {"fdfront.pnn", {5, 256, 1, 1, 1, -2}},
        {"fdback.pnn", {5, 512, 1, 1, 1, -2}},
        {"facemesh.pnn", {5, 192, 1, 1, 1, 478}},
        {"faceshape.pnn", {5, 146, 0, 0, 1, 52}},
        {"skinsegm.pnn", {7, 256, 1, 1, 1, 0}},
        {"aicolor.pnn", {6, 224, 0, 1, 1, 0}},
        {"composite.pnn", {2, 256, 1, 0, 1, 0}},
        {"pro_and_universal_20211221.pnn", {4, 224, 1, 0, 1, 20211221}},
        {"school_and_sports_5000200.pnn", {4, 224, 1, 0, 1, 5000200}},
        {"skintone_20211221.pnn", {3, 128, 1, 1, 1, 20211221}},
    };
    for (const Row& row : rows) {
        ModelPtr m = shipped(row.file);
        ASSERT_NE(m, nullptr) << row.file;
        for (int index : {0, 1}) {
            LMVAIInfo info{};
            m->getInfo(&info, index);
            EXPECT_EQ(std::memcmp(&info, &row.info, sizeof info), 0) << row.file;
        }
    }
}

TEST_F(Engine, SceneModelEmbedsItsPresets) {
    ModelPtr scene = shipped("pro_and_universal_20211221.pnn");
    int32_t size = 0;
    ASSERT_TRUE(scene->getEmbeddedData(&size, nullptr));
    ASSERT_GT(size, 100);
    std::vector<char> text(size);
    int32_t small = size - 1;
    EXPECT_FALSE(scene->getEmbeddedData(&small, text.data()));  // too small a buffer
    ASSERT_TRUE(scene->getEmbeddedData(&size, text.data()));
    EXPECT_EQ(text.back(), '\0');
    const std::string xml(text.data());
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
    EXPECT_NE(xml.find("<group uuid=\"20211221\">"), std::string::npos);
    EXPECT_NE(xml.find("<uid>1000</uid>"), std::string::npos);
    ModelPtr colour = shipped("aicolor.pnn");
    EXPECT_FALSE(colour->getEmbeddedData(&size, nullptr));
}

TEST_F(Engine, RefusesWhatIsNotAModelFile) {
    EXPECT_EQ(factory(nullptr), nullptr);
    EXPECT_EQ(factory("/nonexistent/model.pnn"), nullptr);
    EXPECT_EQ(fromText("not a model\n"), nullptr);
    EXPECT_EQ(fromText("LMVAIMODEL 1\nmodel teleport\n"), nullptr);
    EXPECT_EQ(fromText("LMVAIMODEL 1\n"), nullptr);
    EXPECT_EQ(fromText("LMVAIMODEL 1\nmodel scene\n"), nullptr);  // a scene model needs its id
    EXPECT_EQ(fromText("LMVAIMODEL 1\nmodel double\nfail 1\n"), nullptr);
    // a folder of our own that is missing falls back to the system's cascades
    EXPECT_EQ(
        fromText("LMVAIMODEL 1\nmodel fdfront\ncascades nonexistent\n") == nullptr,
        access("/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt2.xml", R_OK) != 0);
}

// Sizes and paths a model file names are bounded: nothing is allocated for a huge input and
// nothing outside the model's own folder is written or loaded.
TEST_F(Engine, RefusesModelsWithUnboundedSizesOrOutsidePaths) {
    for (const char* name : {"scene-model-input-100000.pnn", "scene-model-input-1000000000.pnn",
                             "double-model-overflow.pnn"}) {
        const std::string path = std::string(LMV_TEST_DATA_DIR) + "/malformed/" + name;
        ASSERT_EQ(access(path.c_str(), R_OK), 0) << "missing fixture " << path;
        EXPECT_EQ(ModelPtr(factory(path.c_str())), nullptr) << name;
    }
    const std::string scene = "LMVAIMODEL 1\nmodel scene\nid 20211221\n";
    const std::string dbl = "LMVAIMODEL 1\nmodel double\n";
    for (const std::string& text : std::vector<std::string>{
             scene + "input 0\n", scene + "input -5\n", scene + "input 4097\n",
             scene + "input 99999999999\n", scene + "input many\n", dbl + "info 4 4097 1 1 1 0\n",
             dbl + "log /tmp/lmv_outside.log\n", dbl + "log ../outside.log\n",
             dbl + "log sub/../../outside.log\n",
             "LMVAIMODEL 1\nmodel fdfront\ncascades /usr/share/opencv4/haarcascades\n",
             "LMVAIMODEL 1\nmodel fdfront\ncascades ../haarcascades\n"})
        EXPECT_EQ(fromText(text), nullptr) << text;
    EXPECT_NE(fromText(scene + "input 4096\n"), nullptr);
    EXPECT_NE(fromText(dbl + "log missing-folder/inside.log\n"), nullptr);
}

// The same fixtures loaded in a child whose address space is capped at what is mapped plus
// 64 MB: each is refused before anything of the size it declares is allocated, and the
// resident peak grows by a few megabytes at most.
using EngineDeathTest = Engine;
TEST_F(EngineDeathTest, HostileModelsAreRefusedWithinAFewMegabytes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* name : {"scene-model-input-100000.pnn", "scene-model-input-1000000000.pnn",
                             "double-model-overflow.pnn"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(LMV_TEST_DATA_DIR) + "/malformed/" + name;
        EXPECT_EXIT(
            {
                alarm(20);
                if (!test_support::kSanitized) test_support::capAddressSpace(size_t(64) << 20);
                const bool measured = hostile::resetResidentPeak();
                const double before = hostile::statusMB("VmHWM");
                const bool refused = ModelPtr(factory(path.c_str())) == nullptr;
                const double grew = hostile::statusMB("VmHWM") - before;
                if (!refused) std::fprintf(stderr, "the model was loaded\n");
                if (measured && !test_support::kSanitized && grew > 8)
                    std::fprintf(stderr, "resident peak grew by %.1f MB\n", grew);
                std::_Exit(refused && !(measured && !test_support::kSanitized && grew > 8) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(Engine, DoubleAnswersAsScriptedAndLogsCalls) {
    char log[] = "/tmp/lmv_double_log_XXXXXX";
    close(mkstemp(log));
    // the log is named inside the model's folder (both are in /tmp)
    ModelPtr m = fromText(std::string("LMVAIMODEL 1\nmodel double\ninfo 4 224 1 0 1 777\n"
                                      "result 12 90 3 0 1 1\nskintone 1\nlog ") +
                          (log + 5) + "\ndetection 88 10 20 30 40 1 2 3 4 5 6 7 8 9 10 11 12\n");
    ASSERT_NE(m, nullptr);
    LMVAIInfo info{};
    m->getInfo(&info, 1);
    EXPECT_EQ(info.kind, 4);
    EXPECT_EQ(info.modelId, 777);
    std::vector<int32_t> out(55296 / 4, 0);
    cv::Mat img = flat(298, 224, cv::Scalar(1, 2, 3));
    const LMVAIResult r = run(m.get(), img, out.data());
    EXPECT_EQ(r.value1, 12);
    EXPECT_EQ(r.extra, 1);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 88);
    EXPECT_EQ(out[17], 12);
    EXPECT_TRUE(m->isSkintone(r));
    m.reset();
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    unlink(log);
    EXPECT_EQ(s.str(),
              "getInfo 1\nrun 298 224 894 0 0 0 0 1 0\nisSkintone 12 90 3 0 1 1\nrelease\n");
}

TEST_F(Engine, FaceDetectorFindsARealFace) {
    const char* photo = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";
    cv::Mat bgr = cv::imread(photo);
    if (bgr.empty()) FAIL() << "no photograph with a face at " << photo << " (opencv-doc)";
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    ModelPtr fd = shipped("fdback.pnn");
    ASSERT_NE(fd, nullptr);
    std::vector<int32_t> out(55296 / 4, 0);
    const LMVAIResult r = run(fd.get(), rgb, out.data());
    ASSERT_TRUE(r.valid);
    ASSERT_GE(out[0], 1);
    int best = 0;
    for (int i = 1; i < out[0]; ++i)
        if (out[1 + 17 * i] > out[1 + 17 * best]) best = i;
    const int32_t* d = &out[1 + 17 * best];
    EXPECT_GE(d[0], 60);
    const int x = d[1], y = d[2], w = d[3], h = d[4];
    EXPECT_GT(w, 20);
    EXPECT_LE(x + w, rgb.cols);
    EXPECT_LE(y + h, rgb.rows);
    // Eyes in the upper half of the box, the image-left one first.
    for (int k = 0; k < 2; ++k) {
        EXPECT_GT(d[5 + 2 * k], x);
        EXPECT_LT(d[5 + 2 * k], x + w);
        EXPECT_GT(d[6 + 2 * k], y);
        EXPECT_LT(d[6 + 2 * k], y + h / 2 + h / 10);
    }
    EXPECT_LT(d[5], d[7]);

    // Mesh the face crop as the face finder does: the box grown twice, scaled to the input.
    ModelPtr mesh = shipped("facemesh.pnn");
    const int side = std::min({2 * w, rgb.cols, rgb.rows});
    const int left = std::max(0, std::min(x + w / 2 - side / 2, rgb.cols - side));
    const int top = std::max(0, std::min(y + h / 2 - side / 2, rgb.rows - side));
    cv::Mat crop;
    cv::resize(rgb(cv::Rect(left, top, side, side)), crop, cv::Size(192, 192), 0, 0,
               cv::INTER_AREA);
    std::vector<float> pts(55296 / 4, 0.0f);
    ASSERT_TRUE(run(mesh.get(), crop, pts.data()).valid);
    auto px = [&](int i) { return cv::Point2f(pts[3 * i], pts[3 * i + 1]); };
    EXPECT_LT(px(10).y, px(152).y);   // forehead above chin
    EXPECT_LT(px(468).x, px(473).x);  // right eye on the image left
    EXPECT_LT(px(468).y, px(13).y);   // eyes above the mouth
    const cv::Point2f eyeInCrop((d[5] - left) * 192.0f / side, (d[6] - top) * 192.0f / side);
    EXPECT_NEAR(px(468).x, eyeInCrop.x, 192 * 0.08);
    EXPECT_NEAR(px(468).y, eyeInCrop.y, 192 * 0.08);
}

// A model reads 8-bit R, G, B pixels where they are and converts other layouts: the face
// detector, the scene model and the skin labels answer the same for the same picture given
// as R, G, B (packed and with padded rows), B, G, R, with alpha and in 16 bits.
TEST_F(Engine, ModelsAnswerTheSameForEveryLayoutOfThePixels) {
    const cv::Mat rgb = messiRgb();
    if (rgb.empty()) FAIL() << "no photograph with a face at " << kMessi << " (opencv-doc)";
    struct Layout {
        const char* name;
        cv::Mat pixels;
        int is16bit, isBGR;
    };
    cv::Mat padded(rgb.rows + 2, rgb.cols + 5, CV_8UC3, cv::Scalar(255, 0, 255));
    rgb.copyTo(padded(cv::Rect(3, 1, rgb.cols, rgb.rows)));
    cv::Mat bgr, rgba, wide;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    cv::cvtColor(rgb, rgba, cv::COLOR_RGB2RGBA);
    rgb.convertTo(wide, CV_16UC3, 257.0);  // high bytes: the 8-bit values
    const Layout layouts[] = {{"packed", rgb, 0, 0},
                              {"padded rows", padded(cv::Rect(3, 1, rgb.cols, rgb.rows)), 0, 0},
                              {"B, G, R", bgr, 0, 1},
                              {"with alpha", rgba, 0, 0},
                              {"16 bits", wide, 1, 0}};
    ModelPtr fd = shipped("fdfront.pnn"), scene = shipped("pro_and_universal_20211221.pnn"),
             skin = shipped("skinsegm.pnn");
    ASSERT_TRUE(fd && scene && skin);
    struct Answer {
        std::vector<int32_t> faces;
        LMVAIResult scene;
        std::vector<uint8_t> labels;
    };
    std::vector<Answer> answers;
    for (const Layout& l : layouts) {
        lmvfaces::releaseModels();  // searched afresh, not answered from the last searches
        auto call = [&](ILMVAIEngine* m, void* out2) {
            LMVAIResult r{};
            m->run(&r, l.pixels.data, l.pixels.cols, l.pixels.rows,
                   static_cast<int32_t>(l.pixels.step[0]), l.is16bit, l.isBGR,
                   l.pixels.channels() == 4, nullptr, out2, nullptr);
            return r;
        };
        Answer a;
        std::vector<int32_t> records(55296 / 4, 0);
        call(fd.get(), records.data());
        a.faces.assign(records.begin(), records.begin() + 1 + 17 * std::max(0, records[0]));
        a.scene = call(scene.get(), nullptr);
        a.labels.assign(size_t(rgb.total()), 0);
        call(skin.get(), a.labels.data());
        answers.push_back(std::move(a));
    }
    ASSERT_GE(answers[0].faces[0], 1);
    EXPECT_TRUE(answers[0].scene.valid);
    for (size_t i = 1; i < answers.size(); ++i) {
        SCOPED_TRACE(layouts[i].name);
        EXPECT_EQ(answers[i].faces, answers[0].faces);
        EXPECT_EQ(std::memcmp(&answers[i].scene, &answers[0].scene, sizeof(LMVAIResult)), 0);
        EXPECT_EQ(answers[i].labels, answers[0].labels);
    }
}

// Faces already searched are answered from the last searches: asked again, from several
// threads at once, or for a copy of the same pixels, the detector gives the same records; a
// picture that differs in a few pixels is searched afresh.
TEST_F(Engine, FaceDetectorAnswersTheSameAgainAndSideBySide) {
    const cv::Mat rgb = messiRgb();
    if (rgb.empty()) FAIL() << "no photograph with a face at " << kMessi << " (opencv-doc)";
    ModelPtr fd = shipped("fdfront.pnn");
    ASSERT_NE(fd, nullptr);
    auto detect = [&](const cv::Mat& picture) { return faceRecords(fd.get(), picture); };
    const std::vector<int32_t> first = detect(rgb);
    ASSERT_GE(first[0], 1);
    EXPECT_EQ(detect(rgb.clone()), first);
    std::vector<std::vector<int32_t>> answers(4);
    std::vector<std::thread> threads;
    for (auto& answer : answers)
        threads.emplace_back([&, copy = rgb.clone()] { answer = detect(copy); });
    for (std::thread& t : threads) t.join();
    for (const auto& answer : answers) EXPECT_EQ(answer, first);

    // A face covered: the same size, most pixels the same, one face fewer.
    cv::Mat covered = rgb.clone();
    const int32_t* d = &first[1];
    cv::rectangle(covered, cv::Rect(d[1], d[2], d[3], d[4]), cv::Scalar(90, 90, 90), cv::FILLED);
    EXPECT_LT(detect(covered)[0], first[0]);
}

// The detector searches a picture's pyramid levels and templates step by step on one thread or
// several, in its plain build or its AVX2 one (whose own search is dlib's too): on photographs
// with and without faces, enlarged and not, and on generated pictures, at the usual and lowered
// thresholds, each finds what dlib's own search of the plain build finds, to the last bit of
// every value and in the same order.
TEST_F(Engine, FaceSearchOnSeveralThreadsAndInEitherBuildFindsWhatDlibsOwnSearchFinds) {
    const char* const photos[] = {
        "/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
        "/usr/share/doc/opencv-doc/opencv4/html/230501201_1.jpg",
        "/usr/share/doc/opencv-doc/opencv4/html/227943776_1.jpg",
        "/usr/share/wallpapers/Autumn/contents/images/2560x1600.jpg",
    };
    struct Reset {
        ~Reset() {
            lmvfaces::setSearchThreads(0);
            lmvfaces::setWideSearch(true);
        }
    } reset;
    // The AVX2 build runs wherever the processor has AVX2.
    EXPECT_EQ(lmvfaces::setWideSearch(true), bool(__builtin_cpu_supports("avx2")));
    std::vector<std::pair<std::string, cv::Mat>> pictures;
    for (const char* photo : photos) {
        const cv::Mat read = cv::imread(photo, cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(read.empty()) << photo << " (opencv-doc, plasma-workspace-wallpapers)";
        for (const double scale : {1.0, 1.6}) {
            cv::Mat grey;
            cv::resize(read, grey, cv::Size(), scale, scale, cv::INTER_LINEAR);
            pictures.emplace_back(std::string(photo) + " x" + std::to_string(scale), grey);
        }
    }
    // Noise, a picture whose width is no multiple of eight, and a tiny one.
    for (const cv::Size size : {cv::Size(640, 480), cv::Size(517, 389), cv::Size(90, 70)}) {
        cv::Mat grey;
        cv::cvtColor(textured(size.width, size.height, 110, size.width), grey, cv::COLOR_RGB2GRAY);
        pictures.emplace_back("generated " + std::to_string(size.width), grey);
    }
    int faces = 0;
    for (const auto& [name, grey] : pictures) {
        for (const double adjust : {0.0, -0.5, -1.0}) {
            SCOPED_TRACE(name + " adjust " + std::to_string(adjust));
            lmvfaces::setWideSearch(false);
            lmvfaces::setSearchThreads(-1);
            const auto own = lmvfaces::hogDetections(grey, adjust);
            for (const bool wide : {false, true}) {
                for (const int threads : {-1, 1, 0, 3}) {
                    if (!wide && threads == -1) continue;
                    SCOPED_TRACE(std::string(wide ? "AVX2" : "plain") +
                                 (threads < 0 ? std::string(", dlib's own search")
                                              : " on " + std::to_string(threads) + " threads"));
                    lmvfaces::setWideSearch(wide);
                    lmvfaces::setSearchThreads(threads);
                    const auto found = lmvfaces::hogDetections(grey, adjust);
                    ASSERT_EQ(found.size(), own.size());
                    for (size_t i = 0; i < own.size(); ++i) {
                        EXPECT_EQ(found[i].first, own[i].first);
                        EXPECT_EQ(std::memcmp(&found[i].second, &own[i].second, sizeof(double)), 0);
                    }
                }
            }
            faces += int(own.size());
        }
    }
    EXPECT_GE(faces, 8);  // faces were found, weak ones among them, not only empty pictures
}

// The faces of a whole search (detector, cascade, confirmations and landmarks) are the same in
// the detector's plain build and its AVX2 one: boxes, confidences to the bit and landmarks.
TEST_F(Engine, FacesAndLandmarksAreTheSameInEitherBuildOfTheDetector) {
    const char* const photos[] = {
        "/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
        "/usr/share/doc/opencv-doc/opencv4/html/230501201_1.jpg",
        "/usr/share/doc/opencv-doc/opencv4/html/imgs.jpg",
    };
    struct Reset {
        ~Reset() { lmvfaces::setWideSearch(true); }
    } reset;
    size_t faces = 0;
    for (const char* photo : photos) {
        const cv::Mat bgr = cv::imread(photo);
        ASSERT_FALSE(bgr.empty()) << photo << " (opencv-doc)";
        cv::Mat rgb;
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        for (const int minFace : {0, 40}) {
            SCOPED_TRACE(std::string(photo) + " faces of " + std::to_string(minFace));
            std::vector<lmvfaces::Face> found[2];
            for (const bool wide : {false, true}) {
                lmvfaces::releaseModels();  // searched afresh, not answered from the last searches
                lmvfaces::setWideSearch(wide);
                found[wide] = lmvfaces::detectFaces(rgb, minFace);
            }
            ASSERT_EQ(found[1].size(), found[0].size());
            for (size_t i = 0; i < found[0].size(); ++i) {
                EXPECT_EQ(found[1][i].box, found[0][i].box);
                EXPECT_EQ(
                    std::memcmp(&found[1][i].confidence, &found[0][i].confidence, sizeof(double)),
                    0);
                ASSERT_EQ(found[1][i].points.size(), found[0][i].points.size());
                // Without the landmark model a face has no points (and no points' buffer).
                if (!found[0][i].points.empty()) {
                    EXPECT_EQ(std::memcmp(found[1][i].points.data(), found[0][i].points.data(),
                                          found[0][i].points.size() * sizeof(cv::Point2f)),
                              0);
                }
            }
            faces += found[0].size();
        }
    }
    EXPECT_GE(faces, 4u);
}

// Searches running side by side share the cores (each on fewer threads, those in the
// background left to their own threads while others run): each finds what it finds alone,
// boxes, confidences and landmarks to the bit.
TEST_F(Engine, SearchesSideBySideFindWhatEachFindsAlone) {
    const char* const photos[] = {
        "/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
        "/usr/share/doc/opencv-doc/opencv4/html/230501201_1.jpg",
        "/usr/share/doc/opencv-doc/opencv4/html/227943776_1.jpg",
        "/usr/share/doc/opencv-doc/opencv4/html/imgs.jpg",
    };
    std::vector<cv::Mat> pictures;
    for (const char* photo : photos) {
        pictures.push_back(cv::imread(photo, cv::IMREAD_GRAYSCALE));
        ASSERT_FALSE(pictures.back().empty()) << photo << " (opencv-doc)";
    }
    auto same = [](const std::vector<lmvfaces::Face>& a, const std::vector<lmvfaces::Face>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].box != b[i].box ||
                std::memcmp(&a[i].confidence, &b[i].confidence, sizeof(double)) != 0 ||
                a[i].points != b[i].points)
                return false;
        return true;
    };
    lmvfaces::releaseModels();
    std::vector<std::vector<lmvfaces::Face>> alone;
    size_t faces = 0;
    for (const cv::Mat& picture : pictures) {
        alone.push_back(lmvfaces::detectFaces(picture));
        faces += alone.back().size();
    }
    EXPECT_GE(faces, 4u);
    // The engine's mark, as the program reaches it through a model: the searches of every
    // other thread in the background in the second round (those side by side are in the face
    // finder's tests). In the third, each picture is asked
    // for by a background thread and by one waited on at once (the second waits for the first
    // search, hurried, or the first for the second).
    const ModelPtr model = shipped("fdfront.pnn");
    ASSERT_TRUE(model);
    const LMVAISearchMarkFn mark = aiSearchMarkOf(model.get());
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark(-1), 0);
    for (int round = 0; round < 3; ++round) {
        lmvfaces::releaseModels();  // searched afresh, not answered from the last searches
        const size_t callers = round == 2 ? 2 * pictures.size() : pictures.size();
        std::vector<std::vector<lmvfaces::Face>> together(callers);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < callers; ++i)
            threads.emplace_back([&, i] {
                const AISearchMarkScope marked(mark, round > 0 && i % 2 == 1 ? 1 : 0);
                EXPECT_EQ(mark(-1), round > 0 && i % 2 == 1 ? 1 : 0);
                together[i] = lmvfaces::detectFaces(pictures[round == 2 ? i / 2 : i]);
            });
        for (std::thread& t : threads) t.join();
        for (size_t i = 0; i < callers; ++i)
            EXPECT_TRUE(same(together[i], alone[round == 2 ? i / 2 : i])) << round << " " << i;
    }
    EXPECT_EQ(mark(-1), 0);
}

// The cascade's window sizes are searched in groups side by side, by cascades read from the
// file parsed once: the faces and neighbour counts are those of OpenCV's own detectMultiScale
// over all sizes at once with the cascade it loads from the file, on photographs with and
// without faces, small and large and at their own size, for several smallest faces and
// numbers of threads.
TEST_F(Engine, CascadeSearchedInGroupsFindsWhatOpenCVsOwnSearchFinds) {
    cv::CascadeClassifier own;
    ASSERT_TRUE(own.load("/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt2.xml"))
        << "opencv-data";
    const char* const photos[] = {
        "/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
        "/usr/share/doc/opencv-doc/opencv4/html/230501201_1.jpg",
        "/usr/share/doc/opencv-doc/opencv4/html/227943776_1.jpg",
        "/usr/share/wallpapers/Autumn/contents/images/2560x1600.jpg",
    };
    auto sorted = [](std::vector<std::pair<cv::Rect, int>> v) {
        std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
            return std::make_tuple(a.first.x, a.first.y, a.first.width, a.first.height, a.second) <
                   std::make_tuple(b.first.x, b.first.y, b.first.width, b.first.height, b.second);
        });
        return v;
    };
    struct Reset {
        ~Reset() {
            lmvfaces::setSearchThreads(0);
            lmvfaces::setOwnCascade(true);
        }
    } reset;
    size_t faces = 0;
    // The AVX2 module's evaluation (where the processor has AVX2) and OpenCV's.
    for (const bool module : {true, false}) {
        EXPECT_EQ(lmvfaces::setOwnCascade(module), module && __builtin_cpu_supports("avx2"));
        for (const char* photo : photos) {
            const cv::Mat read = cv::imread(photo, cv::IMREAD_GRAYSCALE);
            ASSERT_FALSE(read.empty()) << photo << " (opencv-doc, plasma-workspace-wallpapers)";
            for (const int side : {180, 512, 1100, 0}) {
                cv::Mat grey = read;
                const double scale = double(side) / std::max(read.cols, read.rows);
                if (side > 0) cv::resize(read, grey, cv::Size(), scale, scale, cv::INTER_AREA);
                // At its own size, faces of a sixteenth of the shorter side, as the face kit
                // searches a whole picture (windows cut by the picture's edge among them).
                const std::vector<int> smallest =
                    side > 0 ? std::vector<int>{20, 32, 57}
                             : std::vector<int>{std::max(20, std::min(grey.cols, grey.rows) / 16)};
                for (const int minFace : smallest) {
                    lmvfaces::setSearchThreads(minFace == 32 ? 3 : 0);
                    SCOPED_TRACE(std::string(photo) + " " + std::to_string(grey.cols) + "x" +
                                 std::to_string(grey.rows) + " faces of " +
                                 std::to_string(minFace));
                    cv::Mat equalised;
                    cv::equalizeHist(grey, equalised);
                    std::vector<cv::Rect> boxes;
                    std::vector<int> neighbours;
                    own.detectMultiScale(equalised, boxes, neighbours, 1.1, 3, 0,
                                         cv::Size(minFace, minFace));
                    std::vector<std::pair<cv::Rect, int>> expected;
                    for (size_t i = 0; i < boxes.size(); ++i)
                        expected.emplace_back(boxes[i], neighbours[i]);
                    EXPECT_EQ(sorted(lmvfaces::cascadeDetections(grey, minFace)), sorted(expected))
                        << (module ? "module" : "OpenCV");
                    faces += expected.size();
                }
            }
        }
    }
    EXPECT_GE(faces, 20u);  // faces were found, not only empty pictures
}

// The AVX2 module's evaluation of the cascade finds the windows OpenCV's detectMultiScale finds
// before grouping, every one: on photographs with faces and without, on generated pictures of
// odd sizes and on pictures hardly larger than the window, for window sizes below and above
// twice the cascade's (steps of two pixels and of one), single sizes on a scale and between
// scales, and all sizes at once.
TEST_F(Engine, TheModulesCascadeFindsTheWindowsOpenCVFinds) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "the module runs only with AVX2";
    struct Reset {
        ~Reset() { lmvfaces::setOwnCascade(true); }
    } reset;
    ASSERT_TRUE(lmvfaces::setOwnCascade(true)) << "the AVX2 module's cascade does not load";
    std::vector<std::pair<std::string, cv::Mat>> pictures;
    for (const char* photo : {"/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
                              "/usr/share/doc/opencv-doc/opencv4/html/230501201_1.jpg",
                              "/usr/share/wallpapers/Autumn/contents/images/2560x1600.jpg"}) {
        const cv::Mat read = cv::imread(photo, cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(read.empty()) << photo << " (opencv-doc, plasma-workspace-wallpapers)";
        for (const int side : {97, 333, 640}) {
            const double scale = double(side) / std::max(read.cols, read.rows);
            cv::Mat grey, equalised;
            cv::resize(read, grey, cv::Size(), scale, scale, cv::INTER_AREA);
            cv::equalizeHist(grey, equalised);
            pictures.emplace_back(std::string(photo) + " " + std::to_string(side), equalised);
        }
    }
    for (const cv::Size size :
         {cv::Size(517, 389), cv::Size(203, 131), cv::Size(21, 20), cv::Size(37, 44)}) {
        cv::Mat grey;
        cv::cvtColor(textured(size.width, size.height, 110, size.width), grey, cv::COLOR_RGB2GRAY);
        pictures.emplace_back("generated " + std::to_string(size.width), grey);
    }
    auto sorted = [](std::vector<cv::Rect> v) {
        std::sort(v.begin(), v.end(), [](const cv::Rect& a, const cv::Rect& b) {
            return std::make_tuple(a.x, a.y, a.width, a.height) <
                   std::make_tuple(b.x, b.y, b.width, b.height);
        });
        return v;
    };
    // Smallest and largest window: all, from faces of 32, below twice the window, above it,
    // one size on a scale (22 x 22 is 20 x 1.1) and one between scales.
    const std::pair<cv::Size, cv::Size> ranges[] = {
        {cv::Size(), cv::Size()},
        {cv::Size(32, 32), cv::Size()},
        {cv::Size(20, 20), cv::Size(39, 39)},
        {cv::Size(41, 41), cv::Size(90, 90)},
        {cv::Size(22, 22), cv::Size(22, 22)},
        {cv::Size(31, 31), cv::Size(31, 31)},
    };
    size_t windows = 0;
    for (const auto& [name, grey] : pictures) {
        for (const auto& [smallest, largest] : ranges) {
            SCOPED_TRACE(name + " windows " + std::to_string(smallest.width) + " to " +
                         std::to_string(largest.width));
            lmvfaces::setOwnCascade(false);
            const std::vector<cv::Rect> opencvs =
                sorted(lmvfaces::cascadeCandidates(grey, 1.1, smallest, largest));
            lmvfaces::setOwnCascade(true);
            EXPECT_EQ(sorted(lmvfaces::cascadeCandidates(grey, 1.1, smallest, largest)), opencvs);
            windows += opencvs.size();
        }
    }
    EXPECT_GE(windows, 200u);  // windows passed every stage, not only none
}

// Whole photographs as the face kit searches them (faces of a sixteenth of the shorter side, so
// the cascades scale the picture down and are kept): the same faces and neighbour counts on
// one thread (one search over all sizes) and on several, first and again with kept cascades.
TEST_F(Engine, CascadeSearchOfAWholePictureIsTheSameOnAnyNumberOfThreads) {
    const char* const photos[] = {
        "/usr/share/doc/opencv-doc/opencv4/html/230501201_1.jpg",
        "/usr/share/doc/opencv-doc/opencv4/html/imgs.jpg",
        "/usr/share/wallpapers/Autumn/contents/images/2560x1600.jpg",
    };
    struct Reset {
        ~Reset() { lmvfaces::setSearchThreads(0); }
    } reset;
    auto sorted = [](std::vector<std::pair<cv::Rect, int>> v) {
        std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
            return std::make_tuple(a.first.x, a.first.y, a.first.width, a.first.height, a.second) <
                   std::make_tuple(b.first.x, b.first.y, b.first.width, b.first.height, b.second);
        });
        return v;
    };
    size_t faces = 0;
    for (const char* photo : photos) {
        const cv::Mat grey = cv::imread(photo, cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(grey.empty()) << photo << " (opencv-doc, plasma-workspace-wallpapers)";
        SCOPED_TRACE(photo);
        const int minFace = std::max(20, std::min(grey.cols, grey.rows) / 16);
        lmvfaces::releaseModels();
        lmvfaces::setSearchThreads(1);
        const auto one = sorted(lmvfaces::cascadeDetections(grey, minFace));
        for (const int threads : {3, 0, 0}) {
            lmvfaces::setSearchThreads(threads);
            EXPECT_EQ(sorted(lmvfaces::cascadeDetections(grey, minFace)), one) << threads;
        }
        faces += one.size();
    }
    EXPECT_GE(faces, 3u);  // faces were found, not only empty pictures
}

// OpenCV's own cascades searching while it lives: they are the ones kept between searches.
struct OpenCVsCascade {
    OpenCVsCascade() { lmvfaces::setOwnCascade(false); }
    ~OpenCVsCascade() { lmvfaces::setOwnCascade(true); }
};

// A cascade that searched a small picture is kept for the next search: what it finds in a
// picture is what a freshly loaded cascade finds there, whatever it searched before. The
// cascade alone searches while the landmark model is missing.
TEST_F(Engine, KeptCascadesFindWhatFreshlyLoadedOnesFind) {
    const OpenCVsCascade opencvs;
    const cv::Mat rgb = messiRgb();
    if (rgb.empty()) FAIL() << "no photograph with a face at " << kMessi << " (opencv-doc)";
    const cv::Mat other = cv::imread("/usr/share/doc/opencv-doc/opencv4/html/227943776_1.jpg");
    ASSERT_FALSE(other.empty()) << "opencv-doc";
    struct Restore {
        std::string saved;
        bool had = false;
        ~Restore() {
            if (had)
                setenv("LMV_FACE_LANDMARK_MODEL", saved.c_str(), 1);
            else
                unsetenv("LMV_FACE_LANDMARK_MODEL");
            lmvfaces::releaseModels();
        }
    } restore;
    if (const char* set = std::getenv("LMV_FACE_LANDMARK_MODEL")) {
        restore.saved = set;
        restore.had = true;
    }
    setenv("LMV_FACE_LANDMARK_MODEL", "/nonexistent/shape_predictor.dat", 1);

    // Pictures of several sizes (up to 640 x 640 pixels, which keep their cascade), each with
    // the smallest face it is searched for.
    std::vector<std::pair<cv::Mat, int>> pictures;
    for (const double scale : {1.0, 0.6, 1.15}) {
        cv::Mat resized;
        cv::resize(rgb, resized, cv::Size(), scale, scale, cv::INTER_AREA);
        pictures.emplace_back(resized, 20);
    }
    cv::Mat small;
    cv::resize(other, small, cv::Size(480, 480 * other.rows / other.cols), 0, 0, cv::INTER_AREA);
    pictures.emplace_back(small, 24);
    pictures.emplace_back(rgb(cv::Rect(150, 0, 300, 300)).clone(), 32);
    pictures.emplace_back(cv::Mat(rgb.size(), CV_8UC3, cv::Scalar(90, 90, 90)), 20);

    auto boxes = [](const std::vector<lmvfaces::Face>& faces) {
        std::vector<std::pair<std::vector<int>, double>> out;
        for (const lmvfaces::Face& f : faces)
            out.push_back({{f.box.x, f.box.y, f.box.width, f.box.height}, f.confidence});
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<std::vector<std::pair<std::vector<int>, double>>> fresh;
    size_t found = 0;
    for (const auto& [picture, minFace] : pictures) {
        lmvfaces::releaseModels();  // no cascade kept, no answer remembered
        fresh.push_back(boxes(lmvfaces::detectFaces(picture, minFace)));
        found += fresh.back().size();
    }
    EXPECT_FALSE(lmvfaces::haveLandmarkModel());
    EXPECT_GE(found, 3u);
    lmvfaces::releaseModels();
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(boxes(lmvfaces::detectFaces(pictures[i].first, pictures[i].second)), fresh[i])
            << "picture " << i << " after " << i << " searches";
    // Side by side, each search takes a cascade of its own.
    lmvfaces::releaseModels();
    std::vector<std::vector<std::pair<std::vector<int>, double>>> answers(pictures.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < pictures.size(); ++i)
        threads.emplace_back([&, i] {
            answers[i] = boxes(lmvfaces::detectFaces(pictures[i].first, pictures[i].second));
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(answers, fresh);
}

// The kept cascades go once searches stop: their buffers are not held at rest, and the
// cascades read anew afterwards find the same faces.
TEST_F(Engine, KeptCascadesGoOnceSearchesStop) {
    const OpenCVsCascade opencvs;
    const cv::Mat rgb = messiRgb();
    if (rgb.empty()) FAIL() << "no photograph with a face at " << kMessi << " (opencv-doc)";
    cv::Mat grey;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    lmvfaces::releaseModels();
    const auto first = lmvfaces::cascadeDetections(grey, 20);
    EXPECT_GE(lmvfaces::keptCascades(), 1u);
    EXPECT_TRUE(test_support::pollUntil([] { return lmvfaces::keptCascades() == 0; },
                                        std::chrono::seconds(30)));
    EXPECT_EQ(lmvfaces::cascadeDetections(grey, 20), first);
    EXPECT_FALSE(first.empty());
}

// The landmark model is read from its file mapped into memory: its landmarks are those of the
// model as dlib reads it from the file.
TEST_F(Engine, LandmarksAreThoseOfTheModelAsDlibReadsIt) {
    const std::string path = lmvfaces::landmarkModelPath();
    ASSERT_TRUE(lmvfaces::landmarkModelPresent()) << "dlib's landmark model at " << path;
    dlib::shape_predictor own;
    dlib::deserialize(path) >> own;
    const cv::Mat grey =
        cv::imread("/usr/share/doc/opencv-doc/opencv4/html/230501201_1.jpg", cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(grey.empty()) << "(opencv-doc)";
    const std::vector<lmvfaces::Face> faces = lmvfaces::detectFaces(grey);
    ASSERT_FALSE(faces.empty());
    const cv::Rect box = faces[0].box;
    ASSERT_GE(box.width, 80);  // read at the box's own size
    std::vector<cv::Point2f> points;
    ASSERT_TRUE(lmvfaces::landmarksInBox(grey, box, &points));
    const dlib::full_object_detection shape =
        own(dlib::cv_image<unsigned char>(grey),
            dlib::rectangle(box.x, box.y, box.x + box.width - 1, box.y + box.height - 1));
    ASSERT_EQ(points.size(), shape.num_parts());
    for (unsigned i = 0; i < shape.num_parts(); ++i) {
        EXPECT_EQ(points[i].x, float(shape.part(i).x())) << i;
        EXPECT_EQ(points[i].y, float(shape.part(i).y())) << i;
    }
}

// The raw copy the build writes beside the face library holds dlib's model to the bit, and is
// refused when it was not made from the file named, or is cut short.
TEST_F(Engine, TheRawLandmarkModelIsDlibsModel) {
    const std::string path = lmvfaces::landmarkModelPath();
    ASSERT_TRUE(lmvfaces::landmarkModelPresent()) << "dlib's landmark model at " << path;
    std::ifstream file(path, std::ios::binary);
    lmvfaces::LandmarkModel dlibs;
    lmvfaces::readDlibModel(file, &dlibs);
    EXPECT_EQ(dlibs.numParts(), 68u);
    std::ifstream rawFile(lmvfaces::rawLandmarkModelPath(), std::ios::binary);
    ASSERT_TRUE(rawFile) << lmvfaces::rawLandmarkModelPath();
    const std::string raw((std::istreambuf_iterator<char>(rawFile)),
                          std::istreambuf_iterator<char>());
    lmvfaces::LandmarkModel read;
    ASSERT_TRUE(lmvfaces::readRawModel(raw.data(), raw.size(), path, &read));
    EXPECT_TRUE(read == dlibs);
    // A model that differs in one threshold is another model.
    read.forests[3][7].splits[2].thresh = std::nextafter(read.forests[3][7].splits[2].thresh, 1.f);
    EXPECT_FALSE(read == dlibs);

    const std::string other = ::testing::TempDir() + "/other_model.dat";
    std::ofstream(other) << "not the model";
    struct Refused {
        const char* why;
        size_t size;
        std::string source;
    } refused[] = {
        {"made from another file", raw.size(), other},
        {"cut short", raw.size() - 5, path},
        {"only its header", 64, path},
        {"empty", 0, path},
    };
    for (const Refused& c : refused) {
        lmvfaces::LandmarkModel untouched;
        EXPECT_FALSE(lmvfaces::readRawModel(raw.data(), c.size, c.source, &untouched)) << c.why;
        EXPECT_EQ(untouched.numParts(), 0u) << c.why;
    }
    std::remove(other.c_str());
}

// With no photograph open the program lets the face models go: the next search reads them
// again and answers as before, and searches that run while they go end with the same answers.
TEST_F(Engine, FaceModelsLetGoAreReadAgainWithTheSameAnswers) {
    const cv::Mat rgb = messiRgb();
    if (rgb.empty()) FAIL() << "no photograph with a face at " << kMessi << " (opencv-doc)";
    ModelPtr fd = shipped("fdfront.pnn");
    ASSERT_NE(fd, nullptr);
    auto detect = [&](const cv::Mat& picture) { return faceRecords(fd.get(), picture); };
    const std::vector<int32_t> first = detect(rgb);
    ASSERT_GE(first[0], 1);
    lmvfaces::releaseModels();
    EXPECT_EQ(detect(rgb), first);

    std::vector<std::vector<int32_t>> answers(3);
    std::vector<std::thread> threads;
    std::atomic<int> detected{0};
    for (auto& answer : answers)
        threads.emplace_back([&, copy = rgb.clone()] {
            answer = detect(copy);
            ++detected;
        });
    // Releases the models again and again for as long as the detections run.
    threads.emplace_back([&] {
        do lmvfaces::releaseModels();
        while (
            !test_support::pollUntil([&] { return detected == 3; }, std::chrono::milliseconds(2)));
    });
    for (std::thread& t : threads) t.join();
    for (const auto& answer : answers) EXPECT_EQ(answer, first);
    lmvfaces::readModels();
    EXPECT_EQ(detect(rgb), first);
}

// However many face models a process makes (the program makes each kind twice at start-up),
// each cascade file is parsed once, and every model answers as the first one made. Where the
// cascades stand in for the landmark model, the faces are the boxes OpenCV's own loading of the
// file finds.
TEST_F(Engine, FaceModelsShareOneParseOfEachCascadeFile) {
    const cv::Mat rgb = messiRgb();
    if (rgb.empty()) FAIL() << "no photograph with a face at " << kMessi << " (opencv-doc)";
    const char* const kFace = "haarcascade_frontalface_alt2.xml";
    const char* const kEyes = "haarcascade_eye.xml";
    const int faceParses = lmvfaces::cascadeFileParses(kFace);
    const int eyeParses = lmvfaces::cascadeFileParses(kEyes);
    std::vector<ModelPtr> detectors, meshes;
    for (int round = 0; round < 3; ++round) {
        for (const char* name : {"fdfront.pnn", "fdback.pnn"}) {
            detectors.push_back(shipped(name));
            ASSERT_NE(detectors.back(), nullptr) << name;
        }
        meshes.push_back(shipped("facemesh.pnn"));
        ASSERT_NE(meshes.back(), nullptr);
    }
    const std::vector<int32_t> first = faceRecords(detectors[0].get(), rgb);
    ASSERT_GE(first[0], 1);
    for (const ModelPtr& d : detectors) EXPECT_EQ(faceRecords(d.get(), rgb), first);
    auto meshOf = [&](ILMVAIEngine* mesh) {
        cv::Mat crop;
        cv::resize(rgb, crop, cv::Size(192, 192), 0, 0, cv::INTER_AREA);
        std::vector<float> points(478 * 3, 0.0f);
        EXPECT_TRUE(run(mesh, crop, points.data()).valid);
        return points;
    };
    const std::vector<float> firstMesh = meshOf(meshes[0].get());
    for (const ModelPtr& m : meshes) EXPECT_EQ(meshOf(m.get()), firstMesh);
    EXPECT_LE(lmvfaces::cascadeFileParses(kFace) - faceParses, 1);
    EXPECT_LE(lmvfaces::cascadeFileParses(kEyes) - eyeParses, 1);

    if (lmvfaces::haveLandmarkModel()) return;
    cv::CascadeClassifier loaded;
    ASSERT_TRUE(loaded.load(std::string("/usr/share/opencv4/haarcascades/") + kFace));
    cv::Mat grey;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    cv::equalizeHist(grey, grey);
    std::vector<cv::Rect> boxes;
    const int minSide = std::max(20, std::min(grey.cols, grey.rows) / 16);
    loaded.detectMultiScale(grey, boxes, 1.1, 3, 0, cv::Size(minSide, minSide));
    std::vector<std::tuple<int, int, int, int>> expected, found;
    for (const cv::Rect& b : boxes) expected.emplace_back(b.x, b.y, b.width, b.height);
    for (int i = 0; i < first[0]; ++i) {
        const int32_t* r = &first[1 + 17 * i];
        found.emplace_back(r[1], r[2], r[3], r[4]);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

// Eye and mouth corners placed by hand on the portraits of opencv-doc, and the mesh of each
// face found as the library's face finder finds it: the detector on the letterboxed picture,
// the mesh on the detection grown twice.
struct HandPlaced {
    const char* photo;
    cv::Point2f corners[6];  // eye on the picture's left: outer, inner; other eye: inner, outer;
                             // mouth: left, right
};

TEST_F(Engine, MeshLandsOnHandPlacedCorners) {
    const HandPlaced portraits[] = {
        {"/usr/share/doc/opencv-doc/opencv4/html/230501201_1.jpg",
         {{213, 366}, {264, 369}, {335, 366}, {390, 356}, {250, 494}, {355, 493}}},
        {"/usr/share/doc/opencv-doc/opencv4/html/227943776_1.jpg",
         {{158, 166}, {188, 170}, {222, 171}, {253, 170}, {177, 232}, {236, 236}}},
    };
    const int meshIndex[6] = {33, 133, 362, 263, 61, 291};
    // Without the landmark model (the fallback run) only the face's place is checked.
    const bool landmarks = std::getenv("LMV_FACE_LANDMARK_MODEL") == nullptr;
    ModelPtr fd = shipped("fdback.pnn");
    ModelPtr mesh = shipped("facemesh.pnn");
    ASSERT_NE(fd, nullptr);
    ASSERT_NE(mesh, nullptr);
    for (const HandPlaced& p : portraits) {
        cv::Mat bgr = cv::imread(p.photo);
        ASSERT_FALSE(bgr.empty()) << p.photo << " (opencv-doc)";
        cv::Mat rgb;
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        // Letterboxed into the detector's square.
        const int side = 512;
        const double s = double(side) / std::max(rgb.cols, rgb.rows);
        cv::Mat square(side, side, CV_8UC3, cv::Scalar::all(0)), scaled;
        cv::resize(rgb, scaled, cv::Size(), s, s, cv::INTER_AREA);
        const int offX = (side - scaled.cols) / 2, offY = (side - scaled.rows) / 2;
        scaled.copyTo(square(cv::Rect(offX, offY, scaled.cols, scaled.rows)));
        std::vector<int32_t> out(55296 / 4, 0);
        ASSERT_TRUE(run(fd.get(), square, out.data()).valid) << p.photo;
        EXPECT_EQ(out[0], 1) << p.photo << ": one face";
        const int32_t* d = &out[1];
        const cv::Rect box(int((d[1] - offX) / s), int((d[2] - offY) / s), int(d[3] / s),
                           int(d[4] / s));
        const int crop = std::min({2 * box.width, rgb.cols, rgb.rows});
        const int left = std::max(0, std::min(box.x + box.width / 2 - crop / 2, rgb.cols - crop));
        const int top = std::max(0, std::min(box.y + box.height / 2 - crop / 2, rgb.rows - crop));
        cv::Mat input;
        cv::resize(rgb(cv::Rect(left, top, crop, crop)), input, cv::Size(192, 192), 0, 0,
                   cv::INTER_AREA);
        std::vector<float> pts(55296 / 4, 0.0f);
        ASSERT_TRUE(run(mesh.get(), input, pts.data()).valid);
        auto at = [&](int i) {
            return cv::Point2f(left + pts[3 * i] * crop / 192.0f,
                               top + pts[3 * i + 1] * crop / 192.0f);
        };
        const float faceWidth = float(cv::norm(at(234) - at(454)));
        EXPECT_GT(faceWidth, (landmarks ? 0.8f : 0.5f) * box.width) << p.photo;
        for (int k = 0; k < 6; ++k) {
            const float miss = float(cv::norm(at(meshIndex[k]) - p.corners[k]));
            if (landmarks)
                EXPECT_LT(miss, 0.05f * faceWidth)
                    << p.photo << " landmark " << meshIndex[k] << " at " << at(meshIndex[k])
                    << ", placed at " << p.corners[k];
            else
                EXPECT_LT(miss, 0.3f * faceWidth) << p.photo << " landmark " << meshIndex[k];
        }
    }
}

TEST_F(Engine, FaceDetectorFindsNothingInAFlatPicture) {
    ModelPtr fd = shipped("fdfront.pnn");
    std::vector<int32_t> out(55296 / 4, -1);
    const LMVAIResult r = run(fd.get(), flat(256, 256, cv::Scalar(128, 128, 128)), out.data());
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(out[0], 0);
}

TEST_F(Engine, FaceShapeReadsEyesAndMouthFromLandmarks) {
    // Landmarks of the mesh template (a flat crop falls back to the central box).
    ModelPtr mesh = shipped("facemesh.pnn");
    std::vector<float> pts(55296 / 4, 0.0f);
    ASSERT_TRUE(run(mesh.get(), flat(192, 192, cv::Scalar(90, 90, 90)), pts.data()).valid);
    const int inputs[146] = {
        0,   1,   4,   5,   6,   7,   8,   10,  13,  14,  17,  21,  33,  37,  39,  40,  46,
        52,  53,  54,  55,  58,  61,  63,  65,  66,  67,  70,  78,  80,  81,  82,  84,  87,
        88,  91,  93,  95,  103, 105, 107, 109, 127, 132, 133, 136, 144, 145, 146, 148, 149,
        150, 152, 153, 154, 155, 157, 158, 159, 160, 161, 162, 163, 168, 172, 173, 176, 178,
        181, 185, 191, 195, 197, 234, 246, 249, 251, 263, 267, 269, 270, 276, 282, 283, 284,
        285, 288, 291, 293, 295, 296, 297, 300, 308, 310, 311, 312, 314, 317, 318, 321, 323,
        324, 332, 334, 336, 338, 356, 361, 362, 365, 373, 374, 375, 377, 378, 379, 380, 381,
        382, 384, 385, 386, 387, 388, 389, 390, 397, 398, 400, 402, 405, 409, 415, 454, 466,
        468, 469, 470, 471, 472, 473, 474, 475, 476, 477};
    auto shapeOf = [&](const std::vector<float>& p) {
        std::vector<float> in(292);
        for (int k = 0; k < 146; ++k) {
            in[2 * k] = p[3 * inputs[k]] / 192.0f;
            in[2 * k + 1] = p[3 * inputs[k] + 1] / 192.0f;
        }
        ModelPtr shape = shipped("faceshape.pnn");
        std::vector<float> out(52, -1.0f);
        LMVAIResult r{};
        shape->run(&r, in.data(), 146, 0, 0, 0, 0, 0, nullptr, out.data(), nullptr);
        EXPECT_TRUE(r.valid);
        return out;
    };
    std::vector<float> open = shapeOf(pts);
    EXPECT_EQ(open[9], 0.0f);
    EXPECT_EQ(open[10], 0.0f);
    EXPECT_EQ(open[44], 0.0f);
    // Close the left eye (upper lid onto the lower one) and lift both mouth corners.
    pts[3 * 386 + 1] = pts[3 * 374 + 1];
    pts[3 * 61 + 1] -= 10;
    pts[3 * 291 + 1] -= 10;
    std::vector<float> changed = shapeOf(pts);
    EXPECT_EQ(changed[9], 1.0f);
    EXPECT_EQ(changed[10], 0.0f);
    EXPECT_GT(changed[44], 0.5f);
    EXPECT_GT(changed[45], 0.5f);
}

// The shipped colour model's description with its readings written as they are (no delta fitted
// to them).
std::string colourReadings() {
    std::ifstream in(std::string(LMV_RESOURCES_DIR) + "/aicolor.pnn");
    std::stringstream text;
    text << in.rdbuf() << "\nmatchfrom 1000\n";
    return text.str();
}

TEST_F(Engine, AIColourGainsUndoACast) {
    ModelPtr m = fromText(colourReadings());
    auto p = [](int32_t v) { return std::pow(v * 1.53787e-5f, 0.45f); };
    LMVAIResult grey = run(m.get(), flat(64, 64, cv::Scalar(120, 120, 120)));
    ASSERT_TRUE(grey.valid);
    EXPECT_NEAR(p(grey.value1), 1.0, 1e-3);
    EXPECT_NEAR(p(grey.value3), 1.0, 1e-3);
    LMVAIResult warm = run(m.get(), flat(64, 64, cv::Scalar(135, 120, 105)));
    EXPECT_NEAR(p(warm.value1), 120.5 / 135.5, 1e-3);
    EXPECT_NEAR(p(warm.value3), 120.5 / 105.5, 1e-3);
    // Under a bright white blue takes at least the step red implies on the daylight locus (1.8
    // times red's log gain), up to the cap.
    LMVAIResult bright = run(m.get(), flat(64, 64, cv::Scalar(250, 230, 205)));
    EXPECT_NEAR(p(bright.value1), 230.5 / 250.5, 1e-3);
    EXPECT_NEAR(p(bright.value3), std::exp(0.15), 1e-3);
    LMVAIResult lessWarm = run(m.get(), flat(64, 64, cv::Scalar(236, 228, 224)));
    EXPECT_NEAR(p(lessWarm.value1), 228.5 / 236.5, 1e-3);
    EXPECT_NEAR(p(lessWarm.value3), std::exp(1.8 * std::log(236.5 / 228.5)), 1e-3);
    // Within the dead band (1.5 %) a channel keeps its level.
    LMVAIResult slight = run(m.get(), flat(64, 64, cv::Scalar(121, 120, 110)));
    EXPECT_NEAR(p(slight.value1), 1.0, 1e-3);
    EXPECT_NEAR(p(slight.value3), 120.5 / 110.5, 1e-3);
    // The white level is what a few bright pixels reach: a white patch of 1 % of a warm picture.
    cv::Mat patch = flat(100, 100, cv::Scalar(90, 80, 40));
    patch(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar(230, 200, 175));
    LMVAIResult white = run(m.get(), patch);
    EXPECT_NEAR(p(white.value1), 200.5 / 230.5, 1e-3);
    EXPECT_NEAR(p(white.value3), std::exp(0.15), 1e-3);
    // The white patch decides, whatever the mean says (a green meadow under a warm white); a
    // gain is capped.
    cv::Mat meadow = flat(100, 100, cv::Scalar(60, 120, 60));
    meadow(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar(250, 240, 220));
    LMVAIResult green = run(m.get(), meadow);
    EXPECT_NEAR(p(green.value1), 240.5 / 250.5, 1e-3);
    EXPECT_NEAR(p(green.value3), 240.5 / 220.5, 1e-3);
    LMVAIResult strong = run(m.get(), flat(64, 64, cv::Scalar(110, 120, 40)));
    EXPECT_NEAR(p(strong.value1), 120.5 / 110.5, 1e-3);
    EXPECT_NEAR(p(strong.value3), std::exp(0.15), 1e-3);
    // 16-bit blue-first input reads the high bytes.
    std::vector<uint16_t> bgr16(64 * 64 * 3);
    for (size_t i = 0; i < bgr16.size(); i += 3) {
        bgr16[i] = 200 << 8;
        bgr16[i + 1] = 120 << 8;
        bgr16[i + 2] = 120 << 8;
    }
    LMVAIResult cool{};
    m->run(&cool, bgr16.data(), 64, 64, 64 * 6, 1, 1, 0, nullptr, nullptr, nullptr);
    EXPECT_NEAR(p(cool.value1), 1.0, 1e-3);
    EXPECT_LT(p(cool.value3), 0.9);
}

// The library reads a gain g as the delta (g - 1) x 100 truncated and applies it as a channel
// curve that moves light tones less than a gain. A white whose blue clips under a blue light,
// on a light grey: blue is read from red, and the delta written goes beyond the reading's own;
// red, read from its white, goes beyond its own too, since red and blue read apart (a cooler
// light), unless the picture is faded. Readings of one sign (a greenish white, as a meadow's
// highlights read) keep their own.
TEST_F(Engine, AIColourFitsTheDeltaOfAReadGainToTheChannelCurve) {
    auto delta = [](int32_t v) {
        return static_cast<int>((std::pow(v * 1.53787e-5f, 0.45f) - 1) * 100);
    };
    cv::Mat white = flat(100, 100, cv::Scalar(190, 190, 190));
    white(cv::Rect(0, 0, 20, 15)).setTo(cv::Scalar(231, 249, 255));
    white(cv::Rect(0, 90, 100, 10)).setTo(cv::Scalar(20, 20, 20));  // shadows: not a faded copy
    const LMVAIResult readings = run(fromText(colourReadings()).get(), white);
    const LMVAIResult written = run(shipped("aicolor.pnn").get(), white);
    ASSERT_TRUE(readings.valid && written.valid);
    EXPECT_EQ(delta(readings.value3), -12);  // blue's log gain -1.8 x log(249.5 / 231.5)
    EXPECT_LT(delta(written.value3), -15);
    EXPECT_GE(delta(written.value3), -25);  // the largest fitted delta
    EXPECT_GT(delta(written.value1), delta(readings.value1));
    EXPECT_LE(delta(written.value1), 25);
    // The same picture faded (its shadows lifted to a mid grey) keeps red's own delta.
    cv::Mat faded = white.clone();
    faded(cv::Rect(0, 90, 100, 10)).setTo(cv::Scalar(120, 120, 120));
    const LMVAIResult fadedReadings = run(fromText(colourReadings()).get(), faded);
    const LMVAIResult fadedWritten = run(shipped("aicolor.pnn").get(), faded);
    ASSERT_TRUE(fadedReadings.valid && fadedWritten.valid);
    EXPECT_EQ(delta(fadedWritten.value1), delta(fadedReadings.value1));
    cv::Mat greenish = flat(100, 100, cv::Scalar(190, 190, 190));
    greenish(cv::Rect(0, 0, 20, 15)).setTo(cv::Scalar(236, 249, 236));
    const LMVAIResult own = run(fromText(colourReadings()).get(), greenish);
    const LMVAIResult kept = run(shipped("aicolor.pnn").get(), greenish);
    ASSERT_TRUE(own.valid && kept.valid);
    EXPECT_EQ(delta(own.value1), 5);  // log(249.5 / 236.5)
    EXPECT_EQ(delta(kept.value1), delta(own.value1));
    EXPECT_EQ(delta(kept.value3), delta(own.value3));
}

TEST_F(Engine, AIColourReadsAClippedChannelFromTheOthers) {
    ModelPtr m = fromText(colourReadings());
    auto p = [](int32_t v) { return std::log(std::pow(v * 1.53787e-5, 0.45)); };
    const double cap = 0.15;
    struct Patch {
        cv::Rect area;
        cv::Scalar rgb;
    };
    struct Case {
        const char* what;
        std::vector<Patch> patches;
        double red, blue;     // expected log gains toward green
        double limit = 0.15;  // the largest gain
    } cases[] = {
        // A white under a blue light: blue clips, red reads the cast, blue follows the locus.
        {"blue clipped",
         {{{0, 0, 20, 15}, {231, 249, 255}}},
         std::log(249.5 / 231.5),
         -1.8 * std::log(249.5 / 231.5)},
        // Under a warm light red clips; blue reads the cast and red follows it.
        {"red clipped",
         {{{0, 0, 20, 15}, {255, 245, 222}}},
         -std::log(245.5 / 222.5) / 1.8,
         std::log(245.5 / 222.5)},
        // A stronger one, blue reading beyond the usual cap: red at least 0.7 times blue's
        // reading, blue the locus step from it, past the usual cap.
        {"red clipped, strong warm light",
         {{{0, 0, 20, 15}, {255, 240, 205}}},
         -0.7 * std::log(240.5 / 205.5),
         1.8 * 0.7 * std::log(240.5 / 205.5),
         0.4},
        // A red flower whose reds clip keeps red at its white patch, however warm the white.
        {"red flower",
         {{{0, 0, 20, 15}, {255, 240, 205}}, {{20, 0, 40, 20}, {248, 120, 60}}},
         std::log(240.5 / 255.5),
         cap},
        // A green tint clips green: red and blue from the pixels just below green's clip.
        {"green clipped",
         {{{0, 0, 20, 15}, {231, 255, 231}}, {{20, 0, 20, 10}, {220, 247, 220}}},
         std::log(247.0 / 220.0),
         std::log(247.0 / 220.0)},
        // ... and a tint moves red and blue alike: both by the larger reading.
        {"green clipped, warmer white", {{{0, 0, 20, 15}, {231, 255, 210}}}, cap, cap},
        // A white clipped in every channel is white, and so is an overexposed meadow whose
        // green clips most.
        {"all clipped", {{{0, 0, 20, 15}, {255, 255, 255}}}, 0, 0},
        {"overexposed meadow",
         {{{0, 0, 20, 15}, {255, 255, 255}}, {{0, 50, 100, 13}, {200, 255, 150}}},
         0,
         0},
    };
    for (const Case& c : cases) {
        cv::Mat picture = flat(100, 100, cv::Scalar(100, 100, 100));
        for (const Patch& patch : c.patches) picture(patch.area).setTo(patch.rgb);
        const LMVAIResult r = run(m.get(), picture);
        ASSERT_TRUE(r.valid) << c.what;
        EXPECT_NEAR(p(r.value1), std::min(std::max(c.red, -c.limit), c.limit), 2e-3) << c.what;
        EXPECT_NEAR(p(r.value3), std::min(std::max(c.blue, -c.limit), c.limit), 2e-3) << c.what;
    }
}

// A dim photograph of a man holding a chart, cut to him, scaled as the scene model gets it and
// brightened by `gain` (at 1.2 his skin is dark enough for the dark-skin flag).
cv::Mat portraitPhoto(double gain) {
    const char* photo = "/usr/share/doc/opencv-doc/opencv4/html/imgs.jpg";
    cv::Mat bgr = cv::imread(photo);
    if (bgr.empty()) ADD_FAILURE() << "no photograph with a face at " << photo << " (opencv-doc)";
    if (bgr.empty()) return cv::Mat(168, 224, CV_8UC3, cv::Scalar::all(0));
    cv::Mat rgb, scaled;
    cv::cvtColor(bgr(cv::Rect(400, 100, 500, 375)), rgb, cv::COLOR_BGR2RGB);
    cv::resize(rgb, scaled, cv::Size(298, 224), 0, 0, cv::INTER_AREA);
    scaled.convertTo(scaled, CV_8U, gain);
    return scaled;
}

TEST_F(Engine, SceneAndSkintoneRules) {
    ModelPtr scene = shipped("pro_and_universal_20211221.pnn");
    ModelPtr skintone = shipped("skintone_20211221.pnn");
    const cv::Scalar lightSkin(225, 175, 150);
    const cv::Mat portrait = portraitPhoto(2.4), darkPortrait = portraitPhoto(1.2);
    // Skin colour alone, without a face, is no portrait.
    cv::Mat skinOnly = textured(224, 168, 110, 1);
    skinOnly(cv::Rect(60, 30, 100, 120)).setTo(lightSkin);
    cv::Mat landscape(168, 224, CV_8UC3);
    landscape(cv::Rect(0, 0, 224, 84)).setTo(cv::Scalar(90, 140, 220));
    landscape(cv::Rect(0, 84, 224, 84)).setTo(cv::Scalar(60, 140, 50));
    // Both dark: the shade of a forest by day shows the leaves' green, a street at night its
    // lamps on a dark ground.
    cv::Mat shade = textured(224, 168, 30, 5);
    shade(cv::Rect(0, 20, 224, 148)) += cv::Scalar(0, 22, 0);
    cv::Mat street = textured(224, 168, 22, 6);
    for (int x = 10; x < 224; x += 50)
        street(cv::Rect(x, 40, 6, 6)).setTo(cv::Scalar(250, 190, 90));
    struct Case {
        const cv::Mat& image;
        int cls;
        int extra;
    } cases[] = {{portrait, 0, 0},
                 {darkPortrait, 0, 1},
                 {skinOnly, 3, 0},
                 {landscape, 1, 0},
                 {textured(224, 168, 20, 3), 2, 0},
                 {street, 2, 0},
                 {shade, 1, 0},
                 {textured(224, 168, 128, 4), 3, 0}};
    for (const Case& c : cases) {
        const LMVAIResult r = run(scene.get(), c.image);
        ASSERT_TRUE(r.valid);
        EXPECT_EQ(r.value1, c.cls);
        EXPECT_EQ(r.extra, c.extra) << c.cls;
        EXPECT_GT(r.value2, 0);
        EXPECT_LE(r.value2, 100);
        EXPECT_EQ(skintone->isSkintone(r), c.cls == 0);
    }
    LMVAIResult light{}, dark{};
    skintone->runWithMetadata(&light, portrait.data, portrait.cols, portrait.rows,
                              static_cast<int32_t>(portrait.step[0]), 0, 0, 0,
                              LMVAIResult{0, 90, 0, 0, 1, 0});
    skintone->runWithMetadata(&dark, darkPortrait.data, darkPortrait.cols, darkPortrait.rows,
                              static_cast<int32_t>(darkPortrait.step[0]), 0, 0, 0,
                              LMVAIResult{0, 90, 0, 0, 1, 1});
    ASSERT_TRUE(light.valid && dark.valid);
    EXPECT_GE(light.value1, 0);
    EXPECT_LE(dark.value1, 11);
    EXPECT_LT(light.value1, dark.value1);
    LMVAIResult none{};
    skintone->runWithMetadata(&none, landscape.data, 224, 168, 224 * 3, 0, 0, 0, LMVAIResult{});
    EXPECT_FALSE(none.valid);
}

// A photograph scaled as the program hands it to the scene model (224 pixels high).
cv::Mat sceneInput(const std::string& path) {
    const cv::Mat bgr = cv::imread(path);
    if (bgr.empty()) return bgr;
    cv::Mat rgb, scaled;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    cv::resize(rgb, scaled, cv::Size(std::lround(224.0 * rgb.cols / rgb.rows), 224), 0, 0,
               cv::INTER_AREA);
    return scaled;
}

// The scene model's classes on photographs whose scene is known: landscapes (a forest path in
// the shade, foliage, sea and sky, a storm, a dusk over the land) and pictures that are none of
// these (a building, fruit, an apple).
TEST_F(Engine, SceneClassesOfLabelledPhotographs) {
    ModelPtr scene = shipped("pro_and_universal_20211221.pnn");
    const struct {
        const char* path;
        int cls;
    } photos[] = {
        {"/usr/share/wallpapers/Path/contents/images/1280x800.jpg", 1},
        {"/usr/share/backgrounds/mate/nature/GreenMeadow.jpg", 1},
        {"/usr/share/backgrounds/mate/nature/Storm.jpg", 1},
        {"/usr/share/backgrounds/mate/nature/Aqua.jpg", 1},
        {"/usr/share/wallpapers/DarkestHour/contents/images/1280x800.jpg", 1},
        {"/usr/share/doc/opencv-doc/examples/data/building.jpg", 3},
        {"/usr/share/doc/opencv-doc/examples/data/fruits.jpg", 3},
        {"/usr/share/doc/opencv-doc/examples/data/apple.jpg", 3},
    };
    for (const auto& photo : photos) {
        const cv::Mat scaled = sceneInput(photo.path);
        ASSERT_FALSE(scaled.empty())
            << photo.path << " (mate-backgrounds, plasma-workspace-wallpapers, opencv-doc)";
        const LMVAIResult r = run(scene.get(), scaled);
        ASSERT_TRUE(r.valid) << photo.path;
        EXPECT_EQ(r.value1, photo.cls) << photo.path;
        EXPECT_EQ(r.extra, 0) << photo.path;
    }
}

// Every photograph of the quality bench taken by daylight outdoors, however dark its tones (a
// forest in shade, moss, a storm, a misty dawn), is no night scene.
TEST_F(Engine, DaylightPhotographsAreNeverNight) {
    ModelPtr scene = shipped("pro_and_universal_20211221.pnn");
    for (const char* path : {"/usr/share/wallpapers/Path/contents/images/1280x800.jpg",
                             "/usr/share/wallpapers/OneStandsOut/contents/images/1280x800.jpg",
                             "/usr/share/wallpapers/BytheWater/contents/images/1280x800.jpg",
                             "/usr/share/wallpapers/DarkestHour/contents/images/1280x800.jpg",
                             "/usr/share/wallpapers/EveningGlow/contents/images/1280x800.jpg",
                             "/usr/share/wallpapers/summer_1am/contents/images/1280x800.jpg",
                             "/usr/share/backgrounds/mate/nature/Aqua.jpg",
                             "/usr/share/backgrounds/mate/nature/Dune.jpg",
                             "/usr/share/backgrounds/mate/nature/Garden.jpg",
                             "/usr/share/backgrounds/mate/nature/GreenMeadow.jpg",
                             "/usr/share/backgrounds/mate/nature/RainDrops.jpg",
                             "/usr/share/backgrounds/mate/nature/Storm.jpg",
                             "/usr/share/doc/opencv-doc/examples/data/aero1.jpg"}) {
        const cv::Mat scaled = sceneInput(path);
        ASSERT_FALSE(scaled.empty()) << path << " (mate-backgrounds, plasma-workspace-wallpapers)";
        const LMVAIResult r = run(scene.get(), scaled);
        ASSERT_TRUE(r.valid) << path;
        EXPECT_NE(r.value1, 2) << path;
    }
}

TEST_F(Engine, DynamicTablesLiftDarkAndDarkenBrightImagesAndLeaveMidTonesAlone) {
    ModelPtr m = shipped("dynamic.pnn");
    // Black to white along the rows, the mid-tones where the power puts them (0.5^power).
    auto ramp = [](double power, double white = 255) {
        cv::Mat m(64, 256, CV_8UC3);
        for (int x = 0; x < 256; ++x)
            m.col(x).setTo(cv::Scalar::all(std::lround(white * std::pow(x / 255.0, power))));
        return m;
    };
    auto slopeAtMiddle = [&](const cv::Mat& picture) {
        std::vector<int32_t> global(54), local(16 * 16 * 54), fusion(256, -1);
        const LMVAIResult r = run(m.get(), picture, local.data(), global.data(), fusion.data());
        EXPECT_TRUE(r.valid);
        int32_t rec[54];
        for (int i = 0; i < 54; ++i) rec[i] = global[kDynamicFrom[i]];
        for (int c = 0; c < 3; ++c) EXPECT_EQ(rec[6 * 4 + 2 * c + 1], 0);  // offsets
        EXPECT_EQ(fusion[17], 6503);  // a tenth of the local toning
        return rec[6 * 4];            // slope of red at the middle knot
    };
    EXPECT_GT(slopeAtMiddle(ramp(2.5)), 65025 * 11 / 10);  // mid-tones at 0.18 of the range
    EXPECT_LT(slopeAtMiddle(ramp(0.3)), 65025);            // at 0.81
    // Darkening stops at mid-grey: the same mid-tones of a picture darker than mid-grey (an
    // exposure taken down, a dusk) are left where they are.
    EXPECT_EQ(slopeAtMiddle(ramp(0.3, 150)), 65025);
    // Mid-tones in the usual place keep an identity curve, and so does a picture that is only
    // dim or only flat: the levels stretch is left to bring it out.
    EXPECT_EQ(slopeAtMiddle(ramp(1)), 65025);
    EXPECT_EQ(slopeAtMiddle(textured(256, 256, 40, 40)), 65025);
    EXPECT_EQ(slopeAtMiddle(textured(256, 256, 210, 210)), 65025);
    LMVAIResult r{};
    m->run(&r, nullptr, 10, 10, 30, 0, 0, 0, nullptr, nullptr, nullptr);
    EXPECT_FALSE(r.valid);
}

// The global curve's power: its knot at the middle holds the gain 0.5^power / 0.5.
double dynamicPower(const std::vector<int32_t>& global) {
    const double gain = global[kDynamicFrom[6 * 4]] / 65025.0;
    return 1 + std::log(gain) / std::log(0.5);
}

double medianLuma(const cv::Mat& rgb) {
    int histogram[256] = {};
    for (int y = 0; y < rgb.rows; ++y)
        for (int x = 0; x < rgb.cols; ++x) {
            const cv::Vec3b p = rgb.at<cv::Vec3b>(y, x);
            ++histogram[std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2])];
        }
    int seen = 0, v = 0;
    while (v < 255 && (seen += histogram[v]) < static_cast<int>(rgb.total() / 2)) ++v;
    return (v + 0.5) / 256.0;
}

// A photograph as the library hands it to the model: 256 pixels on its longer side.
cv::Mat modelInput(const std::string& path) {
    const cv::Mat bgr = cv::imread(path);
    if (bgr.empty()) return bgr;
    cv::Mat rgb, scaled;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    const double k = 256.0 / std::max(rgb.cols, rgb.rows);
    cv::resize(rgb, scaled, cv::Size(), k, k, cv::INTER_AREA);
    return scaled;
}

// Each encoded value through v -> v^power, or multiplied and clipped.
cv::Mat remapped(const cv::Mat& rgb, double power, double factor = 1) {
    cv::Mat lut(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v)
        lut.at<uint8_t>(v) = cv::saturate_cast<uint8_t>(factor * 255 * std::pow(v / 255.0, power));
    cv::Mat out;
    cv::LUT(rgb, lut, out);
    return out;
}

// The shipped dynamic-range model's global power on a picture.
double dynamicPowerOf(ILMVAIEngine* m, const cv::Mat& picture) {
    std::vector<int32_t> global(54), local(16 * 16 * 54), fusion(256);
    LMVAIResult r{};
    m->run(&r, picture.data, picture.cols, picture.rows, static_cast<int32_t>(picture.step[0]), 0,
           0, 0, global.data(), local.data(), fusion.data());
    EXPECT_TRUE(r.valid);
    return dynamicPower(global);
}

const std::string kMate = "/usr/share/backgrounds/mate/nature/";
const std::string kOpencv = "/usr/share/doc/opencv-doc/examples/data/";

// With the mid-tone target set, a photograph darkened by a gamma of 1.8 (its highlights still
// near the top, its mid-tones low) gets its mid-tones back near where they were.
TEST_F(Engine, DynamicTablesWithAMidToneTargetUndoAGammaDarkening) {
    ModelPtr m = fromText("LMVAIMODEL 1\nmodel dynamic\nmidtone 450\n");
    ASSERT_NE(m, nullptr);
    for (const std::string& path : {kOpencv + "butterfly.jpg", kOpencv + "graf1.png",
                                    kOpencv + "home.jpg", kMate + "LadyBird.jpg"}) {
        SCOPED_TRACE(path);
        const cv::Mat photo = modelInput(path);
        ASSERT_FALSE(photo.empty()) << "opencv-doc, mate-backgrounds: tools/setup.sh";
        const cv::Mat dark = remapped(photo, 1.8);
        const double toned = std::pow(medianLuma(dark), dynamicPowerOf(m.get(), dark));
        EXPECT_NEAR(toned, medianLuma(photo), 0.07) << "damaged median " << medianLuma(dark);
    }
}

// An overexposed copy (encoded values x 1.5) whose highlights are blown white is taken down,
// never lifted, though its mid-tones sit below mid-grey; a strong cast that clips one channel
// is no overexposure.
TEST_F(Engine, DynamicTablesTakeDownAnOverexposedPhotograph) {
    ModelPtr m = shipped("dynamic.pnn");
    for (const std::string& path :
         {std::string("/usr/share/wallpapers/EveningGlow/contents/images/1280x800.jpg"),
          kMate + "Storm.jpg", kOpencv + "leuvenA.jpg"}) {
        SCOPED_TRACE(path);
        const cv::Mat photo = modelInput(path);
        ASSERT_FALSE(photo.empty()) << "opencv-doc, plasma-workspace-wallpapers";
        EXPECT_GT(dynamicPowerOf(m.get(), remapped(photo, 1, 1.5)), 1.01);
    }
    const cv::Mat photo = modelInput(kOpencv + "home.jpg");
    ASSERT_FALSE(photo.empty());
    cv::Mat warm = photo.clone();
    warm.forEach<cv::Vec3b>([](cv::Vec3b& p, const int*) {
        p[0] = cv::saturate_cast<uint8_t>(1.25 * p[0]);
        p[2] = cv::saturate_cast<uint8_t>(0.8 * p[2]);
    });
    EXPECT_NEAR(dynamicPowerOf(m.get(), warm), 1.0, 1e-3);
}

// A night street, lamps over mid-tones far below mid-grey, stays dark.
TEST_F(Engine, DynamicTablesKeepANightStreetDark) {
    ModelPtr m = shipped("dynamic.pnn");
    cv::Mat street = textured(256, 192, 16, 6);
    for (int x = 10; x + 8 <= 256; x += 24)
        street(cv::Rect(x, 40, 8, 8)).setTo(cv::Scalar(250, 190, 90));
    const double median = medianLuma(street);
    EXPECT_LT(std::pow(median, dynamicPowerOf(m.get(), street)), 0.15)
        << "night street's median " << median;
}

TEST_F(Engine, SkinSegmentationLabelsSkin) {
    ModelPtr m = shipped("skinsegm.pnn");
    cv::Mat img = flat(256, 256, cv::Scalar(70, 110, 200));
    img(cv::Rect(64, 64, 128, 128)).setTo(cv::Scalar(220, 170, 140));
    img(cv::Rect(0, 0, 256, 20)).setTo(cv::Scalar(20, 18, 15));
    std::vector<uint8_t> labels(256 * 256, 255);
    ASSERT_TRUE(run(m.get(), img, labels.data()).valid);
    EXPECT_EQ(labels[128 * 256 + 128], 3);
    EXPECT_EQ(labels[230 * 256 + 10], 0);
    EXPECT_EQ(labels[5 * 256 + 100], 1);
}

TEST_F(Engine, CompositeRules) {
    ModelPtr m = shipped("composite.pnn");
    cv::Mat single = textured(256, 192, 120, 5);
    cv::Mat collage = textured(256, 192, 60, 6);
    textured(128, 192, 190, 7).copyTo(collage(cv::Rect(128, 0, 128, 192)));
    cv::Mat framed = flat(256, 192, cv::Scalar(250, 250, 250));
    textured(200, 140, 120, 8).copyTo(framed(cv::Rect(28, 26, 200, 140)));
    EXPECT_EQ(run(m.get(), single).value1, 0);
    EXPECT_EQ(run(m.get(), collage).value1, 1);
    EXPECT_EQ(run(m.get(), framed).value1, 2);
    EXPECT_TRUE(run(m.get(), framed).valid);
}

}  // namespace
