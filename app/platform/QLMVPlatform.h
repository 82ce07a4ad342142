// Class-level services of the platform facade: default parameter layers and RAW settings, and
// the detector record's defaults.
#ifndef KESTRUM_QLMVPLATFORM_H
#define KESTRUM_QLMVPLATFORM_H

#include <QSharedPointer>

#include "LMVPlatformTypes.h"

class QLMVPlatform {
public:
    // Zero-fills the layer and writes the defaults (the other product line's defaults when the
    // product id names it).
    static void initializeDefaultParams(LMVParams* params);
    static void initializeDefaultSorvelParams(LMVParams* params);
    // Zero-fills the layer; only the opacity is 100.
    static void initializeEmptyParams(LMVParams* params);
    // A new default layer owned by the caller.
    static LMVParams* defaultParams();
    // Writes the RAW defaults; the embedded layer keeps its values. A null pointer is ignored.
    static void initializeDefaultRawParams(QSharedPointer<LMVRAWParams> params);
    // A new record with the RAW defaults and an all-zero embedded layer.
    static QSharedPointer<LMVRAWParams> defaultRawParams();

    // A new detector: all zero.
    static LMVDetector defaultDetector();
    // Clears every result up to and including MonolithDetected, sets bDoBGDetection to doBG
    // and keeps isDarkSkin and sceneLabel.
    static void resetDetector(LMVDetector* detector, bool doBG);
};

namespace LMV {
// Reference defaults, filled before main runs; panels show them as reset values.
extern LMVParams DEFAULT_PARAMS;
extern QSharedPointer<LMVRAWParams> DEFAULT_RAW_PARAMS;
}  // namespace LMV

#endif
