// CropPresetWidget: the collapsible list of crop presets in the crop panel, with its menu
// (import, export, copy as parameter text, rename, duplicate) and a trash icon on the hovered
// row of a user preset. CropWidgetDelegate paints and hits that icon.
#ifndef KESTRUM_CROPPRESETWIDGET_H
#define KESTRUM_CROPPRESETWIDGET_H

#include <QSharedPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

#include "CropPreset.h"

class CropPresetManager;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QToolButton;

class CropWidgetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CropWidgetDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, QStyleOptionViewItem const& option,
               QModelIndex const& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, QStyleOptionViewItem const& option,
                     QModelIndex const& index) override;

    // Where the trash icon is painted and where a release removes the preset, for a row.
    static QRect trashPaintRect(const QRect& row);
    static QRect trashHitRect(const QRect& row);

signals:
    void requestDeleteCropPreset(QSharedPointer<CropPreset> preset);
};

class CropPresetWidget : public QWidget {
    Q_OBJECT
public:
    explicit CropPresetWidget(QWidget* parent = nullptr);

    void setCropPresetManager(CropPresetManager* manager);
    void populatePresetsView();
    void setCurrentCropSettings(CropSettings* settings);
    void setCurrentHeadCropProperties(QHeadCropProperties* properties);
    void setAutoHeadCropEnabled(bool enabled) { m_autoHeadCropEnabled = enabled; }
    bool autoHeadCropEnabled() const { return m_autoHeadCropEnabled; }
    void setDefaultPreset();
    // The preset a row holds; null for a row without one.
    static QSharedPointer<CropPreset> presetOf(const QListWidgetItem* item);

    // The file dialogs and the deletion question, replaceable where no user answers.
    using OpenFileChooser =
        std::function<QString(QWidget*, QString title, QString start, QString filter)>;
    void setFileChoosers(OpenFileChooser open, OpenFileChooser save);
    void setDeleteConfirmation(std::function<bool(QSharedPointer<CropPreset>)> confirm);

public slots:
    void deletePreset(QSharedPointer<CropPreset> preset);
    void importPreset();
    QString uniqueName(QString proposedName);
    void exportSelectedPreset();
    void copySelectedPreset();
    void renameSelectedPreset();
    void duplicateSelectedPreset();

signals:
    void presetSelected(QSharedPointer<CropPreset> selectedCropPreset);

private:
    void initMenu();
    void rebuildMenu();
    void setListShown(bool shown);
    QSharedPointer<CropPreset> currentPreset() const;
    QSharedPointer<CropPreset> firstSelectedPreset() const;
    void selectMatching(const std::function<bool(const CropPreset&)>& matches,
                        CropPreset::Kind kind);

    CropPresetManager* m_manager = nullptr;
    bool m_autoHeadCropEnabled = false;
    QToolButton* m_showButton;
    QPushButton* m_titleButton;
    QToolButton* m_menuButton;
    QListWidget* m_view;
    QWidget* m_spacer;
    QMenu* m_menu = nullptr;
    OpenFileChooser m_chooseOpen;
    OpenFileChooser m_chooseSave;
    std::function<bool(QSharedPointer<CropPreset>)> m_confirmDelete;
};

#endif
