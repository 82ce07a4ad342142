/*
 * Reads histograms from the platform on one background thread and paints the latest as four
 * overlaid curves. A fill takes the next number from a shared counter, and its result comes back
 * as a queued call on the application's thread, where it is stored and painted only if that number
 * is still the latest. Clearing raises the same counter.
 */
#include "Histogram.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QPolygon>
#include <QThreadPool>
#include <cstring>

#include "QLMVPlatform.h"

namespace {

// The fills' own thread: they wait on the platform, not on the shared pool's work.
QThreadPool& fillPool() {
    // Created on first use and never deleted: a QThreadPool's destructor waits for its tasks,
    // which would hold up the program's exit.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

}  // namespace

Histogram::Histogram(QWidget* parent) : QFrame(parent), m_latest(std::make_shared<quint64>(0)) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("Histogram"));
    resize(400, 300);
    setWindowTitle(tr("Frame"));
    setAccessibleName(tr("histogram"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
}

void Histogram::clear() {
    // Makes a fill still under way outdated, so that its result cannot undo the clearing.
    ++*m_latest;
    std::memset(&m_histogram, 0, sizeof m_histogram);
    update();
}

void Histogram::waitForFills() {
    fillPool().waitForDone();
}

void Histogram::fill(QLMVPlatform* platform, bool original, LMVCropSettings* crop,
                     std::shared_ptr<void> holder) {
    // Returns before the counter is raised, so an earlier fill still running can show its result.
    if (!platform) return;
    const quint64 request = ++*m_latest;
    const bool cropped = crop != nullptr;
    // The region is copied here, so the caller's crop need not outlive the call.
    const LMVCropSettings region = crop ? *crop : LMVCropSettings{};
    QPointer<Histogram> self(this);
    std::shared_ptr<quint64> latest = m_latest;
    fillPool().start([=, holder = std::move(holder)]() mutable {
        LMV_HISTOGRAM taken{};
        LMVCropSettings within = region;
        const bool ok = platform->getHistogram(&taken, cropped ? &within : nullptr, original) == 0;
        // The holder goes with the result, to be let go on the widget's thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, latest, request, ok, taken, holder = std::move(holder)]() mutable {
                holder.reset();
                // With fills 5 and 6 asked for, the result of 5 finds the counter at 6 and is
                // dropped. The counter is shared, so it outlives the widget.
                if (!self || *latest != request || !ok) return;
                self->m_histogram = taken;
                self->update();
            },
            Qt::QueuedConnection);
    });
}

void Histogram::paintEvent(QPaintEvent*) {
    const int W = width(), H = height();
    QPainter painter(this);
    const QRect area(0, 0, W - 1, H - 1);
    painter.setBrush(QColor(61, 61, 61));
    painter.drawRect(area);
    if (W < 256) {
        painter.setPen(QColor(117, 117, 117));
        painter.drawText(area, Qt::AlignCenter, tr("Invalid histogram data."));
        return;
    }
    // At a width of 512 entry 100 lies at x = 200; at a height of 510 a value of 200 lies at y =
    // (255 - 200) * 2 = 110.
    const float sx = float(W) / 256, sy = float(H) / 255;
    const QColor colours[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                               QColor(255, 255, 255)};
    const uint8_t* rows[4] = {m_histogram.red, m_histogram.green, m_histogram.blue,
                              m_histogram.luminance};
    for (int r = 0; r < 4; ++r) {
        QPolygon curve;
        // Starting with the bottom corners, right then left, lets the curve run left to right and
        // the closing edge shut the area beneath it.
        curve << QPoint(W - 1, H - 1) << QPoint(0, H - 1);
        for (int i = 0; i < 256; ++i)
            curve << QPoint(int(float(i) * sx), int(float(255 - rows[r][i]) * sy));
        QColor fill = colours[r];
        fill.setAlpha(127);
        painter.setPen(QPen(colours[r], 1));
        painter.setBrush(fill);
        painter.drawPolygon(curve, Qt::OddEvenFill);
    }
}
