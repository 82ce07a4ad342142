// AicolorWidget: the panel of the AI white balance. It shows the red, green and blue offsets
// that the colour model proposed for the current photograph ("Reset" returns to them) or that
// the user set by hand; density, contrast, gamma and saturation are hidden but filled and read.
// The panel is shown while the correction is switched on or developer parameters are on.
#ifndef KESTRUM_AICOLORWIDGET_H
#define KESTRUM_AICOLORWIDGET_H

#include <memory>

#include "LmvImage.h"
#include "ParameterPanel.h"

namespace Ui {
class AicolorWidget;
}

class AicolorWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit AicolorWidget(QWidget* parent = nullptr);
    ~AicolorWidget() override;

    void fillParams(QLMVParams* stack) override;
    void readParams(const QLMVParams* stack) override;

    const LMVParams& detectedParams() const { return m_detected; }
    QAction* showAction() const { return m_showAction; }

public slots:
    void imageChanged(SharedLmvImage image);
    void enableDevParams(bool on);
    void updateVisibility();

protected:
    // Shows the developer controls while the context has them shown.
    void followContext(PanelContext& context) override;

private:
    void updateToLMVParams(const LMVParams* p, bool automatic);
    void setupChangedConnections();
    void manualChange(bool moving);
    void automaticRequest(bool on);

    std::unique_ptr<Ui::AicolorWidget> ui;
    LMVParams m_detected;
    // The value rows, read from the layer or from the detected values (bindings() holds the
    // switch).
    ParamBindings m_rows;
    // Whether the current photograph has detected values for "Reset" to return to.
    bool m_hasDetected = false;
    bool m_devParams = false;
    bool m_inEnablerClick = false;
    QAction* m_showAction = nullptr;
};

#endif
