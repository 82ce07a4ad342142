// Colour fidelity and light diffusion are not built yet: the stage changes nothing.
#include "fidelity_stage.h"

int32_t DCF_correction8(DCFMODE, float, int32_t, float, uint8_t*, uint8_t*, uint8_t*, int32_t,
                        int32_t, int32_t, int32_t) {
    return 1;
}
int32_t DCF_correction16(DCFMODE, float, int32_t, float, uint16_t*, uint16_t*, uint16_t*, int32_t,
                         int32_t, int32_t, int32_t) {
    return 1;
}
int32_t LightDiffusion8(float, uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t) {
    return 1;
}
int32_t LightDiffusion16(float, uint16_t*, uint16_t*, uint16_t*, int32_t, int32_t, int32_t,
                         int32_t) {
    return 1;
}
