// The vibrancy and dynamic-range engine is not built yet: the stage changes nothing.
#include "vibrancy_stage.h"

void s_appl_vibr_dynr_v7___adpt(LumoraImageData*, const LMIMAGEPARAM*, bool, bool) {}
