// BlushWidget: a swatch picker of twelve unnamed blush colours, four to a row.
#ifndef KESTRUM_BLUSHWIDGET_H
#define KESTRUM_BLUSHWIDGET_H

#include "ColorSamplerWidget.h"

class BlushWidget : public ColorSamplerWidget {
    Q_OBJECT
public:
    explicit BlushWidget(QWidget* parent = nullptr);
};

#endif
