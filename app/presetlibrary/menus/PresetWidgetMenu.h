// PresetWidgetMenu: the menu of the presets panel's menu button: create an empty group, and
// import presets and groups from preset files, settling name clashes with the collision
// dialogs.
#ifndef KESTRUM_PRESETWIDGETMENU_H
#define KESTRUM_PRESETWIDGETMENU_H

#include <QByteArray>
#include <QSharedPointer>

#include "CustomMenu.h"

class Preset;
class PresetGroup;
class PresetManager;

class PresetWidgetMenu : public CustomMenu {
    Q_OBJECT
public:
    PresetWidgetMenu(PresetManager* manager, QWidget* parent = nullptr);

    void initMenu();
    // Imports these files as the import action does after its file dialog.
    void importFiles(const QStringList& files);
    // True when the preset went into the group or overwrote its namesake there.
    bool importIntoGroup(QSharedPointer<Preset> preset, PresetGroup* group);

public slots:
    void createGroup();
    void importPresetOrGroup();

signals:
    void appEventGenerated(QByteArray category, QByteArray name);
    void appNumEventGenerated(QByteArray category, QByteArray name, double value);
    void appTxtEventGenerated(QByteArray category, QByteArray name, QByteArray text);

private:
    // Writes a read-only group that was added into a file of its own in the presets folder.
    void keepReadOnlyGroup(PresetGroup* group);

    PresetManager* m_manager;
    bool m_merging = false;
};

#endif
