/*
 * Gives tool panels their shared behaviour. The open state runs through a checkable action and the
 * header's button, which mirror each other; the action's toggled signal updates the arrow, the
 * settings key and, for tracking panels, m_open and toolOpenChanged. The group switch is a
 * separate button that the enable functions check when needed, and addEnablerGroup calls them from
 * a mouse-release filter.
 */
#include "GenericToolWidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QSettings>
#include <QStandardItemModel>
#include <QToolButton>
#include <QUrl>

#include "Environment.h"
#include "LookGroup.h"
#include "ModifierButton.h"
#include "ParamFunctions.h"
#include "ToolHeaderWidget.h"
#include "WidgetEventFilter.h"

GenericToolWidget::GenericToolWidget(QWidget* parent) : QWidget(parent) {}

// A missing key reads as 0, so the panel then starts closed.
void GenericToolWidget::setupShowButton(const QString& settingsKey, QAction* action,
                                        QToolButton* button, bool tracking) {
    bindShowButton(settingsKey, action, button, tracking,
                   QSettings().value(settingsKey, 0).toBool());
}

void GenericToolWidget::bindShowButton(const QString& settingsKey, QAction* action,
                                       QToolButton* button, bool tracking, bool open) {
    // The starting state is set before the connections below are made, so they do not write it
    // back to the settings. A tracking panel emits toolOpenChanged here once; a listener connected
    // later can ask isToolOpen().
    action->setCheckable(true);
    action->setChecked(open);
    button->setChecked(open);
    button->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    if (tracking) {
        m_open = open;
        emit toolOpenChanged(open);
    }
    // setChecked emits toggled only on a change, so the two-way link comes to rest after one
    // round.
    connect(button, &QToolButton::toggled, action, &QAction::setChecked);
    connect(action, &QAction::toggled, button, &QToolButton::setChecked);
    connect(action, &QAction::toggled, this, [this, button, settingsKey, tracking](bool checked) {
        button->setArrowType(checked ? Qt::DownArrow : Qt::RightArrow);
        QSettings().setValue(settingsKey, checked);
        if (tracking) {
            m_open = checked;
            emit toolOpenChanged(checked);
        }
    });
    addAction(action);
}

ToolHeaderWidget* GenericToolWidget::header() const {
    return findChild<ToolHeaderWidget*>(QString(), Qt::FindChildrenRecursively);
}

void GenericToolWidget::setToolOpen(bool open) {
    ToolHeaderWidget* h = header();
    if (!h || !h->getShowButton()) return;
    // Goes through the button, so that the action, arrow, settings key and signal follow as they
    // do for a click.
    h->getShowButton()->setChecked(open);
}

void GenericToolWidget::setGroupEnabler(QAbstractButton* enabler) {
    m_enabler = enabler;
    if (enabler)
        connect(enabler, &QAbstractButton::toggled, this, &GenericToolWidget::toolEnabledChanged);
}

bool GenericToolWidget::isToolEnabled() const {
    return m_enabler && m_enabler->isChecked();
}

void GenericToolWidget::setToolEnabled(bool enabled) {
    if (m_enabler) m_enabler->setChecked(enabled);
}

// Only ever checks the box, never unchecks it; the result tells whether this call changed it.
bool GenericToolWidget::enableCheckbox(QCheckBox* checkbox) {
    if (m_enabler && !m_enabler->isChecked()) m_enabler->setChecked(true);
    const bool wasUnchecked = !checkbox->isChecked();
    if (wasUnchecked) checkbox->setChecked(true);
    return wasUnchecked;
}

bool GenericToolWidget::enableGroup() {
    if (m_enabler && !m_enabler->isChecked()) {
        m_enabler->setChecked(true);
        return true;
    }
    return false;
}

bool GenericToolWidget::enableClickable(QAbstractButton* button) {
    // click() does nothing on a disabled button, so the group is switched on first.
    if (m_enabler && !m_enabler->isChecked()) m_enabler->setChecked(true);
    button->click();
    return true;
}

void GenericToolWidget::addEnablerGroup(QVector<QWidget*> widgets) {
    auto* filter = new WidgetEventFilter({QEvent::MouseButtonRelease}, this);
    filter->setParameters(widgets);
    filter->setFilter([this](QWidget* groupSwitch) {
        // m_acceptClicks is read at each event, so a change also affects filters already
        // installed.
        if (!groupSwitch || !m_acceptClicks) return false;
        // Checkboxes go before the general button case, whose click() would uncheck a checked one.
        // A ModifierButton only has the group switched on and is not clicked from here.
        if (auto* checkbox = qobject_cast<QCheckBox*>(groupSwitch)) return enableCheckbox(checkbox);
        if (qobject_cast<ModifierButton*>(groupSwitch)) {
            if (m_enabler && !m_enabler->isChecked()) m_enabler->setChecked(true);
            return false;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(groupSwitch))
            return enableClickable(button);
        return enableGroup();
    });
}

// Returns whether a look was added; the "None" entry does not count. The combo box's signals are
// not blocked, so its listeners may see the index change during the refill.
bool GenericToolWidget::setBuiltinLooks(QList<LookGroup*> groups, QComboBox* comboBox,
                                        bool withNone) {
    comboBox->clear();
    // One model, owned by the combo box, holds every group's looks.
    auto* model = new QStandardItemModel(comboBox);
    const QString noneGuid = QString::fromStdString(stringFromGuid(zeroGuid()));
    if (withNone) {
        auto* none = new QStandardItem(tr("None"));
        none->setData(noneGuid, Qt::UserRole + 1);
        none->setToolTip(tr("None"));
        model->appendRow(none);
    }
    bool any = false;
    for (LookGroup* group : groups) {
        if (!group) continue;
        for (Look* look : group->looks()) {
            auto* item = new QStandardItem(look->name());
            item->setData(look->guid(), Qt::UserRole + 1);
            item->setToolTip(look->name());
            model->appendRow(item);
            any = true;
        }
    }
    // The combo box deletes a previous model it owns.
    comboBox->setModel(model);
    return any;
}

// Names are renewed at every show, which takes in children added since. A child "amount" in a
// panel "tone" becomes "tone/amount"; accessible names set elsewhere are overwritten.
void GenericToolWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const QString panel = objectName();
    setAccessibleName(panel);
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindChildrenRecursively))
        child->setAccessibleName(panel + QLatin1Char('/') + child->objectName());
}

QUrl GenericToolWidget::helpUrl(const QString& groupName) {
    return QUrl(Environment::configString(Environment::helpSite() +
                                          QStringLiteral("/assets/redirect/v4-help-") + groupName +
                                          QStringLiteral(".html")));
}
