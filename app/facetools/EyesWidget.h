// EyesWidget: the eyes panel: automatic red-eye, eye enhance, eye enlarge, dark circles and
// catchlights with their light shape, in layer 0.
#ifndef KESTRUM_EYESWIDGET_H
#define KESTRUM_EYESWIDGET_H

#include <memory>

#include "ParameterPanel.h"

namespace Ui {
class EyesWidgetForm;
}

class EyesWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit EyesWidget(QWidget* parent = nullptr);
    ~EyesWidget() override;

    void fillParams(QLMVParams* params) override;
    void readParams(const QLMVParams* params) override;
    void setRetouchingEnabled(bool enabled);

    Ui::EyesWidgetForm* form() const { return m_ui.get(); }

protected:
    // Adapts the rows to the retouch road of the context.
    void followContext(PanelContext& context) override;

private:
    void populateVisualComboBox();
    void setupChangedConnections();
    void setupBindings();

    std::unique_ptr<Ui::EyesWidgetForm> m_ui;
};

#endif
