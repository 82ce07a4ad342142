/*
 * Shows a panel where the user picks an AI model (a preset group) and a scene (a preset of that
 * group), and keeps both lists in step with the preset registry. Registry signals refill the boxes
 * with their signals blocked, so only a real choice reaches onModelChanged() or onSceneChanged().
 * A model choice is confirmed, loads the engine if needed and is then written to the registry,
 * whose change signal leads back to setCategoryGroup() and a new scene list. Scene choices and
 * detection requests are not carried out here but emitted as signals. setPresetManager() has to be
 * called before the lists show anything.
 */
#include "SceneDetectionWidget.h"

#include <QAbstractItemView>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWriteLocker>

#include "CategoryBroadcaster.h"
#include "Environment.h"
#include "Preset.h"
#include "PresetFile.h"
#include "PresetFileNameSanitizer.h"
#include "PresetGroup.h"
#include "PresetManager.h"

// The panel's pictures and style sheet are compiled into this library.
static void initSceneResources() {
    // The macro declares an external function and so cannot be used inside a namespace, which is
    // why this helper stands outside the anonymous one below.
    Q_INIT_RESOURCE(scene_images);
}

namespace {

// Added by both list delegates to the height the style asks for, so a row of 20 pixels becomes 48.
constexpr int kExtraRowHeight = 28;

// One factory is shared by all panels. As a function-local static it is built on first use, so
// setting it does not depend on the initialization order of other static objects.
SceneDetectionWidget::MenuFactory& menuFactory() {
    static SceneDetectionWidget::MenuFactory factory;
    return factory;
}

// An invalid variant, such as the item data of index -1, gives a null pointer here, so callers
// test the result instead of the index.
QSharedPointer<Preset> presetOf(const QVariant& value) {
    return value.value<QSharedPointer<Preset>>();
}

PresetGroup* groupOf(const QVariant& value) {
    return value.value<PresetGroup*>();
}

// The format version of a group's first preset; a group without presets counts as version 6.
int formatVersion(const PresetGroup* group) {
    // Null counts as 6 too, so onModelChanged() can compare versions when the registry has no
    // current group yet.
    if (!group) return 6;
    const QList<SharedPreset> presets = group->presets();
    return presets.isEmpty() ? 6 : presets.first()->version;
}

bool isBuiltIn(const PresetGroup* group) {
    return group->system;
}

// A picture that is missing or cannot be parsed draws nothing. The painter may belong to a
// delegate's caller, so the changed render hints are undone by save() and restore().
void renderSvg(QPainter* painter, const QString& path, const QRectF& target) {
    QSvgRenderer svg(path);
    if (!svg.isValid()) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    svg.render(painter, target);
    painter->restore();
}

QToolButton* infoButton(const QString& objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setFixedSize(20, 20);
    button->setIcon(QIcon(QStringLiteral(":/Style/Images/info.svg")));
    button->setAccessibleName(QStringLiteral("presetWidget/") + objectName);
    return button;
}

QFrame* separator(const QString& objectName, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(objectName);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

}  // namespace

// ---- delegates and combo boxes

QSize PresetGroupDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rheight() += kExtraRowHeight;
    return size;
}

PresetGroupComboBox::PresetGroupComboBox(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new PresetGroupDelegate(this));
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QSize SceneDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rheight() += kExtraRowHeight;
    return size;
}

void SceneDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    // The row is painted first so that the mark lies on top of it. Presets are compared by
    // pointer, not by uid. In a row 200 wide and 48 high that starts at 0,0, the mark of 15 by 15
    // pixels sits at x 170, y 16.
    QStyledItemDelegate::paint(painter, option, index);
    const QSharedPointer<Preset> preset = presetOf(index.data(SceneDetectionWidget::PresetRole));
    if (!m_detected || preset != m_detected) return;
    const bool hover = option.state.testFlag(QStyle::State_MouseOver);
    const QRect& row = option.rect;
    renderSvg(painter,
              hover ? QStringLiteral(":/Style/Images/detected-hover.svg")
                    : QStringLiteral(":/Style/Images/detected.svg"),
              QRectF(row.left() + row.width() - 30, row.top() + (row.height() - 15) / 2, 15, 15));
}

SceneComboBox::SceneComboBox(QWidget* parent)
    : QComboBox(parent), m_delegate(new SceneDelegate(this)) {
    setItemDelegate(m_delegate);
}

// The preset is kept twice: the delegate marks its row in the open list, and this box marks itself
// when closed and that preset is selected. A null pointer removes the mark.
void SceneComboBox::setDetectedPreset(QSharedPointer<Preset> preset) {
    m_detected = preset;
    m_delegate->setDetectedPreset(preset);
    update();
}

void SceneComboBox::paintEvent(QPaintEvent* event) {
    // The base class has finished its own painting when it returns, so a second painter can be
    // opened on the box and the mark is drawn over the text area.
    QComboBox::paintEvent(event);
    if (!m_detected || currentIndex() < 0 ||
        presetOf(currentData(SceneDetectionWidget::PresetRole)) != m_detected)
        return;
    QPainter painter(this);
    renderSvg(&painter, QStringLiteral(":/Style/Images/detected.svg"),
              QRectF(width() - 35, (height() - 15) / 2, 15, 15));
}

// ---- the panel

void SceneDetectionWidget::setMenuFactory(MenuFactory factory) {
    // A panel asks for the factory in initMenu(), run by setPresetManager(), so it has to be set
    // before that call; menus already made are not replaced.
    menuFactory() = std::move(factory);
}

SceneDetectionWidget::SceneDetectionWidget(QWidget* parent) : QWidget(parent) {
    // Has to come first: the icons and the style sheet loaded further down are read from these
    // resources.
    initSceneResources();
    setObjectName(QStringLiteral("SceneDetectionWidget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setProperty("isGroup", true);
    auto* title = new QHBoxLayout(m_frame);
    m_aiModelsInfoButton = infoButton(QStringLiteral("aiModelsInfoButton"), m_frame);
    m_aiModelsTitleLabel = new QLabel(tr("AI Models"), m_frame);
    m_aiModelsTitleLabel->setObjectName(QStringLiteral("aiModelsTitleLabel"));
    m_presetMenuButton = new QToolButton(m_frame);
    m_presetMenuButton->setObjectName(QStringLiteral("presetMenuButton"));
    m_presetMenuButton->setFixedSize(24, 24);
    m_presetMenuButton->setPopupMode(QToolButton::InstantPopup);
    m_presetMenuButton->setText(QStringLiteral("\u22ef"));
    m_presetMenuButton->setVisible(false);  // until the menu exists
    title->addWidget(m_aiModelsInfoButton);
    title->addWidget(m_aiModelsTitleLabel, 1);
    title->addWidget(m_presetMenuButton);
    layout->addWidget(m_frame);

    m_frame2 = new QFrame(this);
    m_frame2->setObjectName(QStringLiteral("frame_2"));
    auto* body = new QVBoxLayout(m_frame2);
    m_groupComboBox = new PresetGroupComboBox(m_frame2);
    m_groupComboBox->setObjectName(QStringLiteral("groupComboBox"));
    m_groupComboBox->setFixedHeight(28);
    m_groupComboBox->setToolTip(
        tr("<p>Open the dropdown menu to select which Workflow is loaded. You can get "
           "additional workflows from our website.</p>"));
    body->addWidget(m_groupComboBox);
    body->addWidget(separator(QStringLiteral("line"), m_frame2));
    auto* scenesTitle = new QHBoxLayout;
    m_scenesInfoButton = infoButton(QStringLiteral("scenesInfoButton"), m_frame2);
    m_scenesTitleLabel = new QLabel(tr("AI Scene Detection"), m_frame2);
    m_scenesTitleLabel->setObjectName(QStringLiteral("scenesTitleLabel"));
    scenesTitle->addWidget(m_scenesInfoButton);
    scenesTitle->addWidget(m_scenesTitleLabel, 1);
    body->addLayout(scenesTitle);
    m_sceneComboBox = new SceneComboBox(m_frame2);
    m_sceneComboBox->setObjectName(QStringLiteral("sceneComboBox"));
    m_sceneComboBox->setFixedHeight(28);
    body->addWidget(m_sceneComboBox);
    m_sdDetectButton = new QPushButton(m_frame2);
    m_sdDetectButton->setObjectName(QStringLiteral("sdDetectButton"));
    m_sdDetectButton->setCheckable(true);
    m_sdDetectButton->setFlat(true);
    m_sdDetectButton->setFixedHeight(26);
    m_sdDetectButton->setIcon(QIcon(QStringLiteral(":/Style/Images/detect.svg")));
    m_sdDetectButton->setProperty("buttonType", QStringLiteral("secondary"));
    body->addWidget(m_sdDetectButton);
    layout->addWidget(m_frame2);
    layout->addWidget(separator(QStringLiteral("line1"), this));

    // toggled() also fires when code calls setChecked(), so updateSdButton() and onDetectPressed()
    // block the button's signals while they set its state.
    connect(m_sdDetectButton, &QPushButton::toggled, this, &SceneDetectionWidget::onDetectPressed);
    connect(CategoryBroadcaster::instance(), &CategoryBroadcaster::currentPresetsChanged, this,
            &SceneDetectionWidget::updateSdButton);
    QFile style(QStringLiteral(":/Style/thumbnail-view-styles.css"));
    if (style.open(QIODevice::ReadOnly)) setStyleSheet(QString::fromUtf8(style.readAll()));
    // With no current preset the button starts as "Detect", unchecked and disabled.
    updateSdButton({}, {});
}

SceneDetectionWidget::~SceneDetectionWidget() {
    // The panel owns the menu that the factory made for it and deletes it while the button showing
    // it still exists.
    delete m_menu;
}

// A null manager is only stored; updateSceneGroups() and onModelChanged() then return at once.
void SceneDetectionWidget::setPresetManager(PresetManager* manager) {
    m_presets = manager;
    if (!manager) return;
    initMenu();
    connect(manager, &PresetManager::presetGroupAdded, this,
            &SceneDetectionWidget::updateSceneGroups);
    connect(manager, &PresetManager::presetGroupChanged, this,
            &SceneDetectionWidget::updateSceneGroups);
    connect(manager, &PresetManager::presetGroupsChanged, this,
            &SceneDetectionWidget::updateSceneGroups);
    connect(manager, &PresetManager::presetGroupAboutToBeRemoved, this,
            &SceneDetectionWidget::onGroupAboutToBeRemoved);
    connect(manager, &PresetManager::categoryPresetGroupChanged, this,
            &SceneDetectionWidget::setCategoryGroup);
    // The group list has to be filled before setCategoryGroup(), which looks the registry's group
    // up in it. The user's choices are connected last, after the box stands on the right model.
    updateSceneGroups();
    setCategoryGroup(manager->categoryPresetGroup());
    connect(m_groupComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SceneDetectionWidget::onModelChanged);
}

// Without a factory, or when it returns null, the menu button is not shown. The panel knows the
// menu only as a general type, so the clone signal is looked up by name at run time and connected
// with the string form of connect().
void SceneDetectionWidget::initMenu() {
    if (!menuFactory()) return;
    delete m_menu;
    m_menu = menuFactory()(this, m_presets);
    if (!m_menu) return;
    m_presetMenuButton->setMenu(m_menu);
    m_presetMenuButton->setVisible(true);
    // The menu announces a cloned group by the signal groupCloned(PresetGroup*).
    if (m_menu->metaObject()->indexOfSignal("groupCloned(PresetGroup*)") >= 0)
        connect(m_menu, SIGNAL(groupCloned(PresetGroup*)), this,
                SLOT(setCurrentModel(PresetGroup*)));
}

// The group the box shows, which can differ from the registry's group while onModelChanged() is
// still deciding on a switch.
PresetGroup* SceneDetectionWidget::categoryGroup() const {
    return m_groupComboBox->currentIndex() < 0 ? nullptr : groupOf(m_groupComboBox->currentData());
}

void SceneDetectionWidget::appendGroupItem(PresetGroup* group) {
    // addItem() stores the group pointer under Qt::UserRole, which is also the default role of
    // currentData() in categoryGroup(). GroupRole has to be that same role for the findData()
    // lookups to match.
    m_groupComboBox->addItem(QIcon(isBuiltIn(group) ? QStringLiteral(":/Style/Images/system.svg")
                                                    : QStringLiteral(":/Style/Images/custom.svg")),
                             group->name(QString()), QVariant::fromValue(group));
}

void SceneDetectionWidget::updateSceneGroups() {
    if (!m_presets) return;
    // Clearing and refilling change the current index, and without the blocker each refresh would
    // look like a model choice and bring up the question in onModelChanged().
    const QSignalBlocker blocker(m_groupComboBox);
    // The pointer is only compared with the new items and not dereferenced, so it does not matter
    // here whether the group is still in the registry. If it is not found, the box stays on the
    // first item, which it selected when it was filled.
    PresetGroup* remembered = categoryGroup();
    m_groupComboBox->clear();
    for (PresetGroup* group : m_presets->groups())
        if (group && group->isCategoryGroup()) appendGroupItem(group);
    if (remembered) {
        const int index = m_groupComboBox->findData(QVariant::fromValue(remembered), GroupRole);
        if (index >= 0) m_groupComboBox->setCurrentIndex(index);
    }
}

// Shows the group the registry has made current. Null leaves both boxes as they are.
void SceneDetectionWidget::setCategoryGroup(PresetGroup* group) {
    if (!group) return;
    {
        // Without the blocker, a switch coming from the registry would run onModelChanged() and
        // start another switch.
        const QSignalBlocker blocker(m_groupComboBox);
        const int index = m_groupComboBox->findData(QVariant::fromValue(group), GroupRole);
        if (index >= 0) m_groupComboBox->setCurrentIndex(index);
    }
    group->expand();
    {
        // Filling the list is no choice of the user's.
        const QSignalBlocker blocker(m_sceneComboBox);
        m_sceneComboBox->clear();
        for (const SharedPreset& preset : group->presets()) {
            // Since other presets are skipped, a row number is not a position in the group: if the
            // first and third presets are root presets, the third is in row 1. Each row therefore
            // carries its preset under PresetRole.
            if (!group->isRootCategoryPreset(preset)) continue;
            m_sceneComboBox->addItem(preset->name(QString()));
            m_sceneComboBox->setItemData(m_sceneComboBox->count() - 1, QVariant::fromValue(preset),
                                         PresetRole);
        }
    }
    // This method runs again for each model shown; a second connection would make one scene choice
    // emit requestActivatePreset() twice.
    if (!m_sceneChoiceConnected) {
        m_sceneChoiceConnected = true;
        connect(m_sceneComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &SceneDetectionWidget::onSceneChanged);
    }
}

// Signals are not blocked here, so moving to another row has the full effect of a user's choice,
// including the question. A group that is not listed changes nothing.
void SceneDetectionWidget::setCurrentModel(PresetGroup* group) {
    const int index =
        m_groupComboBox->findData(QVariant::fromValue(group), GroupRole, Qt::MatchExactly);
    if (index >= 0) m_groupComboBox->setCurrentIndex(index);
}

void SceneDetectionWidget::setCurrentScene(int uid) {
    // Stored before the box moves, so that onSceneChanged() finds the same uid and does not
    // request a preset that is already current. The uid is kept even if no row has it.
    m_currentScene = uid;
    for (int i = 0; i < m_sceneComboBox->count(); ++i) {
        const QSharedPointer<Preset> preset = presetOf(m_sceneComboBox->itemData(i, PresetRole));
        if (preset && preset->uid == uid) {
            m_sceneComboBox->setCurrentIndex(i);
            return;
        }
    }
}

void SceneDetectionWidget::setCurrentCategoryPreset(QSharedPointer<Preset> preset) {
    if (!preset) return;
    // The model comes first because switching it can refill the scene list in which
    // setCurrentScene() then searches.
    setCurrentModel(preset->group.data());
    setCurrentScene(preset->uid);
}

void SceneDetectionWidget::setDetectedCategoryPreset(QSharedPointer<Preset> preset) {
    m_sceneComboBox->setDetectedPreset(preset);
}

// Three states result: without a current preset, "Detect" and disabled; with a current preset
// other than the AI's pick, "Detect" and enabled; with both the same, "Detected", checked and
// disabled. Two null pointers do not count as detected.
void SceneDetectionWidget::updateSdButton(QSharedPointer<Preset> current,
                                          QSharedPointer<Preset> aiPicked) {
    const bool detected = current && current == aiPicked;
    m_sdDetectButton->setText(detected ? tr("Detected") : tr("Detect"));
    m_sdDetectButton->setToolTip(
        detected ? QString()
                 : tr("<html><p>Reanalyze the current image and select the closest matching "
                      "scene</p></html>"));
    {
        const QSignalBlocker blocker(m_sdDetectButton);
        m_sdDetectButton->setChecked(detected);
    }
    m_sdDetectButton->setEnabled(!detected && current);
}

void SceneDetectionWidget::onDetectPressed(bool checked) {
    {
        // The click has already flipped the button, so it is set back: a click on an unchecked
        // button arrives as true and is reset to false. The check mark changes only through
        // updateSdButton(). Without the blocker, setChecked() would call this slot again without
        // end.
        const QSignalBlocker blocker(m_sdDetectButton);
        m_sdDetectButton->setChecked(!checked);
    }
    emit requestCategoryPreset();
}

void SceneDetectionWidget::onSceneChanged(int index) {
    const QSharedPointer<Preset> preset = presetOf(m_sceneComboBox->itemData(index, PresetRole));
    // With m_currentScene at 12, choosing the scene with uid 15 sends a request, while a move to
    // 12 made by setCurrentScene() does not. The stored uid is not changed here; setCurrentScene()
    // does that.
    if (preset && preset->uid != m_currentScene) emit requestActivatePreset(preset);
}

// Undoes a declined or failed choice, since the box has already moved when onModelChanged() runs.
// The blocker keeps the step back from being taken as a new choice. If the registry has no current
// group, or it is not listed, the box stays where it is.
void SceneDetectionWidget::selectRegistryGroupSilently() {
    const QSignalBlocker blocker(m_groupComboBox);
    PresetGroup* current = m_presets ? m_presets->categoryPresetGroup() : nullptr;
    const int index = m_groupComboBox->findData(QVariant::fromValue(current), GroupRole);
    if (current && index >= 0) m_groupComboBox->setCurrentIndex(index);
}

bool SceneDetectionWidget::confirmModelChange() {
    QMessageBox box(QMessageBox::Question, tr("Change AI Model"),
                    tr("Changing the AI model will apply new presets to all loaded photos. Do "
                       "you wish to continue?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(static_cast<QPushButton*>(nullptr));
    // Closing the box or pressing Escape counts as No.
    return box.exec() == QMessageBox::Yes;
}

// The text says that the previous model stays selected, so the caller has to put the box back
// before calling this.
void SceneDetectionWidget::reportModelLoadFailure(const QString& groupName) {
    QMessageBox::warning(this, tr("Change AI Model"),
                         tr("The AI model \"%1\" could not be loaded. The previous model stays "
                            "selected.")
                             .arg(groupName));
}

void SceneDetectionWidget::onModelChanged(int index) {
    if (!m_presets) return;
    // The flag is off only while onGroupAboutToBeRemoved() moves the selection, where the user has
    // no choice to confirm.
    if (m_askBeforeSwitch && !confirmModelChange()) {
        selectRegistryGroupSilently();
        return;
    }
    if (index < 0 || index >= m_groupComboBox->count()) return;
    PresetGroup* group = groupOf(m_groupComboBox->itemData(index, GroupRole));
    if (!group) return;
    Environment::setImagesNeedCategoryPresetOnLoad(true);
    PresetGroup* current = m_presets->categoryPresetGroup();
    const bool sameModel = current && current->uuid() == group->uuid();
    const int version = formatVersion(group);
    const int currentVersion = formatVersion(current);
    // Format versions below 6 and from 6 on form two kinds. The same uuid going from version 4 to
    // 5 only exchanges the group in the registry; going from 5 to 6 takes the other branch, which
    // keeps the loaded engine but sets the skin tone flag anew and resets the detections.
    if (sameModel && (version < 6) == (currentVersion < 6)) {
        m_presets->setCategoryPresetGroup(group);
    } else {
        // The write lock covers loading, the reset and the registry change, so a thread holding
        // the read lock does not see a half-finished switch. Slots connected directly to these
        // signals run while it is held.
        QWriteLocker lock(&Environment::m_sdEngineReloadLock);
        // A non-numeric uuid reads as 0, the default model, which the holder reports by its own
        // uid; only a model that was named and did not load is a failure.
        const int uid = group->uuid().toInt();
        if (!sameModel && !Environment::loadSDEngine(uid) && uid != 0) {
            // Released before the warning opens, because its event loop would otherwise keep the
            // lock until the user answers.
            lock.unlock();
            selectRegistryGroupSilently();
            reportModelLoadFailure(group->name(QString()));
            return;
        }
        Environment::setNeedSkintoneDetection(version > 5);
        emit requestResetSDdetectionAll();
        m_presets->setCategoryPresetGroup(group);
    }
    // The detection result belonged to the previous model, so the button goes back to its disabled
    // "Detect" state until currentPresetsChanged() reports presets again.
    updateSdButton({}, {});
}

void SceneDetectionWidget::onGroupAboutToBeRemoved(PresetGroup* group) {
    const int index = m_groupComboBox->findData(QVariant::fromValue(group), GroupRole);
    if (index < 0) return;
    if (index == m_groupComboBox->currentIndex()) {
        // With rows A, B and C and C selected, the box moves to A first. onModelChanged() runs
        // inside setCurrentIndex() and switches the model without asking, while C still exists;
        // only then is C's row removed.
        m_askBeforeSwitch = false;
        m_groupComboBox->setCurrentIndex(0);
        m_askBeforeSwitch = true;
    }
    m_groupComboBox->removeItem(index);
}

// Returns an empty string when the user cancels, which exportSdPresetGroup() takes as the sign to
// stop.
QString SceneDetectionWidget::exportPath(const QString& proposed, const QString& filter) {
    return QFileDialog::getSaveFileName(this, tr("Export to file\u2026"), proposed, filter);
}

// Exports the group shown in the box; with nothing selected it does nothing.
void SceneDetectionWidget::exportSdPresetGroup() {
    PresetGroup* group = categoryGroup();
    if (!group) return;
    const QString extension = Environment::presetExtension();
    // The group's name may hold characters that a file name cannot, so it is sanitized before it
    // becomes part of the path. The extension has to bring its own dot, as it is appended directly
    // here and in the filter.
    const QString proposed =
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + '/' +
        PresetFileNameSanitizer::sanitizeFileName(group->name(QString())) + extension;
    QString path = exportPath(proposed, '*' + extension);
    if (path.isEmpty()) return;
    // The comparison respects case: with the extension ".abc", "Look" becomes "Look.abc" and
    // "Look.ABC" becomes "Look.ABC.abc".
    if (!path.endsWith(extension, Qt::CaseSensitive)) path += extension;
    PresetFile file;
    file.setGroups({group});
    file.save(path, true);
    emit appEventGenerated("presets", "export");
}
