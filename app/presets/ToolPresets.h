// The tool presets of the selective-colour, makeup, graduated-filter and finishing tools: each
// writes and reads its tool's keys of the stack.
#ifndef KESTRUM_TOOLPRESETS_H
#define KESTRUM_TOOLPRESETS_H

#include "ToolPreset.h"

class SelectiveColorToolPreset : public ToolPreset {
    Q_OBJECT
public:
    explicit SelectiveColorToolPreset(QObject* parent = nullptr);
    void serializeParams(QXmlStreamWriter& writer) const override;
    void deserializeParams(QXmlStreamReader& reader) override;
};

class MakeupToolPreset : public ToolPreset {
    Q_OBJECT
public:
    explicit MakeupToolPreset(QObject* parent = nullptr);
    void serializeParams(QXmlStreamWriter& writer) const override;
    void deserializeParams(QXmlStreamReader& reader) override;
};

class FinishingToolsToolPreset : public ToolPreset {
    Q_OBJECT
public:
    explicit FinishingToolsToolPreset(QObject* parent = nullptr);
    void serializeParams(QXmlStreamWriter& writer) const override;
    void deserializeParams(QXmlStreamReader& reader) override;
};

// Layers 1 and 2, each in its own block: mask, finishing keys, then looks.
class GraduatedFilterToolPreset : public ToolPreset {
    Q_OBJECT
public:
    explicit GraduatedFilterToolPreset(QObject* parent = nullptr);
    void serializeParams(QXmlStreamWriter& writer) const override;
    void deserializeParams(QXmlStreamReader& reader) override;
};

#endif
