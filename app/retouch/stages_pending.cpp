// Retouch stages whose work is not built yet: each leaves the picture as it is.
#include "retouch_stages.h"

bool doEyeCircles(uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, bool, int,
                  DEBUGRETOUCHParam*, RetouchThreadParam*) {
    return true;
}

bool doTeethWhitening(uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, int, uint8_t*, int,
                      bool, DEBUGRETOUCHParam*, RetouchThreadParam*) {
    return true;
}

bool doEyeEnhance(uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, int, bool, int,
                  DEBUGRETOUCHParam*, RetouchThreadParam*) {
    return true;
}

bool doEyeEnlarge(uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, int, DEBUGRETOUCHParam*,
                  RetouchThreadParam*) {
    return true;
}
