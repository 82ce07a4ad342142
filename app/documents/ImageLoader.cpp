#include "ImageLoader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QUndoStack>
#include <QUuid>
#include <QWeakPointer>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "AISearchMark.h"
#include "AllocatorTrim.h"
#include "Environment.h"
#include "ExecutorTask.h"
#include "ImageModel.h"
#include "ParamFunctions.h"
#include "PrecalcParams.h"
#include "PresetManager.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "SFBFacesModel.h"
#include "SidecarManager.h"

namespace {

// Why the platform's last corrections failed: the preview's reason, else the full size's.
QString correctionErrorOf(const QLMVPlatform* platform) {
    if (!platform) return QString();
    const QString preview = platform->correctionError(false);
    return preview.isEmpty() ? platform->correctionError(true) : preview;
}

// The engine library's mark of face searches, looked up on the pool (the lookup takes the
// dynamic loader's lock, which the GUI thread does not wait on) and kept with the registration
// of the model it was found through: once another model (or none) is registered, the kept mark
// may be of a library that is gone, and is looked up again.
struct KeptSearchMark {
    unsigned generation = 0;
    LMVAISearchMarkFn mark = nullptr;
};
std::mutex g_searchMarkLock;
KeptSearchMark g_searchMark;

LMVAISearchMarkFn keptSearchMark() {
    const unsigned generation = Environment::aiEngineFDbackGeneration();
    const std::lock_guard<std::mutex> lock(g_searchMarkLock);
    return g_searchMark.generation == generation ? g_searchMark.mark : nullptr;
}

LMVAISearchMarkFn searchMark() {
    if (const LMVAISearchMarkFn kept = keptSearchMark()) return kept;
    // The count read before the model: a registration in between leaves a count that no longer
    // matches, so the mark is looked up again rather than kept for the wrong model.
    const unsigned generation = Environment::aiEngineFDbackGeneration();
    const LMVAISearchMarkFn mark = aiSearchMarkOf(Environment::aiEngineFDback());
    if (mark) {
        const std::lock_guard<std::mutex> lock(g_searchMarkLock);
        g_searchMark = {generation, mark};
    }
    return mark;
}

QString fileName(const SharedLmvImage& image) {
    const QString path = image->filePath();
    return path.mid(path.lastIndexOf('/') + 1);
}

// The layer the platform keeps as the parameters of its pre-calculation.
LMVParams precalcLayer(bool backgroundBalancing) {
    LMVParams layer;
    QLMVPlatform::initializeDefaultParams(&layer, programProductLine());
    layer.bgm_bEnable = backgroundBalancing;
    return layer;
}

bool isDecoded(LmvImage::LoadStatus status) {
    return status == LmvImage::Decoded || status == LmvImage::Synced;
}

// The scene class and the AI colour values of a photograph being decoded: they read only the
// stored pictures, so they run beside the pre-calculation, each on a thread of its own, from the
// moment the pictures are stored. The face mesh stays with the preview correction: its face
// detectors are the ones the library's analysis uses, one caller at a time, so beside the
// analysis each would wait for the other.
struct SideDetections {
    std::future<LMVAIDetection> scene;
    std::shared_future<LMVParams> aicolor;
    bool beside = true;  // else only the early preview; the detections come after the load

    // On the loading thread, inside the load, where the platform's pictures can be read.
    // shown receives the uncorrected preview with the full and preview sizes, classified the
    // scene class and the AI colour values as soon as both are found.
    void start(QLMVPlatform* platform, const std::function<void(QImage, QSize, QSize)>& shown,
               const std::function<void(LMVAIDetection, LMVParams)>& classified) {
        LMVImageTransfer preview;
        std::memset(&preview, 0, sizeof preview);
        if (!platform->platform() || platform->platform()->GetImage(&preview, true, false) != 0)
            return;
        if (shown) {
            QImage picture;
            int fullWidth = 0, fullHeight = 0;
            platform->getImageProperties(nullptr, nullptr, nullptr, &fullWidth, &fullHeight,
                                         nullptr, nullptr, nullptr, nullptr, nullptr);
            if (platform->getImage(picture, true, false) == 0)
                shown(picture, QSize(fullWidth, fullHeight), QSize(preview.width, preview.height));
        }
        if (!beside) return;
        aicolor = std::async(std::launch::async, [platform, preview] {
                      return platform->detectAicolorParams(&preview, true);
                  }).share();
        scene = std::async(std::launch::async, [platform, preview, classified, colour = aicolor] {
            const LMVAIDetection found = platform->detectClass(&preview, true);
            if (classified) classified(found, colour.get());
            return found;
        });
    }
    void wait() {
        if (scene.valid()) scene.wait();
        if (aicolor.valid()) aicolor.wait();
    }
};

// Statuses of a decode that the budget stopped before it began.
constexpr int kDeclinedStatus = -1001;
constexpr int kRefusedStatus = -1002;

// The pixels of the picture a file declares, read from its header; where the header tells
// nothing (RAW, HEIC), a figure from the file's size that a camera file does not exceed much.
// Corrected to the decoded size once the load ends.
qint64 declaredPixels(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) return qint64(size.width()) * size.height();
    return std::max<qint64>(QFileInfo(path).size(), qint64(12) << 20);
}

// What the pictures of one photograph take, per pixel of its full size. A display platform keeps
// the full-size original (for the analysis) and the preview's original and corrected copies;
// while it loads, the decoded picture and the analysis's working pictures come on top. A
// full-resolution platform keeps the original and its corrected copy at full size.
qint64 previewBytes(qint64 pixels) {
    return std::min(pixels, qint64(ImageLoader::kPreviewSize) * ImageLoader::kPreviewSize) * 8;
}
qint64 heldBytes(qint64 pixels, bool fullResolution) {
    return pixels * (fullResolution ? 8 : 4) + previewBytes(pixels);
}
qint64 loadPeakBytes(qint64 pixels, bool fullResolution) {
    return pixels * (fullResolution ? 16 : 12) + previewBytes(pixels);
}

}  // namespace

ImageLoader::ImageLoader(bool displayMode, QObject* parent)
    : QObject(parent),
      m_budget(&MemoryBudget::shared(), [](MemoryBudget*) {}),
      m_displayMode(displayMode) {
    // The analyses and corrections free most of what they allocate, but the allocator keeps it
    // for later use: once the loader has been idle for a moment, the free memory goes back to
    // the system, so that the resident size follows what is open.
    m_trimTimer.setSingleShot(true);
    m_trimTimer.setInterval(300);
    connect(&m_trimTimer, &QTimer::timeout, this, [this] {
        if (!m_pendingLoads.isEmpty() || !m_lowResApplications.isEmpty() ||
            !m_fullResApplications.isEmpty() || !m_laterFaceMeshes.isEmpty())
            return;  // the end of that work asks again
        QThreadPool::globalInstance()->start([] { lmv::trimAllocator(); });
    });
    connect(this, &ImageLoader::lowResApplicationCountChanged, this, [this](int pending) {
        if (pending == 0) m_trimTimer.start();
    });
}

ImageLoader::~ImageLoader() {
    for (auto it = m_budgetHolders.constBegin(); it != m_budgetHolders.constEnd(); ++it)
        m_budget->release(it.key());
    for (CorrectionsApplication& record : m_lowResApplications) delete record.params;
    for (CorrectionsApplication& record : m_fullResApplications) delete record.params;
}

void ImageLoader::setPlatformFactory(PlatformFactory factory) {
    m_platformFactory = std::move(factory);
}

void ImageLoader::setMemoryBudget(std::shared_ptr<MemoryBudget> budget) {
    for (auto it = m_budgetHolders.constBegin(); it != m_budgetHolders.constEnd(); ++it)
        m_budget->release(it.key());
    m_budgetHolders.clear();
    m_budget = std::move(budget);
}

QSet<MemoryBudget::Holder> ImageLoader::pinnedHolders() {
    for (auto it = m_budgetHolders.begin(); it != m_budgetHolders.end();) {
        if (it.value().isNull()) {
            m_budget->release(it.key());
            it = m_budgetHolders.erase(it);
        } else {
            ++it;
        }
    }
    QSet<MemoryBudget::Holder> pinned;
    for (MemoryBudget::Holder holder : m_budget->holdersByAge()) {
        const SharedLmvImage image = m_budgetHolders.value(holder).toStrongRef();
        if (!image || image->visibilityStatus() != LmvImage::Hidden) pinned.insert(holder);
    }
    return pinned;
}

void ImageLoader::releaseForBudget(const QList<MemoryBudget::Holder>& holders) {
    for (MemoryBudget::Holder holder : holders) {
        const SharedLmvImage image = m_budgetHolders.value(holder).toStrongRef();
        if (!image) continue;
        qDebug().noquote() << "released for memory: " + fileName(image);
        unloadForDisplay(image);
    }
}

void ImageLoader::releaseReservation(const SharedLmvImage& image) {
    if (!image) return;
    m_budgetHolders.remove(image.data());
    if (!m_budget->holds(image.data())) return;
    m_budget->release(image.data());
    // Memory came back: what was declined may fit now.
    m_declined.clear();
}

QLMVPlatform* ImageLoader::makePlatform(QLMVPlatform::Modes modes, QObject* parent) {
    return m_platformFactory ? m_platformFactory(modes, parent)
                             : new QLMVPlatform(programPlatformSetup(), modes, parent);
}

QLMVPlatform::Modes ImageLoader::platformModes() const {
    return m_displayMode ? QLMVPlatform::Modes(QLMVPlatform::LOWRES_ONLY) : QLMVPlatform::Modes();
}

QFuture<void> ImageLoader::then(const QFuture<void>& future, std::function<QFuture<void>()> step) {
    Futures::CompletionHandle handle;
    Futures::onSettled(
        future, this,
        [this, handle, step](const QFuture<void>&) { Futures::forward(step(), this, handle); },
        [handle]() mutable { handle.cancel(); });
    return handle.future();
}

std::function<void()> ImageLoader::trackPendingLoad(const SharedLmvImage& image,
                                                    const QString& taskId,
                                                    const CancellationToken& token) {
    m_cancellationTokens.insert(taskId, token);
    m_pendingLoads.insert(image, taskId);
    return [this, image, taskId] {
        if (m_pendingLoads.value(image) == taskId) m_pendingLoads.remove(image);
        m_cancellationTokens.remove(taskId);
    };
}

QFuture<void> ImageLoader::pendingFuture(const QHash<SharedLmvImage, QFuture<void>>& table,
                                         const SharedLmvImage& image) const {
    auto it = table.constFind(image);
    return it == table.constEnd() ? Futures::finished() : it.value();
}

// ---- decoding

QFuture<void> ImageLoader::load(SharedLmvImage image) {
    qDebug().noquote() << "load: " + fileName(image);
    if (isDecoded(image->loadStatus())) return Futures::finished();
    // A second load of an image whose decode has not ended joins it.
    auto pending = m_pendingDecodes.constFind(image);
    if (pending != m_pendingDecodes.constEnd()) return pending.value();

    // Models let go when nothing was open are read while this photograph decodes.
    QLMVPlatform::readSharedModelsAhead();
    if (!image->platform()) image->setPlatform(makePlatform(platformModes(), image.data()));
    if (!image->detector())
        image->setDetector(new LMVDetector(QLMVPlatform::defaultDetector()),
                           image->needsPostprocessBGinDetector);
    const int priority = image->loadPriority();
    CancellationToken token;
    const QString taskId = QUuid::createUuid().toString();
    QLMVPlatform* platform = image->platform();
    image->setDecoding(true);
    const bool backgroundBalancing = image->needsPostprocessBGinDetector;
    const QString path = QDir::toNativeSeparators(image->filePath());
    const QSharedPointer<LMVRAWParams> raw = image->rawParams();
    const GivenFaces faces = image->givenSfbFaces();

    // The uncorrected preview goes to the screen as soon as it is stored, while the analysis
    // runs: the display load that waits for this decode shows it.
    // Posted to the application, which outlives the loader: the loader may be destroyed while
    // the task still runs, and is looked up on the GUI thread.
    const QPointer<ImageLoader> loader(this);
    const std::function<void(QImage, QSize, QSize)> shown = [loader, image](QImage picture,
                                                                            QSize full, QSize low) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [loader, image, picture, full, low] {
                if (loader) loader->showEarlyPreview(image, picture, full, low);
            },
            Qt::QueuedConnection);
    };
    // The preset the load will apply follows from the scene class: given to the platform while
    // its pre-calculation runs, the first preview correction's first stages are made there.
    const std::function<void(LMVAIDetection, LMVParams)> classified =
        [loader, image](LMVAIDetection found, LMVParams colour) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [loader, image, found, colour] {
                    if (loader) loader->startPreviewAhead(image, found, colour);
                },
                Qt::QueuedConnection);
        };
    // Why the load failed, written by the task before it settles and read on the GUI thread.
    const QSharedPointer<QString> reason = QSharedPointer<QString>::create();
    // The pictures' memory is reserved before the decode: a preload only in what is free, a
    // photograph shown in the place of those shown least recently, whose pictures then go.
    const MemoryBudget::Holder holder = image.data();
    const bool shownNow = image->visibilityStatus() != LmvImage::Hidden;
    const QSet<MemoryBudget::Holder> pinned = pinnedHolders();
    m_budgetHolders.insert(holder, image.toWeakRef());
    const std::shared_ptr<MemoryBudget> budget = m_budget;
    const bool fullResolution = !m_displayMode;
    QFuture<int> task = ExecutorTask<int>::run(priority, token, [=]() -> int {
        const qint64 needed = loadPeakBytes(declaredPixels(path), fullResolution);
        if (!shownNow) {
            if (!budget->reserveFree(holder, needed)) return kDeclinedStatus;
        } else {
            const MemoryBudget::Grant grant = budget->reserveShown(holder, needed, pinned);
            if (!grant.granted) {
                *reason = tr("%1: too large for the memory given to open photographs (it needs "
                             "about %2, at most %3 are given)")
                              .arg(path, MemoryBudget::sizeText(needed),
                                   MemoryBudget::sizeText(budget->limit()));
                return kRefusedStatus;
            }
            if (!grant.released.isEmpty())
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [loader, released = grant.released] {
                        if (loader) loader->releaseForBudget(released);
                    },
                    Qt::QueuedConnection);
        }
        LMVParams layer = precalcLayer(backgroundBalancing);
        SideDetections side;
        side.beside = PrecalcParams::stepsSideBySide();
        const int status = platform->loadImageFromFile(
            path, &layer, kPreviewSize, nullptr, Environment::rawLibHandle(), raw.data(), faces,
            [&side, platform, shown, classified] { side.start(platform, shown, classified); });
        side.wait();
        if (status != 0) {
            *reason = platform->loadError();
            return status;
        }
        image->setDetectedClass(side.scene.valid() ? side.scene.get()
                                                   : platform->detectClass(nullptr, true));
        image->setDetectedAicolorParams(side.aicolor.valid()
                                            ? side.aicolor.get()
                                            : platform->detectAicolorParams(nullptr, true));
        return 0;
    });
    Futures::CompletionHandle handle;
    auto forget = [this, image, forgetLoad = trackPendingLoad(image, taskId, token)] {
        forgetLoad();
        m_pendingDecodes.remove(image);
    };
    Futures::onSettled(
        task, this,
        [=](const QFuture<int>& finished) mutable {
            const int status = finished.resultCount() > 0 ? finished.result() : -1;
            forget();
            if (status == kDeclinedStatus) {
                qDebug().noquote() << "preload declined for memory: " + fileName(image);
                if (!m_displayedImages.contains(image)) removeModels(image);
                cleanImagePlatform(image);
                // Shown meanwhile: loaded as a shown photograph.
                if (image->visibilityStatus() != LmvImage::Hidden) {
                    Futures::forward(load(image), this, handle);
                } else {
                    m_declined.insert(image);
                    handle.cancel();
                }
                return;
            }
            if (status != 0) {
                releaseReservation(image);
                image->setDecoding(false);
                qWarning().noquote() << "lmvplatform can't load image from " + path +
                                            " with ret code " + QString::number(status) + ": " +
                                            *reason;
                // A first load leaves no display model of an early preview behind.
                if (!m_displayedImages.contains(image)) removeModels(image);
                cleanImagePlatform(image);
                image->setLoadError(reason->isEmpty() ? path + QStringLiteral(": not loaded")
                                                      : *reason);
                image->setLoadStatus(LmvImage::LoadFailed);
            } else {
                // The sidecar and the category preset are applied here, on the GUI thread,
                // before any correction.
                readSidecarIfEnabled(image);
                applyCategoryPresetIfNeeded(image);
                bool rawInfo = false;
                std::string camera, lens;
                int fullWidth = -1, fullHeight = -1, iso = 0;
                float aperture = 0, focal = 0, compensation = 0, shutter = 0;
                platform->getImageProperties(&rawInfo, &camera, &lens, &fullWidth, &fullHeight,
                                             &iso, &aperture, &focal, &compensation, &shutter);
                image->setImageSizes(QSize(fullWidth, fullHeight), platform->lowResImageSize());
                m_budget->adjust(image.data(),
                                 heldBytes(qint64(fullWidth) * fullHeight, fullResolution));
                image->setLoadStatus(LmvImage::Decoded);
                const LmvImage::ImageTypes flags =
                    m_displayMode ? LmvImage::ImageTypes(LmvImage::LowResOriginal)
                                  : LmvImage::LowResOriginal | LmvImage::FullResOriginal;
                image->setAvailableImages(flags);
                image->setImages(flags);
            }
            handle.finish();
        },
        [=]() mutable {
            forget();
            cleanImagePlatform(image);
            image->setLoadStatus(LmvImage::LoadFailed);
            handle.cancel();
        });
    m_pendingDecodes.insert(image, handle.future());
    return handle.future();
}

QFuture<void> ImageLoader::prepareForSave(SharedLmvImage image) {
    if (image->loadStatus() != LmvImage::NotLoaded || m_pendingLoads.contains(image) ||
        m_preparedForSave.contains(image))
        return Futures::finished();
    m_preparedForSave.insert(image);
    const int priority = image->loadPriority();
    CancellationToken token;
    const QString taskId = QUuid::createUuid().toString();
    const bool backgroundBalancing = image->needsPostprocessBGinDetector;
    const QString path = QDir::toNativeSeparators(image->filePath());
    const QSharedPointer<LMVRAWParams> raw = image->rawParams();
    const GivenFaces faces = image->givenSfbFaces();
    const QSharedPointer<QString> reason = QSharedPointer<QString>::create();
    const auto detection = QSharedPointer<LMVAIDetection>::create();
    const bool givesWay = !m_pendingDisplayLoads.isEmpty();
    // The preview is the one a display load makes, so the class is the one it would find.
    QFuture<int> task = ExecutorTask<int>::run(priority, token, [=]() -> int {
        QLMVPlatform platform(programPlatformSetup(), QLMVPlatform::PREVIEW_ONLY);
        LMVParams layer = precalcLayer(backgroundBalancing);
        const int status = platform.loadImageFromFile(
            path, &layer, kPreviewSize, nullptr, Environment::rawLibHandle(), raw.data(), faces);
        if (status != 0) {
            *reason = platform.loadError();
            return status;
        }
        // Read while a page loads, its face search gives way to those of the page.
        const AISearchMarkScope marked(searchMark(), givesWay ? 1 : 0);
        *detection = platform.detectClass(nullptr, true);
        return 0;
    });
    Futures::CompletionHandle handle;
    const std::function<void()> forget = trackPendingLoad(image, taskId, token);
    Futures::onSettled(
        task, this,
        [=](const QFuture<int>& finished) mutable {
            const int status = finished.resultCount() > 0 ? finished.result() : -1;
            forget();
            // A display load started meanwhile finds all of this itself.
            if (image->loadStatus() == LmvImage::NotLoaded && !m_pendingDecodes.contains(image)) {
                if (status != 0) {
                    qWarning().noquote() << "cannot read " + path + ": " + *reason;
                    image->setLoadError(reason->isEmpty() ? path + QStringLiteral(": not loaded")
                                                          : *reason);
                    image->setLoadStatus(LmvImage::LoadFailed);
                } else {
                    image->setDetectedClass(*detection);
                    readSidecarIfEnabled(image);
                    applyCategoryPresetIfNeeded(image);
                }
            }
            handle.finish();
        },
        [=]() mutable {
            forget();
            m_preparedForSave.remove(image);
            handle.cancel();
        });
    return handle.future();
}

void ImageLoader::showEarlyPreview(const SharedLmvImage& image, const QImage& picture, QSize full,
                                   QSize low) {
    if (picture.isNull() || !m_pendingDisplayLoads.contains(image) ||
        isDecoded(image->loadStatus()) || !image->platform())
        return;
    image->setImageSizes(full, low);
    image->showEarlyPreview(picture);
    createImageModel(image);
}

void ImageLoader::startPreviewAhead(const SharedLmvImage& image, const LMVAIDetection& found,
                                    const LMVParams& colour) {
    // Only while the decode runs, for a photograph whose corrections run as a page's, and only
    // when the preset the end of its load applies is known now.
    if (!m_pendingDecodes.contains(image) || isDecoded(image->loadStatus()) || !image->platform() ||
        image->visibilityStatus() == LmvImage::Hidden)
        return;
    if (m_sidecarManager && m_sidecarManager->sidecarLoadingEnabled()) return;
    // The detection as the load's end records it (LmvImage::setDetectedClass and
    // setDetectedAicolorParams).
    QLMVAIDetection detection{};
    takeDetectedClass(&detection, found);
    takeAicolorParams(&detection, colour);
    // As applyCategoryPresetIfNeeded and LmvImage::setCategoryPreset will make it.
    SharedPreset preset = image->preset();
    if (m_presetManager && image->needsCategoryPreset()) {
        if (SharedPreset category = m_presetManager->categoryPreset(found.classId)) {
            preset = m_presetManager->defaultPresetForCategoryPreset(category);
            if (!preset) preset = category;
        }
    }
    if (!preset) return;
    QLMVParams stack(preset->paramsStack());
    image->platform()->startPreviewAhead(&stack, detection);
}

void ImageLoader::applyCategoryPresetIfNeeded(const SharedLmvImage& image) {
    if (!m_presetManager || !image->needsCategoryPreset()) return;
    SharedPreset preset = m_presetManager->categoryPreset(image->detectedClass().classId);
    if (preset) image->setCategoryPreset(preset, QString(), NoPush);
}

void ImageLoader::readSidecarIfEnabled(const SharedLmvImage& image) {
    if (m_sidecarManager && m_sidecarManager->sidecarLoadingEnabled() &&
        m_sidecarManager->loadSidecar(image))
        image->setNeedsCategoryPreset(false);
}

int ImageLoader::maxPendingPriority() const {
    int highest = 0;
    for (auto it = m_pendingLoads.constBegin(); it != m_pendingLoads.constEnd(); ++it)
        highest = std::max(highest, it.key()->loadPriority());
    return highest;
}

QList<SharedLmvImage> ImageLoader::imagesInCache() const {
    QSet<SharedLmvImage> images = m_displayedImages;
    for (auto it = m_pendingDisplayLoads.constBegin(); it != m_pendingDisplayLoads.constEnd(); ++it)
        images.insert(it.key());
    for (auto it = m_displayReloads.constBegin(); it != m_displayReloads.constEnd(); ++it)
        images.insert(it.key());
    for (const SharedLmvImage& queued : m_unloadQueue) images.remove(queued);
    return images.values();
}

void ImageLoader::cancelDecode(const SharedLmvImage& image) {
    auto it = m_pendingLoads.find(image);
    if (it == m_pendingLoads.end()) return;
    const QString taskId = it.value();
    m_pendingLoads.erase(it);
    auto token = m_cancellationTokens.find(taskId);
    if (token != m_cancellationTokens.end()) {
        token.value().cancel();
        m_cancellationTokens.erase(token);
    }
}

// ---- display loading and unloading

QFuture<void> ImageLoader::loadForDisplay(SharedLmvImage image) {
    m_unloadQueue.removeAll(image);
    auto pending = m_pendingDisplayLoads.constFind(image);
    if (pending != m_pendingDisplayLoads.constEnd()) {
        // A load that ended cancelled (a declined preload) is forgotten only when the loader
        // hears of its end: a display asked before that starts a load of its own.
        const QFuture<void>& load = pending.value();
        if (!load.isFinished() || !load.isCanceled()) return load;
        m_pendingDisplayLoads.remove(image);
    }
    const std::function<QFuture<void>()> loadAndSync = [this, image] {
        return then(load(image), [this, image] {
            QFuture<void> sync = Futures::finished();
            if (image->loadStatus() == LmvImage::Decoded) {
                startRawSync(image);
                sync = startCorrectionsSync(image);
            }
            return then(sync, [this, image] {
                if (isDecoded(image->loadStatus())) {
                    const CropSettings crop = image->cropSettings();
                    // Fitting the head crop to the faces found is part of loading: it leaves a
                    // photograph without unsaved changes as it was.
                    if (crop.useAHC) image->setHeadCropSettings(crop.headCropProperties, true);
                    createImageModel(image);
                    createSfbFacesModel(image);
                    image->setImages(LmvImage::LowResCorrected);
                }
                m_pendingDisplayLoads.remove(image);
                m_displayedImages.insert(image);
                image->setDecoding(false);
                // The load ends with the corrected preview: a face mesh found after it goes on
                // on its own, and an unload waits for it.
                return Futures::finished();
            });
        });
    };
    // With no unload to wait for, the decode starts now rather than after the event loop's
    // next round (a watcher of a finished future reports in a later one).
    QFuture<void> chain = m_pendingDisplayUnloads.contains(image)
                              ? then(m_pendingDisplayUnloads.take(image), loadAndSync)
                              : loadAndSync();
    Futures::onSettled(
        chain, this, [](const QFuture<void>&) {},
        [this, image, chain] {
            if (m_pendingDisplayLoads.value(image) == chain) m_pendingDisplayLoads.remove(image);
            if (!m_pendingDecodes.contains(image)) image->setDecoding(false);
        });
    if (!chain.isFinished()) m_pendingDisplayLoads.insert(image, chain);
    return chain;
}

QFuture<void> ImageLoader::unloadForDisplay(SharedLmvImage image) {
    m_unloadQueue.removeAll(image);
    cancelDecode(image);
    auto raw = m_rawSyncConnections.find(image);
    if (raw != m_rawSyncConnections.end()) {
        disconnect(raw.value());
        m_rawSyncConnections.erase(raw);
    }
    auto pending = m_pendingDisplayUnloads.constFind(image);
    if (pending != m_pendingDisplayUnloads.constEnd()) return pending.value();
    const QFuture<void> reload =
        m_displayReloads.contains(image) ? m_displayReloads.take(image) : Futures::finished();
    const QFuture<void> load = m_pendingDisplayLoads.contains(image)
                                   ? m_pendingDisplayLoads.take(image)
                                   : Futures::finished();
    // The unload goes ahead however the awaited load and reload ended.
    const QFuture<void> settled = Futures::whenAllSettled(
        {Futures::afterSettled(reload, this), Futures::afterSettled(load, this)}, this);
    QFuture<void> chain = then(settled, [this, image] {
        removeModels(image);
        return then(unload(image, true), [this, image] {
            m_pendingDisplayUnloads.remove(image);
            m_displayedImages.remove(image);
            return Futures::finished();
        });
    });
    Futures::onSettled(
        chain, this, [](const QFuture<void>&) {},
        [this, image, chain] {
            if (m_pendingDisplayUnloads.value(image) == chain)
                m_pendingDisplayUnloads.remove(image);
        });
    if (!chain.isFinished()) m_pendingDisplayUnloads.insert(image, chain);
    return chain;
}

void ImageLoader::unloadLater(SharedLmvImage image) {
    qDebug().noquote() << "Queued for unload: " + image->filePath();
    m_unloadQueue.append(image);
    while (unsigned(m_unloadQueue.size()) > m_maxPendingUnloads)
        unloadForDisplay(m_unloadQueue.takeFirst());
}

QFuture<void> ImageLoader::unload(SharedLmvImage image, bool releasePlatform) {
    qDebug().noquote() << "Unloading: " + fileName(image);
    if (image->loadStatus() == LmvImage::Synced) {
        for (const QMetaObject::Connection& c : m_correctionsSyncConnections.values(image))
            disconnect(c);
        m_correctionsSyncConnections.remove(image);
        image->setLoadStatus(LmvImage::Decoded);
    }
    if (image->loadStatus() != LmvImage::Decoded) {
        // A reload left off after its unload keeps the platform and the pictures' copies; an
        // unload for display keeps neither.
        if (releasePlatform && image->loadStatus() == LmvImage::Unloaded && image->platform()) {
            cleanImagePlatform(image);
            image->deleteCachedImages(LmvImage::ImageTypes(0xF));
        }
        return Futures::finished();
    }
    QList<QFuture<void>> inFlight{Futures::finished()};
    if (m_lowResApplications.contains(image)) inFlight << m_lowResApplications.value(image).future;
    if (m_fullResApplications.contains(image))
        inFlight << m_fullResApplications.value(image).future;
    if (m_laterFaceMeshes.contains(image)) inFlight << m_laterFaceMeshes.value(image);
    Futures::CompletionHandle handle;
    Futures::onSettled(
        Futures::whenAllSettled(inFlight, this), this,
        [this, image, releasePlatform, handle](const QFuture<void>&) mutable {
            disconnect(m_fullResAwaitingMesh.take(image));
            image->setAvailableImages(LmvImage::ImageTypes());
            image->setLoadStatus(LmvImage::Unloaded);
            if (releasePlatform) {
                // The progress connection belongs to the platform that goes now.
                auto progress = m_fullResProgressConnections.find(image);
                if (progress != m_fullResProgressConnections.end()) {
                    disconnect(progress.value());
                    m_fullResProgressConnections.erase(progress);
                }
                cleanImagePlatform(image);
            } else {
                image->cacheImages();
            }
            qDebug().noquote() << "UNLOADED: " + fileName(image);
            m_trimTimer.start();
            handle.finish();
        },
        [handle]() mutable { handle.cancel(); });
    return handle.future();
}

void ImageLoader::cleanImagePlatform(SharedLmvImage image) {
    releaseReservation(image);
    if (!m_pendingDecodes.contains(image)) image->setDecoding(false);
    QLMVPlatform* platform = image->platform();
    image->setPlatform(nullptr);
    image->setImages(LmvImage::ImageTypes(0xF));
    if (platform) platform->deleteLater();
    LMVDetector* detector = image->detector();
    image->setDetector(nullptr, image->needsPostprocessBGinDetector);
    delete detector;
}

void ImageLoader::createImageModel(SharedLmvImage image) {
    if (image->imageModel()) return;
    auto* model = new ImageModel(image.data());
    model->setSize(image->sizeLowRes(), image->sizeFullRes());
    image->setImageModel(model);
    startImageModelSync(image);
}

void ImageLoader::startImageModelSync(SharedLmvImage image) {
    QWeakPointer<LmvImage> weak = image;
    const QMetaObject::Connection c =
        connect(image.data(), &LmvImage::requestStateChange, this,
                [weak](SharedLmvImageState, LmvImage::StateProperties props) {
                    SharedLmvImage strong = weak.toStrongRef();
                    if (strong && props.testFlag(LmvImage::CROP) && strong->imageModel())
                        strong->imageModel()->applyCrop(strong->cropSettings());
                });
    m_imageModelConnections.insert(image, c);
    disconnect(m_faceCalcConnections.take(image));
    m_faceCalcConnections.insert(
        image, connect(image.data(), &LmvImage::requestFaceCalc, this, [this, weak] {
            if (SharedLmvImage strong = weak.toStrongRef()) onFaceCalcRequest(strong);
        }));
    if (image->imageModel()) image->imageModel()->applyCrop(image->cropSettings());
}

void ImageLoader::createSfbFacesModel(SharedLmvImage image) {
    if (image->sfbFacesModel()) return;
    auto* model = new SFBFacesModel(image.data(), image.data());
    model->setImageModel(image->imageModel());
    image->setSFBFacesModel(model);
    connect(model, &SFBFacesModel::facesUpdated, image.data(), &LmvImage::setSFBFaces);
}

void ImageLoader::removeModels(SharedLmvImage image) {
    if (SFBFacesModel* faces = image->sfbFacesModel()) {
        disconnect(faces, &SFBFacesModel::facesUpdated, image.data(), &LmvImage::setSFBFaces);
        faces->deleteLater();
        image->setSFBFacesModel(nullptr);
    }
    auto c = m_imageModelConnections.find(image);
    if (c != m_imageModelConnections.end()) {
        disconnect(c.value());
        m_imageModelConnections.erase(c);
    }
    disconnect(m_faceCalcConnections.take(image));
    disconnect(m_fullResAwaitingMesh.take(image));
    if (ImageModel* model = image->imageModel()) {
        model->deleteLater();
        image->setImageModel(nullptr);
    }
}

// ---- correction scheduling

QFuture<void> ImageLoader::startCorrectionsSync(SharedLmvImage image) {
    QWeakPointer<LmvImage> weak = image;
    m_correctionsSyncConnections.insert(
        image, connect(
                   image.data(), &LmvImage::requestStateChange, this,
                   [this, weak](SharedLmvImageState, LmvImage::StateProperties props) {
                       SharedLmvImage strong = weak.toStrongRef();
                       if (!strong || !props.testFlag(LmvImage::CORRECTIONS)) return;
                       Futures::onSettled(
                           applyLowResCorrections(strong), this,
                           [this, weak](const QFuture<void>&) {
                               if (SharedLmvImage again = weak.toStrongRef())
                                   applyFullResCorrections(again);
                           },
                           [] {});
                   },
                   Qt::QueuedConnection));
    m_correctionsSyncConnections.insert(
        image, connect(
                   image.data(), &LmvImage::requestSfbFacesChange, this,
                   [this, weak](QList<LMV_FACE>) {
                       SharedLmvImage strong = weak.toStrongRef();
                       if (!strong || !dependsOnFacelist(strong->preset()->params(0))) return;
                       applyLowResCorrections(strong);
                       applyFullResCorrections(strong);
                   },
                   Qt::QueuedConnection));
    m_correctionsSyncConnections.insert(
        image, connect(
                   image.data(), &LmvImage::requestShouldComputeFullResChange, this,
                   [this, weak](bool shouldCompute) {
                       SharedLmvImage strong = weak.toStrongRef();
                       if (!strong) return;
                       if (Environment::isPhotoshopPlugin() ||
                           strong->availableImages().testFlag(LmvImage::FullResOriginal)) {
                           applyLowResCorrections(strong);
                           if (shouldCompute) applyFullResCorrections(strong);
                       } else {
                           onFullResRequest(strong, shouldCompute);
                       }
                   },
                   Qt::QueuedConnection));
    applyFullResCorrections(image);
    const QFuture<void> firstLowRes = applyLowResCorrections(image);
    Futures::CompletionHandle handle;
    Futures::onSettled(
        firstLowRes, this,
        [image, handle](const QFuture<void>&) mutable {
            image->setLoadStatus(LmvImage::Synced);
            handle.finish();
        },
        [handle]() mutable { handle.cancel(); });
    return handle.future();
}

QFuture<void> ImageLoader::applyLowResCorrections(SharedLmvImage image) {
    if (m_lowResApplications.contains(image)) return Futures::finished();
    auto* params = new QLMVParams(image->preset()->paramsStack());
    CorrectionsApplication record;
    record.params = params;
    m_lowResApplications.insert(image, record);
    if (image->detector())
        QLMVPlatform::resetDetector(image->detector(), image->needsPostprocessBGinDetector);
    const int priority =
        image->visibilityStatus() == LmvImage::Hidden ? image->loadPriority() : kPagePriority;
    QLMVPlatform* platform = image->platform();
    // The platform writes automatic values into the stack it is given; the record's copy stays
    // as it was for the comparison after the correction, and the task owns its own.
    auto corrected = std::make_shared<QLMVParams>(params);
    // The face mesh is found first only when this correction or the head crop reads it;
    // otherwise it is found after the preview is shown, for the panels that ask for it.
    const bool meshFirst =
        needsFaceMesh(corrected->params, corrected->count()) || image->cropSettings().useAHC;
    const QFuture<void> task =
        ExecutorTask<void>::run(priority, [image, corrected, platform, meshFirst] {
            if (!platform) return;
            if (meshFirst) image->doFaceCalc();
            platform->applyCorrection(corrected.get(), image->detector(), image->detectedClass(),
                                      false);
        });
    const QFuture<void> completion =
        then(task, [this, image, platform, meshFirst]() -> QFuture<void> {
            if (image->loadStatus() == LmvImage::Unloaded) {
                qDebug()
                    << "ImageLoader::applyLowResCorrections callback called with an unloaded image";
                CorrectionsApplication done = m_lowResApplications.take(image);
                delete done.params;
                done.completion.finish();
                return Futures::finished();
            }
            // An upgrade may have replaced the platform while this correction ran on the old one:
            // the new platform's preview is then not this correction's, so a follow-up runs there.
            const bool samePlatform = image->platform() == platform;
            if (samePlatform) {
                if (platform) platform->applyPhotoshopColorCorrection(false);
                image->setAvailableImages(image->availableImages() | LmvImage::LowResCorrected);
                image->setImages(LmvImage::LowResCorrected);
                // A failed correction left the uncorrected picture; the view says why.
                image->setCorrectionError(correctionErrorOf(platform));
                logDetection(image);
                // In the background unless a full-resolution correction waits for it.
                if (!meshFirst) startLaterFaceMesh(image, !m_fullResAwaitingMesh.contains(image));
            }
            CorrectionsApplication done = m_lowResApplications.take(image);
            const bool equal = samePlatform && done.params->IsEqual(image->preset()->paramsStack());
            delete done.params;
            done.completion.finish();
            emit lowResApplicationCountChanged(m_lowResApplications.size());
            if (equal) return Futures::finished();
            return applyLowResCorrections(image);
        });
    m_lowResApplications[image].future = completion;
    return completion;
}

void ImageLoader::startLaterFaceMesh(const SharedLmvImage& image, bool background) {
    // A run that ended, its end not handled yet, does not count: the mesh may be reset since.
    if (m_laterFaceMeshes.contains(image) && !m_laterFaceMeshes.value(image).isFinished()) {
        // Something waits for the mesh now: a run in the background goes on as one waited on
        // (told before it marks its searches, or hurried in the engine once it has).
        const auto waitedOn = m_laterFaceMeshesWaitedOn.value(image);
        if (!background && waitedOn && !waitedOn->exchange(true))
            if (const LMVAISearchMarkFn mark = keptSearchMark()) mark(3);
        return;
    }
    const auto waitedOn = std::make_shared<std::atomic<bool>>(!background);
    const QFuture<void> mesh = ExecutorTask<void>::run(0, [image, waitedOn] {
        // Made for the panels, the searches that a save or a correction waits on go first.
        const LMVAISearchMarkFn mark = searchMark();
        const AISearchMarkScope marked(mark, *waitedOn ? 0 : 1);
        if (*waitedOn && mark) mark(0);  // told while it was being marked
        image->doFaceCalc();
    });
    m_laterFaceMeshes.insert(image, mesh);
    m_laterFaceMeshesWaitedOn.insert(image, waitedOn);
    const auto forget = [this, image, mesh] {
        if (m_laterFaceMeshes.value(image) == mesh) {
            m_laterFaceMeshes.remove(image);
            m_laterFaceMeshesWaitedOn.remove(image);
        }
        m_trimTimer.start();
    };
    Futures::onSettled(
        mesh, this, [forget](const QFuture<void>&) { forget(); }, forget);
}

void ImageLoader::onFaceCalcRequest(const SharedLmvImage& image) {
    // A preview correction still running finds the mesh first or starts it when it ends; an
    // image being unloaded keeps its platform only for what runs already.
    if (image->faceState() != LmvImage::FacesUnknown || !image->platform() ||
        !isDecoded(image->loadStatus()) || m_lowResApplications.contains(image) ||
        m_pendingDisplayUnloads.contains(image))
        return;
    startLaterFaceMesh(image, false);
}

void ImageLoader::applyFullResCorrections(SharedLmvImage image) {
    if (!image->shouldComputeFullRes() ||
        !image->availableImages().testFlag(LmvImage::FullResOriginal)) {
        image->setAvailableImages(image->availableImages() &
                                  ~LmvImage::ImageTypes(LmvImage::FullResCorrected));
        return;
    }
    if (m_fullResApplications.contains(image) || !image->platform()) return;
    const QLMVParams* stack = image->preset()->paramsStack();
    if (needsFaceMesh(stack->params, stack->count()) && awaitFaceMesh(image)) return;
    CorrectionsApplication record;
    record.params = new QLMVParams(image->preset()->paramsStack());
    record.future = record.completion.future();
    m_fullResApplications.insert(image, record);
    if (!m_fullResProgressConnections.contains(image)) {
        QWeakPointer<LmvImage> weak = image;
        m_fullResProgressConnections.insert(image,
                                            connect(
                                                image->platform(), &QLMVPlatform::progress, this,
                                                [this, weak](int current, int total) {
                                                    if (SharedLmvImage strong = weak.toStrongRef())
                                                        onFullResProgress(strong, current, total);
                                                },
                                                Qt::QueuedConnection));
    }
    QLMVParams corrected(record.params);
    const QLMVAIDetection detection = image->detectedClass();
    LMVDetector fresh{};
    fresh.isDarkSkin = detection.darkSkin != 0;
    fresh.sceneLabel = detection.classId;
    if (image->platform()->applyCorrectionFullAsync(&corrected, &fresh, detection) != 0) {
        // Nothing was queued, so no final report will come: the record ends here.
        CorrectionsApplication failed = m_fullResApplications.take(image);
        delete failed.params;
        failed.completion.finish();
    }
}

bool ImageLoader::awaitFaceMesh(const SharedLmvImage& image) {
    if (m_fullResAwaitingMesh.contains(image)) return true;
    // Connected before the state is read: a mesh found in between is announced here as well.
    QWeakPointer<LmvImage> weak = image;
    const QMetaObject::Connection c = connect(
        image.data(), &LmvImage::requestFacemeshChange, this,
        [this, weak] {
            SharedLmvImage strong = weak.toStrongRef();
            if (!strong || !m_fullResAwaitingMesh.contains(strong)) return;
            disconnect(m_fullResAwaitingMesh.take(strong));
            applyFullResCorrections(strong);
        },
        Qt::QueuedConnection);
    if (image->faceState() != LmvImage::FacesUnknown) {
        disconnect(c);
        return false;
    }
    m_fullResAwaitingMesh.insert(image, c);
    onFaceCalcRequest(image);
    return true;
}

void ImageLoader::onFullResProgress(SharedLmvImage image, int current, int total) {
    if (image->loadStatus() == LmvImage::Unloaded) {
        qDebug() << "ImageLoader::onFullResProgress  called with an unloaded image";
        if (current >= total && m_fullResApplications.contains(image)) {
            CorrectionsApplication done = m_fullResApplications.take(image);
            delete done.params;
            done.completion.finish();
        }
        return;
    }
    if (current < total) return;
    if (current == total && image->platform())
        image->platform()->applyPhotoshopColorCorrection(true);
    if (image->platform()) image->setCorrectionError(correctionErrorOf(image->platform()));
    if (!m_fullResApplications.contains(image)) return;
    CorrectionsApplication done = m_fullResApplications.take(image);
    const bool equal = done.params->IsEqual(image->preset()->paramsStack());
    delete done.params;
    if (equal) {
        auto progress = m_fullResProgressConnections.find(image);
        if (progress != m_fullResProgressConnections.end()) {
            disconnect(progress.value());
            m_fullResProgressConnections.erase(progress);
        }
        image->setAvailableImages(image->availableImages() | LmvImage::FullResCorrected);
        image->setImages(LmvImage::FullResCorrected);
    } else {
        applyFullResCorrections(image);
    }
    done.completion.finish();
}

void ImageLoader::logDetection(const SharedLmvImage& image) {
    const QLMVAIDetection detection = image->detectedClass();
    const LMVDetector* detector = image->detector();
    const bool clipart = detector && detector->CartoonDetected;
    qInfo().noquote() << QString("Image '%1' detected as: %2 %3 %4")
                             .arg(image->filePath(), clipart ? "clipart" : "photo")
                             .arg(detection.classId)
                             .arg(detection.skintoneType);
}

// ---- full-resolution upgrade

void ImageLoader::onFullResRequest(const SharedLmvImage& image, bool shouldCompute) {
    QList<QFuture<void>> waits{pendingFuture(m_pendingDisplayLoads, image),
                               pendingFuture(m_displayReloads, image),
                               pendingFuture(m_pendingDisplayUnloads, image)};
    if (m_lowResApplications.contains(image)) waits << m_lowResApplications.value(image).future;
    if (m_fullResApplications.contains(image)) waits << m_fullResApplications.value(image).future;
    if (!shouldCompute || !m_displayMode ||
        image->availableImages().testFlag(LmvImage::FullResOriginal) ||
        m_pendingDisplayUnloads.contains(image))
        return;
    Futures::CompletionHandle chain;
    Futures::onSettled(
        Futures::whenAllSettled(waits, this), this,
        [this, image, chain](const QFuture<void>&) {
            Futures::forward(upgradeToFullRes(image), this, chain);
        },
        [chain]() mutable { chain.cancel(); });
    m_displayReloads.insert(image, chain.future());
    qDebug().noquote() << "m_displayReloads.insert=" + QString("\"%1\"").arg(image->filePath());
}

QFuture<void> ImageLoader::upgradeToFullRes(const SharedLmvImage& image) {
    // The full-size platform is made beside the preview's, which goes once it is in place.
    const QSize full = image->sizeFullRes();
    const qint64 pixels = full.isValid() ? qint64(full.width()) * full.height() : 0;
    const qint64 before = m_budget->reservedBy(image.data());
    const MemoryBudget::Grant grant =
        m_budget->reserveShown(image.data(), before + loadPeakBytes(pixels, true), pinnedHolders());
    if (!grant.granted) {
        const QString reason =
            tr("%1 is shown at the preview's resolution: its full-size pictures need about %2, "
               "at most %3 are given to open photographs")
                .arg(fileName(image), MemoryBudget::sizeText(loadPeakBytes(pixels, true)),
                     MemoryBudget::sizeText(m_budget->limit()));
        qWarning().noquote() << reason;
        emit fullResDeclined(image, reason);
        return Futures::finished();
    }
    m_budgetHolders.insert(image.data(), image.toWeakRef());
    releaseForBudget(grant.released);
    QLMVPlatform* fresh = makePlatform(QLMVPlatform::Modes(), image.data());
    // Copied here: no pool task reads the document's presets. The copy stays untouched for the
    // comparison after the upgrade; the task corrects a copy of its own.
    auto params = std::make_shared<QLMVParams>(image->preset()->paramsStack());
    const bool backgroundBalancing = image->needsPostprocessBGinDetector;
    const QString path = QDir::toNativeSeparators(image->filePath());
    const QSharedPointer<LMVRAWParams> raw = image->rawParams();
    const GivenFaces faces = image->givenSfbFaces();
    QLMVPlatform* old = image->platform();

    const QFuture<int> task = ExecutorTask<int>::run(0, [=]() -> int {
        qDebug().noquote() << "toFullRes=" + QString("\"%1\"").arg(path);
        image->doFaceCalc();
        const QLMVAIDetection mesh = image->getFacemeshDetection();
        fresh->setDetectionFacemesh(image->facemeshFaceCount(),
                                    const_cast<float*>(image->facemeshLandmarks()),
                                    const_cast<float*>(image->facemeshBlendshapes()),
                                    LmvImage::kMeshPoints, mesh.skintoneType);
        LMVParams layer = precalcLayer(backgroundBalancing);
        const int status = fresh->loadImageFromFile(path, &layer, kPreviewSize, nullptr,
                                                    Environment::rawLibHandle(), raw.data(), faces);
        if (status == 0) {
            if (old) {
                image->setDetectedClass(old->detectClass());
                image->setDetectedAicolorParams(old->detectAicolorParams());
            }
            if (image->detector())
                QLMVPlatform::resetDetector(image->detector(), backgroundBalancing);
            QLMVParams corrected(params.get());
            fresh->applyCorrection(&corrected, image->detector(), image->detectedClass(), false);
            fresh->applyCorrection(&corrected, image->detector(), image->detectedClass(), true);
        }
        return status;
    });

    Futures::CompletionHandle done;
    Futures::onSettled(
        task, this,
        [this, image, fresh, old, path, params, done, before,
         pixels](const QFuture<int>& finished) mutable {
            const int status = finished.resultCount() > 0 ? finished.result() : -1;
            if (status != 0 || image->platform() != old) {
                if (image->platform() == old) m_budget->adjust(image.data(), before);
                qDebug().noquote() << "Could not upgrade platform to full res. Image=" +
                                          QString("\"%1\"").arg(image->filePath());
                // The image keeps its platform; the new one never held the image.
                fresh->deleteLater();
                done.finish();
                return;
            }
            auto progress = m_fullResProgressConnections.find(image);
            if (progress != m_fullResProgressConnections.end()) {
                disconnect(progress.value());
                m_fullResProgressConnections.erase(progress);
            }
            image->setPlatform(fresh);
            m_budget->adjust(image.data(), heldBytes(pixels, true));
            if (old) {
                // A preview correction started meanwhile still works on the old platform.
                if (m_lowResApplications.contains(image))
                    Futures::onSettled(
                        m_lowResApplications.value(image).future, this,
                        [old](const QFuture<void>&) { old->deleteLater(); },
                        [old] { old->deleteLater(); });
                else
                    old->deleteLater();
            }
            readSidecarIfEnabled(image);
            applyCategoryPresetIfNeeded(image);
            image->setAvailableImages(image->availableImages() | LmvImage::FullResOriginal |
                                      LmvImage::FullResCorrected);
            image->setImages(LmvImage::FullResOriginal | LmvImage::LowResCorrected |
                             LmvImage::FullResCorrected);
            image->setCorrectionError(correctionErrorOf(fresh));
            logDetection(image);
            // Edits made while the task ran were corrected on the old platform, or not at all:
            // the new platform's images are then stale and both sizes are corrected again.
            if (!params->IsEqual(image->preset()->paramsStack())) {
                applyLowResCorrections(image);
                applyFullResCorrections(image);
            }
            done.finish();
        },
        [this, image, fresh, old, before, done]() mutable {
            if (image->platform() == old) m_budget->adjust(image.data(), before);
            fresh->deleteLater();
            done.finish();
        });
    return done.future();
}

// ---- reloading

QFuture<void> ImageLoader::reload(SharedLmvImage image) {
    const QFuture<void> previous = pendingFuture(m_displayReloads, image);
    const QFuture<void> unloaded = then(previous, [this, image] { return unload(image, false); });
    const QFuture<void> loaded = then(unloaded, [this, image] {
        if (!staysDisplayed(image)) return Futures::finished();
        removeModels(image);
        image->setCropSettings(CropSettings(), PushNew);
        return loadForDisplay(image);
    });
    m_displayReloads.insert(image, loaded);
    return loaded;
}

void ImageLoader::reloadRaw(SharedLmvImage image) {
    const QFuture<void> previous = pendingFuture(m_displayReloads, image);
    const QFuture<void> unloaded = then(previous, [this, image] { return unload(image, false); });
    m_displayReloads.insert(image, then(unloaded, [this, image] {
                                return staysDisplayed(image) ? loadForDisplay(image)
                                                             : Futures::finished();
                            }));
}

bool ImageLoader::staysDisplayed(const SharedLmvImage& image) const {
    // An unload asked for meanwhile waits for the reload: loading again would wait for it in turn.
    return !m_pendingDisplayUnloads.contains(image) &&
           (m_displayedImages.contains(image) || m_pendingDisplayLoads.contains(image));
}

void ImageLoader::setSidecarManager(SidecarManager* manager) {
    m_sidecarManager = manager;
    if (!manager) return;
    connect(manager, &SidecarManager::reloadImage, this,
            [this](SharedLmvImage image) { reloadForSidecar(image); });
    connect(manager, &SidecarManager::reloadAllImages, this, [this] {
        const QSet<SharedLmvImage> displayed = m_displayedImages;
        for (const SharedLmvImage& image : displayed) reloadForSidecar(image);
    });
}

void ImageLoader::reloadForSidecar(const SharedLmvImage& image) {
    if (!image) return;
    image->setNeedsCategoryPreset(Environment::aiEngine() != nullptr &&
                                  Environment::imagesNeedCategoryPresetOnLoad());
    const bool shown = image->visibilityStatus() == LmvImage::ShownLoaded;
    if (shown) image->setVisibilityStatus(LmvImage::ShownLoading);
    const QFuture<void> reloaded = reload(image);
    if (shown)
        Futures::onSettled(
            reloaded, this,
            [image](const QFuture<void>&) { image->setVisibilityStatus(LmvImage::ShownLoaded); },
            [] {});
}

void ImageLoader::startRawSync(SharedLmvImage image) {
    if (m_rawSyncConnections.contains(image)) return;
    QWeakPointer<LmvImage> weak = image;
    m_rawSyncConnections.insert(
        image, connect(
                   image.data(), &LmvImage::requestStateChange, this,
                   [this, weak](SharedLmvImageState, LmvImage::StateProperties props) {
                       SharedLmvImage strong = weak.toStrongRef();
                       if (strong && props.testFlag(LmvImage::RAW)) reloadRaw(strong);
                   },
                   Qt::QueuedConnection));
}
