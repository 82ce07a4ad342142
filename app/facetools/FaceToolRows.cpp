/*
 * Wires up the controls that the face tool panels have in common. A panel calls linkRow() and
 * setupPanel() after its form is set up, then connects its reports through reportValues() and
 * reportToggles(). The functions keep no state of their own: what has to last lives in Qt
 * connections that hold copies of the widget pointers and the callback. setRowAvailable() later
 * overrides the enabling done by linkRow() when the retouching engine changes.
 */
#include "FaceToolRows.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>

#include "GenericToolWidget.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "ToolHeaderWidget.h"
#include "VisualComboBox.h"
#include "WheelEventFilter.h"

namespace FaceToolRows {

void setupPanel(GenericToolWidget* panel, ToolHeaderWidget* header, QWidget* rows,
                const QString& title, const QString& helpGroup) {
    panel->setFixedWidth(305);
    header->setTitle(title);
    if (!helpGroup.isEmpty()) header->setHelpUrl(GenericToolWidget::helpUrl(helpGroup));
    if (rows) {
        // These connections act on later toggles only; the current state of the header buttons is
        // not applied to the rows here.
        QObject::connect(header, &ToolHeaderWidget::enablerButtonToggled, rows,
                         &QWidget::setEnabled);
        QObject::connect(header, &ToolHeaderWidget::showButtonToggled, rows, &QWidget::setVisible);
    }
    WheelEventFilter::installOnDescendants(panel, panel);
}

void linkRow(QCheckBox* check, SliderWrapper* slider, SpinBoxWrapper* spin,
             const QList<QWidget*>& extras) {
    QObject::connect(slider, qOverload<int, bool>(&SliderWrapper::valueChanged), spin,
                     [spin](int value, bool) { spin->setValue(value); });
    QObject::connect(spin, qOverload<int, bool>(&SpinBoxWrapper::valueChanged), slider,
                     [slider](int value, bool) { slider->setValue(value); });
    // Without a check box only the two values are linked. This serves sub-rows whose enabling
    // hangs on another row's box.
    if (!check) return;
    QList<QWidget*> enabled = extras;
    enabled << slider << spin;
    // The list is captured by copy because the handler outlives this call. It runs on toggles
    // only, so the initial enabled state is whatever the form gave.
    QObject::connect(check, &QCheckBox::toggled, slider, [enabled](bool on) {
        for (QWidget* widget : enabled) widget->setEnabled(on);
    });
}

void reportValues(QObject* context, const QList<SliderWrapper*>& sliders,
                  const QList<SpinBoxWrapper*>& spins, const Report& report) {
    // Queued, so the report runs from the event loop after the linked slider or spin box has
    // followed, and a receiver reading either one finds the same value.
    for (SliderWrapper* slider : sliders)
        QObject::connect(
            slider, qOverload<int, bool>(&SliderWrapper::valueChanged), context,
            [report](int, bool moving) { report(moving); }, Qt::QueuedConnection);
    for (SpinBoxWrapper* spin : spins)
        QObject::connect(
            spin, qOverload<int, bool>(&SpinBoxWrapper::valueChanged), context,
            [report](int, bool moving) { report(moving); }, Qt::QueuedConnection);
}

void reportToggles(QObject* context, const QList<QAbstractButton*>& buttons,
                   const QList<QComboBox*>& combos, const Report& report) {
    // Direct connections run in the order they were made. A panel that calls linkRow() first has
    // the row enabled or disabled before the report goes out.
    for (QAbstractButton* button : buttons)
        QObject::connect(button, &QAbstractButton::toggled, context,
                         [report](bool) { report(false); });
    for (QComboBox* combo : combos)
        QObject::connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), context,
                         [report](int) { report(false); });
}

void setRowAvailable(bool available, const QString& tip, QCheckBox* check, QWidget* label,
                     const QList<QWidget*>& values) {
    const QString shown = available ? QString() : tip;
    for (QWidget* widget : {static_cast<QWidget*>(check), label}) {
        widget->setEnabled(available);
        widget->setToolTip(shown);
    }
    for (QWidget* widget : values) {
        // `check` must not be null here, unlike in linkRow(). Disabling a box keeps its tick, so a
        // checked row gets its values back once it is available again, and an unchecked one gets
        // back only the box and label.
        widget->setEnabled(available && check->isChecked());
        widget->setToolTip(shown);
    }
}

void populate(VisualComboBox* combo, const QString& group, const QStringList& items,
              const QStringList& texts) {
    // `items` name the pictures and stay untranslated, `texts` are what the user sees. They are
    // paired by index, so `texts` needs at least as many entries.
    for (int i = 0; i < items.size(); ++i)
        combo->addVisualItem(texts[i], VisualComboBox::pictureFile(group, items[i], true),
                             VisualComboBox::pictureFile(group, items[i], false));
}

int entryIndex(const QComboBox* combo, int value) {
    // With five entries, 4 gives 4 while 5 and -1 both give -1, which QComboBox takes as no
    // selection.
    return value >= 0 && value < combo->count() ? value : -1;
}

QAction* showAction(QWidget* panel, const QString& key) {
    auto* action = new QAction(panel);
    if (!key.isEmpty()) action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

}  // namespace FaceToolRows
