/*
 * Takes a context only while none is held, storing it before followContext runs.
 */
#include "ParameterPanel.h"

ParameterPanel::ParameterPanel(QWidget* parent) : GenericToolWidget(parent) {}

void ParameterPanel::setContext(PanelContext* context) {
    if (m_context || !context) return;
    m_context = context;
    followContext(*context);
}

void ParameterPanel::followContext(PanelContext&) {}
