/*
 * Turns preset names into file paths, and preset files into panel values and back. Reading runs
 * from a path through getPreset, which lays the file over the panel's current values, to
 * applyToPanel, which hands the result to the panel and announces the change. Writing goes the
 * other way, from the panel into a file that replaces the old one only when complete. The watcher,
 * set up in the constructor, turns events in the user folder into the added, removed and updated
 * signals.
 */
#include "ToolPresetManager.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "Environment.h"
#include "FileUtils.h"
#include "LMVParamsFill.h"
#include "PresetFileNameSanitizer.h"
#include "QFileChecks.h"
#include "QLMVParams.h"
#include "XmlChecks.h"

namespace {

// Everything before the last dot of the file name.
QString baseName(const QString& path) {
    return QFileInfo(path).completeBaseName();
}

// A name as a literal part of a wildcard pattern.
QString escapeWildcards(const QString& name) {
    QString out;
    for (const QChar c : name) {
        // Inside brackets a wildcard character stands for itself, so "a*b" becomes "a[*]b".
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            out += QLatin1Char('[') + c + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

}  // namespace

// Q_INIT_RESOURCE must not be used inside a namespace, which is why this function stands outside
// the one above.
static void initToolPresetResources() {
    Q_INIT_RESOURCE(toolpresets);
}

ToolPresetManager::ToolPresetManager(ToolWidgetType type, const QString& directory,
                                     const QString& extension, LMVParamsFill& panel,
                                     QObject* parent)
    : QObject(parent),
      m_type(type),
      m_directory(directory),
      m_extension(extension),
      m_panel(panel),
      m_watcher(new QFileSystemWatcher(this)) {
    initToolPresetResources();
    initWatcher();
}

// ---- where presets lie

QString ToolPresetManager::builtInPresetDirectoryPath() const {
    return QStringLiteral(":presets/") + m_directory;
}

// The two parts are joined as they are, so the separator between them has to come from one of the
// parts.
QString ToolPresetManager::userDefinedPresetDirectoryPath() const {
    return Environment::presetsLocation() + m_directory;
}

bool ToolPresetManager::isValidPresetName(const QString& name) {
    return !name.isEmpty() && name == PresetFileNameSanitizer::sanitizeFileName(name) &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QString ToolPresetManager::userDefinedPresetPath(const QString& name) const {
    if (!isValidPresetName(name)) return QString();
    const QString folder = QDir::cleanPath(userDefinedPresetDirectoryPath());
    const QString path =
        QDir::cleanPath(folder + QLatin1Char('/') + name + QLatin1Char('.') + m_extension);
    // The file must lie directly in the user folder. A name that led elsewhere once the path is
    // cleaned would have another parent folder, and yields an empty path.
    if (QFileInfo(path).absolutePath() != QFileInfo(folder).absoluteFilePath()) return QString();
    return path;
}

QList<QStringList> ToolPresetManager::getBuiltInPresetFileNames() const {
    QList<QStringList> groups;
    const QDir folder(builtInPresetDirectoryPath());
    for (const QString& sub :
         folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        const QStringList names = getPresetFileNames(folder.filePath(sub));
        // Empty groups are left out, so callers get no empty list.
        if (!names.isEmpty()) groups << names;
    }
    const QStringList own = getPresetFileNames(folder.path());
    if (!own.isEmpty()) groups << own;
    return groups;
}

QStringList ToolPresetManager::getPresetFileNames(const QString& folder) {
    QStringList names;
    for (const QString& file : QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        // The part up to the first underscore is cut off, and later underscores stay:
        // "01_Soft_Light.xml" has the base "01_Soft_Light", its underscore at 2, and gives
        // "Soft_Light".
        const QString base = baseName(file);
        const int underscore = base.indexOf(QLatin1Char('_'));
        names << (underscore < 0 ? base : base.mid(underscore + 1));
    }
    return names;
}

// User names keep any underscore prefix, because userDefinedPresetPath builds the path back from
// the whole name. The order is that of the directory iterator, not sorted.
QStringList ToolPresetManager::getUserDefinedPresetFileNames() const {
    QStringList names;
    QDirIterator it(userDefinedPresetDirectoryPath(), QDir::Files);
    while (it.hasNext()) names << baseName(it.next());
    return names;
}

QString ToolPresetManager::getPresetPath(const QString& name, ToolPresetType type) const {
    // A user path is only composed from the name; the file need not exist. A built-in path is
    // searched for, so it is empty when nothing matches.
    if (type != ToolPresetType::BuiltIn) return userDefinedPresetPath(name);
    // The leading "*" covers the prefix that getPresetFileNames cut off, so "Soft" finds
    // "01_Soft.xml", and the search goes down into the group folders.
    const QString pattern =
        QStringLiteral("*") + escapeWildcards(name) + QLatin1Char('.') + m_extension;
    QDirIterator it(builtInPresetDirectoryPath(), {pattern}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

QString ToolPresetManager::getPresetPath(const QString& name) const {
    const QString builtIn = getPresetPath(name, ToolPresetType::BuiltIn);
    return builtIn.isEmpty() ? getPresetPath(name, ToolPresetType::UserDefined) : builtIn;
}

// ---- reading

QSharedPointer<ToolPreset> ToolPresetManager::getPreset(const QString& path, bool* complete) const {
    // Cleared first, so that each early return reports an incomplete read.
    if (complete) *complete = false;
    QFile file(path);
    if (path.isEmpty() || !openRegularFile(file, QIODevice::Text))
        return QSharedPointer<ToolPreset>();
    QSharedPointer<ToolPreset> preset = ToolPreset::create(m_type);
    if (!preset) return preset;
    // This has to come before the read: the file is laid over these values.
    m_panel.fillParams(preset->paramsStack());
    QXmlStreamReader reader(&file);
    refuseDocumentType(reader);
    preset->read(reader);
    // A document is whole when its root was closed without an error. One refused by its content
    // (a document type declaration, a value out of range) is not used at all; one cut short is
    // used as far as it was read.
    while (!reader.atEnd() && !reader.hasError()) reader.readNext();
    // CustomError is the code that raiseError sets, which tells a refusal by the program's own
    // checks from an error found by the XML parser.
    if (reader.error() == QXmlStreamReader::CustomError) {
        qWarning().noquote() << "Tool preset" << path << "not read:" << reader.errorString();
        return QSharedPointer<ToolPreset>();
    }
    // A file cut short still returns a preset but leaves `complete` false. readPreset applies such
    // a preset, importPreset does not.
    if (reader.hasError())
        qWarning().noquote() << "Tool preset" << path
                             << "is not well-formed:" << reader.errorString();
    else if (complete)
        *complete = true;
    if (preset->name().isEmpty()) preset->setName(baseName(path), QStringLiteral("user"));
    return preset;
}

// Opens and parses the whole file for the name, and returns an empty string when no preset could
// be read, so callers that show the result need a fallback.
QString ToolPresetManager::getPresetName(const QString& name) const {
    const QSharedPointer<ToolPreset> preset = getPreset(getPresetPath(name));
    return preset ? preset->name() : QString();
}

bool ToolPresetManager::paramsEqual(const QString& name, const QLMVParams* stack) const {
    const QSharedPointer<ToolPreset> preset = getPreset(getPresetPath(name));
    return preset && stack && preset->paramsEqual(stack);
}

bool ToolPresetManager::applyToPanel(const QSharedPointer<ToolPreset>& preset) {
    if (!preset) return false;
    m_panel.readParams(preset->paramsStack());
    // The panel is known here as LMVParamsFill only, so the cast looks for its QObject side and
    // "changed" is invoked by name. The direct call finishes before this method returns, while
    // ToolPresetWidget::activatePreset still has m_applying set.
    if (auto* object = dynamic_cast<QObject*>(&m_panel))
        QMetaObject::invokeMethod(object, "changed", Qt::DirectConnection, Q_ARG(bool, false));
    return true;
}

bool ToolPresetManager::readPreset(const QString& path) {
    return applyToPanel(getPreset(path));
}

bool ToolPresetManager::activatePreset(const QString& name, ToolPresetType type) {
    return readPreset(getPresetPath(name, type));
}

bool ToolPresetManager::importPreset(const QString& path) {
    bool complete = false;
    const QSharedPointer<ToolPreset> preset = getPreset(path, &complete);
    return complete && applyToPanel(preset);
}

// ---- writing

bool ToolPresetManager::writePreset(const QString& path) {
    // QSaveFile writes to a temporary file and puts it in place of the target in commit(), so a
    // return before that leaves an existing file untouched.
    QSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QSharedPointer<ToolPreset> preset = ToolPreset::create(m_type);
    if (!preset) return false;
    m_panel.fillParams(preset->paramsStack());
    // The stored name is taken from the target file, so an exported preset carries the name it was
    // exported under.
    preset->setName(baseName(path), QStringLiteral("user"));
    QXmlStreamWriter writer(&file);
    preset->write(writer);
    // The writer's error is tested first, so a document that failed midway is not committed.
    if (writer.hasError() || !file.commit()) {
        qWarning().noquote() << "Tool preset" << path << "could not be written";
        return false;
    }
    return true;
}

bool ToolPresetManager::savePreset(const QString& name) {
    // A name that is still unusable after cleaning gives an empty path, which writePreset turns
    // down at the latest.
    const QString path = userDefinedPresetPath(PresetFileNameSanitizer::sanitizeFileName(name));
    if (!FileUtils::mkdirForFile(path)) return false;
    return writePreset(path);
}

// Emits nothing itself: the watcher notices the missing file, and onFileChanged then reports the
// removal.
void ToolPresetManager::deletePreset(const QString& name) {
    const QString path = userDefinedPresetPath(name);
    if (!path.isEmpty()) QFile::remove(path);
}

// ---- watching the user folder

void ToolPresetManager::initWatcher() {
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &ToolPresetManager::onFileChanged);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &ToolPresetManager::onDirectoryChanged);
    const QString folder = userDefinedPresetDirectoryPath();
    // Made first, so that a folder that did not exist yet is watched as well.
    if (!FileUtils::mkdirForFile(QDir(folder).filePath(QStringLiteral("preset")))) return;
    // The folder's watch reports that files have come or gone, while a change inside a file is
    // reported by that file's own watch, so both kinds are needed.
    m_watcher->addPath(folder);
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) m_watcher->addPath(it.next());
}

void ToolPresetManager::onFileChanged(const QString& path) {
    // The watcher sends fileChanged for a changed file and for a deleted one alike; whether the
    // file still exists tells them apart.
    if (QFileInfo::exists(path)) {
        // A file replaced by renaming loses its watch.
        if (!m_watcher->files().contains(path)) m_watcher->addPath(path);
        emit presetUpdated(baseName(path));
    } else {
        emit presetRemoved(baseName(path));
    }
}

void ToolPresetManager::onDirectoryChanged(const QString& path) {
    const QStringList watched = m_watcher->files();
    QDirIterator it(path, QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        if (watched.contains(file)) continue;
        // Watched before it is announced, so that the next folder event takes it for a known file.
        m_watcher->addPath(file);
        emit presetAdded(baseName(file));
        return;
    }
}
