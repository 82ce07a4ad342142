#include "bench_correct.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The program's radius of local contrast for an image of this size.
float localContrastRadius(int width, int height) {
    const double t = std::sqrt(static_cast<double>(width) * height);
    if (t < 800) return 25;
    if (t < 1360) return static_cast<float>(std::floor(0.0357 * t));
    return 50;
}

LMVIMAGE viewOf(BenchImage& image) {
    if (image.bits == 16)
        return {image.width, image.height, image.width * 6, LMV_FMT_RGB16, image.rgb16.data()};
    return {image.width, image.height, image.width * 3, LMV_FMT_RGB8, image.rgb.data()};
}

}  // namespace

std::string defaultPresetPath() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return std::string();
    std::string dir(exe, static_cast<size_t>(n));
    dir.resize(dir.find_last_of('/') + 1);
    const std::string path = dir + kDefaultPresetName;
    return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

bool loadPreset(const std::string& path, LMVPARAM& param, std::string& error) {
    const int status = LMV_ReadPresets(&param, path.c_str());
    if (status != 0) {
        error = "cannot read the preset " + path + " (status " + std::to_string(status) + ")";
        return false;
    }
    return true;
}

unsigned analysisFlags(const LMVPARAM& param) {
    unsigned flags = LMV_CALC_CORE;
    if (param.nr.bEnabled) flags |= LMV_CALC_NOISE;
    if (param.dp2.bAuto && param.dp2.bEnabled) flags |= LMV_CALC_AICOLOR;
    return flags;
}

bool loadModels(LMVENGINE* engine, const LMVPARAM& param, const std::string& libraryDir,
                std::string& error) {
    if (!(analysisFlags(param) & LMV_CALC_AICOLOR)) return true;
    // The AI colour model is looked for beside the library and in the Resources folder next to
    // the library's folder.
    if (!libraryDir.empty() && (LMV_LoadAIEngine(engine, 0x10, libraryDir.c_str()) & 0x10))
        return true;
    error =
        "the preset's AI white balance needs the AI colour model: no libLMVAIEngine.so with "
        "aicolor.pnn in " +
        (libraryDir.empty() ? std::string("the folder ../lib beside the program") : libraryDir);
    return false;
}

std::string libraryDirBesideProgram() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return std::string();
    std::string dir(exe, static_cast<size_t>(n));
    dir.resize(dir.find_last_of('/'));
    dir = dir.substr(0, dir.find_last_of('/') + 1) + "lib";
    return access((dir + "/libLMVAIEngine.so").c_str(), R_OK) == 0 ? dir : std::string();
}

bool correctImage(LMVENGINE* engine, BenchImage& image, const LMVPARAM& param, CorrectionTiming& t,
                  std::string& error) {
    LMVIMAGE view = viewOf(image);
    auto t0 = Clock::now();
    const unsigned flags = analysisFlags(param);
    LMVPROFILE* profile = LMV_Calc(&view, nullptr, engine, flags, -1, nullptr, nullptr, nullptr, 1,
                                   flags & LMV_CALC_AICOLOR ? engine : nullptr);
    t.analyseMs = msSince(t0);
    if (!profile) {
        error = "analysis failed";
        return false;
    }
    if (profile->coreStatus != 0)
        std::fprintf(stderr, "note: the analysis reports status %d; the image is not corrected\n",
                     profile->coreStatus);
    LMVPARAM applied = param;
    t0 = Clock::now();
    t.applyStatus = LMV_Apply(&view, engine, profile, &applied, nullptr, 100, nullptr);
    t.applyMs = msSince(t0);
    LMV_ReleaseProfile(profile);
    if (t.applyStatus < 0) {
        error = "correction failed with status " + std::to_string(t.applyStatus);
        return false;
    }
    // The library's correction neither sharpens nor adds local contrast: like the program, the
    // preset's two switches run as steps after it (the program's radius 1 and threshold 0).
    t0 = Clock::now();
    int status = 0;
    if (param.core.bLocalContrast && param.core.iLocalContrast > 0)
        status = LMV_Sharpen(&view, param.core.iLocalContrast, 0,
                             localContrastRadius(image.width, image.height));
    if (status == 0 && param.core.bSharpen && param.core.fSharpenScale > 0)
        status = LMV_Sharpen(&view, static_cast<int>(std::floor(param.core.fSharpenScale * 100)), 0,
                             1.0f);
    t.applyMs += msSince(t0);
    if (status != 0) {
        error = "sharpening failed with status " + std::to_string(status);
        return false;
    }
    return true;
}
