// PresetUsageTableWidget: the scenes of AI models that use a preset, or the presets of a group,
// as their default: one row per scene with the AI model and the scene.
#ifndef KESTRUM_PRESETUSAGETABLEWIDGET_H
#define KESTRUM_PRESETUSAGETABLEWIDGET_H

#include <QList>
#include <QSharedPointer>
#include <QTableWidget>

class Preset;
class PresetGroup;
class PresetManager;

class PresetUsageTableWidget : public QTableWidget {
    Q_OBJECT
public:
    explicit PresetUsageTableWidget(QWidget* parent = nullptr);

    void setPresetManager(PresetManager* manager) { m_manager = manager; }
    void setPreset(QSharedPointer<Preset> preset);
    void setGroup(PresetGroup* group);
    void setCategoryPresets(const QList<QSharedPointer<Preset>>& presets);
    void initializeTableRow(int row, QSharedPointer<Preset> scenePreset);

protected:
    void showEvent(QShowEvent* event) override;

private:
    PresetManager* m_manager = nullptr;
};

#endif
