// SceneDetectionWidgetMenu: the menu of the AI-model panel: export, import, clone, rename and
// delete the AI model selected in that panel. Its actions are made anew each time it opens.
#ifndef KESTRUM_SCENEDETECTIONWIDGETMENU_H
#define KESTRUM_SCENEDETECTIONWIDGETMENU_H

#include <functional>

#include "CustomMenu.h"

class PresetGroup;
class PresetManager;

class SceneDetectionWidgetMenu : public CustomMenu {
    Q_OBJECT
public:
    // `selectedModel` answers the AI model selected in the panel, or null.
    using SelectedModel = std::function<PresetGroup*()>;
    SceneDetectionWidgetMenu(SelectedModel selectedModel, PresetManager* manager,
                             QWidget* parent = nullptr);

    // Makes this the menu of every AI-model panel the program builds.
    static void installInSceneDetectionWidget();

    void initMenu();
    // Imports these files as the import action does after its file dialog.
    void importFiles(const QStringList& files);

public slots:
    void exportGroup();
    void importGroup();
    void cloneGroup();
    void renameGroup();
    void deleteGroup();

signals:
    void groupCloned(PresetGroup* group);

private:
    void rebuild();

    SelectedModel m_selectedModel;
    PresetManager* m_manager;
};

#endif
