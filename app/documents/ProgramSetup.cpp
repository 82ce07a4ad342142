/*
 * Bridges the global Environment and the setup record a platform is built with. Ids, directories,
 * profile and thumbnail shape are filled in when a record is made and stay as they were. Engines,
 * lock, switches and handles go through a service object that asks Environment at each call, so a
 * record made earlier still gets the current answers.
 */
#include "ProgramSetup.h"

#include "Environment.h"

namespace {

// The environment's engines and switches.
class EnvironmentServices : public PlatformServices {
public:
    // The switch has no default label, so compilers that check enum switches can report an Engine
    // value without a case. At run time such a value leaves the switch and gives nullptr.
    ILMVAIEngine* engine(Engine which) const override {
        switch (which) {
            case Engine::Dynamic:
                return Environment::aiEngineDynamic();
            case Engine::FaceFront:
                return Environment::aiEngineFDfront();
            case Engine::FaceBack:
                return Environment::aiEngineFDback();
            case Engine::Facemesh:
                return Environment::aiEngineFacemesh();
            case Engine::Faceshape:
                return Environment::aiEngineFaceshape();
            case Engine::SkinSegmentation:
                return Environment::aiEngineSkinsegm();
            case Engine::Aicolor:
                return Environment::aiEngineAicolor();
            case Engine::Scene:
                return Environment::aiEngine();
            case Engine::SceneSecondary:
                return Environment::aiEngineSecondary();
            case Engine::Skintone:
                return Environment::aiEngineSkintone();
        }
        return nullptr;
    }
    // Returned by reference so that all users lock the one object in Environment.
    QReadWriteLock& sceneEngineLock() const override { return Environment::m_sdEngineReloadLock; }
    int classFromTwoModels(int modelId, int primaryClass, int secondaryClass) const override {
        return Environment::classFromTwoModels(modelId, primaryClass, secondaryClass);
    }
    bool needSkintoneDetection() const override { return Environment::needSkintoneDetection(); }
    ILMVProcessingDelegate* processingDelegate() const override {
        return Environment::processingDelegate();
    }
    void* rawLibHandle() const override { return Environment::rawLibHandle(); }
    QColorSpace displayColorSpace() const override { return Environment::displayColorSpace(); }
};

}  // namespace

PlatformSetup platformSetupFromEnvironment() {
    // The service object has no state of its own, so one instance, made at the first call, is
    // shared by all records.
    static const auto services = std::make_shared<const EnvironmentServices>();
    PlatformSetup setup;
    setup.productId = QByteArray(Environment::productId());
    setup.binDirectory = Environment::binDirectory();
    setup.workDirectory = Environment::workDirectory();
    setup.looksLocation = Environment::looksLocation();
    setup.profile = Environment::productProfile();
    setup.squareThumbnails = Environment::squareThumbnailsInFilmStrip();
    setup.services = services;
    return setup;
}

const PlatformSetup& programPlatformSetup() {
    // A call before Environment is configured would freeze the unconfigured values for the rest of
    // the run.
    static const PlatformSetup setup = platformSetupFromEnvironment();
    return setup;
}

ProductLine programProductLine() {
    return Environment::productProfile().line;
}
