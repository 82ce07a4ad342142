// Lookup-table files: one reader per build of this file, chosen by LUT_FORMAT.
#include "LutContext.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile file(data, size, "." LUT_FORMAT);
    LutContext* context = createLutContext(nullptr);
    if (!context) return 0;
    if (setLutContextPath(context, file.c_str()) && lut3d_init(context, LUT_FORMAT) == LUT_OK) {
        uint8_t pixels[2 * 3] = {0, 64, 128, 255, 32, 200};
        apply_lut_lmv(context, pixels, 6, 2, 1, false, false, false, 2, 100);
    }
    deleteLutContext(context);
    return 0;
}
