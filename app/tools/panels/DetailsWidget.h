// DetailsWidget: the Details panel: sharpening (amount, radius, threshold) and noise removal (a
// noise preset, strength and detail), with the noise detector's verdict after each correction.
#ifndef KESTRUM_DETAILSWIDGET_H
#define KESTRUM_DETAILSWIDGET_H

#include <memory>

#include "ParameterPanel.h"

namespace Ui {
class DetailsWidgetForm;
}

class DetailsWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit DetailsWidget(QWidget* parent = nullptr);
    ~DetailsWidget() override;

    void fillParams(QLMVParams* stack) override;
    void readParams(const QLMVParams* stack) override;
    void postApply(QLMVParams* stack, LMVDetector* detector) override;

    void pressOnKeyboard();
    Ui::DetailsWidgetForm* form() const { return ui.get(); }

    static constexpr int kNoisePresets = 5;
    // The detector's noise verdict for a noise preset: presets 3 and 4 remove the noise that the
    // second, more sensitive test finds, the others what the first finds.
    static bool noiseDetectedFor(const LMVDetector& detector, int noisePreset);

private:
    std::unique_ptr<Ui::DetailsWidgetForm> ui;
};

#endif
