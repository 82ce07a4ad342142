#include "WaitingSpinnerWidget.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

WaitingSpinnerWidget::WaitingSpinnerWidget(QWidget* parent, bool centerOnParent,
                                           bool disableParentWhenSpinning)
    : QWidget(parent),
      m_centerOnParent(centerOnParent),
      m_disableParentWhenSpinning(disableParentWhenSpinning) {
    initialize();
}

WaitingSpinnerWidget::WaitingSpinnerWidget(Qt::WindowModality modality, QWidget* parent,
                                           bool centerOnParent, bool disableParentWhenSpinning)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_centerOnParent(centerOnParent),
      m_disableParentWhenSpinning(disableParentWhenSpinning) {
    initialize();
    setWindowModality(modality);
    setAttribute(Qt::WA_TranslucentBackground);
}

void WaitingSpinnerWidget::initialize() {
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &WaitingSpinnerWidget::rotate);
    updateSize();
    updateTimer();
    hide();
}

void WaitingSpinnerWidget::start() {
    updatePosition();
    m_isSpinning = true;
    show();
    if (parentWidget() && m_disableParentWhenSpinning) parentWidget()->setEnabled(false);
    if (!m_timer->isActive()) {
        m_timer->start();
        m_currentCounter = 0;
    }
}

void WaitingSpinnerWidget::stop() {
    m_isSpinning = false;
    hide();
    if (parentWidget() && m_disableParentWhenSpinning) parentWidget()->setEnabled(true);
    if (m_timer->isActive()) {
        m_timer->stop();
        m_currentCounter = 0;
    }
}

void WaitingSpinnerWidget::rotate() {
    ++m_currentCounter;
    if (m_currentCounter >= m_numberOfLines) m_currentCounter = 0;
    update();
}

void WaitingSpinnerWidget::setRoundness(double roundness) {
    m_roundness = std::max(0.0, std::min(100.0, roundness));
}

void WaitingSpinnerWidget::setRevolutionsPerSecond(double revolutions) {
    m_revolutionsPerSecond = revolutions;
    updateTimer();
}

void WaitingSpinnerWidget::setNumberOfLines(int lines) {
    m_numberOfLines = lines;
    m_currentCounter = 0;
    updateTimer();
}

void WaitingSpinnerWidget::setLineLength(int length) {
    m_lineLength = length;
    updateSize();
}

void WaitingSpinnerWidget::setLineWidth(int width) {
    m_lineWidth = width;
    updateSize();
}

void WaitingSpinnerWidget::setInnerRadius(int radius) {
    m_innerRadius = radius;
    updateSize();
}

void WaitingSpinnerWidget::setText(const QString& text) {
    m_text = text;
    updateSize();
}

void WaitingSpinnerWidget::setFont(const QFont& font) {
    m_font = font;
    updateSize();
}

int WaitingSpinnerWidget::timerInterval() const {
    // Without lines or speed there is nothing to animate: one tick a second.
    const double ticksPerSecond = m_numberOfLines * m_revolutionsPerSecond;
    if (!(ticksPerSecond >= 1.0)) return 1000;
    return static_cast<int>(1000 / ticksPerSecond);
}

void WaitingSpinnerWidget::updateTimer() {
    m_timer->setInterval(timerInterval());
}

void WaitingSpinnerWidget::updateSize() {
    const int diameter = 2 * (m_innerRadius + m_lineLength);
    const QRect textRect = QFontMetrics(m_font).boundingRect(m_text);
    setFixedSize(std::max(diameter, textRect.width()), diameter + textRect.height());
}

void WaitingSpinnerWidget::updatePosition() {
    if (parentWidget() && m_centerOnParent)
        move(parentWidget()->width() / 2 - width() / 2,
             parentWidget()->height() / 2 - height() / 2);
}

int WaitingSpinnerWidget::lineCountDistanceFromPrimary(int current, int primary, int totalLines) {
    int distance = primary - current;
    if (distance < 0) distance += totalLines;
    return distance;
}

QColor WaitingSpinnerWidget::currentLineColor(int distance, int totalLines,
                                              double trailFadePercentage, double minimumOpacity,
                                              QColor color) {
    if (distance == 0) return color;
    const double minimumAlpha = minimumOpacity / 100.0;
    const int threshold =
        static_cast<int>(std::ceil((totalLines - 1) * trailFadePercentage / 100.0));
    if (distance > threshold) {
        color.setAlphaF(minimumAlpha);
        return color;
    }
    const double alpha = color.alphaF();
    const double step = (alpha - minimumAlpha) / (threshold + 1);
    color.setAlphaF(std::max(0.0, std::min(1.0, alpha - step * distance)));
    return color;
}

void WaitingSpinnerWidget::paintEvent(QPaintEvent*) {
    updatePosition();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::transparent);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (m_currentCounter >= m_numberOfLines) m_currentCounter = 0;

    if (!m_text.isEmpty()) {
        painter.save();
        painter.setPen(m_fontColor);
        painter.setFont(m_font);
        painter.translate(0, m_lineLength + m_innerRadius);
        painter.drawText(rect(), Qt::AlignCenter, m_text);
        painter.restore();
    }

    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m_numberOfLines; ++i) {
        painter.save();
        painter.translate(width() * 0.5, m_lineLength + m_innerRadius);
        painter.rotate(360.0 * i / m_numberOfLines);
        painter.translate(m_innerRadius, 0);
        const int distance = lineCountDistanceFromPrimary(i, m_currentCounter, m_numberOfLines);
        painter.setBrush(currentLineColor(distance, m_numberOfLines, m_trailFadePercentage,
                                          m_minimumTrailOpacity, m_color));
        painter.drawRoundedRect(QRect(0, -(m_lineWidth / 2), m_lineLength, m_lineWidth),
                                m_roundness, m_roundness, Qt::RelativeSize);
        painter.restore();
    }
}
