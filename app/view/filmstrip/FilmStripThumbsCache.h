// FilmStripThumbsCache: makes the film strip's thumbnails on the shared pool and keeps them in
// the pixmap cache under the photograph's path. A photograph with a corrected picture gets a
// thumbnail of it; otherwise the file's own thumbnail is read and marked with a warning sign. A
// file whose thumbnail cannot be read is remembered with the reason and not read again until
// the failure is forgotten.
// The item delegate also reports the clicks on an item's buttons through this object.
#ifndef KESTRUM_FILMSTRIPTHUMBSCACHE_H
#define KESTRUM_FILMSTRIPTHUMBSCACHE_H

#include <QEnableSharedFromThis>
#include <QHash>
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
    // Why the file's thumbnail could not be read, naming the file; empty when it could.
    QString failure(const QString& filePath) const { return m_failures.value(filePath); }
    void forgetFailure(const QString& filePath) { m_failures.remove(filePath); }
    // Forgets the failures of files that are not open any more: opened again, they are read
    // again.
    void keepFailuresOf(const QSet<QString>& filePaths);

public slots:
    void onThumbObtained(QString filepath, QImage thumb, QModelIndex index);
    void onThumbFailed(QString filepath, QString reason);

signals:
    void imageCached(QModelIndex index);
    void close_film_strip_item(int row);
    void download_film_strip_item(int row);
    void changeImage(int row);
    void open_by_image_path(int row);
    void thumbObtained(QString filepath, QImage img, QModelIndex index);
    // From the pool: the file's thumbnail could not be read.
    void thumbFailed(QString filepath, QString reason);
    // On the GUI thread, once per failure.
    void thumbUnreadable(QString filepath, QString reason);

private:
    void finishTask(const QPersistentModelIndex& index);

    QSet<QPersistentModelIndex> m_pending;
    QHash<QString, QString> m_failures;
    QPointer<OpenFileManager> m_fileManager;
};

#endif
