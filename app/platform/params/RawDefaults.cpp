/*
 * Puts the RAW settings record back to its starting values; a null record is ignored.
 */
#include "RawDefaults.h"

void initializeDefaultRawParams(LMVRAWParams* p) {
    if (!p) return;
    // The group as a whole starts off, although exposure, highlights and fill light start on with
    // amounts of 0.
    p->bEnabled = false;
    p->bLensCorrection = true;
    p->dBlacks = 0;
    p->bExposure = true;
    p->fExposure = 0;
    p->bHighlights = true;
    p->iHighlights = 0;
    p->iHighlightRange = 25;
    p->bFillLight = true;
    p->dFillLight = 0;
    p->dFillRange = 0.25;
    p->iContrast = 0;
    p->iSharpen = 3;
    p->bWhiteBalance = true;
    p->iWhiteBalance = 0;
    p->iProfile = 1;
    p->iCustomWB1 = 0;
    p->iCustomWB2 = 0;
    p->iTint = 0;
    p->iTemperature = 6500;
    p->iBitDepth = 0;
    p->bPreviewQuality = false;
}
