// ToneWidget: the Tone panel: exposure with its automatic strength (Low, Med, High) and
// face-aware exposure, depth, light diffusion and super contrast; developer controls for the
// exposure limits, black enhancement, finishing contrast, highlights and the dynamic-range mode.
#ifndef KESTRUM_TONEWIDGET_H
#define KESTRUM_TONEWIDGET_H

#include <memory>

#include "ParameterPanel.h"

namespace Ui {
class ToneWidgetForm;
}

class ToneWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit ToneWidget(QWidget* parent = nullptr);
    ~ToneWidget() override;

    void fillParams(QLMVParams* stack) override;
    void readParams(const QLMVParams* stack) override;
    void postApply(QLMVParams* stack, LMVDetector* detector) override;

    void pressOnKeyboard();
    Ui::ToneWidgetForm* form() const { return ui.get(); }

public slots:
    void enableDevParams(bool on);
    void doDisableBASS();
    void on_resetParamsButton_clicked();

protected:
    // Shows the developer controls while the context has them shown.
    void followContext(PanelContext& context) override;

private:
    void setupChangedConnections();
    void setupBindings();

    std::unique_ptr<Ui::ToneWidgetForm> ui;
    bool m_autoExposureKnown = false;
    int m_autoExposure = 0;
};

#endif
