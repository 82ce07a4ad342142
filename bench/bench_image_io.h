// Small image reading and writing for the command-line programs (JPEG, PNG, PPM).
#ifndef LMV_BENCH_IMAGE_IO_H
#define LMV_BENCH_IMAGE_IO_H

#include <cstdint>
#include <string>
#include <vector>

struct BenchImage {
    int width = 0;
    int height = 0;
    int bits = 8;                 // 8: samples in rgb; 16: samples in rgb16
    std::vector<uint8_t> rgb;     // interleaved R, G, B, 8 bits
    std::vector<uint16_t> rgb16;  // interleaved R, G, B, 16 bits (16-bit PNG and PPM files)
};

// Reads a JPEG, PNG or PPM (binary or ASCII); false with the exact reason on failure. 16-bit
// PNG and PPM files keep their 16 bits; the pixels are turned upright from the EXIF orientation.
bool readImage(const std::string& path, BenchImage& image, std::string& error);
// The width, height and bits per sample that readImage would give `path`, from its header
// alone (JPEG, PNG, PPM); false when the header does not say. Width and height are the
// stored ones: an EXIF turn swaps them, which leaves their product.
bool peekImageSize(const std::string& path, int& width, int& height, int& bits);
// The suffix of the partial file that writeImage writes before renaming it to its name.
constexpr const char* kPartialSuffix = ".part";

// Writes a JPEG (quality 92) or PNG by the file's extension; the file is written under a
// temporary name (path + kPartialSuffix, locked while it is written) and renamed, so it is
// complete or absent. Without `replace` an existing file at `path` is kept and the write fails.
// A 16-bit image becomes a 16-bit PNG, or a JPEG of its high bytes.
bool writeImage(const std::string& path, const BenchImage& image, std::string& error,
                bool replace = true);
// Opens `temp` for writing and takes its lock, which the process holds until it closes the file:
// a partial file nobody holds was left by a run that is gone. -1 with errno set on failure.
int openLockedPart(const std::string& temp);
// Removes the partial file `path` when the run that wrote it is gone: no process holds its lock
// (where the file system has no locks: it has not changed for `staleSeconds`). Only a regular
// file of this user; true when it was removed.
bool removeAbandonedPart(const std::string& path, long staleSeconds);
// Writes an 8-bit binary PPM (the high bytes of 16-bit samples), for the comparison tools.
bool writePpm(const std::string& path, const BenchImage& image);
// A generated photograph-like test image: sky gradient, a warm subject, noise, a cast.
BenchImage generateImage(int width, int height, unsigned seed);

#endif
