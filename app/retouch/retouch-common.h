// Services shared by the retouch stages: stage timer, 8-bit blurs and median, alpha blend,
// clamping, and conversions between interleaved RGB and planar YUV.
#ifndef KESTRUM_RETOUCH_COMMON_H
#define KESTRUM_RETOUCH_COMMON_H

#include <stdint.h>

#include <opencv2/core.hpp>
#include <string>

struct DEBUGRETOUCHParam;

namespace retouch {

// Bytes per pixel of a buffer: 3 or 4 channels of 1 or 2 bytes.
inline int bytesPerPixel(int is16bit, int hasAlpha) {
    return (hasAlpha ? 4 : 3) * (is16bit ? 2 : 1);
}

// Whether a buffer description is usable: pixels given, positive size, and rows of at least
// width pixels that fit the stride.
bool bufferFits(const void* data, int width, int height, int stride, int is16bit, int hasAlpha);

// The system clock in milliseconds.
int64_t clocktick();

// Named stage timer: collects one line per tick and prints them when destroyed, unless
// quiet. Every timer of the engine is quiet.
class Profiler {
public:
    Profiler(const char* name, bool quiet);
    ~Profiler();
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;
    void clockTick(const char* label);
    const std::string& log() const { return log_; }

private:
    int64_t start_;
    int64_t lastTick_;
    std::string log_;
    std::string name_;
    bool quiet_;
};

// Blur of a one-channel 8-bit matrix into dst (may be src): radius 0 or 1 is a Gaussian of
// sigma 1, larger radii a stack blur of radius trunc((radius | 1) x 2.2); negative does
// nothing.
void gaussianBlur8(const cv::Mat& src, cv::Mat& dst, int radius);

// Median filter of an 8-bit matrix; sizes of 6 and more run on a copy reduced to a half, a
// quarter or an eighth.
void medianBlur8(const cv::Mat& src, cv::Mat& dst, int size);

// out = foreground x alpha/255 + background x (1 - alpha/255), per channel.
void alphaBlend(const cv::Mat& foreground, const cv::Mat& background, const cv::Mat& alpha,
                cv::Mat& out);

inline int clip(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
inline int clip16(int v) {
    return v < 0 ? 0 : (v > 65535 ? 65535 : v);
}

// Interleaved buffer to three planes Y, U, V of width x height bytes each (U and V offset by
// 128; both 0 with lumaOnly). yuv holds 3 x width x height bytes.
void RGB_To_YUVplanar8(const uint8_t* src, int width, int height, int stride, int is16bit,
                       int isBGR, int hasAlpha, uint8_t* yuv, bool lumaOnly);

// Planar YUV back into the colour channels of an interleaved buffer, optionally blended with
// the old pixels through blendMask (255 keeps the old pixel) and keeping the old hue.
void YUVplanar8_To_RGB(uint8_t* dst, int width, int height, int stride, int is16bit, int isBGR,
                       int hasAlpha, const uint8_t* yuv, const uint8_t* blendMask,
                       int blendMaskStride, bool onlyBrighten, int mixMode, int mixLevel);

// Channel mixing rule of the YUV write-back.
int mixFractAndYUV(int fract, int yuv, int mixMode, int mixLevel, bool enabled);

// Debug dumps of raw pixels, each into a new file of the engine's private folder under the
// user's cache folder ($XDG_CACHE_HOME or ~/.cache); a name that exists (file or link) or a
// folder that is not this user's alone is skipped.
void dumpRaw(const char* name, const uint8_t* data, int width, int height, int stride);
void dumpMat(const char* name, const cv::Mat& matrix);

}  // namespace retouch

// Timing comparison of blur methods on an 8-bit image (3 channels, 4 with alpha), blurred in
// place; the line goes to the debug block's text. Not called by the engine.
void doBlur(uint8_t* image, int width, int height, int stride, int is16bit, int isBGR, int hasAlpha,
            int method, void* reserved, int radius, DEBUGRETOUCHParam* debug);

#endif
