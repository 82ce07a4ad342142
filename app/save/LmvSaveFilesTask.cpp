/*
 * Works out where each image of a save is written and with which settings, from one options record
 * whose names are cleaned once at construction. A path is built in stages: the folder is created
 * on disk, the file name is made by the naming pattern, and a collision is then settled. An empty
 * string from the folder stage or from the collision stage means that the image gets no output. A
 * path counts as taken when something exists there on disk or when the base class reports it
 * through isTakenBySave.
 */
#include "LmvSaveFilesTask.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QtDebug>

#include "Preset.h"
#include "PresetFileNameSanitizer.h"
#include "SaveFileCollisionDialog.h"
#include "SaveFileDialog.h"

namespace {

// A name that could leave its folder or name no file goes through the file-name sanitizer.
QString singleComponent(const QString& name) {
    // An empty name stays empty, so withSafeNames sees no change and logs nothing for it.
    if (name.isEmpty()) return name;
    // Trimming catches dots padded with blanks, so " .. " is treated like "..", while "a..b" stays
    // as typed because it is a plain name.
    const bool unsafe = name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
                        name.trimmed() == QLatin1String(".") ||
                        name.trimmed() == QLatin1String("..");
    return unsafe ? PresetFileNameSanitizer::sanitizeFileName(name) : name;
}

}  // namespace

LmvSaveFilesTask::LmvSaveFilesTask(QList<SharedLmvImage> images, SaveDialogOptions options,
                                   bool rememberLastSaveFolder)
    : SaveFilesTask(std::move(images), rememberLastSaveFolder),
      m_options(withSafeNames(std::move(options))) {}

SaveDialogOptions LmvSaveFilesTask::withSafeNames(SaveDialogOptions options) {
    const QString subfolder = singleComponent(options.subfolder);
    const QString customName = singleComponent(options.customName);
    // The comparison needs the names as typed, so it comes before the record is overwritten.
    if (subfolder != options.subfolder || customName != options.customName)
        qWarning() << "Save names made safe:" << options.subfolder << "->" << subfolder << ","
                   << options.customName << "->" << customName;
    options.subfolder = subfolder;
    options.customName = customName;
    return options;
}

QString LmvSaveFilesTask::getDestinationPath(SharedLmvImage image, int index) const {
    const QString source = QDir::toNativeSeparators(image->filePath());
    const QString folder = getDestinationPath(m_options, source);
    // An empty folder must end the work here, since folder + name would otherwise become a bare
    // relative file name.
    if (folder.isEmpty()) return QString();
    const QString presetName = PresetFileNameSanitizer::sanitizeFileName(
        image->preset() ? image->preset()->name(QString()) : QString());
    // Positions count from 0 but file numbers from 1, so the image at index 0 gets sequence 1.
    const QString name = getNewFileName(m_options, source, index + 1, presetName);
    return getFilePathAfterResolvingConflicts(m_options, folder + name);
}

QSharedPointer<LMVRAWParams> LmvSaveFilesTask::getRawParams(SharedLmvImage image) const {
    // An image without a RAW record yields a null pointer, which callers have to expect.
    const QSharedPointer<LMVRAWParams> own = image->rawParams();
    if (!own) return own;
    // The record is shared with the image, so the depth is set on a copy and the image keeps its
    // own value.
    auto copy = QSharedPointer<LMVRAWParams>::create(*own);
    if (m_options.saveType == 1 || m_options.saveType == 2 || m_options.saveType == 3)
        copy->iBitDepth = 1;
    return copy;
}

LMVSaveSettings LmvSaveFilesTask::getLmvSaveSettings() const {
    // The returned copy is made before the lock is released, so the caller holds a record of its
    // own.
    QMutexLocker lock(&mutex());
    return m_options.lmvSaveSettings;
}

QString LmvSaveFilesTask::getDestinationPath(SaveDialogOptions options, QString sourcePath) const {
    QString folder = options.saveLocation == 0 ? QFileInfo(sourcePath).absolutePath()
                                               : options.customSaveLocation;
    folder += QLatin1Char('/');
    // mkpath also creates missing parent folders and succeeds when the folder is already there.
    if (!QDir(folder).mkpath(QStringLiteral("."))) return QString();
    if (options.bSubFolder) {
        QDir(folder).mkdir(options.subfolder);
        folder += options.subfolder + QLatin1Char('/');
    }
    return folder;
}

QString LmvSaveFilesTask::getNewFileName(SaveDialogOptions options, QString sourcePath,
                                         int sequence, QString presetName) const {
    // Only the last suffix is split off: "a.b.nef" gives the base name "a.b" and the suffix "nef".
    const QFileInfo source(sourcePath);
    return SaveFileDialog::makeFileName(
        options.fileNameOption, source.completeBaseName(), options.customName, sequence, presetName,
        SaveFileDialog::getSuffixFor(source.suffix(), options.saveType));
}

bool LmvSaveFilesTask::isTaken(const QString& path) const {
    // exists() follows links and is false for a link whose target is gone, so links are tested
    // separately.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink() || isTakenBySave(path);
}

QString LmvSaveFilesTask::getFilePathAfterResolvingConflicts(SaveDialogOptions options,
                                                             QString path) const {
    // An output of this save or a source of it is never written over, whatever the mode.
    if (isTakenBySave(path)) return addCounterToFileName(path);
    // Past the check above, a taken path can only be something found on disk, and the overwrite
    // mode decides about that.
    if (!isTaken(path)) return path;
    switch (options.overwriteMode) {
        case 1:
            return addCounterToFileName(path);
        case 2: {
            QString candidate = path;
            // The call may replace candidate with the name typed in the dialog, so the answer is
            // built from candidate and not from path.
            const int result = askAboutCollision(candidate);
            const QString answer = handleCollisionDialogResult(result, candidate);
            // The answer is tested once more so that a path claimed by this save still gets a
            // counter. An empty answer is passed on unchanged and skips the image.
            return !answer.isEmpty() && isTakenBySave(answer) ? addCounterToFileName(answer)
                                                              : answer;
        }
        // Mode 0 and unknown modes keep the path, so the existing file is the one written to.
        default:
            return path;
    }
}

int LmvSaveFilesTask::askAboutCollision(QString& path) const {
    SaveFileCollisionDialog dialog(path, nullptr,
                                   [this](const QString& p) { return isTakenBySave(p); });
    // The dialog emits this signal before it closes, so path already holds the new name when
    // exec() returns.
    QObject::connect(&dialog, &SaveFileCollisionDialog::requestChangeName,
                     [&path](const QString& newPath) { path = newPath; });
    return dialog.exec();
}

QString LmvSaveFilesTask::handleCollisionDialogResult(int result, QString path) const {
    if (result == SaveFileCollisionDialog::Cancel) return QString();
    if (result == SaveFileCollisionDialog::KeepBoth) return addCounterToFileName(path);
    // Overwrite and ChangeName both end here; for ChangeName the path passed in is already the new
    // one.
    return path;
}

QString LmvSaveFilesTask::addCounterToFileName(QString path) const {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString stem = info.completeBaseName();
    const QString suffix = QStringLiteral(".%1").arg(info.suffix());
    // Each candidate is tested against the disk and this save: with "a-1.jpg" present, "a.jpg"
    // becomes "a-2.jpg". A counter already in the name is kept, so "a-1.jpg" itself becomes
    // "a-1-1.jpg".
    for (int n = 1;; ++n) {
        const QString candidate =
            folder + QLatin1Char('/') + stem + QLatin1Char('-') + QString::number(n) + suffix;
        if (!isTaken(candidate)) return QFileInfo(candidate).absoluteFilePath();
    }
}
