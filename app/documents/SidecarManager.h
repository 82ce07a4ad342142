// SidecarManager: the per-image sidecar file beside a photograph ("<path>.sidecar"), holding a
// reference to its preset, the active tool preset of each tool, the whole current preset and the
// crop record; with a reading and a writing switch kept in the settings. The program itself
// makes no manager, so no sidecar is ever read or written by it.
#ifndef KESTRUM_SIDECARMANAGER_H
#define KESTRUM_SIDECARMANAGER_H

#include <QMap>
#include <QObject>
#include <QString>
#include <vector>

#include "CropSettings.h"
#include "LmvImage.h"
#include "Preset.h"
#include "TaskExecutor.h"

class PresetManager;

// What a sidecar holds of one image, taken on the GUI thread so that a background write never
// reads a document that is being edited.
struct SidecarSnapshot {
    QString sidecarPath;
    SharedPreset preset;
    QMap<QString, QString> toolPresetNames;
    CropSettings crop;
};

class SidecarManager : public QObject {
    Q_OBJECT
public:
    SidecarManager(PresetManager& registry, bool defaultEnabled, QObject* parent = nullptr);

    void setTaskExecutor(TaskExecutor* executor) { m_executor = executor; }
    QString getSidecarFilePath(SharedLmvImage image) const;
    // True only when a preset was applied; earlier steps stay applied when a later one fails.
    bool loadSidecar(SharedLmvImage image) const;
    bool saveSidecar(SharedLmvImage image) const;
    // Queues one write per image on the task executor; false without one.
    bool saveSidecars(const std::vector<SharedLmvImage>& images);
    bool deleteSidecar(SharedLmvImage image);

    bool sidecarLoadingEnabled() const { return m_loadingEnabled; }
    void setSidecarLoadingEnabled(bool enabled);
    bool sidecarSavingEnabled() const { return m_savingEnabled; }
    void setSidecarSavingEnabled(bool enabled);

    // The snapshot of an image, and the write of one; a failed write keeps the old file.
    SidecarSnapshot snapshot(const SharedLmvImage& image) const;
    bool writeSnapshot(const SidecarSnapshot& snapshot) const;

signals:
    void reloadImage(SharedLmvImage image);
    void reloadAllImages();

private:
    PresetManager& m_registry;
    TaskExecutor* m_executor = nullptr;
    bool m_loadingEnabled;
    bool m_savingEnabled;
};

// Writes one image's sidecar as a step of a TaskExecutor run.
class SaveSidecarTask : public BaseTask {
public:
    SaveSidecarTask(SidecarSnapshot snapshot, const SidecarManager* manager)
        : m_snapshot(std::move(snapshot)), m_manager(manager) {}
    void run() override { m_manager->writeSnapshot(m_snapshot); }

private:
    SidecarSnapshot m_snapshot;
    const SidecarManager* m_manager;
};

#endif
