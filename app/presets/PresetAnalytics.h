// The usage-analytics text of a preset: 50 items of its main layer, each followed by "|".
#ifndef KESTRUM_PRESETANALYTICS_H
#define KESTRUM_PRESETANALYTICS_H

#include <string>

#include "Preset.h"

// `flag` says whether the saved image was cropped.
std::string getEventStringForParams(const SharedPreset& preset, bool flag);

#endif
