// Small pieces of wiring that every parameter panel's form uses.
#ifndef KESTRUM_PANELWIRING_H
#define KESTRUM_PANELWIRING_H

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <initializer_list>

class LookGroup;
class QObject;
class QStandardItemModel;
class SliderWrapper;
class SpinBoxWrapper;

namespace PanelWiring {

// The switch's toggles enable or disable the widgets.
void enableWith(QAbstractButton* button, std::initializer_list<QWidget*> widgets);
void setVisible(std::initializer_list<QWidget*> widgets, bool visible);
void setEnabled(std::initializer_list<QWidget*> widgets, bool enabled);
// The tree of a look drop-down: one row per group (not selectable), its looks beneath it with
// their guid as user data and their name as tooltip.
QStandardItemModel* lookTreeModel(const QList<LookGroup*>& groups, QObject* parent);
// Slider and spin box follow each other through their silent setters.
void pair(SliderWrapper* slider, SpinBoxWrapper* spinBox);
// The value controls' reports become the panel's change reports, a turn of the event loop later.
template <typename Panel, typename Control>
void reportQueued(Panel* panel, std::initializer_list<Control*> controls) {
    for (Control* control : controls)
        QObject::connect(
            control, qOverload<int, bool>(&Control::valueChanged), panel,
            [panel](int, bool moving) { emit panel->changed(moving); }, Qt::QueuedConnection);
}
// The switches' toggles are reported as finished changes, at once.
template <typename Panel>
void reportToggles(Panel* panel, std::initializer_list<QAbstractButton*> buttons) {
    for (QAbstractButton* button : buttons)
        QObject::connect(button, &QAbstractButton::toggled, panel,
                         [panel] { emit panel->changed(false); });
}
// Blocks an object's signals for a scope and restores the earlier state.
class SignalBlock {
public:
    explicit SignalBlock(QObject* object) : m_object(object), m_was(object->blockSignals(true)) {}
    ~SignalBlock() { m_object->blockSignals(m_was); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    QObject* m_object;
    bool m_was;
};

}  // namespace PanelWiring

#endif
