// Development of a camera RAW file through the RAW engine into an upright RGBA picture.
#ifndef KESTRUM_RAWDEVELOPMENT_H
#define KESTRUM_RAWDEVELOPMENT_H

#include <memory>
#include <string>

#include "BitmapUtils.h"
#include "LMVPlatformTypes.h"

// Null without a library handle or when the engine cannot open or develop the file. Camera
// ("make model") and lens are set on success; a null one is skipped. Without a record the
// engine's defaults are used.
std::unique_ptr<BitmapImageRep> developRawPicture(const std::string& path, void* rawLibrary,
                                                  LMVRAWParams* rawParams, std::string* camera,
                                                  std::string* lens);

#endif
