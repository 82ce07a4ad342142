// OpenFileManager: the ordered list of open photographs, an index of them by path, the current
// image, the division of the list into pages and the part the film strip shows. It turns paths
// into documents, closes them, moves the current image on navigation commands and carries one
// image's settings to others. Every change is announced by signal. GUI thread only; pool
// threads read film-strip visibility through filmstripVisibility().
#ifndef KESTRUM_OPENFILEMANAGER_H
#define KESTRUM_OPENFILEMANAGER_H

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

#include "CropSettings.h"
#include "LmvImage.h"
#include "Preset.h"

class PresetManager;
class QLMVParams;
class SidecarManager;

// The film strip's reported range and the current index, shared with the film strip's pool
// tasks, which may outlive the manager.
struct FilmstripVisibility {
    std::atomic<int> left{-1};
    std::atomic<int> right{-1};
    std::atomic<int> current{-1};
    // Visible: strictly inside the reported range, or within 9 of the current index; every
    // index before the first report.
    bool isVisible(int index) const;
};

class OpenFileManager : public QObject {
    Q_OBJECT
public:
    OpenFileManager(QObject* parent, int pageSize);
    ~OpenFileManager() override;

    // Absolute paths of the folder's files (no folders, nothing hidden), unsorted; with
    // recursive true those of every subfolder as well.
    static QStringList getFilesFromPath(const QString& path, bool recursive);
    // The paths whose suffix is a supported extension.
    static QStringList supportedFileList(const QStringList& paths);
    static QStringList sidecarFormatFileList(const QStringList& paths);

    int currentFileIndex() const { return m_currentIndex; }
    SharedLmvImage currentImage() const;
    QString currentFile() const;
    QList<SharedLmvImage> images() const { return m_images; }
    QStringList files() const;
    QList<SharedLmvImage> rawImages() const;
    QList<SharedLmvImage> imagesOnCurrentPage() const;
    QStringList filesOnCurrentPage() const;
    int pageNumber(int index) const;
    int indexOnPage(int index) const;
    int currentPageNumber() const;
    int lastPageNumber() const;
    int pageSize() const { return m_pageSize; }
    QPair<int, int> pageIndexRange(int page) const;
    QList<SharedLmvImage> imagesVisibleOnFilmstrip() const;
    bool isIndexVisibleOnFilmstrip(int index) const { return m_visibility->isVisible(index); }
    std::shared_ptr<const FilmstripVisibility> filmstripVisibility() const { return m_visibility; }
    QList<SharedLmvImage> getFileByIndex(int index) const;
    SharedPreset defaultPreset() const { return m_defaultPreset; }
    QPair<int, int> filmstripRange() const { return {m_filmstripLeft, m_filmstripRight}; }
    bool backgroundApplied() const { return m_backgroundApplied; }
    // Whether a repeated navigation command still counts from where the last switch started.
    bool isNavigating() const { return m_navigating; }
    unsigned int backgroundColor() const { return m_backgroundColor; }
    QLMVParams* jobBGMaskParams() const { return m_jobBGMaskParams.get(); }

    void setDefaultPreset(SharedPreset preset);
    void setPresetManager(PresetManager* manager) { m_presetManager = manager; }
    void setSidecarManager(SidecarManager* manager) { m_sidecarManager = manager; }

    void addFiles(const QStringList& paths, bool makeFirstCurrent, bool backgroundFlag);
    void addImages(const QList<SharedLmvImage>& images, bool makeFirstCurrent);
    void setFiles(const QStringList& paths);
    void removeCurrentImage();
    void removeImages(const QList<SharedLmvImage>& images);
    void removeByIndex(int index);
    void removeAllImages();
    void removeFiles(const QStringList& paths);

    // The starting background colour from the detected backgrounds: per channel the mean plus
    // k sample deviations, at most 255; 0 when no image has a detected background.
    unsigned int initialBG(double k) const;
    void setJobBGMaskParam(QLMVParams* params);

    void selectFileByIndex(int index);

public slots:
    void setPageSize(int pageSize);
    void setCurrentFileIndex(int index);
    void setFilmstripVisibleRange(int indexLeft, int indexRight);

    void synchronizeCurrentPresetForward();
    void synchronizeCurrentPresetToAll();
    void synchronizeCurrentRawSettingsForward();
    void synchronizePostprocessingBG(bool bDoBG, uint rgb, QList<SharedLmvImage> images,
                                     QLMVParams* bgmaskParams, bool perImageParams = false);
    // Gives every image the current image's scene-detection preset, as undo steps unless `opt`
    // is NoPush (the group chosen while the photographs open is part of opening them).
    void setCategoryPresetToAll(PushOption opt = PushNew);
    void setHeadCropToAll(QHeadCropProperties cp);
    void setCropToAll(CropSettings cs);
    void resetCropToAll();

    void selectNextFile();
    void selectPreviousFile();
    void selectFirstFile();
    void selectLastFile();
    void selectNextPage();
    void selectPreviousPage();
    void selectFirstPage();
    void selectLastPage();
    void selectFileByIndexOnCurrentPage(int idxOnPage);

signals:
    void currentFileWillChange();
    void openFilesChanged(QStringList files, bool bAppend);
    void currentFileIndexChanged(int index, int pageNumber, int idxOnPage);
    void currentPageChanged(QList<SharedLmvImage> images);
    void requestPreloadImages(QList<SharedLmvImage> images);
    void openImagesChanged(QList<SharedLmvImage> images);
    void nextFileSelected(int index);
    void previousFileSelected(int index);
    void imagesClosed();
    void closedImageName(QString path);

private:
    bool sidecarSaving() const;
    // Drops the path from the index, the aspect cache and the pixmap cache.
    void forgetPath(const QString& path);
    // Switches to target (nothing for -1) at once; for 100 ms the same command counts from the
    // index this switch started from.
    void switchLater(const char* command, int target);
    // The index a command goes to, or -1 for none.
    int navigationTarget(const char* command, const std::function<int(int from)>& targetFrom) const;
    // The index a command names in its signal: the target, or where it would have gone.
    int announcedTarget(const char* command, const std::function<int(int from)>& targetFrom,
                        int target) const;
    bool m_navigating = false;
    const char* m_lastCommand = nullptr;
    int m_navigationBase = -1;
    quint64 m_navigationGeneration = 0;
    void synchronizeCurrentPreset(bool toAll, PushOption opt = PushNew);
    void emitCurrentFileIndex();
    static bool sameImages(const QList<SharedLmvImage>& a, const QList<SharedLmvImage>& b);

    int m_pageSize;
    const std::shared_ptr<FilmstripVisibility> m_visibility =
        std::make_shared<FilmstripVisibility>();
    std::atomic<int>& m_currentIndex = m_visibility->current;
    SharedPreset m_defaultPreset;
    PresetManager* m_presetManager = nullptr;
    SidecarManager* m_sidecarManager = nullptr;
    QList<SharedLmvImage> m_images;
    QHash<QString, SharedLmvImage> m_pathIndex;
    std::atomic<int>& m_filmstripLeft = m_visibility->left;
    std::atomic<int>& m_filmstripRight = m_visibility->right;
    bool m_backgroundApplied = false;
    unsigned int m_backgroundColor = 0;
    std::unique_ptr<QLMVParams> m_jobBGMaskParams;
};

#endif
