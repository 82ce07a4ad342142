// The tool preset of the black-and-white tool: the black-and-white section of layer 0.
#ifndef KESTRUM_BLACKWHITETOOLPRESET_H
#define KESTRUM_BLACKWHITETOOLPRESET_H

#include "ToolPreset.h"

class BlackWhiteToolPreset : public ToolPreset {
    Q_OBJECT
public:
    explicit BlackWhiteToolPreset(QObject* parent = nullptr);

    void serializeParams(QXmlStreamWriter& writer) const override;
    // Stops at the first element that is no black-and-white key, leaving it unread.
    void deserializeParams(QXmlStreamReader& reader) override;
};

#endif
