// SmartEditingWidget: the AI panel without a header: strength and colour of the AI dynamic
// correction, the dark-skin correction for presets of older formats, the detected scene and a
// button that gives the photograph its AI-assigned preset again.
#ifndef KESTRUM_SMARTEDITINGWIDGET_H
#define KESTRUM_SMARTEDITINGWIDGET_H

#include <QSharedPointer>
#include <memory>

#include "ParameterPanel.h"

class Preset;
namespace Ui {
class SmartEditingWidgetForm;
}

class SmartEditingWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit SmartEditingWidget(QWidget* parent = nullptr);
    ~SmartEditingWidget() override;

    void fillParams(QLMVParams* stack) override;
    void readParams(const QLMVParams* stack) override;
    void postApply(QLMVParams* stack, LMVDetector* detector) override;

    // True in the simple mode of the main window, false in its edit mode.
    void showSDFrame(bool show);
    void doDisableBASS() {}
    Ui::SmartEditingWidgetForm* form() const { return ui.get(); }

signals:
    void requestCategoryPreset();
    void requestRootOrSubcategoryPreset(bool root, int subcategory);

public slots:
    void helpButtonClicked();

private:
    void setupChangedConnections();
    void setupBindings();
    void showPresets(QSharedPointer<Preset> current, QSharedPointer<Preset> aiPicked);
    void showScene(const QString& text);

    std::unique_ptr<Ui::SmartEditingWidgetForm> ui;
};

#endif
