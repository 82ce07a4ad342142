// RetouchingWidget: the Retouching 2.0 switch, a header whose enabler chooses the face retouch
// engine (on) or the face-beautification kit (off) for layer 0.
#ifndef KESTRUM_RETOUCHINGWIDGET_H
#define KESTRUM_RETOUCHINGWIDGET_H

#include <memory>

#include "ParameterPanel.h"

namespace Ui {
class RetouchingWidgetForm;
}

class RetouchingWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit RetouchingWidget(QWidget* parent = nullptr);
    ~RetouchingWidget() override;

    void fillParams(QLMVParams* params) override;
    void readParams(const QLMVParams* params) override;

    Ui::RetouchingWidgetForm* form() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::RetouchingWidgetForm> m_ui;
};

#endif
