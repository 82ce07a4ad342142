// ToolPresetWidget: the bar at the top of a tool panel with tool presets: a drop-down list of
// the tool's presets (built-in ones in their groups, then the user's own) and a menu to save,
// delete, export and import. Choosing a preset applies it through the store to the panel and
// records it in the current image; the selection is dropped when the user edits the tool.
#ifndef KESTRUM_TOOLPRESETWIDGET_H
#define KESTRUM_TOOLPRESETWIDGET_H

#include <QList>
#include <QStringList>
#include <QWidget>

#include "LmvImage.h"
#include "ToolWidgetType.h"

class QComboBox;
class QMenu;
class QToolButton;
class ToolPresetManager;

// Keeps the popup list of a combo box as wide as its widest item plus 40 pixels, now and
// whenever rows come or go, for as long as `context` lives.
void makeComboBoxAutoResizable(QComboBox* comboBox, QObject* context);

class ToolPresetWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNameRole = Qt::UserRole + 1;
    static constexpr int kTypeRole = Qt::UserRole;

    explicit ToolPresetWidget(QWidget* parent = nullptr);

    void setManager(ToolPresetManager* manager);
    ToolPresetManager* manager() const { return m_manager; }
    QComboBox* comboBox() const { return m_comboBox; }
    QMenu* menu() const { return m_menu; }

    void setPresetFileNames(const QList<QStringList>& builtIn, const QStringList& user);
    void addComboBoxItem(const QString& name, const QString& text, ToolPresetType type);
    int getToolPresetType(int index) const;
    void updateCurrentImagePresetName(const QString& name);
    // Makes the name unique against the list with "_2", "_3"…, telling the user.
    void generateNewPresetName(const QStringList& names, QString& name);

public slots:
    void setCurrentImage(SharedLmvImage image);
    void deactivateCurrentPreset();
    void activatePreset(int index);
    void savePreset();
    void deletePreset();
    void exportPreset();
    void importPreset();

protected:
    // The dialogs, apart so that tests can answer them. Empty strings mean cancelled.
    virtual QString askPresetName(const QList<QStringList>& builtIn, const QStringList& user);
    virtual QString askExportPath(const QString& suggestedPath, const QString& filter);
    virtual QString askImportPath(const QString& startPath, const QString& filter);
    virtual void showMessage(const QString& title, const QString& text, bool warning);

private:
    void initComboBox();
    void initMenu();
    void fillMenu();
    void onPresetAdded(const QString& name);
    void onPresetRemoved(const QString& name);
    void onPresetUpdated(const QString& name);
    int findName(const QString& name, int type = 0) const;
    QString settingsKey() const;
    QString toolKey() const;

    QComboBox* m_comboBox = nullptr;
    QToolButton* m_menuButton = nullptr;
    QMenu* m_menu = nullptr;
    ToolPresetManager* m_manager = nullptr;
    bool m_applying = false;
    SharedLmvImage m_currentImage;
};

#endif
