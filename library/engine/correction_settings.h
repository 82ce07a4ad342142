// The settings of one unified correction, built from the correction record's field table: a
// member for every field that feeds the engine, named by the table's engine column.
#ifndef LMV_ENGINE_CORRECTION_SETTINGS_H
#define LMV_ENGINE_CORRECTION_SETTINGS_H

#include <stdint.h>

#include "LMVCoreFields.h"
#include "LMVParam.h"

#define LMV_SETTINGS_MEMBER_Copy(type, engine) LMV_CORE_TYPE_##type engine;
#define LMV_SETTINGS_MEMBER_Ratio(type, engine) float engine;
#define LMV_SETTINGS_MEMBER_None(type, engine)
#define LMV_SETTINGS_MEMBER(type, member, key, preset, handover, scale, low, high, feed, engine, \
                            ...)                                                                 \
    LMV_SETTINGS_MEMBER_##feed(type, engine)

struct CorrectionSettings {
    LMV_CORE_FIELDS(LMV_SETTINGS_MEMBER)
    // Tone-curve generator of a tile (2, 6, 18, ...); ApplyImageParamMT sets it from
    // eContrastMode for its tiles.
    int32_t curveMode;
};

#define LMV_SETTINGS_FEED_Copy(c, s, member, engine) (s).engine = (c).member;
#define LMV_SETTINGS_FEED_Ratio(c, s, member, engine) \
    (s).engine = static_cast<float>((c).member) / 100.0f;
#define LMV_SETTINGS_FEED_None(c, s, member, engine)
#define LMV_SETTINGS_FEED(type, member, key, preset, handover, scale, low, high, feed, engine, \
                          ...)                                                                 \
    LMV_SETTINGS_FEED_##feed(c, s, member, engine)

// The settings of the record's fields as they stand; the caller applies its own rules on top.
inline CorrectionSettings settingsOfRecord(const LMVCOREPARAM& c) {
    CorrectionSettings s{};
    LMV_CORE_FIELDS(LMV_SETTINGS_FEED)
    s.curveMode = c.eContrastMode != 0 ? 18 : 2;
    return s;
}

#undef LMV_SETTINGS_FEED
#undef LMV_SETTINGS_MEMBER

#endif
