// PreprocessWidget: the panel of the corrections applied before the main one: the
// neutral-density filter, the exposure shift in EV steps (a developer control) and the
// corrective filter, an input look applied at a chosen strength.
#ifndef KESTRUM_PREPROCESSWIDGET_H
#define KESTRUM_PREPROCESSWIDGET_H

#include <QList>
#include <memory>

#include "ParameterPanel.h"

namespace Ui {
class PreprocessWidget;
}
class LookGroup;
class QAction;

class PreprocessWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit PreprocessWidget(QWidget* parent = nullptr);
    ~PreprocessWidget() override;

    void fillParams(QLMVParams* stack) override;
    void readParams(const QLMVParams* stack) override;
    void postApply(QLMVParams*, LMVDetector*) override {}

    // The groups of the "Input" look folder; the panel does not own them.
    void setInputLooks(QList<LookGroup*> groups);
    QAction* showAction() const { return m_showAction; }

    // The stored exposure shift: one step away from zero, -20 per EV.
    static int encodeEV(double ev);
    static double decodeEV(int stored);
    // The EV slider's position for an exposure shift.
    static int evSliderPosition(double ev);

public slots:
    void enableDevParams(bool on);
    void helpButtonClicked();
    void preprocessRadioButtonToggled(bool on);
    void evSpinboxChanged(double ev);

protected:
    // Shows the developer controls while the context has them shown.
    void followContext(PanelContext& context) override;

private:
    void setupChangedConnections();
    void setupBindings();

    std::unique_ptr<Ui::PreprocessWidget> ui;
    QList<LookGroup*> m_inputLooks;
    QAction* m_showAction = nullptr;
};

#endif
