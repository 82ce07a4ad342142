// The Qt facade of one platform: builds it with the program's folders, AI engines and
// processing delegate from the setup record, converts Qt types to the platform's records and back,
// fills automatic values into the parameters before each correction, and reports full-size progress
// as a signal. Also the class-level services: default parameter layers and RAW settings, and the
// detector record's defaults.
#ifndef KESTRUM_QLMVPLATFORM_H
#define KESTRUM_QLMVPLATFORM_H

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GivenFaces.h"
#include "ILMVPlatform.h"
#include "LMVPlatformTypes.h"
#include "PlatformSetup.h"

class QLMVParams;

class QLMVPlatform : public QObject {
    Q_OBJECT
public:
    // PREVIEW_ONLY: decodes as a display platform does (the whole picture, then the preview)
    // and keeps only the preview, without pre-calculation.
    enum Mode {
        LOWRES_ONLY = 2,
        LOWRES_PRECALC = 4,
        SINGLETHREADED_LMV = 8,
        NO_PRECALC = 16,
        PREVIEW_ONLY = 32
    };
    Q_DECLARE_FLAGS(Modes, Mode)
    Q_FLAG(Modes)

    // A new platform with the setup's product id, folders and services.
    explicit QLMVPlatform(const PlatformSetup& setup, Modes modes = Modes(),
                          QObject* parent = nullptr);
    // Wraps an existing platform, using the setup's services; with notOwned the destructor
    // leaves it alone.
    QLMVPlatform(ILMVPlatform* platform, bool notOwned, const PlatformSetup& setup,
                 QObject* parent = nullptr);
    ~QLMVPlatform() override;

    // A copy of the loaded original (preview 1200) in a new owned facade without parent.
    QLMVPlatform* createCopy(Modes modes);
    ILMVPlatform* platform() const { return m_platform; }
    const PlatformSetup& setup() const { return m_setup; }

    // Loading and image access.
    // picturesStored runs on the loading thread once the pictures are stored, before the
    // pre-calculation; the platform's images can be read from inside it.
    int loadImageFromFile(const QString& path, LMVParams* params, int previewSize, float* scale,
                          void* rawHandle, LMVRAWParams* rawParams,
                          const GivenFaces& faces = GivenFaces(),
                          const std::function<void()>& picturesStored = {});
    // Null for an empty list, else a new zero-filled array (delete[]) with id, angle and eyes
    // copied and rectangle and angle recomputed; an array of none (a valid address, no element)
    // when the faces given are none.
    static LMV_FACE* fromLMVQList(const GivenFaces& faces);
    // The image as the application's own copy ("owned" = "app"): it stays valid whatever the
    // platform does next.
    int getImage(QImage& image, bool original, bool fullSize);
    uchar* getOriginalFullBuffer8(int* width, int* height, int* stride, int* isBGR, int* hasAlpha,
                                  bool fullSize);
    QSize lowResImageSize();
    // Why the last loadImageFromFile or getThumbnail failed, naming the file; empty after a
    // success.
    QString loadError() const;
    // Why the last correction of the preview (fullSize false) or of the full-size picture
    // failed, naming the stage and the library's reason; empty after one that worked.
    QString correctionError(bool fullSize) const;
    QSize fullResImageSize();
    int getThumbnail(QImage& image, QString path, QSize size);
    int getMask(QImage& maskA, QImage& maskB, int a, int b, QSize size, QLMVParams* stack);
    QStringList getListOfLutGuids();
    int getImageProperties(bool* rawInfo, std::string* cameraModel, std::string* lensModel,
                           int* fullWidth, int* fullHeight, int* iso, float* aperture,
                           float* focalLength, float* exposureCompensation, float* shutterSpeed);
    // Whether the RAW engine opens the file; camera and lens are appended then. False without
    // the RAW library handle.
    bool isRaw(QString path, std::string* camera, std::string* lens);
    int toLowRes();

    // Corrections; layer 0 of the caller's stack receives the automatic values.
    // The stack the first preview correction of the picture being loaded will most likely run
    // with, given while it loads: its first stages are then made during the pre-calculation.
    void startPreviewAhead(QLMVParams* stack, QLMVAIDetection detection);
    int applyCorrection(QLMVParams* stack, LMVDetector* detector, QLMVAIDetection detection,
                        bool needFull);
    int applyCorrectionFullAsync(QLMVParams* stack, LMVDetector* detector,
                                 QLMVAIDetection detection);
    int applyPhotoshopColorCorrection(bool full);
    int processImageFromPath(QString inPath, QString outPath, QLMVParams* stack, bool doPrecalc,
                             LMVSaveSettings* saveSettings, LMVCropSettings* cropSettings,
                             bool fixExifOrientation, QString exifComment,
                             LMVImageTransfer* watermark, int fileNum, int filesTotal,
                             void* rawHandle, LMVRAWParams* rawParams, const GivenFaces& faces,
                             LMVDetector* detector, std::shared_ptr<SourceRead> source = nullptr);
    // Starts reading a file on a thread of its own, for a processImageFromPath of the same path
    // and RAW parameters that follows other work; null when no thread could be started.
    static std::shared_ptr<SourceRead> startReadingSource(QString inPath, void* rawHandle,
                                                          const LMVRAWParams* rawParams);
    // The uncorrected preview that loadImageFromFile in mode NO_PRECALC at previewSize stores,
    // made from a started read of the same file when that read decoded the very same pixels
    // (an 8-bit picture that the load would not decode reduced). `preview` reads the pixels
    // `held` keeps. Waits for the read, which stays usable for processImageFromPath; false
    // when it cannot serve (the file is loaded then).
    static bool previewFromSource(SourceRead* source, int previewSize, LMVImageTransfer* preview,
                                  std::shared_ptr<void>* held);
    // In a process that saves the photographs it opens (a batch job), loads keep the full-size
    // picture they decoded for the save of the same file, within a share of the memory; off
    // drops what is kept. setOffersDecodedPicture(false) leaves this platform's loads out.
    static void keepDecodedPicturesForSaves(bool keep);
    void setOffersDecodedPicture(bool offers);
    static void dropPictureKeptForSave(const QString& path);
    // The output path the file is written to: jpg, jpeg, tif, tiff and png are kept, any other
    // extension becomes .jpg.
    static QString outputPathFor(const QString& outPath);

    // Faces and histogram: -3 without a loaded image.
    int getFaceList(LMV_FACE** faces, int* count);
    int getFaceListFD(LMV_FACE_FD** faces, int* count);
    int getHistogram(LMV_HISTOGRAM* histogram, LMVCropSettings* crop, bool original);
    int replaceFace(const LMV_FACE* face);
    int ResetFaces();
    int removeFace(uint32_t id);
    // Puts a face back into the face set under its own id (undoing a removal).
    int restoreFace(const LMV_FACE* face);
    // Only one face at a time: it gets the next free id.
    int addFaces(LMV_FACE* face, int count);
    static void updateFaceRectAndAngle(LMV_FACE* face);
    int GetAutoSkintoneParameters(int skintoneClass, int* lut, int* exposure);

    // Face mesh.
    void setDetectionFacemesh(int faceCount, float* landmarks, float* blendShapes,
                              int pointsPerFace, int skinType);
    // Safe beside setDetectionFacemesh, which a mesh found after the preview calls on a pool
    // thread.
    std::vector<std::vector<QPointF>> detectionFacemesh() const;
    void setTopHeadGap(float gap) { m_topHeadGap = gap; }
    float topHeadGap() const { return m_topHeadGap; }

    // Detection.
    // On the loaded preview, or on the picture given (described as GetImage describes the
    // preview original). Remembered: the answers are kept, and given again without running the
    // models, for a picture with the same pixels read by the same models (the loader's and a
    // save's decode of one photograph).
    LMVAIDetection detectClass(const LMVImageTransfer* preview = nullptr, bool remembered = false);
    LMVParams detectAicolorParams(const LMVImageTransfer* preview = nullptr,
                                  bool remembered = false);
    void updateLmvParamsForApply(LMVParams* layer, QLMVAIDetection detection);

    // Class-level services.
    // Zero-fills the layer and writes the defaults of the product line.
    static void initializeDefaultParams(LMVParams* params, ProductLine line);
    static void initializeDefaultSorvelParams(LMVParams* params);
    // Zero-fills the layer; only the opacity is 100.
    static void initializeEmptyParams(LMVParams* params);
    // A new default layer owned by the caller.
    static LMVParams* defaultParams(ProductLine line);
    // Writes the RAW defaults; the embedded layer keeps its values. A null pointer is ignored.
    static void initializeDefaultRawParams(QSharedPointer<LMVRAWParams> params);
    // A new record with the RAW defaults and an all-zero embedded layer.
    static QSharedPointer<LMVRAWParams> defaultRawParams();

    // The face models (about 70 MB) are read at a process's first face search and shared by
    // every platform. With no photograph open they may go: releaseSharedModels() lets them go,
    // and afterwards readSharedModelsAhead() reads them again on a pool thread, so that the next
    // photograph's analysis finds them read. Before any release it does nothing.
    static void releaseSharedModels();
    static void readSharedModelsAhead();

    // A new detector: all zero.
    static LMVDetector defaultDetector();
    // Clears every result up to and including MonolithDetected, sets bDoBGDetection to doBG
    // and keeps isDarkSkin and sceneLabel.
    static void resetDetector(LMVDetector* detector, bool doBG);

signals:
    void progress(int current, int total);

private:
    static bool correctionCallBack(int current, int total, void* user);
    bool hasLoadedImage();
    const PlatformServices& services() const;
    // Runs a model on the preview, resized for it when it asks; false without a valid result.
    bool runOnPreview(ILMVAIEngine* engine, const LMVAIInfo& info, const LMVImageTransfer& preview,
                      LMVAIResult* result, const LMVAIResult* metadata = nullptr,
                      ILMVAIEngine* secondary = nullptr, LMVAIResult* secondaryResult = nullptr);

    PlatformSetup m_setup;
    ILMVPlatform* m_platform = nullptr;
    bool m_notOwned = false;
    mutable std::mutex m_facemeshMutex;
    std::vector<std::vector<QPointF>> m_facemesh;
    float m_topHeadGap = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QLMVPlatform::Modes)

namespace LMV {
// Reference defaults of this program's line, filled before main runs; panels show them as reset
// values.
extern LMVParams DEFAULT_PARAMS;
extern QSharedPointer<LMVRAWParams> DEFAULT_RAW_PARAMS;
}  // namespace LMV

#endif
