/*
 * Implements file access for the tests and two scope objects that change process-wide state in
 * their constructors and undo it in their destructors.
 */
#include "presetfiles_support.h"

#include <dlfcn.h>

#include <QDir>

#include "Environment.h"
#include "ILMVAIEngine.h"

QByteArray fixture(const char* name) {
    return readFile(QStringLiteral(PRESETFILES_DATA_DIR "/files/") + QLatin1String(name));
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ReadFile::ReadFile(const QString& path, bool withoutParams, bool system, bool withIcons)
    : file(PresetFile::fromFile(path, withoutParams, system, withIcons)) {}

ReadFile::~ReadFile() {
    qDeleteAll(file.groups());
}

SceneEngine::SceneEngine() {
    m_library = dlopen(LMV_AIENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // A missing library or factory function leaves m_engine null, so tests can ask loaded() before
    // relying on it.
    if (!m_library) return;
    auto create = reinterpret_cast<LMVCreateAIEngineFn>(dlsym(m_library, "createLMVAIEngine"));
    if (create) m_engine = create(LMV_RESOURCES_DIR "/pro_and_universal_20211221.pnn");
    Environment::setAiEngine(m_engine);
}

SceneEngine::~SceneEngine() {
    // The order matters: unregister first so that nobody reaches a released engine, and unload the
    // library last because the engine's code lives in it.
    Environment::setAiEngine(nullptr);
    if (m_engine) m_engine->release();
    if (m_library) dlclose(m_library);
}

PresetsFolder::PresetsFolder() : m_oldHome(qgetenv("HOME")) {
    // HOME has to change before presetsLocation() is asked for the folder.
    qputenv("HOME", m_dir.path().toUtf8());
    QDir().mkpath(Environment::presetsLocation());
}

PresetsFolder::~PresetsFolder() {
    qputenv("HOME", m_oldHome);
}

QString PresetsFolder::path() const {
    return Environment::presetsLocation();
}
