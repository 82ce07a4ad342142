/*
 * Keeps one photograph's edit state, pictures, thumbnail and detection results, and tells
 * listeners about changes through signals. An edit copies the current state, alters the copy and
 * hands it to setState, which emits an undo command unless told not to, swaps the state in and
 * reports which parts differ. Pictures are fetched from the platform object, and a new
 * low-resolution corrected one leads to a redrawn thumbnail. Faces are searched for once under the
 * mesh mutex until a reset; thumbnails and head crops that need them earlier are completed when
 * the search is announced.
 */
#include "LmvImage.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QScreen>
#include <QThread>
#include <QUndoStack>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Environment.h"
#include "ImageModel.h"
#include "LMVAutoCrop.h"
#include "ParamFunctions.h"
#include "PresetManager.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SFBFacesModel.h"
#include "StageTimes.h"

namespace {

// LowResCorrected comes last, so setImages has fetched the other requested pictures by the time it
// draws the thumbnail.
const LmvImage::ImageType kTypesInOrder[] = {LmvImage::FullResOriginal, LmvImage::LowResOriginal,
                                             LmvImage::FullResCorrected, LmvImage::LowResCorrected};

// The static initialiser runs once per process, however many photographs are constructed.
// Registration lets these types travel as arguments of queued signals.
void registerMetaTypes() {
    static const bool registered = [] {
        qRegisterMetaType<SharedLmvImageState>("SharedLmvImageState");
        qRegisterMetaType<QSharedPointer<Preset>>("QSharedPointer<Preset>");
        qRegisterMetaType<LMV_FACE>("LMV_FACE");
        qRegisterMetaType<QList<LMV_FACE>>("QList<LMV_FACE>");
        qRegisterMetaType<PushOption>("PushOption");
        qRegisterMetaType<LmvImage::StateProperties>("LmvImage::StateProperties");
        qRegisterMetaType<LmvImage::ImageTypes>("LmvImage::ImageTypes");
        qRegisterMetaType<LmvImage::LoadStatus>("LmvImage::LoadStatus");
        qRegisterMetaType<LmvImage::VisibilityStatus>("LmvImage::VisibilityStatus");
        return true;
    }();
    (void)registered;
}

// Compares contents, so two separate objects with equal values count as the same setting.
bool uberDiffers(const UberSettings& a, const UberSettings& b) {
    return a.params != b.params || a.strength != b.strength || a.offset != b.offset;
}

// Relative difference beyond 1 %.
bool differsByMoreThanOnePercent(double a, double b) {
    // The smaller magnitude is the base: 100 against 101.5 gives 150 > 100 and differs, 100
    // against 100.5 gives 50 and does not. Two zeros are equal, while zero against anything else
    // differs.
    return std::fabs(a - b) * 100 > std::min(std::fabs(a), std::fabs(b));
}

}  // namespace

LmvImage::LmvImage(const QString& filePath, QObject* parent)
    : Undoable(parent),
      m_filePath(filePath),
      m_stackManager(new StackManager(this)),
      m_state(SharedLmvImageState::create()) {
    registerMetaTypes();
    QLMVPlatform::initializeDefaultRawParams(m_state->rawParams);
    // The global strength starts neutral on the first preset, as after every later change; an
    // all-zero base would turn the first strength change into an empty correction.
    m_state->uber->params = *m_state->preset->params(0);
    // A thumbnail drawn before the faces were known is drawn again with its head crop.
    connect(
        this, &LmvImage::requestFacemeshChange, this,
        [this] {
            // The flag is set by thumbnailRenderer. It is cleared before drawing because the
            // drawing sets it again if the faces are still unknown.
            if (!m_thumbnailAwaitsFaces) return;
            m_thumbnailAwaitsFaces = false;
            createAndCacheThumbnail();
        },
        Qt::QueuedConnection);
    // Queued, so the crop is applied from this object's event loop even when a worker thread
    // announced the mesh.
    connect(
        this, &LmvImage::requestFacemeshChange, this, [this] { applyPendingHeadCrop(); },
        Qt::QueuedConnection);
}

LmvImage::~LmvImage() {
    // The copies made by cacheImages belong to this object, as does the detector it holds at this
    // point.
    for (QImage*& cached : m_cachedImages) {
        delete cached;
        cached = nullptr;
    }
    delete m_detector;
}

QUndoStack* LmvImage::undoStack() const {
    return m_stackManager->undoStack();
}

// Follows the clean mark of the undo stack, so undoing back to the saved position makes the
// photograph count as saved again.
bool LmvImage::hasUnsavedChanges() const {
    return !undoStack()->isClean();
}

// The index alone cannot identify a position: after saving at index 3, one undo and a different
// edit lead to index 3 again. The command just below the index tells the two apart; at index 0
// there is none and null stands in for it.
LmvImage::SavePoint LmvImage::savePoint() const {
    const QUndoStack* stack = undoStack();
    const int index = stack->index();
    return {index, index > 0 ? stack->command(index - 1) : nullptr};
}

// Fails if the stack has moved since the save point was taken, so edits made while a save was
// running remain marked as unsaved.
bool LmvImage::markSaved(const SavePoint& saved) {
    if (!(savePoint() == saved)) return false;
    undoStack()->setClean();
    return true;
}

QString LmvImage::getToolPresetName(const QString& toolWidget) const {
    return m_toolPresetNames.value(toolWidget, QString());
}

void LmvImage::setToolPresetName(QString toolWidget, QString toolPresetName) {
    m_toolPresetNames.insert(toolWidget, toolPresetName);
}

void LmvImage::deleteToolPresetName(QString toolWidget) {
    m_toolPresetNames.remove(toolWidget);
}

// ---- simple setters

void LmvImage::setIndex(int index) {
    // An equal value sends no signal, which also keeps two linked objects from calling each other
    // endlessly. Several setters below rely on the same check.
    if (index == m_index) return;
    m_index = index;
    emit requestIndexChange(index);
}

void LmvImage::setPlatform(QLMVPlatform* platform) {
    if (platform == m_platform) return;
    m_platform = platform;
    // A mesh found earlier is given to the new platform object, so the search need not be repeated
    // for it.
    handFacemeshToPlatform();
    // Without a picture the head crop is set as for a photograph not loaded: fitted by the save
    // and by the next load.
    if (!m_platform) applyPendingHeadCrop();
}

// Takes the mesh mutex first and the detector mutex inside it, the same order as findFacemesh.
// Taking them the other way round in new code could deadlock.
void LmvImage::handFacemeshToPlatform() {
    if (!m_platform) return;
    QMutexLocker lock(&m_facemeshMutex);
    if (m_facemeshDone) {
        // The skin type is copied in a scope of its own, so the detector mutex is free again
        // before the platform is called.
        int skinType;
        {
            QMutexLocker detectorLock(&m_detectorMutex);
            skinType = m_detection.skintoneType;
        }
        m_platform->setDetectionFacemesh(m_facemeshFaceCount, m_facemeshLandmarks.get(),
                                         m_facemeshBlendshapes.get(), kMeshPoints, skinType);
    }
}

void LmvImage::setImageSizes(QSize fullRes, QSize lowRes) {
    if (fullRes == m_sizeFullRes && lowRes == m_sizeLowRes) return;
    m_sizeFullRes = fullRes;
    m_sizeLowRes = lowRes;
    emit requestImageSizeChange();
}

void LmvImage::setLoadStatus(LoadStatus status) {
    if (status == m_loadStatus) return;
    m_loadStatus = status;
    // The old reason is cleared before the status signal goes out, so a handler does not read an
    // error that no longer applies.
    if (status != LoadFailed) setLoadError(QString());
    emit requestLoadStatusChange(status);
}

void LmvImage::setLoadError(const QString& reason) {
    if (reason == m_loadError) return;
    m_loadError = reason;
    emit requestLoadErrorChange(reason);
}

void LmvImage::setCorrectionError(const QString& reason) {
    if (reason == m_correctionError) return;
    m_correctionError = reason;
    emit requestCorrectionErrorChange(reason);
}

// Has no effect once a picture is decoded or when no reason is given. The reason is stored before
// the status, so handlers of the status signal can already read it.
void LmvImage::setUnreadable(const QString& reason) {
    if (m_loadStatus == Decoded || m_loadStatus == Synced || reason.isEmpty()) return;
    setLoadError(reason);
    setLoadStatus(LoadFailed);
}

QString LmvImage::unreadableReason() const {
    return isUnreadable() ? reasonWithoutPath(m_loadError, m_filePath) : QString();
}

// For the file /a/b.nef, "/a/b.nef: no data" becomes "no data", and "cannot open /a/b.nef now"
// becomes "cannot open b.nef now". Both spellings of the path are tried because the separators in
// a message may be native or Qt's own.
QString LmvImage::reasonWithoutPath(const QString& reason, const QString& filePath) {
    QString text = reason;
    const QString name = QFileInfo(filePath).fileName();
    for (const QString& path : {QDir::toNativeSeparators(filePath), filePath}) {
        if (path.isEmpty()) continue;
        const QString prefix = path + QStringLiteral(": ");
        const QString suffix = QStringLiteral(": ") + path;
        // Prefix and suffix must go before the general replacement; otherwise the path would have
        // turned into the bare name and "b.nef: " would stay in front.
        if (text.startsWith(prefix)) text = text.mid(prefix.size());
        if (text.endsWith(suffix)) text.chop(suffix.size());
        text.replace(path, name);
    }
    return text;
}

void LmvImage::setAvailableImages(ImageTypes images) {
    if (images == m_availableImages) return;
    m_availableImages = images;
    emit requestAvailableImagesChange(images);
}

void LmvImage::setVisibilityStatus(VisibilityStatus status) {
    if (status == m_visibilityStatus) return;
    m_visibilityStatus = status;
    emit requestVisibilityStatusChange(status);
}

void LmvImage::setSFBFacesModel(SFBFacesModel* model) {
    if (model == m_sfbFacesModel) return;
    m_sfbFacesModel = model;
    emit requestSFBFacesModelChange(model);
}

void LmvImage::setShouldComputeFullRes(bool shouldCompute) {
    // A request made while m_inCropWidget is set is dropped and not remembered, so the caller has
    // to repeat it afterwards.
    if (m_inCropWidget || shouldCompute == m_shouldComputeFullRes) return;
    m_shouldComputeFullRes = shouldCompute;
    emit requestShouldComputeFullResChange(shouldCompute);
}

void LmvImage::setImageModel(ImageModel* model) {
    if (model == m_imageModel) return;
    m_imageModel = model;
    if (model) {
        // The thumbnail is drawn from the crop in the state and not from this model; the model's
        // signals only give the occasion. Without any model set, thumbnailRenderer draws nothing.
        connect(model, &ImageModel::requestCropChange, this, &LmvImage::createAndCacheThumbnail);
        connect(model, &ImageModel::requestTransformChange, this,
                &LmvImage::createAndCacheThumbnail);
    }
    emit requestImageModelChange(model);
}

void LmvImage::setSFBFaces(QList<LMV_FACE> faces) {
    // Lists that share their data are identical, so the assignment can be skipped. The signal is
    // sent in either case.
    if (!faces.isSharedWith(m_sfbFaces)) m_sfbFaces = faces;
    emit requestSfbFacesChange(m_sfbFaces);
}

void LmvImage::setDetector(LMVDetector* detector, bool needsPostprocessBG) {
    QMutexLocker lock(&m_detectorMutex);
    m_detector = detector;
    // Another detector may bring another automatic exposure, so the next updateParamsFromDetector
    // has to write it into the uber base again.
    m_uberSyncedFromDetector = false;
    needsPostprocessBGinDetector = needsPostprocessBG;
}

// ---- state

void LmvImage::setState(SharedLmvImageState state, QString cmdId, PushOption opt) {
    // The command needs the current state as the one to go back to, so it is built before m_state
    // is replaced below. The receiver of the signal takes over the new object.
    if (opt != NoPush)
        emit stateChanged(new BaseCommand<LmvImageState>(cmdId, opt, this, state, m_state), opt);
    // Other edits move the base of the global strength to the new parameters and make the present
    // strength its zero point: a strength of 130 gives an offset of 30, and 100 gives 0. An uber
    // edit keeps its base, because otherwise each slider movement would build on the result of the
    // previous one.
    if (cmdId != QLatin1String("uber")) {
        state->uber->offset = state->uber->strength - 100;
        state->uber->params = *state->preset->params(0);
        m_uberSyncedFromDetector = false;
    }
    SharedLmvImageState previous = m_state;
    m_state = state;

    StateProperties flags;
    if (previous->uber != state->uber && uberDiffers(*previous->uber, *state->uber)) flags |= UBER;
    // Compared by value when both exist. Otherwise the pointers differ exactly when one of the two
    // is missing.
    if (previous->rawParams && state->rawParams ? *previous->rawParams != *state->rawParams
                                                : previous->rawParams != state->rawParams)
        flags |= RAW;
    // A preset that only leaves or changes its group is reported as well, even with equal
    // parameters.
    if (*previous->preset != *state->preset || previous->preset->group != state->preset->group)
        flags |= CORRECTIONS;
    if (previous->cropSettings != state->cropSettings) {
        flags |= CROP;
        // Lets a pending head crop notice that some other crop was set while it waited.
        ++m_cropRevision;
    }
    // Sent last, when m_state is already the new one. The flags may be empty, for example when
    // only the default preset changed.
    emit requestStateChange(state, flags);
}

// Callers assign again those presets which the new state has to share with the current one, since
// setPreset and setDefaultPreset recognise a preset by its pointer.
SharedLmvImageState LmvImage::cloneState() const {
    return SharedLmvImageState::create(*m_state);
}

// Common path of the parameter edits. After choosing preset P, the first edit stores an altered
// copy as preset and P as basePreset; further edits keep P as the base. An edit that leads back to
// P's values puts P itself back and clears the base, so the photograph counts as unedited again.
void LmvImage::applyCorrectionChange(const std::function<void(SharedPreset)>& change, QString cmdId,
                                     PushOption opt, QSharedPointer<UberSettings> uber) {
    m_needsCategoryPreset = false;
    SharedLmvImageState next = cloneState();
    next->categoryPreset = m_state->categoryPreset;
    next->defaultPreset = m_state->defaultPreset;
    if (uber) next->uber = uber;
    // The callback writes into the preset of next, so the copied state must hold a preset of its
    // own. Writing into a shared one would alter the current state, and with it the undo history.
    change(next->preset);
    if (m_state->basePreset) {
        if (next->preset->paramsStack()->IsEqual(m_state->basePreset->paramsStack())) {
            // Back at the preset as chosen.
            next->preset = m_state->basePreset;
            next->basePreset.reset();
        } else {
            next->preset->group = nullptr;
            next->basePreset = m_state->basePreset;
        }
    } else {
        // Once altered, the preset no longer matches its entry in the group, so the link to the
        // group is cut.
        next->preset->group = nullptr;
        next->basePreset = m_state->preset;
    }
    setState(next, cmdId, opt);
}

void LmvImage::setCorrectionParams(const LMVParams& params, QString cmdId, PushOption opt) {
    if (params == *m_state->preset->params(0)) return;
    // Capturing by reference is enough, as the callback runs before applyCorrectionChange returns.
    // Only the first layer is replaced here; setCorrectionParamsGF compares and copies the entire
    // stack.
    applyCorrectionChange([&params](SharedPreset p) { *p->params(0) = params; }, cmdId, opt,
                          QSharedPointer<UberSettings>());
}

void LmvImage::setCorrectionParamsGF(const QLMVParams& stack, QString cmdId, PushOption opt) {
    if (m_state->preset->paramsStack()->IsEqual(&stack)) return;
    applyCorrectionChange([&stack](SharedPreset p) { p->paramsStack()->CopyParams(&stack); }, cmdId,
                          opt, QSharedPointer<UberSettings>());
}

// Derives the first layer from the stored uber base and the new strength, not from the current
// layer, so moving back and forth does not accumulate. The settings are altered in a copy because
// the current state still refers to the old ones.
void LmvImage::setUberValue(int value, PushOption opt, bool reset) {
    auto uber = QSharedPointer<UberSettings>::create(*m_state->uber);
    uber->strength = value;
    if (reset) uber->offset = 0;
    LMVParams layer;
    uberParams(&layer, *uber, programProductLine());
    // When the resulting layer is the same as the current one, nothing is stored, not even the new
    // strength.
    if (layer == *m_state->preset->params(0)) return;
    // The "uber" id is what makes setState keep the base and offset.
    applyCorrectionChange([layer](SharedPreset p) { *p->params(0) = layer; },
                          QStringLiteral("uber"), opt, uber);
}

void LmvImage::setPreset(SharedPreset preset, QString cmdId, PushOption opt) {
    m_needsCategoryPreset = false;
    if (m_state->preset == preset) return;
    SharedLmvImageState next = cloneState();
    next->categoryPreset = m_state->categoryPreset;
    next->defaultPreset = m_state->defaultPreset;
    next->preset = preset;
    // A preset from a group starts at full strength, which setState turns into an offset of 0. A
    // preset without a group takes over the strength in use.
    if (preset && preset->group) next->uber->strength = 100;
    setState(next, cmdId, opt);
}

// Replaces the default alone. The active preset and its base are passed on as the same objects, so
// no change of corrections is reported.
void LmvImage::setDefaultPreset(SharedPreset preset, QString cmdId, PushOption opt) {
    m_needsCategoryPreset = false;
    if (m_state->defaultPreset == preset) return;
    SharedLmvImageState next = cloneState();
    next->categoryPreset = m_state->categoryPreset;
    next->preset = m_state->preset;
    next->basePreset = m_state->basePreset;
    next->defaultPreset = preset;
    setState(next, cmdId, opt);
}

// Takes the default that the manager assigns to the category preset, or else a new preset filled
// with the category preset's values; a null category gives a plain new one. The active and default
// presets then are the same object. Unlike the other preset setters it creates a new state even
// for an unchanged choice.
void LmvImage::setCategoryPreset(SharedPreset preset, QString cmdId, PushOption opt) {
    SharedPreset defaultPreset =
        m_presetManager ? m_presetManager->defaultPresetForCategoryPreset(preset) : SharedPreset();
    if (!defaultPreset) {
        defaultPreset = makeStatePreset();
        if (preset) defaultPreset->copyValues(preset);
    }
    SharedLmvImageState next = cloneState();
    next->categoryPreset = preset;
    next->preset = defaultPreset;
    next->defaultPreset = defaultPreset;
    setState(next, cmdId, opt);
}

void LmvImage::setCropSettings(CropSettings crop, PushOption opt) {
    // An equal crop returns here, before the crop revision moves, so it does not cancel a waiting
    // head crop.
    if (!(crop != m_state->cropSettings)) return;
    SharedLmvImageState next = cloneState();
    next->categoryPreset = m_state->categoryPreset;
    next->basePreset = m_state->basePreset;
    next->defaultPreset = m_state->defaultPreset;
    next->cropSettings = crop;
    setState(next, QStringLiteral("crop"), opt);
}

void LmvImage::setCorrectionParamsRaw(QSharedPointer<LMVRAWParams> raw) {
    // A null argument is ignored while raw settings exist, so they cannot be removed this way. If
    // none are stored yet, the argument is taken as it is.
    if (m_state->rawParams && !(raw && *raw != *m_state->rawParams)) return;
    SharedLmvImageState next = cloneState();
    next->categoryPreset = m_state->categoryPreset;
    next->basePreset = m_state->basePreset;
    next->defaultPreset = m_state->defaultPreset;
    next->rawParams = raw;
    next->preset->group = nullptr;
    setState(next, QStringLiteral("RAWParams"), PushNew);
}

bool LmvImage::isSkipped() const {
    return m_state->preset && m_state->preset->params(0)->bSkipped;
}

void LmvImage::setSkipped(bool skipped) {
    // The mark lives in the first layer and is changed like any other correction, which makes
    // skipping undoable and lets it count as a difference from the base preset.
    if (!m_state->preset || m_state->preset->params(0)->bSkipped == skipped) return;
    LMVParams layer = *m_state->preset->params(0);
    layer.bSkipped = skipped;
    setCorrectionParams(layer, QStringLiteral("skip"), PushNew);
}

// ---- images

int LmvImage::slotOf(ImageType type) {
    // Accepts a single type only; a combination of flags gives -1. The loops over kTypesInOrder
    // may use the result as an index without a check because that table holds single types.
    switch (type) {
        case LowResOriginal:
            return 0;
        case FullResOriginal:
            return 1;
        case LowResCorrected:
            return 2;
        case FullResCorrected:
            return 3;
    }
    return -1;
}

void LmvImage::setImages(ImageTypes types) {
    for (ImageType type : kTypesInOrder) {
        if (!types.testFlag(type)) continue;
        QImage& target = m_images[slotOf(type)];
        if (m_platform) {
            const bool original = type == LowResOriginal || type == FullResOriginal;
            const bool full = type == FullResOriginal || type == FullResCorrected;
            m_platform->getImage(target, original, full);
            if (type == LowResCorrected) createAndCacheThumbnail();
        } else {
            // Without a platform object the requested slots are emptied, so old pictures are not
            // shown for a photograph that has been unloaded.
            target = QImage();
        }
    }
    deleteCachedImages(types);
    emit requestImageChange(types);
    if (types.testFlag(FullResOriginal)) emit requestImageReadyForPrint();
}

QImage LmvImage::image(ImageType type) const {
    const int slot = slotOf(type);
    if (slot < 0) return QImage();
    // A private copy made by cacheImages takes precedence, so code that stores a new picture has
    // to delete the copy as well or the old one keeps appearing.
    return m_cachedImages[slot] ? *m_cachedImages[slot] : m_images[slot];
}

bool LmvImage::isPlatformOwned(const QImage& image) {
    return image.text(QStringLiteral("owned")) == QLatin1String("platform");
}

void LmvImage::showEarlyPreview(const QImage& picture) {
    // Only the low-resolution original is filled, and no thumbnail is drawn from it. The
    // availability is updated before the image signal, so handlers find both in agreement.
    m_images[slotOf(LowResOriginal)] = picture;
    deleteCachedImages(LowResOriginal);
    setAvailableImages(m_availableImages | LowResOriginal);
    emit requestImageChange(LowResOriginal);
}

void LmvImage::cacheImages() {
    deleteCachedImages(ImageTypes(0xF));
    bool copied = false;
    for (ImageType type : kTypesInOrder) {
        const QImage& source = m_images[slotOf(type)];
        if (!isPlatformOwned(source)) continue;
        // QImage::copy duplicates the pixels, so the picture stays valid when the platform
        // releases its memory. Plain assignment would share the same buffer. Pictures that are not
        // platform owned need no copy.
        m_cachedImages[slotOf(type)] = new QImage(source.copy());
        copied = true;
    }
    // image() now returns other objects than before. With every bit set, a handler testing for
    // some type finds it.
    if (copied) emit requestImageChange(ImageTypes(-1));
}

void LmvImage::deleteCachedImages(ImageTypes types) {
    for (ImageType type : kTypesInOrder) {
        if (!types.testFlag(type)) continue;
        QImage*& cached = m_cachedImages[slotOf(type)];
        delete cached;
        // image() tests this pointer, so it must not keep the address of the deleted copy.
        cached = nullptr;
    }
}

namespace {

// Draws the preview through the model's view transform and crop into a box of logical size box
// at ratio dpr; square boxes are filled, others take the crop's shape. Safe on any thread.
QImage renderBox(const QImage& preview, const ImageModel& model, QSize box, bool square,
                 qreal dpr) {
    // Works in device pixels. A box of 160 by 120 at ratio 2 gives 320 by 240; a crop three times
    // wider than high then keeps the width and gets a height of int(320 / 3) = 106.
    QSize size(qRound(box.width() * dpr), qRound(box.height() * dpr));
    const QRectF crop = model.cropRectLowRes();
    const double aspect = crop.height() > 0 ? crop.width() / crop.height() : 1.0;
    if (!square) {
        if (double(size.width()) / size.height() > aspect)
            size.setWidth(int(aspect * size.height()));
        else
            size.setHeight(int(size.width() / aspect));
    }
    // Truncation can bring the short side of a very long crop to 0, and a QImage of that size
    // would be null.
    size = size.expandedTo(QSize(1, 1));
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // A square box is covered completely: a crop of 300 by 200 in 100 by 100 is scaled to 150 by
    // 100 and centred at x = -25, so both ends are cut off equally. Other boxes contain the entire
    // crop.
    QSizeF scaled =
        crop.size().scaled(size, square ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRectF target(
        QPointF((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2),
        scaled);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(target);
    const double sx = crop.width() > 0 ? scaled.width() / crop.width() : 1;
    const double sy = crop.height() > 0 ? scaled.height() / crop.height() : 1;
    // Qt applies the leftmost factor first: turn the preview into view space, move the crop's
    // corner to the origin, scale it to the target, then move it to its centred place. Another
    // order would scale or turn the offsets too.
    QTransform place = model.viewTransform();
    place *= QTransform::fromTranslate(-crop.left(), -crop.top());
    place *= QTransform::fromScale(sx, sy);
    place *= QTransform::fromTranslate(target.left(), target.top());
    painter.setTransform(place);
    painter.drawImage(QPointF(0, 0), preview);
    painter.end();
    // Set after painting, because a painter on an image with a ratio works in logical units and
    // the transform above is in device pixels.
    picture.setDevicePixelRatio(dpr);
    return picture;
}

qreal screenRatio() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Falls back to 1 when no screen is present.
    return screen ? screen->devicePixelRatio() : 1.0;
}

LmvImage::ThumbnailImages drawThumbnails(const QImage& preview, const CropSettings& crop, qreal dpr,
                                         quint64 generation) {
    // A private model in preview pixels: its view transform places the preview itself.
    ImageModel model;
    model.setSize(preview.size(), preview.size());
    model.applyCrop(crop);
    LmvImage::ThumbnailImages out;
    out.thumbnail = renderBox(preview, model, Environment::thumbnailSize(),
                              Environment::squareThumbnailsInFilmStrip(), dpr);
    // The crop's shape up to 16 times wider than high: a picture a few pixels high would
    // otherwise take hundreds of megabytes for its hover preview.
    const int height = Environment::previewHeight();
    // With a preview height of 200 at ratio 1 the box is 3200 by 200: a 3:2 crop gives 300 by 200,
    // while a 40:1 crop stays 3200 wide and becomes 80 high.
    out.preview = renderBox(preview, model, QSize(16 * height, height), false, dpr);
    out.generation = generation;
    return out;
}

}  // namespace

// Reads what the drawing needs from the members now and returns a function that holds copies, so
// the drawing itself no longer touches this object. An empty function means there is nothing to
// draw.
std::function<LmvImage::ThumbnailImages()> LmvImage::thumbnailRenderer() {
    if (m_thumbnailsStopped) return {};
    const QImage preview = image(LowResCorrected);
    if (preview.width() <= 0 || preview.height() <= 0 || !m_imageModel || m_filePath.isEmpty())
        return {};
    CropSettings crop = m_state->cropSettings;
    m_thumbnailAwaitsFaces = false;
    if (crop.useAHC) {
        // Until the faces are known the thumbnail shows the crop as stored.
        const FaceState faces = askFaceState();
        // While the faces are unknown, askFaceState has requested the search, and the flag makes
        // the handler in the constructor draw again once it is finished.
        m_thumbnailAwaitsFaces = faces == FacesUnknown;
        const QRectF face = faceRectFor(crop.headCropProperties);
        // The rectangle is worked out in the local copy, so drawing a thumbnail neither changes
        // the state nor adds an undo step. As the faces are already found, the call does not start
        // a search.
        if (faces == FaceFound && face.width() > 0 && face.height() > 0)
            crop.cropRect = getHeadCropRect(crop.headCropProperties, false);
    }
    const qreal dpr = screenRatio();
    const quint64 generation = m_thumbnailGeneration;
    return
        [preview, crop, dpr, generation] { return drawThumbnails(preview, crop, dpr, generation); };
}

// Counterpart of thumbnailRenderer for a picture that is supplied later, so it needs neither a
// stored preview nor an image model. An empty picture yields an empty result, which storeThumbnail
// refuses.
std::function<LmvImage::ThumbnailImages(const QImage&)> LmvImage::thumbnailDrawer() const {
    if (m_thumbnailsStopped || m_filePath.isEmpty()) return {};
    CropSettings crop = m_state->cropSettings;
    // The head crop is placed on the faces found in a loaded picture: the whole picture here.
    if (crop.useAHC) crop = CropSettings();
    const qreal dpr = screenRatio();
    const quint64 generation = m_thumbnailGeneration;
    return [crop, dpr, generation](const QImage& preview) {
        if (preview.width() <= 0 || preview.height() <= 0) return ThumbnailImages();
        return drawThumbnails(preview, crop, dpr, generation);
    };
}

// Belongs on the GUI thread, since it creates pixmaps. A result drawn for generation 4 is refused
// once the counter has reached 5, so a slow older drawing cannot replace a newer one.
bool LmvImage::storeThumbnail(const ThumbnailImages& images) {
    if (m_thumbnailsStopped || images.thumbnail.isNull() ||
        images.generation != m_thumbnailGeneration)
        return false;
    const QPixmap thumb = QPixmap::fromImage(images.thumbnail);
    const QPixmap previewPixmap = QPixmap::fromImage(images.preview);
    const QString key = QDir::toNativeSeparators(m_filePath);
    const double aspect = double(thumb.width()) / thumb.height();
    // Without a remembered aspect the new one serves as the old, so a first thumbnail is not
    // reported as a change of shape.
    const double old = Environment::aspectsCache.value(key, aspect);
    Environment::aspectsCache.insert(key, aspect);
    // QPixmapCache may refuse a pixmap that exceeds its limit. The signal is then left out, but
    // the result still counts as accepted.
    if (QPixmapCache::insert(key, thumb) &&
        QPixmapCache::insert(previewCacheKey(key), previewPixmap)) {
        // A relative comparison that ignores rounding differences, with 1e-12 as the limit.
        const bool aspectChanged =
            std::fabs(old - aspect) * 1e12 > std::min(std::fabs(old), std::fabs(aspect));
        emit requestThumbChanged(m_filePath, aspectChanged);
    }
    return true;
}

void LmvImage::setDecoding(bool decoding) {
    if (m_decoding == decoding) return;
    m_decoding = decoding;
    QPixmap thumb;
    // At the end of decoding, listeners are notified only if no thumbnail is in the cache; the key
    // must be the same native path that storeThumbnail uses.
    if (!decoding && !QPixmapCache::find(QDir::toNativeSeparators(m_filePath), &thumb))
        emit requestThumbChanged(m_filePath, false);
}

bool LmvImage::createAndCacheThumbnail() {
    StageTimes::Scope timing(StageTimes::Thumbnail);
    // Renders begun before this call show older pictures or crops: they are dropped.
    ++m_thumbnailGeneration;
    // The function captures the generation, so the counter has to be raised before this call or
    // the new drawing would count as outdated.
    const std::function<ThumbnailImages()> render = thumbnailRenderer();
    if (!render) return false;
    // The return value tells that there was something to draw, not that the result was kept.
    storeThumbnail(render());
    return true;
}

// ---- detection

void LmvImage::setDetectedClass(LMVAIDetection d) {
    QMutexLocker lock(&m_detectorMutex);
    takeDetectedClass(&m_detection, d);
    // If no detector was set, one is created from the platform's default, so that the detector and
    // m_detection can carry the same result.
    if (!m_detector) m_detector = new LMVDetector(QLMVPlatform::defaultDetector());
    m_detector->isDarkSkin = d.darkSkin != 0;
    m_detector->sceneLabel = d.classId;
}

// Runs the detection on first need. The mutex is released in between, because setDetectedClass
// takes it itself. Without a platform object the stored record is returned even if it is not valid
// yet.
QLMVAIDetection LmvImage::detectedClass() {
    {
        QMutexLocker lock(&m_detectorMutex);
        if (m_detection.skintoneValid == 1 || !m_platform) return m_detection;
    }
    setDetectedClass(m_platform->detectClass());
    QMutexLocker lock(&m_detectorMutex);
    return m_detection;
}

void LmvImage::setDetectedAicolorParams(LMVParams params) {
    QMutexLocker lock(&m_detectorMutex);
    takeAicolorParams(&m_detection, params);
}

bool LmvImage::fillWithDetectedAicolorParams(LMVParams* p) {
    QMutexLocker lock(&m_detectorMutex);
    if (!m_detection.aiColorValid) return false;
    p->dp2_bEnable = true;
    p->dp2_iDensity = 0;
    p->dp2_fGamma = 1.0f;
    p->dp2_iContrast = 0;
    p->dp2_iSaturation = 0;
    // The first correction handed out is kept: if it was 5 for red and -3 for blue, a later
    // detection of 8 still yields 5, 0 and -3 until m_aicolorApplied is cleared. Repeated calls
    // thus do not shift the colours.
    if (!m_aicolorApplied) {
        m_aicolorAppliedValues[0] = m_detection.aiColorDeltaR;
        m_aicolorAppliedValues[1] = 0;
        m_aicolorAppliedValues[2] = m_detection.aiColorDeltaB;
        m_aicolorApplied = true;
    }
    p->dp2_iDeltaR = m_aicolorAppliedValues[0];
    p->dp2_iDeltaG = m_aicolorAppliedValues[1];
    p->dp2_iDeltaB = m_aicolorAppliedValues[2];
    return true;
}

bool LmvImage::getDetectorBG(unsigned int* rgb) {
    QMutexLocker lock(&m_detectorMutex);
    // On failure rgb is left untouched, so the caller must check the return value.
    if (!m_detector || !m_detector->bDoneBGDetection) return false;
    *rgb = m_detector->rgbBG;
    return true;
}

// The detector's value counts only if the layer has ASSOn set and the automatic exposure is
// finished; until then the layer's own strength applies.
int LmvImage::exposureStrength() const {
    const LMVParams* layer = m_state->preset->params(0);
    QMutexLocker lock(&m_detectorMutex);
    if (layer->ASSOn && m_detector && m_detector->bAutoExposureDone)
        return m_detector->iAutoexposure;
    return layer->strength;
}

// Writes straight into the current state, without an undo step or a state signal. The uber base
// takes the value only on the first call after a new detector or an edit other than uber; later
// calls leave the base alone.
void LmvImage::updateParamsFromDetector() {
    const int strength = exposureStrength();
    m_state->preset->params(0)->strength = strength;
    if (!m_uberSyncedFromDetector) m_state->uber->params.strength = strength;
    m_uberSyncedFromDetector = true;
}

QString LmvImage::clipartDetectorSpecimen() const {
    QMutexLocker lock(&m_detectorMutex);
    if (!m_detector) return QString();
    // The version comes first and the values follow with up to six significant digits: version 3
    // with 0.25 and 1.5 gives "3,0.25,1.5".
    QStringList parts{QString::number(m_detector->CartoonVersion)};
    for (float v : m_detector->CartoonDetectors) parts << QString::number(v, 'g', 6);
    return parts.join(',');
}

// ---- face mesh

LmvImage::FaceState LmvImage::askFaceState() {
    // Does not search or wait itself. The state is read before the signal, so the caller gets
    // FacesUnknown even if a handler completes the search at once, and learns the result from
    // requestFacemeshChange.
    const FaceState state = faceState();
    if (state == FacesUnknown) emit requestFaceCalc();
    return state;
}

namespace {

std::atomic<int> g_guiThreadFaceWaits{0};

}  // namespace

int LmvImage::guiThreadFaceWaits() {
    return g_guiThreadFaceWaits.load();
}

bool LmvImage::doFaceCalc() {
    // Counts the calls by which the GUI thread itself may have to wait for a face search, instead
    // of leaving it to a worker.
    if (faceState() == FacesUnknown && m_platform && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
        ++g_guiThreadFaceWaits;
    {
        // The lock is held only for this check and not while the buffer is fetched. Another thread
        // may finish the search meanwhile, so the overload below checks again under the lock.
        QMutexLocker lock(&m_facemeshMutex);
        if (!m_platform || m_facemeshDone)
            return m_faceRects[0].width() > 0 && m_faceRects[0].height() > 0;
    }
    int width = 0, height = 0, stride = 0, isBGR = 0, hasAlpha = 0;
    const uchar* buffer =
        m_platform->getOriginalFullBuffer8(&width, &height, &stride, &isBGR, &hasAlpha, true);
    return doFaceCalc(buffer, width, height, stride, isBGR, hasAlpha, m_sizeFullRes);
}

bool LmvImage::doFaceCalc(const uchar* buffer, int width, int height, int stride, int isBGR,
                          int hasAlpha, QSize fullSize) {
    bool found = false;
    bool faced = false;
    {
        QMutexLocker lock(&m_facemeshMutex);
        // Here found means that this call carries out the search, not that there is a face; faced
        // tells the latter. Only the thread that did the work announces it.
        found = m_platform && !m_facemeshDone;
        if (found) findFacemesh(buffer, width, height, stride, isBGR, hasAlpha, fullSize);
        faced = m_faceRects[0].width() > 0 && m_faceRects[0].height() > 0;
    }
    // Announced once the lock is given up, so that handlers may ask for the faces.
    if (found) emit requestFacemeshChange();
    return faced;
}

// Must be called with the mesh mutex held and a platform object set.
void LmvImage::findFacemesh(const uchar* buffer, int width, int height, int stride, int isBGR,
                            int hasAlpha, QSize fullSize) {
    StageTimes::Scope timing(StageTimes::FaceMesh);
    m_faceRects[0] = m_faceRects[1] = QRectF();
    m_topHeadGap = 0;
    // Set before the search, so a missing buffer or a failed run counts as done too and is not
    // repeated until resetFacemeshDetection.
    m_facemeshDone = true;
    LMVAutoCrop engine(Environment::aiEngineFDback(), Environment::aiEngineFDfront(),
                       Environment::aiEngineFacemesh(), Environment::aiEngineFaceshape());
    if (buffer && engine.processImage(const_cast<uchar*>(buffer), width, height, stride, 0, isBGR,
                                      hasAlpha)) {
        std::vector<const HeadCropFace*> meshed;
        // Faces with another number of landmarks are left out, since the copying below reads a
        // fixed number of floats for each face.
        for (const HeadCropFace& face : engine.m_faceMesh.faces)
            if (face.landmarks.size() == size_t(kMeshPoints)) meshed.push_back(&face);
        m_facemeshFaceCount = int(meshed.size());
        m_facemeshLandmarks.reset(new float[size_t(m_facemeshFaceCount) * kMeshPoints * 3]);
        m_facemeshBlendshapes.reset(new float[size_t(m_facemeshFaceCount) * kBlendShapes]);
        // The faces lie one after another without gaps: the landmarks of face n start at n *
        // kMeshPoints * 3, its blend shapes at n * kBlendShapes.
        for (int n = 0; n < m_facemeshFaceCount; ++n) {
            std::memcpy(m_facemeshLandmarks.get() + size_t(n) * kMeshPoints * 3,
                        meshed[n]->landmarks.data(), sizeof(float) * kMeshPoints * 3);
            std::memcpy(m_facemeshBlendshapes.get() + size_t(n) * kBlendShapes,
                        meshed[n]->blendShapes.data(), sizeof(float) * kBlendShapes);
        }
        m_topHeadGap = engine.m_topHead;
        // The engine returns fractions of the picture, so the buffer may be smaller than the
        // photograph. An x of 0.25 in a photograph 6000 wide becomes 1500.
        const double W = fullSize.width(), H = fullSize.height();
        const LMVRECTF f = engine.m_faceRect, a = engine.m_mspRect;
        m_faceRects[0] = QRectF(f.x * W, f.y * H, f.width * W, f.height * H);
        m_faceRects[1] = QRectF(a.x * W, a.y * H, a.width * W, a.height * H);
    }
    int skinType;
    {
        QMutexLocker detectorLock(&m_detectorMutex);
        skinType = m_detection.skintoneType;
    }
    // The platform is informed even when no face was found.
    m_platform->setDetectionFacemesh(m_facemeshFaceCount, m_facemeshLandmarks.get(),
                                     m_facemeshBlendshapes.get(), kMeshPoints, skinType);
    m_platform->setTopHeadGap(m_topHeadGap);
    const bool faced = m_faceRects[0].width() > 0 && m_faceRects[0].height() > 0;
    // Set last, when the rectangles and the platform already have their values, so code that goes
    // by the state finds them complete.
    m_faceState = faced ? FaceFound : NoFace;
}

// The face rectangles and the head gap stay as they are here; findFacemesh clears them when it
// next runs.
void LmvImage::resetFacemeshDetection() {
    QMutexLocker lock(&m_facemeshMutex);
    m_facemeshDone = false;
    m_faceState = FacesUnknown;
    m_facemeshLandmarks.reset();
    m_facemeshBlendshapes.reset();
    m_facemeshFaceCount = 0;
}

QLMVAIDetection LmvImage::getFacemeshDetection() const {
    QLMVAIDetection out{};
    QMutexLocker lock(&m_detectorMutex);
    // Only the skin type is filled in, with -1 for not valid; the remaining fields are zero.
    out.skintoneType = m_detection.skintoneValid != 0 ? m_detection.skintoneType : -1;
    return out;
}

QRectF LmvImage::faceRectFor(const QHeadCropProperties& p) const {
    return p.type == 3 ? m_faceRects[1] : m_faceRects[0];
}

// Reverses the scaling in findFacemesh: 1500 of 6000 pixels becomes 0.25. The full size must be
// known.
QRectF LmvImage::relativeFaceRect(const QRectF& f) const {
    const double W = m_sizeFullRes.width(), H = m_sizeFullRes.height();
    return QRectF(f.x() / W, f.y() / H, f.width() / W, f.height() / H);
}

QRectF LmvImage::getPrimaryFaceRect(QHeadCropProperties p) {
    // Runs the search on the calling thread if it has not been done, so this can take a while.
    doFaceCalc();
    return faceRectFor(p);
}

// Changes head size and offsets so that the crop lies inside the photograph. The size is a
// multiple of the face and the offsets are percentages of the crop: with a face 500 square, a head
// size of 2 and a ratio of 4:5, the crop is 800 by 1000 and an offX of 10 moves it 80 pixels to
// the right. Without a face nothing is changed.
void LmvImage::fitHeadCropProperties(QHeadCropProperties* p) {
    doFaceCalc();
    const QRectF F = faceRectFor(*p);
    if (F.width() <= 0 || F.height() <= 0) return;
    const double W = m_sizeFullRes.width(), H = m_sizeFullRes.height();
    const double A = double(p->widthRatio) / p->heightRatio;
    double S = p->headSize;
    const double hc = S * F.width();
    const double wc = S * F.width() * A;
    double cx = F.x() + F.width() / 2 + p->offX * wc / 100;
    double cy = F.y() + F.height() / 2 + p->offY * S * F.height() / 100;
    const double rv = hc / H, rh = wc / W;
    // The side that exceeds the photograph more decides. For a height of 5000 in 4000 the factor
    // is 1.25, so a head size of 2.5 becomes 2 and the crop fills the height, which leaves only
    // the middle as its centre.
    if (rv > 1 || rh > 1) {
        if (rv > rh) {
            S = S / rv;
            cy = H / 2;
        } else {
            S = S / rh;
            cx = W / 2;
        }
        p->headSize = S;
    }
    const double halfH = S * F.height() / 2, halfW = S * F.width() * A / 2;
    // The size fits by now, so moving the centre is enough: with a half width of 400, a centre at
    // 300 moves to 400.
    if (cy - halfH < 0)
        cy = halfH;
    else if (cy + halfH > H)
        cy = H - halfH;
    if (cx - halfW < 0)
        cx = halfW;
    else if (cx + halfW > W)
        cx = W - halfW;
    // Converts the centre back into percentages of the final crop size. The old offsets would
    // place a shrunken or moved crop wrongly.
    p->offX = (cx - F.x() - F.width() / 2) * 100 / (S * F.width() * A);
    p->offY = (cy - F.y() - F.height() / 2) * 100 / (S * F.height());
}

QRectF LmvImage::getHeadCropRect(QHeadCropProperties p, bool skipTopGapAdjustment) {
    doFaceCalc();
    const QRectF rel = relativeFaceRect(faceRectFor(p));
    // The engine receives the face as fractions and the photograph's size in pixels. The callers
    // in this class check for an empty face rectangle first.
    const LMVRECTF face{float(rel.x()), float(rel.y()), float(rel.width()), float(rel.height())};
    const LMVRECT imageRect{0, 0, m_sizeFullRes.width(), m_sizeFullRes.height()};
    const LMVRECTF r = LMVAutoCrop::getHeadCropRect(toHeadCropProperties(p), skipTopGapAdjustment,
                                                    face, m_topHeadGap, imageRect);
    return QRectF(r.x, r.y, r.width, r.height);
}

QRectF LmvImage::getDefaultRegion(QHeadCropProperties p) const {
    const double W = m_sizeFullRes.width(), H = m_sizeFullRes.height();
    if (W <= 0 || H <= 0 || p.widthRatio <= 0 || p.heightRatio <= 0) return QRectF();
    // Finds the largest centred region with the requested ratio, as fractions. For 6000 by 4000
    // and 4:5, full width would need a height of 7500, so the height becomes 4000 and the width
    // 3200: x is 0.233, y is 0, width 0.533 and height 1.
    const double aspect = double(p.widthRatio) / p.heightRatio;
    double w = W, h = W / aspect;
    if (h > H) {
        h = H;
        w = H * aspect;
    }
    return QRectF((W - w) / 2 / W, (H - h) / 2 / H, w / W, h / H);
}

namespace {

// A head crop before its rectangle is fitted to the faces.
CropSettings headCropOf(const QHeadCropProperties& p) {
    CropSettings crop;
    crop.useAHC = true;
    crop.headCropProperties = p;
    return crop;
}

}  // namespace

void LmvImage::setHeadCropSettings(QHeadCropProperties p, bool asLoaded) {
    // A head crop that comes with loading is not an edit by the user. If nothing was unsaved
    // before, the stack is marked clean again after the push below.
    const bool clean = asLoaded && !hasUnsavedChanges();
    if (m_platform && faceState() == FacesUnknown) {
        // The mesh is found on the pool; the photograph keeps its crop until it is announced.
        m_pendingHeadCrop = PendingHeadCrop{p, m_cropRevision, clean};
        askFaceState();
        return;
    }
    // From here on the crop is set directly, so an older waiting request must not replace it
    // later.
    m_pendingHeadCrop.reset();
    CropSettings crop = headCropOf(p);
    doFaceCalc();
    const QRectF F = faceRectFor(p);
    if (F.width() > 0 && F.height() > 0) {
        QHeadCropProperties fitted = p;
        // Only the rectangle uses the fitted values; the settings keep the properties as
        // requested. With no face found, the head crop is stored without a fitted rectangle.
        fitHeadCropProperties(&fitted);
        crop.cropRect = getHeadCropRect(fitted, false);
    }
    setCropSettings(crop, PushNew);
    if (clean) undoStack()->setClean();
}

// Gives the head crop still waiting for its faces, without a fitted rectangle, or nothing if
// another crop has been set since the request.
std::optional<CropSettings> LmvImage::cropAwaitingFaces() const {
    if (!m_pendingHeadCrop || m_pendingHeadCrop->cropRevision != m_cropRevision)
        return std::nullopt;
    return headCropOf(m_pendingHeadCrop->properties);
}

void LmvImage::applyPendingHeadCrop() {
    // Keeps waiting only while a platform object could still deliver the faces; without one the
    // crop is set right away.
    if (!m_pendingHeadCrop || (m_platform && faceState() == FacesUnknown)) return;
    const PendingHeadCrop pending = *m_pendingHeadCrop;
    // The request is copied and cleared first, because setHeadCropSettings may store a new one.
    m_pendingHeadCrop.reset();
    // A crop set since, by the user or an undo, stays.
    if (pending.cropRevision != m_cropRevision) return;
    // asLoaded is tested there against the undo stack once more, so edits made during the wait
    // stay marked as unsaved.
    setHeadCropSettings(pending.properties, pending.asLoaded);
}

// The way back from a drawn rectangle, given in fractions, to head size, offsets and top gap. With
// a height of 0.5 in 4000 pixels and a face 500 high, the head size is 4 and the crop is 2000
// high; at 4:5 it is 1600 wide.
void LmvImage::updateHeadCropPropertiesForCropRect(QHeadCropProperties* p, QRectF r) {
    doFaceCalc();
    const QRectF F = faceRectFor(*p);
    if (F.width() <= 0 || F.height() <= 0) return;
    const double W = m_sizeFullRes.width(), H = m_sizeFullRes.height();
    const int hF = int(F.height());
    if (hF <= 0) return;
    p->headSize = r.height() * H / hF;
    const int hc = int(p->headSize * hF);
    const int wc = p->heightRatio != 0 ? hc * p->widthRatio / p->heightRatio : 0;
    if (hc <= 0 || wc <= 0) return;
    p->offX = ((r.x() + r.width() / 2) * W - F.x() - F.width() / 2) * 100 / wc;
    p->offY = ((r.y() + r.height() / 2) * H - F.y() - F.height() / 2) * 100 / hc;
    // A rectangle reaching over the edge is brought back inside first, as the gap below has to be
    // measured on the crop that will really be used.
    fitHeadCropProperties(p);
    const QRectF B = getHeadCropRect(*p, true);
    const QRectF L = getHeadCropRect(*p, false);
    if (B.height() <= 0 || L.height() <= 0) return;
    // The gap is the distance from the crop's upper edge to the head's top, as a fraction of the
    // crop height: a top at 0.2, an edge at 0.1 and a height of 0.5 give 0.2. If the adjusted
    // rectangle or the stored target deviates by more than one percent, the gap of the unadjusted
    // rectangle becomes the target.
    const double gB = (m_topHeadGap - B.y()) / B.height();
    const double gL = (m_topHeadGap - L.y()) / L.height();
    if (differsByMoreThanOnePercent(gB, gL) || differsByMoreThanOnePercent(p->targetHeadTopGap, gL))
        p->targetHeadTopGap = gB;
}

QRectF LmvImage::getLargestFDFaceRect() {
    LMV_FACE_FD* faces = nullptr;
    int count = 0;
    if (!m_platform || m_platform->getFaceListFD(&faces, &count) != 0 || !faces || count < 1)
        return QRectF(0, 0, 0, 0);
    int best = -1;
    // Width alone decides, the first face wins a tie, and faces without a width are passed over.
    // If none remains, an empty rectangle is returned.
    for (int i = 0; i < count; ++i)
        if (faces[i].face.width > 0 && (best < 0 || faces[i].face.width > faces[best].face.width))
            best = i;
    if (best < 0) return QRectF(0, 0, 0, 0);
    const LMV_FACE_FD& f = faces[best];
    auto centre = [](const LMVRECT& r) {
        return QPointF(r.x + r.width / 2.0, r.y + r.height / 2.0);
    };
    QRectF rect(f.face.x, f.face.y, f.face.width, f.face.height);
    recalcFaceRectFromEyePos(&rect, centre(f.firstFeature), centre(f.secondFeature),
                             m_sizeFullRes.width(), m_sizeFullRes.height());
    return rect;
}

void LmvImage::recalcFaceRectFromEyePos(QRectF* rect, QPointF e1, QPointF e2, int width,
                                        int height) {
    const double middle = rect->top() + rect->height() / 2;
    // The points are used only if both lie inside the upper half of the rectangle and the second
    // is to the right of the first. Otherwise the rectangle is merely clipped.
    if (rect->contains(e1) && rect->contains(e2) && e2.x() > e1.x() && e1.y() < middle &&
        e2.y() < middle) {
        const double d = std::hypot(e2.x() - e1.x(), e2.y() - e1.y());
        // For points 100 apart around (500, 400) the square has a side of 294.56 and its centre
        // half that distance lower, at (500, 450), which puts its corner at (352.72, 302.72).
        const double side = 2.9456 * d;
        const QPointF mid = (e1 + e2) / 2;
        *rect = QRectF(mid.x() - side / 2, mid.y() + d / 2 - side / 2, side, side);
    }
    if (rect->x() < 0) {
        // The width is reduced before the move, while x still holds the overhang: x = -20 with a
        // width of 300 becomes 0 with 280.
        rect->setWidth(rect->width() + rect->x());
        rect->moveLeft(0);
    }
    if (rect->y() < 0) {
        rect->setHeight(rect->height() + rect->y());
        rect->moveTop(0);
    }
    // setRight and setBottom move just that edge, so the opposite one stays and the result need
    // not be square any more.
    if (rect->right() > width) rect->setRight(width);
    if (rect->bottom() > height) rect->setBottom(height);
}
