// FinishingToolsWidget: the "Finishing Tools" panel. Edits parameter layer 3, the finishing
// layer: ten adjustments each with its own switch, and a Blend for the whole layer.
#ifndef KESTRUM_FINISHINGTOOLSWIDGET_H
#define KESTRUM_FINISHINGTOOLSWIDGET_H

#include "FinishingControls.h"
#include "ParameterPanel.h"

class QFrame;
class QLMVParams;
class SliderWrapper;
class SpinBoxWrapper;
class ToolHeaderWidget;
class ToolPresetManager;
class ToolPresetWidget;

class FinishingToolsWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit FinishingToolsWidget(QWidget* parent = nullptr);
    ~FinishingToolsWidget() override;

    void fillParams(QLMVParams* stack) override;
    void readParams(const QLMVParams* stack) override;
    void pressOnKeyboard();
    ToolPresetManager* presetManager() const { return m_presetManager; }

    ToolHeaderWidget* toolHeaderWidget = nullptr;
    QFrame* groupBox = nullptr;
    SliderWrapper* strengthSlider = nullptr;
    SpinBoxWrapper* strengthSpinBox = nullptr;
    ToolPresetWidget* toolPresetWidget = nullptr;
    LocalControls::FinishingRows finishing;

public slots:
    void on_resetParamsButton_clicked();

signals:
    void deactivateCurrentPreset();

private:
    void buildForm();

    ToolPresetManager* m_presetManager = nullptr;
};

#endif
