/*
 * Hands paramsStack() to Preset's static black-and-white functions for writing and reading, so no
 * key names are kept here; readKeys drives the reading.
 */
#include "BlackWhiteToolPreset.h"

#include <QXmlStreamReader>

#include "Preset.h"

BlackWhiteToolPreset::BlackWhiteToolPreset(QObject* parent)
    : ToolPreset(ToolWidgetType::BlackWhite, QStringLiteral("BlackWhiteToolPreset"), parent) {}

void BlackWhiteToolPreset::serializeParams(QXmlStreamWriter& writer) const {
    Preset::writeBlackWhite(paramsStack(), writer);
}

void BlackWhiteToolPreset::deserializeParams(QXmlStreamReader& reader) {
    readKeys(reader, [&] { return Preset::readBlackWhite(paramsStack(), reader); });
}
