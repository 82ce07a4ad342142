// The tool panels, as tool presets name them, and where a tool preset lives.
#ifndef KESTRUM_TOOLWIDGETTYPE_H
#define KESTRUM_TOOLWIDGETTYPE_H

enum class ToolWidgetType : int {
    Makeup = 8,
    SelectiveColor = 10,
    BlackWhite = 11,
    GraduatedFilter = 12,
    FinishingTools = 13,
};

enum class ToolPresetType : int {
    BuiltIn = 1,      // among the compiled-in resources
    UserDefined = 2,  // in the user's folder of the tool
};

#endif
