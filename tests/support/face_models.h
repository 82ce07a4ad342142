// The four face models of our AI engine library (face detection front and back, face mesh,
// face shape), opened like the program does.
#ifndef KESTRUM_TEST_FACE_MODELS_H
#define KESTRUM_TEST_FACE_MODELS_H

#include <dlfcn.h>

#include <string>

#include "ILMVAIEngine.h"

namespace test_support {

// Loads the engine library, creates one engine from each model file in the given folder and frees
// them all in the destructor; a failed load raises no error, so callers check ready() before using
// the pointers.
struct FaceModels {
    FaceModels(const char* libraryPath, const std::string& modelDir) {
        library = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        auto create = reinterpret_cast<LMVCreateAIEngineFn>(dlsym(library, "createLMVAIEngine"));
        if (!create) return;
        fdfront = create((modelDir + "/fdfront.pnn").c_str());
        fdback = create((modelDir + "/fdback.pnn").c_str());
        facemesh = create((modelDir + "/facemesh.pnn").c_str());
        faceshape = create((modelDir + "/faceshape.pnn").c_str());
    }
    ~FaceModels() {
        // Engines go before the library, since release() runs code that dlclose may unmap; after a
        // partial load the null ones are skipped.
        for (ILMVAIEngine* e : {fdfront, fdback, facemesh, faceshape})
            if (e) e->release();
        if (library) dlclose(library);
    }
    // A copy would release the same engines a second time.
    FaceModels(const FaceModels&) = delete;
    FaceModels& operator=(const FaceModels&) = delete;
    bool ready() const { return fdfront && fdback && facemesh && faceshape; }

    // These defaults are set before the constructor's body runs, so its early returns leave
    // ready() false.
    void* library = nullptr;
    ILMVAIEngine* fdfront = nullptr;
    ILMVAIEngine* fdback = nullptr;
    ILMVAIEngine* facemesh = nullptr;
    ILMVAIEngine* faceshape = nullptr;
};

}  // namespace test_support

#endif
