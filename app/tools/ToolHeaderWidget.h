// ToolHeaderWidget: the header row of a tool panel: the arrow and the title that open and close
// the panel, the reset button, the help button and the group switch (the enabler).
#ifndef KESTRUM_TOOLHEADERWIDGET_H
#define KESTRUM_TOOLHEADERWIDGET_H

#include <QFrame>
#include <QUrl>
#include <memory>

namespace Ui {
class ToolHeaderWidget;
}
class QAbstractButton;
class QPushButton;
class QToolButton;

class ToolHeaderWidget : public QFrame {
    Q_OBJECT
public:
    explicit ToolHeaderWidget(QWidget* parent = nullptr);
    ~ToolHeaderWidget() override;

    void setTitle(const QString& title);
    QString title() const;
    void setHelpUrl(const QUrl& url) { m_helpUrl = url; }
    QUrl helpUrl() const { return m_helpUrl; }
    void setResetParamsButtonVisible(bool visible);
    void setEnablerButtonVisible(bool visible) { m_enablerVisible = visible; }
    void setHelpButtonVisible(bool visible) { m_helpVisible = visible; }
    void resetButtonsVisibility();

    QToolButton* getShowButton() const;
    QWidget* getResetParamsButton() const;
    QAbstractButton* getEnablerButton() const;
    QPushButton* getHelpButton() const;
    QPushButton* titleButton() const;

    // Opens a help address when it is a file inside the help folder or an https page.
    static bool openHelp(const QUrl& url);

public slots:
    void toggleShowButton();

signals:
    void showButtonToggled(bool checked);
    void enablerButtonToggled(bool checked);

private:
    std::unique_ptr<Ui::ToolHeaderWidget> m_ui;
    QUrl m_helpUrl;
    bool m_resetVisible = false;
    bool m_helpVisible = false;
    bool m_enablerVisible = true;
};

#endif
