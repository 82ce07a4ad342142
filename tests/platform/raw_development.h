// Loads a file through the Qt platform facade with a RAW library handle and a RAW record, and
// returns what the RAW panels and tests look at: status, RAW flag, camera, lens, picture.
#ifndef KESTRUM_TESTS_RAW_DEVELOPMENT_H
#define KESTRUM_TESTS_RAW_DEVELOPMENT_H

#include <QImage>
#include <QString>
#include <string>

#include "ProgramSetup.h"
#include "QLMVPlatform.h"

namespace raw_development {

struct Development {
    int status = -2;
    bool raw = true;
    std::string camera, lens;
    QImage picture;
};

inline Development develop(const std::string& path, void* handle, LMVRAWParams* record = nullptr) {
    QLMVPlatform facade(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
    Development d;
    d.status = facade.loadImageFromFile(QString::fromStdString(path), nullptr, 240, nullptr, handle,
                                        record);
    if (d.status != 0) return d;
    int w = 0, h = 0;
    facade.getImageProperties(&d.raw, &d.camera, &d.lens, &w, &h, nullptr, nullptr, nullptr,
                              nullptr, nullptr);
    facade.getImage(d.picture, true, false);
    return d;
}

}  // namespace raw_development

#endif
