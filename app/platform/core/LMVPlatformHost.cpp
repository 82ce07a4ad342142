// Plug-in host paths of the loaded-image object. This program never runs inside a host image
// editor, so no host record exists and every path stays idle.
#include "LMVPlatformMac.h"

bool LMVPlatformMac::LoadImageFromPhotoshop(void*, const ParametersLMStack*, int, float*, bool,
                                            const std::string&, ILMVAIEngine*) {
    return false;
}

bool LMVPlatformMac::ProcessImageForPhotoshop(void*, const ParametersLMStack*, bool, int,
                                              const std::string&, ILMVAIEngine*) {
    return false;
}

void LMVPlatformMac::applyPhotoshopColorCorrection(bool full) {
    if (!_filterRecord) return;
    (full ? _isFullColorCorrected : _isColorCorrected) = true;
}

bool LMVPlatformMac::hostSupportsPSMM() {
    return true;
}
