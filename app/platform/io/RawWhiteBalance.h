// White balance of a RAW development as camera channel multipliers: a colour temperature and tint
// give a white point on the Planckian locus (below 4000 K) or the daylight locus (from 5000 K,
// blended between), which the camera's colour matrix turns into the multipliers that make that
// white neutral.
#ifndef KESTRUM_RAWWHITEBALANCE_H
#define KESTRUM_RAWWHITEBALANCE_H

#include <array>

namespace rawwb {

// The white-balance modes of the RAW record.
enum Mode {
    AsShot = 0,
    Incandescent = 1,
    Fluorescent = 2,
    Sunny = 3,
    Cloudy = 4,
    Shady = 5,
    Flash = 6,
    CustomMultipliers = 128,
    CustomTemperature = 129,
};

struct Illuminant {
    int temperature;  // kelvin
    int tint;         // the panel's units: positive compensates green light (adds magenta)
};

// The light a preset mode stands for; false for As Shot and the custom modes.
bool presetIlluminant(int mode, Illuminant* out);

// CIE 1931 xy of the white point of `temperature` kelvin (clamped to 1500 … 25000) moved across
// the locus by `tint`.
std::array<double, 2> whitePoint(double temperature, double tint);

// Camera multipliers (green = 1) that make the white point neutral. `camXyz` is the camera's
// XYZ-to-camera matrix, one row per camera colour; all zero means a camera whose channels are
// linear sRGB. `colors` is 3 or 4 (the fourth row is used only when it is not zero; otherwise
// the fourth multiplier repeats green).
std::array<float, 4> multipliers(const float camXyz[4][3], int colors, double temperature,
                                 double tint);

}  // namespace rawwb

#endif
