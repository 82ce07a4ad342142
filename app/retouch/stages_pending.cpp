// Retouch stages whose work is not built yet: each leaves the picture as it is.
#include "retouch_stages.h"

bool doBlemish(uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, bool, int,
               DEBUGRETOUCHParam*, RetouchThreadParam*) {
    return true;
}

int doSkinSmoothing(uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, bool, int,
                    DEBUGRETOUCHParam*, RetouchThreadParam*) {
    return 1;
}

bool doDepthAndVolume(uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, int, int,
                      DEBUGRETOUCHParam*, RetouchThreadParam*) {
    return true;
}
