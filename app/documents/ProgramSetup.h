// What this program hands its platforms: the setup record filled from the environment that
// start-up configures. The platform itself never reads the environment.
#ifndef KESTRUM_PROGRAMSETUP_H
#define KESTRUM_PROGRAMSETUP_H

#include "PlatformSetup.h"

// The record every platform of the program is built with: filled from the environment at the
// first call (start-up makes it once it has configured the environment), the same afterwards.
// The services read the environment at each use.
const PlatformSetup& programPlatformSetup();
// A new record from the environment as it is now.
PlatformSetup platformSetupFromEnvironment();
// The product line the product id names.
ProductLine programProductLine();

#endif
