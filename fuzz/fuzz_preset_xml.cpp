// Preset files: the library's preset reader on XML text.
#include "LumoraPro.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzzText(data, size);
    LMVPARAM param;
    LMV_ReadPresetsFromStream(&param, text.c_str());
    return 0;
}
