// GraduatedFilterWidget: the "Graduated Filter" panel. One radial or linear geometry shared by
// parameter layers 1 and 2, and per layer the ten finishing adjustments and the sky and
// foliage looks; the controls show one layer (the current one) while a storage copy keeps both.
#ifndef KESTRUM_GRADUATEDFILTERWIDGET_H
#define KESTRUM_GRADUATEDFILTERWIDGET_H

#include <QList>
#include <memory>

#include "FinishingControls.h"
#include "ParameterPanel.h"

// Forward declarations are enough for these types because the header uses them only through
// pointers and smart pointers; a member held by value would need the full definition.
class GlobalOperationsManager;
class ImageArea;
class ImagePointSelectionWidget;
class LookGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLMVParams;
class QPushButton;
class QToolButton;
class SliderWrapper;
class SpinBoxWrapper;
class ToolHeaderWidget;
class ToolPresetManager;
class ToolPresetWidget;
class VisualComboBox;
struct LMVMask;

// Data crosses this class in two directions: fillParams() and fillParamsMaskFromUI() get a
// writable target, while readParams() and readParamsMask() get a const source.
class GraduatedFilterWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit GraduatedFilterWidget(QWidget* parent = nullptr);
    // Defined out of line so that the delete inside std::unique_ptr<QLMVParams> is compiled where
    // QLMVParams is complete; this header itself only forward-declares it.
    ~GraduatedFilterWidget() override;

    void setGlobalOpsManager(GlobalOperationsManager* manager);
    // Passing the list by value copies the pointers, not the LookGroup objects they point to.
    void setBuiltinLooksSky(QList<LookGroup*> groups);
    void setBuiltinLooksFoliage(QList<LookGroup*> green, QList<LookGroup*> brown);

    void fillParams(QLMVParams* stack) override;
    void readParams(const QLMVParams* stack) override;

    // const protects the pointer members, not the widgets behind them, so the compiler would not
    // stop this method from changing a control.
    void fillParamsMaskFromUI(LMVMask* mask, int position) const;
    void readParamsMask(const LMVMask* mask);

    void pressOnKeyboard();
    int currentLayer() const { return m_currentLayer; }
    // Read-only view of an object the panel owns; do not delete it or keep it beyond the panel's
    // life.
    const QLMVParams* storage() const { return m_storage.get(); }
    ToolPresetManager* presetManager() const { return m_presetManager; }

    // The form's widgets, by their object names.
    ToolHeaderWidget* toolHeaderWidget = nullptr;
    // These pointers start null and are public, so code that runs before they are assigned must
    // not dereference them.
    QFrame* groupBox = nullptr;
    QGroupBox* groupGradTop = nullptr;
    QGroupBox* groupGradControls = nullptr;
    QGroupBox* groupInOut = nullptr;
    QGroupBox* groupControls = nullptr;
    QGroupBox* groupSkyFoliage = nullptr;
    SliderWrapper* strengthSlider = nullptr;
    SpinBoxWrapper* strengthSpinBox = nullptr;
    ToolPresetWidget* toolPresetWidget = nullptr;
    ImagePointSelectionWidget* centerButton = nullptr;
    QPushButton* radialGradientButton = nullptr;
    QPushButton* linearGradientButton = nullptr;
    QLabel* labelShape = nullptr;
    SliderWrapper* shapeSlider = nullptr;
    SpinBoxWrapper* shapeSpinBox = nullptr;
    SliderWrapper* sizeSlider = nullptr;
    SpinBoxWrapper* sizeSpinBox = nullptr;
    SliderWrapper* featherSlider = nullptr;
    SpinBoxWrapper* featherSpinBox = nullptr;
    SliderWrapper* rotationSlider = nullptr;
    SpinBoxWrapper* rotationSpinBox = nullptr;
    QToolButton* finishingToolsShowButton = nullptr;
    QPushButton* insideButton = nullptr;
    QPushButton* outsideButton = nullptr;
    QPushButton* invertButton = nullptr;
    // Held by value, which is why FinishingControls.h is included rather than forward-declared.
    LocalControls::FinishingRows finishing;
    QCheckBox* skyEnhancementCheckbox = nullptr;
    VisualComboBox* skyEnhancementComboBox = nullptr;
    QLabel* skyLabel = nullptr;
    SliderWrapper* skyEnhancementStrengthSlider = nullptr;
    SpinBoxWrapper* skyEnhancementStrengthSpinBox = nullptr;
    QCheckBox* foliageEnhancementCheckBox = nullptr;
    VisualComboBox* foliageEnhancement1ComboBox = nullptr;
    VisualComboBox* foliageEnhancement2ComboBox = nullptr;
    QLabel* foliageLabel1 = nullptr;
    QLabel* foliageLabel2 = nullptr;
    SliderWrapper* foliageEnhancement1StrengthSlider = nullptr;
    SpinBoxWrapper* foliageEnhancement1StrengthSpinBox = nullptr;
    SliderWrapper* foliageEnhancement2StrengthSlider = nullptr;
    SpinBoxWrapper* foliageEnhancement2StrengthSpinBox = nullptr;

public slots:
    // A Qt slot may drop trailing signal arguments but not leading ones, so the unnamed int has to
    // stay for the area to arrive second.
    void activeImageAreaChanged(int, ImageArea* area);
    // The on_object_signal names fit the pattern of QMetaObject::connectSlotsByName; combining
    // that call with an explicit connect would run a slot twice per click.
    void on_radialGradientButton_clicked();
    void on_linearGradientButton_clicked();
    void on_insideButton_clicked();
    void on_outsideButton_clicked();
    void on_invertButton_clicked();
    void on_resetParamsButton_clicked();

signals:
    // These signals carry no values, so a receiver has to read the panel itself.
    void deactivateCurrentPreset();
    void maskChanging();
    void maskChangeFinished();

private:
    void buildForm();
    void addEnablerGroups();
    void setupChangedConnections();
    void onChange(QObject* sender, bool moving);
    void writeStorage();
    void refreshControls();
    void writeLayer(LMVParams& layer) const;
    void readLayer(const LMVParams& layer);

    // Sole owner of the stored parameters.
    std::unique_ptr<QLMVParams> m_storage;
    // A layer number, not a zero-based index: the initial 2 means the second layer.
    int m_currentLayer = 2;
    ToolPresetManager* m_presetManager = nullptr;
};

#endif
