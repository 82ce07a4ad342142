// The AI-model panel above the presets: the list of scene models (category preset groups), the
// scenes of the current model and the detect button. Switching the model reloads the scene
// engines under the engine-reload lock and makes the registry announce the new group.
#ifndef KESTRUM_SCENEDETECTIONWIDGET_H
#define KESTRUM_SCENEDETECTIONWIDGET_H

#include <QComboBox>
#include <QMetaObject>
#include <QSharedPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <string>

class Preset;
class PresetGroup;
class PresetManager;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

// Rows 28 pixels taller than the standard ones.
class PresetGroupDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class PresetGroupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit PresetGroupComboBox(QWidget* parent = nullptr);
};

// Marks the row of the detected scene.
class SceneDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setDetectedPreset(QSharedPointer<Preset> preset) { m_detected = preset; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QSharedPointer<Preset> m_detected;
};

class SceneComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit SceneComboBox(QWidget* parent = nullptr);
    void setDetectedPreset(QSharedPointer<Preset> preset);
    QSharedPointer<Preset> detectedPreset() const { return m_detected; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SceneDelegate* m_delegate;
    QSharedPointer<Preset> m_detected;
};

class SceneDetectionWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int GroupRole = Qt::UserRole;       // "PresetGroup*"
    static constexpr int PresetRole = Qt::UserRole + 1;  // QSharedPointer<Preset>

    // The AI-model menu lives with the preset library; the program registers how to make it.
    // Without a factory the menu button stays hidden.
    using MenuFactory = std::function<QMenu*(SceneDetectionWidget*, PresetManager*)>;
    static void setMenuFactory(MenuFactory factory);

    explicit SceneDetectionWidget(QWidget* parent = nullptr);
    ~SceneDetectionWidget() override;

    void setPresetManager(PresetManager* manager);
    PresetGroup* categoryGroup() const;
    int currentScene() const { return m_currentScene; }

    PresetGroupComboBox* groupComboBox() const { return m_groupComboBox; }
    SceneComboBox* sceneComboBox() const { return m_sceneComboBox; }
    QPushButton* detectButton() const { return m_sdDetectButton; }
    QToolButton* presetMenuButton() const { return m_presetMenuButton; }

public slots:
    void updateSceneGroups();
    void setCategoryGroup(PresetGroup* group);
    void setCurrentModel(PresetGroup* group);
    void setCurrentScene(int uid);
    void setCurrentCategoryPreset(QSharedPointer<Preset> preset);
    void setDetectedCategoryPreset(QSharedPointer<Preset> preset);
    void updateSdButton(QSharedPointer<Preset> current, QSharedPointer<Preset> aiPicked);
    void exportSdPresetGroup();

signals:
    void requestActivatePreset(QSharedPointer<Preset> preset);
    void requestCategoryPreset();
    void appEventGenerated(std::string category, std::string name);
    void requestResetSDdetectionAll();

protected:
    // The user's answers; tests answer them without dialogs.
    virtual bool confirmModelChange();
    virtual void reportModelLoadFailure(const QString& groupName);
    virtual QString exportPath(const QString& proposed, const QString& filter);

private:
    void initMenu();
    void onModelChanged(int index);
    void onSceneChanged(int index);
    void onDetectPressed(bool checked);
    void onGroupAboutToBeRemoved(PresetGroup* group);
    void selectRegistryGroupSilently();
    void appendGroupItem(PresetGroup* group);

    PresetManager* m_presets = nullptr;
    int m_currentScene = 0;
    bool m_askBeforeSwitch = true;
    bool m_sceneChoiceConnected = false;

    QFrame* m_frame;
    QToolButton* m_aiModelsInfoButton;
    QLabel* m_aiModelsTitleLabel;
    QToolButton* m_presetMenuButton;
    QFrame* m_frame2;
    PresetGroupComboBox* m_groupComboBox;
    QToolButton* m_scenesInfoButton;
    QLabel* m_scenesTitleLabel;
    SceneComboBox* m_sceneComboBox;
    QPushButton* m_sdDetectButton;
    QMenu* m_menu = nullptr;
};

#endif
