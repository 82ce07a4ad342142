// AI corrections: the dynamic-range model's tables kept in the profile, images prepared for
// AI models, and a preview with the automatic AI corrections applied.
#include "aicorrections.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "density_balance.h"
#include "dynamic.h"
#include "lmv_internal.h"
#include "workers.h"

namespace {

// Unpacks a pixel format number into three 0/1 flags; the lists overlap, so format 4 sets all
// three, while a number found in none of them, such as 1, clears all three.
void imageFlags(int32_t format, int32_t& is16, int32_t& bgr, int32_t& alpha) {
    is16 = format == 3 || format == 4 || format == 6 || format == 7;
    bgr = format == 0 || format == 3 || format == 4 || format == 5;
    alpha = format == 2 || format == 4 || format == 5 || format == 7;
}

// Target size of a model input: square, or the shorter side becomes `size`; the longer side
// saturates instead of overflowing.
void targetSize(int32_t width, int32_t height, int32_t size, bool square, int32_t& w, int32_t& h) {
    // Both sides start at size, which is already the answer for square targets and for sources
    // without a positive width and height; that return also keeps the division below away from a
    // zero height.
    w = h = size;
    if (square || width <= 0 || height <= 0) return;
    const double r = static_cast<double>(width) / height;
    // The cast drops the fraction. With size 512 a 6000x4000 source has r = 1.5 and gives 768x512;
    // with size 300 a 3000x4000 source has r = 0.75 and gives 300x400. Clamping while the value is
    // still a double keeps the cast defined for extremely long images.
    const double longer = std::min(r > 1 ? r * size : size / r, static_cast<double>(INT32_MAX));
    (r > 1 ? w : h) = static_cast<int32_t>(longer);
}

// Copies only the settings; the three dynamic tables in the same structure are left alone.
void fillCache(LMIMAGEPARAM* p, const LMVPARAM& param) {
    p->iSkintoneType = param.core.iSkintoneType;
    p->iSkintoneStrengthLut = param.core.iSkintoneStrengthLut;
    p->bDp2Enabled = param.dp2.bEnabled != 0;
    p->iDensity = param.dp2.iDensity;
    p->iDeltaR = param.dp2.iDeltaR;
    p->iDeltaG = param.dp2.iDeltaG;
    p->iDeltaB = param.dp2.iDeltaB;
    p->fGamma = param.dp2.fGamma;
    p->iContrast = param.dp2.iContrast;
    p->iSaturation = param.dp2.iSaturation;
}

}  // namespace

// Keeps a model's declared size from driving a huge allocation: first the declared side is
// checked, then both computed sides, because a very narrow image can stretch the longer one far
// beyond inputSize. *w and *h mean something only when this returns true.
bool modelInputSize(const LMVAIInfo& info, int32_t width, int32_t height, int32_t* w, int32_t* h) {
    if (info.inputSize < 1 || info.inputSize > kMaxModelSide) return false;
    targetSize(width, height, info.inputSize, info.square != 0, *w, *h);
    return *w > 0 && *h > 0 && *w <= kMaxModelInputSide && *h <= kMaxModelInputSide;
}

// Overwrites the three pointers without looking at them, so callers get here only while global is
// null; otherwise the old buffers would leak.
void allocDynamic(void** global, void** local, void** fusion) {
    *global = AllocBuffer(kDynamicGlobalBytes);
    *local = AllocBuffer(kDynamicLocalBytes);
    *fusion = AllocBuffer(kDynamicFusionBytes);
    // A partial set is undone, which lets the rest of the code test global alone to know that all
    // three exist.
    if (!*global || !*local || !*fusion) freeDynamic(global, local, fusion);
}

// Accepts null entries and nulls what it frees, so it can be called on a partial set and repeated
// without harm.
void freeDynamic(void** global, void** local, void** fusion) {
    for (void** b : {global, local, fusion}) {
        if (*b) DeallocBuffer(*b);
        *b = nullptr;
    }
}

// Fills the three buffers in place. Every failure path frees them and nulls the pointers, so a
// non-null global after the call means that the model delivered a valid result.
void precalcDynamic(LMVENGINEDATA* d, const LMVIMAGE* image, void** global, void** local,
                    void** fusion) {
    if (!d || !d->dynamicEngine || !image || !image->data || !*global) {
        freeDynamic(global, local, fusion);
        return;
    }
    LMVAIInfo info{};
    d->dynamicEngine->getInfo(&info, 0);
    const LMVIMAGE* input = image;
    LMVIMAGE copy{};
    // Declared outside the resize block because copy.data points into it and the model reads those
    // pixels later, in run().
    std::vector<uint8_t> pixels;
    if (info.resize && info.inputSize > 0) {
        int32_t w, h;
        if (!modelInputSize(info, image->width, image->height, &w, &h)) {
            freeDynamic(global, local, fusion);
            return;
        }
        // The integer division yields bytes per pixel and drops small row padding: a width of 1001
        // with a stride of 3004 gives 3. The resized rows are therefore packed.
        const int32_t stride = image->width > 0 ? (image->stride / image->width) * w : 0;
        pixels.resize(static_cast<size_t>(stride) * h);
        copy = {w, h, stride, image->format, pixels.data()};
        if (LMV_Resize(image, &copy) != 0) {
            freeDynamic(global, local, fusion);
            return;
        }
        input = &copy;
    }
    int32_t is16, bgr, alpha;
    imageFlags(input->format, is16, bgr, alpha);
    LMVAIResult result{};
    d->dynamicEngine->run(&result, input->data, input->width, input->height, input->stride, is16,
                          bgr, alpha, *global, *local, *fusion);
    if (!result.valid) {
        freeDynamic(global, local, fusion);
        return;
    }
    auto* g = static_cast<int32_t*>(*global);
    auto* l = static_cast<int32_t*>(*local);
    // One record is 54 int32 values, 216 bytes: a single one in the global table and 256 in the
    // local one. Each is copied out first because deshuffleDynamic writes its result over the
    // place the values came from. The fusion table stays as the model wrote it.
    int32_t record[54];
    std::memcpy(record, g, sizeof record);
    deshuffleDynamic(record, g);
    for (int cell = 0; cell < 256; ++cell) {
        std::memcpy(record, l + 54 * cell, sizeof record);
        deshuffleDynamic(record, l + 54 * cell);
    }
}

// Stores the parameters exactly as given, whereas LMV_SetAiCorrectionsDetection passes a copy
// through LMV_FillAiAutoValues before caching.
void copyDynamicCache(LMVPROFILE* profile, const LMVPARAM* param) {
    if (!profile || !profile->imageParams || !param) return;
    fillCache(profile->imageParams, *param);
}

extern "C" {

int LMV_PrecalcAiCorrections(LMVENGINE* engine, const LMVIMAGE* image, LMVPROFILE* profile) {
    if (!engine || !engine->data || !image || !profile || !engine->data->dynamicEngine ||
        !profile->imageParams)
        return 0;
    LMIMAGEPARAM* p = profile->imageParams;
    // Existing tables are reused as output buffers. If the allocation fails, global stays null and
    // precalcDynamic turns that into an ordinary failure. A failed run also discards tables from
    // an earlier call.
    if (!p->dynamicGlobal) allocDynamic(&p->dynamicGlobal, &p->dynamicLocal, &p->dynamicFusion);
    precalcDynamic(engine->data, image, &p->dynamicGlobal, &p->dynamicLocal, &p->dynamicFusion);
    return p->dynamicGlobal ? 1 : 0;
}

void LMV_SetAiCorrectionsDetection(LMVPROFILE* profile, const LMVPARAM* param, const void* block) {
    if (!block || !profile || !profile->imageParams || !param) return;
    LMIMAGEPARAM* p = profile->imageParams;
    // param is const, so the automatic values are filled into a local copy.
    LMVPARAM copy = *param;
    LMV_FillAiAutoValues(&copy, profile);
    // The settings are cached before the allocation is tried, so they are kept even when there is
    // no memory for the tables.
    fillCache(p, copy);
    if (!p->dynamicGlobal) allocDynamic(&p->dynamicGlobal, &p->dynamicLocal, &p->dynamicFusion);
    if (!p->dynamicGlobal) return;
    // The tables lie back to back without a header: global at offset 0, local at 216, fusion at
    // 55512, ending at 56536. LMV_GetAiCorrectionDetection writes the same layout, so the two must
    // change together.
    const auto* b = static_cast<const uint8_t*>(block);
    std::memcpy(p->dynamicGlobal, b, kDynamicGlobalBytes);
    std::memcpy(p->dynamicLocal, b + kDynamicGlobalBytes, kDynamicLocalBytes);
    std::memcpy(p->dynamicFusion, b + kDynamicGlobalBytes + kDynamicLocalBytes,
                kDynamicFusionBytes);
}

void LMV_GetAiCorrectionDetection(const LMVPROFILE* profile, void* out) {
    if (!profile || !profile->imageParams || !out || !profile->imageParams->dynamicGlobal) return;
    const LMIMAGEPARAM* p = profile->imageParams;
    auto* b = static_cast<uint8_t*>(out);
    std::memcpy(b, p->dynamicGlobal, kDynamicGlobalBytes);
    std::memcpy(b + kDynamicGlobalBytes, p->dynamicLocal, kDynamicLocalBytes);
    std::memcpy(b + kDynamicGlobalBytes + kDynamicLocalBytes, p->dynamicFusion,
                kDynamicFusionBytes);
}

int LMV_NeedsAiCorrectionsRecalc(void) {
    return 0;
}

int LMV_FillImageForAiDetection(LMVIMAGE* out, const LMVIMAGE* in, bool resize, bool square,
                                int size) {
    if (!out || !in) return LMV_ERR_PROFILE;
    // Without resizing the source layout is kept, row padding included, so the byte count is
    // stride times height. The pixels are copied only when both images have a data pointer.
    if (!resize) {
        out->width = in->width;
        out->height = in->height;
        out->stride = in->stride;
        out->format = in->format;
        const size_t bytes = static_cast<size_t>(in->stride) * in->height;
        if (out->data && in->data) std::memcpy(out->data, in->data, bytes);
        return static_cast<int>(bytes);
    }
    int32_t w, h;
    targetSize(in->width, in->height, size, square, w, h);
    // The target is packed 8-bit RGB whatever the source format. A 6000x4000 source with size 512,
    // not square, becomes 768x512 and needs 1179648 bytes.
    LMVIMAGE target{w, h, 3 * w, LMV_FMT_RGB8, out->data};
    if (out->data) LMV_Resize(in, &target);
    *out = target;
    return 3 * w * h;
}

bool LMV_GetImageForAiCorrections(LMVIMAGE* out, const LMVIMAGE* in, LMVPROFILE* profile,
                                  const LMVPARAM* param, void* context, int size, int square) {
    if (!out || !in || !profile || !param || !context || !profile->imageParams) return false;
    LMIMAGEPARAM* p = profile->imageParams;
    int32_t w, h;
    targetSize(in->width, in->height, size, square != 0, w, h);
    const int32_t stride = in->width > 0 ? (in->stride / in->width) * w : 0;
    auto* pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(stride) * h));
    // The new block is obtained before the old preview is freed, so a failed allocation leaves the
    // profile's earlier preview in place. After success, pixel pointers handed out by an earlier
    // call are no longer valid.
    if (!pixels) return false;
    std::free(p->aiCorrectionsPreview);
    p->aiCorrectionsPreview = pixels;
    *out = {w, h, stride, in->format, pixels};
    LMV_Resize(in, out);
    LMVPARAM copy = *param;
    LMV_FillAiAutoValues(&copy, profile);
    // Tested on the copy, after LMV_FillAiAutoValues has run. The correction then works in place
    // on the reduced pixels, so the caller's image stays unchanged.
    if (copy.dp2.bEnabled) {
        int32_t is16, bgr, alpha;
        imageFlags(out->format, is16, bgr, alpha);
        dp2_apply(copy.dp2, pixels, w, h, stride, is16, alpha, bgr, true);
    }
    return true;
}

}  // extern "C"
