// Writes the raw copy of dlib's 68-point shape predictor that the face library reads in place
// of dlib's file:
//   write_landmark_model SOURCE.dat OUTPUT.raw
// Without the source file the output is left empty, and the library reads dlib's file itself.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "landmark_model.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE.dat OUTPUT.raw\n", argv[0]);
        return 2;
    }
    const std::string source = argv[1], output = argv[2], part = output + ".part";
    std::string bytes;
    std::ifstream in(source, std::ios::binary);
    if (in) {
        lmvfaces::LandmarkModel model;
        try {
            lmvfaces::readDlibModel(in, &model);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", source.c_str(), e.what());
            return 1;
        }
        std::ostringstream raw;
        if (!lmvfaces::writeRawModel(model, source, raw)) {
            std::fprintf(stderr, "%s: the raw copy could not be made\n", source.c_str());
            return 1;
        }
        bytes = raw.str();
        // The copy must read back as the same model.
        lmvfaces::LandmarkModel again;
        if (!lmvfaces::readRawModel(bytes.data(), bytes.size(), source, &again) ||
            !(again == model)) {
            std::fprintf(stderr, "%s: the raw copy does not read back\n", argv[0]);
            return 1;
        }
    } else {
        std::fprintf(stderr, "%s: no %s, so no raw copy of it\n", argv[0], source.c_str());
    }
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out || std::rename(part.c_str(), output.c_str()) != 0) {
        std::perror(output.c_str());
        std::remove(part.c_str());
        return 1;
    }
    return 0;
}
