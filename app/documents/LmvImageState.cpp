/*
 * Builds undo snapshots whose preset, uber and RAW records are their own, so editing a copy leaves
 * its source unchanged.
 */
#include "LmvImageState.h"

SharedPreset makeStatePreset() {
    return SharedPreset(new Preset, &QObject::deleteLater);
}

LmvImageState::LmvImageState()
    : preset(makeStatePreset()),
      uber(QSharedPointer<UberSettings>::create()),
      rawParams(QSharedPointer<LMVRAWParams>::create()) {}

// A null uber becomes a neutral one, but null RAW settings stay null; a null preset leaves the new
// one empty.
LmvImageState::LmvImageState(const LmvImageState& other)
    : preset(makeStatePreset()),
      uber(other.uber ? QSharedPointer<UberSettings>::create(*other.uber)
                      : QSharedPointer<UberSettings>::create()),
      rawParams(other.rawParams ? QSharedPointer<LMVRAWParams>::create(*other.rawParams)
                                : QSharedPointer<LMVRAWParams>()),
      cropSettings(other.cropSettings) {
    if (other.preset) preset->copyValues(other.preset);
}
