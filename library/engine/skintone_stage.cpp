// The skin-tone adjustment is not built yet: the stage changes nothing.
#include "skintone_stage.h"

void sdf_modi_skin_ia8(const uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t,
                       float) {}
void sdf_modi_skin_ia16(const uint16_t*, uint16_t*, uint16_t*, int32_t, int32_t, int32_t, int32_t,
                        float) {}
