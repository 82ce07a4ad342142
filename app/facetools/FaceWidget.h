// FaceWidget: the face panel: face contouring, teeth whitening, lip sharpening, and depth and
// volume of layer 0; a hidden face-light row passes its fields through unchanged.
#ifndef KESTRUM_FACEWIDGET_H
#define KESTRUM_FACEWIDGET_H

#include <memory>

#include "ParameterPanel.h"

namespace Ui {
class FaceWidgetForm;
}

class FaceWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit FaceWidget(QWidget* parent = nullptr);
    ~FaceWidget() override;

    void fillParams(QLMVParams* params) override;
    void readParams(const QLMVParams* params) override;
    // Adapts the rows to the engine chosen by the Retouching 2.0 switch.
    void setRetouchingEnabled(bool enabled);

    Ui::FaceWidgetForm* form() const { return m_ui.get(); }

protected:
    // Adapts the rows to the retouch road of the context.
    void followContext(PanelContext& context) override;

private:
    void populateVisualComboBox();
    void setupChangedConnections();
    void setupBindings();

    std::unique_ptr<Ui::FaceWidgetForm> m_ui;
};

#endif
