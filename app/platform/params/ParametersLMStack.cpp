/*
 * Holds the layers of one correction with their masks, crop and faces, and answers which passes
 * the stack as a whole needs. The constructor sets the layer count to at least one, so layers[0]
 * and masks[0] can be used without a test. Filling and copying never change that count; they write
 * the layers both sides have and leave the rest alone. Face retouching, red eye and noise are
 * asked of layer 0 only, while doLM looks at each layer with a mask. A set skip flag turns all
 * these answers to false.
 */
#include "ParametersLMStack.h"

#include <algorithm>

#include "CropGeometry.h"

namespace {

LMVMask emptyMask(int type) {
    LMVMask mask{};
    mask.type = type;
    mask.centerX = 0.5f;
    mask.centerY = 0.5f;
    return mask;
}

bool sameMask(const LMVMask& a, const LMVMask& b) {
    // Two absent masks are equal whatever geometry is left in them.
    if (a.type == MASK_NONE && b.type == MASK_NONE) return true;
    return a.type == b.type && a.centerX == b.centerX && a.centerY == b.centerY &&
           a.width == b.width && a.height == b.height && a.radius == b.radius &&
           a.feather == b.feather && a.angle == b.angle && a.invert == b.invert &&
           a.transparency == b.transparency;
}

bool sameCrop(const LMVCropSettings& a, const LMVCropSettings& b) {
    return a.bFlipX == b.bFlipX && a.bFlipY == b.bFlipY && a.crop_alpha == b.crop_alpha &&
           a.crop_center_x == b.crop_center_x && a.crop_center_y == b.crop_center_y &&
           a.crop_w == b.crop_w && a.crop_h == b.crop_h;
}

}  // namespace

ParametersLMStack::ParametersLMStack(int layerCount) : count(std::max(layerCount, 1)) {
    // Each layer starts with its run defaults and is fresh.
    layers.resize(count);
    masks.assign(count, emptyMask(MASK_NONE));
    masks[0].type = MASK_ALL;
    CropSettings_Init(&crop);
}

void ParametersLMStack::FromLMVParamsStack(const LMVParamsStack* stack,
                                           const LMVSaveSettings* saveSettings) {
    if (!stack) return;
    // With room for 3 layers, a stack of 5 fills 3 and a stack of 2 fills 2; a null params pointer
    // or a negative count fills none.
    const int n = stack->params ? std::min(count, std::max(stack->count, 0)) : 0;
    for (int i = 0; i < n; ++i) {
        layers[i].FromLMVParams(&stack->params[i]);
        if (stack->masks) masks[i] = stack->masks[i];
    }
    if (stack->crop) crop = *stack->crop;
    // Runs even when the stack has no faces, and then drops those of an earlier image.
    CopyFaces(stack->faces, stack->faceCount);
    if (n > 0) skip = stack->params[0].bSkipped;
    if (saveSettings) saveCalcOption = saveSettings->iCalcOption;
}

void ParametersLMStack::CopyParams(const ParametersLMStack* other) {
    if (!other || other == this) return;
    const int n = std::min(count, other->count);
    for (int i = 0; i < n; ++i) {
        // Also ends the fresh state of the layer, without which IsEqual on this stack would answer
        // false.
        layers[i].CopyParams(&other->layers[i]);
        masks[i] = other->masks[i];
    }
    crop = other->crop;
    faces = other->faces;
    faceCount = other->faceCount;
    facesGiven = other->facesGiven;
    skip = other->skip;
    saveCalcOption = other->saveCalcOption;
}

// Separates two cases: null means that no face list was given, while a given but empty list yields
// a valid pointer to a placeholder, to be read together with the face count of 0.
const LMV_FACE* ParametersLMStack::facesData() const {
    static const LMV_FACE none{};
    if (!facesGiven) return nullptr;
    return faces.empty() ? &none : faces.data();
}

void ParametersLMStack::CopyFaces(const LMV_FACE* newFaces, int newCount) {
    // Recorded before the count is checked, so a list with zero faces still counts as given.
    facesGiven = newFaces != nullptr;
    if (!newFaces || newCount < 1) {
        faces.clear();
        faceCount = 0;
        return;
    }
    faces.assign(newFaces, newFaces + newCount);
    faceCount = newCount;
}

int ParametersLMStack::numStackRuns() const {
    if (skip || count <= 1) return 1;
    // Layer 0 is counted whatever its mask; each further layer adds a run only if it has one.
    // Three layers whose last two masks are MASK_NONE and MASK_ALL make 2 runs.
    int runs = 1;
    for (int i = 1; i < count; ++i) {
        if (masks[i].type != MASK_NONE) ++runs;
    }
    return runs;
}

bool ParametersLMStack::IsEqual(const ParametersLMStack* other) const {
    if (!other) return false;
    // The counts must match before the loop, which indexes both stacks with the same i.
    if (numStackRuns() != other->numStackRuns() || count != other->count || skip != other->skip)
        return false;
    // Layers without a mask are compared too, although they add no run. Faces and saveCalcOption
    // take no part in the comparison.
    for (int i = 0; i < count; ++i) {
        if (!layers[i].IsEqual(&other->layers[i]) || !sameMask(masks[i], other->masks[i]))
            return false;
    }
    // The crop record only places the masks of further layers.
    if (numStackRuns() == 1) return true;
    return sameCrop(crop, other->crop);
}

bool ParametersLMStack::doLM() const {
    if (skip) return false;
    // This switch of the first layer is not part of ParametersLM::doLM, so it has to be asked for
    // here.
    if (layers[0].dp2_bEnable) return true;
    for (int i = 0; i < count; ++i) {
        if (masks[i].type != MASK_NONE && layers[i].doLM()) return true;
    }
    return false;
}

bool ParametersLMStack::doFB() const {
    return !skip && layers[0].doFB();
}

bool ParametersLMStack::doRedEye() const {
    return !skip && layers[0].redeye != 0;
}

bool ParametersLMStack::doNoise() const {
    return !skip && layers[0].noiseRemovalOn != 0;
}

void ParametersLMStack::setDoFB(bool enabled) {
    // Set on all layers, although doFB of the stack reads only the first, so that no layer
    // disagrees when it is asked by itself.
    for (ParametersLM& layer : layers) layer.setDoFB(enabled);
}
