// The saved-settings reader on a settings file.
#include <QString>

#include "SaveSettings.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile file(data, size, ".xml");
    SaveSettings settings(QString::fromStdString(file.path()));
    settings.iColorSpace();
    return 0;
}
