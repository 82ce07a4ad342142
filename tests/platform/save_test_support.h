// Shared helpers of the writer tests: synthetic pictures, temporary folders and the outside
// checking tools (exiftool, tiffinfo, identify), which are skipped when missing.
#ifndef KESTRUM_SAVE_TEST_SUPPORT_H
#define KESTRUM_SAVE_TEST_SUPPORT_H

#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LMVPlatformTypes.h"
#include "LumoraPro.h"
#include "OutputBitmaps.h"

extern "C" int LMV_CalcAutoSharpness(LMVIMAGE* image, LMVPROFILE* profile, float* amount,
                                     float* measure, float* noise, uint8_t* grey);

namespace savetest {

// An owned interleaved buffer described by a transfer.
struct Buffer {
    std::vector<uint8_t> bytes;
    LMVImageTransfer transfer{};
};

// Pixel (x, y) of an 8-bit RGB(A) buffer: red = x, green = y (mod 256), blue = 77.
inline Buffer gradient(int width, int height, int samples = 3, bool sixteen = false) {
    Buffer b;
    const int bps = sixteen ? 2 : 1;
    b.bytes.resize(size_t(width) * height * samples * bps);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = (size_t(y) * width + x) * samples;
            const uint16_t v[4] = {uint16_t(x % 256), uint16_t(y % 256), 77, 255};
            for (int c = 0; c < samples; ++c) {
                if (sixteen) {
                    const uint16_t s = uint16_t(v[c] * 257);
                    std::memcpy(&b.bytes[(i + c) * 2], &s, 2);
                } else {
                    b.bytes[i + c] = uint8_t(v[c]);
                }
            }
        }
    b.transfer.format = sixteen ? 1 : 0;
    b.transfer.width = width;
    b.transfer.height = height;
    b.transfer.bytesPerPixel = samples * bps;
    b.transfer.stride = width * samples * bps;
    b.transfer.hasAlpha = samples == 4;
    b.transfer.isBGR = false;
    b.transfer.data[0] = b.bytes.data();
    b.transfer.data[1] = b.bytes.data() + bps;
    b.transfer.data[2] = b.bytes.data() + 2 * bps;
    return b;
}

inline bool haveTool(const char* name) {
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Standard output of a shell command.
inline std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

inline std::string quote(const std::string& path) {
    std::string q = "'";
    for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

inline LibraryImageFunctions libraryFunctions() {
    LibraryImageFunctions f;
    f.resize = LMV_Resize;
    f.sharpen = LMV_Sharpen;
    f.cropToFill = LMV_CropToFill;
    f.calcAutoSharpness = LMV_CalcAutoSharpness;
    return f;
}

// JPEG at the given quality, 72 dpi, no resizing or sharpening.
inline LMVSaveSettings plainSave(float quality = 0.9f) {
    LMVSaveSettings s;
    std::memset(&s, 0, sizeof s);
    s.fJpegQuality = quality;
    s.iDefaultDPI = 72;
    return s;
}

// The whole picture, unturned.
inline LMVCropSettings noCrop() {
    LMVCropSettings c;
    std::memset(&c, 0, sizeof c);
    c.crop_center_x = c.crop_center_y = 0.5f;
    c.crop_w = c.crop_h = 1.0f;
    return c;
}

}  // namespace savetest

// A test that needs a program fails, with the reason, when it is not installed.
#define REQUIRE_TOOL(tool)                                                      \
    do {                                                                        \
        if (!savetest::haveTool(tool))                                          \
            FAIL() << tool << " is not installed (tools/setup.sh installs it)"; \
    } while (0)

#endif
