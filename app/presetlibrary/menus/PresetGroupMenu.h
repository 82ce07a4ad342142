// PresetGroupMenu: the context menu of one group row: export, clone, rename, delete and show
// its file.
#ifndef KESTRUM_PRESETGROUPMENU_H
#define KESTRUM_PRESETGROUPMENU_H

#include <QByteArray>

#include "CustomMenu.h"

class PresetGroup;
class PresetManager;

class PresetGroupMenu : public CustomMenu {
    Q_OBJECT
public:
    PresetGroupMenu(PresetManager* manager, QWidget* parent = nullptr);

    // Blocks until an entry is chosen or the menu closes. The position is in global screen
    // coordinates, as QMenu::exec expects.
    void display(const QPoint& position, PresetGroup* group);

    void exportGroup(PresetGroup* group);
    void cloneGroup(PresetGroup* group);
    void renameGroup(PresetGroup* group);
    // Does nothing for a null or read-only group.
    void deleteGroup(PresetGroup* group);
    void findGroup(PresetGroup* group);

signals:
    void appEventGenerated(QByteArray category, QByteArray name);
    void appNumEventGenerated(QByteArray category, QByteArray name, double value);
    void appTxtEventGenerated(QByteArray category, QByteArray name, QByteArray text);

private:
    // Not owned. It must be valid for as long as the menu is used, since cloning, renaming and
    // deleting call it unchecked.
    PresetManager* m_manager;
};

#endif
