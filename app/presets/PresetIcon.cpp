// The icon of a preset: its stored SVG, its built-in SVG or the initials of its name.
#include <QFile>

#include "Preset.h"
#include "PresetIconGenerator.h"

namespace {

// Only compiled-in resources are read, and no more than the icon limit.
QByteArray builtInIcon(const QByteArray& pathBytes) {
    // The stored bytes may end in a NUL. Only what stands before the first one is the path;
    // without the cut the NUL would become part of the file name.
    const int end = pathBytes.indexOf('\0');
    const QString path = QString::fromUtf8(end < 0 ? pathBytes : pathBytes.left(end));
    if (!path.startsWith(QLatin1String(":/"))) return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPresetIconBytes) return QByteArray();
    return file.readAll();
}

QIcon svgIcon(const QByteArray& document, const QString& highlightColor) {
    if (document.size() > kMaxPresetIconBytes) return QIcon();
    PresetSvgIconGenerator generator(document);
    generator.setHighlightColor(highlightColor);
    return generator.icon();
}

}  // namespace

QIcon Preset::icon() {
    // Drawn on first request and kept, in the default highlight colour because the text passed is
    // empty.
    if (m_icon.isNull() && m_autoGenerateIcon) m_icon = generateIcon(QString());
    return m_icon;
}

QIcon Preset::generateIcon(const QString& highlightColor) const {
    const QString color =
        highlightColor.isEmpty() ? QLatin1String(kPresetIconHighlightColor) : highlightColor;
    // An "svg" entry wins over a "builtIn" one wherever it stands in the list. The first entry
    // found settles the result: if its data is empty or too large, the icon is null and the
    // initials are not tried.
    for (const IconRepresentation& representation : iconRepresentations)
        if (representation.format == QLatin1String("svg"))
            return svgIcon(representation.data, color);
    for (const IconRepresentation& representation : iconRepresentations)
        if (representation.format == QLatin1String("builtIn"))
            return svgIcon(builtInIcon(representation.data), color);
    PresetIconGenerator generator(name());
    generator.setHighlightColor(color);
    return generator.icon();
}
