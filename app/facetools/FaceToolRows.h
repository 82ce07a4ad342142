// Helpers shared by the face tool panels: rows of a check box, a label, a slider and its spin
// box; change reporting; the availability of rows under the other retouching engine.
#ifndef KESTRUM_FACETOOLROWS_H
#define KESTRUM_FACETOOLROWS_H

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class GenericToolWidget;
class QAbstractButton;
class QAction;
class QCheckBox;
class QObject;
class QComboBox;
class QWidget;
class SliderWrapper;
class SpinBoxWrapper;
class ToolHeaderWidget;
class VisualComboBox;

namespace FaceToolRows {

using Report = std::function<void(bool moving)>;

// Title, help page, and the header driving the frame of rows: the enabler enables it, the show
// button shows it. Installs the wheel filter on every descendant of the panel.
void setupPanel(GenericToolWidget* panel, ToolHeaderWidget* header, QWidget* rows,
                const QString& title, const QString& helpGroup);

// A slider and its spin box follow each other silently; `check` enables both and `extras`.
void linkRow(QCheckBox* check, SliderWrapper* slider, SpinBoxWrapper* spin,
             const QList<QWidget*>& extras = {});

// Value changes report queued with their moving flag; toggles and choices report false at once.
void reportValues(QObject* context, const QList<SliderWrapper*>& sliders,
                  const QList<SpinBoxWrapper*>& spins, const Report& report);
void reportToggles(QObject* context, const QList<QAbstractButton*>& buttons,
                   const QList<QComboBox*>& combos, const Report& report);

// A row the chosen engine applies (check box and label enabled, values enabled while checked,
// no tooltip) or one it does not (all disabled, with `tip`).
void setRowAvailable(bool available, const QString& tip, QCheckBox* check, QWidget* label,
                     const QList<QWidget*>& values);

// The picture entries of a drop-down from the picture group's items.
void populate(VisualComboBox* combo, const QString& group, const QStringList& items,
              const QStringList& texts);

// Index of a drop-down for a stored value, or -1 when no entry has it.
int entryIndex(const QComboBox* combo, int value);

// The show action of a panel: a window-wide one-key shortcut.
QAction* showAction(QWidget* panel, const QString& key);

}  // namespace FaceToolRows

#endif
