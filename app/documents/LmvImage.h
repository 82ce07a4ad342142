// LmvImage: the document of one open photograph: path, its own platform while loaded, sizes and
// load status, the four images, detection and face-mesh results, display and face models, and
// the undoable state with its own undo stack. It lives on the GUI thread; the loader's pool
// tasks only call the detection and face operations, which take the image's locks.
#ifndef KESTRUM_LMVIMAGE_H
#define KESTRUM_LMVIMAGE_H

#include <QImage>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CropSettings.h"
#include "GivenFaces.h"
#include "LMVPlatformTypes.h"
#include "LmvImageState.h"
#include "PushOption.h"
#include "Undo.h"

class ImageModel;
class PresetManager;
class QLMVPlatform;
class QUndoCommand;
class QUndoStack;
class SFBFacesModel;

class LmvImage : public Undoable, public UndoState<LmvImageState> {
    Q_OBJECT
public:
    enum ImageType {
        LowResOriginal = 1,
        FullResOriginal = 2,
        LowResCorrected = 4,
        FullResCorrected = 8
    };
    Q_DECLARE_FLAGS(ImageTypes, ImageType)
    Q_FLAG(ImageTypes)
    enum LoadStatus { NotLoaded = 0, Decoded = 1, Synced = 2, Unloaded = 3, LoadFailed = 4 };
    Q_ENUM(LoadStatus)
    enum VisibilityStatus { Hidden = 1, ShownLoading = 2, ShownLoaded = 3 };
    Q_ENUM(VisibilityStatus)
    enum StateProperty { RAW = 1, UBER = 2, CORRECTIONS = 4, CROP = 8, ORIGINAL = 16 };
    Q_DECLARE_FLAGS(StateProperties, StateProperty)
    Q_FLAG(StateProperties)

    static constexpr int kMeshPoints = 478;
    static constexpr int kBlendShapes = 52;

    explicit LmvImage(const QString& filePath, QObject* parent = nullptr);
    ~LmvImage() override;

    int index() const { return m_index; }
    QString filePath() const { return m_filePath; }
    QLMVPlatform* platform() const { return m_platform; }
    QSize sizeFullRes() const { return m_sizeFullRes; }
    QSize sizeLowRes() const { return m_sizeLowRes; }
    LoadStatus loadStatus() const { return m_loadStatus; }
    // Why loading failed (naming the file) while the status is LoadFailed; empty otherwise.
    QString loadError() const { return m_loadError; }
    // The file could not be read: loading failed for a reason (a cancelled load has none).
    bool isUnreadable() const { return m_loadStatus == LoadFailed && !m_loadError.isEmpty(); }
    // The reason without the file's path in front, for a view that names the file itself.
    QString unreadableReason() const;
    // Why the last correction of the photograph failed (its stage and the library's reason):
    // the picture shown is then the uncorrected one. Empty while corrections work.
    QString correctionError() const { return m_correctionError; }
    // A reader's reason without the path it names in front or at the end (the file's name
    // stands for it elsewhere).
    static QString reasonWithoutPath(const QString& reason, const QString& filePath);
    LMVDetector* detector() const { return m_detector; }
    ImageModel* imageModel() const { return m_imageModel; }
    SFBFacesModel* sfbFacesModel() const { return m_sfbFacesModel; }
    bool shouldComputeFullRes() const { return m_shouldComputeFullRes; }
    ImageTypes availableImages() const { return m_availableImages; }
    VisibilityStatus visibilityStatus() const { return m_visibilityStatus; }
    int loadPriority() const { return m_loadPriority; }
    QUndoStack* undoStack() const;
    // Whether the state has changed since the photograph was opened or last saved: its undo
    // stack is away from its clean point (undoing back to it counts as unchanged).
    bool hasUnsavedChanges() const;
    // Where the undo stack stands when a save takes the state: its index and the step below it.
    // Changes that record no undo step (a category found while saving) do not move it.
    struct SavePoint {
        int index = -1;
        const QUndoCommand* top = nullptr;
        bool operator==(const SavePoint& other) const {
            return index == other.index && top == other.top;
        }
    };
    SavePoint savePoint() const;
    // Makes the current state the saved one (the stack's clean point) when the stack is still at
    // `saved`, where it stood when the save took the state; false (and still unsaved) when it
    // moved meanwhile.
    bool markSaved(const SavePoint& saved);
    QList<LMV_FACE> sfbFaces() const { return m_sfbFaces; }
    // The faces that loads and saves hand the face kit: none once the user has removed every
    // face; no list (the kit detects them, as on a photograph never edited) while they are the
    // detected ones, whatever was added and removed meanwhile; else the listed ones.
    GivenFaces givenSfbFaces() const {
        if (m_sfbFacesRemoved) return GivenFaces({}, true);
        return m_sfbFacesAsDetected ? GivenFaces() : GivenFaces(m_sfbFaces);
    }
    // Set by the faces model with each change of the faces.
    void setSFBFacesState(bool removedAll, bool asDetected) {
        m_sfbFacesRemoved = removedAll;
        m_sfbFacesAsDetected = asDetected;
    }
    SharedLmvImageState state() const { return m_state; }
    SharedPreset categoryPreset() const { return m_state->categoryPreset; }
    SharedPreset preset() const { return m_state->preset; }
    SharedPreset basePreset() const { return m_state->basePreset; }
    SharedPreset defaultPreset() const { return m_state->defaultPreset; }
    QSharedPointer<UberSettings> uber() const { return m_state->uber; }
    QSharedPointer<LMVRAWParams> rawParams() const { return m_state->rawParams; }
    CropSettings cropSettings() const { return m_state->cropSettings; }
    PresetManager* presetManager() const { return m_presetManager; }
    bool needsCategoryPreset() const { return m_needsCategoryPreset; }
    bool isInCropWidget() const { return m_inCropWidget; }
    const QMap<QString, QString>& getToolPresetNames() const { return m_toolPresetNames; }
    QString getToolPresetName(const QString& toolWidget) const;

    // The value last given to setDetector.
    bool needsPostprocessBGinDetector = false;

    // Undoable state.
    void setState(SharedLmvImageState state, QString cmdId, PushOption opt) override;
    SharedLmvImageState cloneState() const;
    bool isSkipped() const;

    // Images.
    QImage image(ImageType type) const;
    static bool isPlatformOwned(const QImage& image);
    static QString previewCacheKey(const QString& key) { return key + QStringLiteral("_preview"); }

    // The corrected thumbnail in two steps, so that a pool thread can draw it: the renderer is
    // taken on the GUI thread (empty without a corrected picture or model) and may run on any
    // thread; storeThumbnail puts its pictures into the pixmap cache and the aspect table on
    // the GUI thread and announces them, unless the picture or crop changed meanwhile.
    struct ThumbnailImages {
        QImage thumbnail;
        QImage preview;
        quint64 generation = 0;
    };
    std::function<ThumbnailImages()> thumbnailRenderer();
    // The same for a corrected picture made elsewhere (a small development of a copy that is not
    // loaded): takes the crop and generation on the GUI thread, draws on any.
    std::function<ThumbnailImages(const QImage& corrected)> thumbnailDrawer() const;
    bool storeThumbnail(const ThumbnailImages& images);
    // For a working copy whose window is gone: the cache keys by file, so the copy's thumbnails
    // would stand for the photograph it was made from. No thumbnail is rendered or stored after.
    void stopThumbnails() { m_thumbnailsStopped = true; }
    // While the loader decodes the file, which ends with a thumbnail, nothing else decodes it for
    // one. A decode that ends without one announces the thumbnail as changed.
    bool isDecoding() const { return m_decoding; }
    void setDecoding(bool decoding);

    // Detection; safe from pool threads.
    void setDetectedClass(LMVAIDetection detection);
    QLMVAIDetection detectedClass();
    void setDetectedAicolorParams(LMVParams params);
    bool fillWithDetectedAicolorParams(LMVParams* params);
    bool getDetectorBG(unsigned int* rgb);
    int exposureStrength() const;
    void updateParamsFromDetector();
    QString clipartDetectorSpecimen() const;

    // Face mesh and head crops.
    // What is known of the faces: nothing yet, or the face mesh found with or without a face.
    enum FaceState { FacesUnknown = 0, NoFace = 1, FaceFound = 2 };
    // Never waits: a face mesh being found counts as unknown.
    FaceState faceState() const { return FaceState(m_faceState.load()); }
    // The same; while unknown it asks for the face mesh (requestFaceCalc), which the loader
    // finds on the pool unless it is found already. requestFacemeshChange follows.
    FaceState askFaceState();
    // Finds the face mesh here unless it is known, waiting for a run on another thread: for
    // pool threads, and on the GUI thread only once faceState() is known.
    bool doFaceCalc();
    // How often the GUI thread searched for a face mesh or waited on a search, for tests.
    static int guiThreadFaceWaits();
    // The face mesh on a picture the caller hands in (the platform's face-detection input,
    // fullSize the size of the full-resolution image), for a load that is still running.
    // The uncorrected preview of a load still running: shown until the load hands its images.
    void showEarlyPreview(const QImage& picture);
    // Hands the face mesh, when calculated, to the platform with the skin type detected now.
    void handFacemeshToPlatform();
    bool doFaceCalc(const uchar* buffer, int width, int height, int stride, int isBGR, int hasAlpha,
                    QSize fullSize);
    void resetFacemeshDetection();
    // The skin-tone class of the detection (-1 without a result); the mesh itself is read with
    // the accessors below, the buffers stay the image's.
    QLMVAIDetection getFacemeshDetection() const;
    int facemeshFaceCount() const { return m_facemeshFaceCount; }
    const float* facemeshLandmarks() const { return m_facemeshLandmarks.get(); }
    const float* facemeshBlendshapes() const { return m_facemeshBlendshapes.get(); }
    float topHeadGap() const { return m_topHeadGap; }
    QRectF getPrimaryFaceRect(QHeadCropProperties p);
    QRectF getLargestFDFaceRect();
    static void recalcFaceRectFromEyePos(QRectF* rect, QPointF e1, QPointF e2, int width,
                                         int height);
    void fitHeadCropProperties(QHeadCropProperties* p);
    QRectF getHeadCropRect(QHeadCropProperties p, bool skipTopGapAdjustment);
    QRectF getDefaultRegion(QHeadCropProperties p) const;
    // The head crop fitted to the faces found. While the face mesh of a loaded picture is not
    // known the crop stays as it is; the head crop follows once the mesh is announced, unless
    // the crop changed or another head crop was asked for meanwhile. asLoaded: a photograph
    // without unsaved changes stays without.
    void setHeadCropSettings(QHeadCropProperties p, bool asLoaded = false);
    // A head crop waits for the face mesh.
    bool awaitsHeadCrop() const { return m_pendingHeadCrop.has_value(); }
    // The crop that the head crop waiting for the face mesh sets once it is known (a save fits
    // its rectangle to the faces itself), or nothing when none waits or the crop changed since.
    std::optional<CropSettings> cropAwaitingFaces() const;
    void updateHeadCropPropertiesForCropRect(QHeadCropProperties* p, QRectF cropRect);

public slots:
    void setIndex(int index);
    void setPlatform(QLMVPlatform* platform);
    void setImageSizes(QSize fullRes, QSize lowRes);
    void setLoadStatus(LoadStatus status);
    void setLoadError(const QString& reason);
    void setCorrectionError(const QString& reason);
    // Marks a photograph that is not decoded as one whose file cannot be read, for the reason
    // another reader of the file gave; a decoded one is left alone.
    void setUnreadable(const QString& reason);
    void setAvailableImages(ImageTypes images);
    void setVisibilityStatus(VisibilityStatus status);
    void setSFBFacesModel(SFBFacesModel* model);
    void setShouldComputeFullRes(bool shouldCompute);
    void setImageModel(ImageModel* model);
    void setSFBFaces(QList<LMV_FACE> faces);
    void setDetector(LMVDetector* detector, bool needsPostprocessBGinDetector);
    void setDetector(LMVDetector* detector) { setDetector(detector, false); }
    void setLoadPriority(int priority) { m_loadPriority = priority; }
    void setPresetManager(PresetManager* manager) { m_presetManager = manager; }
    void setNeedsCategoryPreset(bool needs) { m_needsCategoryPreset = needs; }
    void setIsInCropWidget(bool inCropWidget) { m_inCropWidget = inCropWidget; }
    void setToolPresetNames(QMap<QString, QString> names) { m_toolPresetNames = names; }
    void setToolPresetName(QString toolWidget, QString toolPresetName);
    void deleteToolPresetName(QString toolWidget);

    void setCropSettings(CropSettings crop, PushOption opt);
    void setCropSettings(CropSettings crop) { setCropSettings(crop, PushNew); }
    void setCategoryPreset(SharedPreset preset, QString cmdId, PushOption opt);
    void setCategoryPreset(SharedPreset preset, QString cmdId) {
        setCategoryPreset(preset, cmdId, PushNew);
    }
    void setPreset(SharedPreset preset, QString cmdId, PushOption opt);
    void setPreset(SharedPreset preset, QString cmdId) { setPreset(preset, cmdId, PushNew); }
    void setDefaultPreset(SharedPreset preset, QString cmdId, PushOption opt);
    void setDefaultPreset(SharedPreset preset, QString cmdId) {
        setDefaultPreset(preset, cmdId, PushNew);
    }
    void setCorrectionParams(const LMVParams& params, QString cmdId, PushOption opt);
    void setCorrectionParams(const LMVParams& params, QString cmdId) {
        setCorrectionParams(params, cmdId, PushNew);
    }
    void setCorrectionParamsGF(const QLMVParams& stack, QString cmdId, PushOption opt);
    void setCorrectionParamsGF(const QLMVParams& stack, QString cmdId) {
        setCorrectionParamsGF(stack, cmdId, PushNew);
    }
    void setCorrectionParamsRaw(QSharedPointer<LMVRAWParams> raw);
    void setUberValue(int value, PushOption opt, bool reset);
    void setUberValue(int value, PushOption opt) { setUberValue(value, opt, false); }
    void setUberValue(int value) { setUberValue(value, PushNew, false); }
    void setSkipped(bool skipped);
    void togleSkipped() { setSkipped(!isSkipped()); }

    void setImages(ImageTypes types);
    void cacheImages();
    void deleteCachedImages(ImageTypes types);
    // Renders the thumbnail and preview of the corrected picture and stores them in the pixmap
    // cache; false when there is no corrected picture or model yet.
    bool createAndCacheThumbnail();

signals:
    void requestIndexChange(int newIndex);
    void requestStateChange(SharedLmvImageState state, LmvImage::StateProperties props);
    void requestImageChange(LmvImage::ImageTypes changes);
    void requestLoadStatusChange(LmvImage::LoadStatus status);
    void requestLoadErrorChange(QString reason);
    void requestCorrectionErrorChange(QString reason);
    void requestImageModelChange(ImageModel* model);
    void requestSFBFacesModelChange(SFBFacesModel* model);
    void requestShouldComputeFullResChange(bool shouldCompute);
    void requestAvailableImagesChange(LmvImage::ImageTypes availableImages);
    void requestVisibilityStatusChange(LmvImage::VisibilityStatus status);
    void requestSfbFacesChange(QList<LMV_FACE> faces);
    void requestImageSizeChange();
    void showMask();
    void hideMask();
    void requestThumbChanged(QString filepath, bool bAspectChanged);
    void requestImageReadyForPrint();
    // The face mesh was found and handed to the platform; sent from the thread that found it.
    void requestFacemeshChange();
    // The faces are wanted and not known: the loader finds the face mesh on the pool.
    void requestFaceCalc();

private:
    static int slotOf(ImageType type);
    // The head crop asked for before the faces were known, once they are or the picture is gone.
    void applyPendingHeadCrop();
    // The face mesh of the picture given, handed to the platform; under the face mesh lock.
    void findFacemesh(const uchar* buffer, int width, int height, int stride, int isBGR,
                      int hasAlpha, QSize fullSize);
    // The edit core of the parameter setters.
    void applyCorrectionChange(const std::function<void(SharedPreset)>& change, QString cmdId,
                               PushOption opt, QSharedPointer<UberSettings> uber);
    // F for the head-crop properties: the alternative rectangle for type 3, else the primary.
    QRectF faceRectFor(const QHeadCropProperties& p) const;
    QRectF relativeFaceRect(const QRectF& face) const;

    QString m_filePath;
    int m_index = -1;
    QLMVPlatform* m_platform = nullptr;
    QSize m_sizeFullRes{-1, -1};
    QSize m_sizeLowRes{-1, -1};
    LoadStatus m_loadStatus = NotLoaded;
    QString m_loadError;
    QString m_correctionError;
    QImage m_images[4];
    LMVDetector* m_detector = nullptr;
    ImageModel* m_imageModel = nullptr;
    SFBFacesModel* m_sfbFacesModel = nullptr;
    ImageTypes m_availableImages;
    VisibilityStatus m_visibilityStatus = Hidden;
    int m_loadPriority = 0;
    StackManager* m_stackManager;
    SharedLmvImageState m_state;
    QList<LMV_FACE> m_sfbFaces;
    bool m_sfbFacesRemoved = false;
    bool m_sfbFacesAsDetected = false;
    bool m_uberSyncedFromDetector = false;
    mutable QMutex m_detectorMutex;
    bool m_shouldComputeFullRes = false;
    QImage* m_cachedImages[4] = {nullptr, nullptr, nullptr, nullptr};
    QLMVAIDetection m_detection{};
    bool m_needsCategoryPreset = true;
    PresetManager* m_presetManager = nullptr;
    bool m_aicolorApplied = false;
    int m_aicolorAppliedValues[3] = {0, 0, 0};
    bool m_inCropWidget = false;
    // Guards the face-mesh run and its results, which pool and GUI threads both ask for.
    QMutex m_facemeshMutex;
    bool m_facemeshDone = false;
    // A FaceState, set once the mesh is found; read without the lock.
    std::atomic<int> m_faceState{FacesUnknown};
    // A thumbnail was drawn without its head crop while the faces were not known.
    bool m_thumbnailAwaitsFaces = false;
    // A head crop asked for while the faces were not known, and the crop it was asked over.
    struct PendingHeadCrop {
        QHeadCropProperties properties;
        quint64 cropRevision;
        bool asLoaded;
    };
    std::optional<PendingHeadCrop> m_pendingHeadCrop;
    // Counts the crop's changes, undo and redo included.
    quint64 m_cropRevision = 0;
    std::unique_ptr<float[]> m_facemeshLandmarks;
    std::unique_ptr<float[]> m_facemeshBlendshapes;
    int m_facemeshFaceCount = 0;
    QRectF m_faceRects[2];
    float m_topHeadGap = -1;
    QMap<QString, QString> m_toolPresetNames;
    quint64 m_thumbnailGeneration = 0;
    bool m_thumbnailsStopped = false;
    bool m_decoding = false;
};

using SharedLmvImage = QSharedPointer<LmvImage>;

Q_DECLARE_OPERATORS_FOR_FLAGS(LmvImage::ImageTypes)
Q_DECLARE_OPERATORS_FOR_FLAGS(LmvImage::StateProperties)
Q_DECLARE_METATYPE(LMV_FACE)
Q_DECLARE_METATYPE(QList<LMV_FACE>)

#endif
