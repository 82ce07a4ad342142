// PresetMenu: the context menu of one preset row: make it the default, update it, export,
// clone, rename, delete, show its group's file, export as code and show its information.
#ifndef KESTRUM_PRESETMENU_H
#define KESTRUM_PRESETMENU_H

#include <QSharedPointer>

#include "CustomMenu.h"

class Preset;
class PresetManager;

class PresetMenu : public CustomMenu {
    Q_OBJECT
public:
    PresetMenu(PresetManager* manager, bool canUpdate, bool showExportToApi,
               QWidget* parent = nullptr);

    // Fills the menu, runs it at the global position and does what was chosen.
    void display(const QPoint& position, QSharedPointer<Preset> preset);

    void exportPreset(QSharedPointer<Preset> preset);
    void clonePreset(QSharedPointer<Preset> preset);
    void renamePreset(QSharedPointer<Preset> preset);
    void deletePreset(QSharedPointer<Preset> preset);
    void findPreset(QSharedPointer<Preset> preset);
    void showPresetInfo(QSharedPointer<Preset> preset);

signals:
    void presetStarred(QSharedPointer<Preset> preset);
    void presetCloned(QSharedPointer<Preset> preset, bool setAsDefault);
    void updatePreset(QSharedPointer<Preset> preset);
    void exportPresetToApi(QSharedPointer<Preset> preset);
    void appEventGenerated(QByteArray category, QByteArray name);

private:
    PresetManager* m_manager;
    bool m_canUpdate;
    bool m_showExportToApi;
};

#endif
