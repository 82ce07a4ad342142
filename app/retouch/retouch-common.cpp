/*
 * Converts interleaved pixels to planar YUV and back, blurs, filters and blends matrices, and
 * keeps stage timings and raw debug dumps. The two YUV conversions share one plane layout (Y, then
 * U, then V, each width x height bytes) and one description of the sample order, so the same loops
 * serve 8 and 16 bits, red or blue first, with or without alpha. RGB_To_YUVplanar8 reads only the
 * high byte of a sample; YUVplanar8_To_RGB calculates at 16-bit scale and can mix in the pixels
 * still in the buffer, so that buffer must hold the old picture when it is called.
 */
#include "retouch-common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "retouch_types.h"
#include "stackblur.h"

namespace retouch {

bool bufferFits(const void* data, int width, int height, int stride, int is16bit, int hasAlpha) {
    if (!data || width <= 0 || height <= 0 || stride <= 0) return false;
    // The product is taken in 64 bits so that a huge width cannot wrap round and pass. 100 pixels
    // of 16 bits with alpha need a stride of at least 800.
    return int64_t(stride) >= int64_t(width) * bytesPerPixel(is16bit, hasAlpha);
}

int64_t clocktick() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1000;
}

// lastTick_ copies start_, which works because start_ is declared first in the class. A null name
// becomes an empty string, since std::string cannot be built from null.
Profiler::Profiler(const char* name, bool quiet)
    : start_(clocktick()), lastTick_(start_), name_(name ? name : ""), quiet_(quiet) {}

// Logs the time since the previous tick, not since the start; the first tick measures from
// construction.
void Profiler::clockTick(const char* label) {
    const int64_t now = clocktick();
    char line[512];
    std::snprintf(line, sizeof line, "%s: %s: %d\n", name_.c_str(), label ? label : "",
                  int(now - lastTick_));
    log_ += line;
    // Takes the reading made on entry, so the time spent on formatting counts towards the next
    // interval and none is lost.
    lastTick_ = now;
}

Profiler::~Profiler() {
    // A quiet timer still collects its ticks, which log() returns while the object lives; only the
    // total and the printing are left out.
    if (quiet_) return;
    char line[512];
    std::snprintf(line, sizeof line, "%s: TOTAL: %d\n", name_.c_str(), int(clocktick() - start_));
    log_ += line;
    std::fputs(log_.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void gaussianBlur8(const cv::Mat& src, cv::Mat& dst, int radius) {
    if (radius == 0 || radius == 1) {
        cv::GaussianBlur(src, dst, cv::Size(0, 0), 1.0, 0.0, cv::BORDER_REFLECT_101);
        return;
    }
    // Returns before the type check, leaving dst as it is, even unallocated.
    if (radius < 0) return;
    CV_Assert(src.type() == CV_8UC1);
    // Makes the radius odd before scaling: 6 becomes 7, and 7 x 2.2 = 15.4 gives a stack radius of
    // 15.
    const int r = radius | 1;
    // The copy is left out only when dst already is src. A dst of the right size and type, such as
    // a view into a larger matrix, is written where it stands.
    if (dst.data != src.data || dst.size() != src.size()) src.copyTo(dst);
    // Blurring the copy in place equals blurring src into dst, whatever dst's row pitch.
    stack_blur8_vec(dst.data, dst.data, dst.cols, dst.rows, int(dst.step[0]), int(float(r) * 2.2f));
}

void medianBlur8(const cv::Mat& src, cv::Mat& dst, int size) {
    // Small sizes go to OpenCV unchanged, so they must be odd: cv::medianBlur rejects an even
    // aperture.
    if (size < 6) {
        cv::medianBlur(src, dst, size);
        return;
    }
    // Sizes 6 to 17 work at a half, 18 to 35 at a quarter, larger ones at an eighth, which keeps
    // the aperture small while the filter covers a wide area.
    const double s = size < 18 ? 0.5 : (size < 36 ? 0.25 : 0.125);
    cv::Mat small;
    if (cvRound(src.cols * s) >= 1 && cvRound(src.rows * s) >= 1)
        cv::resize(src, small, cv::Size(), s, s, cv::INTER_LINEAR);
    else  // too small to reduce by s: keep at least one pixel each way
        cv::resize(src, small,
                   cv::Size(std::max(1, cvRound(src.cols * s)), std::max(1, cvRound(src.rows * s))),
                   0, 0, cv::INTER_LINEAR);
    // Clearing the lowest bit and adding 3 makes the aperture odd and at least 3, as the median
    // needs. Size 20 at a quarter gives 5, halved to 2, so the aperture is 5; size 6 gives 3.
    const int aperture = ((int(size * s) >> 1) & ~1) + 3;
    cv::medianBlur(small, small, aperture);
    // The result is scaled up from the reduced copy, so fine detail is lost even where the median
    // changed nothing. src is no longer read here except for its size, so dst may be src.
    cv::resize(small, dst, src.size(), 0, 0, cv::INTER_LINEAR);
}

void alphaBlend(const cv::Mat& foreground, const cv::Mat& background, const cv::Mat& alpha,
                cv::Mat& out) {
    // alpha is not part of this check, but it must have the same size and channel count, because
    // the products below go element by element.
    CV_Assert(foreground.size() == background.size() && foreground.type() == background.type());
    cv::Mat a, fg, bg, inv;
    alpha.convertTo(a, CV_32F, 1.0 / 255);
    foreground.convertTo(fg, CV_32F);
    background.convertTo(bg, CV_32F);
    cv::subtract(cv::Scalar(1, 1, 1, 0), a, inv);
    // With alpha 51 the foreground's share is 0.2, so 200 over 100 gives 40 + 80 = 120.
    cv::Mat sum = fg.mul(a) + bg.mul(inv);
    sum.convertTo(out, foreground.type());
}

namespace {

// Where the colour samples of one pixel lie. Green is sample 1 in both orders, so it needs no
// field.
struct PixelLayout {
    int bpp;
    int sampleBytes;
    int hi;            // offset of the high (or only) byte of a sample
    int first, third;  // sample index of red and blue
};

// For 16-bit blue-first pixels with alpha: 8 bytes per pixel, 2 per sample, and red's high byte at
// 2 x 2 + 1 = 5.
PixelLayout layoutOf(int is16bit, int isBGR, int hasAlpha) {
    PixelLayout l;
    l.bpp = bytesPerPixel(is16bit, hasAlpha);
    l.sampleBytes = is16bit ? 2 : 1;
    l.hi = is16bit ? 1 : 0;
    l.first = isBGR ? 2 : 0;
    l.third = isBGR ? 0 : 2;
    return l;
}

inline uint8_t clampByte(int v) {
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

void RGB_To_YUVplanar8(const uint8_t* src, int width, int height, int stride, int is16bit,
                       int isBGR, int hasAlpha, uint8_t* yuv, bool lumaOnly) {
    const PixelLayout l = layoutOf(is16bit, isBGR, hasAlpha);
    const size_t plane = size_t(width) * size_t(height);
    uint8_t* Y = yuv;
    uint8_t* U = yuv + plane;
    uint8_t* V = yuv + 2 * plane;
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = src + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x, p += l.bpp) {
            const float R = p[l.first * l.sampleBytes + l.hi];
            const float G = p[l.sampleBytes + l.hi];
            const float B = p[l.third * l.sampleBytes + l.hi];
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            // The sum is truncated, not rounded: R 200, G 100, B 50 gives 124.2, stored as 124.
            Y[i] = clampByte(int((0.587f * G + 0.299f * R) + 0.114f * B));
            // The zeros are filler, not neutral colour, which is 128. Planes made this way must
            // not go to YUVplanar8_To_RGB, which would read them as a strong colour cast.
            if (lumaOnly) {
                U[i] = 0;
                V[i] = 0;
            } else {
                U[i] = clampByte(int(((-0.14713f * R + -0.28886f * G) + 0.436f * B) + 128.0f));
                const float vf = 0.615f * R + -0.51499f * G;
                // The clamp matters here: pure red gives about 156.8 + 128 = 284 and is stored as
                // 255, so strong reds do not survive the round trip exactly.
                V[i] = clampByte(int((double(vf) + (-0.10001 * B)) + 128));
            }
        }
    }
}

// Chooses between fract, the value that keeps the old channel ratio, and yuv, the plainly blended
// one. Mode 2 takes fract, mode 0 switches to it from level 4, and mode 1 moves over in steps from
// level 4 to 7: at level 5, 200 and 100 give 150. Other modes return yuv.
int mixFractAndYUV(int fract, int yuv, int mixMode, int mixLevel, bool enabled) {
    if (!enabled) return yuv;
    switch (mixMode) {
        case 2:
            return fract;
        case 1:
            if (mixLevel <= 3) return yuv;
            if (mixLevel == 4) return int(0.65 * yuv + 0.35 * fract);
            if (mixLevel == 5) return int(0.5 * yuv + 0.5 * fract);
            if (mixLevel == 6) return int(0.2 * yuv + 0.8 * fract);
            return fract;
        case 0:
            return mixLevel >= 4 ? fract : yuv;
        default:
            return yuv;
    }
}

void YUVplanar8_To_RGB(uint8_t* dst, int width, int height, int stride, int is16bit, int isBGR,
                       int hasAlpha, const uint8_t* yuv, const uint8_t* blendMask,
                       int blendMaskStride, bool onlyBrighten, int mixMode, int mixLevel) {
    const PixelLayout l = layoutOf(is16bit, isBGR, hasAlpha);
    const size_t plane = size_t(width) * size_t(height);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = dst + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x, p += l.bpp) {
            int old[3];
            for (int c = 0; c < 3; ++c) {
                uint8_t* s = p + c * l.sampleBytes;
                // 8-bit samples are raised to 16-bit scale, so everything up to the write-back
                // uses one range for both depths.
                old[c] = is16bit ? int(s[0] | (s[1] << 8)) : int(s[0]) * 256;
            }
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            const float Yv = 256.0f * yuv[i];
            const float u = float(int(yuv[plane + i]) - 128);
            const float v = float(int(yuv[2 * plane + i]) - 128);
            // The factors are the usual YUV ones times 256 (1.13983 x 256 = 291.79648), matching
            // the scaled Y. Results may fall below 0 or above 65535 and are clipped only when
            // stored.
            const int R = int(Yv + v * 291.79648f);
            const int G = int((Yv + u * -101.0304f) + v * -148.6336f);
            const int B = int(Yv + u * 520.22015f);
            // From here on the values are in the buffer's own sample order, so that first pairs
            // with old[0] whether that is red or blue.
            int first = isBGR ? B : R;
            int second = G;
            int third = isBGR ? R : B;
            // The ratios below divide by old[0]. A dark first sample would make them coarse, and
            // zero would make them meaningless, so such pixels get the plain blend.
            const bool dark = is16bit ? old[0] < 4096 : (old[0] >> 8) <= 16;
            const bool ratio = mixMode < 3 && !dark;
            // Without a mask the converted colour replaces the old one outright; onlyBrighten,
            // mixMode and mixLevel then have no effect.
            if (blendMask) {
                float t = blendMask[size_t(y) * size_t(blendMaskStride) + size_t(x)] / 255.0f;
                // Brightness is compared as the sum of the three samples; where the new sum is
                // lower, t = 1 selects the old pixel.
                if (onlyBrighten && old[0] + old[1] + old[2] > first + second + third) t = 1.0f;
                first = int((1.0 - t) * first + double(t * float(old[0])));
                const int blended2 = int((1.0 - t) * second + double(t * float(old[1])));
                const int blended3 = int((1.0 - t) * third + double(t * float(old[2])));
                if (ratio) {
                    // The other two channels follow the first in their old proportion. For old
                    // 200, 100, 50 and a new first value of 220, the ratios 0.5 and 0.25 give 110
                    // and 55.
                    const float q2 = float(double(old[1]) / double(old[0]));
                    const float q3 = float(double(old[2]) / double(old[0]));
                    // At full weight the old sample is taken directly, as multiplying the ratio
                    // back could lose a unit to truncation.
                    const int fract2 = t > 0.999f ? old[1] : int(q2 * float(first));
                    const int fract3 = t > 0.999f ? old[2] : int(q3 * float(first));
                    second = mixFractAndYUV(fract2, blended2, mixMode, mixLevel, true);
                    third = mixFractAndYUV(fract3, blended3, mixMode, mixLevel, true);
                } else {
                    second = blended2;
                    third = blended3;
                }
            }
            const int values[3] = {first, second, third};
            for (int c = 0; c < 3; ++c) {
                uint8_t* s = p + c * l.sampleBytes;
                if (is16bit) {
                    const int v16 = clip16(values[c]);
                    s[0] = uint8_t(v16 & 0xff);
                    s[1] = uint8_t(v16 >> 8);
                } else {
                    // The shift comes before the clip, so a negative value stays negative and ends
                    // as 0. The loop covers three samples, which leaves alpha untouched.
                    s[0] = uint8_t(clip(values[c] >> 8));
                }
            }
        }
    }
}

namespace {

// The private dump folder under the user's cache folder, made when missing; empty when it
// cannot be had or is not a folder of this user's alone.
std::string dumpFolder() {
    std::string base;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // Only an absolute path counts; a relative one falls through to HOME.
    if (cache && cache[0] == '/') {
        base = cache;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return std::string();
        base = std::string(home) + "/.cache";
        ::mkdir(base.c_str(), 0700);
    }
    const std::string dir = base + "/" + KESTRUM_RETOUCH_DUMP_FOLDER;
    // Makes the last level only, so the cache folder itself must exist. An entry already there is
    // accepted for now and examined below.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    struct stat st;
    // lstat does not follow a link, so a link to a folder fails the directory test. Any right for
    // group or others also refuses the folder.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return std::string();
    return dir;
}

void writeDump(const char* name, const uint8_t* data, size_t bytes, int width, int height,
               int perPixel) {
    if (!name || !data || !name[0]) return;
    const std::string base(name);
    if (base.find('/') != std::string::npos || base[0] == '.') return;  // stays in the folder
    const std::string dir = dumpFolder();
    if (dir.empty()) return;
    char file[1024];
    // The dimensions are part of the name: "mask" at 640 x 480 with 3 bytes becomes
    // mask-640-480-3.raw. A second dump with the same label and dimensions is therefore skipped.
    std::snprintf(file, sizeof file, "%s/%s-%d-%d-%d.raw", dir.c_str(), name, width, height,
                  perPixel);
    // A new file of this user's only: an existing file or link of that name is left alone.
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    size_t done = 0;
    // write may take fewer bytes than offered or be interrupted by a signal, so it is repeated
    // from where it stopped; another error ends the loop short.
    while (done < bytes) {
        const ssize_t n = ::write(fd, data + done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    if (done != bytes) ::unlink(file);  // never a half-written dump
}

}  // namespace

// Writes whole rows with their padding, so data must hold height x stride bytes, the last row's
// padding included.
void dumpRaw(const char* name, const uint8_t* data, int width, int height, int stride) {
    if (width <= 0 || height <= 0 || stride <= 0) return;
    writeDump(name, data, size_t(height) * size_t(stride), width, height, stride / width);
}

void dumpMat(const char* name, const cv::Mat& matrix) {
    if (matrix.empty()) return;
    cv::Mat m8;
    // The conversion gives a new matrix without row gaps even when matrix is a view, so its bytes
    // can be written in one run. Values are rounded and saturated, not rescaled: a float mask of 0
    // to 1 keeps only 0 and 1.
    matrix.convertTo(m8, CV_MAKETYPE(CV_8U, matrix.channels()));
    writeDump(name, m8.data, size_t(m8.rows) * m8.step[0], m8.cols, m8.rows,
              int(m8.step[0] / size_t(m8.cols)));
}

}  // namespace retouch

void doBlur(uint8_t* image, int width, int height, int stride, int is16bit, int /*isBGR*/,
            int hasAlpha, int method, void* /*reserved*/, int radius, DEBUGRETOUCHParam* debug) {
    if (!debug || is16bit || !retouch::bufferFits(image, width, height, stride, 0, hasAlpha))
        return;
    const int r = radius | 1;
    const int s = debug->strength;
    // Strength 50 is the neutral point. Radius 10 becomes r = 11, giving a box of int(19.8) = 19
    // and a stack radius of int(24.2) = 24; strength 0 halves both factors. The box size is forced
    // odd so that it has a centre pixel.
    const int k = int(r * ((s - 50) * 0.9 / 50 + 1.8)) | 1;
    const int R = int(r * ((s - 50) * 1.1 / 50 + 2.2));
    // A header over the caller's pixels: the filters below write straight into the buffer.
    cv::Mat img(height, width, hasAlpha ? CV_8UC4 : CV_8UC3, image, size_t(stride));
    const int64_t t0 = retouch::clocktick();
    char line[256] = {0};
    switch (method) {
        case 0:
            cv::GaussianBlur(img, img, cv::Size(0, 0), r);
            std::snprintf(line, sizeof line, "Gaussian blur %d \t\t%d ms\n", r,
                          int(retouch::clocktick() - t0));
            break;
        case 2:
            std::snprintf(line, sizeof line, "stack blur %d \t\t%d ms\n", R,
                          int(retouch::clocktick() - t0));
            break;
        case 3:
            // The call passes no stride, so only packed 3-channel rows can be handed over.
            if (!hasAlpha && size_t(stride) == size_t(width) * 3)
                stack_blur_vec(image, image, width, height, R);
            std::snprintf(line, sizeof line, "stack blur VEC %d \t\t%d ms\n", R,
                          int(retouch::clocktick() - t0));
            break;
        case 4:
            cv::blur(img, img, cv::Size(k, k));
            std::snprintf(line, sizeof line, "cv::Blur  %d \t\t%d ms\n", R,
                          int(retouch::clocktick() - t0));
            break;
        case 5:
            cv::boxFilter(img, img, -1, cv::Size(k, k));
            std::snprintf(line, sizeof line, "cv::boxFilter  %d \t\t%d ms\n", k,
                          int(retouch::clocktick() - t0));
            break;
        case 6:
            // Three box passes in a row come close to a Gaussian.
            for (int i = 0; i < 3; ++i) cv::boxFilter(img, img, -1, cv::Size(k, k));
            std::snprintf(line, sizeof line, "cv::boxFilter_x3  %d \t%d ms\n", k,
                          int(retouch::clocktick() - t0));
            break;
        default:
            // An unknown method leaves both the pixels and the debug text as they were.
            return;
    }
    std::snprintf(debug->debugText, sizeof debug->debugText, "%s", line);
}
