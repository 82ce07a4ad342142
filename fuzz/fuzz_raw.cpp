// Camera RAW files through the RAW engine and LibRaw.
#include <string>

#include "LMVRawEngine.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static void* libraw = LmvPlatformRawInit("libraw.so.20");
    if (!libraw) std::abort();
    FuzzFile file(data, size, ".dng");
    LMVRawEngine engine(LMVRAWENGINE_LIBRAW, libraw);
    if (engine.initWithFile(file.c_str())) {
        std::string camera, lens;
        engine.getRawProperties(&camera, &lens);
        LMVImageTransfer thumbnail{};  // the engine frees what data[0] holds
        engine.deliverImage(0, 64, &thumbnail, nullptr, nullptr);
        std::free(thumbnail.data[0]);
    }
    return 0;
}
