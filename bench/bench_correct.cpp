/*
 * Turns a preset file into a finished correction of one image, with the time of each half. Callers
 * read the preset with loadPreset, load what it needs with loadModels and then pass each image to
 * correctImage, which tones, analyses, applies and sharpens in place. The dynamic-range model is
 * shared state of the process: loadModels loads it by naming a folder, and correctImage only picks
 * up what is already there, so with dynamic tone on that order is required. Failures come back as
 * false with a message in `error`.
 */
#include "bench_correct.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "ILMVAIEngine.h"
#include "dynamic.h"
#include "presets.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The program's radius of local contrast for an image of this size.
float localContrastRadius(int width, int height) {
    // The radius follows the square root of the area, so a wide and a square picture of equal area
    // get the same one. A 1000 x 1000 image gives t = 1000 and floor(35.7) = 35; below 800 it
    // stays at 25 and from 1360 on at 50. The cast comes before the product so that it is computed
    // in double and cannot overflow an int.
    const double t = std::sqrt(static_cast<double>(width) * height);
    if (t < 800) return 25;
    if (t < 1360) return static_cast<float>(std::floor(0.0357 * t));
    return 50;
}

// The stride is in bytes: three channels of two bytes make 6 a pixel at 16 bits, against 3 at 8
// bits. The view points into the image's own vector, so that must not be resized while the view is
// in use.
LMVIMAGE viewOf(BenchImage& image) {
    if (image.bits == 16)
        return {image.width, image.height, image.width * 6, LMV_FMT_RGB16, image.rgb16.data()};
    return {image.width, image.height, image.width * 3, LMV_FMT_RGB8, image.rgb.data()};
}

// The dynamic-range model of the AI engine library in `libraryDir`, read from dynamic.pnn beside
// it or in the Resources folder next to it; loaded by the first call that names a folder and
// kept for the process (the model holds no state between runs). Null when it is not loaded.
ILMVAIEngine* dynamicModel(const std::string& libraryDir = std::string()) {
    static std::mutex mutex;
    static ILMVAIEngine* model = nullptr;
    // The lock covers both the test and the load, so two threads cannot each load a model.
    std::lock_guard<std::mutex> lock(mutex);
    // Once a model is kept, the folder of a later call is ignored. An empty folder only asks for
    // the kept model and gives null when there is none.
    if (model || libraryDir.empty()) return model;
    // The library stays open once a model is made, because the model's code lives in it.
    void* library = dlopen((libraryDir + "/libLMVAIEngine.so").c_str(), RTLD_LOCAL | RTLD_LAZY);
    if (!library) return nullptr;
    auto factory = reinterpret_cast<LMVCreateAIEngineFn>(dlsym(library, "createLMVAIEngine"));
    if (!factory) return nullptr;
    const std::string parent = libraryDir.substr(0, libraryDir.find_last_of('/'));
    for (const std::string& path :
         {libraryDir + "/dynamic.pnn", parent + "/Resources/dynamic.pnn"}) {
        // A file that cannot be read is passed over, and so is one the factory makes no model
        // from. If both paths fail, `model` stays null and a later call can try again.
        if (access(path.c_str(), R_OK) != 0) continue;
        if ((model = factory(path.c_str()))) return model;
    }
    return nullptr;
}

// The dynamic-range model's curves of the image, applied to it in place on `threads` of the
// library's threads (the result is the same on any count); false when the model gives none.
bool applyDynamicTone(ILMVAIEngine* model, LMVIMAGE& view, bool is16, const DynamicTone& dynamic,
                      int threads) {
    std::vector<int32_t> global(kDynamicRecordValues), local(kDynamicLocalValues),
        fusion(kDynamicFusionValues);
    LMVAIResult result{};
    model->run(&result, view.data, view.width, view.height, view.stride, is16, 0, 0, global.data(),
               local.data(), fusion.data());
    if (!result.valid) return false;
    int32_t record[kDynamicRecordValues];
    // The values are copied out first because deshuffleDynamic writes the reordered record back to
    // where they came from.
    std::copy(global.begin(), global.end(), record);
    deshuffleDynamic(record, global.data());
    // The local table holds one record after another, one for each grid cell, so cell 2 starts at
    // 2 * kDynamicRecordValues. Each is reordered in the same way as the global one.
    for (int cell = 0; cell < kDynamicGridSide * kDynamicGridSide; ++cell) {
        int32_t* r = local.data() + kDynamicRecordValues * cell;
        std::copy(r, r + kDynamicRecordValues, record);
        deshuffleDynamic(record, r);
    }
    return doDynamic(
        {static_cast<uint8_t*>(view.data), view.width, view.height, view.stride, is16, 0, 0},
        {global.data(), local.data(), fusion.data()}, dynamic.strength, dynamic.whiteBalance,
        threads);
}

}  // namespace

std::string defaultPresetPath() {
    char exe[PATH_MAX];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return std::string();
    std::string dir(exe, static_cast<size_t>(n));
    // Keeps the slash: /opt/app/bin/tool becomes /opt/app/bin/, ready for the file name.
    dir.resize(dir.find_last_of('/') + 1);
    const std::string path = dir + kDefaultPresetName;
    return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

std::string coreRefusal(int coreStatus) {
    switch (coreStatus) {
        case 0:
            return std::string();
        case 5:
            return "the analysis refused it (status 5): it has a single level, or fewer than 9 "
                   "levels of its pixels' largest channel value hold more than 1/256 of its "
                   "pixels each";
        case 7:
            return "the analysis refused it as clip art (status 7)";
        default:
            return "the analysis failed (status " + std::to_string(coreStatus) + ")";
    }
}

bool loadPreset(const std::string& path, LMVPARAM& param, std::string& error,
                DynamicTone* dynamic) {
    const int status = LMV_ReadPresets(&param, path.c_str());
    if (status != 0) {
        error = "cannot read the preset " + path + " (status " + std::to_string(status) + ")";
        return false;
    }
    if (dynamic) {
        int readError = 0;
        // The file is read a second time, as a preset list, to get at the dynamic tone settings.
        // If that gives no list, they stay at their defaults, with the correction off, and the
        // call still succeeds.
        tagLMVPRESET* list = ImportPresetFromFile(path.c_str(), &readError);
        *dynamic = DynamicTone();
        if (list) {
            const tagCorrection& c = list->correction;
            // Needs both the switch and a strength above 0; a switched-on preset with strength 0
            // counts as off and asks for no model. The values are copied before the list is
            // released.
            dynamic->on = c.bDynamic != 0 && c.iDynamic > 0;
            dynamic->strength = c.iDynamic;
            dynamic->whiteBalance = c.iDynamicWB;
            ReleaseLMVPRESET(list);
        }
    }
    return true;
}

// loadModels and correctImage both take their flags from here, so the models loaded match the
// analysis that is run.
unsigned analysisFlags(const LMVPARAM& param) {
    unsigned flags = LMV_CALC_CORE;
    if (param.nr.bEnabled) flags |= LMV_CALC_NOISE;
    if (param.dp2.bAuto && param.dp2.bEnabled) flags |= LMV_CALC_AICOLOR;
    return flags;
}

bool loadModels(LMVENGINE* engine, const LMVPARAM& param, const std::string& libraryDir,
                std::string& error, const DynamicTone& dynamic) {
    const std::string where =
        libraryDir.empty() ? std::string("the folder ../lib beside the program") : libraryDir;
    // This call also does the loading: correctImage later asks for the model without naming a
    // folder.
    if (dynamic.on && !dynamicModel(libraryDir)) {
        error =
            "the preset's dynamic tone correction needs the dynamic-range model: no "
            "libLMVAIEngine.so in " +
            where + " or no dynamic.pnn beside it or in ../Resources";
        return false;
    }
    // Without automatic AI white balance no colour model is needed, and the engine is not touched.
    if (!(analysisFlags(param) & LMV_CALC_AICOLOR)) return true;
    // The AI colour model is looked for beside the library and in the Resources folder next to
    // the library's folder.
    if (!libraryDir.empty() && (LMV_LoadAIEngine(engine, 0x10, libraryDir.c_str()) & 0x10))
        return true;
    error =
        "the preset's AI white balance needs the AI colour model: no libLMVAIEngine.so with "
        "aicolor.pnn in " +
        where;
    return false;
}

std::string libraryDirBesideProgram() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return std::string();
    std::string dir(exe, static_cast<size_t>(n));
    // Goes up two levels: /opt/app/bin/tool is cut to /opt/app/bin, then to /opt/app/, and becomes
    // /opt/app/lib.
    dir.resize(dir.find_last_of('/'));
    dir = dir.substr(0, dir.find_last_of('/') + 1) + "lib";
    return access((dir + "/libLMVAIEngine.so").c_str(), R_OK) == 0 ? dir : std::string();
}

bool correctImage(LMVENGINE* engine, BenchImage& image, const LMVPARAM& param, CorrectionTiming& t,
                  std::string& error, const DynamicTone& dynamic) {
    // Clears the results of an earlier image when the caller reuses the structure.
    t = CorrectionTiming();
    if (image.width < kSmallestAnalysedSide || image.height < kSmallestAnalysedSide) {
        t.tooSmall = true;
        return true;
    }
    LMVIMAGE view = viewOf(image);
    auto t0 = Clock::now();
    const unsigned flags = analysisFlags(param);
    // Reads the pixels through `view` when it is called, so it must run after the dynamic tone
    // step to see the toned image. The engine is passed a second time, as the last argument, only
    // when the AI colour detection is asked for.
    auto analyse = [&]() {
        return LMV_Calc(&view, nullptr, engine, flags, -1, nullptr, nullptr, nullptr, 1,
                        flags & LMV_CALC_AICOLOR ? engine : nullptr);
    };
    // As in the program: the dynamic-range model's curves first, and the library's correction
    // then analyses the toned pixels.
    if (dynamic.on && dynamic.strength > 0) {
        ILMVAIEngine* model = dynamicModel();
        if (!model) {
            error = "the dynamic-range model is not loaded";
            return false;
        }
        // Its false does not stop the correction: the analysis simply goes on. The time it takes
        // counts towards analyseMs, as the clock started before it.
        applyDynamicTone(model, view, image.bits == 16, dynamic,
                         engine && engine->data ? engine->data->threadCount : 1);
    }
    LMVPROFILE* profile = analyse();
    t.analyseMs = msSince(t0);
    if (!profile) {
        error = "analysis failed";
        return false;
    }
    // A core status other than 0 is reported to the caller but is no failure here; LMV_Apply still
    // runs.
    t.coreStatus = profile->coreStatus;
    t.noiseFound[0] = LMV_IsNoiseDetected(profile, 0) != 0;
    t.noiseFound[1] = LMV_IsNoiseDetected(profile, 4) != 0;
    // LMV_Apply takes a pointer it may write through, so it gets a copy and the caller's block
    // stays fit for the next image.
    LMVPARAM applied = param;
    t0 = Clock::now();
    t.applyStatus = LMV_Apply(&view, engine, profile, &applied, nullptr, 100, nullptr);
    t.applyMs = msSince(t0);
    // Released before the status is tested, so the failure path frees it too.
    LMV_ReleaseProfile(profile);
    // Only a negative status is an error; a positive one is left in applyStatus for the caller.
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
    // Runs on the result of the local contrast step, and only if that did not fail. The scale
    // becomes a whole percentage, rounded down: 0.125 gives 12.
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
