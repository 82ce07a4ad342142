// QLMVParams: the layered correction parameter stack of the application (layer 0 main
// correction, 1 and 2 the graduated filter, 3 finishing tools), with one mask per layer and one
// crop record. It converts to the platform's LMVParamsStack view without copying.
#ifndef KESTRUM_QLMVPARAMS_H
#define KESTRUM_QLMVPARAMS_H

#include "LMVPlatformTypes.h"
#include "UberSettings.h"

class QLMVParams {
public:
    // An owning stack of `count` default layers of this program's line (at least 1): layer 0's
    // mask covers the whole image, the other masks are off; the default crop record.
    explicit QLMVParams(int count);
    // A default stack of 4 layers whose layer 0 is a copy of the record.
    explicit QLMVParams(const LMVParams* layer0);
    // An owning deep copy: layers, masks, crop record and graduated-filter flag.
    explicit QLMVParams(const QLMVParams* other);
    // A view on the platform stack's blocks; it never releases them.
    explicit QLMVParams(const LMVParamsStack* stack);
    ~QLMVParams();

    QLMVParams(const QLMVParams&) = delete;
    // Onto an owning stack: takes the other's count, layers, masks and graduated-filter flag;
    // this stack's crop record stays as it was.
    QLMVParams& operator=(const QLMVParams& other);

    int count() const { return m_count; }
    bool gradFiltersEnabled() const { return m_gradFiltersEnabled; }
    void setGradFiltersEnabled(bool enabled) { m_gradFiltersEnabled = enabled; }
    // The graduated filters are on when there are at least 3 layers and layer 1 or 2 has a
    // mask; stores and returns the result.
    bool initializeGradFiltersEnabled();

    // Copies the layers and masks of `other` (which has at least as many layers), then its crop
    // record and graduated-filter switch; each stack keeps its own memory.
    void CopyParams(const QLMVParams* other);
    // Same layer count and graduated-filter switch, layers equal as corrections, masks of the same
    // type with equal fields when a type is set; the crop record (without the straightening
    // angle) when this stack needs two or more runs.
    bool IsEqual(const QLMVParams* other) const;
    // The finishing-tools group switch of layer 3; the stack has four layers.
    bool finishingToolsEnabled() const { return params[3].bGroupFinishing; }
    // 1 for fewer than 2 layers, else 1 plus the layers from 1 on that have a mask.
    int numStackRuns() const;
    // Layer 0 takes the four background-mask values from bgm_iTolerance on of the other's
    // layer 0; a null stack changes nothing.
    void CopyJobBGMaskParams(const QLMVParams* other);
    void swapParams(int a, int b);
    void swapMasks(int a, int b);

    // Fills the view with this stack's own arrays and stamps layer 0 with the current format
    // version. With the graduated filters off, the masks of layers 1 and 2 are switched off in
    // this stack itself. The view carries no faces.
    void ToLMVParamsStack(LMVParamsStack* stack);

    LMVParams* params;
    LMVMask* masks;
    LMVCropSettings* crop;

private:
    void allocateDefaults(int count);

    int m_count;
    bool m_ownsMemory;
    bool m_gradFiltersEnabled;
};

#endif
