// SelectiveColorWidget: the selective colour panel. Eight hue ranges, each shifted in hue,
// saturation and luminance and widened or narrowed by its range and feather; a range's centre
// comes from a colour picked on the image or from the hue dialog; split colour warmth; the
// selective-colour tool presets. The panel edits layer 0 of a stack only.
#ifndef KESTRUM_SELECTIVECOLORWIDGET_H
#define KESTRUM_SELECTIVECOLORWIDGET_H

#include <QColor>
#include <memory>

#include "LMVParams.h"
#include "ParameterPanel.h"

class ColorSlider;
class FourHandleSlider;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLMVParams;
class QPushButton;
class SliderWrapper;
class SpinBoxWrapper;
class ToolHeaderWidget;
class ToolPresetManager;
class ToolPresetWidget;

class SelectiveColorWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit SelectiveColorWidget(QWidget* parent = nullptr);
    ~SelectiveColorWidget() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The ramp of range `index` around the program's initial centres (the default ranges).
    static void rangefeather2ramp(int* r, int* a, int* m, int* p, int index, int range,
                                  int feather);
    // The current range: the setting "SelectiveColorIndex" held to 0..7.
    static int currentIndex();

    // The centre hue of range i as the panel holds it (its buttons' colours).
    int rangeCenter(int i) const { return m_centers[i]; }
    QColor currentColor() const { return m_currentColor; }
    // The panel's copy of range i, as last read or filled.
    LMVP_SELECTIVECOLOR range(int i) const { return m_ranges[i]; }
    ToolPresetManager* toolPresetManager() const { return m_presetManager; }

public slots:
    void readParams(const QLMVParams* stack) override;
    void fillParams(QLMVParams* stack) override;
    void color_button_clicked();
    void colorButtonDoubleClicked(QPushButton* colorButton);
    void on_selectivColorCheckbox_clicked(bool checked);
    void on_resetParamsButton_clicked();
    // A colour picked on the image; only the hue (0..359) is used.
    void setColorHue(int hue, int saturation, int lightness);
    void updateControlsForColorIndex(int index);
    void updateSelectiveColorParams();
    void set_SelectedButtonColor(int hue);
    void set_HueSliderBackgroundColor(int index);
    void set_SaturationSliderBackgroundColor();
    void set_LuminanceSliderBackgroundColor();
    void EyeDropper(bool checked);
    void pressOnKeyboard();

signals:
    void eyedropperclicked(bool checked, bool isSelective = true);
    void deactivateCurrentPreset();

protected:
    // Asks the user for a hue, starting at `hue`; false when cancelled.
    virtual bool chooseHue(int hue, int* chosen);

private:
    void buildForm();
    void addEnableGroups();
    void connectColorButtonsGroup();
    void setupChangedConnections();
    void onFourHandleSliderChanged();
    void styleColorButtons(int selected);
    QPushButton* colorButton(int index) const;
    void setRampLabel(const LMVP_SELECTIVECOLOR& range, const QString& dash);
    void setSaturationAndLuminanceGradients();

    std::unique_ptr<QLMVParams> m_scratch;
    QColor m_currentColor;
    LMVP_SELECTIVECOLOR m_ranges[LMV_SELECTIVE_COLOR_RANGES];
    int m_centers[LMV_SELECTIVE_COLOR_RANGES];
    ToolPresetManager* m_presetManager = nullptr;

public:
    // The form's controls, by their object names.
    ToolHeaderWidget* toolHeaderWidget = nullptr;
    QFrame* groupBox = nullptr;
    QFrame* gridFrame = nullptr;
    QCheckBox* selectivColorCheckbox = nullptr;
    QLabel* selectiveColorLabel = nullptr;
    QPushButton* eyedropper_button = nullptr;
    QWidget* colorButtonGroup = nullptr;
    QPushButton* colorButtons[LMV_SELECTIVE_COLOR_RANGES] = {};
    QPushButton* plusColorPicker = nullptr;
    QPushButton* minusColorPicker = nullptr;
    QWidget* allColorsSlider = nullptr;
    QGroupBox* groupSelectiveControls = nullptr;
    QLabel* toolPresetLabel = nullptr;
    ToolPresetWidget* toolPresetWidget = nullptr;
    QLabel* hueLabel = nullptr;
    ColorSlider* hueSlider = nullptr;
    SpinBoxWrapper* hueSpinBox = nullptr;
    QLabel* saturationLabel = nullptr;
    ColorSlider* selectiveWidgetSaturationSlider = nullptr;
    SpinBoxWrapper* saturationSpinBox = nullptr;
    QLabel* luminanceLabel = nullptr;
    ColorSlider* luminanceSlider = nullptr;
    SpinBoxWrapper* luminanceSpinBox = nullptr;
    QLabel* rangeLabel = nullptr;
    SliderWrapper* rangeSlider = nullptr;
    SpinBoxWrapper* rangeSpinBox = nullptr;
    QLabel* featherLabel = nullptr;
    SliderWrapper* featherSlider = nullptr;
    SpinBoxWrapper* featherSpinBox = nullptr;
    QPushButton* eyeDropperPlusButton = nullptr;
    QPushButton* eyeDropperMinusButton = nullptr;
    FourHandleSlider* fourHandleSlider = nullptr;
    QLabel* rampLabel = nullptr;
    QCheckBox* splitColorWarmthCheckbox = nullptr;
    QLabel* warmthColorLabel = nullptr;
    QGroupBox* splitColorWarmth = nullptr;
    QLabel* warmLabel = nullptr;
    SliderWrapper* warmSlider = nullptr;
    SpinBoxWrapper* warmSpinBox = nullptr;
    QLabel* coolLabel = nullptr;
    SliderWrapper* coolSlider = nullptr;
    SpinBoxWrapper* coolSpinBox = nullptr;
};

#endif
