// lmv_looks [COUNT]: writes COUNT (default 300) 17-point tables into one folder of a fresh
// looks location, times the folder scan, then shows the looks panel offscreen on a generated
// photograph and, while every table renders, scrolls the thumbnails and picks looks. A timer on
// the GUI thread pings every 10 ms; the longest wait between pings is printed.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Environment.h"
#include "LookDirectoryLoader.h"
#include "LookFile.h"
#include "LookGroup.h"
#include "LooksModel.h"
#include "LooksThumbnailCategoryView.h"
#include "LooksViewWidget.h"
#include "ToolHeaderWidget.h"

namespace {

// Writes a .cube text table of 17 x 17 x 17 = 4913 rows after the size line. A file that cannot be
// opened ends the program with status 2.
void writeTable(const QString& path, int seed) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::exit(2);
    QTextStream out(&file);
    const int n = 17;
    out << "LUT_3D_SIZE " << n << "\n";
    // k runs from 0.5 to 1.49 and repeats every 100 seeds: seed 50 gives 1.0, an identity table,
    // and so does seed 150.
    const double k = 0.5 + (seed % 100) / 100.0;
    // Red has to be the innermost loop, since the format lists red as the fastest-changing index.
    // At k = 0.5 the top red entry is 16 * 0.5 / 16 = 0.5, while the top blue one is 2.0 held at
    // 1.0.
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r)
                out << std::min(1.0, r * k / (n - 1)) << ' ' << g / double(n - 1) << ' '
                    << std::min(1.0, b / k / (n - 1)) << '\n';
}

}  // namespace

// Sets up a throwaway home, fills it with tables, times the scan, then drives the panel until the
// thumbnails are there or ten minutes have passed. The exit status is 0 when the rendered count
// reaches the requested one.
int main(int argc, char** argv) {
    QTemporaryDir home;
    // These variables are set before the application object and before Environment is asked for a
    // location, so that paths derived from them fall inside the temporary folder.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Environment::initApp("Lumora", "Lumora Kestrum v5", "5.1.0.3237");
    Environment::setBinDirectory(LMV_LIB_DIR);
    // Text that is not a number becomes 0 and is raised to 1. The row picked further down is taken
    // modulo this count, so it must never be 0.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    const QString folder = Environment::looksLocation() + "Output/Many";
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i)
        writeTable(QStringLiteral("%1/look%2.cube").arg(folder).arg(i, 3, 10, QLatin1Char('0')), i);
    QImage photo(3000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 255 / photo.width(), y * 255 / photo.height(), 128));
    const QString photoPath = home.filePath("photo.jpg");
    photo.save(photoPath, "JPG");

    QElapsedTimer scan;
    // The timed span covers building the loader, loading and fetching the groups; writing the
    // tables is already over.
    scan.start();
    LookDirectoryLoader loader(Environment::looksLocation() + "/Output");
    loader.load(QString());
    const QList<LookGroup*> groups = loader.groups();
    const qint64 scanMs = scan.elapsed();

    LooksViewWidget panel;
    panel.resize(305, 900);
    panel.show();
    panel.toolHeaderWidget->getShowButton()->setChecked(true);
    panel.setOutputLooks(groups);
    LooksModel* model = panel.model();

    qint64 longest = 0;
    // restart() returns the milliseconds since the previous ping and begins the next interval, so
    // a blocked GUI thread shows up as one long gap.
    QElapsedTimer sincePing;
    sincePing.start();
    QTimer ping;
    // A coarse timer may shift its ticks to save wake-ups, which would blur a 10 ms period.
    ping.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ping, &QTimer::timeout,
                     [&] { longest = std::max(longest, sincePing.restart()); });
    ping.start(10);

    QElapsedTimer render;
    render.start();
    panel.startThumbnailsProcessing(photoPath, nullptr);
    QScrollBar* bar = panel.thumbnailCategoryView->verticalScrollBar();
    int step = 0, rendered = 0;
    const QModelIndex group = model->index(0, 0);
    // The time limit of 600000 ms ends a run in which some thumbnail never arrives; the partial
    // count then makes the exit status 1.
    while (rendered < count && render.elapsed() < 600000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (++step % 50 == 0) {
            // Scrolls by 137 and wraps: with a maximum of 1000, 900 becomes 1037 % 1000 = 37. The
            // lower bound of 1 avoids a modulo by zero while there is nothing to scroll.
            bar->setValue((bar->value() + 137) % std::max(1, bar->maximum()));
            // Pass 50 picks row 1, pass 100 row 2, and the modulo leads back to row 0 after the
            // last look.
            model->setCurrentLook(model->index((step / 50) % count, 0, group));
        }
        // Counted afresh on each pass instead of added up, because a look may be in any state
        // between passes. It counts once its indicator is off and it has a picture.
        rendered = 0;
        for (Look* look : groups.first()->looks())
            rendered += !look->loadingIndicator() && !look->thumbnail().isNull();
    }
    const qint64 renderMs = render.elapsed();
    // The first ping after start-up work is not part of the rendering.
    std::printf("tables: %d\nscan: %lld ms\nrendered: %d in %lld ms\nlongest GUI wait: %lld ms\n",
                count, static_cast<long long>(scanMs), rendered, static_cast<long long>(renderMs),
                static_cast<long long>(longest));
    // The order matters: stop the processor, wait until the pool is idle, and delete the looks
    // after that, so no pooled task is running while they go away.
    model->thumbnailProcessor()->stop(true);
    QThreadPool::globalInstance()->waitForDone();
    qDeleteAll(groups);
    qDeleteAll(loader.files());
    return rendered == count ? 0 : 1;
}
