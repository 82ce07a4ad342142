/*
 * Measures eye landmarks, draws and bounds eye masks, and corrects small image regions through
 * them. In these masks 255 leaves a pixel alone and lower values let more of the correction in, so
 * an empty mask is filled with 255 and removing an area means raising its bytes. prepareEyeFace
 * cuts out one face with its skin mask, at a reduced size if needed; eyeMaskArea then relies on
 * that EyeFaceWork to strip non-skin from a mask and bring it back to region size. lmvApplyRetouch
 * works on a private copy, which it blends into the image at the end.
 */
#include "eye_region.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "eye_stages.h"
#include "face_features.h"
#include "retouch-common.h"
#include "retouch_face.h"
#include "retouch_precalc.h"
#include "retouch_types.h"

float faceHeightFactor(const float* landmarks) {
    return retouch::dist(landmarks, 152, 10);
}

// Example: marked columns 20 to 60 and rows 30 to 39 in a large mask give xMax 60 (last marked
// column) but yEnd 40 (first unmarked row). The margins are 4 and 1, so the result is x 16 to 64
// and y 29 to 41.
bool findMaskBounds(int width, int height, const uint8_t* mask, int* x0, int* x1, int* y0,
                    int* y1) {
    int xMin = width, xMax = 0, yMin = height, yEnd = 0;
    bool endSet = false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = mask + size_t(y) * size_t(width);
        bool marked = false;
        for (int x = 0; x < width; ++x) {
            if (row[x] == 255) continue;
            marked = true;
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
        }
        if (marked && yMin == height) yMin = y;
        // Fixes the bottom at the first unmarked row after the run. Later marked rows still widen
        // xMin and xMax, but no longer move yEnd.
        if (!marked && yMin < height && !endSet) {
            yEnd = y;
            endSet = true;
        }
    }
    // An unmarked mask ends here too, because xMin is still width and xMax still 0.
    if (!(xMin < xMax) || !(yMin < yEnd)) return false;
    const float dx = float(xMax - xMin) * 0.1f;
    const float dy = float(yEnd - yMin) * 0.1f;
    *x0 = std::max(0, int(float(xMin) - dx));
    *x1 = std::min(width, int(dx + float(xMax)));
    *y0 = std::max(0, int(float(yMin) - dy));
    *y1 = std::min(height, int(dy + float(yEnd)));
    return true;
}

// The rectangle is not clipped here, so it must already lie inside both buffers, as the bounds
// from findMaskBounds do.
void excludeFromMask(uint8_t* mask, const uint8_t* skin, int width, int /*height*/, int x0, int x1,
                     int y0, int y1) {
    if (!mask || !skin || y1 <= y0) return;
    for (int y = y0; y < y1; ++y) {
        uint8_t* m = mask + size_t(y) * size_t(width);
        const uint8_t* s = skin + size_t(y) * size_t(width);
        // Full skin (255) leaves the byte as it is and no skin (0) forces it to 255. In between,
        // mask 100 with skin 200 gives 155. The sum is capped as an int, before the cast could
        // wrap it.
        for (int x = x0; x < x1; ++x) m[x] = uint8_t(std::min(255, m[x] + 255 - s[x]));
    }
}

// The factor depends on size alone (1.3 at size 100), so it is the same for both eyes and cancels
// out when addFaceEyeMask compares them.
float calcEyeShape(const float* landmarks, bool left, int size, float /*aspect*/) {
    const float n = float(double(size) * 0.8 / 100.0 + 0.2);
    const float q = n * 0.5f + 1.0f;
    const float factor = float(double(q) - 0.2);
    return left ? retouch::dist(landmarks, 362, 467) * factor
                : retouch::dist(landmarks, 247, 133) * factor;
}

// Takes one sample per pixel column on the straight line between the two corners. Landmarks are x,
// y, z style triples whose first two values are fractions of the image width and height.
float getEyeBrightness(const uint8_t* image, int width, int height, int stride, int is16bit,
                       const float* landmarks, bool left) {
    const int first = left ? 362 : 33, second = left ? 263 : 133;
    const int xA = int(float(width) * landmarks[3 * first]);
    const int xB = int(float(width) * landmarks[3 * second]);
    // Also keeps the slope below from dividing by zero.
    if (xB <= xA) return std::numeric_limits<float>::quiet_NaN();
    const int yA = int(float(height) * landmarks[3 * first + 1]);
    const int yB = int(float(height) * landmarks[3 * second + 1]);
    const float slope = float(yB - yA) / float(xB - xA);
    // The stride is in bytes, while 16-bit data is indexed in two-byte elements.
    const int rowStep = is16bit ? stride / 2 : stride;
    // The channel count is derived from the row length. The division rounds down, so moderate row
    // padding does not disturb it: width 100 with 320 elements per row still gives 3.
    const int perPixel = rowStep / width;
    float sum = 0;
    int samples = 0;
    for (int t = 0; t < xB - xA; ++t) {
        const int x = xA + t;
        const int y = yA + int(slope * float(t));
        if (x < 0 || x >= width || y < 0 || y >= height) continue;  // outside: not read
        const size_t at = size_t(y) * size_t(rowStep) + size_t(x) * size_t(perPixel);
        if (is16bit) {
            const uint16_t* p = reinterpret_cast<const uint16_t*>(image) + at;
            sum += float(p[0]) + float(p[1]) + float(p[2]);
        } else {
            sum += float(image[at]) + float(image[at + 1]) + float(image[at + 2]);
        }
        ++samples;
    }
    if (samples == 0) return std::numeric_limits<float>::quiet_NaN();
    float result = sum / float(3 * samples);
    // Brings 16-bit means to the 8-bit scale, so 32768 becomes 128 and both depths can be compared
    // with the same levels.
    if (is16bit) result *= 1.0f / 256.0f;
    return result;
}

float getMinEyesBrightness(const uint8_t* image, int width, int height, int stride, int is16bit,
                           const float* landmarks) {
    const float left = getEyeBrightness(image, width, height, stride, is16bit, landmarks, true);
    const float right = getEyeBrightness(image, width, height, stride, is16bit, landmarks, false);
    // A comparison with NaN is false, so the right eye's value is returned whenever either eye has
    // no samples.
    return left < right ? left : right;
}

// A mask passed in must already be packed at width x height; it is drawn into without being
// cleared, and *maskWidth is then left alone. A mask allocated here belongs to the caller, to be
// released with std::free.
void addFaceEyeMask(uint8_t** mask, int* maskWidth, int width, int height, const float* landmarks,
                    int size, float strength, int flag) {
    if (!*mask) {
        *mask = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height)));
        if (!*mask) throw std::bad_alloc();
        std::memset(*mask, 255, size_t(width) * size_t(height));
        *maskWidth = width;
    }
    const float aspect = float(double(width) / double(height));
    // The left eye is preferred: with flag at 0 or below, the right one is drawn only if it
    // measures at least twice the left. Left 10 and right 18 still select the left, since 10 > 9.
    const bool left = calcEyeShape(landmarks, true, size, aspect) >
                          0.5 * calcEyeShape(landmarks, false, size, aspect) &&
                      flag <= 0;
    retouch::addFaceFeatureMaskOpenCV(*mask, width, height,
                                      faceHeightFactor(landmarks) * float(height), landmarks, size,
                                      retouch::FEATURE_EYE, strength, left, nullptr);
}

RetouchLibrarySettings lmvRetouchSettings(int strength, int mode) {
    RetouchLibrarySettings out;
    LMV_SetParam(&out.block, -1);
    const int s = std::min(strength, 100);
    // Damping starts above strength 50 and rises linearly: 0.075 at 75 and 0.15 at 100.
    out.chromaDamp = s >= 51 ? float(s - 50) * 0.15f / 50.0f : 0.0f;
    float f = float(s) / 100.0f;
    // Two straight pieces that meet at 0.3 for strength 50, the upper one steeper and reaching 0.7
    // at 100. After the factor 0.8 the gain is 0.24 and 0.56 at those points.
    const float g =
        s < 50 ? f * 30.0f / 50.0f : ((40.0f * float(s) - 2000.0f) / 50.0f + 30.0f) / 100.0f;
    out.gain = float(double(g) * 0.8);
    LMVCOREPARAM& core = out.block.core;
    if (mode == 1) {
        core.bEnabled = 1;
        core.iBlackEnhancement = 12;
        core.iStrength = int(out.gain * 100.0f);
        out.sharpenAmount = int(out.gain * 100.0f);
        out.fineSharpenAmount = int(out.gain * 80.0f);
        return out;
    }
    out.chromaDamp = 0;
    if (f <= 0) return out;
    f = std::min(1.0f, f);
    core.bSelectiveColor = 1;
    SELECTIVECOLOR& a = core.selectiveColor[0];
    a.r = 8;
    a.p = 110;
    a.H = 0;
    // Both branches agree at f = 0.5 (48, 70, -12, 20), so the settings do not jump there. Above
    // it, w fades the midpoint values out while o fades the full-strength ones in: f = 0.75 gives
    // 50, 68, -13 and 30, as the casts cut toward zero.
    if (f <= 0.5f) {
        a.a = 48;
        a.m = 70;
        a.S = int(-24.0f * f);
        a.L = int(40.0f * f);
    } else {
        const float w = (1.0f - f) * 2.0f, o = (f - 0.5f) * 2.0f;
        a.a = int(48.0f * w + 52.0f * o);
        a.m = int(70.0f * w + 66.0f * o);
        a.S = int(-12.0f * w - 15.0f * o);
        a.L = int(20.0f * w + 40.0f * o);
        // The second entry is used only in the upper half, and its S and L grow from 0 with o, so
        // it comes in gradually.
        SELECTIVECOLOR& b = core.selectiveColor[1];
        b.r = 340;
        b.a = 9;
        b.m = 24;
        b.p = 53;
        b.H = 0;
        b.S = int(-5.0f * o);
        b.L = int(5.0f * o);
    }
    return out;
}

// Works on the geometric mean of the sides: 1000 x 1000 gives 35, while anything from 1360 up gets
// 50.
int lmvRetouchSharpenRadius(int width, int height) {
    const float n = std::sqrt(float(width) * float(height));
    if (n < 800.0f) return 25;
    if (n < 1360.0f) return int(n * 0.0357f);
    return 50;
}

void lmvApplyRetouch(uint8_t* region, int width, int height, int stride, int is16bit, int isBGR,
                     int hasAlpha, const uint8_t* mask, int maskStride, int strength, int mode,
                     DEBUGRETOUCHParam* debug, float faceScale) {
    if (is16bit != 0 || strength < 1 || width <= 0 || height <= 0) return;
    RetouchLibrarySettings settings = lmvRetouchSettings(strength, mode);
    const int bpp = hasAlpha ? 4 : 3;
    const size_t used = size_t(width) * size_t(bpp);
    // Only the used bytes of each row: the image may end right after the region's last pixel.
    std::vector<uint8_t> copy(size_t(stride) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(&copy[size_t(y) * size_t(stride)], region + size_t(y) * size_t(stride), used);
    // Refers to the pixels of copy without owning them, so library calls on image change copy and
    // the caller's region stays original until the blend.
    LMVIMAGE image{width, height, stride, hasAlpha == 1 ? LMV_FMT_RGBA8 : LMV_FMT_RGB8,
                   copy.data()};

    int64_t t0 = retouch::clocktick();
    LMVENGINE* engine = LMV_CreateEngine();
    // The core analysis too: the exposure and black enhancement of the block need it.
    LMVPROFILE* profile = LMV_Calc(&image, nullptr, engine, 48 | LMV_FEATURE_CORE, -1, nullptr,
                                   nullptr, nullptr, 1, nullptr);
    // The trial fill runs on a duplicate, so settings.block reaches LMV_Apply without the values
    // filled in here.
    LMVPARAM probe = settings.block;
    if (!profile || LMV_FillAiAutoValues(&probe, profile) != 0) {
        // Too small for the library's analysis (the mouth of a small face): the analysis reads
        // the region with its last row and column repeated to 64 pixels each way, the correction
        // still the region alone.
        LMV_ReleaseProfile(profile);
        const cv::Mat view(height, width, CV_8UC(bpp), copy.data(), size_t(stride));
        cv::Mat padded;
        // A 40 x 20 region gains 24 columns on the right and 44 rows at the bottom. A side of 64
        // or more gets no border.
        cv::copyMakeBorder(view, padded, 0, std::max(0, 64 - height), 0, std::max(0, 64 - width),
                           cv::BORDER_REPLICATE);
        LMVIMAGE analysed{padded.cols, padded.rows, int(padded.step[0]), image.format, padded.data};
        profile = LMV_Calc(&analysed, nullptr, engine, 48 | LMV_FEATURE_CORE, -1, nullptr, nullptr,
                           nullptr, 1, nullptr);
    }
    int64_t t1 = retouch::clocktick();
    LMV_Apply(&image, engine, profile, &settings.block, nullptr, 100, nullptr);
    int64_t t2 = retouch::clocktick();
    if (mode == 1) {
        const size_t plane = size_t(width) * size_t(height);
        std::vector<uint8_t> yuv(3 * plane);
        retouch::RGB_To_YUVplanar8(copy.data(), width, height, stride, 0, isBGR, hasAlpha,
                                   yuv.data(), false);
        std::vector<uint8_t> grey(3 * plane);
        // Puts the luma plane into all three channels so that the library sharpens brightness
        // alone; the chroma planes stay out of it, and one channel is copied back afterwards.
        for (size_t i = 0; i < plane; ++i) grey[3 * i] = grey[3 * i + 1] = grey[3 * i + 2] = yuv[i];
        LMVIMAGE greyImage{width, height, 3 * width, LMV_FMT_RGB8, grey.data()};
        LMV_Sharpen(&greyImage, settings.sharpenAmount, 0,
                    float(lmvRetouchSharpenRadius(width, height)));
        for (size_t i = 0; i < plane; ++i) yuv[i] = grey[3 * i];
        if (settings.chromaDamp > 0) {
            // Chroma is centred on 128, so scaling the distance from 128 mutes colour without
            // shifting it. At strength 100 keep is 0.85 and a byte of 228 becomes 213.
            const float keep = 1.0f - settings.chromaDamp;
            for (size_t i = plane; i < 3 * plane; ++i)
                yuv[i] = uint8_t(int(keep * float(int(yuv[i]) - 128) + 128.0f));
        }
        retouch::YUVplanar8_To_RGB(copy.data(), width, height, stride, 0, isBGR, hasAlpha,
                                   yuv.data(), nullptr, 0, false, 4, 0);
        // Runs on the recombined colour pixels, hence after the conversion back to RGB. Its radius
        // follows faceScale, reaching 9 at 2400.
        LMV_Sharpen(&image, settings.fineSharpenAmount, 0, faceScale * 9.0f / 2400.0f);
    }
    int64_t t3 = retouch::clocktick();
    LMV_ReleaseProfile(profile);
    LMV_DestroyEngine(engine);

    for (int y = 0; y < height; ++y) {
        uint8_t* out = region + size_t(y) * size_t(stride);
        const uint8_t* corrected = &copy[size_t(y) * size_t(stride)];
        const uint8_t* m = mask + size_t(y) * size_t(maskStride);
        for (int x = 0; x < width; ++x) {
            // a is the share of the original: mask 51 gives 0.2, so original 100 and corrected 200
            // blend to 180. Only three channels are written, which leaves alpha as it was.
            const float a = float(double(m[x]) / 255.0);
            for (int c = 0; c < 3; ++c) {
                const size_t i = size_t(x) * size_t(bpp) + size_t(c);
                out[i] = uint8_t(double(a * float(out[i])) + double(1.0f - a) * corrected[i]);
            }
        }
    }
    // The four spans are analysis with engine creation, correction, the eye mode's sharpening, and
    // clean-up with blending.
    if (debug) {
        const int64_t t4 = retouch::clocktick();
        debug->durations[0] = t1 - t0;
        debug->durations[1] = t2 - t1;
        debug->durations[2] = t3 - t2;
        debug->durations[3] = t4 - t3;
    }
}

// At equal size the result shares the profile's memory, so the profile must outlive it and the
// result must not be written to. An empty result makes prepareEyeFace return false.
cv::Mat eyeStageSkinMask(const RetouchPrecalc* profile, int width, int height) {
    const int w = profile->skinMaskWidth(), h = profile->skinMaskHeight();
    if (!profile->skinMask() || w <= 0 || h <= 0) return cv::Mat();
    cv::Mat skin(h, w, CV_8UC1, const_cast<uint8_t*>(profile->skinMask()), size_t(w));
    if (w == width && h == height) return skin;
    cv::Mat resized;
    cv::resize(skin, resized, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    return resized;
}

bool prepareEyeFace(cv::Mat& image, const cv::Mat& skin, const RetouchPrecalc* profile, int face,
                    int maxSize, RetouchThreadParam* thread, EyeFaceWork* work) {
    const int width = image.cols, height = image.rows;
    work->region = thread ? thread->roi : retouch::scaledFaceRegion(profile, face, width, height);
    const cv::Rect& r = work->region;
    if (r.width <= 0 || r.height <= 0 || skin.empty()) return false;
    // Without a thread this is a view, so writing to work->face changes the caller's image.
    work->face = thread ? thread->faceImage : image(r);
    if (work->face.rows != r.height || work->face.cols != r.width) return false;
    const cv::Mat faceSkin = skin(r);
    // Holds the left, top, right and bottom margins: a 300 x 400 region at (100, 50) in a 1000 x
    // 800 image gives 100, 50, 600 and 350.
    work->crop =
        retouch::CropScaleData{r.x, r.y, width - (r.x + r.width), height - (r.y + r.height), 1.0f};
    work->reduced = maxSize > 0 && maxSize < r.width && maxSize < r.height;
    if (work->reduced) {
        // The scale comes from the width alone, to keep proportions. With maxSize 400, an 800 x
        // 1000 region becomes 400 x 500, so the height can stay above maxSize.
        work->scale = float(double(maxSize) / double(r.width));
        cv::resize(work->face, work->work, cv::Size(), work->scale, work->scale, cv::INTER_NEAREST);
        cv::resize(faceSkin, work->workSkin, cv::Size(), work->scale, work->scale,
                   cv::INTER_NEAREST);
        work->crop.scale = work->scale;
    } else {
        work->scale = 1.0f;
        work->work = work->face.clone();
        // The clone also packs the rows, since faceSkin still has the row length of the whole
        // image. eyeMaskArea needs this: it passes workSkin.data on with the mask's width as row
        // length.
        work->workSkin = faceSkin.clone();
    }
    return true;
}

bool eyeMaskArea(const EyeFaceWork& work, cv::Mat& mask, int* x0, int* x1, int* y0, int* y1) {
    if (!findMaskBounds(mask.cols, mask.rows, mask.data, x0, x1, y0, y1)) return false;
    // Has to come before the enlargement, while mask and workSkin still have the same size.
    excludeFromMask(mask.data, work.workSkin.data, mask.cols, mask.rows, *x0, *x1, *y0, *y1);
    if (work.reduced) {
        cv::Mat full;
        cv::resize(mask, full, work.region.size(), 0, 0, cv::INTER_LINEAR);
        // The mask now refers to a new buffer, so a data pointer taken before the call no longer
        // points at the result.
        mask = full;
        // Dividing by the scale maps bounds back to region pixels: at 0.5, 30 to 80 becomes 60 to
        // 160.
        const float s = work.scale;
        *x0 = std::min(int(float(*x0) / s), mask.cols);
        *x1 = std::min(int(float(*x1) / s), mask.cols);
        *y0 = std::min(int(float(*y0) / s), mask.rows);
        *y1 = std::min(int(float(*y1) / s), mask.rows);
    }
    return *x1 > *x0 && *y1 > *y0;
}

// shown needs the size of image and must be filled beforehand, with 255 wherever the picture
// should stay unchanged, because the loop multiplies the whole image by it: a byte of 200 under
// mask 51 becomes 40.
void showEyeMask(cv::Mat& image, cv::Mat& shown, const cv::Mat& mask, const cv::Rect& region) {
    cv::Mat resized;
    cv::resize(mask, resized, region.size(), 0, 0, cv::INTER_LINEAR);
    resized.copyTo(shown(region & cv::Rect(0, 0, shown.cols, shown.rows)));
    const int channels = image.channels();
    for (int y = 0; y < image.rows; ++y) {
        uint8_t* p = image.ptr<uint8_t>(y);
        const uint8_t* m = shown.ptr<uint8_t>(y);
        for (int x = 0; x < image.cols; ++x)
            for (int c = 0; c < 3; ++c)
                p[x * channels + c] = uint8_t(p[x * channels + c] * m[x] / 255);
    }
}
