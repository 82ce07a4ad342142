// Scene presets: the engine's scene-preset loader on XML text.
#include "LumoraPro.h"
#include "fuzz_input.h"
#include "scenes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made once and kept for all inputs, so only the loading is repeated.
    static LMVENGINE* engine = LMV_CreateEngine();
    const std::string text = fuzzText(data, size);
    int group = 0;
    if (LMV_LoadScenePresetsFromStream(engine, text.c_str(), int(text.size()), 0, &group) == 0) {
        LMVPARAM param;
        // Asks for ids 0 to 7 however many presets the text held, so absent ids are tried too.
        for (int id = 0; id < 8; ++id) LMV_ReadScenePreset(&param, engine, id);
        LMVSCENEDESCRIPTION description;
        LMV_GetSceneDescription(engine, 0, &description);
    }
    return 0;
}
