// Helpers of the film-strip tests: photographs written on the fly, an open-file list over
// them, waits that keep the event loop running and a latch that holds the shared pool.
#ifndef KESTRUM_FILMSTRIP_SUPPORT_H
#define KESTRUM_FILMSTRIP_SUPPORT_H

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "Environment.h"
#include "ExecutorTask.h"
#include "OpenFileManager.h"

namespace filmstrip_test {

inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

inline void spin(int ms = 50) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline bool nearColour(QRgb a, QColor b, int tolerance = 40) {
    return std::abs(qRed(a) - b.red()) <= tolerance &&
           std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// Lets the pool finish its tasks, then delivers what they posted.
inline void settle() {
    QThreadPool::globalInstance()->waitForDone();
    spin(30);
}

// A photograph of one colour, so that marks drawn on its thumbnail stand out.
inline QString writePhoto(const QDir& dir, const QString& name, QColor colour = QColor(200, 40, 30),
                          QSize size = QSize(300, 200)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "JPEG", 95)) << path.toStdString();
    return path;
}

inline QString copyFixture(const QDir& dir, const QString& fixture, const QString& name) {
    const QString target = dir.filePath(name);
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(QStringLiteral(LMV_TEST_DATA_DIR "/") + fixture, target))
        << fixture.toStdString();
    return target;
}

inline QString writeBytes(const QDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Occupies every thread of the shared pool until released, so that new tasks wait.
struct PoolLatch {
    PoolLatch() {
        QThreadPool* pool = QThreadPool::globalInstance();
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            tasks.push_back(ExecutorTask<void>::run(100000, [this] {
                started.release();
                gate.acquire();
            }));
        started.acquire(pool->maxThreadCount());
    }
    ~PoolLatch() {
        release();
        for (QFuture<void>& task : tasks)
            task.waitForFinished();
    }
    void release() {
        if (!released)
            gate.release(int(tasks.size()));
        released = true;
    }
    std::vector<QFuture<void>> tasks;
    QSemaphore started, gate;
    bool released = false;
};

// A fresh pixmap cache and aspect table for each test, and a folder for its photographs.
class FilmStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QPixmapCache::clear();
    }
    void TearDown() override {
        settle();
        for (const SharedLmvImage& image : files.images())
            Environment::aspectsCache.remove(QDir::toNativeSeparators(image->filePath()));
        QPixmapCache::clear();
    }
    static QString key(const QString& path) { return QDir::toNativeSeparators(path); }

    QTemporaryDir dir;
    OpenFileManager files{nullptr, 1};
};

}  // namespace filmstrip_test

#endif
