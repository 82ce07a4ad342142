// The face finder and the clip-art detector on real photographs of Debian's opencv-doc, with our
// AI engine library's face models. Skipped when the photographs are not installed.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "faceexposure.h"
#include "facefinder.h"
#include "lmv_internal.h"

namespace {

#ifdef LMV_AIENGINE_LIBRARY
struct StandInModels {
    void* library = nullptr;
    ILMVAIEngine* models[4] = {};
    StandInModels() {
        library = dlopen(LMV_AIENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        auto create = reinterpret_cast<LMVCreateAIEngineFn>(dlsym(library, "createLMVAIEngine"));
        if (!create) return;
        const char* names[4] = {"fdfront.pnn", "fdback.pnn", "facemesh.pnn", "faceshape.pnn"};
        for (int i = 0; i < 4; ++i)
            models[i] = create((std::string(LMV_RESOURCES_DIR) + "/" + names[i]).c_str());
    }
    ~StandInModels() {
        for (ILMVAIEngine* m : models)
            if (m) m->release();
        if (library) dlclose(library);
    }
    bool ready() const { return models[0] && models[1] && models[2] && models[3]; }
};

const char kTwoFaces[] = "/usr/share/doc/opencv-doc/opencv4/html/imgs.jpg";

TEST(FacesPhoto, TwoFacesAreFoundInARealPhotograph) {
    // A stereo pair: one photograph file holding two views of a person, one face in each half.
    cv::Mat bgr = cv::imread(kTwoFaces);
    if (bgr.empty()) FAIL() << "no photograph with two faces at " << kTwoFaces << " (opencv-doc)";
    StandInModels m;
    ASSERT_TRUE(m.ready()) << "the AI engine library or its face models did not load";
    LMVENGINEDATA data = {};
    data.fdfrontEngine = m.models[0];
    data.fdbackEngine = m.models[1];
    data.facemeshEngine = m.models[2];
    data.faceshapeEngine = m.models[3];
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
#endif

}  // namespace
