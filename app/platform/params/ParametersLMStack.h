// ParametersLMStack: the platform's own layered parameter stack, made from every
// LMVParamsStack the platform receives. It owns its arrays, so the caller's arrays may go away
// as soon as a call returns.
#ifndef KESTRUM_PARAMETERSLMSTACK_H
#define KESTRUM_PARAMETERSLMSTACK_H

#include <vector>

#include "LMVPlatformTypes.h"
#include "ParametersLM.h"

class ParametersLMStack {
public:
    // `count` default layers; mask 0 covers the whole image, the others are off; the default
    // crop record; no faces. A count below 1 gives one layer.
    explicit ParametersLMStack(int count);

    // Converts the first min(count, stack count) layers with their masks, the crop record and
    // the faces; layers beyond keep their values. A null stack changes nothing.
    void FromLMVParamsStack(const LMVParamsStack* stack, const LMVSaveSettings* saveSettings);
    // The same copy from another stack; the count does not change.
    void CopyParams(const ParametersLMStack* other);
    // Replaces the faces by a copy; null or a count below 1 leaves none. Null leaves the faces
    // to be detected; an array with a count below 1 gives "none": nothing is detected.
    void CopyFaces(const LMV_FACE* faces, int faceCount);

    bool IsEqual(const ParametersLMStack* other) const;
    int numStackRuns() const;
    bool doLM() const;
    bool doFB() const;
    bool doRedEye() const;
    bool doNoise() const;
    bool Skip() const { return skip; }
    void setDoFB(bool enabled);
    void setForDetector(LMVDetector*) {}

    // The faces given: null when none were (the platform detects them); with facesGiven and
    // no face, a valid address and faceCount 0 (the caller wants no face corrected).
    const LMV_FACE* facesData() const;

    std::vector<ParametersLM> layers;
    std::vector<LMVMask> masks;
    LMVCropSettings crop;
    std::vector<LMV_FACE> faces;
    int faceCount = 0;
    bool facesGiven = false;  // the faces are the caller's, none if faceCount is 0
    int saveCalcOption = 0;   // extra mode of the pre-calculation in a file job
    int count = 0;
    bool skip = false;  // the image is marked to be skipped: nothing is corrected
};

#endif
