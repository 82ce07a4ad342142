// Real-photograph fixture of the retouch tests: messi5.jpg of Debian's opencv-doc, enlarged six
// times so its face passes the retouch face test, with face-mesh landmarks from the correction
// library's face finder on our AI engine library's stand-in models, and the stand-in skin
// segmentation. Loaded once per test program; a missing piece is a failure with its reason.
//
//     const RetouchPhoto& photo = retouchPhoto();
//     ASSERT_TRUE(photo.ok()) << photo.error;
#ifndef KESTRUM_TEST_PHOTO_FIXTURE_H
#define KESTRUM_TEST_PHOTO_FIXTURE_H

#include <dlfcn.h>
#include <stdint.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "ILMVAIEngine.h"
#include "lmvretouch.h"
#include "photo/photo_detect.h"

struct RetouchPhoto {
    static constexpr const char* kPath = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";
    static constexpr int kEnlarge = 6;

    cv::Mat rgb;  // packed 8-bit R, G, B, enlarged
    int width = 0, height = 0;
    int faceCount = 0;
    std::vector<float> landmarks;    // 478 x 3 per face, normalised to the picture
    std::vector<float> blendShapes;  // 52 per face (blinks only)
    std::vector<int> skinTypes;      // 0 per face: the profile measures them
    ILMVAIEngine* skinSegmentation = nullptr;
    std::string error;  // why the fixture could not be made; empty when ok

    bool ok() const { return error.empty(); }
    // The landmarks of face f.
    const float* face(int f) const { return landmarks.data() + size_t(f) * 478 * 3; }
    // A packed copy of the picture as 8-bit R, G, B.
    std::vector<uint8_t> bytes() const {
        return std::vector<uint8_t>(rgb.data, rgb.data + size_t(rgb.rows) * rgb.step[0]);
    }
    // Fills `profile` with the photograph's faces, masks built from the given buffer (the
    // picture itself or a copy of it in another layout).
    void precalc(void* profile, const uint8_t* pixels, int stride, int is16bit, int isBGR,
                 int hasAlpha) const {
        lmvretouch_precalc(profile, skinSegmentation, nullptr, width, height, faceCount,
                           landmarks.data(), blendShapes.data(), skinTypes.data(), pixels, width,
                           height, stride, is16bit, isBGR, hasAlpha);
    }
    void precalc(void* profile) const { precalc(profile, rgb.data, int(rgb.step[0]), 0, 0, 0); }

    RetouchPhoto() { load(); }
    ~RetouchPhoto() {
        for (ILMVAIEngine* m : models_)
            if (m) m->release();
        if (skinSegmentation) skinSegmentation->release();
        if (library_) dlclose(library_);
    }
    RetouchPhoto(const RetouchPhoto&) = delete;
    RetouchPhoto& operator=(const RetouchPhoto&) = delete;

private:
    void* library_ = nullptr;
    ILMVAIEngine* models_[4] = {};

    void load() {
        cv::Mat bgr = cv::imread(kPath, cv::IMREAD_COLOR);
        if (bgr.empty()) {
            error = std::string("cannot read ") + kPath + " (tools/setup.sh installs opencv-doc)";
            return;
        }
        cv::Mat large;
        cv::resize(bgr, large, cv::Size(), kEnlarge, kEnlarge, cv::INTER_CUBIC);
        cv::cvtColor(large, rgb, cv::COLOR_BGR2RGB);
        width = rgb.cols;
        height = rgb.rows;
#if defined(LMV_AIENGINE_LIBRARY) && defined(LMV_RESOURCES_DIR)
        library_ = dlopen(LMV_AIENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library_) {
            error = std::string("cannot open the AI engine library: ") + dlerror();
            return;
        }
        auto create = reinterpret_cast<LMVCreateAIEngineFn>(dlsym(library_, "createLMVAIEngine"));
        if (!create) {
            error = "the AI engine library has no createLMVAIEngine";
            return;
        }
        const char* names[4] = {"fdfront.pnn", "fdback.pnn", "facemesh.pnn", "faceshape.pnn"};
        for (int i = 0; i < 4; ++i) {
            models_[i] = create((std::string(LMV_RESOURCES_DIR) + "/" + names[i]).c_str());
            if (!models_[i]) {
                error = std::string("the stand-in model ") + names[i] + " did not load";
                return;
            }
        }
        skinSegmentation = create((std::string(LMV_RESOURCES_DIR) + "/skinsegm.pnn").c_str());
        if (!skinSegmentation) {
            error = "the stand-in skin segmentation did not load";
            return;
        }
        const int maxFaces = 4;
        landmarks.assign(size_t(maxFaces) * 478 * 3, 0.0f);
        blendShapes.assign(size_t(maxFaces) * 52, 0.0f);
        faceCount = retouchPhotoDetect(rgb.data, width, height, int(rgb.step[0]), models_[0],
                                       models_[1], models_[2], models_[3], maxFaces,
                                       landmarks.data(), blendShapes.data());
        if (faceCount <= 0) {
            error = "the face finder found no face in the photograph";
            return;
        }
        landmarks.resize(size_t(faceCount) * 478 * 3);
        blendShapes.resize(size_t(faceCount) * 52);
        skinTypes.assign(size_t(faceCount), 0);
#else
        error = "built without the AI engine library";
#endif
    }
};

// The fixture, made on first use.
inline const RetouchPhoto& retouchPhoto() {
    static const RetouchPhoto photo;
    return photo;
}

#endif
