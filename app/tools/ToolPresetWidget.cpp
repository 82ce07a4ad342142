/*
 * Keeps the drop-down list, the tool panel and the current image in step. Each list item carries
 * its file name and its type as item data beside the visible text, and the lookups go by that
 * data. A chosen item goes to the manager, which loads the file into the panel, and the name is
 * then recorded in the image. Loading makes the panel report a change just as an edit does, so
 * m_applying marks the span in which deactivateCurrentPreset must not drop the selection. The
 * manager's signals bring in changes made in the user folder.
 */
#include "ToolPresetWidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QToolButton>

#include "Preset.h"
#include "PresetFileNameSanitizer.h"
#include "QLMVParams.h"
#include "SaveToolPresetDialog.h"
#include "ToolPresetManager.h"

void makeComboBoxAutoResizable(QComboBox* comboBox, QObject* context) {
    auto resize = [comboBox] {
        auto* view = qobject_cast<QListView*>(comboBox->view());
        if (!view) return;
        const QFontMetrics metrics(view->font());
        // Items 80 and 120 pixels wide give a minimum width of 120 + 40 = 160.
        int widest = 0;
        for (int i = 0; i < comboBox->count(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(comboBox->itemText(i)));
        view->setMinimumWidth(widest + 40);
    };
    if (!qobject_cast<QListView*>(comboBox->view())) return;
    resize();
    // The connections belong to the model set at this moment; after a later setModel the width
    // would no longer follow the rows.
    QObject::connect(comboBox->model(), &QAbstractItemModel::rowsInserted, context, resize);
    QObject::connect(comboBox->model(), &QAbstractItemModel::rowsRemoved, context, resize);
}

ToolPresetWidget::ToolPresetWidget(QWidget* parent) : QWidget(parent) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("ToolPresetWidget"));
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(10);
    layout->setContentsMargins(0, 0, 0, 0);
    m_comboBox = new QComboBox(this);
    m_comboBox->setObjectName(QStringLiteral("comboBox"));
    layout->addWidget(m_comboBox);
    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("presetMenuButton"));
    m_menuButton->setFixedSize(24, 24);
    m_menuButton->setAccessibleName(QStringLiteral("presetWidget/presetMenuButton"));
    m_menuButton->setText(QString());
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    layout->addWidget(m_menuButton);

    initComboBox();
    initMenu();
    // activated is sent for a choice by the user and not for setCurrentIndex, so the code can move
    // the selection, as setCurrentImage does, without loading a preset into the panel.
    connect(m_comboBox, QOverload<int>::of(&QComboBox::activated), this,
            &ToolPresetWidget::activatePreset);
    m_comboBox->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void ToolPresetWidget::initComboBox() {
    makeComboBoxAutoResizable(m_comboBox, this);
}

void ToolPresetWidget::initMenu() {
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("presetMenu"));
    m_menuButton->setMenu(m_menu);
    m_menu->setFixedWidth(2 * m_menu->width());
    // The menu is filled anew at each opening, so the enabled states match the selection of that
    // moment.
    connect(m_menu, &QMenu::aboutToShow, this, &ToolPresetWidget::fillMenu);
}

void ToolPresetWidget::fillMenu() {
    m_menu->clear();
    const int index = m_comboBox->currentIndex();
    QAction* save = m_menu->addAction(tr("Save preset..."), this, &ToolPresetWidget::savePreset);
    // Saving is offered only with no preset selected, as after an edit, which clears the selection
    // through deactivateCurrentPreset.
    save->setEnabled(index == -1);
    QAction* remove = m_menu->addAction(tr("Delete preset"), this, &ToolPresetWidget::deletePreset);
    // The index is tested first because -1 has no item. Built-in presets cannot be deleted.
    remove->setEnabled(index >= 0 && getToolPresetType(index) == int(ToolPresetType::UserDefined));
    m_menu->addAction(tr("Export preset..."), this, &ToolPresetWidget::exportPreset);
    m_menu->addAction(tr("Import preset..."), this, &ToolPresetWidget::importPreset);
}

void ToolPresetWidget::setManager(ToolPresetManager* manager) {
    // Stored before the list is filled, because setPresetFileNames asks the manager for the
    // visible names. The manager must not be null. Call this once for each widget: the list is
    // appended to, not cleared, and the connections would add up.
    m_manager = manager;
    setPresetFileNames(manager->getBuiltInPresetFileNames(),
                       manager->getUserDefinedPresetFileNames());
    connect(manager, &ToolPresetManager::presetAdded, this, &ToolPresetWidget::onPresetAdded);
    connect(manager, &ToolPresetManager::presetRemoved, this, &ToolPresetWidget::onPresetRemoved);
    connect(manager, &ToolPresetManager::presetUpdated, this, &ToolPresetWidget::onPresetUpdated);
}

// The image files its preset name under this key, so each tool has an entry of its own. It is
// empty until a manager is set.
QString ToolPresetWidget::toolKey() const {
    return m_manager ? m_manager->getPresetDirectory() : QString();
}

// Export and import share this entry, so each starts from the file the other used last. A preset
// directory "Tone" gives "TonePresetSavePath".
QString ToolPresetWidget::settingsKey() const {
    return toolKey() + QStringLiteral("PresetSavePath");
}

// ---- the list

void ToolPresetWidget::setPresetFileNames(const QList<QStringList>& builtIn,
                                          const QStringList& user) {
    for (const QStringList& group : builtIn) {
        // A separator is a row of its own and counts in count(). It goes in front of a group only
        // if rows are already there, so the list does not begin with one.
        if (m_comboBox->count() > 0 && !group.isEmpty())
            m_comboBox->insertSeparator(m_comboBox->count());
        for (const QString& name : group)
            addComboBoxItem(name, m_manager ? m_manager->getPresetName(name) : name,
                            ToolPresetType::BuiltIn);
    }
    if (m_comboBox->count() > 0 && !user.isEmpty())
        m_comboBox->insertSeparator(m_comboBox->count());
    for (const QString& name : user) {
        const QString text = m_manager ? m_manager->getPresetName(name) : name;
        // The text shown comes from inside the file; a user file that cannot be read is listed
        // under its file name.
        addComboBoxItem(name, text.isEmpty() ? name : text, ToolPresetType::UserDefined);
    }
    // A combo box selects the first item added to it when it was empty, so the selection is
    // cleared again.
    m_comboBox->setCurrentIndex(-1);
}

void ToolPresetWidget::addComboBoxItem(const QString& name, const QString& text,
                                       ToolPresetType type) {
    const int count = m_comboBox->count();
    // Covers the first user preset added after the list was filled. With 5 rows, the last one
    // built-in, the separator becomes row 5 and the new item row 6.
    if (type == ToolPresetType::UserDefined && count > 0 &&
        getToolPresetType(count - 1) == int(ToolPresetType::BuiltIn))
        m_comboBox->insertSeparator(count);
    // addItem stores its data under Qt::UserRole, which is kTypeRole, so only the name has to be
    // set separately.
    m_comboBox->addItem(text, int(type));
    m_comboBox->setItemData(m_comboBox->count() - 1, name, kNameRole);
}

int ToolPresetWidget::getToolPresetType(int index) const {
    // A separator has no type stored, and the missing value reads as 0.
    return m_comboBox->itemData(index, kTypeRole).toInt();
}

// The first item of that name, and of that type when one is given.
int ToolPresetWidget::findName(const QString& name, int type) const {
    for (int i = 0; i < m_comboBox->count(); ++i) {
        const QVariant itemName = m_comboBox->itemData(i, kNameRole);
        // Separators have no name data. Without the isValid test an empty name would match one,
        // since a missing value converts to an empty string. A type of 0 means that the type does
        // not matter.
        if (itemName.isValid() && itemName.toString() == name &&
            (type == 0 || getToolPresetType(i) == type))
            return i;
    }
    return -1;
}

void ToolPresetWidget::updateCurrentImagePresetName(const QString& name) {
    if (m_currentImage) m_currentImage->setToolPresetName(toolKey(), name);
}

// ---- activation and the current image

void ToolPresetWidget::activatePreset(int index) {
    if (index < 0 || !m_manager) return;
    const QString name = m_comboBox->itemData(index, kNameRole).toString();
    const auto type = ToolPresetType(getToolPresetType(index));
    // The panel reports "changed" during the call. If that reaches deactivateCurrentPreset, the
    // flag keeps the new selection from being dropped.
    m_applying = true;
    // The image gets the name only after the preset has reached the panel; a failed read leaves
    // its record as it was.
    if (m_manager->activatePreset(name, type)) updateCurrentImagePresetName(name);
    m_applying = false;
}

void ToolPresetWidget::deactivateCurrentPreset() {
    // A change that comes from loading a preset is not an edit by the user.
    if (m_applying) return;
    m_comboBox->setCurrentIndex(-1);
    if (m_currentImage) m_currentImage->deleteToolPresetName(toolKey());
}

void ToolPresetWidget::setCurrentImage(SharedLmvImage image) {
    m_currentImage = image;
    int index = -1;
    if (image && m_manager) {
        const QString name = image->getToolPresetName(toolKey());
        // A recorded name alone is not enough: the preset is shown as selected only while the
        // image's values still equal those of the file. Otherwise the list shows no selection, and
        // the name stays in the image.
        if (!name.isEmpty() && image->preset() &&
            m_manager->paramsEqual(name, image->preset()->paramsStack()))
            index = findName(name);
    }
    m_comboBox->setCurrentIndex(index);
}

void ToolPresetWidget::onPresetAdded(const QString& name) {
    // savePreset and importPreset add their item themselves, and the watcher reports the same file
    // afterwards; this test prevents a second entry.
    if (findName(name) >= 0 || !m_manager) return;
    const QString text = m_manager->getPresetName(name);
    addComboBoxItem(name, text.isEmpty() ? name : text, ToolPresetType::UserDefined);
}

void ToolPresetWidget::onPresetRemoved(const QString& name) {
    // Only a user file can go: a built-in item of the same name stays.
    const int index = findName(name, int(ToolPresetType::UserDefined));
    if (index < 0) return;
    // Compared before the removal, because a combo box moves on to another row when its current
    // one is removed, and that row would then look chosen.
    const bool wasCurrent = index == m_comboBox->currentIndex();
    m_comboBox->removeItem(index);
    if (wasCurrent) m_comboBox->setCurrentIndex(-1);
}

void ToolPresetWidget::onPresetUpdated(const QString& name) {
    // Only the selected preset has to be loaded again. The others are read from their files when
    // they are chosen.
    const int index = m_comboBox->currentIndex();
    if (index < 0 || !m_manager || m_comboBox->itemData(index, kNameRole).toString() != name)
        return;
    m_applying = true;
    m_manager->activatePreset(name, ToolPresetType::UserDefined);
    m_applying = false;
}

// ---- the menu's actions

QString ToolPresetWidget::askPresetName(const QList<QStringList>& builtIn,
                                        const QStringList& user) {
    SaveToolPresetDialog dialog(builtIn, user, this);
    return dialog.exec() == QDialog::Accepted ? dialog.presetName() : QString();
}

QString ToolPresetWidget::askExportPath(const QString& suggestedPath, const QString& filter) {
    return QFileDialog::getSaveFileName(this, tr("Export to file…"), suggestedPath, filter);
}

QString ToolPresetWidget::askImportPath(const QString& startPath, const QString& filter) {
    return QFileDialog::getOpenFileName(nullptr, tr("Import preset"), startPath, filter);
}

void ToolPresetWidget::showMessage(const QString& title, const QString& text, bool warning) {
    if (warning)
        QMessageBox::warning(this, title, text, QMessageBox::Ok);
    else
        QMessageBox::information(this, title, text, QMessageBox::Ok);
}

void ToolPresetWidget::savePreset() {
    if (!m_manager) return;
    // Read before saving, because afterwards the new file would itself be among the names and
    // would count as known.
    const QStringList userNames = m_manager->getUserDefinedPresetFileNames();
    const QString typed = askPresetName(m_manager->getBuiltInPresetFileNames(), userNames);
    if (typed.isEmpty()) return;
    const QString name = PresetFileNameSanitizer::sanitizeFileName(typed);
    const bool known = userNames.contains(name);
    if (!m_manager->savePreset(name)) {
        showMessage(tr("Save preset"), tr("The preset \"%1\" could not be saved.").arg(name), true);
        return;
    }
    // Saving under a known user name overwrites that file, so its item is already in the list.
    if (!known) addComboBoxItem(name, name, ToolPresetType::UserDefined);
    m_comboBox->setCurrentIndex(m_comboBox->findText(name));
    // Nothing is loaded here, since the file was written from the values the panel holds.
    updateCurrentImagePresetName(name);
}

void ToolPresetWidget::deletePreset() {
    const int index = m_comboBox->currentIndex();
    if (index < 0 || !m_manager) return;
    // The name has to be read before the item is removed. The type is not tested here; fillMenu
    // enables the action for user presets only.
    const QString name = m_comboBox->itemData(index, kNameRole).toString();
    m_comboBox->removeItem(index);
    m_comboBox->setCurrentIndex(-1);
    // The item is gone by now, so when the watcher reports the removal, onPresetRemoved finds no
    // user item left for this file.
    m_manager->deletePreset(name);
}

void ToolPresetWidget::exportPreset() {
    if (!m_manager) return;
    const QString extension = m_manager->getPresetFileExtension();
    const int index = m_comboBox->currentIndex();
    const QString suggested = PresetFileNameSanitizer::sanitizeFileName(
        index >= 0 ? m_comboBox->itemText(index) : tr("Preset"));
    // The remembered value is the path of a file, not of a folder: /a/Soft.x leads to /a. When
    // that file no longer exists, the desktop folder is used instead.
    const QString remembered = QSettings().value(settingsKey()).toString();
    const QString folder = !remembered.isEmpty() && QFileInfo::exists(remembered)
                               ? QFileInfo(remembered).absolutePath()
                               : QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QString path =
        askExportPath(QDir(folder).filePath(suggested), QStringLiteral("*.") + extension);
    if (path.isEmpty()) return;
    const QString suffix = QLatin1Char('.') + extension;
    // The suffix is added only if missing: for the extension "x", "Soft" becomes "Soft.x" and
    // "Soft.x" stays. The comparison is case-sensitive.
    if (!path.endsWith(suffix)) path += suffix;
    if (!m_manager->exportPreset(path)) {
        showMessage(tr("Export preset"), tr("The file \"%1\" could not be written.").arg(path),
                    true);
        return;
    }
    // Stored after the write, because canonicalFilePath is empty for a file that does not exist
    // yet.
    QSettings().setValue(settingsKey(), QFileInfo(path).canonicalFilePath());
}

void ToolPresetWidget::importPreset() {
    if (!m_manager) return;
    const QString start =
        QSettings()
            .value(settingsKey(), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
            .toString();
    const QString path =
        askImportPath(start, QStringLiteral("*.") + m_manager->getPresetFileExtension() +
                                 QStringLiteral(" *.xml"));
    if (path.isEmpty()) return;
    // Remembered before the file is read, so the next dialog starts there even if this import
    // fails.
    QSettings().setValue(settingsKey(), QFileInfo(path).canonicalFilePath());
    // The import loads the file into the panel first, and savePreset below then writes the panel's
    // values as a new user preset. The user's copy is therefore written anew, not copied from the
    // file.
    if (!m_manager->importPreset(path)) {
        showMessage(tr("Import preset"), tr("The file \"%1\" is not a readable preset.").arg(path),
                    true);
        return;
    }
    QString name = PresetFileNameSanitizer::sanitizeFileName(QFileInfo(path).completeBaseName());
    const QStringList userNames = m_manager->getUserDefinedPresetFileNames();
    // An import does not overwrite a user preset of the same name; it takes a new name instead.
    if (userNames.contains(name)) generateNewPresetName(userNames, name);
    if (!m_manager->savePreset(name)) {
        showMessage(tr("Import preset"), tr("The preset \"%1\" could not be saved.").arg(name),
                    true);
        return;
    }
    addComboBoxItem(name, name, ToolPresetType::UserDefined);
    // The new item was appended, so it is the last row. Selection and image record come last
    // because the panel's "changed" during the import may have cleared both.
    m_comboBox->setCurrentIndex(m_comboBox->count() - 1);
    updateCurrentImagePresetName(name);
}

void ToolPresetWidget::generateNewPresetName(const QStringList& names, QString& name) {
    const QString asked = name;
    // The counting starts at 2 and ends at the first free name. With "Soft" and "Soft_2" in the
    // list, "Soft" is tried as "Soft_2", which is taken, and becomes "Soft_3". The bare name is
    // not tried, since the caller has already found it in use.
    for (int n = 2;; ++n) {
        const QString candidate = asked + QLatin1Char('_') + QString::number(n);
        if (!names.contains(candidate)) {
            name = candidate;
            break;
        }
    }
    showMessage(
        tr("Info"),
        tr("A preset named \"%1\" already exists. The preset is saved as \"%2\".").arg(asked, name),
        false);
}
