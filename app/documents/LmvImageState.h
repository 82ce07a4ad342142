// LmvImageState: everything a user can undo on an open image, as one snapshot: the presets that
// apply, the global ("uber") strength, the RAW settings and the crop. States are never changed
// once installed; every change builds a new one from a copy.
#ifndef KESTRUM_LMVIMAGESTATE_H
#define KESTRUM_LMVIMAGESTATE_H

#include <QMetaType>
#include <QSharedPointer>

#include "CropSettings.h"
#include "LMVPlatformTypes.h"
#include "Preset.h"
#include "UberSettings.h"

struct LmvImageState {
    // A new empty preset, neutral uber settings, a new RAW record and the default crop.
    LmvImageState();
    // A copy of the current preset's values in a new preset, deep copies of the uber and RAW
    // records and the crop; the category, base and default presets are left null.
    LmvImageState(const LmvImageState& other);
    LmvImageState& operator=(const LmvImageState&) = delete;

    SharedPreset categoryPreset;
    SharedPreset preset;
    SharedPreset basePreset;
    SharedPreset defaultPreset;
    QSharedPointer<UberSettings> uber;
    QSharedPointer<LMVRAWParams> rawParams;
    CropSettings cropSettings;
};

using SharedLmvImageState = QSharedPointer<LmvImageState>;

// A new preset deleted through the event loop once the last holder lets it go.
SharedPreset makeStatePreset();

Q_DECLARE_METATYPE(SharedLmvImageState)

#endif
