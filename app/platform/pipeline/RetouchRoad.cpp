/*
 * Turns a run's face switches and amounts into the retouch engine's parameter block, then drives
 * the engine in two steps on the caller's buffer. The precalc step feeds the profile with face
 * data, skin segmentation and pixels; the apply step then changes the pixels through that same
 * profile, so the order is fixed.
 */
#include "RetouchRoad.h"

#include <cstring>

#include "ParametersLM.h"
#include "PipelineSeams.h"
#include "lmvretouch.h"

// The block is passed as a plain int32_t array, so a struct of another size must stop the build.
static_assert(sizeof(LMVRetouchParams) == 33 * 4, "retouch block of 33 words");

// Words not assigned below stay 0, and a null run gives a block of zeros.
void fillRetouchBlock(const ParametersLM* run, int32_t words[33]) {
    std::memset(words, 0, 33 * sizeof(int32_t));
    if (!run) return;
    words[1] = run->fbSmoothOn ? 1 : 0;
    words[2] = run->fbSmooth;
    words[5] = run->fbEyeEnlargeOn ? 1 : 0;
    words[6] = run->fbEyeEnlarge;
    words[7] = run->fbEyeEnhanceOn ? 1 : 0;
    words[8] = run->fbEyeEnhance;
    words[9] = run->fbEyeCirclesOn ? 1 : 0;
    words[10] = run->fbEyeCircles;
    words[11] = run->fbTeethOn ? 1 : 0;
    words[12] = run->fbTeeth;
    words[13] = run->fbBlemishOn ? 1 : 0;
    words[14] = run->fbBlemish;
    words[17] = run->fbDeflashOn ? 1 : 0;
    words[18] = run->fbDeflash;
    words[22] = run->fbDepthVolumeOn ? 1 : 0;
    words[23] = run->fbDepthVolume;
}

int runRetouchRoad(const ParametersLM* run, uint8_t* pixels, int depth, int width, int height,
                   int stride, int channels, PrecalcParams* precalc) {
    if (!run || !pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return 0;
    PipelineSeams& seams = pipelineSeams();
    LMVPlatformImpl* platform = seams.precalcPlatform(precalc);
    const FaceMeshData faces = seams.faceMesh(platform);
    const bool is16 = depth == 1;
    const bool alpha = channels == 4;
    int fullWidth = 0, fullHeight = 0;
    seams.imageProperties(platform, &fullWidth, &fullHeight);
    // Without a known full size the buffer counts as the whole picture.
    if (fullWidth == 0 || fullHeight == 0) {
        fullWidth = width;
        fullHeight = height;
    }
    void* profile = seams.retouchProfile(precalc);
    if (!profile) return 0;  // no face analysis: nothing to retouch
    lmvretouch_precalc(profile, seams.skinSegmentation(platform), nullptr, fullWidth, fullHeight,
                       faces.faceCount, faces.landmarks, faces.blendShapes, faces.skinTypes, pixels,
                       width, height, stride, is16, 0, alpha);
    int32_t block[33];
    fillRetouchBlock(run, block);
    return lmvretouch_apply(profile, pixels, width, height, stride, is16, 0, alpha, block);
}
