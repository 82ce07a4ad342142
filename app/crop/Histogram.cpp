#include "Histogram.h"

#include <QPainter>
#include <QPolygon>
#include <cstring>

#include "QLMVPlatform.h"

Histogram::Histogram(QWidget* parent) : QFrame(parent) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("Histogram"));
    resize(400, 300);
    setWindowTitle(tr("Frame"));
    setAccessibleName(tr("histogram"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
}

void Histogram::clear() {
    std::memset(&m_histogram, 0, sizeof m_histogram);
    update();
}

void Histogram::fill(QLMVPlatform* platform, bool original, LMVCropSettings* crop) {
    if (!platform) return;
    if (platform->getHistogram(&m_histogram, crop, original) == 0) update();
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
    const float sx = float(W) / 256, sy = float(H) / 255;
    const QColor colours[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                               QColor(255, 255, 255)};
    const uint8_t* rows[4] = {m_histogram.red, m_histogram.green, m_histogram.blue,
                              m_histogram.luminance};
    for (int r = 0; r < 4; ++r) {
        QPolygon curve;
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
