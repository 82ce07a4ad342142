// Lens correction of a developed RAW picture through the lens database: vignetting, distortion
// and lateral chromatic aberration for the camera and lens named in the file.
#ifndef KESTRUM_RAWLENSCORRECTION_H
#define KESTRUM_RAWLENSCORRECTION_H

#include <cstdint>
#include <string>

namespace rawlens {

struct Shot {
    std::string make;       // camera maker as the RAW decoder reads it
    std::string model;      // camera model without the maker
    std::string lens;       // lens name
    float focalLength = 0;  // mm
    float aperture = 0;     // f-number; 0 leaves vignetting alone
};

// Loads the database once (a fraction of a second); later calls return at once.
void preload();

// Whether the database holds a profile for the lens of this shot.
bool hasProfile(const Shot& shot);
// The same for the texts the platform reports: camera "maker model" and the lens name.
bool hasProfile(const std::string& camera, const std::string& lens);

// Corrects packed linear 16-bit RGB (3 samples a pixel, `stride` in samples) in place. Returns
// false, leaving the picture alone, when the lens has no profile or nothing applies.
bool correct(const Shot& shot, uint16_t* pixels, int width, int height, int stride);

}  // namespace rawlens

#endif
