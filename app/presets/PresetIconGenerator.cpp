/*
 * Paints two pixmaps per icon, for the off and the on state, from the initials of a name or from
 * an SVG document. Both generators fill their mutable icon on the first icon() call that has
 * something to draw. Name, size, document and highlight colour must therefore be set before that
 * call, as a later change does not reach an icon already drawn. QPixmap needs a running
 * QGuiApplication.
 */
#include "PresetIconGenerator.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QSvgRenderer>

#include "QFileChecks.h"

const char* const kPresetIconHighlightColor = "#46D2F2";

namespace {

// Fully transparent; the colour part matters only to scaling filters.
const QColor kBackground(42, 42, 42, 0);

QSize orDefault(QSize size, int side) {
    // One negative side is enough to replace both: (-1, 20) with side 32 becomes 32 x 32. A zero
    // side is kept.
    return size.width() < 0 || size.height() < 0 ? QSize(side, side) : size;
}

QPixmap transparentPixmap(QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(kBackground);
    return pixmap;
}

QPixmap initialsPixmap(QSize size, const QString& text, const QColor& pen) {
    QPixmap pixmap = transparentPixmap(size);
    QPainter painter(&pixmap);
    QFont font = QGuiApplication::font();
    font.setWeight(75);
    // The text height is fixed and does not grow with the icon size.
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(pen);
    painter.drawText(QRect(0, 0, pixmap.width(), pixmap.height()), Qt::AlignCenter, text);
    return pixmap;
}

QPixmap svgPixmap(QSize size, const QByteArray& document) {
    QPixmap pixmap = transparentPixmap(size);
    QSvgRenderer renderer(document);
    // A document that does not parse leaves the pixmap fully transparent, so the icon is blank but
    // not null.
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(0, 0, pixmap.width(), pixmap.height()));
    }
    return pixmap;
}

}  // namespace

PresetIconGenerator::PresetIconGenerator(const QString& name, QSize size)
    : m_name(name), m_size(orDefault(size, 32)) {}

void PresetIconGenerator::setHighlightColor(const QString& color) {
    m_highlightColor = QColor(color);
}

QString PresetIconGenerator::initials(const QString& name) {
    QString result;
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Skipping empty parts ensures that each word has a first character, even after a double
    // blank. "warm  soft pale light" gives "WSP".
    for (int i = 0; i < words.size() && i < 3; ++i) result += words[i].at(0).toUpper();
    return result;
}

QIcon PresetIconGenerator::icon() const {
    if (m_icon.isNull()) {
        const QString text = initials(m_name);
        m_icon.addPixmap(initialsPixmap(m_size, text, Qt::white), QIcon::Normal, QIcon::Off);
        m_icon.addPixmap(initialsPixmap(m_size, text, m_highlightColor), QIcon::Normal, QIcon::On);
    }
    return m_icon;
}

PresetSvgIconGenerator::PresetSvgIconGenerator(const QByteArray& file, QSize size)
    : m_size(orDefault(size, 64)), m_file(file) {}

PresetSvgIconGenerator::PresetSvgIconGenerator(const QString& path, QSize size)
    : m_size(orDefault(size, 64)) {
    QFile file(path);
    if (openRegularFile(file)) m_file = file.readAll();
}

QIcon PresetSvgIconGenerator::icon() const {
    if (m_file.isEmpty()) return QIcon();
    if (m_icon.isNull()) {
        m_icon.addPixmap(svgPixmap(m_size, m_file), QIcon::Normal, QIcon::Off);
        // The replacement works on a copy, so m_file keeps its own colours.
        QByteArray highlighted = m_file;
        highlighted.replace("#FFFFFF", m_highlightColor.toUtf8());
        m_icon.addPixmap(svgPixmap(m_size, highlighted), QIcon::Normal, QIcon::On);
    }
    return m_icon;
}
