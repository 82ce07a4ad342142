// QuickCorrectWidget: the "Quick Corrections" tool panel: the current photograph's exposure and
// red, green and blue balance on buttons whose clicks the main window turns into correction
// steps, the panel's switch for the quick-correction group, and the sync, copy, paste and skip
// commands.
#ifndef KESTRUM_QUICKCORRECTWIDGET_H
#define KESTRUM_QUICKCORRECTWIDGET_H

#include <QMetaObject>
#include <QPointer>
#include <QSharedPointer>

#include "ParameterPanel.h"
#include "QuickCorrectAction.h"

class LmvImage;
class ModifierButton;
class PresetManager;
class QAction;
using SharedLmvImage = QSharedPointer<LmvImage>;

namespace Ui {
class QuickCorrectWidgetForm;
}

class QuickCorrectWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit QuickCorrectWidget(QWidget* parent = nullptr);
    ~QuickCorrectWidget() override;

    void setupActions(QAction* sync, QAction* copy, QAction* paste, QAction* skip);
    void setQuickCorrectValue(QuickCorrectAction action, int value);
    void setImage(SharedLmvImage image);
    void setPresetManager(PresetManager* manager) { m_presetManager = manager; }

    void fillParams(QLMVParams* stack) override;
    void readParams(const QLMVParams* stack) override;
    void postApply(QLMVParams* stack, LMVDetector* detector) override;

    ModifierButton* button(QuickCorrectAction action) const;
    QAction* showAction() const { return m_showAction; }

signals:
    void skip();
    void quickCorrectChanged(QuickCorrectAction action, Qt::MouseButton buttonClicked,
                             Qt::KeyboardModifiers modifiersHeld);

public slots:
    void on_quickCorrectionsRadioButton_toggled(bool checked);
    void on_helpButton_clicked();
    void on_syncButton_clicked();
    void on_copyButton_clicked();
    void on_pasteButton_clicked();
    void on_skipButton_clicked();

private:
    void connectQCButtons();
    void setArrow(bool open);

    Ui::QuickCorrectWidgetForm* ui;
    bool m_detectedExposureValid = false;
    int m_detectedExposure = 0;
    SharedLmvImage m_image;
    QMetaObject::Connection m_imageConnection;
    QPointer<QAction> m_sync;
    QPointer<QAction> m_copy;
    QPointer<QAction> m_paste;
    QPointer<QAction> m_skip;
    PresetManager* m_presetManager = nullptr;
    QAction* m_showAction = nullptr;
};

#endif
