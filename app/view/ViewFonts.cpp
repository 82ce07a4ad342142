/*
 * Leaves the font set-up to Environment, which installs the fallbacks.
 */
#include "ViewFonts.h"

#include "Environment.h"

void installViewFonts() {
    Environment::installFontFallbacks();
}
