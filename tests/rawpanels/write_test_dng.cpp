// Writes the small Bayer DNG of the RAW tests to the path given (used by the screenshot script).
#include <cstdio>

#include "imageread_fixtures.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.dng [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    const int w = argc > 3 ? std::atoi(argv[2]) : 600;
    const int h = argc > 3 ? std::atoi(argv[3]) : 400;
    return imageread_fixtures::writeBayerDng(argv[1], w, h) ? 0 : 1;
}
