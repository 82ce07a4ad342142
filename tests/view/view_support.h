// Shared helpers of the view tests: photographs written to a temporary folder and loaded for
// display by a real image loader, and waits that keep the event loop running.
#ifndef KESTRUM_TESTS_VIEW_SUPPORT_H
#define KESTRUM_TESTS_VIEW_SUPPORT_H

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <functional>
#include <memory>

#include "../support/event_waits.h"
#include "ImageLoader.h"
#include "LmvImage.h"
#include "PresetManager.h"

namespace view_test {

// Runs the event loop until the condition holds or 20 s have passed; returns the condition.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    return test_support::waitUntil(condition, timeoutMs);
}

using test_support::processQueued;
using test_support::waitForPool;

inline double dpr() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? 1.0 : screens.first()->devicePixelRatio();
}

// 480 x 320: a white third, a black third and a red third, side by side.
inline QImage thirdsPicture() {
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 160, 320, QColor(255, 255, 255));
    painter.fillRect(160, 0, 160, 320, QColor(0, 0, 0));
    painter.fillRect(320, 0, 160, 320, QColor(255, 0, 0));
    return image;
}

inline QImage uniformPicture(QColor colour, QSize size = QSize(480, 320)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Writes pictures into its folder and loads them for display.
class Photos {
public:
    Photos() : m_loader(true) { m_loader.setPresetManager(&m_presets); }
    // A settling load may start the next step (the full-resolution upgrade) from the event loop:
    // waits until the pool stays idle across a round of events.
    ~Photos() { waitForPool(); }

    // A loaded document (load status 2), or null when loading failed.
    SharedLmvImage load(const QImage& picture, const QString& name = QStringLiteral("p.png")) {
        const QString path = m_dir.filePath(QString::number(m_count++) + name);
        if (!picture.save(path)) return {};
        SharedLmvImage image(new LmvImage(path));
        image->setPresetManager(&m_presets);
        const QFuture<void> shown = m_loader.loadForDisplay(image);
        if (!waitUntil([&] { return shown.isFinished(); }) ||
            image->loadStatus() != LmvImage::Synced || !image->imageModel())
            return {};
        return image;
    }
    ImageLoader& loader() { return m_loader; }

private:
    QTemporaryDir m_dir;
    PresetManager m_presets;
    ImageLoader m_loader;
    int m_count = 0;
};

}  // namespace view_test

#endif
