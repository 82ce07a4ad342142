/*
 * Records the state of the widgets under a root and later writes it back with their signals
 * blocked. take turns each widget that keptOut lets through into a Control whose kind tells which
 * fields hold data. restore hands every record to putBack and deals with button checks in two
 * later passes, since buttons in a group affect one another. A record's pointer becomes null when
 * its widget is deleted, and such records are skipped.
 */
#include "FreshControls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPicture>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include "ToolHeaderWidget.h"

namespace {

// Controls that are no value of the panel: scroll bars, the editors inside spin boxes and
// drop-downs, and a header's open button (the panel's open state is the user's).
bool keptOut(QWidget* widget) {
    if (qobject_cast<QScrollBar*>(widget)) return true;
    if (qobject_cast<QLineEdit*>(widget) &&
        (qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) ||
         qobject_cast<QComboBox*>(widget->parentWidget())))
        return true;
    // Only the nearest header above the widget counts, and only its open button is left out; a
    // header's other controls are recorded.
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* header = qobject_cast<ToolHeaderWidget*>(w))
            return static_cast<QWidget*>(header->getShowButton()) == widget;
    return false;
}

// setText would replace a picture, pixmap or movie, so a label showing one is recorded as Plain,
// with its enabled state alone.
bool plainTextLabel(const QLabel* label) {
    return label->pixmap(Qt::ReturnByValue).isNull() && !label->movie() &&
           label->picture(Qt::ReturnByValue).isNull();
}

}  // namespace

void FreshControls::take(QWidget* root) {
    m_controls.clear();
    if (!root) return;
    // Parents before their children, so that putting back a parent's input state comes first.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets)
        if (!keptOut(widget)) m_controls.push_back(taken(widget));
}

FreshControls::Control FreshControls::taken(QWidget* widget) {
    Control c;
    c.widget = widget;
    // WA_ForceDisabled marks a widget disabled in its own right. isEnabled() is also false under a
    // disabled parent, and putting that back would leave the child disabled after its parent was
    // enabled.
    c.disabled = widget->testAttribute(Qt::WA_ForceDisabled);
    if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
        c.kind = Kind::Slider;
        c.value = slider->value();
        c.minimum = slider->minimum();
        c.maximum = slider->maximum();
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        c.kind = Kind::Spin;
        c.value = spin->value();
        c.minimum = spin->minimum();
        c.maximum = spin->maximum();
    } else if (auto* decimal = qobject_cast<QDoubleSpinBox*>(widget)) {
        c.kind = Kind::DoubleSpin;
        c.decimal = decimal->value();
        c.decimalMinimum = decimal->minimum();
        c.decimalMaximum = decimal->maximum();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        c.kind = Kind::Button;
        c.text = button->text();
        c.checkable = button->isCheckable();
        c.checked = button->isChecked();
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (plainTextLabel(label)) {
            c.kind = Kind::Label;
            c.text = label->text();
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        c.kind = Kind::Combo;
        c.value = combo->currentIndex();
        // Lets putBack tell a drop-down that was still empty from one that had entries but none
        // current.
        c.entries = combo->count();
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        c.kind = Kind::Line;
        c.text = line->text();
    } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        c.kind = Kind::View;
        // A view can have a current row without a selection, so the two are kept apart; -1 means
        // no current row.
        c.value = view->currentIndex().isValid() ? view->currentIndex().row() : -1;
        c.selected = view->selectionModel() && view->selectionModel()->hasSelection();
    }
    return c;
}

// Take A, B and C in an exclusive group, with A recorded as checked and B checked now: the second
// pass checks A and the group releases B. Had none been recorded as checked, the last pass would
// clear B through uncheck.
void FreshControls::restore() const {
    for (const Control& control : m_controls) putBack(control);
    // Checks last: a checked button of an exclusive group unchecks the others on its own; the
    // buttons that were unchecked then stay so, even where the group had none checked.
    for (const Control& control : m_controls) {
        // Buttons recorded as not checkable need no pass, as setCheckable(false) in putBack has
        // already cleared their check.
        if (!control.widget || control.kind != Kind::Button || !control.checkable) continue;
        auto* button = static_cast<QAbstractButton*>(control.widget.data());
        const QSignalBlocker blocker(button);
        if (control.checked) button->setChecked(true);
    }
    for (const Control& control : m_controls) {
        if (!control.widget || control.kind != Kind::Button || !control.checkable) continue;
        if (!control.checked) uncheck(control.widget);
    }
}

void FreshControls::putBack(const Control& c) {
    QWidget* widget = c.widget;
    if (!widget) return;
    const QSignalBlocker blocker(widget);
    widget->setEnabled(!c.disabled);
    switch (c.kind) {
        case Kind::Slider: {
            auto* slider = static_cast<QAbstractSlider*>(widget);
            // Range before value, since setValue clamps to the range in force: with 0 to 50 now
            // and 80 of 0 to 100 recorded, the other order would leave 50.
            slider->setRange(c.minimum, c.maximum);
            slider->setValue(c.value);
            break;
        }
        case Kind::Spin: {
            auto* spin = static_cast<QSpinBox*>(widget);
            spin->setRange(c.minimum, c.maximum);
            spin->setValue(c.value);
            break;
        }
        case Kind::DoubleSpin: {
            auto* decimal = static_cast<QDoubleSpinBox*>(widget);
            decimal->setRange(c.decimalMinimum, c.decimalMaximum);
            decimal->setValue(c.decimal);
            break;
        }
        case Kind::Button: {
            auto* button = static_cast<QAbstractButton*>(widget);
            button->setText(c.text);
            // Must come before restore's check passes: setChecked does nothing on a button that is
            // not checkable.
            button->setCheckable(c.checkable);
            break;
        }
        case Kind::Label:
            static_cast<QLabel*>(widget)->setText(c.text);
            break;
        case Kind::Combo: {
            // A drop-down filled after the panel was taken starts at its first entry, as a
            // fresh one does.
            auto* combo = static_cast<QComboBox*>(widget);
            const int index = c.entries == 0 ? (combo->count() > 0 ? 0 : -1) : c.value;
            // A recorded row past the end shows no entry: row 5 with three entries left gives -1.
            combo->setCurrentIndex(index < combo->count() ? index : -1);
            break;
        }
        case Kind::Line:
            static_cast<QLineEdit*>(widget)->setText(c.text);
            break;
        case Kind::View: {
            auto* view = static_cast<QAbstractItemView*>(widget);
            QItemSelectionModel* selection = view->selectionModel();
            if (!selection || !view->model()) break;
            // The selection model sends its own signals, which the view's blocker does not stop.
            // The view hears none of them either, hence the repaint request below.
            const QSignalBlocker selectionBlocker(selection);
            const QModelIndex row = c.value < 0 ? QModelIndex() : view->model()->index(c.value, 0);
            selection->setCurrentIndex(
                row, c.selected ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Clear);
            view->viewport()->update();
            break;
        }
        case Kind::Plain:
            break;
    }
}

void FreshControls::uncheck(QWidget* widget) {
    auto* button = static_cast<QAbstractButton*>(widget);
    if (!button->isChecked()) return;
    const QSignalBlocker blocker(button);
    // An exclusive group or an auto-exclusive button refuses to uncheck its checked button.
    QButtonGroup* group = button->group();
    // Both kinds of exclusivity are lifted for the one setChecked call and then put back, so that
    // later clicks behave as before.
    const bool exclusive = group && group->exclusive();
    const bool autoExclusive = button->autoExclusive();
    if (exclusive) group->setExclusive(false);
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(autoExclusive);
    if (exclusive) group->setExclusive(true);
}
