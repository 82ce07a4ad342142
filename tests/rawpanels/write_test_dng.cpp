// Writes a small Bayer DNG with the shared DNG writer (used by the screenshot scripts and as a
// seed maker). Options: --grid (a line grid instead of a grey ramp), --lens (tagged as a camera
// and lens the lens database knows, 10 mm at f/8), --white N (white level).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dng_writer.h"

int main(int argc, char** argv) {
    dng_writer::Options o;
    std::string path;
    bool grid = false;
    int sizes = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--grid") == 0) {
            grid = true;
        } else if (std::strcmp(a, "--lens") == 0) {
            o.make = "Canon";
            o.model = "Canon EOS 40D";
            o.lens = "Canon EF-S 10-22mm f/3.5-4.5 USM";
            o.focalLength = 10;
            o.aperture = 8;
        } else if (std::strcmp(a, "--white") == 0 && i + 1 < argc) {
            o.white = uint16_t(std::atoi(argv[++i]));
        } else if (path.empty()) {
            path = a;
        } else if (sizes == 0) {
            o.width = std::atoi(a);
            ++sizes;
        } else if (sizes == 1) {
            o.height = std::atoi(a);
            ++sizes;
        }
    }
    if (path.empty() || o.width < 22 || o.height < 22) {
        std::fprintf(stderr, "usage: %s OUTPUT.dng [WIDTH HEIGHT] [--grid] [--lens] [--white N]\n",
                     argv[0]);
        return 2;
    }
    if (grid) o.scene = dng_writer::grid(o.width, o.height, 12);
    return dng_writer::write(path, o) ? 0 : 1;
}
