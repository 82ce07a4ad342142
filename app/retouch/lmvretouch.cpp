/*
 * Runs the enabled retouch stages over a caller's image, behind a C interface that turns
 * exceptions from the work into a null, a status or a printed line. lmvretouch_precalc fills a
 * profile, and lmvretouch_apply changes nothing until that profile reports itself filled. Apply
 * brings 16-bit, BGR or alpha input into tight 8-bit RGB, then takes it through the stages
 * directly or with one thread per face; both routes end in runRetouchStages. Converted input is
 * written back by comparison with a snapshot taken before the stages, so pixels they left alone
 * keep their original bytes.
 */
#include "lmvretouch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "retouch-common.h"
#include "retouch_face.h"
#include "retouch_pipeline.h"
#include "retouch_precalc.h"
#include "retouch_stages.h"

// lmvretouch_apply copies this many bytes from an untyped pointer, so a change of size would break
// callers that still pass 132 bytes.
static_assert(sizeof(LMVRetouchParams) == 33 * sizeof(int32_t), "the block is 33 words");

namespace {

// A stage needs both its switch and a positive strength; zero or negative strength counts as off.
bool runs(int32_t on, int32_t strength) {
    return on != 0 && strength > 0;
}

// Runs one stage; a stage that throws gives up, and the stages after it still run.
template <typename Stage>
void guarded(const char* name, bool quiet, Stage stage) {
    // Nothing is rolled back: whatever a stage wrote before throwing stays in the image. The
    // failure is printed even when quiet is set.
    try {
        retouch::Profiler profiler(name, quiet);
        stage();
    } catch (const std::exception& e) {
        std::printf("%s: FAILED %s\n", name, e.what());
    } catch (...) {
        std::printf("%s: FAILED\n", name);
    }
}

}  // namespace

// Expects 8-bit RGB without alpha. Every face with a non-empty region gets its own record, and the
// results are merged on the calling thread after all workers have ended.
void runRetouchFacesOnThreads(const RetouchStageTable& stages, RetouchPrecalc* profile,
                              uint8_t* rgb, int width, int height, int stride,
                              const LMVRetouchParams& params) {
    cv::Mat whole(height, width, CV_8UC3, rgb, size_t(stride));
    std::vector<RetouchThreadParam> records;
    for (int i = 0; i < profile->getFaceCount(); ++i) {
        const cv::Rect roi = retouch::scaledFaceRegion(profile, i, width, height);
        if (roi.empty()) continue;
        RetouchThreadParam record;
        record.faceIndex = i;
        record.roi = roi;
        record.faceImage = whole(roi).clone();
        // The second clone stays as the reference that tells, at the merge, which channels were
        // changed.
        record.faceOriginal = whole(roi).clone();
        records.push_back(std::move(record));
    }
    auto work = [&stages, profile, rgb, width, height, stride, params](RetouchThreadParam* record) {
        // An exception that left a thread's function would end the whole process, so it is dropped
        // here and the other faces carry on.
        try {
            runRetouchStages(stages, profile, rgb, width, height, stride, 0, 0, 0, params, true,
                             record);
        } catch (...) {
        }
    };
    // Threads start only after the record list is complete, because they hold pointers into it and
    // a growing vector would move its elements.
    std::vector<std::thread> threads;
    for (size_t i = 0; i < records.size(); ++i) {
        try {
            threads.emplace_back(work, &records[i]);
        } catch (const std::system_error&) {
            work(&records[i]);  // no thread to be had: retouch this face here
        }
    }
    // Must come before the merge: the workers use the records, the stage table and the image by
    // pointer or reference.
    for (std::thread& t : threads) t.join();
    // Copy back the channels each face changed; later faces win where regions overlap.
    for (RetouchThreadParam& record : records) {
        for (int y = 0; y < record.roi.height; ++y) {
            const uint8_t* img = record.faceImage.ptr<uint8_t>(y);
            const uint8_t* orig = record.faceOriginal.ptr<uint8_t>(y);
            uint8_t* dst = whole.ptr<uint8_t>(record.roi.y + y) + size_t(record.roi.x) * 3;
            // Comparing channel by channel lets overlapping faces keep each other's edits. If a
            // value of 100 becomes 120 in the first face and stays 100 in the second, the result
            // is 120; if the second makes it 90, the result is 90.
            for (int c = 0; c < record.roi.width * 3; ++c)
                if (img[c] != orig[c]) dst[c] = img[c];
        }
    }
}

const RetouchStageTable& retouchStages() {
    // The entries are matched to the table's members by position, so their order must follow the
    // struct's declaration. The table is built once, on first use, which the language makes
    // thread-safe.
    static const RetouchStageTable table = {doBlemish,       doShineRemoval,   doEyeCircles,
                                            doSkinSmoothing, doDepthAndVolume, doTeethWhitening,
                                            doEyeEnhance,    doEyeEnlarge};
    return table;
}

void apply_internal(RetouchPrecalc* profile, uint8_t* rgb, int width, int height, int stride,
                    int is16bit, int isBGR, int hasAlpha, LMVRetouchParams params, bool quiet,
                    RetouchThreadParam* thread) {
    runRetouchStages(retouchStages(), profile, rgb, width, height, stride, is16bit, isBGR, hasAlpha,
                     params, quiet, thread);
}

// The stages are handed the same buffer and thread record one after another, so the order of these
// blocks is part of the result. Each is guarded on its own, and the function reports no failure to
// its caller.
void runRetouchStages(const RetouchStageTable& s, RetouchPrecalc* profile, uint8_t* rgb, int width,
                      int height, int stride, int is16bit, int isBGR, int hasAlpha,
                      const LMVRetouchParams& p, bool quiet, RetouchThreadParam* thread) {
    // Work done for a face thread is quiet whatever the caller asked for.
    quiet = quiet || thread != nullptr;
    if (runs(p.bBlemishOn, p.iBlemish))
        guarded("doBlemish", quiet, [&] {
            s.blemish(rgb, width, height, stride, is16bit, isBGR, hasAlpha, profile, false,
                      p.iBlemish, nullptr, thread);
        });
    if (runs(p.bDeflashOn, p.iDeflash))
        guarded("doShineRemoval", quiet, [&] {
            s.shineRemoval(rgb, width, height, stride, is16bit, isBGR, hasAlpha, profile,
                           p.iDeflash, 2000, nullptr, thread);
        });
    if (runs(p.bEyeCirclesOn, p.iEyeCircles))
        guarded("doEyeCircles", quiet, [&] {
            s.eyeCircles(rgb, width, height, stride, is16bit, isBGR, hasAlpha, profile, false,
                         p.iEyeCircles, nullptr, thread);
        });
    if (runs(p.bSmoothOn, p.iSmooth))
        guarded("doSkinSmoothing", quiet, [&] {
            s.skinSmoothing(rgb, width, height, stride, is16bit, isBGR, hasAlpha, profile, false,
                            p.iSmooth, nullptr, thread);
        });
    if (runs(p.bDepthVolumeOn, p.iDepthVolume))
        guarded("doDepthAndVolume", quiet, [&] {
            s.depthAndVolume(rgb, width, height, stride, is16bit, isBGR, hasAlpha, profile,
                             p.iDepthVolume, 60, nullptr, thread);
        });
    if (runs(p.bTeethOn, p.iTeeth))
        guarded("doTeethWhitening", quiet, [&] {
            s.teethWhitening(rgb, width, height, stride, is16bit, isBGR, hasAlpha, profile,
                             p.iTeeth, nullptr, 0, false, nullptr, thread);
        });
    if (runs(p.bEyeEnhanceOn, p.iEyeEnhance))
        guarded("doEyeEnhance", quiet, [&] {
            s.eyeEnhance(rgb, width, height, stride, is16bit, isBGR, hasAlpha, profile, 60, false,
                         p.iEyeEnhance, nullptr, thread);
        });
    if (runs(p.bEyeEnlargeOn, p.iEyeEnlarge))
        guarded("doEyeEnlarge", quiet, [&] {
            s.eyeEnlarge(rgb, width, height, stride, is16bit, isBGR, hasAlpha, profile,
                         p.iEyeEnlarge, nullptr, thread);
        });
}

// Returns a tightly packed copy made with malloc, which the caller must release with free, or null
// when memory runs out. Alpha is not carried over.
uint8_t* allocRGB24(const uint8_t* buffer, int width, int height, int stride, int is16bit,
                    int isBGR, int hasAlpha) {
    const size_t row = size_t(width) * 3;
    uint8_t* rgb = static_cast<uint8_t*>(std::malloc(row * size_t(height)));
    if (!rgb) return nullptr;
    const int bpp = retouch::bytesPerPixel(is16bit, hasAlpha);
    const int sample = is16bit ? 2 : 1;
    // 16-bit samples are little-endian, so the high byte comes second. The value 0xC822 is stored
    // as 22 C8 and read as 0xC8, or 200; the low byte is dropped.
    const int hi = is16bit ? 1 : 0;
    const int r = isBGR ? 2 : 0, b = isBGR ? 0 : 2;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = buffer + size_t(y) * size_t(stride);
        uint8_t* d = rgb + size_t(y) * row;
        for (int x = 0; x < width; ++x, s += bpp, d += 3) {
            // For 16-bit BGR input, red is sample 2, so its high byte is at offset 2 x 2 + 1 = 5.
            d[0] = s[r * sample + hi];
            d[1] = s[sample + hi];
            d[2] = s[b * sample + hi];
        }
    }
    return rgb;
}

// Reverses allocRGB24 for changed pixels. Both rgb and snapshot must be tightly packed and of the
// buffer's width and height; alpha is never written.
void embedToOriginal(uint8_t* buffer, int width, int height, int stride, int is16bit, int isBGR,
                     int hasAlpha, const uint8_t* rgb, const uint8_t* snapshot) {
    const size_t row = size_t(width) * 3;
    const int bpp = retouch::bytesPerPixel(is16bit, hasAlpha);
    const int sample = is16bit ? 2 : 1;
    const int r = isBGR ? 2 : 0, b = isBGR ? 0 : 2;
    for (int y = 0; y < height; ++y) {
        uint8_t* d = buffer + size_t(y) * size_t(stride);
        const uint8_t* s = rgb + size_t(y) * row;
        const uint8_t* o = snapshot + size_t(y) * row;
        for (int x = 0; x < width; ++x, d += bpp, s += 3, o += 3) {
            // Leaving unchanged pixels alone preserves the low bytes of 16-bit samples, which the
            // 8-bit copy could not hold.
            if (s[0] == o[0] && s[1] == o[1] && s[2] == o[2]) continue;
            const uint8_t v[3] = {s[0], s[1], s[2]};
            const int at[3] = {r, 1, b};
            for (int c = 0; c < 3; ++c) {
                if (is16bit) {
                    // The 8-bit result becomes the high byte over a zero low byte: 0xD0 is stored
                    // as 0xD000.
                    d[at[c] * sample] = 0;
                    d[at[c] * sample + 1] = v[c];
                } else {
                    d[at[c]] = v[c];
                }
            }
        }
    }
}

extern "C" {

void* lmvretouch_createProfile(void) {
    // An exception must not pass into C callers, so a failed construction is reported as null.
    try {
        return new RetouchPrecalc();
    } catch (...) {
        return nullptr;
    }
}

void lmvretouch_destroyProfile(void* profile) {
    // The pointer must come from lmvretouch_createProfile; null is accepted and does nothing.
    delete static_cast<RetouchPrecalc*>(profile);
}

void lmvretouch_precalc(void* profile, ILMVAIEngine* skinSegmentation, void* /*reserved*/,
                        int photoWidth, int photoHeight, int faceCount, const float* landmarks,
                        const float* blendShapes, const int* skinTypes, const uint8_t* image,
                        int width, int height, int stride, int is16bit, int isBGR, int hasAlpha) {
    // Unusable arguments return without a message and leave the profile as it was.
    if (!profile || !retouch::bufferFits(image, width, height, stride, is16bit, hasAlpha)) return;
    try {
        static_cast<RetouchPrecalc*>(profile)->calc(
            photoWidth, photoHeight, faceCount, landmarks, blendShapes, skinTypes, skinSegmentation,
            image, width, height, stride, is16bit, isBGR, hasAlpha);
    } catch (const std::exception& e) {
        std::printf("lmvretouch_precalc: FAILED %s\n", e.what());
    } catch (...) {
        std::printf("lmvretouch_precalc: FAILED\n");
    }
}

// Returns -1 for unusable arguments or an exception that reaches this function, otherwise 0. A
// stage that fails is caught further down, so the status is still 0 then.
int lmvretouch_apply(void* profile, uint8_t* buffer, int width, int height, int stride, int is16bit,
                     int isBGR, int hasAlpha, const void* params) {
    if (!profile || !params ||
        !retouch::bufferFits(buffer, width, height, stride, is16bit, hasAlpha))
        return -1;
    RetouchPrecalc* precalc = static_cast<RetouchPrecalc*>(profile);
    uint8_t* rgb = nullptr;
    uint8_t* snapshot = nullptr;
    int status = 0;
    try {
        LMVRetouchParams block;
        // Copying the bytes spares the caller any alignment rule and keeps the block fixed for the
        // whole run.
        std::memcpy(&block, params, sizeof block);
        retouch::Profiler profiler("lmvretouch_apply", true);
        profiler.clockTick("lmvretouch_apply SFB");
        // Leaves before anything is allocated, so skipping the frees at the end loses nothing.
        if (!precalc->filled()) return 0;

        // Plain 8-bit RGB is worked on in place; other layouts go through a copy.
        const bool convert = is16bit || isBGR || hasAlpha;
        uint8_t* work = buffer;
        int workStride = stride;
        if (convert) {
            rgb = allocRGB24(buffer, width, height, stride, is16bit, isBGR, hasAlpha);
            snapshot = rgb ? static_cast<uint8_t*>(std::malloc(size_t(width) * 3 * size_t(height)))
                           : nullptr;
            // If one allocation fails, the handlers below set the status and the frees at the end
            // release the other.
            if (!rgb || !snapshot) throw std::bad_alloc();
            std::memcpy(snapshot, rgb, size_t(width) * 3 * size_t(height));
            work = rgb;
            workStride = width * 3;
            profiler.clockTick("lmvretouch_apply allocRGB24");
        }
        // With fewer than two faces there is nothing to share out, so the stages run on the
        // calling thread.
        if (block.bFaceThreads != 0 && precalc->getFaceCount() >= 2)
            runRetouchFacesOnThreads(retouchStages(), precalc, work, width, height, workStride,
                                     block);
        else
            apply_internal(precalc, work, width, height, workStride, 0, 0, 0, block, true, nullptr);
        profiler.clockTick("processings done");
        // Skipped when an exception was thrown, so a converted image is then left as it came; one
        // worked on in place may already hold edits.
        if (convert) {
            embedToOriginal(buffer, width, height, stride, is16bit, isBGR, hasAlpha, rgb, snapshot);
            profiler.clockTick("embedToOriginal");
        }
    } catch (const std::exception& e) {
        std::printf("lmvretouch_apply: FAILED %s\n", e.what());
        status = -1;
    } catch (...) {
        std::printf("lmvretouch_apply: FAILED\n");
        status = -1;
    }
    // Reached after success and failure alike; free accepts the nulls left when no conversion took
    // place.
    std::free(rgb);
    std::free(snapshot);
    return status;
}

}  // extern "C"
