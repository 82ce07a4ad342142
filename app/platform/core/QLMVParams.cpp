/*
 * Keeps the correction layers as two parallel arrays of equal length, parameters and masks, with a
 * single crop record beside them. A stack either owns these blocks or borrows them from a platform
 * stack, and m_ownsMemory decides whether the destructor and the assignment release them. The
 * platform reads a stack through the pointers that ToLMVParamsStack hands out, so the stack must
 * outlive such a view. Assigning to an owning stack frees the arrays that earlier views point to.
 */
#include "QLMVParams.h"

#include <algorithm>

#include "CropGeometry.h"
#include "ParamFunctions.h"
#include "QLMVPlatform.h"

QLMVParams::QLMVParams(int layerCount)
    : params(nullptr),
      masks(nullptr),
      crop(nullptr),
      m_count(0),
      m_ownsMemory(true),
      m_gradFiltersEnabled(false) {
    allocateDefaults(layerCount);
}

QLMVParams::QLMVParams(const LMVParams* layer0)
    : params(nullptr),
      masks(nullptr),
      crop(nullptr),
      m_count(0),
      m_ownsMemory(true),
      m_gradFiltersEnabled(false) {
    allocateDefaults(4);
    if (layer0) params[0] = *layer0;
}

QLMVParams::QLMVParams(const QLMVParams* other)
    : params(nullptr),
      masks(nullptr),
      crop(nullptr),
      m_count(0),
      m_ownsMemory(true),
      m_gradFiltersEnabled(false) {
    allocateDefaults(other->m_count);
    std::copy(other->params, other->params + m_count, params);
    std::copy(other->masks, other->masks + m_count, masks);
    *crop = *other->crop;
    m_gradFiltersEnabled = other->m_gradFiltersEnabled;
}

QLMVParams::QLMVParams(const LMVParamsStack* stack)
    : params(stack->params),
      masks(stack->masks),
      crop(stack->crop),
      m_count(stack->count),
      m_ownsMemory(false),
      m_gradFiltersEnabled(false) {
    // Derived from the borrowed masks, since only the count, layers, masks and crop are taken from
    // the platform stack.
    initializeGradFiltersEnabled();
}

QLMVParams& QLMVParams::operator=(const QLMVParams& other) {
    // Without this check an owning stack would delete the very arrays it is about to copy from.
    if (this == &other) return *this;
    if (m_ownsMemory) {
        delete[] params;
        delete[] masks;
    }
    // Assignment leaves an owning stack behind, and its destructor deletes the crop record. A view
    // therefore gets a record of its own here, filled from the borrowed one, while an owning stack
    // skips this block.
    if (!crop || !m_ownsMemory) {
        // A view keeps its borrowed crop record out of this stack's ownership.
        LMVCropSettings* own = new LMVCropSettings;
        if (crop)
            *own = *crop;
        else
            CropSettings_Init(own);
        crop = own;
    }
    m_count = other.m_count;
    params = new LMVParams[m_count];
    masks = new LMVMask[m_count];
    std::copy(other.params, other.params + m_count, params);
    std::copy(other.masks, other.masks + m_count, masks);
    m_gradFiltersEnabled = other.m_gradFiltersEnabled;
    m_ownsMemory = true;
    return *this;
}

void QLMVParams::allocateDefaults(int layerCount) {
    m_count = std::max(layerCount, 1);
    params = new LMVParams[m_count];
    masks = new LMVMask[m_count];
    crop = new LMVCropSettings;
    for (int i = 0; i < m_count; ++i) {
        QLMVPlatform::initializeDefaultParams(&params[i], ProductLine::Kestrum);
        LMVMask& mask = masks[i];
        mask = LMVMask{};
        mask.type = i == 0 ? MASK_ALL : MASK_NONE;
        mask.centerX = 0.5f;
        mask.centerY = 0.5f;
        mask.feather = 0.5f;
    }
    CropSettings_Init(crop);
    initializeGradFiltersEnabled();
}

QLMVParams::~QLMVParams() {
    if (m_ownsMemory) {
        delete[] params;
        delete[] masks;
        delete crop;
    }
}

int QLMVParams::numStackRuns() const {
    if (m_count < 2) return 1;
    int runs = 1;
    // Layer 0 is the run counted at the start, whatever its mask; with masks on layers 1 and 3 of
    // four the result is 3.
    for (int i = 1; i < m_count; ++i)
        if (masks[i].type != MASK_NONE) ++runs;
    return runs;
}

void QLMVParams::CopyJobBGMaskParams(const QLMVParams* other) {
    if (!other) return;
    params[0].bgm_iTolerance = other->params[0].bgm_iTolerance;
    params[0].bgm_iMaskParam = other->params[0].bgm_iMaskParam;
    params[0].bgm_iExposure = other->params[0].bgm_iExposure;
    params[0].bgm_iMinArea = other->params[0].bgm_iMinArea;
}

// Moves the corrections alone: to move a whole layer, call swapMasks with the same indices too.
// Both indices must lie between 0 and count() - 1.
void QLMVParams::swapParams(int a, int b) {
    if (a != b) std::swap(params[a], params[b]);
}

void QLMVParams::swapMasks(int a, int b) {
    if (a != b) std::swap(masks[a], masks[b]);
}

bool QLMVParams::initializeGradFiltersEnabled() {
    m_gradFiltersEnabled =
        m_count >= 3 && (masks[1].type != MASK_NONE || masks[2].type != MASK_NONE);
    return m_gradFiltersEnabled;
}

void QLMVParams::ToLMVParamsStack(LMVParamsStack* stack) {
    if (!stack) return;
    stack->count = m_count;
    stack->params = params;
    stack->masks = masks;
    stack->crop = crop;
    params[0].LMVersion = kLMVParamsVersion;
    // This overwrites the mask types in the arrays themselves, so turning the flag on again later
    // does not bring the masks back.
    if (!m_gradFiltersEnabled && m_count > 2) {
        masks[1].type = MASK_NONE;
        masks[2].type = MASK_NONE;
    }
    // Any faces have to be set in the view after this call, as loadImageFromFile does.
    stack->faces = nullptr;
    stack->faceCount = 0;
}

void QLMVParams::CopyParams(const QLMVParams* other) {
    if (!other || other == this) return;
    // With unequal counts only the leading layers that both stacks have are copied: from 4 layers
    // into 2, layers 0 and 1. This stack's count does not change.
    const int layers = std::min(m_count, other->m_count);
    std::copy(other->params, other->params + layers, params);
    std::copy(other->masks, other->masks + layers, masks);
    *crop = *other->crop;
    m_gradFiltersEnabled = other->m_gradFiltersEnabled;
}

namespace {

bool sameMask(const LMVMask& a, const LMVMask& b) {
    if (a.type != b.type) return false;
    // Two masks that are off are equal whatever values their other fields still hold.
    if (a.type == MASK_NONE) return true;
    return a.centerX == b.centerX && a.centerY == b.centerY && a.width == b.width &&
           a.height == b.height && a.radius == b.radius && a.feather == b.feather &&
           a.angle == b.angle && a.transparency == b.transparency && a.invert == b.invert;
}

}  // namespace

bool QLMVParams::IsEqual(const QLMVParams* other) const {
    if (!other || other->m_count != m_count || other->m_gradFiltersEnabled != m_gradFiltersEnabled)
        return false;
    for (int i = 0; i < m_count; ++i) {
        if (params[i] != other->params[i] || !sameMask(masks[i], other->masks[i])) return false;
    }
    // The crop only places masks, so it counts only when a masked layer needs its own run;
    // the straightening angle never does.
    if (numStackRuns() < 2) return true;
    // The masks were found equal above, so both stacks need the same number of runs and asking
    // this one was enough.
    const LMVCropSettings& a = *crop;
    const LMVCropSettings& b = *other->crop;
    return a.bFlipX == b.bFlipX && a.bFlipY == b.bFlipY && a.crop_alpha == b.crop_alpha &&
           a.crop_center_x == b.crop_center_x && a.crop_center_y == b.crop_center_y &&
           a.crop_w == b.crop_w && a.crop_h == b.crop_h;
}
