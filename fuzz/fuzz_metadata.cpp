// Metadata: camera properties read with exiv2 from a JPEG, and the IPTC record repair.
#include <vector>

#include "ImageDecoders.h"
#include "OutputMetadata.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    patchIptcBytes(bytes);
    FuzzFile file(data, size, ".jpg");
    DecodedImage image;
    imagedecode::CameraProperties props;
    imagedecode::readCameraProperties(file.path(), image, props);
    return 0;
}
