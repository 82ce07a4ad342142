// JobPostprocessingWidget: background balancing in a job session. The panel asks the main window
// to balance the backgrounds of all photographs (to the job's average or to the current
// photograph), to remove the balancing, or to re-balance the current photograph; its exposure,
// deviation and halo values go with every request as the job's background-mask parameters.
#ifndef KESTRUM_JOBPOSTPROCESSINGWIDGET_H
#define KESTRUM_JOBPOSTPROCESSINGWIDGET_H

#include <memory>

#include "ParameterPanel.h"

namespace Ui {
class JobPostprocessingWidget;
}
class QAction;

class JobPostprocessingWidget : public ParameterPanel {
    Q_OBJECT
public:
    enum JobPostrpocessAction {
        SyncAllToCurrent = 0,
        SyncAllToAverage = 2,
        DisableAll = 3,
        ApplyToCurrent = 4,
        DisableCurrent = 5
    };
    Q_ENUM(JobPostrpocessAction)

    // The sync state: what was last done to the job.
    enum SyncState { SyncNone = 0, SyncApplied = 1, SyncDisabledAll = -1, SyncSwitchedOff = 2 };

    explicit JobPostprocessingWidget(QWidget* parent = nullptr);
    ~JobPostprocessingWidget() override;

    // Resets layer 0 to the defaults, then writes the panel's five values.
    void fillParams(QLMVParams* stack) override;
    // A null stack disables the controls.
    void readParams(const QLMVParams* stack) override;
    void postApply(QLMVParams* stack, LMVDetector* detector) override;

    // 1: the session balances backgrounds; 2: the session configuration switched it off.
    void setBGBalEnabled(int availability);
    void enableControls(bool on);
    static void toDefaultBGMParamsForMethod(QLMVParams* stack, int method);

    int availability() const { return m_availability; }
    int syncState() const { return m_syncState; }
    QAction* showAction() const { return m_showAction; }

public slots:
    // The main window's answer to "APPLY ALL": whether any photograph was balanced.
    void balancingResult(bool balanced);

    void on_jobPostprocessingRadioButton_toggled(bool checked);
    void on_helpButton_clicked();
    void on_SyncAllBGButton_clicked();
    void on_UnSyncAllBGButton_clicked();
    void on_BGSlider_valueChanged();
    void on_FGSlider_valueChanged();
    void on_expoSlider_valueChanged();
    void on_deviationSlider_valueChanged();
    void on_btnToAverage_clicked();
    void on_btnToCurrent_clicked();
    void on_BGEnablecheckBox_clicked();
    void on_btnToDefaultParametersClicked();

signals:
    void jobPostprocessingAction(JobPostprocessingWidget::JobPostrpocessAction action);

private:
    void showAppliedLabel(const QString& text, const QString& styleSheet, bool enabled);
    void setControlsEnabled(bool on);
    void colourSlider(QWidget* slider, int colour);

    std::unique_ptr<Ui::JobPostprocessingWidget> ui;
    int m_availability = 0;
    int m_syncState = SyncNone;
    // An "APPLY ALL" waits for the main window's answer.
    bool m_applyPending = false;
    QAction* m_showAction = nullptr;
    QAction* m_haloAction = nullptr;
};

#endif
