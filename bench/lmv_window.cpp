// How quickly the program answers: the whole program (its start-up, window, image loader and
// platform) is run headless on real photographs of 4 and 15 megapixels (the desktop wallpapers
// of package plasma-workspace-wallpapers), 1, 6 and 24 at a time, each case in a fresh process
// over a private home. Printed per case: time from the window showing to the uncorrected and
// to the corrected preview on screen, time to switch to a preloaded and to a not-preloaded
// photograph (Dual View included; paging on through photographs not loaded without waiting),
// time to the full-resolution corrected picture at 100 %, resident and allocated memory with
// all open (once the page settled and its preloads hold their pictures), per open photograph
// beyond the one being edited and after Close All (against a fresh start), where the time went
// per stage, and a batch job's analyse and Save All times against a `vips sharpen` loop over
// the same files, run in the same case.
//
//   lmv_window [--quick] [--job-only] [--autocrop] [--counts 1,6,24] [--sizes 4,15] [--repeat N]
//
// With LMV_WINDOW_BENCH_TRACE set, each switch writes what it waits for to the cases' error
// output, which LMV_WINDOW_BENCH_STDERR=<file> keeps (LMV_STAGE_TRACE adds the stages).
//
// --quick runs 1 and 6 photographs of 4 MP only. Only the ratios compare across machines.
#include <execinfo.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "../tests/support/test_home.h"
#include "AllocatorTrim.h"
#include "DoubleImageArea.h"
#include "ImageItem.h"
#include "ImageLoader.h"
#include "JobConfiguration.h"
#include "LMVMainWindow.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "PageGridView.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "SingleImageArea.h"
#include "StageTimes.h"
#include "Startup.h"

namespace {

const char* const kChildVariable = "LMV_WINDOW_BENCH_CASE";

QElapsedTimer& processClock() {
    static QElapsedTimer clock;
    return clock;
}

// The ms from the process's start (its exec) to main, to 10 ms: the kernel keeps the start in
// clock ticks since boot.
double msBeforeMain() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20) return 0;
    const double startTicks = fields.at(19).toDouble();  // field 22 of the whole line
    timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ms = (now.tv_sec + now.tv_nsec / 1e9) * 1000.0 -
                      startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
    return std::max(0.0, ms);
}

double& premainMs() {
    static double ms = 0;
    return ms;
}

// The resident MB of this process now, or (peak) the most it has held.
double residentMB(bool peak = false) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray key = peak ? "VmHWM:" : "VmRSS:";
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Bytes the allocator hands out at the moment, mapped blocks included.
double heapInUseMB() {
    const struct mallinfo2 info = mallinfo2();
    return (info.uordblks + info.hblkhd) / 1048576.0;
}

// CPU ms (user and system) of this process, or of its waited-for children.
double cpuMs(int who = RUSAGE_SELF) {
    struct rusage usage {};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// CPU ms (user and system) of the calling thread since it started.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// The machine's load average over the last minute.
double loadAverage() {
    double load[1] = {-1};
    getloadavg(load, 1);
    return load[0];
}

void result(const char* key, double value) {
    std::printf("result %s %.1f\n", key, value);
    std::fflush(stdout);
}

// ---------------------------------------------------------------- the child: one case

// Watches the image areas of the window: when does a photograph's picture, and its corrected
// preview, reach the screen (the paint of an area that holds it)?
class ScreenProbe : public QObject {
public:
    explicit ScreenProbe(MainWindow* window) : m_window(window) {}

    // Starts watching for image; times are taken from now.
    void watch(const SharedLmvImage& image, bool wantFullRes = false) {
        m_image = image;
        m_wantFullRes = wantFullRes;
        m_clock.start();
        m_picture = m_corrected = -1;
        hook();
    }
    // In Dual View only the two sides of a Dual View count.
    void setDualView(bool on) { m_dual = on; }
    qint64 pictureMs() const { return m_picture; }
    qint64 correctedMs() const { return m_corrected; }
    // The GUI thread's CPU ms from the process's start to the corrected preview on screen.
    double correctedCpuMs() const { return m_correctedCpu; }
    bool corrected() const { return m_corrected >= 0; }
    bool sawBlank() const { return m_blank; }
    void hook() {
        for (SingleImageArea* area : m_window->findChildren<SingleImageArea*>()) {
            if (m_hooked.contains(area)) continue;
            m_hooked.insert(area);
            // A view mode change replaces the areas; a new one may take a gone one's address.
            connect(area, &QObject::destroyed, this,
                    [this, area](QObject*) { m_hooked.remove(area); });
            area->viewport()->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_image) judge();
        return QObject::eventFilter(watched, event);
    }

private:
    QList<SingleImageArea*> areasShowing() const {
        QList<SingleImageArea*> areas;
        if (m_dual) {
            for (DoubleImageArea* dual : m_window->findChildren<DoubleImageArea*>())
                if (dual->isVisible() && dual->originalArea()->lmvImage() == m_image &&
                    dual->correctedArea()->lmvImage() == m_image)
                    areas << dual->originalArea() << dual->correctedArea();
            return areas;
        }
        for (QObject* hooked : m_hooked) {
            auto* area = static_cast<SingleImageArea*>(hooked);
            if (area->isVisible() && area->lmvImage() == m_image) areas << area;
        }
        return areas;
    }
    void judge() {
        // New areas are looked for at most every 50 ms: a search of the whole window on each
        // paint would hold the GUI thread the bench measures.
        if (!m_hookedAt.isValid() || m_hookedAt.elapsed() >= 50) {
            hook();
            m_hookedAt.start();
        }
        QList<SingleImageArea*> areas = areasShowing();
        if (areas.isEmpty()) {
            // A photograph no longer open gets no area: the window is not searched on each
            // paint for one (a job's saves close its photographs while the spinner paints).
            if (!m_window->openFileManager()->images().contains(m_image)) return;
            hook();
            areas = areasShowing();
        }
        if (areas.isEmpty()) return;
        bool picture = true, corrected = true;
        const QImage wanted =
            m_image->image(m_wantFullRes ? LmvImage::FullResCorrected : LmvImage::LowResCorrected);
        for (SingleImageArea* area : areas) {
            const auto mode = area->displayMode();
            const bool showsOriginal = mode != AbstractImageArea::SHOW_EDITED;
            const bool showsEdited = mode != AbstractImageArea::SHOW_ORIGINAL;
            if (showsOriginal && area->originalItem()->getImage().isNull()) picture = false;
            if (showsEdited) {
                const QImage shown = area->editedItem()->getImage();
                if (shown.isNull()) picture = false;
                if (wanted.isNull() || shown.cacheKey() != wanted.cacheKey()) corrected = false;
            }
        }
        if (!picture && m_picture >= 0) m_blank = true;
        if (picture && m_picture < 0) {
            m_picture = m_clock.elapsed();
            StageTimes::mark("picture-on-screen");
        }
        if (picture && corrected && m_corrected < 0) {
            m_corrected = m_clock.elapsed();
            m_correctedCpu = threadCpuMs();
            StageTimes::mark("corrected-on-screen");
        }
    }

    MainWindow* m_window;
    SharedLmvImage m_image;
    bool m_wantFullRes = false;
    bool m_dual = false;
    QElapsedTimer m_clock;
    qint64 m_picture = -1, m_corrected = -1;
    double m_correctedCpu = -1;
    bool m_blank = false;
    QSet<QObject*> m_hooked;  // the SingleImageAreas watched
    QElapsedTimer m_hookedAt;
};

// With LMV_WINDOW_BENCH_STALL_STACKS=MS set, a watcher thread writes the GUI thread's stack to
// standard error whenever that thread has not run its 5 ms timer for MS ms (once per stall,
// again every MS ms while it lasts): where the stalls are. The frames name exported functions;
// the others are module(+offset) for addr2line.
namespace stallstacks {

std::atomic<int64_t> g_lastTickNs{0};
pthread_t g_gui;

int64_t nowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void onSignal(int) {
    void* frames[48];
    const int n = backtrace(frames, 48);
    static const char head[] = "stall-stack\n";
    (void)!write(2, head, sizeof head - 1);
    backtrace_symbols_fd(frames, n, 2);
}

void start() {
    const QByteArray ms = qgetenv("LMV_WINDOW_BENCH_STALL_STACKS");
    if (ms.isEmpty() || ms.toInt() < 1) return;
    const int64_t limitNs = int64_t(ms.toInt()) * 1000000;
    void* warm[2];
    backtrace(warm, 2);  // loads the unwinder before any signal
    g_gui = pthread_self();
    g_lastTickNs = nowNs();
    std::signal(SIGUSR2, onSignal);
    std::thread([limitNs] {
        int64_t lastShot = 0;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const int64_t now = nowNs(), tick = g_lastTickNs.load();
            if (now - tick > limitNs && now - std::max(lastShot, tick) > limitNs) {
                lastShot = now;
                std::fprintf(stderr, "stall-of %lld ms\n", (long long)((now - tick) / 1000000));
                pthread_kill(g_gui, SIGUSR2);
            }
        }
    }).detach();
}

}  // namespace stallstacks

// The GUI thread's longest stall since start: the longest gap between two runs of a 5 ms timer,
// less the 5 ms; an event handled for long (a face search on the GUI thread) shows here.
class StallWatch : public QObject {
public:
    StallWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kIntervalMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        stallstacks::start();
    }
    void start() {
        m_longest = 0;
        m_last.start();
        m_timer.start();
    }
    // The longest stall so far, the one running now included.
    double longestMs() {
        tick();
        return m_longest;
    }

private:
    static constexpr int kIntervalMs = 5;
    void tick() {
        m_longest = std::max(m_longest, m_last.nsecsElapsed() / 1e6 - kIntervalMs);
        m_last.restart();
        stallstacks::g_lastTickNs = stallstacks::nowNs();
    }
    QTimer m_timer;
    QElapsedTimer m_last;
    double m_longest = 0;
};

// Runs the event loop until done, looking every 2 ms; the GUI thread sleeps between events
// rather than spinning on a core the work being timed would use.
bool spinUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Nothing loads, corrects or waits on the pool, for quietMs in a row.
bool settle(MainWindow* window, int quietMs = 400, int ms = 120000) {
    ImageLoader* loader = window->imageLoader();
    QElapsedTimer quiet;
    quiet.start();
    const bool settled = spinUntil(
        [&] {
            bool busy = loader->numPendingLoads() > 0 ||
                        QThreadPool::globalInstance()->activeThreadCount() > 0;
            for (const SharedLmvImage& image : window->openFileManager()->images())
                busy = busy || loader->isCorrecting(image) ||
                       loader->hasPendingDisplayLoad(image) ||
                       loader->hasPendingDisplayUnload(image);
            if (busy) quiet.restart();
            return quiet.elapsed() >= quietMs;
        },
        ms);
    if (!settled)
        std::fprintf(stderr, "not settled: %d loads, %d pool threads busy\n",
                     loader->numPendingLoads(), QThreadPool::globalInstance()->activeThreadCount());
    return settled;
}

void printStages(const char* phase) {
    for (int s = 0; s < StageTimes::Count; ++s) {
        const StageTimes::Total& t = StageTimes::totals()[s];
        if (t.count == 0) continue;
        std::printf(
            "stage %s %s %lld %.1f %.1f\n", phase,
            QString(StageTimes::name(StageTimes::Stage(s))).replace(' ', '_').toUtf8().constData(),
            static_cast<long long>(t.count.load()), t.micros.load() / 1000.0,
            t.maxMicros.load() / 1000.0);
    }
    std::fflush(stdout);
}

class BenchWindow : public LMVMainWindow {
public:
    using LMVMainWindow::LMVMainWindow;
    void show() {
        LMVMainWindow::show();
        m_shownAt = processClock().elapsed();
        m_shownCpuMs = threadCpuMs();
        m_stalls.start();
        StageTimes::mark("window-shown");
        m_probe = std::make_unique<ScreenProbe>(this);
        connect(this, &MainWindow::pageLoaded, this, [this] { ++m_pagesLoaded; });
        const QList<SharedLmvImage> open = openFileManager()->images();
        if (!open.isEmpty()) m_probe->watch(openFileManager()->currentImage());
        QTimer::singleShot(0, this, [this] {
            const QByteArray mode = qgetenv(kChildVariable);
            if (mode == "job" || mode == "jobpage")
                runJob();
            else if (mode == "autocrop")
                runAutoCrop();
            else
                runOpen();
            QApplication::quit();
        });
    }

private:
    SharedLmvImage current() const { return openFileManager()->currentImage(); }

    // Times the switch to image at index until its corrected preview is on screen.
    double switchTo(int index) {
        const SharedLmvImage target = openFileManager()->images().at(index);
        m_probe->watch(target);
        QList<QMetaObject::Connection> traces;
        if (qEnvironmentVariableIsSet("LMV_WINDOW_BENCH_TRACE")) {
            QElapsedTimer* clock = new QElapsedTimer;
            clock->start();
            auto say = [clock](const QString& what) {
                std::fprintf(stderr, "trace %5lld %s\n", static_cast<long long>(clock->elapsed()),
                             qPrintable(what));
            };
            traces << connect(this, &MainWindow::pageLoaded, this, [say] { say("pageLoaded"); });
            traces << connect(
                target.data(), &LmvImage::requestImageChange, this,
                [say](LmvImage::ImageTypes t) { say(QString("images %1").arg(int(t))); });
            traces << connect(
                target.data(), &LmvImage::requestVisibilityStatusChange, this,
                [say](LmvImage::VisibilityStatus v) { say(QString("visibility %1").arg(int(v))); });
            traces << connect(
                target.data(), &LmvImage::requestLoadStatusChange, this,
                [say](LmvImage::LoadStatus v) { say(QString("load %1").arg(int(v))); });
            traces << connect(openFileManager(), &OpenFileManager::currentFileIndexChanged, this,
                              [say] { say("currentFileIndexChanged"); });
            traces << connect(imageLoader(), &ImageLoader::lowResApplicationCountChanged, this,
                              [say](int n) { say(QString("lowres done, %1 left").arg(n)); });
        }
        const auto monotonic = [] {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            return now.tv_sec + now.tv_nsec / 1e9;
        };
        if (!traces.isEmpty())
            std::fprintf(stderr, "trace switch to %d at %.6f: %d pool threads busy, %d loads\n",
                         index, monotonic(), QThreadPool::globalInstance()->activeThreadCount(),
                         imageLoader()->numPendingLoads());
        openFileManager()->selectFileByIndex(index);
        const bool shown = spinUntil([&] { return m_probe->corrected(); }, 60000);
        for (const QMetaObject::Connection& c : traces) disconnect(c);
        if (!traces.isEmpty())
            std::fprintf(stderr, "trace shown %lld at %.6f: %d pool threads busy, %d loads\n",
                         static_cast<long long>(m_probe->correctedMs()), monotonic(),
                         QThreadPool::globalInstance()->activeThreadCount(),
                         imageLoader()->numPendingLoads());
        return shown ? m_probe->correctedMs() : -1;
    }

    // The last open photograph that is neither loaded nor loading, or -1.
    int notLoaded() const {
        const QList<SharedLmvImage> open = openFileManager()->images();
        const QList<SharedLmvImage> cached = imageLoader()->imagesInCache();
        for (int i = open.size() - 1; i >= 0; --i)
            if (!cached.contains(open.at(i)) && open.at(i)->loadStatus() != LmvImage::Synced)
                return i;
        return -1;
    }

    void runOpen() {
        const QList<SharedLmvImage> open = openFileManager()->images();
        result("start_ms", m_shownAt);
        result("launch_window_ms", premainMs() + m_shownAt);
        result("launch_window_cpu_ms", m_shownCpuMs);
        if (open.isEmpty()) {
            settle(this, 1500);
            result("rss_fresh_mb", residentMB());
            result("heap_fresh_mb", heapInUseMB());
            return;
        }
        if (!spinUntil([&] { return m_probe->corrected(); }, 60000)) {
            result("first_corrected_ms", -1);
            return;
        }
        result("first_picture_ms", m_probe->pictureMs());
        result("first_corrected_ms", m_probe->correctedMs());
        result("launch_corrected_ms", premainMs() + m_shownAt + m_probe->correctedMs());
        result("launch_corrected_cpu_ms", m_probe->correctedCpuMs());
        result("first_blank", m_probe->sawBlank());
        printStages("first");
        // For a profiler: the first corrected preview alone.
        if (qEnvironmentVariableIsSet("LMV_WINDOW_BENCH_EXIT_FIRST")) std::_Exit(0);
        // The memory with all open is taken once the window holds what it keeps: the page
        // settled (its preloads start only then), the preloads done, and nothing changing in the
        // loader's cache for a second.
        spinUntil([&] { return m_pagesLoaded > 0; }, 60000);
        int held = -1;
        for (int k = 0; k < 30 && held != imageLoader()->imagesInCache().size(); ++k) {
            held = imageLoader()->imagesInCache().size();
            settle(this, 1000);
        }
        result("stall_open_ms", m_stalls.longestMs());
        printStages("open");
        result("rss_open_mb", residentMB());
        result("heap_open_mb", heapInUseMB());
        result("loaded", imageLoader()->imagesInCache().size());
        if (qEnvironmentVariableIsSet("LMV_WINDOW_BENCH_TRIM_OPEN")) {
            lmv::trimAllocator();
            result("rss_open_trimmed_mb", residentMB());
        }
        // For a heap profiler: what is allocated with all open counts as leaked.
        if (qEnvironmentVariableIsSet("LMV_WINDOW_BENCH_EXIT_OPEN")) std::_Exit(0);

        // Only switches, for a profile of the GUI thread.
        if (const int loops = qEnvironmentVariableIntValue("LMV_WINDOW_BENCH_SWITCHES")) {
            for (int k = 0; k < loops; ++k) {
                switchTo((openFileManager()->images().indexOf(current()) + 1) % open.size());
                settle(this, 100);
            }
            return;
        }
        // Switching to the next photograph, which the window preloaded.
        // The GUI thread's longest stall over a switch and what the page does until it settles.
        QList<double> preloaded;
        double switchStall = -1;
        for (int k = 0; k < 3 && open.size() > 1; ++k) {
            const int next = (openFileManager()->images().indexOf(current()) + 1) % open.size();
            if (!imageLoader()->isDisplayed(open.at(next)) ||
                open.at(next)->loadStatus() != LmvImage::Synced)
                settle(this);
            m_stalls.start();
            preloaded << switchTo(next);
            settle(this);
            switchStall = std::max(switchStall, m_stalls.longestMs());
        }
        std::sort(preloaded.begin(), preloaded.end());
        if (!preloaded.isEmpty()) result("switch_preloaded_ms", preloaded.at(preloaded.size() / 2));
        if (switchStall >= 0) result("stall_switch_ms", switchStall);

        // Dual View: turned on for the photograph shown, then switching to the next one in it.
        m_probe->watch(current());
        m_probe->setDualView(true);
        form()->doubleViewButton->click();
        m_probe->hook();  // the areas of Dual View are new
        if (spinUntil([&] { return m_probe->corrected(); }, 60000))
            result("dual_on_ms", m_probe->correctedMs());
        settle(this);
        QList<double> dual;
        for (int k = 0; k < 3 && open.size() > 1; ++k) {
            const int next = (openFileManager()->images().indexOf(current()) + 1) % open.size();
            if (!imageLoader()->isDisplayed(open.at(next)) ||
                open.at(next)->loadStatus() != LmvImage::Synced)
                settle(this);
            dual << switchTo(next);
            settle(this);
        }
        std::sort(dual.begin(), dual.end());
        if (!dual.isEmpty()) result("switch_dual_ms", dual.at(dual.size() / 2));
        form()->singleViewButton->click();
        m_probe->setDualView(false);
        settle(this);

        // Paging on through photographs that are not loaded, each switch as soon as the last
        // one's corrected preview is on screen: what the window still does for the photograph
        // left (its face mesh, the preloads around it) runs meanwhile.
        // The first of them starts from a settled window, as the switches below.
        QList<double> busy, cold;
        for (int k = 0; k < 4; ++k) {
            const int index = notLoaded();
            if (index < 0) break;
            (k == 0 ? cold : busy) << switchTo(index);
        }
        settle(this);
        std::sort(busy.begin(), busy.end());
        if (!busy.isEmpty()) result("switch_busy_ms", busy.at(busy.size() / 2));

        // Switching to a photograph that is not loaded.
        for (int k = 0; k < 2; ++k) {
            const int index = notLoaded();
            if (index < 0) break;
            cold << switchTo(index);
            settle(this);
        }
        std::sort(cold.begin(), cold.end());
        if (!cold.isEmpty()) result("switch_cold_ms", cold.at(cold.size() / 2));
        result("rss_browsed_mb", residentMB());
        result("loaded_browsed", imageLoader()->imagesInCache().size());

        // The full-resolution corrected picture at 100 %.
        SingleImageArea* area = form()->pageGridView->activeSingleArea();
        if (area) {
            m_probe->watch(current(), true);
            area->setZoom(1.0f);
            if (spinUntil([&] { return m_probe->corrected(); }, 60000))
                result("full_corrected_ms", m_probe->correctedMs());
            area->setZoomMode(AbstractImageArea::ZOOM_FIT);
            settle(this);
            result("rss_full_mb", residentMB());
        }

        StageTimes::reset();
        form()->actionCloseAll->trigger();
        settle(this, 1500);
        result("rss_closed_mb", residentMB());
        result("heap_closed_mb", heapInUseMB());
        if (qEnvironmentVariableIsSet("LMV_WINDOW_BENCH_HEAP")) {
            const struct mallinfo2 info = mallinfo2();
            result("heap_free_mb", info.fordblks / 1048576.0);
            lmv::trimAllocator();
            result("rss_trimmed_mb", residentMB());
            QFile maps(QStringLiteral("/proc/self/smaps"));
            if (maps.open(QIODevice::ReadOnly)) {
                QByteArray head;
                for (const QByteArray& line : maps.readAll().split('\n')) {
                    if (!line.isEmpty() && std::isxdigit(uchar(line[0])) && line.contains('-'))
                        head = line;
                    else if (line.startsWith("Rss:") &&
                             line.mid(4).trimmed().split(' ').first().toInt() > 4096)
                        std::fprintf(stderr, "map %s %s\n", line.constData(), head.constData());
                }
            }
            // For a heap profiler: what is still allocated after Close All counts as leaked.
            if (qEnvironmentVariableIsSet("LMV_WINDOW_BENCH_EXIT_CLOSED")) std::_Exit(0);
        }
    }

    // The job is ready for Save All: its shown photograph's corrected preview is on screen and
    // every other photograph is read for its save (or failed).
    bool jobReady() const {
        if (!m_probe->corrected()) return false;
        for (const SharedLmvImage& image : openFileManager()->images()) {
            if (image == current()) continue;
            if (imageLoader()->hasPendingLoad(image)) return false;
            if (image->loadStatus() == LmvImage::NotLoaded && !image->isUnreadable() &&
                !imageLoader()->isPreparedForSave(image))
                return false;
        }
        return true;
    }

    void runJob() {
        const QStringList files = QString::fromUtf8(qgetenv("LMV_WINDOW_BENCH_FILES")).split('\n');
        JobConfiguration job;
        job.sourceFolder = QDir(QFileInfo(files.first()).absolutePath());
        for (PresetGroup* group : presetManager()->groups())
            if (group->isCategoryGroup() && job.presetGroupName.isEmpty())
                job.presetGroupName = group->name();
        job.categoryGroup = true;
        job.outputMode = JobConfiguration::OutputToFolder;
        job.outputFolder = QString::fromUtf8(qgetenv("LMV_WINDOW_BENCH_OUT"));
        job.backupMode = JobConfiguration::BackupLeave;
        job.folderLayout = JobConfiguration::FlatFolderLayout;
        job.files = files;
        QElapsedTimer clock;
        clock.start();
        double cpu = cpuMs();
        configureJob(job);
        if (openFileManager()->images().size() != files.size()) {
            result("job_open_failed", openFileManager()->images().size());
            return;
        }
        m_probe->watch(current());
        if (!spinUntil([&] { return jobReady(); }, 600000)) {
            result("job_ready_failed", 1);
            return;
        }
        const double analysed = clock.elapsed();
        result("job_analyse_ms", analysed);
        result("stall_job_analyse_ms", m_stalls.longestMs());
        if (qgetenv(kChildVariable) == "jobpage") {
            // Paging forward once the job has settled (its page loaded, and the loader's cache
            // unchanged for a second): to the next photograph's corrected preview.
            spinUntil([&] { return m_pagesLoaded > 0; }, 60000);
            int held = -1;
            for (int k = 0; k < 30 && held != imageLoader()->imagesInCache().size(); ++k) {
                held = imageLoader()->imagesInCache().size();
                settle(this, 1000);
            }
            result("job_loaded", imageLoader()->imagesInCache().size());
            if (openFileManager()->images().size() > 1) result("job_page_ms", switchTo(1));
            return;
        }
        result("job_analyse_cpu_ms", cpuMs() - cpu);
        result("job_loaded", imageLoader()->imagesInCache().size());
        printStages("job_analyse");
        StageTimes::reset();
        clock.restart();
        cpu = cpuMs();
        m_stalls.start();
        findChild<QAction*>(QStringLiteral("actionSaveAll"))->trigger();
        spinUntil([&] { return openFileManager()->images().isEmpty(); }, 600000);
        result("job_save_ms", clock.elapsed());
        result("stall_job_save_ms", m_stalls.longestMs());
        result("job_save_cpu_ms", cpuMs() - cpu);
        result("job_peak_mb", residentMB(true));
        printStages("job_save");
    }

    // "Auto crop all" pressed while the photographs around the shown one load: as soon as a
    // second one is decoded (or the first one's corrected preview is on screen, with one open).
    // The GUI thread's longest stall from the press until the window settled, the ms the press
    // held it, and the ms until every open photograph has its head crop.
    void runAutoCrop() {
        const QList<SharedLmvImage> open = openFileManager()->images();
        const auto decoded = [&] {
            int n = 0;
            for (const SharedLmvImage& image : open)
                n += image->platform() && (image->loadStatus() == LmvImage::Decoded ||
                                           image->loadStatus() == LmvImage::Synced);
            return n;
        };
        if (!spinUntil([&] { return m_probe->corrected(); }, 60000)) return;
        spinUntil([&] { return decoded() >= std::min<int>(2, open.size()); }, 20000);
        int unknown = 0;
        for (const SharedLmvImage& image : open)
            unknown += image->platform() && image->faceState() == LmvImage::FacesUnknown;
        result("autocrop_loaded", decoded());
        result("autocrop_unknown", unknown);
        QHeadCropProperties head;
        head.headSize = 3.0;
        head.widthRatio = 4;
        head.heightRatio = 5;
        m_stalls.start();
        QElapsedTimer clock;
        clock.start();
        openFileManager()->setHeadCropToAll(head);
        result("autocrop_call_ms", clock.nsecsElapsed() / 1e6);
        spinUntil(
            [&] {
                for (const SharedLmvImage& image : open)
                    if (!image->cropSettings().useAHC) return false;
                return true;
            },
            60000);
        result("autocrop_done_ms", clock.elapsed());
        settle(this);
        result("stall_autocrop_ms", m_stalls.longestMs());
    }

    qint64 m_shownAt = 0;
    double m_shownCpuMs = 0;  // the GUI thread's CPU from the process's start
    int m_pagesLoaded = 0;
    StallWatch m_stalls;
    std::unique_ptr<ScreenProbe> m_probe;
};

int runChild(int argc, char** argv) {
    test_support::TestHome home("LMV_WINDOW_BENCH_HOME", "kestrum-window-bench");
    if (!home.valid()) return 2;
    {
        // A start that is not the first: no What's New box.
        QSettings settings(QDir(home.path()).filePath("config/Lumora/Lumora Kestrum v5.conf"),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("WhatsNewDialog/LastShownVersion"),
                          QStringLiteral("5.1.0.3237"));
    }
    return KestrumStartup::main<BenchWindow>(argc, argv);
}

// ---------------------------------------------------------------- the driver

struct Case {
    int megapixels;
    int count;
    QMap<QString, double> values;
    QMap<QString, QString> stages;  // phase -> lines
    double vipsMs = 0;
    double vipsCpuMs = 0;
};

QStringList wallpapers(const QStringList& sizes) {
    QStringList found;
    QDirIterator it(QStringLiteral("/usr/share/wallpapers"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        for (const QString& size : sizes)
            if (QFileInfo(path).fileName() == size) found << path;
    }
    found.sort();
    return found;
}

// The photographs of one size as JPEG files in dir: the JPEGs as they are, the PNGs of that size
// converted by vips.
QStringList photosOfSize(int megapixels, const QDir& dir) {
    const QString size =
        megapixels == 4 ? QStringLiteral("2560x1600") : QStringLiteral("5120x2880");
    QStringList photos;
    for (const QString& path : wallpapers({size + ".jpg", size + ".png"})) {
        const QString name =
            QFileInfo(path).dir().path().section('/', -3, -3) + QLatin1Char('_') + size + ".jpg";
        const QString target = dir.filePath(name);
        if (path.endsWith(QLatin1String(".jpg"))) {
            QFile::copy(path, target);
        } else if (QProcess::execute(QStringLiteral("vips"),
                                     {QStringLiteral("copy"), path, target + "[Q=92]"}) != 0) {
            continue;
        }
        photos << target;
    }
    return photos;
}

// count photographs in a folder of their own, cycling through the photographs: the first round
// copies them, each later round writes them turned another way (mirrored, upside down, both) so
// that no two files of a case (of up to four rounds) hold the same pixels.
QStringList caseFiles(const QStringList& photos, int count, const QDir& dir) {
    static const QStringList kTurns[] = {{QStringLiteral("flip"), QStringLiteral("horizontal")},
                                         {QStringLiteral("flip"), QStringLiteral("vertical")},
                                         {QStringLiteral("rot"), QStringLiteral("d180")}};
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString source = photos.at(i % photos.size());
        const QString target = dir.filePath(QStringLiteral("p%1_%2")
                                                .arg(i, 2, 10, QLatin1Char('0'))
                                                .arg(QFileInfo(source).fileName()));
        const int round = i / photos.size();
        if (round == 0) {
            QFile::copy(source, target);
        } else {
            const QStringList& turn = kTurns[(round - 1) % 3];
            if (QProcess::execute(QStringLiteral("vips"),
                                  {turn.at(0), source, target + "[Q=92]", turn.at(1)}) != 0)
                QFile::copy(source, target);
        }
        files << target;
    }
    return files;
}

void runCase(const QString& self, const QByteArray& mode, const QStringList& args,
             const QStringList& files, const QString& out, Case* c) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVariable, mode);
    env.insert(QStringLiteral("LMV_STAGE_TIMES"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LMV_WINDOW_BENCH_FILES"), files.join('\n'));
    env.insert(QStringLiteral("LMV_WINDOW_BENCH_OUT"), out);
    env.remove(QStringLiteral("LMV_WINDOW_BENCH_HOME"));
    child.setProcessEnvironment(env);
    // The cases' standard error goes to the file LMV_WINDOW_BENCH_STDERR names, else nowhere.
    const QString errors = env.value(QStringLiteral("LMV_WINDOW_BENCH_STDERR"));
    child.setStandardErrorFile(errors.isEmpty() ? QProcess::nullDevice() : errors,
                               QIODevice::Append);
    child.start(self, args);
    child.waitForFinished(900000);
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 3 && words[0] == "result")
            c->values[QString::fromUtf8(words[1])] = words[2].toDouble();
        else if (words.size() == 6 && words[0] == "stage")
            c->stages[QString::fromUtf8(words[1])] += QString::fromUtf8(line) + '\n';
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        c->values[QStringLiteral("exit")] = child.exitCode();
}

double vipsSharpenLoop(const QStringList& files, const QDir& out, double* cpu) {
    QElapsedTimer clock;
    clock.start();
    const double before = cpuMs(RUSAGE_CHILDREN);
    for (const QString& file : files)
        QProcess::execute(
            QStringLiteral("vips"),
            {QStringLiteral("sharpen"), file, out.filePath(QFileInfo(file).fileName()) + "[Q=92]"});
    *cpu = cpuMs(RUSAGE_CHILDREN) - before;
    return clock.elapsed();
}

QString value(const Case& c, const char* key, double scale = 1.0) {
    if (!c.values.contains(key)) return QStringLiteral("-");
    return QString::number(c.values.value(key) * scale, 'f', 0);
}

int runDriver(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> counts{1, 6, 24}, sizes{4, 15};
    int repeat = 1;
    bool jobOnly = false;
    bool autoCrop = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--quick") {
            counts = {1, 6};
            sizes = {4};
        } else if (args[i] == "--counts" && i + 1 < args.size()) {
            counts.clear();
            for (const QString& n : args[++i].split(',')) counts << n.toInt();
        } else if (args[i] == "--sizes" && i + 1 < args.size()) {
            sizes.clear();
            for (const QString& n : args[++i].split(',')) sizes << n.toInt();
        } else if (args[i] == "--job-only") {
            jobOnly = true;
        } else if (args[i] == "--autocrop") {
            autoCrop = true;
        } else if (args[i] == "--repeat" && i + 1 < args.size()) {
            repeat = std::max(1, args[++i].toInt());
        }
    }
    QTemporaryDir work;
    if (!work.isValid()) return 1;
    const QString self = QCoreApplication::applicationFilePath();

    Case fresh{0, 0, {}, {}, 0, 0};
    if (!jobOnly && !autoCrop) runCase(self, "open", {}, {}, QString(), &fresh);
    const double freshMB = fresh.values.value(QStringLiteral("rss_fresh_mb"));
    if (!autoCrop)
        std::printf("fresh start: %.0f MB resident, %.0f MB allocated\n\n", freshMB,
                    fresh.values.value(QStringLiteral("heap_fresh_mb")));

    QList<Case> cases;
    for (int megapixels : sizes) {
        QDir sizeDir(work.path());
        sizeDir.mkpath(QString::number(megapixels));
        sizeDir.cd(QString::number(megapixels));
        const QStringList photos = photosOfSize(megapixels, sizeDir);
        if (photos.isEmpty()) {
            std::fprintf(stderr,
                         "no %d MP photographs under /usr/share/wallpapers "
                         "(package plasma-workspace-wallpapers)\n",
                         megapixels);
            return 1;
        }
        for (int count : counts) {
            for (int r = 0; r < repeat; ++r) {
                QDir caseDir(sizeDir.path());
                const QString name = QStringLiteral("case%1_%2").arg(count).arg(r);
                caseDir.mkpath(name);
                caseDir.cd(name);
                const QStringList files = caseFiles(photos, count, caseDir);
                Case c{megapixels, count, {}, {}, 0, 0};
                if (autoCrop) {
                    runCase(self, "autocrop", files, files, QString(), &c);
                    cases << c;
                    caseDir.removeRecursively();
                    continue;
                }
                if (!jobOnly) runCase(self, "open", files, files, QString(), &c);
                // The batch job and its peer, over the same files, one after the other.
                QDir out(caseDir.path());
                out.mkpath("job");
                out.mkpath("vips");
                runCase(self, "job", {QStringLiteral("--job")}, files, out.filePath("job"), &c);
                if (count > 1) {
                    out.mkpath("page");
                    Case paging = c;
                    runCase(self, "jobpage", {QStringLiteral("--job")}, files, out.filePath("page"),
                            &paging);
                    if (paging.values.contains(QStringLiteral("job_page_ms"))) {
                        c.values[QStringLiteral("job_page_ms")] =
                            paging.values.value(QStringLiteral("job_page_ms"));
                        c.values[QStringLiteral("job_page_held")] =
                            paging.values.value(QStringLiteral("job_loaded"));
                    }
                }
                out.cd("vips");
                c.vipsMs = vipsSharpenLoop(files, out, &c.vipsCpuMs);
                cases << c;
                // LMV_WINDOW_BENCH_KEEP=DIR keeps the job's files, a folder a case.
                const QString keep = QString::fromUtf8(qgetenv("LMV_WINDOW_BENCH_KEEP"));
                if (!keep.isEmpty() && QDir().mkpath(keep))
                    QDir().rename(
                        QDir(caseDir.path()).filePath(QStringLiteral("job")),
                        QDir(keep).filePath(QStringLiteral("%1mp_%2").arg(megapixels).arg(name)));
                caseDir.removeRecursively();
            }
        }
    }

    if (autoCrop) {
        std::printf(
            "\"Auto crop all\" pressed once a second photograph is decoded: photographs decoded "
            "then, of them with the face mesh not known, ms the press held the GUI thread, ms "
            "until every photograph had its head crop, the GUI thread's longest stall (ms) from "
            "the press until the window settled:\n");
        std::printf("%-6s %5s %7s %7s %7s %7s %7s\n", "MP", "open", "loaded", "unknown", "press",
                    "done", "stall");
        for (const Case& c : cases)
            std::printf(
                "%-6d %5d %7s %7s %7s %7s %7s\n", c.megapixels, c.count,
                qPrintable(value(c, "autocrop_loaded")), qPrintable(value(c, "autocrop_unknown")),
                qPrintable(value(c, "autocrop_call_ms")), qPrintable(value(c, "autocrop_done_ms")),
                qPrintable(value(c, "stall_autocrop_ms")));
        return 0;
    }
    std::printf(
        "%-6s %5s %7s %7s %7s %7s %7s %7s %7s %7s %7s %5s %7s %7s %7s %7s %7s %7s %7s %7s %6s "
        "%6s %6s\n",
        "MP", "open", "pict", "corr", "switch", "dual", "dualsw", "cold", "busy", "full", "RSSall",
        "held", "MB/ph", "heap/ph", "closed", "+fresh", "analyse", "save", "job", "vips", "ratio",
        "stall", "stallsw");
    QMap<int, double> oneOpen, oneHeap;
    for (const Case& c : cases)
        if (c.count == 1) {
            oneOpen[c.megapixels] = c.values.value(QStringLiteral("rss_open_mb"));
            oneHeap[c.megapixels] = c.values.value(QStringLiteral("heap_open_mb"));
        }
    for (const Case& c : cases) {
        const double all = c.values.value(QStringLiteral("rss_open_mb"));
        const double perPhoto = c.count > 1 && oneOpen.contains(c.megapixels)
                                    ? (all - oneOpen[c.megapixels]) / (c.count - 1)
                                    : 0;
        const double heapPerPhoto =
            c.count > 1 && oneHeap.contains(c.megapixels)
                ? (c.values.value(QStringLiteral("heap_open_mb")) - oneHeap[c.megapixels]) /
                      (c.count - 1)
                : 0;
        const double closed = c.values.value(QStringLiteral("rss_closed_mb"));
        const double job = c.values.value(QStringLiteral("job_analyse_ms")) +
                           c.values.value(QStringLiteral("job_save_ms"));
        std::printf(
            "%-6d %5d %7s %7s %7s %7s %7s %7s %7s %7s %7s %5s %7s %7s %7s %7s %7s %7s %7.0f %7.0f "
            "%6.2f %6s %6s\n",
            c.megapixels, c.count, qPrintable(value(c, "first_picture_ms")),
            qPrintable(value(c, "first_corrected_ms")), qPrintable(value(c, "switch_preloaded_ms")),
            qPrintable(value(c, "dual_on_ms")), qPrintable(value(c, "switch_dual_ms")),
            qPrintable(value(c, "switch_cold_ms")), qPrintable(value(c, "switch_busy_ms")),
            qPrintable(value(c, "full_corrected_ms")), qPrintable(value(c, "rss_open_mb")),
            qPrintable(value(c, "loaded")),
            c.count > 1 ? qPrintable(QString::number(perPhoto, 'f', 0)) : "-",
            c.count > 1 ? qPrintable(QString::number(heapPerPhoto, 'f', 0)) : "-",
            qPrintable(value(c, "rss_closed_mb")),
            qPrintable(QString::number(closed - freshMB, 'f', 0)),
            qPrintable(value(c, "job_analyse_ms")), qPrintable(value(c, "job_save_ms")), job,
            c.vipsMs, c.vipsMs > 0 ? job / c.vipsMs : 0.0, qPrintable(value(c, "stall_open_ms")),
            qPrintable(value(c, "stall_switch_ms")));
        if (c.values.contains(QStringLiteral("first_blank")) &&
            c.values.value(QStringLiteral("first_blank")) > 0)
            std::printf("       (an area went blank after showing a picture)\n");
        if (c.values.contains(QStringLiteral("exit")))
            std::printf("       (the case ended with status %.0f)\n",
                        c.values.value(QStringLiteral("exit")));
    }
    std::printf(
        "\nlaunch: ms from the program's start (its exec) to the window showing and to the "
        "first corrected preview on screen (fresh: no photograph given), each with the GUI "
        "thread's CPU ms until then, and the load average:\n%-6s %5s %7s %5s %9s %5s %6s\n",
        "MP", "open", "window", "cpu", "corrected", "cpu", "load");
    const QString load = QString::number(loadAverage(), 'f', 1);
    std::printf("%-6s %5d %7s %5s %9s %5s %6s\n", "fresh", 0,
                qPrintable(value(fresh, "launch_window_ms")),
                qPrintable(value(fresh, "launch_window_cpu_ms")), "-", "-", qPrintable(load));
    for (const Case& c : cases)
        if (c.values.contains(QStringLiteral("launch_window_ms")))
            std::printf("%-6d %5d %7s %5s %9s %5s %6s\n", c.megapixels, c.count,
                        qPrintable(value(c, "launch_window_ms")),
                        qPrintable(value(c, "launch_window_cpu_ms")),
                        qPrintable(value(c, "launch_corrected_ms")),
                        qPrintable(value(c, "launch_corrected_cpu_ms")), qPrintable(load));
    std::printf(
        "\npict/corr: ms from the window showing to the uncorrected / corrected preview on "
        "screen; switch/cold: ms to the corrected preview after switching to a preloaded / "
        "not-loaded photograph; busy: the same, switching on as soon as the last switch's "
        "corrected preview is on screen; dual: ms from turning Dual View on to both sides on "
        "screen; "
        "dualsw: ms of a switch to a preloaded photograph in Dual View; full: ms to the "
        "full-resolution corrected picture at 100 %%; "
        "RSSall: resident MB with all open, once the page settled and the preloads hold their "
        "pictures; held: photographs holding their pictures then; MB/ph, heap/ph: resident and "
        "allocated MB per open photograph beyond one; closed: resident MB after Close "
        "All, +fresh: above a fresh start; analyse/save: ms of a batch job; job: their sum; "
        "vips: ms of a vips sharpen loop over the same files; ratio = job / vips; stall: the "
        "GUI thread's longest stall (ms no 5 ms timer ran) from the window showing until the "
        "page settled, stallsw: the same over a switch to a preloaded photograph until the "
        "window settled (the longest of three).\n\n");

    std::printf(
        "the batch job's CPU (user + system ms; cores = CPU / wall), its peak resident MB, and "
        "the ms from paging forward in a settled job to the next photograph's corrected "
        "preview, and how many photographs held their pictures before it; the GUI thread's "
        "longest stall (ms) while the job analysed (from the window showing) and while it "
        "saved:\n");
    std::printf("%-6s %5s %9s %6s %9s %6s %9s %6s %9s %8s %8s %5s %7s %7s\n", "MP", "count",
                "analyse", "cores", "save", "cores", "vips", "cores", "CPU ratio", "peak MB",
                "page ms", "held", "stall a", "stall s");
    for (const Case& c : cases) {
        if (!c.values.contains(QStringLiteral("job_save_cpu_ms"))) continue;
        const double analyse = c.values.value(QStringLiteral("job_analyse_cpu_ms"));
        const double save = c.values.value(QStringLiteral("job_save_cpu_ms"));
        const auto cores = [](double cpu, double wall) { return wall > 0 ? cpu / wall : 0.0; };
        std::printf(
            "%-6d %5d %9.0f %6.1f %9.0f %6.1f %9.0f %6.1f %9.2f %8.0f %8s %5s %7s %7s\n",
            c.megapixels, c.count, analyse,
            cores(analyse, c.values.value(QStringLiteral("job_analyse_ms"))), save,
            cores(save, c.values.value(QStringLiteral("job_save_ms"))), c.vipsCpuMs,
            cores(c.vipsCpuMs, c.vipsMs), c.vipsCpuMs > 0 ? (analyse + save) / c.vipsCpuMs : 0.0,
            c.values.value(QStringLiteral("job_peak_mb")), qPrintable(value(c, "job_page_ms")),
            qPrintable(value(c, "job_page_held")), qPrintable(value(c, "stall_job_analyse_ms")),
            qPrintable(value(c, "stall_job_save_ms")));
    }
    std::printf("\n");

    std::printf("where the time goes (stage, calls, total ms, longest ms):\n");
    for (const Case& c : cases) {
        for (const QString& phase : {QStringLiteral("first"), QStringLiteral("open"),
                                     QStringLiteral("job_analyse"), QStringLiteral("job_save")}) {
            if (!c.stages.contains(phase)) continue;
            std::printf("  %d MP x %d, %s:\n", c.megapixels, c.count, qPrintable(phase));
            for (const QString& line : c.stages.value(phase).split('\n', Qt::SkipEmptyParts)) {
                const QStringList w = line.split(' ');
                std::printf("    %-16s %5s %9s %8s\n", qPrintable(w[2]), qPrintable(w[3]),
                            qPrintable(w[4]), qPrintable(w[5]));
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    processClock().start();
    premainMs() = msBeforeMain();
    if (qEnvironmentVariableIsSet(kChildVariable)) return runChild(argc, argv);
    return runDriver(argc, argv);
}
