/*
 * Corrects one photograph the way the program would, through the platform library and its AI
 * models. open() must succeed first: it registers the models with Environment and fills the preset
 * manager, and correct() then loads, detects, picks a preset and renders for each picture. The
 * models reach the platform through Environment's static setters rather than as arguments, so they
 * are shared by the whole process, and a second ProgramRoad would replace or clear the
 * registrations of the first. Both methods report failure by returning false with a message in
 * error.
 */
#include "quality_program.h"

#include <dlfcn.h>

#include <QImage>
#include <QList>
#include <QString>
#include <cstring>
#include <vector>

#include "Environment.h"
#include "ILMVAIEngine.h"
#include "Preset.h"
#include "PresetFile.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SDEngineHolder.h"

namespace {

// The built-in preset files in the order the program reads them.
const char* const kPresetFiles[] = {
    "sd.preset",          "sd-pro.preset",     "School_and_Sports.preset",
    "attractions.preset", "landscapes.preset", "objects.preset",
    "people.preset",      "other.preset",      "retouching.preset"};

// The preview size of the program's display loads.
constexpr int kPreviewSize = 2400;

}  // namespace

struct ProgramRoad::State {
    void* library = nullptr;
    std::vector<ILMVAIEngine*> engines;
    std::unique_ptr<SDEngineHolder> holder;
    PresetManager manager;

    // The order matters. Environment drops its pointers first, so it never refers to a destroyed
    // engine; the library closes last, because release() runs code that lies in it. A partly
    // finished open() is cleaned up here too, with whatever engines it had collected.
    ~State() {
        Environment::setAiEngineDynamic(nullptr);
        Environment::setAiEngineFDfront(nullptr);
        Environment::setAiEngineFDback(nullptr);
        Environment::setAiEngineFacemesh(nullptr);
        Environment::setAiEngineFaceshape(nullptr);
        Environment::setAiEngineSkinsegm(nullptr);
        Environment::setAiEngineAicolor(nullptr);
        Environment::setSDEngineHolder(nullptr);
        holder.reset();
        for (ILMVAIEngine* engine : engines)
            if (engine) engine->release();
        if (library) dlclose(library);
    }
};

ProgramRoad::ProgramRoad() : m(new State) {}

// Defined here, where State is complete, since the unique_ptr in the header cannot delete an
// incomplete type.
ProgramRoad::~ProgramRoad() = default;

bool ProgramRoad::open(const std::string& libDir, const std::string& resourcesDir,
                       const std::string& presetsDir, std::string& error) {
    // libDir reaches the dlopen below only through this setting, so it has to come before
    // libraryPath() is asked.
    Environment::setBinDirectory(QString::fromStdString(libDir));
    Environment::setResourcesDirectory(QString::fromStdString(resourcesDir));
    m->library = dlopen(QFile::encodeName(SDEngineHolder::libraryPath()).constData(),
                        RTLD_LAZY | RTLD_LOCAL);
    auto factory =
        m->library ? reinterpret_cast<LMVCreateAIEngineFn>(dlsym(m->library, "createLMVAIEngine"))
                   : nullptr;
    // Reached both when the library does not open and when it lacks the factory function; the
    // message is the same.
    if (!factory) {
        error = "cannot open the AI engine library " + SDEngineHolder::libraryPath().toStdString();
        return false;
    }
    // The models the program registers at start, in its order.
    const char* names[] = {"dynamic.pnn",   "fdfront.pnn",  "fdback.pnn", "facemesh.pnn",
                           "faceshape.pnn", "skinsegm.pnn", "aicolor.pnn"};
    // Paired with names by index: entry 2 registers the engine made from fdback.pnn. Adding or
    // moving a model means changing both arrays alike, and clearing its registration in ~State.
    void (*registrars[])(ILMVAIEngine*) = {
        &Environment::setAiEngineDynamic,   &Environment::setAiEngineFDfront,
        &Environment::setAiEngineFDback,    &Environment::setAiEngineFacemesh,
        &Environment::setAiEngineFaceshape, &Environment::setAiEngineSkinsegm,
        &Environment::setAiEngineAicolor};
    for (size_t i = 0; i < sizeof names / sizeof *names; ++i) {
        ILMVAIEngine* engine = factory((resourcesDir + "/" + names[i]).c_str());
        if (!engine) {
            error = "cannot load the model " + resourcesDir + "/" + names[i];
            return false;
        }
        // Stored before the next model is tried, so that if the fourth fails, the three already
        // made are still released by ~State.
        m->engines.push_back(engine);
        registrars[i](engine);
    }
    m->holder = std::make_unique<SDEngineHolder>(true, QString());
    // Environment gets a plain pointer; ownership stays with m->holder.
    Environment::setSDEngineHolder(m->holder.get());
    if (!Environment::aiEngine()) {
        error = "the scene model does not load from " + resourcesDir;
        return false;
    }

    QList<PresetGroup*> groups;
    for (const char* name : kPresetFiles) {
        const QString path = QString::fromStdString(presetsDir + "/" + name);
        const PresetFile file = PresetFile::fromFile(path, false, true, false);
        if (file.hasError()) {
            error = file.errorString().toStdString();
            return false;
        }
        for (PresetGroup* group : file.groups()) {
            group->setReadOnly(true);
            group->setErasable(false);
            for (const QSharedPointer<Preset>& preset : group->presets()) preset->readonly = true;
            groups.append(group);
        }
    }
    // The manager receives the groups only once every file has been read without error. Their
    // order follows kPresetFiles, which decides the group found first below.
    m->manager.setPresetGroups(groups);
    // The category group: the first group whose scene model is there.
    for (PresetGroup* group : m->manager.groups())
        if (!group->uuid().isEmpty() && Environment::hasModelForSDuid(group->uuid().toInt())) {
            m->manager.setCategoryPresetGroup(group);
            break;
        }
    if (!m->manager.categoryPresetGroup()) {
        error = "no category preset group in " + presetsDir;
        return false;
    }
    return true;
}

bool ProgramRoad::correct(const std::string& path, BenchImage& out, Outcome& outcome,
                          std::string& error) {
    QLMVPlatform platform(platformSetupFromEnvironment(), QLMVPlatform::LOWRES_ONLY);
    LMVParams layer;
    QLMVPlatform::initializeDefaultParams(&layer, ProductLine::Kestrum);
    if (platform.loadImageFromFile(QString::fromStdString(path), &layer, kPreviewSize, nullptr,
                                   Environment::rawLibHandle(), nullptr) != 0) {
        error = "the platform cannot load " + path;
        return false;
    }
    const LMVAIDetection scene = platform.detectClass();
    const LMVParams aicolor = platform.detectAicolorParams();
    // Zeroed first, then filled from the two detections, so a field neither of them sets is zero.
    QLMVAIDetection detection{};
    takeDetectedClass(&detection, scene);
    takeAicolorParams(&detection, aicolor);

    // A new image takes the category preset of its scene, and with it that preset's default.
    const SharedPreset category = m->manager.categoryPreset(scene.classId);
    // Falls back in two steps: the category preset's default, then the category preset itself.
    // Only a scene without a category preset ends in the error.
    SharedPreset preset = category ? m->manager.defaultPresetForCategoryPreset(category) : nullptr;
    if (!preset) preset = category;
    if (!preset) {
        error = "no preset for scene class " + std::to_string(scene.classId);
        return false;
    }
    // Set before the correction runs, so a later failure still leaves the scene and preset in
    // outcome, while noiseFound keeps its earlier values.
    outcome.sceneClass = scene.classId;
    outcome.preset = (preset->group ? preset->group->name(QString()).toStdString() : "") + " / " +
                     preset->name().toStdString();

    QLMVParams stack(preset->paramsStack());
    LMVDetector detector = QLMVPlatform::defaultDetector();
    // The detector is reset before the correction and its noise verdicts are read only after it
    // succeeds.
    QLMVPlatform::resetDetector(&detector, false);
    if (platform.applyCorrection(&stack, &detector, detection, false) != 0) {
        error = "the platform's correction failed";
        return false;
    }
    outcome.noiseFound[0] = detector.bNoiseDetected;
    outcome.noiseFound[1] = detector.bNoiseDetected5;
    platform.applyPhotoshopColorCorrection(false);
    QImage corrected;
    if (platform.getImage(corrected, false, false) != 0) {
        error = "no corrected image";
        return false;
    }
    // RGB888 gives three bytes per pixel in the order out.rgb expects, whatever format the
    // platform delivered.
    corrected = corrected.convertToFormat(QImage::Format_RGB888);
    out.width = corrected.width();
    out.height = corrected.height();
    out.bits = 8;
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    // Copied row by row because QImage pads each line to a multiple of four bytes: a width of 1601
    // has 4803 bytes of pixels in a 4804-byte line, while out.rgb is packed.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(&out.rgb[static_cast<size_t>(y) * out.width * 3], corrected.constScanLine(y),
                    static_cast<size_t>(out.width) * 3);
    return true;
}
