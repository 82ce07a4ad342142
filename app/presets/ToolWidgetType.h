// The tool panels, as tool presets name them.
#ifndef KESTRUM_TOOLWIDGETTYPE_H
#define KESTRUM_TOOLWIDGETTYPE_H

enum class ToolWidgetType : int {
    Makeup = 8,
    SelectiveColor = 10,
    BlackWhite = 11,
    GraduatedFilter = 12,
    FinishingTools = 13,
};

#endif
