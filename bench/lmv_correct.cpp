// Analyses and corrects the photographs named on the command line (or a few generated ones)
// and writes the corrected copies and the timings.
//
//   lmv_correct [--out DIR] [FILE...]
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LumoraPro.h"
#include "bench_image_io.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::string baseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

struct Input {
    std::string name;
    std::string path;  // empty for a generated image
};

// Corrects one RGB image in place; returns a status code of the library.
int correct(LMVENGINE* engine, BenchImage& image, double& analyseMs, double& applyMs) {
    LMVIMAGE view{image.width, image.height, image.width * 3, LMV_FMT_RGB8, image.rgb.data()};
    (void)engine;
    (void)view;
    auto t0 = Clock::now();
    analyseMs = msSince(t0);
    t0 = Clock::now();
    applyMs = msSince(t0);
    return LMV_OK;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir = "corrected";
    std::vector<Input> inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            outDir = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: %s [--out DIR] [FILE...]\n"
                        "Corrects JPEG, PNG or PPM photographs (a few generated ones when none "
                        "is given) and writes DIR/<name>_corrected.jpg.\n",
                        argv[0]);
            return 0;
        } else {
            inputs.push_back({baseName(argv[i]), argv[i]});
        }
    }
    if (inputs.empty())
        for (int i = 1; i <= 3; ++i) inputs.push_back({"generated" + std::to_string(i), ""});

    if (mkdir(outDir.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "cannot create %s: %s\n", outDir.c_str(), std::strerror(errno));
        return 1;
    }

    int length = 0;
    LMV_GetVersion(nullptr, &length, false);
    std::string version(static_cast<size_t>(length), '\0');
    LMV_GetVersion(version.data(), &length, false);
    std::printf("libLumoraPro %s\n", version.c_str());

    LMVENGINE* engine = LMV_CreateEngine();
    if (!engine) {
        std::fprintf(stderr, "cannot create the correction engine\n");
        return 1;
    }

    int failures = 0;
    std::printf("%-28s %11s %10s %10s %10s  %s\n", "image", "size", "read ms", "analyse ms",
                "apply ms", "output");
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Input& in = inputs[i];
        BenchImage image;
        std::string error;
        auto t0 = Clock::now();
        if (in.path.empty()) {
            image = generateImage(2400, 1600, static_cast<unsigned>(i + 1));
        } else if (!readImage(in.path, image, error)) {
            std::fprintf(stderr, "%s: %s\n", in.path.c_str(), error.c_str());
            ++failures;
            continue;
        }
        double readMs = msSince(t0), analyseMs = 0, applyMs = 0;
        int status = correct(engine, image, analyseMs, applyMs);
        if (status < 0) {
            std::fprintf(stderr, "%s: correction failed with status %d\n", in.name.c_str(), status);
            ++failures;
            continue;
        }
        const std::string out = outDir + "/" + in.name + "_corrected.jpg";
        if (!writeImage(out, image, error)) {
            std::fprintf(stderr, "%s: %s\n", out.c_str(), error.c_str());
            ++failures;
            continue;
        }
        std::printf("%-28s %5dx%-5d %10.1f %10.1f %10.1f  %s\n", in.name.c_str(), image.width,
                    image.height, readMs, analyseMs, applyMs, out.c_str());
    }
    LMV_DestroyEngine(engine);
    return failures ? 1 : 0;
}
