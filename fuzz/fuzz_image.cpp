// Picture files: the platform's reader (sniffing, decoding, metadata, conversion to sRGB) on
// one file type per build of this file, named by IMAGE_SUFFIX.
#include "BitmapUtils.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile file(data, size, IMAGE_SUFFIX);
    ImageReadReport report;
    int iso = 0, orientation = 0;
    bool flash = false;
    std::string camera, lens;
    float aperture = 0, focal = 0, bias = 0, shutter = 0;
    BitmapUtils::sRGBA8imageFromFileName(file.path(), &iso, &orientation, &flash, &camera, &lens,
                                         &aperture, &focal, &bias, &shutter, 0, &report);
    return 0;
}
