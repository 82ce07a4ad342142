/*
 * Keeps the crop presets of a CropPresetManager and the files of one folder in step. loadPresets
 * reads the built-in files and the folder and sends the list out by presetsLoaded; the manager's
 * added, changed and removed signals come back to savePresets and deleteCropPreset. Two guards
 * break the circle: m_loading stops a load from being written back, and holdNotices silences the
 * file watcher while the program writes. The loader, saver and deleter do the file work, and a
 * preset's filePath ties it to its file between them.
 */
#include "CropPresetFileSystemSynchronizer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <algorithm>

#include "CropPresetManager.h"
#include "Environment.h"
#include "PresetFileNameSanitizer.h"

namespace {

// Counts UTF-8 bytes of the base name alone; a number such as " 2" and the extension come on top,
// and common file systems stop at 255 bytes.
const int kMaxFileNameBytes = 200;

// The cleaned form matters because paths are compared as text further on.
QString folderOrDefault(const QString& folder) {
    return QDir::cleanPath(folder.isEmpty() ? cropPresetFolder() : folder);
}

// The longest prefix of text, whole characters only, that takes at most maxBytes in UTF-8.
QString utf8Prefix(const QString& text, int maxBytes) {
    int bytes = 0;
    int end = 0;
    while (end < text.size()) {
        int units = 1;
        uint code = text.at(end).unicode();
        // A surrogate pair is measured and taken as one character, so the cut cannot split it.
        // With 4 bytes allowed, an "a" (1), an "é" (2) and an emoji (4) give "aé": the emoji would
        // bring the total to 7.
        if (text.at(end).isHighSurrogate() && end + 1 < text.size() &&
            text.at(end + 1).isLowSurrogate()) {
            units = 2;
            code = QChar::surrogateToUcs4(text.at(end), text.at(end + 1));
        }
        const int size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (bytes + size > maxBytes) break;
        bytes += size;
        end += units;
    }
    return text.left(end);
}

// Returns clean absolute paths, the form in which they are compared with the watcher's lists and
// kept in filePath. A missing folder gives an empty list.
QStringList cropFilesIn(const QString& folder) {
    QStringList files;
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral("*") + Environment::cropPresetExtension()},
                                   QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entries)
        if (!info.isHidden()) files.append(QDir::cleanPath(info.absoluteFilePath()));
    return files;
}

}  // namespace

QString cropPresetFolder() {
    return QDir::cleanPath(Environment::presetsLocation() + QStringLiteral("/crop"));
}

QString cropPresetFileBaseName(const QString& presetName) {
    QString name = PresetFileNameSanitizer::sanitizeFileName(presetName);
    // A name that begins with a dot is a hidden file on Unix, and cropFilesIn passes over hidden
    // files, so leading dots are dropped.
    int dots = 0;
    while (dots < name.size() && name.at(dots) == QLatin1Char('.')) ++dots;
    // Trimming comes after the cut because the cut may leave a space at the end.
    name = utf8Prefix(name.mid(dots), kMaxFileNameBytes).trimmed();
    return name.isEmpty() ? QStringLiteral("preset") : name;
}

// Compares text only, so the file need not exist, and accepts files directly in the folder, not in
// subfolders. Cleaning comes first: "/p/crop/../a.crop" becomes "/p/a.crop", whose folder is not
// "/p/crop". An empty path gives false.
bool isFileInFolder(const QString& path, const QString& folder) {
    const QFileInfo info(QDir::cleanPath(path));
    return info.fileName() != QLatin1String("..") && info.fileName() != QLatin1String(".") &&
           !info.fileName().isEmpty() &&
           QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(QDir(folder).absolutePath());
}

CropPresetDirectoryLoader::CropPresetDirectoryLoader(QString folder)
    : m_folder(folderOrDefault(folder)) {}

void CropPresetDirectoryLoader::load() {
    m_presets.clear();
    m_skipped.clear();
    for (const QString& path : cropFilesIn(m_folder)) {
        QString error;
        SharedCropPreset preset = CropPreset::fromFileChecked(path, &error);
        if (!preset) {
            qWarning().noquote() << "skipping crop preset file" << path << ":" << error;
            m_skipped.append(path);
            continue;
        }
        // Remembering the file lets a later save reuse it and a later delete find it.
        preset->filePath = path;
        qDebug().noquote() << "loading crop preset" << path << preset->name();
        m_presets.append(preset);
    }
}

CropPresetDirectorySaver::CropPresetDirectorySaver(QList<QSharedPointer<CropPreset>> presets)
    : m_presets(presets) {}

// Works in three steps: give each preset a file name, write the files, then remove files left
// behind by renamed presets. One failure does not stop the others; it is added to the errors and
// makes the result false.
bool CropPresetDirectorySaver::save(QString folderArgument) {
    m_errors.clear();
    const QString folder = folderOrDefault(folderArgument);
    const QString extension = Environment::cropPresetExtension();
    QList<SharedCropPreset> presets;
    // Drops null and built-in presets, and a preset listed twice is written once.
    for (const SharedCropPreset& p : m_presets)
        if (p && !p->builtIn && !presets.contains(p)) presets.append(p);

    // A preset whose remembered file already fits its name keeps it; the others take the next
    // free name.
    QSet<QString> taken;
    QHash<CropPreset*, QString> baseOf;
    for (const SharedCropPreset& p : presets) {
        const QString base = cropPresetFileBaseName(p->name());
        if (p->filePath.isEmpty() || !isFileInFolder(p->filePath, folder)) continue;
        // Cuts only the last extension: "4x3x1.9.crop" gives "4x3x1.9", where baseName() would
        // stop at the first dot.
        const QString remembered = QFileInfo(p->filePath).completeBaseName();
        // Fits the base alone or with a number: for "Square" both "Square" and "Square 2" match,
        // "Square low" does not. The name is escaped because it may hold characters with a meaning
        // in a pattern, such as brackets.
        const QRegularExpression numbered(QStringLiteral("^") + QRegularExpression::escape(base) +
                                          QStringLiteral("( [0-9]+)?$"));
        // When two presets remember the same file, the first keeps it and the second gets a name
        // in the next loop.
        if (numbered.match(remembered).hasMatch() && !taken.contains(remembered)) {
            taken.insert(remembered);
            baseOf.insert(p.data(), remembered);
        }
    }
    for (const SharedCropPreset& p : presets) {
        if (baseOf.contains(p.data())) continue;
        const QString base = cropPresetFileBaseName(p->name());
        QString candidate = base;
        // Counting starts at 2, so three new presets named "Square" become "Square", "Square 2"
        // and "Square 3".
        for (int n = 2; taken.contains(candidate); ++n)
            candidate = QStringLiteral("%1 %2").arg(base).arg(n);
        taken.insert(candidate);
        baseOf.insert(p.data(), candidate);
    }

    // Paths that must survive the clean-up at the end, even if another preset has moved away from
    // them.
    QSet<QString> written;
    QStringList obsolete;
    for (const SharedCropPreset& p : presets) {
        const QString path =
            QDir::cleanPath(folder + QLatin1Char('/') + baseOf.value(p.data()) + extension);
        if (!isFileInFolder(path, folder)) {
            m_errors.append(
                QObject::tr("%1: the file name leaves the crop preset folder").arg(p->name()));
            continue;
        }
        QString error;
        qDebug().noquote() << "  + saving group" << p->name();
        if (!p->save(path, &error)) {
            m_errors.append(QStringLiteral("%1: %2").arg(p->name(), error));
            // A preset that could not be written still lives in its earlier file, so that file is
            // kept, and filePath stays as it was.
            written.insert(QDir::cleanPath(p->filePath));
            continue;
        }
        written.insert(path);
        if (!p->filePath.isEmpty() && QDir::cleanPath(p->filePath) != path)
            obsolete.append(QDir::cleanPath(p->filePath));
        p->filePath = path;
    }
    // Removal waits until the writing is done. If the presets in Red and Blue swap names, each old
    // path is also a new one, so it is in written and nothing is removed. Old files outside the
    // folder are left alone.
    for (const QString& old : obsolete)
        if (!written.contains(old) && isFileInFolder(old, folder)) QFile::remove(old);
    return m_errors.isEmpty();
}

CropPresetDeleter::CropPresetDeleter(QSharedPointer<CropPreset> preset) : m_preset(preset) {}

bool CropPresetDeleter::deletePreset(QString folder) {
    if (!m_preset || m_preset->filePath.isEmpty()) return false;
    if (!isFileInFolder(m_preset->filePath, folderOrDefault(folder))) return false;
    // A file that is already gone counts as deleted; only one that still exists after the attempt
    // is a failure.
    if (!QFile::remove(m_preset->filePath) && QFile::exists(m_preset->filePath)) return false;
    m_preset->filePath.clear();
    return true;
}

CropPresetFileSystemSynchronizer::CropPresetFileSystemSynchronizer(QObject* parent)
    : QObject(parent),
      m_watchedDirectory(cropPresetFolder()),
      m_watcher(new QFileSystemWatcher(this)),
      m_quietTimer(new QTimer(this)) {
    // Blocked signals are dropped, not queued. The watcher stays silent from here until the delay
    // in watch() has passed.
    m_watcher->blockSignals(true);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this,
            &CropPresetFileSystemSynchronizer::loadPresets);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &CropPresetFileSystemSynchronizer::loadPresets);
    m_quietTimer->setSingleShot(true);
    m_quietTimer->setInterval(1000);
    connect(m_quietTimer, &QTimer::timeout, this, [this] {
        // stop() may have been called while the timer ran; then the watcher has to stay silent.
        if (m_watching) m_watcher->blockSignals(false);
    });
    // The folder must exist before the watcher can take it.
    QDir().mkpath(m_watchedDirectory);
    addWatchedPresetFiles();
}

QStringList CropPresetFileSystemSynchronizer::defaultBuiltInPresetFiles() {
    return {QStringLiteral(":/presets/crop/4x5-full.crop"),
            QStringLiteral(":/presets/crop/4x5-headshot.crop"),
            QStringLiteral(":/presets/crop/4x5-portrait.crop"),
            QStringLiteral(":/presets/crop/Square-low.crop"),
            QStringLiteral(":/presets/crop/4x3x1.9.crop"),
            QStringLiteral(":/presets/crop/3x2x2.1.crop")};
}

// The start delay is read when watch() is called, so a change after that has no effect on it.
void CropPresetFileSystemSynchronizer::setDelays(int startMs, int quietMs) {
    m_startDelayMs = startMs;
    m_quietTimer->setInterval(quietMs);
}

// Does not load anything; the new folder's presets arrive with the next loadPresets().
void CropPresetFileSystemSynchronizer::setWatchedDirectory(QString folder) {
    m_watchedDirectory = QDir::cleanPath(folder);
    QDir().mkpath(m_watchedDirectory);
    addWatchedPresetFiles();
}

// Runs again on each load, because the watcher stops following a file once it is removed or
// replaced, and new files have to be added.
void CropPresetFileSystemSynchronizer::addWatchedPresetFiles() {
    if (!QFileInfo(m_watchedDirectory).isDir()) return;
    QStringList paths = cropFilesIn(m_watchedDirectory);
    paths.prepend(m_watchedDirectory);
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    QStringList fresh;
    for (const QString& p : paths)
        if (!watched.contains(p)) fresh.append(p);
    // addPaths prints a warning when given an empty list.
    if (!fresh.isEmpty()) m_watcher->addPaths(fresh);
}

void CropPresetFileSystemSynchronizer::setSynchronizedPresetManager(CropPresetManager* manager) {
    m_manager = manager;
    if (!manager) return;
    // Signals the manager sends directly from setPresets reach the slots below while m_loading is
    // set, so a load does not cause a save.
    connect(this, &CropPresetFileSystemSynchronizer::presetsLoaded, manager,
            &CropPresetManager::setPresets);
    connect(manager, &CropPresetManager::presetRemoved, this,
            &CropPresetFileSystemSynchronizer::deleteCropPreset);
    connect(manager, &CropPresetManager::presetAdded, this,
            &CropPresetFileSystemSynchronizer::savePresets);
    connect(manager, &CropPresetManager::presetChanged, this,
            &CropPresetFileSystemSynchronizer::savePresets);
}

void CropPresetFileSystemSynchronizer::watch() {
    if (m_watching) return;
    // The first load happens at once; only the reaction to changes in the folder waits for the
    // delay.
    loadPresets();
    QTimer::singleShot(m_startDelayMs, this, [this] {
        m_watching = true;
        m_watcher->blockSignals(false);
    });
}

void CropPresetFileSystemSynchronizer::stop() {
    if (!m_watching) return;
    m_watching = false;
    m_watcher->blockSignals(true);
}

void CropPresetFileSystemSynchronizer::loadPresets() {
    QList<SharedCropPreset> presets;
    for (const QString& path : m_builtInPresetFiles) {
        QString error;
        SharedCropPreset preset = CropPreset::fromFileChecked(path, &error);
        if (!preset) {
            qWarning().noquote() << "skipping built-in crop preset" << path << ":" << error;
            continue;
        }
        // The mark keeps the saver from writing these presets to the folder; with no filePath set,
        // the deleter refuses them too.
        preset->builtIn = true;
        presets.append(preset);
    }
    CropPresetDirectoryLoader loader(m_watchedDirectory);
    loader.load();
    QList<SharedCropPreset> fromFolder = loader.presets();
    // Built-in presets keep their list order in front; the folder's follow by shown name. Upper
    // case sorts before lower case, so "Zoom" precedes "app", and equal names keep the order of
    // their files.
    std::stable_sort(
        fromFolder.begin(), fromFolder.end(),
        [](const SharedCropPreset& a, const SharedCropPreset& b) { return a->name() < b->name(); });
    presets += fromFolder;
    addWatchedPresetFiles();
    m_loading = true;
    emit presetsLoaded(presets);
    m_loading = false;
}

// Without this the program's own writes would come back as folder changes and reload the presets.
// Each call restarts the timer: with 1000 ms, saves at 0 and 600 ms open the watcher again at 1600
// ms.
void CropPresetFileSystemSynchronizer::holdNotices() {
    m_watcher->blockSignals(true);
    if (m_watching) m_quietTimer->start();
}

void CropPresetFileSystemSynchronizer::savePresets() {
    if (m_readOnly || m_loading || !m_manager) return;
    holdNotices();
    // The whole list is saved, not just the preset that changed, because the saver needs all names
    // to number equal ones.
    CropPresetDirectorySaver saver(m_manager->presets());
    if (!saver.save(m_watchedDirectory)) {
        for (const QString& e : saver.errors())
            qWarning().noquote() << "cannot save crop preset" << e;
        emit writeFailed(saver.errors().join(QLatin1Char('\n')));
    }
}

void CropPresetFileSystemSynchronizer::deleteCropPreset(QSharedPointer<CropPreset> preset) {
    if (m_readOnly || m_loading || !preset) return;
    holdNotices();
    // Copied first, because deletePreset clears filePath when it succeeds.
    const QString path = preset->filePath;
    // A preset without a file, or whose file is already gone, passes in silence; a failure is
    // reported only while the file still exists.
    if (!CropPresetDeleter(preset).deletePreset(m_watchedDirectory) && !path.isEmpty() &&
        QFile::exists(path)) {
        qWarning().noquote() << "cannot remove crop preset file" << path;
        emit writeFailed(tr("Cannot remove %1").arg(path));
    }
}
