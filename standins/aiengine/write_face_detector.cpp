// Writes dlib's built-in frontal-face detector, decoded from dlib's compressed copy and
// serialised as dlib reads it, as a C++ source of one byte array:
//   write_face_detector OUTPUT.cpp
#include <dlib/image_processing/frontal_face_detector.h>

#include <cstdio>
#include <sstream>
#include <string>

// Serialises the detector in memory, checks it by a round trip, and only then writes the array to
// a side file that is renamed to the output name, so a failed run leaves no half-written source
// there.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    std::ostringstream serialised;
    dlib::serialize(dlib::get_frontal_face_detector(), serialised);
    const std::string bytes = serialised.str();
    // The bytes must read back as the same detector.
    {
        std::istringstream in(bytes);
        dlib::frontal_face_detector read;
        dlib::deserialize(read, in);
        std::ostringstream again;
        dlib::serialize(read, again);
        if (again.str() != bytes) {
            std::fprintf(stderr, "%s: the serialised detector does not read back\n", argv[0]);
            return 1;
        }
    }
    const std::string part = std::string(argv[1]) + ".part";
    FILE* out = std::fopen(part.c_str(), "w");
    if (!out) {
        std::perror(part.c_str());
        return 1;
    }
    // A const at namespace scope has internal linkage in C++; the extern declarations written
    // first let other sources link to both names.
    std::fprintf(out,
                 "// Written by write_face_detector: dlib's frontal-face detector, serialised.\n"
                 "#include <cstddef>\n"
                 "extern const unsigned char kFrontalFaceDetector[];\n"
                 "extern const size_t kFrontalFaceDetectorSize;\n"
                 "const unsigned char kFrontalFaceDetector[] = {\n");
    // Through unsigned char, byte 0xFF prints as 255, where a signed char would give 4294967295. A
    // line ends after i = 23, 47 and so on.
    for (size_t i = 0; i < bytes.size(); ++i)
        std::fprintf(out, "%u,%s", unsigned(static_cast<unsigned char>(bytes[i])),
                     i % 24 == 23 ? "\n" : "");
    std::fprintf(out, "};\nconst size_t kFrontalFaceDetectorSize = %zu;\n", bytes.size());
    const bool written = std::fflush(out) == 0 && !std::ferror(out);
    // fclose stands first so that it runs even after a failed write; the rename happens only once
    // everything has succeeded.
    if (std::fclose(out) != 0 || !written || std::rename(part.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        std::remove(part.c_str());
        return 1;
    }
    return 0;
}
