#include "ParameterPanel.h"

ParameterPanel::ParameterPanel(QWidget* parent) : GenericToolWidget(parent) {}
