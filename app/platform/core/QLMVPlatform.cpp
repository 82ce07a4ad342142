/*
 * Wraps an ILMVPlatform for the Qt side: paths, faces and parameter stacks become the plain
 * pointers the platform takes, and its pixel buffers come back as QImage. An interactive picture
 * goes through loadImageFromFile, then applyCorrection or applyCorrectionFullAsync, then getImage,
 * while processImageFromPath goes from file to file in one call. The correction calls pass a view
 * into the caller's own stack, not a copy, so they can change that stack. The Dynamic engine, the
 * RAW library handle and the display colour space are asked of services() at each use.
 */
#include "QLMVPlatform.h"

#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QReadWriteLock>
#include <QThreadPool>
#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "DetectionData.h"
#include "ExifOrientation.h"
#include "FaceKit.h"
#include "FileProcessing.h"
#include "LMVPlatformImpl.h"
#include "LMVRawEngine.h"
#include "QLMVParams.h"
#include "SourceHandoff.h"
#include "StageTimes.h"

namespace {

// For text such as the EXIF comment; file paths go through native() instead, which uses the file
// system's encoding.
QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

// A path as the system names it: the bytes the name was read from.
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

}  // namespace

QLMVPlatform::QLMVPlatform(const PlatformSetup& setup, Modes modes, QObject* parent)
    : QObject(parent), m_setup(setup) {
    // Named locals keep the encoded bytes alive while the platform reads them through constData().
    const QByteArray bin = native(setup.binDirectory), work = native(setup.workDirectory),
                     lut = native(setup.looksLocation);
    // The three modes are packed as bits: LOWRES_PRECALC with PREVIEW_ONLY gives 1 + 4 = 5.
    // PREVIEW_ONLY counts a second time below, where it sets the same argument as LOWRES_ONLY.
    const int precalcMode = (modes.testFlag(NO_PRECALC) ? 2 : 0) +
                            (modes.testFlag(LOWRES_PRECALC) ? 1 : 0) +
                            (modes.testFlag(PREVIEW_ONLY) ? 4 : 0);
    m_platform = LmvPlatformCreate(
        setup.productId.constData(), bin.constData(), work.constData(), lut.constData(),
        modes.testFlag(LOWRES_ONLY) || modes.testFlag(PREVIEW_ONLY), precalcMode);
    using Engine = PlatformServices::Engine;
    const PlatformServices& s = services();
    m_platform->setAIEngines(s.engine(Engine::Aicolor), s.engine(Engine::FaceFront),
                             s.engine(Engine::FaceBack), s.engine(Engine::Facemesh),
                             s.engine(Engine::Faceshape), s.engine(Engine::SkinSegmentation));
    if (modes.testFlag(SINGLETHREADED_LMV)) m_platform->setSingleThreaded(true);
    m_platform->setProcessingDelegate(s.processingDelegate());
}

QLMVPlatform::QLMVPlatform(ILMVPlatform* platform, bool notOwned, const PlatformSetup& setup,
                           QObject* parent)
    : QObject(parent), m_setup(setup), m_platform(platform), m_notOwned(notOwned) {}

const PlatformServices& QLMVPlatform::services() const {
    static const NoPlatformServices none;
    return m_setup.services ? *m_setup.services : none;
}

QLMVPlatform::~QLMVPlatform() {
    // A platform that was passed in as not owned stays alive for its owner.
    if (m_platform && !m_notOwned) m_platform->Release();
    m_platform = nullptr;
    m_facemesh.clear();
}

QLMVPlatform* QLMVPlatform::createCopy(Modes modes) {
    if (!m_platform) return nullptr;
    // The new wrapper owns the copied platform and has no QObject parent, so the caller has to
    // delete it.
    ILMVPlatform* copy = LmvPlatformCreateCopy(m_platform, 1200, modes.testFlag(LOWRES_ONLY),
                                               modes.testFlag(LOWRES_PRECALC));
    return copy ? new QLMVPlatform(copy, false, m_setup, nullptr) : nullptr;
}

// Tells two cases apart by the pointer. When the caller states that there are no faces, the result
// is a non-null array of length zero; when the list is merely empty, it is null. The caller frees
// the result with delete[], which is valid for both.
LMV_FACE* QLMVPlatform::fromLMVQList(const GivenFaces& given) {
    if (given.none) return new LMV_FACE[0];
    const QList<LMV_FACE>& faces = given.list;
    if (faces.isEmpty()) return nullptr;
    LMV_FACE* out = new LMV_FACE[size_t(faces.size())];
    // Only the id, the angle and the eyes are taken over from the given face. The other fields
    // start at zero, and the call at the end of the loop works on the record once the eyes and
    // angle are in place.
    std::memset(out, 0, sizeof(LMV_FACE) * size_t(faces.size()));
    for (int i = 0; i < faces.size(); ++i) {
        out[i].id = faces[i].id;
        out[i].angle = faces[i].angle;
        out[i].leftEye = faces[i].leftEye;
        out[i].rightEye = faces[i].rightEye;
        LmvPlatformUpdateFaceRectAndAngle(&out[i]);
    }
    return out;
}

int QLMVPlatform::loadImageFromFile(const QString& path, LMVParams* params, int previewSize,
                                    float* scale, void* rawHandle, LMVRAWParams* rawParams,
                                    const GivenFaces& faces,
                                    const std::function<void()>& picturesStored) {
    if (!m_platform) return -1;
    // The load works on a temporary four-layer stack, so the caller's record is only read. Without
    // a record the default corrections apply.
    QLMVParams stack(4);
    if (params) stack.params[0] = *params;
    LMVParamsStack view;
    stack.ToLMVParamsStack(&view);
    std::unique_ptr<LMV_FACE[]> converted(fromLMVQList(faces));
    // Set after ToLMVParamsStack, which clears the faces of the view. The array belongs to this
    // function and is freed when it returns.
    view.faces = converted.get();
    view.faceCount = converted ? faces.list.size() : 0;
    float localScale = 1.0f;
    const QByteArray p = native(path);
    if (picturesStored) m_platform->SetPicturesStoredListener(picturesStored);
    const int status = m_platform->LoadImageFromPath(
        p.constData(), &view, previewSize, scale ? scale : &localScale, rawHandle, rawParams,
        services().engine(PlatformServices::Engine::Dynamic));
    // The listener serves this one load; left in place, it would be called again by a later load,
    // when what it captured may be gone.
    if (picturesStored) m_platform->SetPicturesStoredListener({});
    return status;
}

namespace {

// Cleanup function for a QImage that borrows platform pixels. Qt calls it when the last copy of
// that image goes away, and deleting the heap-held shared_ptr then gives up this image's share of
// the buffer.
void releaseShare(void* share) {
    delete static_cast<std::shared_ptr<const std::vector<uint8_t>>*>(share);
}

// The platform's pictures hold premultiplied RGBA samples (RGB without alpha). So labelled, they
// are scaled and drawn without a converted copy of the whole picture first.
QImage::Format pictureFormat(const LMVImageTransfer& t) {
    return t.hasAlpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888;
}

}  // namespace

// Tries to share the platform's pixels first and falls back to a copy when a display conversion is
// needed, the platform offers no share, or the samples are in BGR order. On failure the caller's
// image is left as it was.
int QLMVPlatform::getImage(QImage& image, bool original, bool fullSize) {
    if (!m_platform) return -1;
    StageTimes::Scope timing(StageTimes::ImageCopies);
    const QColorSpace display = services().displayColorSpace();
    LMVImageTransfer t;
    std::memset(&t, 0, sizeof t);
    // Unless a display profile other than sRGB asks for a conversion, the picture shares the
    // platform's pixels: the platform never changes a buffer that is shared, it writes the next
    // correction elsewhere.
    const bool convert = display.isValid() && display != QColorSpace(QColorSpace::SRgb);
    if (!convert) {
        std::shared_ptr<const std::vector<uint8_t>> share =
            m_platform->ShareImage(&t, original, fullSize);
        if (share && t.data[0] && !t.isBGR) {
            // QImage passes its cleanup function a plain pointer, so the share is moved to the
            // heap where it can live as long as the image does.
            auto* held = new std::shared_ptr<const std::vector<uint8_t>>(std::move(share));
            QImage shared(static_cast<const uchar*>(t.data[0]), t.width, t.height, t.stride,
                          pictureFormat(t), releaseShare, held);
            if (shared.isNull()) {
                // An image that could not be built never runs the cleanup function, so the share
                // is released by hand.
                releaseShare(held);
                return -1;
            }
            // No text is set on it: that would copy the pixels.
            image = shared;
            return 0;
        }
        // The attempt to share may have filled the record already, so GetImage starts from a
        // cleared one.
        std::memset(&t, 0, sizeof t);
    }
    const int status = m_platform->GetImage(&t, original, fullSize);
    if (status != 0 || !t.data[0]) {
        qInfo() << "GetImage failed status: " << status
                << "transfer->data[0]: " << static_cast<void*>(t.data[0]);
        return status != 0 ? status : -1;
    }
    const QImage view(t.data[0], t.width, t.height, t.stride, pictureFormat(t));
    if (view.isNull()) {
        qInfo() << "imageBGR.isNull";
        return -1;
    }
    // The platform's buffer goes away with the next load: hand out the application's own copy.
    QImage result = t.isBGR ? view.rgbSwapped() : view.copy();
    if (result.isNull()) return -1;
    result.setText("owned", "app");
    if (convert) {
        // The samples are labelled sRGB first because a conversion needs a known source space; Qt
        // leaves an image without one unchanged.
        result.setColorSpace(QColorSpace::SRgb);
        result.convertToColorSpace(display);
    }
    image = result;
    return 0;
}

// The returned pointer is borrowed from the platform and must not be freed. On failure it is null
// and every output that was asked for is 0, which the two size functions below rely on.
uchar* QLMVPlatform::getOriginalFullBuffer8(int* width, int* height, int* stride, int* isBGR,
                                            int* hasAlpha, bool fullSize) {
    LMVImageTransfer t;
    std::memset(&t, 0, sizeof t);
    const bool ok = m_platform && m_platform->GetImage(&t, true, fullSize) == 0 && t.data[0];
    if (width) *width = ok ? t.width : 0;
    if (height) *height = ok ? t.height : 0;
    if (stride) *stride = ok ? t.stride : 0;
    if (isBGR) *isBGR = ok ? t.isBGR : 0;
    if (hasAlpha) *hasAlpha = ok ? t.hasAlpha : 0;
    return ok ? t.data[0] : nullptr;
}

QString QLMVPlatform::loadError() const {
    return m_platform ? QString::fromStdString(m_platform->GetLoadError())
                      : QStringLiteral("the image platform is not available");
}

QString QLMVPlatform::correctionError(bool fullSize) const {
    return m_platform ? QString::fromStdString(m_platform->GetCorrectionError(fullSize))
                      : QString();
}

// Without a picture the result is 0 x 0, which QSize counts as valid, so test it with isEmpty()
// rather than isValid().
QSize QLMVPlatform::lowResImageSize() {
    int w = 0, h = 0;
    getOriginalFullBuffer8(&w, &h, nullptr, nullptr, nullptr, false);
    return QSize(w, h);
}

QSize QLMVPlatform::fullResImageSize() {
    int w = 0, h = 0;
    getOriginalFullBuffer8(&w, &h, nullptr, nullptr, nullptr, true);
    return QSize(w, h);
}

int QLMVPlatform::getThumbnail(QImage& image, QString path, QSize size) {
    if (!m_platform) return -1;
    LMVImageTransfer t;
    std::memset(&t, 0, sizeof t);
    int orientation = 1;
    const QByteArray p = native(path);
    const int status =
        m_platform->CreateThumbnail(p.constData(), std::max(size.width(), size.height()), &t,
                                    &orientation, services().rawLibHandle());
    if (status != 0) return status;
    // The pixels are copied before ReleaseThumbnail takes back the buffer that this QImage only
    // borrows.
    QImage thumb =
        QImage(t.data[0], t.width, t.height, t.stride,
               t.hasAlpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888)
            .copy();
    m_platform->ReleaseThumbnail(&t);
    // The stored pixels turned upright: each axis mirrored by its flip, then swapped.
    const ExifOrientation o = ExifOrientation::of(orientation);
    // With swap set, a pixel (x, y) goes to (fy * y, fx * x). If only flipY is set as well, that
    // is (-y, x), a quarter turn clockwise. No offset is needed, because transformed() moves the
    // result back into view.
    const qreal fx = o.flipX ? -1 : 1, fy = o.flipY ? -1 : 1;
    const QTransform transform =
        o.swap ? QTransform(0, fx, fy, 0, 0, 0) : QTransform(fx, 0, 0, fy, 0, 0);
    if (t.isBGR) thumb = thumb.rgbSwapped();
    thumb = thumb.transformed(transform, Qt::FastTransformation);
    const bool square = m_setup.squareThumbnails;
    thumb = thumb.scaled(size, square ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio,
                         Qt::SmoothTransformation);
    thumb.setText("owned", "app");
    // The expanding scale covers the whole target and overshoots on one side, so the middle is cut
    // out. A 300 x 200 picture for a 100 x 100 thumbnail is scaled to 150 x 100, then cut from x =
    // 25.
    if (square && (thumb.width() > size.width() || thumb.height() > size.height())) {
        thumb = thumb.copy((thumb.width() - size.width()) / 2, (thumb.height() - size.height()) / 2,
                           size.width(), size.height());
        thumb.setText("owned", "app");
    }
    image = thumb;
    return 0;
}

int QLMVPlatform::getMask(QImage& maskA, QImage& maskB, int a, int b, QSize size,
                          QLMVParams* stack) {
    // Only the proportions of the size are used, as width divided by height, so a height of zero
    // is refused before the division.
    if (!m_platform || !stack || size.height() == 0) return -1;
    LMVParamsStack view;
    stack->ToLMVParamsStack(&view);
    LMVImageTransfer ta, tb;
    std::memset(&ta, 0, sizeof ta);
    std::memset(&tb, 0, sizeof tb);
    const int status = m_platform->CreateMask(&ta, &tb, &view, a, b,
                                              float(size.width()) / float(size.height()), 128, 1);
    if (status != 0) return status;
    maskA = QImage(ta.data[0], ta.width, ta.height, ta.stride, QImage::Format_ARGB32_Premultiplied)
                .copy();
    maskB = QImage(tb.data[0], tb.width, tb.height, tb.stride, QImage::Format_ARGB32_Premultiplied)
                .copy();
    maskA.setText("owned", "app");
    maskB.setText("owned", "app");
    m_platform->ReleaseThumbnail(&ta);
    m_platform->ReleaseThumbnail(&tb);
    return 0;
}

QStringList QLMVPlatform::getListOfLutGuids() {
    QStringList list;
    if (!m_platform) return list;
    for (const std::string& s : m_platform->GetListOfLuts()) list << QString::fromStdString(s);
    return list;
}

int QLMVPlatform::getImageProperties(bool* rawInfo, std::string* cameraModel,
                                     std::string* lensModel, int* fullWidth, int* fullHeight,
                                     int* iso, float* aperture, float* focalLength,
                                     float* exposureCompensation, float* shutterSpeed) {
    if (!m_platform) return -1;
    return m_platform->GetImageProperties(rawInfo, cameraModel, lensModel, fullWidth, fullHeight,
                                          iso, aperture, focalLength, exposureCompensation,
                                          shutterSpeed);
}

bool QLMVPlatform::isRaw(QString path, std::string* camera, std::string* lens) {
    // The encoded path is a temporary that lives until the end of this full expression, which
    // covers the whole call. No loaded platform is needed here.
    return LmvPlatformRawIsSupported(QFile::encodeName(path).constData(), camera, lens,
                                     services().rawLibHandle());
}

int QLMVPlatform::toLowRes() {
    return m_platform ? m_platform->toLowRes() : -1;
}

// The user pointer is the object that applyCorrectionFullAsync passed as this, so the object has
// to stay alive as long as the platform may still report progress.
bool QLMVPlatform::correctionCallBack(int current, int total, void* user) {
    emit static_cast<QLMVPlatform*>(user)->progress(current, total);
    return false;
}

int QLMVPlatform::applyCorrection(QLMVParams* stack, LMVDetector* detector,
                                  QLMVAIDetection detection, bool needFull) {
    if (!m_platform || !stack) return -1;
    LMVParamsStack view;
    stack->ToLMVParamsStack(&view);
    // The view points at the stack's own arrays, so whatever this call writes ends up in layer 0
    // of the caller's stack. It has to run after the view is filled and before the platform reads
    // it.
    updateLmvParamsForApply(&view.params[0], detection);
    return m_platform->ApplyCorrection(&view, detector, needFull);
}

void QLMVPlatform::startPreviewAhead(QLMVParams* stack, QLMVAIDetection detection) {
    if (!m_platform || !stack) return;
    LMVParamsStack view;
    stack->ToLMVParamsStack(&view);
    // Prepares layer 0 exactly as applyCorrection does, so the same stack and detection give the
    // platform the same parameters in both calls.
    updateLmvParamsForApply(&view.params[0], detection);
    m_platform->StartPreviewAhead(&view);
}

int QLMVPlatform::applyCorrectionFullAsync(QLMVParams* stack, LMVDetector* detector,
                                           QLMVAIDetection detection) {
    if (!m_platform || !stack) return -1;
    LMVParamsStack view;
    stack->ToLMVParamsStack(&view);
    updateLmvParamsForApply(&view.params[0], detection);
    return m_platform->ApplyCorrectionFullAsync(&view, correctionCallBack, this, detector);
}

int QLMVPlatform::applyPhotoshopColorCorrection(bool full) {
    return m_platform ? m_platform->ApplyPhotoshopColorCorrection(full) : -1;
}

// Keeps a name whose extension is one of the listed formats, in any letter case, and otherwise
// replaces the extension: "a.PNG" stays, "a.cr2" becomes "a.jpg" and "a" becomes "a.jpg". Callers
// that need the file afterwards should ask here for its real name.
QString QLMVPlatform::outputPathFor(const QString& outPath) {
    QString out = QDir::toNativeSeparators(outPath);
    const int dot = out.lastIndexOf('.');
    const QString ext = dot < 0 ? QString() : out.mid(dot + 1).toLower();
    static const QStringList kept = {"jpg", "jpeg", "tif", "tiff", "png"};
    if (dot >= 0 && kept.contains(ext)) return out;
    return (dot < 0 ? out : out.left(dot)) + ".jpg";
}

int QLMVPlatform::processImageFromPath(QString inPath, QString outPath, QLMVParams* stack,
                                       bool doPrecalc, LMVSaveSettings* saveSettings,
                                       LMVCropSettings* cropSettings, bool fixExifOrientation,
                                       QString exifComment, LMVImageTransfer* watermark,
                                       int fileNum, int filesTotal, void* rawHandle,
                                       LMVRAWParams* rawParams, const GivenFaces& faces,
                                       LMVDetector* detector, std::shared_ptr<SourceRead> source) {
    if (!m_platform) return -1;
    // Handed over before ProcessImageFromPath, the call it is meant for. The pointer is moved, so
    // source is empty from here on.
    m_platform->SetNextSource(std::move(source));
    const QByteArray in = native(inPath), out = native(outputPathFor(outPath)),
                     comment = utf8(exifComment);
    LMVParamsStack view;
    // Without a stack nothing else fills the view, so it is cleared first. The platform then gets
    // a null pointer instead of the view, and the given faces do not reach it either.
    std::memset(&view, 0, sizeof view);
    if (stack) stack->ToLMVParamsStack(&view);
    std::unique_ptr<LMV_FACE[]> converted(fromLMVQList(faces));
    view.faces = converted.get();
    view.faceCount = converted ? faces.list.size() : 0;
    return m_platform->ProcessImageFromPath(
        in.constData(), out.constData(), stack ? &view : nullptr, doPrecalc, saveSettings,
        cropSettings, fixExifOrientation, comment.constData(), watermark, nullptr, nullptr, fileNum,
        filesTotal, rawHandle, rawParams, services().engine(PlatformServices::Engine::Dynamic),
        detector);
}

std::shared_ptr<SourceRead> QLMVPlatform::startReadingSource(QString inPath, void* rawHandle,
                                                             const LMVRAWParams* rawParams) {
    // The leading :: selects the free function; without it the name would resolve to this member.
    return ::startReadingSource(native(inPath).toStdString(), rawHandle, rawParams);
}

void QLMVPlatform::keepDecodedPicturesForSaves(bool keep) {
    // A sixteenth of the memory, at most 512 MiB: about 32 photographs of 4 megapixels.
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // Multiplied in 64 bits, since the product may not fit a 32-bit long. If the system does not
    // report its memory the result is 0, and the budget is then 0 as if keeping were off. With 4
    // GiB the budget is 256 MiB; from 8 GiB on it stays at 512 MiB.
    const uint64_t memory = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
    SourceHandoff::setBudget(keep ? size_t(std::min<uint64_t>(memory / 16, 512ull << 20)) : 0);
}

void QLMVPlatform::dropPictureKeptForSave(const QString& path) {
    SourceHandoff::drop(native(QDir::toNativeSeparators(path)).toStdString());
}

void QLMVPlatform::setOffersDecodedPicture(bool offers) {
    if (m_platform) m_platform->SetOffersDecodedPicture(offers);
}

// The reduced picture itself is destroyed on return, so its pixel owner is handed out in held. The
// caller keeps held for as long as it reads preview. When the result is false, neither output has
// been written.
bool QLMVPlatform::previewFromSource(SourceRead* source, int previewSize, LMVImageTransfer* preview,
                                     std::shared_ptr<void>* held) {
    if (!source || !preview || !held) return false;
    std::unique_ptr<BitmapImageRep> made = reducedLoadPreview(*source, previewSize);
    if (!made) return false;
    *preview = transferOf(*made);
    *held = made->pixelOwner();
    return true;
}

bool QLMVPlatform::hasLoadedImage() {
    LMVImageTransfer t;
    std::memset(&t, 0, sizeof t);
    return m_platform && m_platform->GetImage(&t, true, true) == 0 && t.width >= 1 && t.height >= 1;
}

int QLMVPlatform::getFaceList(LMV_FACE** faces, int* count) {
    // This check also covers a missing platform, which is why the pointer is used below without
    // another test. The same holds for the two functions that follow.
    if (!hasLoadedImage()) return -3;
    return m_platform->GetFaceList(faces, count);
}

int QLMVPlatform::getFaceListFD(LMV_FACE_FD** faces, int* count) {
    if (!hasLoadedImage()) return -3;
    return m_platform->GetFaceListFD(faces, count);
}

int QLMVPlatform::getHistogram(LMV_HISTOGRAM* histogram, LMVCropSettings* crop, bool original) {
    if (!hasLoadedImage()) return -3;
    return m_platform->GetHistogram(histogram, crop, original, 0);
}

int QLMVPlatform::replaceFace(const LMV_FACE* face) {
    return m_platform ? m_platform->ReplaceFace(face) : -1;
}

int QLMVPlatform::ResetFaces() {
    return m_platform ? m_platform->ResetFaces() : -1;
}

int QLMVPlatform::removeFace(uint32_t id) {
    return m_platform ? m_platform->RemoveFace(id) : -1;
}

// Adds the face with the id it already carries, unlike addFaces, which gives it a new one.
int QLMVPlatform::restoreFace(const LMV_FACE* face) {
    return face && m_platform ? m_platform->AddFaces(face, 1) : -1;
}

int QLMVPlatform::addFaces(LMV_FACE* face, int count) {
    if (count != 1 || !face || !m_platform) return -1;
    LMV_FACE* list = nullptr;
    int n = 0;
    if (m_platform->GetFaceList(&list, &n) != 0) {
        face->id = 1;
    } else {
        // The new id is one above the largest in use: ids 3 and 7 give 8, and the gaps are not
        // filled. An empty list gives 2, because the search starts at 1.
        uint32_t largest = 1;
        for (int i = 0; list && i < n; ++i) largest = std::max(largest, list[i].id);
        face->id = largest + 1;
    }
    LmvPlatformUpdateFaceRectAndAngle(face);
    return m_platform->AddFaces(face, 1);
}

void QLMVPlatform::updateFaceRectAndAngle(LMV_FACE* face) {
    LmvPlatformUpdateFaceRectAndAngle(face);
}

int QLMVPlatform::GetAutoSkintoneParameters(int skintoneClass, int* lut, int* exposure) {
    // Cleared first, so the caller reads defined values even when there is no platform to fill
    // them.
    if (lut) *lut = 0;
    if (exposure) *exposure = 0;
    return m_platform ? m_platform->GetAutoSkintoneParameters(skintoneClass, lut, exposure) : -1;
}

// Stores the result twice: the platform gets the arrays as they are, and this object keeps the x
// and y of each point for detectionFacemesh. The kept copy accepts any number of points per face,
// while the platform's copy needs the full layout.
void QLMVPlatform::setDetectionFacemesh(int faceCount, float* landmarks, float* blendShapes,
                                        int pointsPerFace, int skinType) {
    if (m_platform) {
        // Every face gets the same skin type. A negative face count is treated as zero, which
        // leaves the list empty and passes a null pointer.
        std::vector<int> types(size_t(std::max(faceCount, 0)), skinType);
        // The platform copies 478 points per face: other layouts would be read past their end,
        // so it gets no landmarks (and no blend shapes) for them.
        const bool fullMesh = pointsPerFace == kFacemeshFloats / 3;
        m_platform->setDetectionFacemesh(faceCount, fullMesh ? landmarks : nullptr,
                                         fullMesh ? blendShapes : nullptr,
                                         types.empty() ? nullptr : types.data());
    }
    std::vector<std::vector<QPointF>> meshes;
    if (landmarks && faceCount > 0 && pointsPerFace > 0) {
        for (int i = 0; i < faceCount; ++i) {
            std::vector<QPointF> points;
            points.reserve(size_t(pointsPerFace));
            for (int k = 0; k < pointsPerFace; ++k) {
                // Points are stored face after face with three floats each, of which the third is
                // skipped. Point 2 of face 1 in a 478-point layout starts at 3 * (478 + 2) = 1440.
                const size_t at = 3 * (size_t(i) * size_t(pointsPerFace) + size_t(k));
                points.emplace_back(double(landmarks[at]), double(landmarks[at + 1]));
            }
            meshes.push_back(std::move(points));
        }
    }
    // The new meshes are built before the lock is taken, so a reader waits only for the move and
    // never sees a half-filled list.
    std::lock_guard<std::mutex> lock(m_facemeshMutex);
    m_facemesh = std::move(meshes);
}

std::vector<std::vector<QPointF>> QLMVPlatform::detectionFacemesh() const {
    std::lock_guard<std::mutex> lock(m_facemeshMutex);
    // Returns a copy made under the lock, so the caller can go on using it while a new detection
    // replaces the stored meshes.
    return m_facemesh;
}

namespace {
// True from a release until the next request to read the models ahead. It starts as false, so such
// a request does nothing before the first release.
std::atomic<bool> g_sharedModelsReleased{false};
}  // namespace

void QLMVPlatform::releaseSharedModels() {
    g_sharedModelsReleased = true;
    SfbReleaseModels();
}

void QLMVPlatform::readSharedModelsAhead() {
    // The exchange tests and clears the flag in one step: if several threads ask after one
    // release, only one of them starts the read.
    if (!g_sharedModelsReleased.exchange(false)) return;
    QThreadPool::globalInstance()->start([] { SfbReadModels(); });
}
