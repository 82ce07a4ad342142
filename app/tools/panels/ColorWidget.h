// ColorWidget: the Color panel: colour restore, fidelity (Standard or Vivid), sky and green and
// brown foliage looks, and, as developer controls, vibrancy and tint correction with the tint
// detector's verdict; the other product line also offers a corrective filter.
#ifndef KESTRUM_COLORWIDGET_H
#define KESTRUM_COLORWIDGET_H

#include <QHash>
#include <QList>
#include <memory>

#include "ParameterPanel.h"

class LookGroup;
class QComboBox;
namespace Ui {
class ColorWidgetForm;
}

class ColorWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit ColorWidget(QWidget* parent = nullptr);
    ~ColorWidget() override;

    void fillParams(QLMVParams* stack) override;
    void postApply(QLMVParams* stack, LMVDetector* detector) override;
    void readParams(const QLMVParams* stack) override;

    void setBuiltinLooksSky(QList<LookGroup*> groups);
    void setBuiltinLooksFoliage(QList<LookGroup*> green, QList<LookGroup*> brown);
    void setInputLooks(QList<LookGroup*> groups);
    void setCorrectiveWidgetsVisible(bool on);
    void pressOnKeyboard();
    Ui::ColorWidgetForm* form() const { return ui.get(); }

    // The tint method stored for a drop-down index, and the index shown for a method: the map
    // is its own inverse; anything else is the default method (1).
    static int tintMap(int value);

public slots:
    void enableDevParams(bool on);
    void on_resetParamsButton_clicked();

protected:
    // Shows the developer controls while the context has them shown.
    void followContext(PanelContext& context) override;

private:
    void setupChangedConnections();
    void setupBindings();
    // Gives each row whose look has a picture of the group that picture.
    void setLookPictures(QComboBox* comboBox, const QList<LookGroup*>& groups,
                         const QString& groupWord, const QStringList& pictures);

    std::unique_ptr<Ui::ColorWidgetForm> ui;
    QList<LookGroup*> m_inputLooks;
};

#endif
