// Shared helpers of the preset tests: temporary folders, fixture text, the scene engine.
#ifndef KESTRUM_TESTS_PRESETFILES_SUPPORT_H
#define KESTRUM_TESTS_PRESETFILES_SUPPORT_H

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "PresetFile.h"
#include "PresetGroup.h"

// The fixture file's bytes.
QByteArray fixture(const char* name);
// Writes the bytes to a file of that name in the folder and returns its path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Owns the groups of a read file.
struct ReadFile {
    PresetFile file;
    ReadFile(const QString& path, bool withoutParams, bool system = false, bool withIcons = true);
    ~ReadFile();
    PresetGroup* group(int i) const { return file.groups().value(i); }
};

// Registers the scene engine of our AI engine library for the scope.
class SceneEngine {
public:
    SceneEngine();
    ~SceneEngine();
    bool loaded() const { return m_engine != nullptr; }

private:
    void* m_library = nullptr;
    struct ILMVAIEngine* m_engine = nullptr;
};

// Points the shared location at a temporary folder, so presetsLocation() lies inside it.
class PresetsFolder {
public:
    PresetsFolder();
    ~PresetsFolder();
    QString path() const;  // the presets folder, ending with "/"

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
};

#endif
