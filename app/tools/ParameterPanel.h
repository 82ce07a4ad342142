// ParameterPanel: the base of every parameter panel. Through LMVParamsFill it fills its fields of
// a stack from its controls, reads a stack into them without emitting and shows detected values
// after a correction; it reports a user's change with changed(bool moving); and it carries its
// place in the main window (PanelPlace) and the window's context (PanelContext), which the
// window's panel registry gives it.
#ifndef KESTRUM_PARAMETERPANEL_H
#define KESTRUM_PARAMETERPANEL_H

#include <QPointer>

#include "GenericToolWidget.h"
#include "LMVParamsFill.h"
#include "PanelContext.h"
#include "ParamBindings.h"

struct PanelPlace {
    // Where the panel stands: the right bar above the tabs, or a tab.
    enum Tab { RightBar, EditTab, RetouchTab, LooksTab };
    // What the window stores when the panel reports a change: nothing (the panel edits through
    // its own road), layer 0, or the whole stack (the panels of the layers above layer 0).
    enum Layers { NoLayers, MainLayer, WholeStack };

    Tab tab = EditTab;
    // Panels read a stack, and show detected values, in ascending read order.
    int readOrder = 0;
    // Whether the panel's postApply runs after each correction.
    bool showsDetected = false;
    Layers layers = MainLayer;
};

class ParameterPanel : public GenericToolWidget, public LMVParamsFill {
    Q_OBJECT
public:
    explicit ParameterPanel(QWidget* parent = nullptr);

    const PanelPlace& place() const { return m_place; }
    void setPlace(const PanelPlace& place) { m_place = place; }

    // The window's context the panel follows, or none (a panel made on its own). Set once:
    // the panel subscribes to it then (followContext).
    PanelContext* context() const { return m_context; }
    void setContext(PanelContext* context);

signals:
    // A user's change of the panel's controls; `moving` while a control is still being dragged.
    void changed(bool moving);

protected:
    // Subscribes to what the panel follows of its context, and takes up what already differs
    // there from a fresh start. Nothing by default.
    virtual void followContext(PanelContext& context);

    // The panel's controls bound to fields of its layer: a panel fills, reads and sets the
    // sliders' defaults through them and writes by hand only what a binding cannot say.
    ParamBindings& bindings() { return m_bindings; }
    const ParamBindings& bindings() const { return m_bindings; }

private:
    PanelPlace m_place;
    QPointer<PanelContext> m_context;
    ParamBindings m_bindings;
};

#endif
