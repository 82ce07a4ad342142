// Times the display load of six 5120x2880 JPEGs through the image loader: decode, analysis
// and the first preview correction, until every image has its corrections in step.
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <cstdio>
#include <vector>

#include "Environment.h"
#include "ImageLoader.h"

// Writes the test pictures first, then starts the loads and polls until the images settle. Returns
// 0 when the six end up Synced, and 1 when the folder or a picture cannot be written or a load
// fails.
int main(int argc, char** argv) {
    // Must come before the QGuiApplication is built, because the platform plugin is chosen in its
    // constructor.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Environment::setBinDirectory(LMV_LIB_DIR);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;

    const int width = 5120, height = 2880, count = 6;
    std::vector<SharedLmvImage> images;
    for (int n = 0; n < count; ++n) {
        QImage picture(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y) {
            uchar* row = picture.scanLine(y);
            for (int x = 0; x < width; ++x) {
                // The offset of 40 per picture makes the files differ. The mask wraps the ramp: at
                // n = 5, x = 5119 the value is 254 + 200 = 454, stored as 198.
                row[3 * x] = uchar((x * 255 / width + 40 * n) & 0xff);
                row[3 * x + 1] = uchar(y * 255 / height);
                row[3 * x + 2] = uchar(((x ^ y) >> 4) & 0xff);
            }
        }
        const QString path = dir.filePath(QString("photo%1.jpg").arg(n));
        if (!picture.save(path, "JPEG", 90)) return 1;
        images.push_back(SharedLmvImage(new LmvImage(path)));
    }

    ImageLoader loader(true);
    QElapsedTimer timer;
    timer.start();
    std::vector<QFuture<void>> loads;
    for (const SharedLmvImage& image : images) loads.push_back(loader.loadForDisplay(image));
    // LoadFailed counts as finished too, so one broken image cannot keep the loop below running;
    // the synced count reveals it afterwards.
    auto done = [&] {
        for (const SharedLmvImage& image : images)
            if (image->loadStatus() != LmvImage::Synced &&
                image->loadStatus() != LmvImage::LoadFailed)
                return false;
        return true;
    };
    // Events are pumped so that work queued to this thread gets delivered, and the 1 ms sleep
    // keeps the poll from spinning on a core the loads could use.
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    const qint64 ms = timer.elapsed();
    int synced = 0;
    for (const SharedLmvImage& image : images) synced += image->loadStatus() == LmvImage::Synced;
    std::printf("%d of %d JPEGs of %dx%d to status 2 in %lld ms (%.1f ms each)\n", synced, count,
                width, height, static_cast<long long>(ms), double(ms) / count);
    for (const SharedLmvImage& image : images) loader.unloadForDisplay(image);
    // Pooled work has to end, and its queued events be delivered, while the loader and the images
    // still exist.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    return synced == count ? 0 : 1;
}
