/*
 * Keeps a stack of parameter layers, one mask for each layer and one crop record in raw memory.
 * ToLMVParamsStack lends these blocks out without copying them, while CopyParams and IsEqual work
 * layer by layer. The cached grad filter flag, computed from masks 1 and 2, decides whether those
 * two masks survive the hand-over.
 */
#include "QLMVParams.h"

#include <algorithm>

#include "CropGeometry.h"
#include "Environment.h"
#include "ParamFunctions.h"
#include "QLMVPlatform.h"

// A count below 1 becomes 1, so layer 0 exists whatever is passed: a count of 0 gives a single
// layer with MASK_ALL.
QLMVParams::QLMVParams(int layerCount)
    : params(nullptr), masks(nullptr), crop(nullptr), m_count(std::max(layerCount, 1)),
      m_ownsMemory(true), m_gradFiltersEnabled(false) {
    params = new LMVParams[m_count];
    masks = new LMVMask[m_count];
    crop = new LMVCropSettings;
    for (int i = 0; i < m_count; ++i) {
        QLMVPlatform::initializeDefaultParams(&params[i]);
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

bool QLMVParams::initializeGradFiltersEnabled() {
    // The count is tested first to keep masks[1] and masks[2] in bounds. The result is cached, so
    // a later change of mask type needs another call.
    m_gradFiltersEnabled =
        m_count >= 3 && (masks[1].type != MASK_NONE || masks[2].type != MASK_NONE);
    return m_gradFiltersEnabled;
}

// The stack points into this object and must not be used after it is destroyed. Faces are cleared,
// so a caller that has faces sets them afterwards. With the flag off, the masks of layers 1 and 2
// are reset in this object too, not just for the receiver.
void QLMVParams::ToLMVParamsStack(LMVParamsStack* stack) {
    if (!stack)
        return;
    stack->count = m_count;
    stack->params = params;
    stack->masks = masks;
    stack->crop = crop;
    params[0].LMVersion = Environment::lmversion();
    if (!m_gradFiltersEnabled && m_count > 2) {
        masks[1].type = MASK_NONE;
        masks[2].type = MASK_NONE;
    }
    stack->faces = nullptr;
    stack->faceCount = 0;
}

void QLMVParams::CopyParams(const QLMVParams* other) {
    if (!other || other == this)
        return;
    // Only the common layers are copied: from 3 layers into 5, layers 3 and 4 keep their values.
    const int layers = std::min(m_count, other->m_count);
    std::copy(other->params, other->params + layers, params);
    std::copy(other->masks, other->masks + layers, masks);
    *crop = *other->crop;
    m_gradFiltersEnabled = other->m_gradFiltersEnabled;
}

namespace {

bool sameMask(const LMVMask& a, const LMVMask& b) {
    if (a.type != b.type)
        return false;
    // Geometry left over in an unused mask doesn't make two masks differ.
    if (a.type == MASK_NONE)
        return true;
    return a.centerX == b.centerX && a.centerY == b.centerY && a.width == b.width &&
           a.height == b.height && a.radius == b.radius && a.feather == b.feather &&
           a.angle == b.angle && a.transparency == b.transparency && a.invert == b.invert;
}

}  // namespace

// Compares layer count, flag, parameters and masks; the crop takes no part. Mask values are
// compared exactly, without tolerance.
bool QLMVParams::IsEqual(const QLMVParams* other) const {
    if (!other || other->m_count != m_count || other->m_gradFiltersEnabled != m_gradFiltersEnabled)
        return false;
    for (int i = 0; i < m_count; ++i) {
        if (params[i] != other->params[i] || !sameMask(masks[i], other->masks[i]))
            return false;
    }
    return true;
}
