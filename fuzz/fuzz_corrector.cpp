// Picture files through the command-line corrector's own reader (JPEG, PNG, PPM).
#include "bench_image_io.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile file(data, size);
    BenchImage image;
    std::string error;
    readImage(file.path(), image, error);
    return 0;
}
