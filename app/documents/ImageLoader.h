// ImageLoader: carries open images from their files to corrected images on screen and back.
// Decodes run as prioritised pool tasks on the image's own platform; display loads and unloads
// are chains of continuations on the GUI thread; corrections are coalesced per image and
// resolution; displayed images are upgraded to full resolution on demand and reloaded from
// their files. No pool task ever waits on the GUI thread. Every decode and full-resolution copy
// reserves its pictures' memory in one budget first: a preload beyond it is declined, a
// photograph shown takes the place of the least recently shown ones, and one that does not fit
// even alone is refused with its reason.
#ifndef KESTRUM_IMAGELOADER_H
#define KESTRUM_IMAGELOADER_H

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QMultiHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "CancellationToken.h"
#include "Futures.h"
#include "LmvImage.h"
#include "MemoryBudget.h"
#include "QLMVPlatform.h"

class PresetManager;
class QLMVParams;
class SidecarManager;

class ImageLoader : public QObject {
    Q_OBJECT
public:
    // One correction of one image at one resolution, from its start to its completion step.
    struct CorrectionsApplication {
        QFuture<void> future;
        Futures::CompletionHandle completion;
        QLMVParams* params = nullptr;
    };

    // Makes the platform of an image; tests hand in platforms with latched queues.
    using PlatformFactory = std::function<QLMVPlatform*(QLMVPlatform::Modes, QObject* parent)>;

    static constexpr int kPreviewSize = 2400;
    static constexpr int kPagePriority = 2000;

    explicit ImageLoader(bool displayMode, QObject* parent = nullptr);
    ~ImageLoader() override;

    void setMaxPendingUndloads(unsigned int n) { m_maxPendingUnloads = n; }
    void setPresetManager(PresetManager* manager) { m_presetManager = manager; }
    void setPlatformFactory(PlatformFactory factory);
    // The budget the pictures are reserved in; the program's shared one unless set.
    void setMemoryBudget(std::shared_ptr<MemoryBudget> budget);
    const MemoryBudget& memoryBudget() const { return *m_budget; }
    // A preload declined for want of memory; forgotten once memory is given back.
    bool wasDeclined(const SharedLmvImage& image) const { return m_declined.contains(image); }

    // Decoding.
    QFuture<void> load(SharedLmvImage image);
    int numPendingLoads() const { return m_pendingLoads.size(); }
    bool hasPendingLoad(const SharedLmvImage& image) const {
        return m_pendingLoads.contains(image);
    }
    // For a photograph a batch job saves without showing it: reads its preview once, finds its
    // scene class and applies the category preset, as a display load would, and keeps nothing
    // else. A photograph that cannot be read becomes unreadable. Counts as a pending load.
    QFuture<void> prepareForSave(SharedLmvImage image);
    bool isPreparedForSave(const SharedLmvImage& image) const {
        return m_preparedForSave.contains(image);
    }
    int maxPendingPriority() const;
    QList<SharedLmvImage> imagesInCache() const;

    // Display loading and unloading.
    QFuture<void> loadForDisplay(SharedLmvImage image);
    QFuture<void> unloadForDisplay(SharedLmvImage image);
    void unloadLater(SharedLmvImage image);
    QFuture<void> unload(SharedLmvImage image, bool releasePlatform);
    void cleanImagePlatform(SharedLmvImage image);
    void createImageModel(SharedLmvImage image);
    void startImageModelSync(SharedLmvImage image);
    void createSfbFacesModel(SharedLmvImage image);
    void removeModels(SharedLmvImage image);

    // Correction scheduling.
    QFuture<void> startCorrectionsSync(SharedLmvImage image);
    QFuture<void> applyLowResCorrections(SharedLmvImage image);
    void applyFullResCorrections(SharedLmvImage image);
    void onFullResProgress(SharedLmvImage image, int current, int total);

    // Reloading.
    // A reload loads the image again only while it is displayed and no unload was asked for.
    QFuture<void> reload(SharedLmvImage image);
    void reloadRaw(SharedLmvImage image);
    void startRawSync(SharedLmvImage image);
    // Connects the manager's reload requests; the program sets none.
    void setSidecarManager(SidecarManager* manager);

    bool isDisplayed(const SharedLmvImage& image) const {
        return m_displayedImages.contains(image);
    }
    bool hasPendingDisplayLoad(const SharedLmvImage& image) const {
        return m_pendingDisplayLoads.contains(image);
    }
    bool hasPendingDisplayUnload(const SharedLmvImage& image) const {
        return m_pendingDisplayUnloads.contains(image);
    }
    bool hasDisplayReload(const SharedLmvImage& image) const {
        return m_displayReloads.contains(image);
    }
    QFuture<void> displayReload(const SharedLmvImage& image) const {
        return m_displayReloads.value(image);
    }
    // True while a preview or full-size correction of the image runs or waits.
    bool isCorrecting(const SharedLmvImage& image) const {
        return m_lowResApplications.contains(image) || m_fullResApplications.contains(image) ||
               m_fullResAwaitingMesh.contains(image);
    }

signals:
    void lowResApplicationCountChanged(int numPending);
    // The full-resolution copy of a shown photograph was not made for want of memory.
    void fullResDeclined(SharedLmvImage image, QString reason);

private:
    QLMVPlatform* makePlatform(QLMVPlatform::Modes modes, QObject* parent);
    QLMVPlatform::Modes platformModes() const;
    void applyCategoryPresetIfNeeded(const SharedLmvImage& image);
    // Gives the platform of an image being decoded the stack of its first preview correction
    // as the end of its load will make it from the scene class and AI colour values found.
    void startPreviewAhead(const SharedLmvImage& image, const LMVAIDetection& found,
                           const LMVParams& colour);
    bool staysDisplayed(const SharedLmvImage& image) const;
    // The uncorrected preview of a decode still running, for a display load that waits on it.
    void showEarlyPreview(const SharedLmvImage& image, const QImage& picture, QSize full,
                          QSize low);
    // With a sidecar manager that reads: the sidecar's preset, and then no category preset.
    void readSidecarIfEnabled(const SharedLmvImage& image);
    // A reload asked for by the sidecar manager; a shown image is "loading" meanwhile.
    void reloadForSidecar(const SharedLmvImage& image);
    void onFullResRequest(const SharedLmvImage& image, bool shouldCompute);
    // Loads the file again on a full-resolution platform; finishes normally however it ends.
    QFuture<void> upgradeToFullRes(const SharedLmvImage& image);
    void logDetection(const SharedLmvImage& image);
    // Finds the face mesh on the pool unless a run of it is recorded; an unload waits for it.
    // In the background (for the panels, nothing waits on it yet) its searches leave the cores
    // to those waited on; asked for again not in the background, a run's searches are hurried.
    void startLaterFaceMesh(const SharedLmvImage& image, bool background);
    // The faces of a shown image are wanted: its face mesh is started unless it is known or
    // something that finds it runs.
    void onFaceCalcRequest(const SharedLmvImage& image);
    // While the face mesh is not known: true, and the full-resolution correction starts again
    // once the mesh is announced; the mesh is found on the pool unless a run is on its way.
    bool awaitFaceMesh(const SharedLmvImage& image);
    // Records a read of the image's file as its pending load; the returned step forgets it
    // unless a later read took its place.
    std::function<void()> trackPendingLoad(const SharedLmvImage& image, const QString& taskId,
                                           const CancellationToken& token);
    QFuture<void> pendingFuture(const QHash<SharedLmvImage, QFuture<void>>& table,
                                const SharedLmvImage& image) const;
    void cancelDecode(const SharedLmvImage& image);
    // Budget holders that a shown photograph may not take: the shown ones and those of other
    // loaders. Holders of images gone are released first.
    QSet<MemoryBudget::Holder> pinnedHolders();
    // Lets go of the pictures of the holders whose reservations a shown photograph took.
    void releaseForBudget(const QList<MemoryBudget::Holder>& holders);
    void releaseReservation(const SharedLmvImage& image);
    // Runs step on the GUI thread once the future finished normally; the chain's future follows
    // the future step returns. A cancelled future cancels the chain without running step.
    QFuture<void> then(const QFuture<void>& future, std::function<QFuture<void>()> step);

    QHash<SharedLmvImage, QMetaObject::Connection> m_rawSyncConnections;
    QMultiHash<SharedLmvImage, QMetaObject::Connection> m_correctionsSyncConnections;
    QHash<SharedLmvImage, CorrectionsApplication> m_fullResApplications;
    QHash<SharedLmvImage, CorrectionsApplication> m_lowResApplications;
    // Face meshes found after the first preview; an unload waits for them. Those started in the
    // background are waited on once their flag is set.
    QHash<SharedLmvImage, QFuture<void>> m_laterFaceMeshes;
    QHash<SharedLmvImage, std::shared_ptr<std::atomic<bool>>> m_laterFaceMeshesWaitedOn;
    QHash<SharedLmvImage, QMetaObject::Connection> m_fullResProgressConnections;
    // Full-resolution corrections that read the face mesh, waiting for it to be announced.
    QHash<SharedLmvImage, QMetaObject::Connection> m_fullResAwaitingMesh;
    QSet<SharedLmvImage> m_displayedImages;
    QHash<SharedLmvImage, QMetaObject::Connection> m_imageModelConnections;
    QHash<SharedLmvImage, QMetaObject::Connection> m_faceCalcConnections;
    QHash<SharedLmvImage, QFuture<void>> m_pendingDisplayLoads;
    QHash<SharedLmvImage, QFuture<void>> m_pendingDisplayUnloads;
    QHash<SharedLmvImage, QFuture<void>> m_displayReloads;
    QList<SharedLmvImage> m_unloadQueue;
    unsigned int m_maxPendingUnloads = 0;
    QHash<QString, CancellationToken> m_cancellationTokens;
    QHash<SharedLmvImage, QString> m_pendingLoads;
    // Photographs prepared for a save, or being prepared.
    QSet<SharedLmvImage> m_preparedForSave;
    // A decode that has not ended, joined by a second load of the same image.
    QHash<SharedLmvImage, QFuture<void>> m_pendingDecodes;
    bool m_displayMode;
    PresetManager* m_presetManager = nullptr;
    SidecarManager* m_sidecarManager = nullptr;
    PlatformFactory m_platformFactory;
    std::shared_ptr<MemoryBudget> m_budget;
    QHash<MemoryBudget::Holder, QWeakPointer<LmvImage>> m_budgetHolders;
    QSet<SharedLmvImage> m_declined;
    // Started when loading work ends: when it fires with the loader idle, freed memory goes
    // back to the system.
    QTimer m_trimTimer;
};

#endif
