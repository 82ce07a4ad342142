/*
 * Makes the files and documents a save test needs, then runs the event loop and keeps what the
 * save reports. A caller builds documents with documentsFor, attaches a SaveRecord to the task
 * with record before starting it, and then sits in waitUntil until finishedCount rises. That wait
 * is what lets queued and blocking slots run, so a plain sleep in its place would stall the save.
 */
#include "save_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QThread>

namespace save_test {

bool writePicture(const QString& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x * y) % 256));
    return image.save(path);
}

bool writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The condition is tested before the clock, so one that already holds returns true without
// handling events.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void record(SaveFilesTask* task, SaveRecord* into) {
    QObject* context = QCoreApplication::instance();
    QObject::connect(task, &SaveFilesTask::saveStarted, context,
                     [into](int count) { into->started = count; });
    // The emitting thread waits until this slot has run on the application's thread, so the signal
    // must come from another thread or it deadlocks.
    QObject::connect(
        task, &SaveFilesTask::fileProcessed, context,
        [into](int status, QString from, QString to, QString correctionFailure) {
            into->processed.append({status, from, to, correctionFailure});
        },
        Qt::BlockingQueuedConnection);
    QObject::connect(task, &SaveFilesTask::presetGenerated, context,
                     [into](QSharedPointer<Preset>, bool) { ++into->presets; });
    QObject::connect(task, &SaveFilesTask::saveFinished, context,
                     [into](QList<SharedLmvImage>, QList<QString> paths, int failed) {
                         ++into->finishedCount;
                         into->savedPaths = paths;
                         into->failed = failed;
                     });
}

// Deletion goes through deleteLater, so dropping the last reference on a worker thread still
// destroys the document on its own thread.
QList<SharedLmvImage> documentsFor(const QStringList& paths) {
    QList<SharedLmvImage> images;
    for (const QString& path : paths)
        images << SharedLmvImage(new LmvImage(path), &QObject::deleteLater);
    return images;
}

}  // namespace save_test
