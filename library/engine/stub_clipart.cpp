// Clip-art detection is not built yet: no descriptors, never clip art.
#include "imageparam.h"

void calcGradientDescriptors(LMIMAGEPARAM*, const uint8_t*, int32_t, int32_t, int32_t) {}
int32_t isCartoon(LMIMAGEPARAM*, int32_t) {
    return 0;
}
