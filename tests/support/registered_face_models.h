// The face models of our AI engine library, registered with the environment for every platform
// made while they live; and the face-test photograph the face tests run on.
#ifndef KESTRUM_TEST_REGISTERED_FACE_MODELS_H
#define KESTRUM_TEST_REGISTERED_FACE_MODELS_H

#include <string>

#include "Environment.h"
#include "face_models.h"

namespace test_support {

constexpr char kFaceTestPhoto[] = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";

struct RegisteredFaceModels : FaceModels {
    RegisteredFaceModels(const char* libraryPath, const std::string& modelDir)
        : FaceModels(libraryPath, modelDir) {
        Environment::setAiEngineFDfront(fdfront);
        Environment::setAiEngineFDback(fdback);
        Environment::setAiEngineFacemesh(facemesh);
        Environment::setAiEngineFaceshape(faceshape);
    }
    ~RegisteredFaceModels() {
        Environment::setAiEngineFDfront(nullptr);
        Environment::setAiEngineFDback(nullptr);
        Environment::setAiEngineFacemesh(nullptr);
        Environment::setAiEngineFaceshape(nullptr);
    }
};

}  // namespace test_support

#endif
