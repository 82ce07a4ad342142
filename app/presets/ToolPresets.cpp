/*
 * Maps the params blocks of four tools to the static read and write functions of Preset, working
 * on the stack owned by the base class. Three of them read through readKeys, which enters an
 * element that is not taken; the graduated filter runs its own loops, as its keys sit one level
 * deeper, inside an element that gives the layer index.
 */
#include "ToolPresets.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "Preset.h"

SelectiveColorToolPreset::SelectiveColorToolPreset(QObject* parent)
    : ToolPreset(ToolWidgetType::SelectiveColor, QStringLiteral("SelectiveColorPreset"), parent) {}

void SelectiveColorToolPreset::serializeParams(QXmlStreamWriter& writer) const {
    Preset::writeSelectiveColor(paramsStack(), writer);
}

void SelectiveColorToolPreset::deserializeParams(QXmlStreamReader& reader) {
    // The result of the read function tells readKeys whether the element was consumed.
    readKeys(reader, [&] { return Preset::readSelectiveColor(paramsStack(), reader); });
}

MakeupToolPreset::MakeupToolPreset(QObject* parent)
    : ToolPreset(ToolWidgetType::Makeup, QStringLiteral("MakeupPreset"), parent) {}

void MakeupToolPreset::serializeParams(QXmlStreamWriter& writer) const {
    Preset::writeMakeUp(paramsStack(), writer);
}

void MakeupToolPreset::deserializeParams(QXmlStreamReader& reader) {
    readKeys(reader, [&] { return Preset::readMakeUp(paramsStack(), reader); });
}

FinishingToolsToolPreset::FinishingToolsToolPreset(QObject* parent)
    : ToolPreset(ToolWidgetType::FinishingTools, QStringLiteral("FinishingToolsPreset"), parent) {}

void FinishingToolsToolPreset::serializeParams(QXmlStreamWriter& writer) const {
    // Layer index 3 must match the one in deserializeParams, or the values would return to another
    // layer.
    Preset::writeFinishingTools(paramsStack(), writer, 3);
}

void FinishingToolsToolPreset::deserializeParams(QXmlStreamReader& reader) {
    readKeys(reader, [&] { return Preset::readFinishingTools(paramsStack(), reader, 3); });
}

GraduatedFilterToolPreset::GraduatedFilterToolPreset(QObject* parent)
    : ToolPreset(ToolWidgetType::GraduatedFilter, QStringLiteral("GraduatedFilterPreset"), parent) {
}

void GraduatedFilterToolPreset::serializeParams(QXmlStreamWriter& writer) const {
    for (int layer : {1, 2}) {
        // Gives correctionLayer1 and correctionLayer2, the two names that deserializeParams maps
        // back to a layer index.
        writer.writeStartElement(QStringLiteral("correctionLayer%1").arg(layer));
        Preset::writeMask(paramsStack(), writer, layer, true);
        Preset::writeFinishingTools(paramsStack(), writer, layer);
        Preset::writeLut(paramsStack(), writer, layer);
        writer.writeEndElement();
    }
}

void GraduatedFilterToolPreset::deserializeParams(QXmlStreamReader& reader) {
    // Elements that are neither a layer nor a known key are skipped with their content.
    QLMVParams* stack = paramsStack();
    while (reader.readNextStartElement()) {
        const QStringRef name = reader.name();
        // The index is worked out before the reader moves on, since name only refers to text held
        // by the reader.
        const int layer = name == QLatin1String("correctionLayer1")   ? 1
                          : name == QLatin1String("correctionLayer2") ? 2
                                                                      : 0;
        if (layer == 0) {
            reader.skipCurrentElement();
            continue;
        }
        while (reader.readNextStartElement()) {
            // The first function that returns true has consumed the element, and the short-circuit
            // keeps the others from seeing the reader after it. If all three refuse, the skip
            // keeps the loop at this depth.
            if (!Preset::readFinishingTools(stack, reader, layer) &&
                !Preset::readLut(stack, reader, layer) && !Preset::readMask(stack, reader, layer))
                reader.skipCurrentElement();
        }
    }
}
