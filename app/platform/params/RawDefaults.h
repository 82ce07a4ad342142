// The RAW panel's default settings, shared by the Qt facade and the RAW engine.
#ifndef KESTRUM_RAWDEFAULTS_H
#define KESTRUM_RAWDEFAULTS_H

#include "LMVParams.h"

// Sets the panel's defaults; the layer and the fields not listed keep their values.
void initializeDefaultRawParams(LMVRAWParams* p);

#endif
