// The face retouch road of a correction run: fills the image's retouch profile once with the
// platform's face-mesh data and retouches the buffer with the run's face parameters.
#ifndef KESTRUM_RETOUCHROAD_H
#define KESTRUM_RETOUCHROAD_H

#include <cstdint>

class ParametersLM;
class PrecalcParams;

// The 33 words of the retouch parameter block filled from a run.
void fillRetouchBlock(const ParametersLM* run, int32_t words[33]);

// Interleaved R, G, B(, A) pixels of `channels` (3 or 4) samples; depth 0 8-bit, 1 16-bit.
// The retouch engine's result: 0 when done or when there is nothing to retouch (no buffer, no
// retouch profile), -1 when the engine could not work on the buffer (left untouched then).
int runRetouchRoad(const ParametersLM* run, uint8_t* pixels, int depth, int width, int height,
                   int stride, int channels, PrecalcParams* precalc);

#endif
