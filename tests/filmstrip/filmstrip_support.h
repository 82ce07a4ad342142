// Helpers of the film-strip tests: photographs written on the fly, an open-file list over
// them, and the shared waits.
#ifndef KESTRUM_FILMSTRIP_SUPPORT_H
#define KESTRUM_FILMSTRIP_SUPPORT_H

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cstdlib>

#include "../support/event_waits.h"
#include "Environment.h"
#include "OpenFileManager.h"

namespace filmstrip_test {

using test_support::holdsFor;
using test_support::PoolLatch;
using test_support::processQueued;
using test_support::waitForPool;
using test_support::waitForTimers;
using test_support::waitUntil;

inline bool nearColour(QRgb a, QColor b, int tolerance = 40) {
    return std::abs(qRed(a) - b.red()) <= tolerance &&
           std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// Lets the pool finish its tasks, then delivers what they posted.
inline void settle() {
    EXPECT_TRUE(waitForPool());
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

// count copies of one photograph, named prefix0.jpg, prefix1.jpg, ...
inline QStringList writePhotos(const QDir& dir, const QString& prefix, int count,
                               QColor colour = QColor(200, 40, 30)) {
    const QString first = writePhoto(dir, prefix + QStringLiteral("0.jpg"), colour);
    QStringList paths{first};
    for (int i = 1; i < count; ++i) {
        paths << dir.filePath(QStringLiteral("%1%2.jpg").arg(prefix).arg(i));
        QFile::remove(paths.last());
        EXPECT_TRUE(QFile::copy(first, paths.last()));
    }
    return paths;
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
