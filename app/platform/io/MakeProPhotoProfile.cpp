// Build step: writes the ProPhoto profile that the program ships in supportfiles/Profiles.
#include <cstdio>

#include "OutputColorSpace.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.icm\n", argv[0]);
        return 2;
    }
    if (!writeProPhotoProfile(argv[1])) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
