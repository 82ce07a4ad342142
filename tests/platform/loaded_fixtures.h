// Platforms over the built libraries and small pictures written by the tests.
#ifndef KESTRUM_TESTS_LOADED_FIXTURES_H
#define KESTRUM_TESTS_LOADED_FIXTURES_H

#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "../support/poll_until.h"
#include "LMVPlatformImpl.h"
#include "LMVPlatformMac.h"
#include "QLMVParams.h"

namespace loaded_fixtures {

inline std::string libDir() {
    return LMV_LIB_DIR;
}

// A platform over the build's libraries; released by the deleter.
struct PlatformDeleter {
    void operator()(LMVPlatformImpl* p) const {
        if (p) p->Release();
    }
};
using PlatformPtr = std::unique_ptr<LMVPlatformImpl, PlatformDeleter>;

inline PlatformPtr makePlatform(bool lowResOnly = false, int precalcMode = 0,
                                const std::string& dir = libDir()) {
    return PlatformPtr(static_cast<LMVPlatformImpl*>(
        LmvPlatformCreate("kestrum", dir.c_str(), "/tmp", "", lowResOnly, precalcMode)));
}

// An RGB PNG of one colour, or of a horizontal ramp when `ramp` is set.
inline std::string writePicture(const QTemporaryDir& dir, const char* name, int w, int h,
                                QRgb colour, bool ramp = false) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    if (ramp)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 90));
    const std::string path = dir.filePath(name).toStdString();
    image.save(QString::fromStdString(path));
    return path;
}

// A 4-layer document stack with face beautification off.
inline void plainStack(QLMVParams& params, LMVParamsStack* view) {
    for (int i = 0; i < params.count(); ++i) params.params[i].fbSmoothOn = false;
    params.ToLMVParamsStack(view);
}

// Polls until the condition holds (or a generous deadline passes).
inline bool eventually(const std::function<bool()>& condition) {
    return test_support::pollUntil(condition, std::chrono::seconds(60));
}

}  // namespace loaded_fixtures

#endif
