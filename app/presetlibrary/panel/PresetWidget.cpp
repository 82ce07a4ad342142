/*
 * Joins two tree views, both over one PresetModel, to the signals of a PresetManager and of one
 * delegate per tree. A row that becomes current goes to onCurrentRowChanged, which asks for
 * activation by signal and stores nothing; m_currentPreset changes in setCurrentPreset, which then
 * moves the selection in both trees. What sets the trees apart is view state: hidden rows, open
 * groups and a fixed height that must be worked out again when rows or open groups change.
 * setPresetManager has to run before the menu exists and before groups can be hidden or a preset
 * starred.
 */
#include "PresetWidget.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QProxyStyle>
#include <QTimer>
#include <QTreeView>

#include "Environment.h"
#include "FileProblemsNotice.h"
#include "NameDialog.h"
#include "PresetCatalogItems.h"
#include "PresetDelegate.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "PresetModel.h"
#include "PresetWidgetMenu.h"
#include "ui_PresetWidget.h"

// Completes the type that the header only declares. `new Form` and `delete m_ui` need it whole, so
// the constructor and destructor must stay in this file.
struct PresetWidget::Form : Ui::PresetWidget {};

// Q_INIT_RESOURCE declares an external function and so must not be used inside a namespace; hence
// this wrapper stands outside the anonymous one.
static void initPanelResources() {
    Q_INIT_RESOURCE(presetlibrary);
}

namespace {

// Fits the picture into 16 by 16 and keeps its shape, so one of 32 by 24 becomes 16 by 12.
QPixmap headerPixmap(const QString& resource) {
    return QPixmap(resource).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The model hands out its item as a void pointer. The cast back adjusts nothing, so Qt::UserRole
// must hold exactly a PresetCatalogItem*, not a pointer to a subclass. An invalid index gives
// null, which the callers' dynamic_cast passes on as null.
PresetCatalogItem* itemAt(const QModelIndex& index) {
    return index.isValid()
               ? static_cast<PresetCatalogItem*>(index.data(Qt::UserRole).value<void*>())
               : nullptr;
}

}  // namespace

namespace {

// The trees' style: that of the program, without the branch indicators.
class TreeStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorBranch) return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

}  // namespace

PresetWidget::PresetWidget(QWidget* parent)
    : QWidget(parent), m_ui(new Form), m_model(new PresetModel(this)), m_treeStyle(new TreeStyle) {
    // Registers the compiled-in pictures before the form and the ":/Style/Images" paths below look
    // for them.
    initPanelResources();
    m_ui->setupUi(this);
    m_ui->scrollArea->setWidgetResizable(true);
    // Below the head, above the trees.
    m_readProblems = new FileProblemsNotice(m_ui->groupBoxMain);
    // If the head is not in this layout, indexOf gives -1 and the notice goes in at 0, the top.
    // With a layout of another kind the notice stays a child of the group box that no layout
    // places.
    if (auto* main = qobject_cast<QBoxLayout*>(m_ui->groupBoxMain->layout()))
        main->insertWidget(main->indexOf(m_ui->frameHead) + 1, m_readProblems);
    m_ui->systemImageLabel->setPixmap(headerPixmap(QStringLiteral(":/Style/Images/system.svg")));
    m_ui->customImageLabel->setPixmap(headerPixmap(QStringLiteral(":/Style/Images/custom.svg")));
    // Three dots until the application style sheet draws the button its own way.
    m_ui->presetMenuButton->setIcon(QIcon(QStringLiteral(":/Style/Images/dotdotdot-off.svg")));
    m_systemDelegate = new PresetDelegate(m_ui->systemPresetTreeView);
    m_customDelegate = new PresetDelegate(m_ui->customPresetTreeView);
    // Must come before the selectionModel() connections below: setModel, called in here, gives the
    // tree a new selection model, and a connection made earlier would not follow to it.
    setupTreeView(m_ui->systemPresetTreeView, m_systemDelegate);
    setupTreeView(m_ui->customPresetTreeView, m_customDelegate);

    for (PresetDelegate* delegate : {m_systemDelegate, m_customDelegate}) {
        connect(delegate, &PresetDelegate::presetStarred, this, &PresetWidget::onPresetStarred);
        connect(delegate, &PresetDelegate::presetCloned, this, &PresetWidget::onPresetCloned);
        connect(delegate, &PresetDelegate::exportPresetToApi, this,
                &PresetWidget::exportPresetToApi);
        connect(delegate, &PresetDelegate::groupClicked, this, &PresetWidget::onGroupClicked);
        connect(delegate, &PresetDelegate::appEventGenerated, this,
                &PresetWidget::appEventGenerated);
    }
    // Connected for the Custom tree alone, so a built-in preset's row never asks for an update.
    connect(m_customDelegate, &PresetDelegate::updatePreset, this, &PresetWidget::updatePreset);

    connect(m_ui->systemPresetTreeView->selectionModel(), &QItemSelectionModel::currentChanged,
            this, [this](const QModelIndex& current) {
                onCurrentRowChanged(m_ui->systemPresetTreeView, PresetType::system, current);
            });
    connect(m_ui->customPresetTreeView->selectionModel(), &QItemSelectionModel::currentChanged,
            this, [this](const QModelIndex& current) {
                onCurrentRowChanged(m_ui->customPresetTreeView, PresetType::custom, current);
            });
    // Runs after the `expanded` slot from setupTreeView, as Qt calls slots in the order of
    // connection: the group's own flag is set first, then the other groups close.
    connect(m_ui->systemPresetTreeView, &QTreeView::expanded, this,
            [this](const QModelIndex& index) {
                keepOneGroupOpen(m_ui->systemPresetTreeView, PresetType::system, index);
            });
    connect(m_ui->customPresetTreeView, &QTreeView::expanded, this,
            [this](const QModelIndex& index) {
                keepOneGroupOpen(m_ui->customPresetTreeView, PresetType::custom, index);
            });
    m_ui->systemPresetTreeView->setFocusPolicy(Qt::NoFocus);
    m_ui->customPresetTreeView->setFocusPolicy(Qt::NoFocus);
    // The trees take no focus; a click in them gives the panel the arrow keys.
    setFocusPolicy(Qt::ClickFocus);
    m_ui->systemPresetTreeView->viewport()->installEventFilter(this);
    m_ui->customPresetTreeView->viewport()->installEventFilter(this);
    // The last child: it goes after the trees that use it.
    m_treeStyle->setParent(this);
}

void PresetWidget::showReadProblems(const QStringList& problems) {
    m_readProblems->setProblems(tr("These preset files could not be read, or only in part:"),
                                problems);
}

// Watches the viewports, since mouse presses in a scroll area arrive there and not at the tree.
// The base class's result is passed on, so the press still reaches the tree and selects the row.
bool PresetWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) setFocus(Qt::MouseFocusReason);
    return QWidget::eventFilter(watched, event);
}

PresetWidget::~PresetWidget() {
    // Frees only the struct of pointers. The widgets it points to are children of the panel and go
    // with it in the base destructor.
    delete m_ui;
}

QTreeView* PresetWidget::systemTree() const {
    return m_ui->systemPresetTreeView;
}

QTreeView* PresetWidget::customTree() const {
    return m_ui->customPresetTreeView;
}

// The Custom tree's selection speaks for the panel, the same one that keyPressEvent reads and
// moves.
QItemSelectionModel* PresetWidget::currentSelectionModel() const {
    return m_ui->customPresetTreeView->selectionModel();
}

// Must run once per tree, as each call adds its connections anew. The tree is the context object
// of the timer and the connections, so they end with it and the lambdas never touch a dead tree.
void PresetWidget::setupTreeView(QTreeView* tree, PresetDelegate* delegate) const {
    tree->setItemDelegate(delegate);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setModel(m_model);
    tree->setIconSize(QSize(0, 0));
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->viewport()->setAcceptDrops(true);
    tree->setDropIndicatorShown(true);
    // Drops come from this very tree only; the model does the move.
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hover fills, the star and the "more" icon follow the pointer.
    tree->setMouseTracking(true);
    tree->viewport()->setAttribute(Qt::WA_Hover);
    // The delegate draws the arrows itself.
    tree->setStyle(m_treeStyle);
    // Waits for the event loop, when the constructor is done, before the first measuring. Growth
    // on opening a group is not connected here; keepOneGroupOpen and onGroupClicked see to it.
    QTimer::singleShot(0, tree, [this, tree] { updateTreeViewHeight(tree); });
    auto update = [this, tree] { updateTreeViewHeight(tree); };
    connect(tree, &QTreeView::collapsed, tree, update);
    // A group row opened or closed in its tree opens or closes the group (its thumbnails).
    auto groupOf = [](const QModelIndex& index) {
        auto* item =
            index.parent().isValid() ? nullptr : dynamic_cast<PresetGroupItem*>(itemAt(index));
        return item ? item->group() : nullptr;
    };
    connect(tree, &QTreeView::expanded, tree, [groupOf](const QModelIndex& index) {
        if (PresetGroup* group = groupOf(index)) group->expand();
    });
    connect(tree, &QTreeView::collapsed, tree, [groupOf](const QModelIndex& index) {
        if (PresetGroup* group = groupOf(index)) group->collapse();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, tree, update);
    connect(m_model, &QAbstractItemModel::rowsRemoved, tree, update);
    connect(m_model, &QAbstractItemModel::modelReset, tree, update);
}

// The menu takes its manager at construction, so a change of manager needs a new menu. Deleting
// the old one also drops its connections; on the first call m_menu is null and the delete does
// nothing.
void PresetWidget::initMenu() {
    delete m_menu;
    m_menu = new PresetWidgetMenu(m_manager, this);
    m_ui->presetMenuButton->setMenu(m_menu);
    connect(m_menu, &PresetWidgetMenu::appEventGenerated, this, &PresetWidget::appEventGenerated);
}

// The manager must not be null. The old one's connections to the panel are cut first, otherwise
// its signals would go on changing the model. m_manager is set before initMenu, which passes it to
// the menu, and the groups are loaded last, when model and delegates know the manager.
void PresetWidget::setPresetManager(PresetManager* manager) {
    if (m_manager) disconnect(m_manager, nullptr, this, nullptr);
    m_manager = manager;
    initMenu();
    connect(manager, &PresetManager::presetGroupsChanged, this, &PresetWidget::setPresetGroups);
    connect(manager, &PresetManager::presetGroupAdded, this, &PresetWidget::insertPresetGroup);
    connect(manager, &PresetManager::presetGroupsAdded, this, &PresetWidget::insertPresetGroups);
    connect(manager, &PresetManager::presetGroupAboutToBeRemoved, this,
            &PresetWidget::presetGroupAboutToBeRemoved);
    connect(manager, &PresetManager::presetGroupsAboutToBeRemoved, this,
            &PresetWidget::presetGroupsAboutToBeRemoved);
    connect(manager, &PresetManager::presetAboutToBeRemoved, this,
            &PresetWidget::presetAboutToBeRemoved);
    m_model->setPresetManager(manager);
    m_systemDelegate->setPresetManager(manager);
    m_customDelegate->setPresetManager(manager);
    setPresetGroups(manager->groups());
}

// Category groups are tested first, so they are hidden in both trees whatever their `system` flag.
// Of the others, a group with `system` set shows in the System tree and is hidden in the Custom
// one, and the reverse.
bool PresetWidget::shouldHideGroup(PresetGroup* group, PresetType type) const {
    if (group->isCategoryGroup()) return true;
    if (type == PresetType::custom) return group->system;
    if (type == PresetType::system) return !group->system;
    return false;
}

// Hidden rows belong to the view and not to the shared model, so each tree needs its own pass
// after groups are set or added. A group without a row in the model gives a negative row and is
// passed over.
void PresetWidget::updateGroupVisibility(PresetType type) {
    if (!Environment::isKestrum() && !Environment::isIlvex()) return;
    QTreeView* tree =
        type == PresetType::system ? m_ui->systemPresetTreeView : m_ui->customPresetTreeView;
    if (m_manager)
        for (PresetGroup* group : m_manager->groups()) {
            const int row = m_model->getGroupRow(group);
            if (row >= 0) tree->setRowHidden(row, QModelIndex(), shouldHideGroup(group, type));
        }
    updateTreeViewHeight(tree);
}

void PresetWidget::updateBothTrees() {
    updateGroupVisibility(PresetType::system);
    updateGroupVisibility(PresetType::custom);
}

void PresetWidget::setPresetGroups(QList<PresetGroup*> groups) {
    // The lists are compared by pointer and order; the same groups in the same order leave the
    // model and the selection alone.
    if (groups == m_model->presetGroups()) return;
    m_model->setPresetGroups(groups);
    // The current preset survives a reload by name.
    if (m_currentPreset && m_manager)
        if (const SharedPreset same = m_manager->preset(m_currentPreset->name()))
            setCurrentPreset(same);
    updateBothTrees();
}

void PresetWidget::appendPresetGroup(PresetGroup* group) {
    m_model->appendPresetGroup(group);
    updateBothTrees();
}

void PresetWidget::insertPresetGroup(PresetGroup* group, int position) {
    m_model->insertPresetGroup(group, position);
    updateBothTrees();
}

void PresetWidget::insertPresetGroups(QList<PresetGroup*> groups, int position) {
    m_model->insertPresetGroups(groups, position);
    updateBothTrees();
}

void PresetWidget::presetGroupAboutToBeRemoved(PresetGroup* group) {
    // No new visibility pass is needed: the rowsRemoved connection made in setupTreeView measures
    // both trees again.
    m_model->removeGroup(group);
}

void PresetWidget::presetGroupsAboutToBeRemoved(int position, int count) {
    m_model->removeGroups(position, count);
}

void PresetWidget::presetAboutToBeRemoved(QSharedPointer<Preset> preset) {
    m_model->removePreset(preset);
}

// A preset that the model does not hold leaves no current preset and clears both selections.
void PresetWidget::setCurrentPreset(QSharedPointer<Preset> preset) {
    if (m_model->presetGroups().isEmpty()) {
        m_currentPreset.reset();
        return;
    }
    const QModelIndex index = m_model->indexFor(preset);
    // Set before the selection moves. The move fires currentChanged, and onCurrentRowChanged then
    // finds the preset already current and sends no request; in the other order each call would
    // ask for activation again.
    m_currentPreset = index.isValid() ? preset : SharedPreset();
    const auto flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current;
    for (QTreeView* tree : {m_ui->systemPresetTreeView, m_ui->customPresetTreeView}) {
        if (index.isValid())
            tree->selectionModel()->setCurrentIndex(index, flags);
        else
            tree->selectionModel()->clear();
    }
}

void PresetWidget::setBasePreset(QSharedPointer<Preset> preset) {
    if (m_model->presetGroups().isEmpty()) return;
    m_model->setBasePreset(preset);
    // The parent of an invalid index is invalid too, so a base preset without a row opens nothing.
    const QModelIndex group = m_model->getBasePresetIndex().parent();
    if (group.isValid()) {
        m_ui->systemPresetTreeView->expand(group);
        m_ui->customPresetTreeView->expand(group);
    }
    update();
}

void PresetWidget::setDefaultPreset(QSharedPointer<Preset> preset) {
    if (!m_model->presetGroups().isEmpty()) m_model->setDefaultPreset(preset);
}

void PresetWidget::setShowExportToApi(bool show) {
    m_systemDelegate->setShowExportToApi(show);
    m_customDelegate->setShowExportToApi(show);
}

// Runs for clicks, arrow keys and setCurrentPreset alike. A group row is opened and goes no
// further, as its item is no PresetItem.
void PresetWidget::onCurrentRowChanged(QTreeView* tree, PresetType type,
                                       const QModelIndex& current) {
    tree->expand(current);
    auto* item = dynamic_cast<PresetItem*>(itemAt(current));
    if (!item || !item->preset()) return;
    const SharedPreset preset = item->preset();
    // The group is compared too, so an equal preset in another group still counts as a new choice.
    if (m_currentPreset && *m_currentPreset == *preset && m_currentPreset->group == preset->group)
        return;
    // setCurrentPreset selects the row in both trees, also where its group is hidden; only the
    // tree that shows the group may ask for activation.
    if (!preset->group || shouldHideGroup(preset->group, type)) return;
    emit requestActivatePreset(preset);
}

// Preset rows are ignored. So are groups hidden in this tree: setBasePreset opens the group in
// both trees, and without the test the tree that hides it would close the group the user sees open
// there.
void PresetWidget::keepOneGroupOpen(QTreeView* tree, PresetType type, const QModelIndex& index) {
    if (index.parent().isValid()) return;
    auto* item = dynamic_cast<PresetGroupItem*>(itemAt(index));
    if (!item || shouldHideGroup(item->group(), type)) return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex other = m_model->index(row, 0);
        if (other != index && tree->isExpanded(other)) tree->collapse(other);
    }
    updateTreeViewHeight(tree);
}

void PresetWidget::onGroupClicked(const QModelIndex& index) {
    // sender() is set only while a signal is being delivered. A direct call, or any sender but the
    // System delegate, acts on the Custom tree.
    QTreeView* tree =
        sender() == m_systemDelegate ? m_ui->systemPresetTreeView : m_ui->customPresetTreeView;
    tree->setExpanded(index, !tree->isExpanded(index));
    updateTreeViewHeight(tree);
}

// Equal minimum and maximum heights make the tree as tall as its rows, so the surrounding scroll
// area scrolls and not the tree. With no header, a frame of 1 and two closed groups of 30, the
// height is 2 + 60 = 62.
void PresetWidget::updateTreeViewHeight(QTreeView* tree) const {
    int height = tree->header()->isVisible() ? tree->header()->height() : 0;
    height += 2 * tree->frameWidth();
    for (int row = 0; row < m_model->rowCount(tree->rootIndex()); ++row)
        height += rowHeightForIndex(tree, m_model->index(row, 0, tree->rootIndex()));
    tree->setMinimumHeight(height);
    tree->setMaximumHeight(height);
    tree->updateGeometry();
}

// A hidden row counts 0 together with its children. An open group adds its rows by recursion: 30
// for itself and three presets of 40 give 150, while closed it gives 30.
int PresetWidget::rowHeightForIndex(const QTreeView* tree, const QModelIndex& index) const {
    if (!index.isValid() || tree->isRowHidden(index.row(), index.parent())) return 0;
    int height = tree->sizeHintForIndex(index).height();
    if (tree->isExpanded(index))
        for (int row = 0; row < m_model->rowCount(index); ++row)
            height += rowHeightForIndex(tree, m_model->index(row, 0, index));
    return height;
}

void PresetWidget::onPresetStarred(QSharedPointer<Preset> preset) {
    PresetGroup* model = m_manager ? m_manager->categoryPresetGroup() : nullptr;
    if (!model) return;
    // A built-in group cannot take a new default. The user may clone it under a new name instead;
    // the default stays unchanged on this path, whether the dialog is accepted or not.
    if (model->system) {
        NameDialog dialog(NameDialog::TypeAIModel, NameDialog::ModeClone, m_manager, QString(),
                          tr("AI Model changes are only available for custom AI Models. You must "
                             "first create a copy of the selected AI Model."));
        if (dialog.exec() == QDialog::Accepted)
            emit groupCloned(m_manager->cloneGroup(model, dialog.name()));
        return;
    }
    emit defaultPresetChanged(preset);
}

void PresetWidget::onPresetCloned(QSharedPointer<Preset> preset, bool setAsDefault) {
    // Activation is asked for first, so the copy is requested as current before it is announced as
    // default.
    emit requestActivatePreset(preset);
    if (setAsDefault) emit defaultPresetChanged(preset);
}

void PresetWidget::keyPressEvent(QKeyEvent* event) {
    event->accept();
    QTreeView* tree = m_ui->customPresetTreeView;
    const QModelIndex current = tree->selectionModel()->currentIndex();
    if (!current.isValid()) return;
    const int key = event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return;
    const bool groupRow = !current.parent().isValid();
    const QModelIndex groupIndex = groupRow ? current : current.parent();
    // Role UserRole + 1 carries the PresetGroup itself, unlike Qt::UserRole, which itemAt reads.
    auto* group = groupIndex.data(Qt::UserRole + 1).value<PresetGroup*>();
    if (key == Qt::Key_Right) {
        // The group's flag is set here, and tree->expand sets it again through `expanded`; the
        // second call changes nothing and emits nothing.
        if (group && !group->isExpanded()) group->expand();
        tree->expand(groupIndex);
        return;
    }
    if (key == Qt::Key_Left) {
        if (group && group->isExpanded()) group->collapse();
        tree->collapse(groupIndex);
        return;
    }
    // Up and Down act only from a preset row. From the first row, Up passes the group with step 0,
    // which selects the group itself; from the last row, Down passes it with step 1, which selects
    // the next group.
    if (groupRow) return;
    const int last = m_model->rowCount(groupIndex) - 1;
    if (key == Qt::Key_Up)
        navigateLocked(current.row() == 0 ? groupIndex : current, current.row() == 0 ? 0 : -1, 0);
    else
        navigateLocked(current.row() == last ? groupIndex : current, 1, 0);
}

// Selects group rows only. Within a group it steps on in the same direction until no row lies
// beyond, then turns to the parent: step 1 for the next group, 0 for the own one. With five
// presets and row 1 current, Down passes rows 2, 3 and 4 and selects the next group; Up from row 3
// ends at the preset's own group. After the last group the target is invalid and nothing moves.
void PresetWidget::navigateLocked(const QModelIndex& index, int step, int sameStep) {
    const QModelIndex target = index.sibling(index.row() + step, 0);
    if (!target.isValid()) return;
    if (!target.parent().isValid()) {
        m_ui->customPresetTreeView->selectionModel()->setCurrentIndex(
            target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
        return;
    }
    const QModelIndex beyond = target.sibling(target.row() + step, 0);
    if (beyond.isValid() && step != 0)
        navigateLocked(target, target == index ? sameStep : step, 0);
    else
        navigateLocked(index.parent(), step > 0 ? 1 : 0, 0);
}
