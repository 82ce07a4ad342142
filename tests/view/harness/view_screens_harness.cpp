// Draws the image views on a real X screen and saves what the screen shows into the folder
// given: a split view with the clipping warnings over a transparent picture, and the spinner.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <functional>

#include "Environment.h"
#include "ImageArea.h"
#include "ImageLoader.h"
#include "LmvImage.h"
#include "PresetManager.h"
#include "SingleImageArea.h"

namespace {

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool shoot(QWidget* window, const QString& file) {
    settle(300);
    const QRect r = window->frameGeometry();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(),
                                                                      r.height());
    return shot.save(file);
}

// A photograph with a soft gradient, a white band, a black band and a transparent hole.
QImage picture() {
    QImage image(640, 420, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 640, 420);
    g.setColorAt(0, QColor(40, 90, 160));
    g.setColorAt(1, QColor(220, 160, 60));
    p.fillRect(image.rect(), g);
    p.fillRect(40, 40, 120, 340, Qt::white);
    p.fillRect(480, 40, 120, 340, Qt::black);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(250, 150, 140, 120, Qt::transparent);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Environment::initApp(QStringLiteral("Lumora"), QStringLiteral("Lumora Kestrum v5 harness"),
                         QStringLiteral("5.1.0.3237"));
    Environment::setBinDirectory(QStringLiteral(LMV_LIB_DIR));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("harness.png"));
    picture().save(path);

    PresetManager presets;
    ImageLoader loader(true);
    loader.setPresetManager(&presets);
    SharedLmvImage image(new LmvImage(path));
    image->setPresetManager(&presets);

    bool ok = true;
    {
        ImageArea area;
        area.resize(760, 520);
        area.show();
        area.setLmvImage(image);  // not loaded yet: the spinner runs
        ok &= shoot(&area, out + QStringLiteral("/image_area_spinner.png"));
        const QFuture<void> shown = loader.loadForDisplay(image);
        while (!shown.isFinished())
            settle(20);
        area.setOverlayTarget(AbstractImageArea::OVERLAY_ORIGINAL);
        area.setWhitesBlacksClipping(true, true);
        area.centerPreviewSlider();
        ok &= shoot(&area, out + QStringLiteral("/image_area_split_clipping.png"));
        area.setZoom(3);
        area.setCenterOn(QPointF(320, 210));
        ok &= shoot(&area, out + QStringLiteral("/image_area_zoomed_checkers.png"));
        area.setViewMode(ImageArea::VIEW_DOUBLE);
        ok &= shoot(&area, out + QStringLiteral("/image_area_double.png"));
    }
    QThreadPool::globalInstance()->waitForDone();
    return ok ? 0 : 1;
}
