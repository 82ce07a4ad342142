// FoundationWidget: a swatch picker of the five named foundation colours, in one column.
#ifndef KESTRUM_FOUNDATIONWIDGET_H
#define KESTRUM_FOUNDATIONWIDGET_H

#include "ColorSamplerWidget.h"

class FoundationWidget : public ColorSamplerWidget {
    Q_OBJECT
public:
    explicit FoundationWidget(QWidget* parent = nullptr);
};

#endif
