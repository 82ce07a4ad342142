// A spy world for the correction pipeline tests: a fake pre-calculation and platform behind
// the pipeline's seams, and a spy library that records every call in order.
#ifndef KESTRUM_TESTS_PIPELINE_SUPPORT_H
#define KESTRUM_TESTS_PIPELINE_SUPPORT_H

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ILMVProcessingDelegate.h"
#include "LMVLibraryEntries.h"
#include "ParametersLM.h"
#include "PipelineFormats.h"
#include "PipelineSeams.h"

namespace spy {

struct World {
    std::vector<std::string> log;
    LMVLibraryEntries library;
    LMVPROFILE profileRecord{};
    bool hasProfile = true;
    std::vector<int32_t> global, local, fusion;
    bool hasTables = false;
    FaceMeshData faces;
    std::vector<float> landmarks;
    ILMVProcessingDelegate* delegate = nullptr;
    bool redEyes = false;
    bool imageLoaded = false;
    int fullWidth = 0, fullHeight = 0;
    LMVImageTransfer fullImage{}, previewImage{};
    bool hasFullImage = false, hasPreviewImage = false;
    std::vector<LMVPARAM> blocks;  // every block LMV_Apply received
    int autoStrength = 0;          // written back by LMV_Apply when automatic
    int applyResult = 0;
    int failApplyAt = -1;  // the LMV_Apply call (0 first) that answers failApplyCode
    int failApplyCode = 0;
    uint32_t redEyeResult = 0;  // answered by the red-eye library's correction
    bool faceKitResult = true;  // answered by the face kit
    int sharpenResult = 0;      // answered by LMV_Sharpen
    int applyDelta = 0;         // LMV_Apply adds this to every sample of an 8-bit buffer
    std::vector<int> freshSaw;  // the first sample of each picture a fresh analysis read
    int fillMaskCalls = 0;
    LMVBGMASKPARAM lastMaskSettings{};
    int sharpenAmount = -1;
    float sharpenRadius = -1;
    float autoSharpness = 60.0f;
    int resizeCalls = 0;
    double bgR = 10, bgG = 20, bgB = 30;
};

World& world();

// Fake objects: the pipeline only passes these pointers back to the seams.
PrecalcParams* precalc();
PrecalcParams* freshPrecalcHandle();
LMVPlatformImpl* platform();

// Installs the seams and the spy library into a new world and returns it.
World& install();
void uninstall();

// Identity dynamic tables (gain 1, offset 0 everywhere, fusion 0).
void identityTables(std::vector<int32_t>* global, std::vector<int32_t>* local,
                    std::vector<int32_t>* fusion);

std::vector<uint8_t> randomPixels(size_t bytes, unsigned seed);

// A run with every feature off (all groups closed) and opacity 100.
ParametersLM quietRun();

}  // namespace spy

#endif
