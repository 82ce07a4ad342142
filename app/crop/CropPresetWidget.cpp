/*
 * Shows the manager's presets as rows, each carrying its shared preset under Qt::UserRole, where
 * the delegate, the selection and the menu actions read it back. The menu actions change the
 * manager or a preset, not the rows; the manager's signals then rebuild the whole list through
 * populatePresetsView. A click on a row emits presetSelected, while setCurrentCropSettings and
 * setCurrentHeadCropProperties work the other way and select the row that fits the values in use.
 * Without a manager the list stays empty, and renaming, duplicating and deleting do nothing.
 */
#include "CropPresetWidget.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

#include "AutoCropInfoWidget.h"
#include "CropPresetFileSystemSynchronizer.h"
#include "CropPresetManager.h"
#include "Environment.h"
#include "PresetFileNameSanitizer.h"
#include "RenameCropPresetDialog.h"
#include "SaveCropPresetDialog.h"

// Stands outside any namespace because Q_INIT_RESOURCE must be used from a function in the global
// namespace.
static void initCropResources() {
    Q_INIT_RESOURCE(crop);
}

namespace {

const char kShowList[] = "ShowCropPresetList";
const char kSavePath[] = "cropPresetSavePath";

// Falls back to the home folder when the desktop location is empty or not an existing directory.
QString desktop() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QFileInfo(path).isDir() ? path : QDir::homePath();
}

QString filter() {
    return QStringLiteral("*") + Environment::cropPresetExtension();
}

}  // namespace

CropWidgetDelegate::CropWidgetDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// A square of half the row height near the right edge. For a row 36 high with top 0 and right edge
// 199, s is 18 and the icon covers x 176 to 193 and y 6 to 23.
QRect CropWidgetDelegate::trashPaintRect(const QRect& row) {
    const int s = row.height() / 2;
    return QRect(row.right() - s - 5, row.top() + 6, s, s);
}

// Larger than the icon so that it is easier to hit. In the same row of height 36, d is 24 and the
// area covers x 170 to 198 and y 0 to 23.
QRect CropWidgetDelegate::trashHitRect(const QRect& row) {
    const int d = (2 * row.height()) / 3;
    return QRect(QPoint(row.right() - d - 5, row.top()),
                 QPoint(row.right() - 1, row.top() + d - 1));
}

void CropWidgetDelegate::paint(QPainter* painter, QStyleOptionViewItem const& option,
                               QModelIndex const& index) const {
    // The base class paints first, since its background would otherwise cover the icon.
    QStyledItemDelegate::paint(painter, option, index);
    const SharedCropPreset preset = index.data(Qt::UserRole).value<SharedCropPreset>();
    if (preset && !preset->builtIn && option.state.testFlag(QStyle::State_MouseOver)) {
        QSvgRenderer trash(QStringLiteral(":/Style/Images/trashcan.svg"));
        trash.render(painter, QRectF(trashPaintRect(option.rect)));
    }
}

bool CropWidgetDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     QStyleOptionViewItem const& option, QModelIndex const& index) {
    const SharedCropPreset preset = index.data(Qt::UserRole).value<SharedCropPreset>();
    if (!preset) return false;
    // Only a mouse release on a user preset can hit the trash area; presses, key events and
    // built-in rows keep the standard handling.
    if (event->type() != QEvent::MouseButtonRelease || preset->builtIn)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const QPoint at = static_cast<QMouseEvent*>(event)->localPos().toPoint();
    if (trashHitRect(option.rect).contains(at)) {
        emit requestDeleteCropPreset(preset);
        event->accept();
        // Returning true marks the release as handled, and the base class does not see it.
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

CropPresetWidget::CropPresetWidget(QWidget* parent) : QWidget(parent) {
    initCropResources();
    setObjectName(QStringLiteral("CropPresetWidget"));
    setWindowTitle(tr("Form"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* head = new QFrame(this);
    head->setObjectName(QStringLiteral("frameHead"));
    head->setProperty("isGroup", true);
    auto* headRow = new QHBoxLayout(head);
    m_showButton = new QToolButton(head);
    m_showButton->setObjectName(QStringLiteral("showButton"));
    m_showButton->setFixedSize(10, 13);
    m_showButton->setIconSize(QSize(10, 10));
    m_showButton->setCheckable(true);
    m_showButton->setStyleSheet(QStringLiteral("text-align: left; border: none;"));
    headRow->addWidget(m_showButton);
    headRow->addSpacing(9);
    m_titleButton = new QPushButton(tr("Crop Presets"), head);
    m_titleButton->setObjectName(QStringLiteral("pushButton"));
    m_titleButton->setFlat(true);
    m_titleButton->setStyleSheet(QStringLiteral("border: none;"));
    headRow->addWidget(m_titleButton);
    headRow->addStretch();
    m_menuButton = new QToolButton(head);
    m_menuButton->setObjectName(QStringLiteral("cropPresetMenuButton"));
    m_menuButton->setAccessibleName(QStringLiteral("presetWidget/presetMenuButton"));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setIcon(QIcon(QStringLiteral(":/Style/Images/crop-preset-menu.svg")));
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    headRow->addWidget(m_menuButton);
    layout->addWidget(head);
    auto* body = new QHBoxLayout;
    m_view = new QListWidget(this);
    m_view->setObjectName(QStringLiteral("cropView"));
    m_view->setMinimumHeight(170);
    m_view->setMaximumHeight(288);
    m_view->setMouseTracking(true);
    // Takes the list's place while the list is hidden, with the same height as the list's minimum.
    m_spacer = new QWidget(this);
    m_spacer->setObjectName(QStringLiteral("spacerWidget"));
    m_spacer->setFixedHeight(170);
    body->addWidget(m_view);
    body->addWidget(m_spacer);
    layout->addLayout(body);

    setListShown(QSettings().value(QLatin1String(kShowList), true).toBool());

    auto* delegate = new CropWidgetDelegate(this);
    m_view->setItemDelegate(delegate);
    // Queued because deletePreset opens a modal question and then has the list rebuilt, which
    // deletes the item whose index editorEvent is still using. The call runs once the mouse event
    // has been dealt with.
    connect(delegate, &CropWidgetDelegate::requestDeleteCropPreset, this,
            &CropPresetWidget::deletePreset, Qt::QueuedConnection);
    connect(m_view, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (SharedCropPreset preset = presetOf(item)) emit presetSelected(preset);
    });
    connect(m_showButton, &QToolButton::clicked, this, [this](bool checked) {
        setListShown(checked);
        // The constructor's local variable layout hides the method of that name, hence the
        // explicit this.
        if (this->layout()) this->layout()->invalidate();
        QSettings().setValue(QLatin1String(kShowList), checked);
    });
    // click() toggles the arrow button and emits its clicked signal, so the title also shows or
    // hides the list and stores the new state.
    connect(m_titleButton, &QPushButton::clicked, m_showButton, &QToolButton::click);

    m_chooseOpen = [](QWidget* parent, QString title, QString start, QString filter) {
        return QFileDialog::getOpenFileName(parent, title, start, filter);
    };
    m_chooseSave = [](QWidget* parent, QString title, QString start, QString filter) {
        return QFileDialog::getSaveFileName(parent, title, start, filter);
    };
    // No is the default button, so pressing Enter does not delete the preset.
    m_confirmDelete = [this](SharedCropPreset preset) {
        return QMessageBox::question(this, tr("Delete crop preset"),
                                     tr("Delete the crop preset \"%1\"?").arg(preset->name()),
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    initMenu();
}

// Both functions must be callable, since importPreset and exportSelectedPreset call them without a
// check.
void CropPresetWidget::setFileChoosers(OpenFileChooser open, OpenFileChooser save) {
    m_chooseOpen = std::move(open);
    m_chooseSave = std::move(save);
}

// An empty function is allowed: deletePreset then removes the preset without asking.
void CropPresetWidget::setDeleteConfirmation(std::function<bool(SharedCropPreset)> confirm) {
    m_confirmDelete = std::move(confirm);
}

// setChecked does not emit clicked, so restoring the state at start does not write the setting
// again, and the clicked handler can call this without recursion.
void CropPresetWidget::setListShown(bool shown) {
    m_showButton->setChecked(shown);
    m_showButton->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    m_view->setVisible(shown);
    m_spacer->setVisible(!shown);
}

SharedCropPreset CropPresetWidget::presetOf(const QListWidgetItem* item) {
    return item ? item->data(Qt::UserRole).value<SharedCropPreset>() : SharedCropPreset();
}

SharedCropPreset CropPresetWidget::currentPreset() const {
    return presetOf(m_view->currentItem());
}

// Reads the selection, whereas currentPreset reads the current row; the view tracks the two
// separately.
SharedCropPreset CropPresetWidget::firstSelectedPreset() const {
    const QList<QListWidgetItem*> selected = m_view->selectedItems();
    return selected.isEmpty() ? SharedCropPreset() : presetOf(selected.first());
}

void CropPresetWidget::initMenu() {
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("cropPresetMenu"));
    // Twice the width the still empty menu has here, and fixed, so refilling the menu does not
    // change it.
    m_menu->setFixedWidth(2 * m_menu->width());
    m_menuButton->setMenu(m_menu);
    // The entries depend on the current row and on the head crop state, so they are built anew at
    // each opening.
    connect(m_menu, &QMenu::aboutToShow, this, &CropPresetWidget::rebuildMenu);
}

void CropPresetWidget::rebuildMenu() {
    m_menu->clear();
    QAction* import = m_menu->addAction(QIcon(QStringLiteral(":/Style/Images/plus.svg")),
                                        tr("Import preset"), this, &CropPresetWidget::importPreset);
    import->setIconVisibleInMenu(true);
    // With no current row there is nothing to act on, and import is the only entry.
    if (!m_view->currentItem()) return;
    m_menu->addAction(tr("Export preset"), this, &CropPresetWidget::exportSelectedPreset);
    if (m_autoHeadCropEnabled)
        m_menu->addAction(tr("Copy preset settings"), this, &CropPresetWidget::copySelectedPreset);
    const SharedCropPreset preset = currentPreset();
    // Built-in presets get no rename entry, but they can be exported and duplicated.
    if (preset && !preset->builtIn)
        m_menu->addAction(tr("Rename preset"), this, &CropPresetWidget::renameSelectedPreset);
    m_menu->addAction(tr("Duplicate preset"), this, &CropPresetWidget::duplicateSelectedPreset);
}

void CropPresetWidget::setCropPresetManager(CropPresetManager* manager) {
    // Without this, a replaced manager would go on triggering rebuilds of a list that no longer
    // shows its presets.
    if (m_manager) disconnect(m_manager, nullptr, this, nullptr);
    m_manager = manager;
    if (manager) {
        connect(manager, &CropPresetManager::presetAdded, this,
                &CropPresetWidget::populatePresetsView);
        connect(manager, &CropPresetManager::presetRemoved, this,
                &CropPresetWidget::populatePresetsView);
        connect(manager, &CropPresetManager::presetChanged, this,
                &CropPresetWidget::populatePresetsView);
        connect(manager, &CropPresetManager::presetsChanged, this,
                &CropPresetWidget::populatePresetsView);
    }
    // Fills the list at once from the new manager, or empties it when the manager is null.
    populatePresetsView();
}

void CropPresetWidget::populatePresetsView() {
    // Deletes all items and with them the current row and the selection, so after a rebuild no row
    // is current until one is clicked or set by code.
    m_view->clear();
    if (!m_manager) return;
    // The preset with this name goes to the top wherever the manager lists it, so row numbers can
    // differ from positions in the manager. setDefaultPreset relies on this by taking row 0.
    const QString first = tr("4x5 Portrait crop centered");
    for (const SharedCropPreset& preset : m_manager->presets()) {
        if (!preset) continue;
        qDebug().noquote() << "  + adding preset" << preset->name();
        auto* item = new QListWidgetItem(preset->name());
        item->setData(Qt::UserRole, QVariant::fromValue(preset));
        if (preset->builtIn) item->setIcon(QIcon(QStringLiteral(":/Style/Images/Zentho.svg")));
        if (item->text() == first)
            m_view->insertItem(0, item);
        else
            m_view->addItem(item);
    }
}

void CropPresetWidget::selectMatching(const std::function<bool(const CropPreset&)>& matches,
                                      CropPreset::Kind kind) {
    const SharedCropPreset current = currentPreset();
    // Several presets can hold equal values. If rows 1 and 4 both match and row 4 is current, it
    // stays current instead of the selection jumping to row 1.
    if (current && current->kind == kind && matches(*current)) return;
    for (int row = 0; row < m_view->count(); ++row) {
        const SharedCropPreset p = presetOf(m_view->item(row));
        // A preset carries both crop settings and head crop values, so the kind has to agree
        // before the values count as a match.
        if (p && p->kind == kind && matches(*p)) {
            m_view->setCurrentRow(row);
            return;
        }
    }
    // Clears the current row as well as the selection, because the menu actions read one or the
    // other.
    m_view->setCurrentIndex(QModelIndex());
    m_view->clearSelection();
}

void CropPresetWidget::setCurrentCropSettings(CropSettings* settings) {
    // Keeps presetSelected from going out while the row follows the settings. The earlier state is
    // restored at the end, so a block set by the caller stays in force.
    const bool blocked = blockSignals(true);
    if (!settings) {
        m_view->setCurrentIndex(QModelIndex());
        m_view->clearSelection();
    } else {
        const CropSettings wanted = *settings;
        selectMatching([&](const CropPreset& p) { return p.cropSettings == wanted; },
                       CropPreset::CropSettingsKind);
    }
    blockSignals(blocked);
}

void CropPresetWidget::setCurrentHeadCropProperties(QHeadCropProperties* properties) {
    // Also decides whether the menu offers to copy the preset settings: a null pointer switches
    // that entry off.
    m_autoHeadCropEnabled = properties != nullptr;
    const bool blocked = blockSignals(true);
    if (!properties) {
        m_view->setCurrentIndex(QModelIndex());
        m_view->clearSelection();
    } else {
        const QHeadCropProperties w = *properties;
        selectMatching(
            [&](const CropPreset& p) {
                const QHeadCropProperties& h = p.headCropProperties;
                // These five values alone decide the match, and they must be exactly equal.
                return h.headSize == w.headSize && h.offX == w.offX && h.offY == w.offY &&
                       h.widthRatio == w.widthRatio && h.heightRatio == w.heightRatio;
            },
            CropPreset::HeadCropKind);
    }
    blockSignals(blocked);
}

void CropPresetWidget::setDefaultPreset() {
    QListWidgetItem* item = m_view->item(0);
    if (!item) return;
    // Goes out before the row is set, so if a receiver moves the selection in response, row 0
    // still ends up current.
    emit presetSelected(presetOf(item));
    m_view->setCurrentItem(item);
    // isHidden reports an explicit hide only, so a panel that is not on screen yet does not count
    // as collapsed. The click opens the list and stores that state.
    if (m_view->isHidden()) m_showButton->click();
}

// Tries the name itself, then numbers from 2. If "Face" and "Face 2" are taken, the result is
// "Face 3". Without a manager the name comes back unchanged.
QString CropPresetWidget::uniqueName(QString proposedName) {
    QString candidate = proposedName;
    for (int n = 2; m_manager && m_manager->preset(candidate); ++n)
        candidate = QStringLiteral("%1 %2").arg(proposedName).arg(n);
    return candidate;
}

void CropPresetWidget::importPreset() {
    // The setting holds the last imported or exported file, not a folder, and the desktop serves
    // until there is one.
    const QString start = QSettings().value(QLatin1String(kSavePath), desktop()).toString();
    const QString path = m_chooseOpen(this, tr("Import Preset"), start, filter());
    if (path.isEmpty()) return;
    QString error;
    SharedCropPreset preset = CropPreset::fromFileChecked(path, &error);
    if (!preset) {
        qWarning().noquote() << "cannot import crop preset" << path << ":" << error;
        QMessageBox::information(this, tr("Error importing crop preset"),
                                 tr("Cannot import selected file."), QMessageBox::Ok);
        return;
    }
    // Named before it is appended, so receivers of presetAdded already see the free name.
    preset->setName(uniqueName(preset->name()), QStringLiteral("user"));
    if (m_manager) m_manager->appendPreset(preset);
    QSettings().setValue(QLatin1String(kSavePath), QFileInfo(path).canonicalFilePath());
}

void CropPresetWidget::exportSelectedPreset() {
    const SharedCropPreset preset = currentPreset();
    if (!preset) return;
    const QString stored = QSettings().value(QLatin1String(kSavePath)).toString();
    // A stored "/photos/a.crop" gives "/photos" while that file exists. If it has gone, the
    // desktop is proposed instead.
    const QString folder = !stored.isEmpty() && QFileInfo::exists(stored)
                               ? QFileInfo(stored).canonicalPath()
                               : desktop();
    // A preset name may contain characters that a file name cannot, so it is sanitised before it
    // becomes part of the path.
    const QString proposed = folder + QLatin1Char('/') +
                             PresetFileNameSanitizer::sanitizeFileName(preset->name()) +
                             Environment::cropPresetExtension();
    QString path = m_chooseSave(this, tr("Export Preset"), proposed, filter());
    if (path.isEmpty()) return;
    if (!path.endsWith(Environment::cropPresetExtension()))
        path += Environment::cropPresetExtension();
    QString error;
    if (!preset->save(path, &error)) {
        qWarning().noquote() << "cannot export crop preset to" << path << ":" << error;
        QMessageBox box(QMessageBox::Information, tr("Error exporting crop preset"),
                        tr("Cannot export to file location."), QMessageBox::Ok, this);
        box.setInformativeText(error);
        box.exec();
        return;
    }
    // Stored only after the save, because canonicalFilePath returns an empty string for a file
    // that does not exist.
    QSettings().setValue(QLatin1String(kSavePath), QFileInfo(path).canonicalFilePath());
}

void CropPresetWidget::copySelectedPreset() {
    const SharedCropPreset preset = currentPreset();
    if (!preset) return;
    AutoCropCopyParametersDialog dialog(preset, this);
    dialog.exec();
}

void CropPresetWidget::renameSelectedPreset() {
    const SharedCropPreset preset = firstSelectedPreset();
    if (!preset || preset->builtIn || !m_manager) return;
    RenameCropPresetDialog dialog(preset, m_manager, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Removal ends the relay of the preset's changes, so the manager's listeners see one removal
    // and one addition and no presetChanged in between. The local pointer keeps the preset alive
    // meanwhile, and it moves to the end of the manager's list.
    m_manager->removePreset(preset);
    preset->setName(dialog.presetName(), QStringLiteral("user"));
    m_manager->appendPreset(preset);
}

void CropPresetWidget::duplicateSelectedPreset() {
    const SharedCropPreset preset = firstSelectedPreset();
    if (!preset || !m_manager) return;
    // For "Face" the dialog proposes "Face new", or "Face new 2" when that is taken.
    const QString base = preset->name() + QStringLiteral(" new");
    QString proposed = base;
    for (int n = 2; m_manager->preset(proposed); ++n)
        proposed = QStringLiteral("%1 %2").arg(base).arg(n);
    SaveCropPresetDialog dialog(m_manager, this);
    dialog.setPresetName(proposed);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString chosen = dialog.presetName();
    SharedCropPreset copy = preset->clone();
    const SharedCropPreset existing = m_manager->preset(chosen);
    // Choosing the name of an existing user preset overwrites its values in place, so it keeps its
    // identity, its name and its position in the manager.
    if (existing && !existing->builtIn) {
        existing->kind = copy->kind;
        existing->headCropProperties = copy->headCropProperties;
        existing->cropSettings = copy->cropSettings;
        // The fields were assigned directly, which sends no signal. This one reaches the widget
        // through the manager's presetChanged and rebuilds the list.
        emit existing->changed();
        return;
    }
    // Built-in presets never change: the copy is added beside them under a free name.
    copy->setName(existing ? uniqueName(chosen) : chosen, QStringLiteral("user"));
    m_manager->appendPreset(copy);
}

void CropPresetWidget::deletePreset(QSharedPointer<CropPreset> preset) {
    // Checked here as well as in the delegate, because this is a public slot that other callers
    // can reach.
    if (!preset || preset->builtIn || !m_manager) return;
    if (m_confirmDelete && !m_confirmDelete(preset)) return;
    // The manager ignores a preset it no longer lists, so a list replaced while the question was
    // open does no harm.
    m_manager->removePreset(preset);
}
