// SkinWidget: the skin panel: skin smoothing with its area and type, blemish removal and shine
// removal, in layer 0.
#ifndef KESTRUM_SKINWIDGET_H
#define KESTRUM_SKINWIDGET_H

#include <memory>

#include "ParameterPanel.h"

namespace Ui {
class SkinWidgetForm;
}

class SkinWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit SkinWidget(QWidget* parent = nullptr);
    ~SkinWidget() override;

    void fillParams(QLMVParams* params) override;
    void readParams(const QLMVParams* params) override;
    void setRetouchingEnabled(bool enabled);
    // Opens or closes the panel as a click on its show button does.
    void pressOnKeyboard();

    Ui::SkinWidgetForm* form() const { return m_ui.get(); }

protected:
    // Adapts the rows to the retouch road of the context.
    void followContext(PanelContext& context) override;

private:
    void populateVisualCombobox();

    std::unique_ptr<Ui::SkinWidgetForm> m_ui;
};

#endif
