// GenericToolWidget: the base of every tool panel: the open state bound to the header's arrow,
// a one-key shortcut and a settings key; the group switch; enabler groups that switch a
// switched-off group on when one of its controls is clicked; look drop-downs; accessible
// names for every child.
#ifndef KESTRUM_GENERICTOOLWIDGET_H
#define KESTRUM_GENERICTOOLWIDGET_H

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QVector>
#include <QWidget>

class LookGroup;
class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QToolButton;
class ToolHeaderWidget;

class GenericToolWidget : public QWidget {
    Q_OBJECT
public:
    explicit GenericToolWidget(QWidget* parent = nullptr);

    void setupShowButton(const QString& settingsKey, QAction* action, QToolButton* button,
                         bool tracking);
    // As setupShowButton, but starts in `open` without reading the key.
    void bindShowButton(const QString& settingsKey, QAction* action, QToolButton* button,
                        bool tracking, bool open);
    bool isToolOpen() const { return m_open; }
    void setToolOpen(bool open);
    void setGroupEnabler(QAbstractButton* enabler);
    QAbstractButton* groupEnabler() const { return m_enabler; }
    bool isToolEnabled() const;
    void setToolEnabled(bool enabled);
    void addEnablerGroup(QVector<QWidget*> widgets);
    bool setBuiltinLooks(QList<LookGroup*> groups, QComboBox* comboBox, bool withNone);
    bool enableCheckbox(QCheckBox* checkbox);
    bool enableGroup();
    bool enableClickable(QAbstractButton* button);
    bool acceptClicksOnDisabled() const { return m_acceptClicks; }

    // The first header among the descendants, or null.
    ToolHeaderWidget* header() const;
    // The help address of a panel's group: the help site's page for it, through the
    // configuration's replacements.
    static QUrl helpUrl(const QString& groupName);

signals:
    void toolOpenChanged(bool open);
    void toolEnabledChanged(bool enabled);

protected:
    void showEvent(QShowEvent* event) override;
    // For panels that track their open state without announcing it.
    void setToolOpenFlag(bool open) { m_open = open; }
    // Whether a click on a disabled control of an enabler group switches the group on.
    void setAcceptClicksOnDisabled(bool accept) { m_acceptClicks = accept; }

private:
    bool m_open = false;
    bool m_acceptClicks = true;
    QPointer<QAbstractButton> m_enabler;
};

#endif
