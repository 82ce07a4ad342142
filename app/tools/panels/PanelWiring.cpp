/*
 * Links controls to each other and builds the model behind a look drop-down. The connections act
 * on later signals only, so a caller sets the starting state itself.
 */
#include "PanelWiring.h"

#include <QStandardItemModel>

#include "LookGroup.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"

namespace PanelWiring {

void enableWith(QAbstractButton* button, std::initializer_list<QWidget*> widgets) {
    const QList<QWidget*> list(widgets);
    // The lambda holds its own copy of the pointers, since an initializer list's array does not
    // outlast the call. The link ends with the button, so the widgets have to live as long as it
    // does.
    QObject::connect(button, &QAbstractButton::toggled, button, [list](bool on) {
        for (QWidget* widget : list) widget->setEnabled(on);
    });
}

QStandardItemModel* lookTreeModel(const QList<LookGroup*>& groups, QObject* parent) {
    auto* model = new QStandardItemModel(parent);
    for (LookGroup* group : groups) {
        if (!group) continue;
        auto* groupItem = new QStandardItem(group->name());
        // Enabled alone, without the selectable flag: a group row is a heading that cannot be
        // picked. It gets no user data either, so a lookup by guid can match a look row only.
        groupItem->setFlags(Qt::ItemIsEnabled);
        for (Look* look : group->looks()) {
            auto* lookItem = new QStandardItem(look->name());
            lookItem->setToolTip(look->name());
            lookItem->setData(look->guid(), Qt::UserRole);
            groupItem->appendRow(lookItem);
        }
        model->appendRow(groupItem);
    }
    return model;
}

void setVisible(std::initializer_list<QWidget*> widgets, bool visible) {
    for (QWidget* widget : widgets) widget->setVisible(visible);
}

void setEnabled(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* widget : widgets) widget->setEnabled(enabled);
}

void pair(SliderWrapper* slider, SpinBoxWrapper* spinBox) {
    QObject::connect(slider, &QSlider::valueChanged, spinBox, &SpinBoxWrapper::setValue);
    QObject::connect(spinBox, qOverload<int>(&QSpinBox::valueChanged), slider,
                     &SliderWrapper::setValue);
}

}  // namespace PanelWiring
