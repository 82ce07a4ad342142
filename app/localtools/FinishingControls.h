// The ten finishing adjustments as panel rows (check box, optional label, slider, spin box),
// shared by the graduated-filter and finishing-tools panels, and their reading and writing
// of one parameter layer.
#ifndef KESTRUM_FINISHINGCONTROLS_H
#define KESTRUM_FINISHINGCONTROLS_H

#include <QString>

#include "LMVParams.h"

class ParamBindings;
class QCheckBox;
class QGridLayout;
class QLabel;
class QWidget;
class SliderWrapper;
class SpinBoxWrapper;
class QFrame;
class ToolHeaderWidget;

namespace LocalControls {

template <class T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A horizontal slider 136 px wide and its frameless spin box, 30 px or as wide as its longest
// value needs, following each other.
SliderWrapper* slider(QWidget* parent, const char* name, int min, int max, int value);
SpinBoxWrapper* spinBox(QWidget* parent, const char* name, int min, int max, int value);
// Widens a spin box to its longest value with its suffix.
void fitValues(SpinBoxWrapper* box);
void mirror(SliderWrapper* slider, SpinBoxWrapper* box);

// The frame both panels share: a group box `content` holding the header and the body
// `groupBox` (frameless, starts disabled), then the 288 x 2 separator `line`.
struct PanelFrame {
    ToolHeaderWidget* header;
    QFrame* body;
};
PanelFrame buildPanelFrame(QWidget* panel, int contentBottomMargin, const QString& lineStyle);

constexpr int kFinishingCount = 10;

// The flag and value of a finishing adjustment, by finishing index.
inline bool& finishFlag(LMVParams& p, int index) {
    return (&p.bFinishTemp)[index];
}
inline int32_t& finishValue(LMVParams& p, int index) {
    return (&p.iFinishTemp)[index];
}
inline bool finishFlag(const LMVParams& p, int index) {
    return (&p.bFinishTemp)[index];
}
inline int32_t finishValue(const LMVParams& p, int index) {
    return (&p.iFinishTemp)[index];
}

struct FinishingRows {
    QCheckBox* check[kFinishingCount] = {};
    QLabel* label[kFinishingCount] = {};
    SliderWrapper* slider[kFinishingCount] = {};
    SpinBoxWrapper* spinBox[kFinishingCount] = {};

    // Adds the rows from `firstRow` in the form's order. With `labels`, the names go to
    // labels of their own, shown whole on one line (the sliders give way), and the check boxes
    // have no text; `vibranceText` names index 8.
    // Texts are translated in the panel's `context`.
    void build(QWidget* parent, QGridLayout* grid, int firstRow, bool labels, const char* context,
               const char* vibranceText);
    // Binds each row's check box to its flag and its slider (which stores) and spin box to its
    // value; the sliders' default is 0. Reading sets the controls silently (the check boxes
    // still enable their rows).
    void bind(ParamBindings& bindings) const;
};

}  // namespace LocalControls

#endif
