/*
 * Keeps a folder of preset files and the groups of a PresetManager in step, in both directions.
 * Loading reads the built-in files and the folder and hands the groups over through presetsLoaded;
 * the manager's change signals come back as saves and deletions. m_known holds the size and time
 * of the files as last read or written, and watcher events are compared with it to tell outside
 * changes from own ones. Around own writes the watcher's signals are blocked, then opened again by
 * a timer.
 */
#include "PresetFileSystemSynchronizer.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QSettings>
#include <QTimer>
#include <QtDebug>
#include <algorithm>

#include "Environment.h"
#include "PresetDirectorySaver.h"
#include "PresetFile.h"
#include "PresetFileNameSanitizer.h"
#include "PresetGroup.h"
#include "PresetManager.h"

namespace {

// Gives one spelling per path, since paths serve as keys in m_known and m_ungrouped and are
// compared as strings. Symbolic links are not resolved here.
QString cleanPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Regular, visible files directly in the folder, full paths in listing order.
QStringList regularFiles(const QString& directory) {
    QStringList result;
    if (directory.isEmpty()) return result;
    const QDir folder(directory);
    for (const QFileInfo& info :
         folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort))
        result.append(cleanPath(info.filePath()));
    return result;
}

// Identifies a group across a reload, where new PresetGroup objects replace the old ones and
// pointers no longer match. The flag keeps a built-in group apart from a folder group of the same
// name.
struct GroupKey {
    QString name;
    bool builtIn;
    bool operator==(const GroupKey& o) const { return builtIn == o.builtIn && name == o.name; }
};

}  // namespace

QStringList PresetFileSystemSynchronizer::defaultBuiltInPresetFiles() {
    return {QStringLiteral(":/presets/sd.preset"),
            QStringLiteral(":/presets/sd-pro.preset"),
            QStringLiteral(":/presets/School_and_Sports.preset"),
            QStringLiteral(":/presets/attractions.preset"),
            QStringLiteral(":/presets/landscapes.preset"),
            QStringLiteral(":/presets/objects.preset"),
            QStringLiteral(":/presets/people.preset"),
            QStringLiteral(":/presets/other.preset"),
            QStringLiteral(":/presets/retouching.preset")};
}

PresetFileSystemSynchronizer::PresetFileSystemSynchronizer(QObject* parent)
    : QObject(parent), m_watchedDirectory(Environment::presetsLocation()) {
    // Registers the compiled-in resources, so that the ":/presets/" paths can be opened.
    Q_INIT_RESOURCE(presets);
    m_watcher = new QFileSystemWatcher(this);
    // Signals stay blocked until reopenWatcher runs, although paths are added to the watcher right
    // away.
    m_watcher->blockSignals(true);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this,
            &PresetFileSystemSynchronizer::onFileChanged);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &PresetFileSystemSynchronizer::onDirectoryChanged);
    m_startupTimer = new QTimer(this);
    m_startupTimer->setSingleShot(true);
    connect(m_startupTimer, &QTimer::timeout, this, [this] {
        m_watching = true;
        reopenWatcher();
    });
    m_reopenTimer = new QTimer(this);
    m_reopenTimer->setSingleShot(true);
    connect(m_reopenTimer, &QTimer::timeout, this, &PresetFileSystemSynchronizer::reopenWatcher);
    addWatchedPresetFiles();
}

// Drops what was known of the old folder, including its ungrouped presets, which are keyed by the
// old paths. Nothing is loaded here: the manager keeps its groups until the next loadPresets.
void PresetFileSystemSynchronizer::setWatchedDirectory(const QString& directory) {
    // Qt warns when removePaths gets an empty list, hence the checks.
    if (!m_watcher->files().isEmpty()) m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty()) m_watcher->removePaths(m_watcher->directories());
    m_known.clear();
    m_ungrouped.clear();
    m_watchedDirectory = directory;
    addWatchedPresetFiles();
}

// The folder itself is watched for files that appear or vanish, and each file for changes to its
// content. A missing folder is skipped; reopenWatcher tries it again.
void PresetFileSystemSynchronizer::addWatchedPresetFiles() {
    if (m_watchedDirectory.isEmpty() || !QFileInfo(m_watchedDirectory).isDir()) return;
    m_watcher->addPath(m_watchedDirectory);
    for (const QString& path : regularFiles(m_watchedDirectory)) remember(path);
}

void PresetFileSystemSynchronizer::setSynchronizedPresetManager(PresetManager* manager) {
    if (m_manager) disconnect(m_manager, nullptr, this, nullptr);
    m_manager = manager;
    if (!manager) return;
    connect(this, &PresetFileSystemSynchronizer::presetsLoaded, manager,
            &PresetManager::setPresetGroups);
    connect(manager, &PresetManager::presetsAdded, this,
            [this](PresetGroup* group, const QList<QSharedPointer<Preset>>&) {
                savePresetGroup(group);
            });
    connect(manager, &PresetManager::presetRemoved, this,
            &PresetFileSystemSynchronizer::saveParentPresetGroup);
    connect(manager, &PresetManager::presetAdded, this,
            &PresetFileSystemSynchronizer::saveParentPresetGroup);
    connect(manager, &PresetManager::presetChanged, this,
            &PresetFileSystemSynchronizer::saveParentPresetGroup);
    connect(manager, &PresetManager::presetGroupsChanged, this,
            &PresetFileSystemSynchronizer::savePresetGroups);
    connect(manager, &PresetManager::presetGroupAdded, this,
            [this](PresetGroup* group, int) { savePresetGroup(group); });
    connect(manager, &PresetManager::presetGroupChanged, this,
            &PresetFileSystemSynchronizer::savePresetGroup);
    // Connected to the signal sent before the removal, while the group and its file name can still
    // be read.
    connect(manager, &PresetManager::presetGroupAboutToBeRemoved, this,
            &PresetFileSystemSynchronizer::deleteGroup);
}

// Loads at once but starts watching only after the startup delay. Calls during the delay or while
// watching do nothing, so the presets are not loaded twice.
void PresetFileSystemSynchronizer::watch() {
    if (m_watching || m_startupTimer->isActive()) return;
    loadPresets();
    m_startupTimer->start(m_startupDelay);
}

void PresetFileSystemSynchronizer::stop() {
    if (!m_watching) return;
    m_watching = false;
    // A reopen still pending would unblock the watcher again after the stop.
    m_reopenTimer->stop();
    m_watcher->blockSignals(true);
}

QStringList PresetFileSystemSynchronizer::getBuiltInPresetFiles() const {
    QStringList paths = m_builtInPresetFiles;
    if (!m_builtInPresetDirectory.isEmpty()) paths += regularFiles(m_builtInPresetDirectory);
    return paths;
}

// The read-only mark is what makes savePresetGroups pass over these groups later.
void PresetFileSystemSynchronizer::appendBuiltInPresetGroups(const QList<PresetGroup*>& groups,
                                                             QList<PresetGroup*>& result) {
    for (PresetGroup* group : groups) {
        group->setReadOnly(true);
        group->setErasable(false);
        for (const QSharedPointer<Preset>& preset : group->presets()) preset->readonly = true;
        result.append(group);
    }
}

void PresetFileSystemSynchronizer::appendDirectoryPresetGroups(const QList<PresetGroup*>& groups,
                                                               QList<PresetGroup*>& result) {
    for (PresetGroup* group : groups) {
        group->setErasable(true);
        result.append(group);
    }
}

// Rebuilds the whole list: built-in groups first in file order, then the folder's groups sorted by
// name. The order of the later steps matters: the expanded state is gathered before presetsLoaded
// replaces the manager's groups, and is applied to the new ones afterwards.
void PresetFileSystemSynchronizer::loadPresets() {
    const QString extension = Environment::presetExtension();
    QList<PresetGroup*> list;
    for (const QString& path : getBuiltInPresetFiles()) {
        if (!path.endsWith(extension, Qt::CaseSensitive)) continue;
        // Presets outside any group in a built-in file are dropped with the file object.
        const PresetFile file = PresetFile::fromFile(path, true, true, true);
        appendBuiltInPresetGroups(file.groups(), list);
    }

    QList<PresetGroup*> folderGroups;
    m_ungrouped.clear();
    PresetDirectoryLoader loader(m_watchedDirectory);
    loader.load();
    QStringList problems;
    for (const PresetFile& file : loader.files()) {
        if (file.hasError()) problems << file.errorString();
        appendDirectoryPresetGroups(file.groups(), folderGroups);
        // Kept by path so that writeFile can put them back; otherwise saving a group of this file
        // would lose them.
        if (!file.ungroupedPresets().isEmpty())
            m_ungrouped.insert(cleanPath(file.loadedPath()), file.ungroupedPresets());
    }
    std::sort(folderGroups.begin(), folderGroups.end(), [](PresetGroup* a, PresetGroup* b) {
        return a->name(QString()) < b->name(QString());
    });
    list += folderGroups;

    // What the user had open survives a reload.
    QList<GroupKey> expanded;
    if (m_manager)
        for (PresetGroup* group : m_manager->groups())
            if (group->isExpanded()) expanded.append({group->name(QString()), group->system});

    // Everything read now is what this object knows of the folder.
    m_known.clear();
    for (const QString& path : regularFiles(m_watchedDirectory)) remember(path);

    // The manager may answer the new list with change signals that lead back to savePresetGroups.
    // The flag makes that return at once, so loading does not rewrite the files just read.
    m_loading = true;
    emit presetsLoaded(list);
    m_loading = false;
    m_readProblems = problems;
    emit readProblemsChanged(problems);

    for (PresetGroup* group : list)
        if (expanded.contains({group->name(QString()), group->system})) group->expand();
    setupCurrentCategoryGroup(list);
}

// Picks the category group to start with, and only when the AI engine is there. The group named in
// the settings wins if a model exists for it; otherwise the first group in the list with a model
// is taken. With neither, the manager's choice is left alone.
void PresetFileSystemSynchronizer::setupCurrentCategoryGroup(QList<PresetGroup*>& groups) {
    if (!Environment::aiEngine() || !m_manager) return;
    PresetGroup* fallback = nullptr;
    for (PresetGroup* group : groups) {
        if (!group->uuid().isEmpty() && Environment::hasModelForSDuid(group->uuid().toInt())) {
            fallback = group;
            break;
        }
    }
    const QString last = QSettings().value(QStringLiteral("lastSdGroupName")).toString();
    if (!last.isEmpty()) {
        PresetGroup* named = m_manager->group(last);
        if (named && !named->uuid().isEmpty() &&
            Environment::hasModelForSDuid(named->uuid().toInt())) {
            m_manager->setCategoryPresetGroup(named);
            return;
        }
    }
    if (fallback) m_manager->setCategoryPresetGroup(fallback);
}

void PresetFileSystemSynchronizer::savePresetGroup(PresetGroup* group) {
    savePresetGroups({group});
}

// A null preset, or one that belongs to no group, is ignored.
void PresetFileSystemSynchronizer::saveParentPresetGroup(QSharedPointer<Preset> preset) {
    if (preset && preset->group) savePresetGroup(preset->group.data());
}

void PresetFileSystemSynchronizer::saveAllPresets() {
    if (m_manager) savePresetGroups(m_manager->groups());
}

// True only for files directly in the folder, not in a subfolder. Canonical paths resolve symbolic
// links, so two routes to the same folder match; they are empty for a folder that does not exist,
// which gives false. The file itself need not exist.
bool PresetFileSystemSynchronizer::insideWatchedDirectory(const QString& path) const {
    if (path.isEmpty() || m_watchedDirectory.isEmpty()) return false;
    const QString folder = QDir(m_watchedDirectory).canonicalPath();
    return !folder.isEmpty() && QFileInfo(path).absoluteDir().canonicalPath() == folder;
}

// Finds the manager's groups that share one file. `except` leaves out a group about to be removed,
// which the manager still lists.
QList<PresetGroup*> PresetFileSystemSynchronizer::groupsOfFile(const QString& path,
                                                               const PresetGroup* except) const {
    QList<PresetGroup*> result;
    if (!m_manager) return result;
    const QString wanted = cleanPath(path);
    for (PresetGroup* group : m_manager->groups())
        if (group != except && !group->fileName().isEmpty() &&
            cleanPath(group->fileName()) == wanted)
            result.append(group);
    return result;
}

QString PresetFileSystemSynchronizer::freeFileName(const PresetGroup* group) const {
    return freeFileName(group, m_watchedDirectory, m_manager);
}

// Finds a file name used neither on disk nor by another group of the registry, whose file may not
// be written yet. Names are compared in lower case, because on some file systems "People" and
// "people" are the same file. If the plain name and "people 2" are taken, the group "People" gets
// "People 3".
QString PresetFileSystemSynchronizer::freeFileName(const PresetGroup* group, const QString& folder,
                                                   const PresetManager* registry) {
    QSet<QString> taken;
    for (const QString& path : regularFiles(folder))
        taken.insert(QFileInfo(path).fileName().toLower());
    if (registry)
        for (PresetGroup* other : registry->groups())
            if (other != group && !other->fileName().isEmpty())
                taken.insert(QFileInfo(other->fileName()).fileName().toLower());
    const QString base = PresetFileNameSanitizer::sanitizeFileName(group->name(QString()));
    const QString extension = Environment::presetExtension();
    QString candidate = base + extension;
    for (int n = 2; taken.contains(candidate.toLower()); ++n)
        candidate = base + QStringLiteral(" %1").arg(n) + extension;
    return cleanPath(QDir(folder).filePath(candidate));
}

// Replaces the whole file, so `groups` must hold every group that is to stay in it. The file's
// ungrouped presets are added from m_ungrouped.
bool PresetFileSystemSynchronizer::writeFile(const QString& path,
                                             const QList<PresetGroup*>& groups) {
    PresetFile file;
    file.setGroups(groups);
    file.setUngroupedPresets(m_ungrouped.value(cleanPath(path)));
    const bool written = file.save(path, true);
    if (written) {
        // Records the new size and time, so that a later watcher event for this write matches
        // m_known and causes no reload.
        remember(path);
    } else {
        qWarning().noquote() << "cannot write preset file" << path;
    }
    return written;
}

// Writes each file at most once per call. Groups without a file in the folder first get a free
// name there; read-only groups are skipped.
void PresetFileSystemSynchronizer::savePresetGroups(const QList<PresetGroup*>& groups) {
    if (m_readOnly || m_loading) return;
    blockWatcher();
    QSet<QString> written;
    // Iterating over a copy keeps the loop valid if the caller's list changes meanwhile.
    const QList<PresetGroup*> copy = groups;
    for (PresetGroup* group : copy) {
        if (!group || group->isReadOnly()) continue;
        // A file outside the folder (a built-in or an imported file) is never written over.
        if (!insideWatchedDirectory(group->fileName())) group->setFileName(freeFileName(group));
        const QString path = cleanPath(group->fileName());
        // If A and B share a file, A's turn has already written both, so B's is skipped.
        if (written.contains(path)) continue;
        written.insert(path);
        // Groups read from one file go back into it together; a read-only one keeps it as it is.
        QList<PresetGroup*> together = groupsOfFile(path);
        // The group may not be listed by the manager, and would then be missing from its own file.
        if (!together.contains(group)) together.prepend(group);
        const bool anyReadOnly = std::any_of(together.begin(), together.end(),
                                             [](PresetGroup* g) { return g->isReadOnly(); });
        if (!anyReadOnly) writeFile(path, together);
    }
    reopenWatcherLater();
}

// Deletes the group's file when no other group uses it, and otherwise writes the file again
// without this group. A file shared with a read-only group is left as it is, and files outside the
// folder are never touched.
void PresetFileSystemSynchronizer::deleteGroup(PresetGroup* group) {
    if (m_readOnly || !group) return;
    const QString path = group->fileName();
    if (!insideWatchedDirectory(path)) return;
    blockWatcher();
    const QList<PresetGroup*> others = groupsOfFile(path, group);
    if (others.isEmpty()) {
        // A file that is already gone counts as deleted, even if the deleter reports failure.
        if (PresetGroupDeleter(group).deleteGroup(m_watchedDirectory) || !QFileInfo::exists(path)) {
            forget(path);
            m_ungrouped.remove(cleanPath(path));
        }
    } else if (std::none_of(others.begin(), others.end(),
                            [](PresetGroup* g) { return g->isReadOnly(); })) {
        // The file holds further groups: it loses only this one.
        writeFile(path, others);
    }
    reopenWatcherLater();
}

// Blocked signals are dropped, not queued, so events that arrive during own writes do not come
// later.
void PresetFileSystemSynchronizer::blockWatcher() {
    m_watcher->blockSignals(true);
}

// Starting a running timer restarts it, so a burst of saves reopens the watcher once, after the
// last one. When not watching, the signals stay blocked.
void PresetFileSystemSynchronizer::reopenWatcherLater() {
    if (m_watching) m_reopenTimer->start(m_reopenDelay);
}

// Brings m_known up to date with the manager's own file changes before signals flow again;
// otherwise the next folder event would look like an outside change and reload everything.
void PresetFileSystemSynchronizer::reopenWatcher() {
    // What the registry did to the folder meanwhile (a group file moved on rename) is its own.
    for (const QString& path : m_known.keys())
        if (!QFileInfo::exists(path)) forget(path);
    if (m_manager)
        for (PresetGroup* group : m_manager->groups())
            if (!group->isReadOnly() && insideWatchedDirectory(group->fileName()) &&
                QFileInfo::exists(group->fileName()))
                remember(cleanPath(group->fileName()));
    // The watcher drops a folder that was deleted; it is added again once it exists.
    if (m_watcher->directories().isEmpty() && QFileInfo(m_watchedDirectory).isDir())
        m_watcher->addPath(m_watchedDirectory);
    m_watcher->blockSignals(false);
}

// Builds the same kind of map as m_known, with the same cleaned paths as keys, so that the two can
// be compared directly.
PresetFileSystemSynchronizer::FolderState PresetFileSystemSynchronizer::readFolderState() const {
    FolderState state;
    for (const QString& path : regularFiles(m_watchedDirectory)) {
        const QFileInfo info(path);
        state.insert(path, {info.size(), info.lastModified()});
    }
    return state;
}

void PresetFileSystemSynchronizer::remember(const QString& path) {
    const QString clean = cleanPath(path);
    const QFileInfo info(clean);
    m_known.insert(clean, {info.size(), info.lastModified()});
    // A file replaced by a rename drops out of the watcher: it joins again.
    if (!m_watcher->files().contains(clean)) m_watcher->addPath(clean);
}

void PresetFileSystemSynchronizer::forget(const QString& path) {
    const QString clean = cleanPath(path);
    m_known.remove(clean);
    if (m_watcher->files().contains(clean)) m_watcher->removePath(clean);
}

// Reloads unless the file still has the size and time recorded in m_known. A file that has
// vanished or was never recorded leads to a reload too.
void PresetFileSystemSynchronizer::onFileChanged(const QString& path) {
    const QString clean = cleanPath(path);
    const QFileInfo info(clean);
    const auto known = m_known.constFind(clean);
    if (known != m_known.constEnd() && info.exists() &&
        *known == FileState{info.size(), info.lastModified()}) {
        // The watcher may have dropped a replaced file even though its size and time match.
        if (!m_watcher->files().contains(clean)) m_watcher->addPath(clean);
        return;
    }
    loadPresets();
}

void PresetFileSystemSynchronizer::onDirectoryChanged(const QString& path) {
    if (cleanPath(path) != cleanPath(m_watchedDirectory)) return;
    // Comparing whole maps finds added, removed and changed files alike. A new file that remember
    // has already recorded makes no difference, so an own save does not reload.
    if (readFolderState() != m_known) loadPresets();
}
