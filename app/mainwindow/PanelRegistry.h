// PanelRegistry: the main window's parameter panels, one entry each: the panel's object name
// (the style sheet, the tests and the panel's settings find it by it), its place in the window
// (PanelPlace) and how it is made, with the window's context (PanelContext) that the panel
// follows. The form makes and places the panels from it, the window
// reads, shows detected values and stores changes in its order, and the panel contract test
// walks it. A new panel is its own files and one entry; a form pointer to it is needed only
// where the window talks to that panel in particular.
#ifndef KESTRUM_PANELREGISTRY_H
#define KESTRUM_PANELREGISTRY_H

#include <functional>
#include <vector>

#include "ParameterPanel.h"

class PanelContext;
class QWidget;

namespace Ui {
class MainWindow;
}

struct PanelEntry {
    const char* name;
    PanelPlace place;
    // A new panel with its object name and place under the parent; with a form, also stored in
    // the form's pointer to it; with a context, following it.
    std::function<ParameterPanel*(QWidget* parent, Ui::MainWindow* form, PanelContext* context)>
        make;
};

// Every parameter panel, in the order the form makes them (within a tab, top to bottom).
const std::vector<PanelEntry>& panelRegistry();

#endif
