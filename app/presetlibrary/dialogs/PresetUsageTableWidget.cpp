/*
 * Asks the manager which scene presets have a given preset, or a preset of a given group, as their
 * default, and builds a row for each. The manager must be set before the preset or group, because
 * it is read at that moment. The rows hold copies of the names, so later renames show only after
 * the table is filled again.
 */
#include "PresetUsageTableWidget.h"

#include <QHeaderView>
#include <QIcon>

#include "Preset.h"
#include "PresetGroup.h"
#include "PresetManager.h"

PresetUsageTableWidget::PresetUsageTableWidget(QWidget* parent) : QTableWidget(parent) {
    setColumnCount(2);
    setHorizontalHeaderLabels({tr("AI model"), tr("Scene")});
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void PresetUsageTableWidget::setPreset(QSharedPointer<Preset> preset) {
    // A missing manager or preset gives an empty list, which clears the table.
    setCategoryPresets(m_manager && preset ? m_manager->categoryPresetsForDefaultPreset(preset)
                                           : QList<QSharedPointer<Preset>>());
}

void PresetUsageTableWidget::setGroup(PresetGroup* group) {
    setCategoryPresets(m_manager && group ? m_manager->categoryPresetsForDefaultPresets(group)
                                          : QList<QSharedPointer<Preset>>());
}

void PresetUsageTableWidget::setCategoryPresets(const QList<QSharedPointer<Preset>>& presets) {
    // Resizing first drops surplus rows of an earlier fill; setItem then replaces the items in the
    // rows that remain.
    setRowCount(presets.size());
    for (int row = 0; row < presets.size(); ++row) initializeTableRow(row, presets[row]);
}

void PresetUsageTableWidget::initializeTableRow(int row, QSharedPointer<Preset> scenePreset) {
    // The group that holds a scene preset stands for the AI model. Without one the row gets an
    // empty model name and the custom icon.
    PresetGroup* model = scenePreset->group;
    const QString modelName = model ? model->name(QString()) : QString();
    auto* modelItem = new QTableWidgetItem(modelName);
    modelItem->setToolTip(modelName);
    modelItem->setIcon(QIcon(model && model->system ? QStringLiteral(":/Style/Images/system.svg")
                                                    : QStringLiteral(":/Style/Images/custom.svg")));
    // The table takes ownership of the item.
    setItem(row, 0, modelItem);
    const QString scene = scenePreset->name(QString());
    auto* sceneItem = new QTableWidgetItem(scene);
    sceneItem->setToolTip(scene);
    setItem(row, 1, sceneItem);
}

// The columns start out stretched to equal widths. Once shown, they become resizable by the user,
// and the last one keeps filling the remaining space.
void PresetUsageTableWidget::showEvent(QShowEvent* event) {
    QTableWidget::showEvent(event);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
}
