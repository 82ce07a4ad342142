// RAWAdjustmentsWidget: the RAW panel of the main window's tool column. It shows whether the
// current photograph supports RAW adjustments, the camera and lens identified, and the RAW
// switch and lens correction of its RAW record; its buttons ask for the RAW editor window, and
// the header's menu chooses what opening RAW files does ("AlwaysOpenRawEditor").
#ifndef KESTRUM_RAWADJUSTMENTSWIDGET_H
#define KESTRUM_RAWADJUSTMENTSWIDGET_H

#include <QSharedPointer>
#include <memory>

#include "GenericToolWidget.h"
#include "LMVPlatformTypes.h"

class QAction;
class QActionGroup;
class QMenu;
class QWidgetAction;

class RAWAdjustmentsWidget : public GenericToolWidget {
    Q_OBJECT
public:
    enum EditorMode { CurrentImage = 0, AllRawImages = 1 };
    Q_ENUM(EditorMode)
    struct Form;

    explicit RAWAdjustmentsWidget(QWidget* parent = nullptr);
    ~RAWAdjustmentsWidget() override;

    void setRawProperties(bool supported, QString camera, QString lens);
    // Without a RAW editor in the program the reprocess buttons stay hidden.
    void setEditorAvailable(bool available);
    void readParamsRaw(QSharedPointer<LMVRAWParams> params);
    void fillParamsRaw(QSharedPointer<LMVRAWParams> params);
    void postApplyRaw(QSharedPointer<LMVRAWParams> params);

    QWidgetAction* createTextSeparator(const QString& text);
    Form* form() const { return ui.get(); }
    QMenu* rawMenu() const { return m_menu.get(); }

signals:
    void changed();
    void requestEditor(RAWAdjustmentsWidget::EditorMode mode);

public slots:
    void helpButtonClicked();
    void on_RawRadioButton_toggled(bool checked);

private:
    void buildMenu();
    // The camera and lens labels, the lens box and both reprocess buttons.
    void showSupportedControls(bool shown);

    std::unique_ptr<Form> ui;
    bool m_rawSupported = false;
    bool m_editorAvailable = true;
    QActionGroup* m_openGroup = nullptr;
    QAction* m_openInEditor = nullptr;
    QAction* m_openDirectly = nullptr;
    QAction* m_askEachTime = nullptr;
    std::unique_ptr<QMenu> m_menu;
};

#endif
