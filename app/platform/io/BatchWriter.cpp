#include "BatchWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>

#include "ImageEncoders.h"
#include "OutputMetadata.h"

namespace {

QString qPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

const char* suffixFor(OutputFormat format) {
    switch (format) {
        case OutputFormat::Tiff:
            return "tif";
        case OutputFormat::Png:
            return "png";
        case OutputFormat::Bmp:
            return "bmp";
        default:
            return "jpg";
    }
}

// Copies the encoded file into the opened atomic output and commits it.
bool commitCopy(const QString& encoded, QSaveFile& output) {
    QFile in(encoded);
    if (!in.open(QIODevice::ReadOnly)) return false;
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) break;
        if (output.write(buffer, n) != n) return false;
    }
    return output.commit();
}

int fail(const std::string& outputPath, const std::string& reason) {
    std::fprintf(stderr, "processImageFromPath: %s: %s\n", outputPath.c_str(), reason.c_str());
    return -1;
}

// Runs the caller's release once nothing reads the upright pixels any more: as soon as the
// picture is a copy of them, at the latest once it is encoded.
struct UprightRelease {
    const CorrectedImageWrite& job;
    const uint8_t* begin;
    const uint8_t* end;
    bool done = false;

    UprightRelease(const CorrectedImageWrite& j, const LMVImageTransfer& upright) : job(j) {
        begin = std::min({upright.data[0], upright.data[1], upright.data[2]});
        end = begin ? begin + size_t(upright.stride) * size_t(std::max(0, upright.height)) : begin;
    }
    void ifCopied(const OutputPicture& picture) {
        const uint8_t* bits = picture.image.constBits();
        if (bits < begin || bits >= end) now();
    }
    void now() {
        if (done || !job.releaseUpright) return;
        done = true;
        job.releaseUpright();
    }
};

}  // namespace

std::string proPhotoProfilePath(const std::string& binDir) {
    return QDir(qPath(binDir))
        .filePath(QStringLiteral("supportfiles/Profiles/ProPhotoRGB.icm"))
        .toStdString();
}

namespace {

// The source's colour space: its embedded profile, or sRGB without one (or when the embedded
// one cannot be written, which also turns the keep-the-original option off).
ColorSpaceRef sourceSpaceOf(const SourceInfo& source, SaveSettings& copy) {
    if (source.icc.empty()) return OutputColorSpace::sRGB();
    ColorSpaceRef embedded = OutputColorSpace::fromIcc(source.icc);
    if (embedded && !embedded->isRGB()) std::fprintf(stderr, "non-RGB source image, unsupported\n");
    if (!embedded || !embedded->supportsOutput()) {
        std::fprintf(stderr, "source color space does not support output\n");
        copy.disableOriginalColorSpace();
        return OutputColorSpace::sRGB();
    }
    return embedded;
}

// The picture to write, upright as stored: alpha that the source did not have is dropped.
PicturePtr pictureToWrite(const LMVImageTransfer& upright, bool premultiplied,
                          const CorrectedImageWrite& job, int orientation, UprightRelease& release,
                          const char** reason) {
    // When alpha is opaque everywhere the samples are the same with or without it, and the
    // picture is made opaque as it is built.
    const bool opaque = OutputBitmaps::everyAlphaOpaque(upright);
    LMVImageTransfer samples = upright;
    if (samples.hasAlpha && !job.sourceHasAlpha && opaque) samples.hasAlpha = false;
    // Over the caller's pixels when they are already what the copy would hold.
    PicturePtr picture;
    if (job.uprightWritable && (opaque || (samples.hasAlpha && premultiplied)))
        picture = OutputBitmaps::pictureOverTransfer(samples, OutputColorSpace::sRGB());
    if (!picture)
        picture =
            OutputBitmaps::pictureFromTransfer(samples, premultiplied, OutputColorSpace::sRGB());
    if (!picture) return *reason = "no picture to write", nullptr;
    if (picture->hasAlpha && !job.sourceHasAlpha) {
        OutputBitmaps::makeOpaque(*picture);
        picture->hasAlpha = false;
    }
    release.ifCopied(*picture);
    if (!job.fixOrientation && orientation != 1) {
        picture = OutputBitmaps::orientedPicture(*picture, orientation, true);
        if (!picture) return *reason = "out of memory", nullptr;
        release.ifCopied(*picture);
    }
    return picture;
}

// The colour space the file is written in; null when its profile cannot be read.
ColorSpaceRef outputSpaceFor(OutputFormat format, const CorrectedImageWrite& job,
                             const ColorSpaceRef& sourceSpace, SaveSettings& copy) {
    const std::string sourceExt = QFileInfo(qPath(job.sourcePath)).suffix().toLower().toStdString();
    const bool sourceKeepsSpace =
        sourceExt == "jpg" || sourceExt == "jpeg" || sourceExt == "tif" || sourceExt == "tiff";
    const QString proPhotoPath = qPath(proPhotoProfilePath(job.binDir));
    const ColorSpaceRef keptSpace = sourceKeepsSpace ? sourceSpace : nullptr;
    ColorSpaceRef space = copy.createOutputColorSpace(keptSpace, proPhotoPath);
    std::string why;
    if (format == OutputFormat::Png && space && space == keptSpace && !pngCanStore(*space, why)) {
        // The source's profile cannot go into a PNG file: the option's other space is used.
        std::fprintf(stderr, "source color space cannot be stored in PNG: %s\n", why.c_str());
        copy.disableOriginalColorSpace();
        space = copy.createOutputColorSpace(nullptr, proPhotoPath);
    }
    return space;
}

// Crop, rotation, colour space, watermark and the library's resize; false with a reason.
bool finishPicture(PicturePtr& picture, OutputFormat format, const CorrectedImageWrite& job,
                   const ColorSpaceRef& sourceSpace, int storedOrientation, SaveSettings& copy,
                   UprightRelease& release, const char** reason) {
    if (format != OutputFormat::Bmp) {
        ColorSpaceRef space = outputSpaceFor(format, job, sourceSpace, copy);
        if (!space) return *reason = "the output colour profile cannot be read", false;
        if (format == OutputFormat::Jpeg) copy.setDepth(0);
        std::unique_ptr<PlatformCropSettings> crop =
            PlatformCropSettings::getCropSettingsForEXIFOrientation(
                storedOrientation, job.crop, picture->width(), picture->height());
        if (!crop) crop = std::make_unique<PlatformCropSettings>();
        picture = OutputBitmaps::createCropRotatedBitmapImageRep(*picture, *crop, copy, space);
        if (!picture) return *reason = "crop chain failed", false;
        release.ifCopied(*picture);
        OutputBitmaps::applyWatermark(job.watermark, *picture);
    }
    OutputBitmaps::applyLMVResizeAndSharp(picture, *job.settings, job.library);
    if (!picture) return *reason = "library resize failed", false;
    release.ifCopied(*picture);
    return true;
}

EncodeOptions encodeOptionsFor(const SaveSettings& copy, const OutputPicture& picture,
                               const ResolutionProperties& dpi, const TiffResolution& tiff,
                               int storedOrientation, const std::string& comment) {
    EncodeOptions options;
    options.jpegQuality = copy.getJPEGQuality();
    options.writeAlpha = picture.hasAlpha;
    options.dpiX = dpi.dpiWidth.value_or(72.0);
    options.dpiY = dpi.dpiHeight.value_or(72.0);
    options.tiffXResolution = tiff.xResolution.value_or(72.0);
    options.tiffYResolution = tiff.yResolution.value_or(72.0);
    options.tiffResolutionUnit = tiff.resolutionUnit.value_or(2);
    options.orientation = storedOrientation;
    options.software = comment;
    return options;
}

bool encodePicture(OutputFormat format, const OutputPicture& picture, const std::string& path,
                   const EncodeOptions& options, std::string& error) {
    switch (format) {
        case OutputFormat::Jpeg:
            return encodeJpeg(picture, path, options, error);
        case OutputFormat::Tiff:
            return encodeTiff(picture, path, options, error);
        case OutputFormat::Png:
            return encodePng(picture, path, options, error);
        case OutputFormat::Bmp:
            return encodeBmp(picture, path, error);
        default:
            return false;
    }
}

// The source's metadata, with the written size and orientation, into the encoded file.
bool addMetadata(OutputFormat format, const std::string& encodedPath, const SourceInfo& source,
                 const CorrectedImageWrite& job, const TiffResolution& tiff, int storedOrientation,
                 int writtenWidth, int writtenHeight, std::string& error) {
    if (format == OutputFormat::Bmp) return true;
    OutputTags tags;
    tags.fixOrientation = job.fixOrientation;
    tags.software = job.comment;
    tags.tiff = tiff;
    tags.width = writtenWidth;
    tags.height = writtenHeight;
    SourceInfo merged = source;
    merged.orientation = storedOrientation;
    if (!mergeMetadata(encodedPath, merged, tags, error))
        return error = "metadata: " + error, false;
    if (format == OutputFormat::Jpeg) patchJPEG_8BIM_IPTC(encodedPath);
    return true;
}

int refusedWrite(const std::string& outputPath) {
    std::fprintf(stderr, "Write file %s failed, probably insufficient rights!\n",
                 outputPath.c_str());
    return -1;
}

}  // namespace

int writeCorrectedImage(const LMVImageTransfer& upright, bool premultiplied,
                        const CorrectedImageWrite& job) {
    if (job.outputPath.empty() || !job.settings) return -1;
    const OutputFormat format = outputFormatForPath(job.outputPath);
    if (format == OutputFormat::Unknown) return fail(job.outputPath, "unsupported output type");

    SaveSettings copy{QString()};
    copy.makeEqualTo(*job.settings);
    if (copy.bResize() && (copy.iResizeMode() == 6 || copy.iResizeMode() == 7))
        copy.setBResize(false);  // sized by the library at the end

    const SourceInfo source =
        job.sourceInfo.valid() ? job.sourceInfo.get() : readSourceInfo(job.sourcePath);
    const int orientation = job.orientation > 0 ? job.orientation : source.orientation;
    const ColorSpaceRef sourceSpace = sourceSpaceOf(source, copy);

    UprightRelease release(job, upright);
    const char* reason = nullptr;
    PicturePtr picture = pictureToWrite(upright, premultiplied, job, orientation, release, &reason);
    if (!picture) return fail(job.outputPath, reason);
    const int storedOrientation = job.fixOrientation ? 1 : orientation;

    // Resolution keys and the record's TIFF dictionary.
    ResolutionProperties dpi = source.dpi;
    TiffResolution tiff = source.tiff;
    copy.updateResolutionInDictionary(dpi, tiff);

    // Open the output first: a folder that cannot be written costs no encoding.
    QSaveFile output(qPath(job.outputPath));
    output.setDirectWriteFallback(false);
    // Unbuffered: a write that fails (a full disk) is recorded, and the commit then fails.
    if (!output.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return refusedWrite(job.outputPath);

    if (!finishPicture(picture, format, job, sourceSpace, storedOrientation, copy, release,
                       &reason))
        return fail(job.outputPath, reason);

    // Encode into a private folder, add the metadata there, then move it into place.
    QTemporaryDir privateDir(QDir::tempPath() + QStringLiteral("/kestrum-writer-XXXXXX"));
    if (!privateDir.isValid()) return fail(job.outputPath, "no temporary folder");
    QTemporaryFile encoded(
        privateDir.filePath(QStringLiteral("XXXXXX.") + QLatin1String(suffixFor(format))));
    if (!encoded.open()) return fail(job.outputPath, "no temporary file");
    encoded.close();
    const std::string encodedPath = QFile::encodeName(encoded.fileName()).toStdString();

    const EncodeOptions options =
        encodeOptionsFor(copy, *picture, dpi, tiff, storedOrientation, job.comment);
    std::string error;
    if (!encodePicture(format, *picture, encodedPath, options, error))
        return fail(job.outputPath, error);
    // The pixels are in the file: free them before the metadata pass reads the file back.
    const int writtenWidth = picture->width(), writtenHeight = picture->height();
    picture.reset();
    release.now();

    if (!addMetadata(format, encodedPath, source, job, tiff, storedOrientation, writtenWidth,
                     writtenHeight, error))
        return fail(job.outputPath, error);
    if (!commitCopy(encoded.fileName(), output)) return refusedWrite(job.outputPath);
    // Only a file that is in place is reported as done; every failure above logged its own line.
    std::fprintf(stderr, "image processed to %s\n", job.outputPath.c_str());
    return 0;
}

int removeStaleWriterFolders(const QString& tempFolder, qint64 staleSeconds) {
    static const QRegularExpression ours(QStringLiteral("^kestrum-writer-[A-Za-z0-9]{6}$"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // This user's entry of the given kind (no symbolic link), and its change time.
    auto owned = [](const QString& path, bool folder, qint64* changed) {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || st.st_uid != ::getuid())
            return false;
        if (folder ? !S_ISDIR(st.st_mode) : !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            return false;
        *changed = qint64(st.st_mtime);
        return true;
    };
    int removed = 0;
    const QDir temp(tempFolder);
    for (const QString& name : temp.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!ours.match(name).hasMatch()) continue;
        const QString folder = temp.filePath(name);
        qint64 newest = 0;
        if (!owned(folder, true, &newest)) continue;
        const QStringList files = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot);
        bool plain = true;
        for (const QString& file : files) {
            qint64 changed = 0;
            plain = plain && owned(QDir(folder).filePath(file), false, &changed);
            newest = std::max(newest, changed);
        }
        // A folder holding anything but our files, or changed lately, is left alone.
        if (!plain || now - newest < staleSeconds) continue;
        for (const QString& file : files)
            ::unlink(QFile::encodeName(QDir(folder).filePath(file)).constData());
        if (::rmdir(QFile::encodeName(folder).constData()) == 0) ++removed;
    }
    return removed;
}
