// Icons of presets: up to three initials of a name (PresetIconGenerator) or an SVG picture
// (PresetSvgIconGenerator). Each icon has an off state in the picture's own colours and an on
// state in a highlight colour. A generator draws once and keeps its icon.
#ifndef KESTRUM_PRESETICONGENERATOR_H
#define KESTRUM_PRESETICONGENERATOR_H

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QSize>
#include <QString>

// Highlight colour of the selected preset.
extern const char* const kPresetIconHighlightColor;
// Icon documents above this size are neither kept nor drawn.
constexpr int kMaxPresetIconBytes = 1 << 20;

class PresetIconGenerator {
public:
    // A size with a negative side becomes 32 x 32.
    explicit PresetIconGenerator(const QString& name, QSize size = QSize(-1, -1));

    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QSize size() const { return m_size; }
    void setSize(QSize size) { m_size = size; }
    // A "#" colour or an SVG colour keyword; other text gives an invalid colour.
    void setHighlightColor(const QString& color);

    QIcon icon() const;

    // The first letters of the first three blank-separated words, upper-cased.
    static QString initials(const QString& name);

private:
    QString m_name;
    QSize m_size;
    QColor m_highlightColor;
    mutable QIcon m_icon;
};

class PresetSvgIconGenerator {
public:
    // A size with a negative side becomes 64 x 64.
    explicit PresetSvgIconGenerator(const QByteArray& file, QSize size = QSize(-1, -1));
    // Reads the whole file; one that cannot be opened gives no bytes.
    explicit PresetSvgIconGenerator(const QString& path, QSize size = QSize(-1, -1));

    QByteArray file() const { return m_file; }
    void setFile(const QByteArray& file) { m_file = file; }
    QSize size() const { return m_size; }
    void setSize(QSize size) { m_size = size; }
    // Replaces "#FFFFFF" (exactly so) in the on state.
    void setHighlightColor(const QString& color) { m_highlightColor = color; }

    // A null icon when there are no bytes.
    QIcon icon() const;

private:
    QSize m_size;
    QByteArray m_file;
    QString m_highlightColor;
    mutable QIcon m_icon;
};

#endif
