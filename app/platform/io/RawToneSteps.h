// The tone steps of a RAW development that follow the RAW decoder, on its linear 16-bit RGB:
// brightening to the picture's white, exposure gain, highlight roll-off, fill light, and the
// output gamma curve into 8- or 16-bit samples.
#ifndef KESTRUM_RAWTONESTEPS_H
#define KESTRUM_RAWTONESTEPS_H

#include <cstddef>
#include <cstdint>

namespace rawtone {

// The decoder's brightening rule: the gain that puts the brightest channel's level below which
// 99 % of the pixels lie at white (1 when more than 1 % are at white already). `scale` is how
// much the samples were darkened before (exposure below 0 EV, headroom for highlights); the rule
// looks at the picture as it was before that.
float autoBrightGain(const uint16_t* rgb, size_t pixels, double scale);

struct Steps {
    double gain = 1;  // linear gain on every sample
    // Highlight roll-off: values above `knee` (after the gain) are compressed so that the
    // brightest value of the picture lands on white; nothing changes when none is above 1.
    bool rollOff = false;
    double knee = 1;
    // Fill light: luminance below `fillRange` is raised, by up to 1 + `fill` times at black.
    double fill = 0;
    double fillRange = 0.125;
    // The output curve: power and toe slope (power 1 and slope 1 keep the samples linear).
    double gammaPower = 1 / 2.4;
    double gammaSlope = 12.92;
};

// Applies the steps to `pixels` samples of linear RGB (3 a pixel, rows packed) and writes them
// as 8-bit (`bits` 8) or 16-bit (native order) RGB to `out`.
void finish(const uint16_t* rgb, size_t pixels, const Steps& steps, int bits, void* out);

}  // namespace rawtone

#endif
