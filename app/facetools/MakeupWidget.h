// MakeupWidget: the makeup panel: skin toning with a foundation colour, its strength and area,
// and blush with a colour and a strength, in layer 0. It owns the store of makeup tool presets,
// whose picker stays hidden.
#ifndef KESTRUM_MAKEUPWIDGET_H
#define KESTRUM_MAKEUPWIDGET_H

#include <QColor>
#include <memory>

#include "ParameterPanel.h"

class ToolPresetManager;

namespace Ui {
class MakeupWidgetForm;
}

class MakeupWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit MakeupWidget(QWidget* parent = nullptr);
    ~MakeupWidget() override;

    void fillParams(QLMVParams* params) override;
    void readParams(const QLMVParams* params) override;
    // Opens or closes the panel as a click on its show button does.
    void pressOnKeyboard();

    Ui::MakeupWidgetForm* form() const { return m_ui.get(); }
    ToolPresetManager* presetManager() const { return m_presetManager; }

signals:
    void deactivateCurrentPreset();

protected:
    // The panel is not offered with Retouching 2.0.
    void followContext(PanelContext& context) override;

private:
    void populateVisualComboBox();
    void setupEnablerGroups();
    void setupChangedConnections();
    void onSkinColorEdited(const QColor& color, bool moving);

    std::unique_ptr<Ui::MakeupWidgetForm> m_ui;
    // The colours fillParams stores; invalid until the first read or pick.
    QColor m_skinToningColor;
    QColor m_blushColor;
    // The toning type stored while the foundation picker has no swatch: the custom row, or a
    // read type that has no swatch, kept until the user picks or edits a colour.
    int m_unpickedToningType = 4;
    ToolPresetManager* m_presetManager = nullptr;
};

#endif
