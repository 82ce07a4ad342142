// The image-parameter record, the analysis copy of an image and the analysis flow.
#include "imageparam.h"

#include <cstdlib>
#include <cstring>

#include "lmv_internal.h"
#include "workers.h"

// ---- records

void initCartoonDetector(LMIMAGEPARAM* record) {
    if (!record) return;
    std::memset(record->cartoonDescriptors, 0, sizeof record->cartoonDescriptors);
}

void initAicolorDetection(LMIMAGEPARAM* record) {
    if (!record) return;
    record->aicolorDensity = 0.0;
    record->aicolorRed = 0.0;
    record->aicolorGreen = 0.0;
    record->aicolorBlue = 0.0;
    record->aicolorContrast = 0.0;
    record->aicolorGamma = 1.0;
    record->aicolorSaturation = 0.0;
    record->aicolorValid = 0;
}

LMIMAGEPARAM* NewImageParam() {
    auto* record = static_cast<LMIMAGEPARAM*>(std::calloc(1, sizeof(LMIMAGEPARAM)));
    if (!record) return nullptr;
    initCartoonDetector(record);
    record->autoSharpness = -1.0f;
    initAicolorDetection(record);
    record->dynamicGlobal = record->dynamicLocal = record->dynamicFusion = nullptr;
    return record;
}

void FreeImageParam(LMIMAGEPARAM* record) {
    if (!record) return;
    if (record->localContrastDetail) DeallocBuffer(record->localContrastDetail);
    if (record->dynamicGlobal) DeallocBuffer(record->dynamicGlobal);
    if (record->dynamicLocal) DeallocBuffer(record->dynamicLocal);
    if (record->dynamicFusion) DeallocBuffer(record->dynamicFusion);
    std::free(record->aiCorrectionsPreview);
    std::free(record);
}

void FreeFaceList(LMIMAGEPARAM* record) {
    if (!record) return;
    LMVFaceRect* face = record->faceList;
    while (face) {
        LMVFaceRect* next = face->next;
        std::free(face);
        face = next;
    }
    record->faceList = nullptr;
}

extern "C" void ReleaseLMVBlock(LMIMAGEPARAM* param) {
    if (!param) return;
    FreeFaceList(param);
    FreeImageParam(param);
}

int32_t GetParamWidth(const LMIMAGEPARAM* record) { return record ? record->analysedWidth : 0; }
int32_t GetParamHeight(const LMIMAGEPARAM* record) { return record ? record->analysedHeight : 0; }

void CopyTintParam(LMIMAGEPARAM* destination, const LMIMAGEPARAM* source) {
    if (!destination || !source) return;
    for (int q = 0; q < LMV_TINT_METHODS; ++q) {
        destination->tintDetected[q] = source->tintDetected[q];
        for (int c = 0; c < 3; ++c)
            destination->tintMultipliers[q][c] = source->tintMultipliers[q][c];
    }
}

void freeLUMORAPARAMBLOCK(LUMORAPARAMBLOCK* block) {
    if (!block) return;
    if (block->buffer) DeallocBuffer(block->buffer);
    std::free(block);
}

// ---- analysis copy

LUMORAIMAGEBLOB* AllocImageBlob(LumoraImageTransfer* transfer) {
    if (!transfer) return nullptr;
    auto* blob = static_cast<LUMORAIMAGEBLOB*>(std::calloc(1, sizeof(LUMORAIMAGEBLOB)));
    if (!blob) return nullptr;
    blob->depth = transfer->depth;
    blob->width = transfer->width;
    blob->height = transfer->height;
    if (transfer->depth != 0 && transfer->depth != 1) return blob;
    if (transfer->width <= 0 || transfer->height <= 0 || !transfer->red || !transfer->green ||
        !transfer->blue) {
        std::free(blob);
        return nullptr;
    }
    const int64_t w = transfer->width;
    const int64_t rowBytes = transfer->depth == 0 ? ((w * 24 + 31) / 32) * 4 : w * 6;
    const int64_t total = rowBytes * transfer->height;
    if (rowBytes > INT32_MAX || total > INT32_MAX) {
        std::free(blob);
        return nullptr;
    }
    blob->stride = static_cast<int32_t>(rowBytes);
    blob->data = AllocBuffer(static_cast<int32_t>(total));
    if (!blob->data) {
        std::free(blob);
        return nullptr;
    }
    if (transfer->depth == 0) {
        const int32_t step = transfer->bytesPerPixel;
        for (int32_t y = 0; y < transfer->height; ++y) {
            const ptrdiff_t row = static_cast<ptrdiff_t>(y) * transfer->stride;
            const uint8_t* r = transfer->red + row;
            const uint8_t* g = transfer->green + row;
            const uint8_t* b = transfer->blue + row;
            uint8_t* d = blob->data + static_cast<ptrdiff_t>(y) * rowBytes;
            for (int32_t x = 0; x < transfer->width; ++x) {
                const ptrdiff_t o = static_cast<ptrdiff_t>(x) * step;
                d[0] = b[o];
                d[1] = g[o];
                d[2] = r[o];
                d += 3;
            }
            // Clear the row padding so the copy holds no uninitialised bytes.
            for (int64_t p = w * 3; p < rowBytes; ++p) blob->data[y * rowBytes + p] = 0;
        }
    } else {
        const int32_t step = transfer->bytesPerPixel / 2;
        const ptrdiff_t rowStep = transfer->stride / 2;
        for (int32_t y = 0; y < transfer->height; ++y) {
            const ptrdiff_t row = static_cast<ptrdiff_t>(y) * rowStep;
            const auto* r = reinterpret_cast<const uint16_t*>(transfer->red) + row;
            const auto* g = reinterpret_cast<const uint16_t*>(transfer->green) + row;
            const auto* b = reinterpret_cast<const uint16_t*>(transfer->blue) + row;
            auto* d = reinterpret_cast<uint16_t*>(blob->data + static_cast<ptrdiff_t>(y) * rowBytes);
            for (int32_t x = 0; x < transfer->width; ++x) {
                const ptrdiff_t o = static_cast<ptrdiff_t>(x) * step;
                d[0] = b[o];
                d[1] = g[o];
                d[2] = r[o];
                d += 3;
            }
        }
    }
    return blob;
}

void FreeImageBlob(LUMORAIMAGEBLOB* blob) {
    if (!blob) return;
    if (blob->data) DeallocBuffer(blob->data);
    std::free(blob);
}
