// PresetWidget: the presets side panel. Two trees over one catalogue model show the built-in
// (System) and the user's (Custom) groups; AI-model groups show in neither. Selecting a preset
// asks the main window to apply it; the current, base and default presets are marked; one group
// stays open per tree; the arrow keys walk the Custom tree's groups.
#ifndef KESTRUM_PRESETWIDGET_H
#define KESTRUM_PRESETWIDGET_H

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QWidget>

#include "Preset.h"

class FileProblemsNotice;
class PresetDelegate;
class PresetGroup;
class PresetManager;
class PresetModel;
class PresetWidgetMenu;
class QItemSelectionModel;
class QModelIndex;
class QStyle;
class QTreeView;

class PresetWidget : public QWidget {
    Q_OBJECT
public:
    explicit PresetWidget(QWidget* parent = nullptr);
    ~PresetWidget() override;

    PresetModel* model() const { return m_model; }
    QTreeView* systemTree() const;
    QTreeView* customTree() const;
    PresetWidgetMenu* panelMenu() const { return m_menu; }
    SharedPreset currentPreset() const { return m_currentPreset; }
    FileProblemsNotice* readProblemsNotice() const { return m_readProblems; }

    QItemSelectionModel* currentSelectionModel() const;
    bool shouldHideGroup(PresetGroup* group, PresetType type) const;
    void updateGroupVisibility(PresetType type);
    void updateTreeViewHeight(QTreeView* tree) const;
    int rowHeightForIndex(const QTreeView* tree, const QModelIndex& index) const;

signals:
    void requestActivatePreset(QSharedPointer<Preset> preset);
    void defaultPresetChanged(QSharedPointer<Preset> defaultPreset);
    void groupCloned(PresetGroup* group);
    void updatePreset(QSharedPointer<Preset> preset);
    void exportPresetToApi(QSharedPointer<Preset> preset);
    void appEventGenerated(QByteArray category, QByteArray name);
    void appNumEventGenerated(QByteArray category, QByteArray name, double value);
    void appTxtEventGenerated(QByteArray category, QByteArray name, QByteArray text);

public slots:
    // Names the preset files of the folder that could not be read, each with its reason.
    void showReadProblems(const QStringList& problems);
    void setShowExportToApi(bool show);
    void setPresetGroups(QList<PresetGroup*> groups);
    void appendPresetGroup(PresetGroup* group);
    void insertPresetGroup(PresetGroup* group, int position);
    void insertPresetGroups(QList<PresetGroup*> groups, int position);
    void setCurrentPreset(QSharedPointer<Preset> preset);
    void setBasePreset(QSharedPointer<Preset> preset);
    void setDefaultPreset(QSharedPointer<Preset> preset);
    void presetGroupAboutToBeRemoved(PresetGroup* group);
    void presetGroupsAboutToBeRemoved(int position, int count);
    void presetAboutToBeRemoved(QSharedPointer<Preset> preset);
    void setPresetManager(PresetManager* manager);
    void onGroupClicked(const QModelIndex& index);
    void onPresetStarred(QSharedPointer<Preset> preset);
    void onPresetCloned(QSharedPointer<Preset> preset, bool setAsDefault);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupTreeView(QTreeView* tree, PresetDelegate* delegate) const;
    void initMenu();
    void onCurrentRowChanged(QTreeView* tree, PresetType type, const QModelIndex& current);
    void keepOneGroupOpen(QTreeView* tree, PresetType type, const QModelIndex& index);
    void navigateLocked(const QModelIndex& index, int step, int sameStep);
    void updateBothTrees();

    // The designer form; kept out of this header so that Ui::PresetWidget never meets the
    // main window's own form namespace.
    struct Form;
    Form* m_ui;
    PresetModel* m_model;
    PresetManager* m_manager = nullptr;
    SharedPreset m_currentPreset;
    PresetDelegate* m_systemDelegate;
    PresetDelegate* m_customDelegate;
    PresetWidgetMenu* m_menu = nullptr;
    FileProblemsNotice* m_readProblems;
    QStyle* m_treeStyle;
};

#endif
