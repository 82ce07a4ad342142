// Helpers the crop preset tests share.
#ifndef KESTRUM_CROP_TEST_SUPPORT_H
#define KESTRUM_CROP_TEST_SUPPORT_H

#include "CropPreset.h"

// A crop-settings preset with the one name "user" = name.
inline SharedCropPreset named(const QString& name, bool builtIn = false) {
    SharedCropPreset p = CropPreset::create();
    p->setName(name, QStringLiteral("user"));
    p->builtIn = builtIn;
    return p;
}

#endif
