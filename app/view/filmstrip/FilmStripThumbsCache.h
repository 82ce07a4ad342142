// FilmStripThumbsCache: makes the film strip's thumbnails on the shared pool and keeps them in
// the pixmap cache under the photograph's path. A photograph with a corrected picture gets a
// thumbnail of it; otherwise the file's own thumbnail is read and marked with a warning sign.
// The item delegate also reports the clicks on an item's buttons through this object.
#ifndef KESTRUM_FILMSTRIPTHUMBSCACHE_H
#define KESTRUM_FILMSTRIPTHUMBSCACHE_H

#include <QEnableSharedFromThis>
#include <QImage>
#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QString>

#include "OpenFileManager.h"

class FilmStripThumbsCache : public QObject, public QEnableSharedFromThis<FilmStripThumbsCache> {
    Q_OBJECT
public:
    static constexpr int kTaskPriority = 1050;

    FilmStripThumbsCache();
    ~FilmStripThumbsCache() override;

    void setFileManager(OpenFileManager* manager) { m_fileManager = manager; }
    OpenFileManager* getFileManager() const { return m_fileManager; }

    // Starts one thumbnail task for the item unless one is running for it. GUI thread; the
    // cache must be held by a QSharedPointer.
    void cacheImageAsync(QString filePath, const QModelIndex& index);
    bool isPending(const QModelIndex& index) const;

public slots:
    void onThumbObtained(QString filepath, QImage thumb, QModelIndex index);

signals:
    void imageCached(QModelIndex index);
    void close_film_strip_item(int row);
    void download_film_strip_item(int row);
    void changeImage(int row);
    void open_by_image_path(int row);
    void thumbObtained(QString filepath, QImage img, QModelIndex index);

private:
    void finishTask(const QPersistentModelIndex& index);

    QSet<QPersistentModelIndex> m_pending;
    QPointer<OpenFileManager> m_fileManager;
};

#endif
