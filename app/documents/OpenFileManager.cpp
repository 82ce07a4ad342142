/*
 * Holds the ordered list of open images and the index of the current one, and tells the rest of
 * the program about changes through signals. Opening runs from paths through addFiles() to
 * addImages(), closing through removeCurrentImage() or removeImages(), and navigation commands
 * through navigationTarget() and switchLater() to setCurrentFileIndex(). Pages are not stored:
 * they are computed from the index and m_pageSize. An index of -1 means that no image is current.
 * The last part of the code copies settings, crops and backgrounds from one image or a parameter
 * set to many.
 */
#include "OpenFileManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPixmapCache>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVersionNumber>
#include <algorithm>
#include <cmath>
#include <vector>

#include "Environment.h"
#include "ImageModel.h"
#include "PresetManager.h"
#include "QFileChecks.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SidecarManager.h"

namespace {

// Rounds down where integer division would cut towards zero: -1 with a page size of 4 gives -1,
// not 0. The divisor must not be zero.
int floorDiv(int i, int s) {
    return static_cast<int>(std::floor(static_cast<double>(i) / s));
}

// Gives the text after the last dot with its case kept: "a.tar.gz" gives "gz", and a name without
// a dot gives an empty string.
QString suffixOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// Only a regular file is looked into, and opening it never waits: a named pipe or a device
// with an image's name goes on to the loader, which refuses it by name.
bool isJpegOrTiffByContent(const QMimeDatabase& db, const QString& path) {
    QFile file(path);
    if (!openRegularFile(file)) return false;
    const QMimeType type = db.mimeTypeForData(&file);
    return type.inherits(QStringLiteral("image/jpeg")) ||
           type.inherits(QStringLiteral("image/tiff"));
}

// The pixmap of a closed path is dropped except on the framework versions where removing it
// from the cache misbehaves.
bool pixmapRemovalSkipped() {
    // qVersion() is the version of the library loaded at run time, which may differ from the one
    // compiled against.
    const QVersionNumber v = QVersionNumber::fromString(QString::fromLatin1(qVersion()));
    // 5.8.0 becomes 580 and 5.9.1 becomes 591, the two ends of the skipped range; 5.12.3 becomes
    // 623 and lies outside.
    const int code = v.majorVersion() * 100 + v.minorVersion() * 10 + v.microVersion();
    return code >= 580 && code <= 591;
}

}  // namespace

// The page size divides indexes throughout the page arithmetic, so it must be positive, here and
// in setPageSize().
OpenFileManager::OpenFileManager(QObject* parent, int pageSize)
    : QObject(parent), m_pageSize(pageSize), m_jobBGMaskParams(new QLMVParams(4)) {}

OpenFileManager::~OpenFileManager() = default;

// ---- static helpers

QStringList OpenFileManager::getFilesFromPath(const QString& path, bool recursive) {
    QStringList result;
    // Entries come in no sorted order, and recursion does not follow symbolic links to
    // directories. A caller that needs an order must sort the result.
    QDirIterator it(path, QDir::Files | QDir::NoDotAndDotDot,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) result << QFileInfo(it.next()).absoluteFilePath();
    return result;
}

QStringList OpenFileManager::supportedFileList(const QStringList& paths) {
    QStringList result;
    for (const QString& path : paths)
        if (Environment::isSupportedExtension(suffixOf(path))) result << path;
    return result;
}

// The comparison is case-sensitive, so a suffix in capitals does not match.
QStringList OpenFileManager::sidecarFormatFileList(const QStringList& paths) {
    QStringList result;
    for (const QString& path : paths)
        if (suffixOf(path) == QLatin1String("sorvel")) result << path;
    return result;
}

// ---- queries

SharedLmvImage OpenFileManager::currentImage() const {
    // The upper bound matters too: while an image is being closed, openImagesChanged goes out
    // before the index is corrected, and a slot asking then may find it one past the end. It gets
    // a null pointer, as it does when nothing is current.
    return m_currentIndex >= 0 && m_currentIndex < m_images.size() ? m_images[m_currentIndex]
                                                                   : SharedLmvImage();
}

QString OpenFileManager::currentFile() const {
    const SharedLmvImage image = currentImage();
    return image ? image->filePath() : QString();
}

QStringList OpenFileManager::files() const {
    QStringList result;
    for (const SharedLmvImage& image : m_images) result << image->filePath();
    return result;
}

QList<SharedLmvImage> OpenFileManager::rawImages() const {
    QList<SharedLmvImage> result;
    for (const SharedLmvImage& image : m_images)
        if (Environment::isSupportedRawExtension(suffixOf(image->filePath()))) result << image;
    return result;
}

QList<SharedLmvImage> OpenFileManager::imagesOnCurrentPage() const {
    const int n = m_images.size();
    if (n == 0) return {};
    // With 10 images, a page size of 4 and index 9 current, the page is 2 and starts at 8; the
    // end, 11, is cut to 9, so two images are returned.
    const int first = currentPageNumber() * m_pageSize;
    const int from = std::max(0, std::min(n - 1, first));
    const int to = std::max(0, std::min(n - 1, first + m_pageSize - 1));
    return m_images.mid(from, to - from + 1);
}

QStringList OpenFileManager::filesOnCurrentPage() const {
    QStringList result;
    for (const SharedLmvImage& image : imagesOnCurrentPage()) result << image->filePath();
    return result;
}

// Does not lift a negative index: -1 gives page -1, whereas currentPageNumber() counts no current
// image as page 0.
int OpenFileManager::pageNumber(int index) const {
    return floorDiv(index, m_pageSize);
}

int OpenFileManager::indexOnPage(int index) const {
    return index % m_pageSize;
}

int OpenFileManager::currentPageNumber() const {
    // The index is atomic; load() gives std::max two plain ints to compare.
    return floorDiv(std::max(0, m_currentIndex.load()), m_pageSize);
}

int OpenFileManager::lastPageNumber() const {
    return m_images.isEmpty() ? 0 : floorDiv(m_images.size() - 1, m_pageSize);
}

// The second number is the last index of the page, inclusive, and is not cut to the image count:
// page 2 of size 4 is 8 to 11 even with 10 images open.
QPair<int, int> OpenFileManager::pageIndexRange(int page) const {
    return {page * m_pageSize, page * m_pageSize + m_pageSize - 1};
}

bool FilmstripVisibility::isVisible(int index) const {
    // Each atomic is read once, so all the tests below work on the same values even if another
    // thread stores new ones meanwhile.
    const int l = left.load();
    const int r = right.load();
    const int c = current.load();
    // Both ends at -1 mean that no range has been set, and then every index counts as visible.
    if (l == -1 && r == -1) return true;
    const bool inRange = l < index && (r == -1 || index < r);
    // Up to nine neighbours on either side of the current image count as visible wherever the
    // strip is scrolled: for 20 these are 11 to 29.
    const bool nearCurrent = c >= 0 && c - 10 < index && index < c + 10;
    return inRange || nearCurrent;
}

QList<SharedLmvImage> OpenFileManager::imagesVisibleOnFilmstrip() const {
    QList<SharedLmvImage> result;
    for (int i = 0; i < m_images.size(); ++i)
        if (isIndexVisibleOnFilmstrip(i)) result << m_images[i];
    return result;
}

// The index must be valid, as at() does not allow one outside the list.
QList<SharedLmvImage> OpenFileManager::getFileByIndex(int index) const {
    return {m_images.at(index)};
}

// Takes effect on images that addFiles() creates from now on; those already open keep their
// preset.
void OpenFileManager::setDefaultPreset(SharedPreset preset) {
    if (m_defaultPreset != preset) m_defaultPreset = preset;
}

// Compares object identity and order, so two images of the same path are still different.
bool OpenFileManager::sameImages(const QList<SharedLmvImage>& a, const QList<SharedLmvImage>& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].data() != b[i].data()) return false;
    return true;
}

void OpenFileManager::emitCurrentFileIndex() {
    emit currentFileIndexChanged(m_currentIndex, pageNumber(m_currentIndex),
                                 indexOnPage(m_currentIndex));
}

// True implies that m_sidecarManager is set, so callers use the pointer without testing it again.
bool OpenFileManager::sidecarSaving() const {
    return m_sidecarManager && m_sidecarManager->sidecarSavingEnabled();
}

// ---- opening

void OpenFileManager::addFiles(const QStringList& paths, bool makeFirstCurrent,
                               bool backgroundFlag) {
    const QMimeDatabase db;
    QStringList accepted;
    for (const QString& path : paths)
        if (isJpegOrTiffByContent(db, path) || !supportedFileList({path}).isEmpty())
            accepted << path;
    const QStringList open = files();
    // Paths that are already open are dropped, so giving them again neither duplicates nor reloads
    // them.
    accepted.erase(std::remove_if(accepted.begin(), accepted.end(),
                                  [&open](const QString& p) { return open.contains(p); }),
                   accepted.end());

    const bool categoryOnLoad =
        Environment::aiEngine() != nullptr && Environment::imagesNeedCategoryPresetOnLoad();
    QList<SharedLmvImage> created;
    for (const QString& path : accepted) {
        SharedLmvImage image(new LmvImage(path, nullptr));
        image->setPresetManager(m_presetManager);
        // An object can be moved only from the thread it lives in, which here is the calling one
        // that just created it. Afterwards its queued slots run in the manager's thread.
        if (image->thread() != thread()) image->moveToThread(thread());
        if (m_defaultPreset) image->setPreset(m_defaultPreset, QString(), NoPush);
        image->setNeedsCategoryPreset(categoryOnLoad);
        image->setDetector(new LMVDetector(QLMVPlatform::defaultDetector()), backgroundFlag);
        created << image;
    }
    // The whole batch is handed over at once, so listeners get one list change and not one per
    // file. When nothing was accepted, no signal follows.
    addImages(created, makeFirstCurrent);
}

void OpenFileManager::addImages(const QList<SharedLmvImage>& images, bool makeFirstCurrent) {
    const QList<SharedLmvImage> pageBefore = imagesOnCurrentPage();
    // The size before appending is the index of the first new image: with 3 open, it is 3.
    const int firstNew = m_images.size();
    if (images.isEmpty()) return;
    QStringList added;
    for (const SharedLmvImage& image : images) {
        m_images << image;
        // An image without a path joins the list but not the path index, so removeFiles() cannot
        // find it, and openFilesChanged does not mention it.
        if (!image->filePath().isEmpty()) {
            m_pathIndex.insert(image->filePath(), image);
            added << image->filePath();
        }
    }
    emit openImagesChanged(m_images);
    emit openFilesChanged(added, true);
    const QList<SharedLmvImage> pageAfter = imagesOnCurrentPage();
    // Images added behind a full current page leave that page as it was, and then no page change
    // is sent.
    if (!sameImages(pageBefore, pageAfter)) emit currentPageChanged(pageAfter);
    if (makeFirstCurrent && firstNew != m_currentIndex) setCurrentFileIndex(firstNew);
}

void OpenFileManager::setFiles(const QStringList& paths) {
    // The same paths in the same order leave the images and the current index untouched.
    if (!m_images.isEmpty() && files() == paths) return;
    m_images.clear();
    m_pathIndex.clear();
    // Without this reset a current index of 0 would equal the first new index, and addImages()
    // would skip the switch to the new first image.
    m_currentIndex = -1;
    addFiles(paths, true, false);
}

// ---- current image, pages, film strip

void OpenFileManager::setCurrentFileIndex(int index) {
    // Setting the current index again does nothing, which also ends the loop when a view sends
    // back the index it was just given.
    if (index == m_currentIndex || m_images.isEmpty()) return;
    // Sent before the index moves, so that slots called directly still see the old image as
    // current.
    emit currentFileWillChange();
    const int old = m_currentIndex;
    // Too large an index lands on the last image, and any negative one becomes -1.
    m_currentIndex = std::min(index, int(m_images.size()) - 1);
    if (m_currentIndex < 0) m_currentIndex = -1;
    // -1 counts as page 0 here, so going from no image to the first one is not a page change.
    if (floorDiv(std::max(0, old), m_pageSize) !=
        floorDiv(std::max(0, m_currentIndex.load()), m_pageSize))
        emit currentPageChanged(imagesOnCurrentPage());
    emitCurrentFileIndex();
}

void OpenFileManager::setPageSize(int pageSize) {
    if (pageSize == m_pageSize) return;
    // The current image stays and only its place is recomputed: index 5 is page 1, position 1 at
    // size 4, and page 1, position 2 at size 3.
    m_pageSize = pageSize;
    emit currentPageChanged(imagesOnCurrentPage());
    emitCurrentFileIndex();
}

void OpenFileManager::setFilmstripVisibleRange(int indexLeft, int indexRight) {
    // One end may be unknown (negative), but not both.
    if (indexLeft < 0 && indexRight < 0) return;
    int left = indexLeft;
    int right = indexRight;
    // The range is held to 20 steps from the known end, which limits what is preloaded: 5 to 100
    // becomes 5 to 25, and an unknown left with right 50 becomes 30 to 50.
    if (indexLeft >= 0)
        right = std::max(left, std::min(right, left + 20));
    else
        left = std::max(left, right - 20);
    const int n = m_images.size();
    left = std::max(0, std::min(left, n - 1));
    right = std::max(left, std::min(right, n - 1));
    m_filmstripLeft = left;
    m_filmstripRight = right;
    const QList<SharedLmvImage> visible = imagesVisibleOnFilmstrip();
    if (!visible.isEmpty()) emit requestPreloadImages(visible);
}

// ---- closing

void OpenFileManager::forgetPath(const QString& path) {
    // Both ways of closing come through here, so that what is kept by path does not outlive the
    // open image.
    m_pathIndex.remove(path);
    // A job's decoded picture kept for this photograph's save is not needed once it is closed.
    QLMVPlatform::dropPictureKeptForSave(path);
    Environment::aspectsCache.remove(path);
    if (!pixmapRemovalSkipped()) QPixmapCache::remove(path);
}

void OpenFileManager::removeCurrentImage() {
    // This shared pointer keeps the image alive after it has left the list.
    const SharedLmvImage image = currentImage();
    if (!image) return;
    emit closedImageName(image->filePath());
    emit currentFileWillChange();
    if (sidecarSaving()) m_sidecarManager->saveSidecar(image);
    forgetPath(image->filePath());
    m_images.removeAt(m_currentIndex);
    emit openImagesChanged(m_images);
    emit openFilesChanged(files(), false);
    // The index stays, so the next image moves into the gap. Closing the last of five goes from 4
    // to 3, and closing the only one gives -1.
    m_currentIndex =
        m_images.isEmpty() ? -1 : std::min(m_currentIndex.load(), int(m_images.size()) - 1);
    emit currentPageChanged(imagesOnCurrentPage());
    emitCurrentFileIndex();
    emit imagesClosed();
}

void OpenFileManager::removeImages(const QList<SharedLmvImage>& given) {
    // A copy: the caller may pass the list itself.
    const QList<SharedLmvImage> images = given;
    if (images.isEmpty()) return;
    emit currentFileWillChange();
    // The image itself is remembered, since its index shifts when images before it are removed.
    const SharedLmvImage current = currentImage();
    const int lengthBefore = m_images.size();
    const QList<SharedLmvImage> pageBefore = imagesOnCurrentPage();
    for (const SharedLmvImage& image : images) {
        if (!image) continue;
        // Saved before forgetPath() drops what is kept under the image's path.
        if (sidecarSaving()) m_sidecarManager->saveSidecar(image);
        for (int i = 0; i < m_images.size(); ++i) {
            if (m_images[i].data() == image.data()) {
                m_images.removeAt(i);
                break;
            }
        }
        forgetPath(image->filePath());
    }
    // None of the given images was in the list, so there is no change to announce.
    if (m_images.size() == lengthBefore) return;
    emit openImagesChanged(m_images);
    emit openFilesChanged(files(), false);
    // Looks for the image that was current at its new place: if it was at 3 and the images at 0
    // and 1 were closed, it is found at 1. It stays -1 when that image was closed or there was
    // none.
    int stillOpen = -1;
    for (int i = 0; current && i < m_images.size(); ++i)
        if (m_images[i].data() == current.data()) stillOpen = i;
    if (stillOpen >= 0) {
        setCurrentFileIndex(stillOpen);
    } else {
        // The current image itself was closed, so whichever image now has its index takes over, or
        // the last one if the list became too short.
        m_currentIndex =
            m_images.isEmpty() ? -1 : std::min(m_currentIndex.load(), int(m_images.size()) - 1);
        const QList<SharedLmvImage> pageAfter = imagesOnCurrentPage();
        if (!sameImages(pageBefore, pageAfter)) emit currentPageChanged(pageAfter);
        emitCurrentFileIndex();
    }
    emit imagesClosed();
}

void OpenFileManager::removeByIndex(int index) {
    emit closedImageName(m_images.at(index)->filePath());
    if (index == m_currentIndex)
        removeCurrentImage();
    else
        removeImages({m_images.at(index)});
}

void OpenFileManager::removeAllImages() {
    removeImages(m_images);
    // The remembered background belonged to the images just closed, so the next set starts without
    // one.
    m_backgroundApplied = false;
    m_backgroundColor = 0;
}

void OpenFileManager::removeFiles(const QStringList& paths) {
    QList<SharedLmvImage> found;
    for (const QString& path : paths) {
        const auto it = m_pathIndex.constFind(path);
        // A path that is not open is skipped; if none is, removeImages() gets an empty list and
        // returns at once.
        if (it != m_pathIndex.constEnd()) found << it.value();
    }
    removeImages(found);
}

// ---- navigation

// A command switches at once. The same command given again within 100 ms of the switch it made
// counts from where that one started, so two quick "next" commands move one step; any other
// command counts from the current index.
int OpenFileManager::navigationTarget(const char* command,
                                      const std::function<int(int from)>& targetFrom) const {
    // -1 means that there is nothing to switch to: at most one image is open, or the target is
    // already current. With five images and index 1 current, "next" goes to 2; repeated in time it
    // counts from 1 again, gets 2 and returns -1.
    if (m_images.size() <= 1) return -1;
    const int current = m_currentIndex;
    const bool repeated = m_navigating && command == m_lastCommand;
    const int target = targetFrom(repeated ? m_navigationBase : current);
    return target == current ? -1 : target;
}

int OpenFileManager::announcedTarget(const char* command,
                                     const std::function<int(int from)>& targetFrom,
                                     int target) const {
    // The selection signals need an index even when no switch follows, so the target is computed
    // again from the same base. With a single image, "next" announces 0.
    if (target >= 0) return target;
    const bool repeated = m_navigating && command == m_lastCommand;
    return targetFrom(repeated ? m_navigationBase : m_currentIndex.load());
}

void OpenFileManager::switchLater(const char* command, int target) {
    if (target < 0) return;
    m_navigating = true;
    m_lastCommand = command;
    // Must be taken before setCurrentFileIndex() below, or a repeated command would count from the
    // new index and move a second step.
    m_navigationBase = m_currentIndex;
    // Each switch has its own timer, and only the newest may end the repeat window. With switches
    // at 0 and 60 ms, the timer firing at 100 finds a newer generation and does nothing; the one
    // at 160 clears the flag.
    const quint64 generation = ++m_navigationGeneration;
    QTimer::singleShot(100, this, [this, generation] {
        if (generation == m_navigationGeneration) m_navigating = false;
    });
    // The switch itself happens now; only the end of the repeat window comes later.
    setCurrentFileIndex(target);
}

void OpenFileManager::selectNextFile() {
    const int n = m_images.size();
    // Also keeps the modulo below from dividing by zero.
    if (n == 0) return;
    auto next = [n](int from) { return (from + 1) % n; };
    const int target = navigationTarget("next", next);
    emit nextFileSelected(announcedTarget("next", next, target));
    switchLater("next", target);
}

void OpenFileManager::selectPreviousFile() {
    const int n = m_images.size();
    if (n == 0) return;
    // Adding n first keeps the left side from going negative, as % would keep the sign: with five
    // images, 0 leads to 4.
    auto previous = [n](int from) { return (n + from - 1) % n; };
    const int target = navigationTarget("previous", previous);
    emit previousFileSelected(announcedTarget("previous", previous, target));
    switchLater("previous", target);
}

void OpenFileManager::selectFirstFile() {
    switchLater("first", navigationTarget("first", [](int) { return 0; }));
}

void OpenFileManager::selectFirstPage() {
    selectFirstFile();
}

void OpenFileManager::selectLastFile() {
    const int n = m_images.size();
    switchLater("last", navigationTarget("last", [n](int) { return n - 1; }));
}

void OpenFileManager::selectNextPage() {
    switchLater("nextPage", navigationTarget("nextPage", [this](int from) {
                    const int page = floorDiv(std::max(0, from), m_pageSize);
                    // Lands on the first image of the next page and wraps after the last: with 10
                    // images and a page size of 4, index 9 is on page 2 and leads to index 0.
                    return m_pageSize * ((page + 1) % (lastPageNumber() + 1));
                }));
}

void OpenFileManager::selectPreviousPage() {
    const int n = m_images.size();
    switchLater("previousPage", navigationTarget("previousPage", [this, n](int from) {
                    const int p = floorDiv(std::max(0, from), m_pageSize);
                    const int q = p == 0 ? lastPageNumber() : p - 1;
                    // Going back lands on the last image of the earlier page. With 10 images and a
                    // page size of 4, index 5 leads to 3, and page 0 wraps to page 2, whose end,
                    // 11, is cut to 9.
                    return std::max(0, std::min(n - 1, (q + 1) * m_pageSize - 1));
                }));
}

void OpenFileManager::selectLastPage() {
    switchLater("lastPage", navigationTarget(
                                "lastPage", [this](int) { return m_pageSize * lastPageNumber(); }));
}

void OpenFileManager::selectFileByIndexOnCurrentPage(int idxOnPage) {
    switchLater("onPage", navigationTarget("onPage", [this, idxOnPage](int from) {
                    // The result may lie past the end on a short last page: position 3 on page 2
                    // of size 4 gives 11, which setCurrentFileIndex() brings down to 9 when 10
                    // images are open.
                    return floorDiv(std::max(0, from), m_pageSize) * m_pageSize + idxOnPage;
                }));
}

void OpenFileManager::selectFileByIndex(int index) {
    // A negative index is ignored by switchLater().
    switchLater("byIndex", navigationTarget("byIndex", [index](int) { return index; }));
}

// ---- settings to other images

void OpenFileManager::synchronizeCurrentPreset(bool toAll, PushOption opt) {
    const SharedLmvImage x = currentImage();
    if (!x) return;
    SharedPreset sceneDefault;
    if (m_presetManager)
        if (const SharedPreset category =
                m_presetManager->categoryPreset(x->detectedClass().classId))
            sceneDefault = m_presetManager->defaultPresetForCategoryPreset(category);
    // When the current image uses the default preset of its own detected category, the others are
    // not given that preset: each gets the category preset for its own detected class. Otherwise
    // they all share the current image's preset.
    const bool followsScene = sceneDefault && x->preset().data() == sceneDefault.data();

    std::vector<SharedLmvImage> written{x};
    // For all images the list is refilled in the loop, where the current one is added at its own
    // place, so the order of the open images is kept.
    if (toAll) written.clear();
    for (int i = 0; i < m_images.size(); ++i) {
        const SharedLmvImage& y = m_images[i];
        if (toAll && i == m_currentIndex) {
            written.push_back(y);
            continue;
        }
        // Going forward, the images up to and including the current one are left alone.
        if (!toAll && i <= m_currentIndex) continue;
        if (followsScene) {
            y->setCategoryPreset(m_presetManager->categoryPreset(y->detectedClass().classId),
                                 QStringLiteral("sync"), opt);
            y->setNeedsCategoryPreset(true);
        } else {
            y->setPreset(x->preset(), QStringLiteral("sync"), opt);
        }
        written.push_back(y);
    }
    if (sidecarSaving()) m_sidecarManager->saveSidecars(written);
}

void OpenFileManager::synchronizeCurrentPresetForward() {
    synchronizeCurrentPreset(false);
}

void OpenFileManager::synchronizeCurrentPresetToAll() {
    synchronizeCurrentPreset(true);
}

void OpenFileManager::setCategoryPresetToAll(PushOption opt) {
    const SharedLmvImage x = currentImage();
    if (!x || !Environment::imagesNeedCategoryPresetOnLoad()) return;
    const SharedPreset category = m_presetManager
                                      ? m_presetManager->categoryPreset(x->detectedClass().classId)
                                      : SharedPreset();
    // The current image is set first because synchronizeCurrentPreset() decides from its preset
    // what the others receive.
    x->setCategoryPreset(category, QStringLiteral("sync"), opt);
    x->setNeedsCategoryPreset(true);
    synchronizeCurrentPreset(true, opt);
}

void OpenFileManager::synchronizeCurrentRawSettingsForward() {
    const SharedLmvImage x = currentImage();
    if (!x || !x->rawParams()) return;
    const QSharedPointer<LMVRAWParams> raw = x->rawParams();
    // Each image gets its own copy of the raw parameters, so a later change to one does not reach
    // the others.
    for (int i = m_currentIndex + 1; i < m_images.size(); ++i)
        m_images[i]->setCorrectionParamsRaw(QSharedPointer<LMVRAWParams>::create(*raw));
}

void OpenFileManager::setCropToAll(CropSettings cs) {
    for (const SharedLmvImage& image : m_images) {
        image->setCropSettings(cs, PushNew);
        // The setting is stored on every image, but the crop is applied only where a model exists.
        if (image->imageModel()) image->imageModel()->applyCrop(cs);
    }
}

void OpenFileManager::resetCropToAll() {
    for (const SharedLmvImage& image : m_images) image->setCropSettings(CropSettings(), PushNew);
}

void OpenFileManager::setHeadCropToAll(QHeadCropProperties cp) {
    for (const SharedLmvImage& image : m_images) image->setHeadCropSettings(cp);
}

void OpenFileManager::setJobBGMaskParam(QLMVParams* params) {
    m_jobBGMaskParams->CopyJobBGMaskParams(params);
}

// Proposes a start colour: for each channel, the mean of the detected backgrounds plus k standard
// deviations. Images without a detected background are left out, and with none at all the result
// is 0.
unsigned int OpenFileManager::initialBG(double k) const {
    int n = 0;
    double sum[3] = {0, 0, 0};
    double squares[3] = {0, 0, 0};
    for (const SharedLmvImage& image : m_images) {
        unsigned int rgb = 0;
        if (!image->getDetectorBG(&rgb)) continue;
        ++n;
        for (int c = 0; c < 3; ++c) {
            const double x = (rgb >> (8 * c)) & 0xFF;
            sum[c] += x;
            if (n >= 2) {
                // Updates the sum of squared deviations in a single pass. For 100 then 110, sum is
                // 210, t is 2 * 110 - 210 = 10, and 100 / 2 adds 50. The deviation is then the
                // root of 50 / 1, about 7.07, and with k = 1 the channel becomes 112.
                const double t = n * x - sum[c];
                squares[c] += t * t / (double(n) * (n - 1));
            }
        }
    }
    if (n == 0) return 0;
    unsigned int result = 0;
    for (int c = 0; c < 3; ++c) {
        const double mean = sum[c] / n;
        // One image has no spread: its own colour is the start.
        const double deviation = n > 1 ? std::sqrt(squares[c] / (n - 1)) : 0.0;
        const double value = std::min(255.0, mean + k * deviation);
        // The fraction is cut off, and each byte returns to the position it was read from.
        result |= (static_cast<unsigned int>(static_cast<int>(value)) & 0xFF) << (8 * c);
    }
    return result;
}

void OpenFileManager::synchronizePostprocessingBG(bool bDoBG, uint rgb,
                                                  QList<SharedLmvImage> images,
                                                  QLMVParams* bgmaskParams, bool perImageParams) {
    if (images.isEmpty()) {
        // With no images given, all open ones are taken, each once: first the current page, then
        // the film strip, then the rest, so what is likely on screen is updated first.
        images = imagesOnCurrentPage();
        auto addMissing = [&images](const QList<SharedLmvImage>& more) {
            for (const SharedLmvImage& image : more) {
                const bool present = std::any_of(
                    images.begin(), images.end(),
                    [&image](const SharedLmvImage& i) { return i.data() == image.data(); });
                if (!present) images << image;
            }
        };
        addMissing(imagesVisibleOnFilmstrip());
        addMissing(m_images);
    }
    for (const SharedLmvImage& image : images) {
        if (!image || !image->preset()) continue;
        QLMVParams stack(4);
        // Works on a copy of the preset's parameters, so a preset shared by several images is not
        // changed.
        stack.params[0] = *image->preset()->params(0);
        LMVParams& layer = stack.params[0];
        // Switching the background off changes only this flag in the copied layer; the colour and
        // mask values stay as the preset has them.
        layer.bgm_bEnable = bDoBG;
        if (bDoBG) {
            layer.bgm_rgbBG = rgb;
            m_backgroundApplied = true;
            m_backgroundColor = rgb;
            stack.CopyJobBGMaskParams(bgmaskParams);
            // Comes after the general copy so that these two values have the last word.
            if (perImageParams && bgmaskParams) {
                layer.bgm_iBG = bgmaskParams->params[0].bgm_iBG;
                layer.bgm_iFG = bgmaskParams->params[0].bgm_iFG;
            }
        }
        image->setCorrectionParams(layer, QStringLiteral("settings"), PushNew);
    }
}
