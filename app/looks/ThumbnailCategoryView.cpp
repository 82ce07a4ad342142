/*
 * Turns model signals into widgets kept in two hashes, one for groups and one for tiles, both
 * keyed by persistent index. setModel() wires insertions to createWidgets(), removals to
 * removeWidgets(), and a reset to clearWidgets() followed by recreateWidgets(). Group clicks and
 * arrow keys both end in selectAsCurrent(); the selection model's signal then makes
 * onSelectionChanged() restyle the widgets and scroll. A group's open state belongs to its
 * ExpandableGroup, while the widget reports clicks and follows statusChanged. setModel() has to
 * run before any group widget is made, because createGroupWidget() connects to the selection
 * model.
 */
#include "ThumbnailCategoryView.h"

#include <QAbstractItemModel>
#include <QFrame>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "ExpandableGroup.h"
#include "PresetGroup.h"
#include "ThumbnailWidget.h"

namespace {

// The model must return a top row's ExpandableGroup, as a QObject pointer, under this role.
const int kObjectRole = Qt::UserRole + 1;

// Gives null for an invalid index, a row without an object, or an object of another class, so
// callers need just one null test.
ExpandableGroup* groupOf(const QModelIndex& index) {
    if (!index.isValid()) return nullptr;
    const QVariant value = index.data(kObjectRole);
    if (value.canConvert<QObject*>())
        return qobject_cast<ExpandableGroup*>(value.value<QObject*>());
    return nullptr;
}

}  // namespace

ThumbnailCategoryView::ThumbnailCategoryView(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("ThumbnailCategoryView"));
    resize(322, 359);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setLineWidth(0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setGeometry(0, 0, 321, 358);
    auto* layout = new QVBoxLayout(contents);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_contents = new QFrame(contents);
    m_contents->setObjectName(QStringLiteral("contentsFrame"));
    m_contents->setFrameShape(QFrame::NoFrame);
    m_contents->setFrameShadow(QFrame::Plain);
    m_contents->setLineWidth(0);
    m_groupsLayout = new QVBoxLayout(m_contents);
    m_groupsLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    m_groupsLayout->setSpacing(0);
    m_groupsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_contents);
    // The filler expands vertically and takes the height the groups leave over, which keeps a
    // short list at the top.
    m_filler = new QFrame(contents);
    m_filler->setObjectName(QStringLiteral("filler"));
    m_filler->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_filler->setFocusPolicy(Qt::StrongFocus);
    m_filler->setStyleSheet(QStringLiteral("background-color: transparent;"));
    m_filler->setFrameShape(QFrame::NoFrame);
    m_filler->setFrameShadow(QFrame::Plain);
    m_filler->setLineWidth(0);
    auto* fillerLayout = new QVBoxLayout(m_filler);
    fillerLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    fillerLayout->setSpacing(0);
    fillerLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_filler);
    setWidget(contents);
}

// A persistent index made from the same cell equals the stored key, so the lookup still works
// after rows have shifted. The result is null when the row has no widget.
ThumbnailGroup* ThumbnailCategoryView::groupWidget(const QModelIndex& index) const {
    return m_groupMap.value(QPersistentModelIndex(index));
}

ThumbnailWidget* ThumbnailCategoryView::tileWidget(const QModelIndex& index) const {
    return m_tileMap.value(QPersistentModelIndex(index));
}

void ThumbnailCategoryView::selectAsCurrent(const QModelIndex& index) {
    if (m_selectionModel)
        m_selectionModel->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
}

// Rows already in the model get no widgets here; recreateWidgets() builds them.
void ThumbnailCategoryView::setModel(QAbstractItemModel* model) {
    m_model = model;
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex&, const QVector<int>&) {
                updateThumbnailWidget(topLeft);
            });
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
            &ThumbnailCategoryView::clearWidgets);
    connect(model, &QAbstractItemModel::modelReset, this, &ThumbnailCategoryView::recreateWidgets);
    connect(model, &QAbstractItemModel::rowsInserted, this, &ThumbnailCategoryView::createWidgets);
    // This uses the signal sent before the removal, because removeWidgets() still needs valid
    // indexes for the rows that are going.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &ThumbnailCategoryView::removeWidgets);
    delete m_selectionModel;
    m_selectionModel = new QItemSelectionModel(model, this);
    setupSelectionModelConnections();
}

void ThumbnailCategoryView::setupSelectionModelConnections() {
    connect(m_selectionModel, &QItemSelectionModel::selectionChanged, this,
            &ThumbnailCategoryView::onSelectionChanged);
}

// A valid parent means the rows are tiles of that group; without one they are top rows and become
// groups.
void ThumbnailCategoryView::createWidgets(const QModelIndex& parent, int first, int last) {
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        if (parent.isValid())
            createThumbnailWidget(index);
        else
            createGroupWidget(index);
    }
}

// Adds widgets without removing old ones, so the maps should be empty first. On a reset
// clearWidgets() has already seen to that. Tiles come along through createGroupWidget().
void ThumbnailCategoryView::recreateWidgets() {
    for (int row = 0; row < m_model->rowCount(); ++row) createGroupWidget(m_model->index(row, 0));
}

void ThumbnailCategoryView::clearWidgets() {
    for (ThumbnailWidget* tile : qAsConst(m_tileMap)) tile->deleteLater();
    m_tileMap.clear();
    for (ThumbnailGroup* group : qAsConst(m_groupMap)) group->deleteLater();
    m_groupMap.clear();
}

// A null group, as from a failed cast, counts as not hidden.
bool ThumbnailCategoryView::shouldHideGroup(PresetGroup* group) const {
    return group && group->isCategoryGroup() && !m_showCategoryGroup;
}

void ThumbnailCategoryView::createGroupWidget(QModelIndex index) {
    if (!index.isValid() || !index.model()) return;
    ExpandableGroup* group = groupOf(index);
    if (!group) return;
    auto* widget = new ThumbnailGroup;
    m_groupsLayout->insertWidget(index.row(), widget);
    const QPersistentModelIndex key(index);
    // Registered before the tiles are made, so groupWidget() can already find the parent while
    // createThumbnailWidget() runs.
    m_groupMap.insert(key, widget);
    QString title = group->name(QString());
    // A group box title treats a single ampersand as a shortcut marker, so it is doubled to be
    // shown: "A & B" is stored as "A && B". Other titles get a leading space instead.
    if (title.contains(QLatin1Char('&')))
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    else
        title.prepend(QLatin1Char(' '));
    widget->setTitle(title);
    widget->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 400; padding-top: 2px;"));
    widget->setShowTitle(m_showTitle);
    if (auto* presetGroup = qobject_cast<PresetGroup*>(group)) {
        widget->setIsCategoryItem(presetGroup->isCategoryGroup());
        if (shouldHideGroup(presetGroup)) widget->hide();
        connect(widget, &ThumbnailGroup::requestCategoryPreset, this,
                &ThumbnailCategoryView::requestCategoryPreset);
        widget->setPreInstalled(presetGroup->system);
    }
    // These two connections form no loop: ThumbnailGroup::setExpanded() does not emit
    // expandedChanged, which comes from a mouse press on the title.
    connect(group, &ExpandableGroup::statusChanged, widget, &ThumbnailGroup::setExpanded);
    connect(widget, &ThumbnailGroup::expandedChanged, group, &ExpandableGroup::setExpanded);
    // The widget starts in its group's state.
    widget->setExpanded(group->isExpanded());
    // The selection model is the context object, so the connection ends when setModel() replaces
    // it. The persistent key keeps pointing at the right row when others are inserted or removed
    // above it.
    connect(widget, &ThumbnailGroup::selected, m_selectionModel,
            [this, key] { selectAsCurrent(key); });
    // Children that were there before the group widget existed are picked up here; later ones
    // arrive through createWidgets().
    for (int i = 0; i < m_model->rowCount(index); ++i)
        createThumbnailWidget(m_model->index(i, 0, index));
}

void ThumbnailCategoryView::removeWidgets(const QModelIndex& parent, int first, int last) {
    if (parent.isValid()) {
        const QPersistentModelIndex parentKey(parent);
        for (int row = first; row <= last; ++row) {
            const QPersistentModelIndex q(m_model->index(row, 0, parent));
            if (!q.isValid() || !parentKey.isValid()) continue;
            // Deleted at once rather than later, because a destroyed widget leaves its layout
            // immediately and reposition() below must no longer find it. Of tiles 0 to 3, removing
            // tile 1 leaves three, which move to cells (0,0), (0,1) and (1,0).
            if (ThumbnailWidget* tile = m_tileMap.take(q)) delete tile;
            // The tile has already left m_tileMap, so the onSelectionChanged() call set off by
            // this deselect cannot reach the deleted widget.
            if (m_selectionModel && m_selectionModel->currentIndex() == q)
                m_selectionModel->select(q, QItemSelectionModel::Deselect);
            if (ThumbnailGroup* group = m_groupMap.value(parentKey)) group->reposition();
        }
        return;
    }
    for (int row = first; row <= last; ++row) {
        const QPersistentModelIndex q(m_model->index(row, 0));
        if (!q.isValid()) continue;
        ThumbnailGroup* group = m_groupMap.take(q);
        if (!group) continue;
        group->deleteLater();
        // The group's tiles are its grandchildren, through the contents frame, and die with it.
        // Their entries must go now, or the map would keep dangling pointers.
        for (auto it = m_tileMap.begin(); it != m_tileMap.end();) {
            QWidget* parentWidget = it.value()->parentWidget();
            if (parentWidget && parentWidget->parentWidget() == group)
                it = m_tileMap.erase(it);
            else
                ++it;
        }
    }
}

// Besides the selection, this keeps a base mark on the last selected tile. Select A and it becomes
// base; clear the selection and A stays base; select B and A loses the mark to B. Going straight
// from A to B, or from A to a group, also ends A's mark, since something is selected in the same
// change.
void ThumbnailCategoryView::onSelectionChanged(const QItemSelection& selected,
                                               const QItemSelection& deselected) {
    for (auto it = m_groupMap.cbegin(); it != m_groupMap.cend(); ++it) {
        if (selected.contains(it.key())) {
            it.value()->select();
            ensureVisible(it.value()->pos().x(), it.value()->pos().y(), 20, 20);
        }
        if (deselected.contains(it.key())) it.value()->deselect();
    }
    for (auto it = m_tileMap.cbegin(); it != m_tileMap.cend(); ++it) {
        ThumbnailWidget* tile = it.value();
        if (selected.contains(it.key())) {
            tile->select();
            // With nothing deselected in this change, an earlier tile may still carry the base
            // mark, so it is cleared from all tiles before this one gets it.
            if (deselected.isEmpty())
                for (ThumbnailWidget* other : qAsConst(m_tileMap))
                    if (other->isBase()) other->setBase(false);
            tile->setBase(true);
            if (ExpandableGroup* group = groupOf(it.key().parent())) {
                // Tiles of a collapsed group are hidden, so the group is asked to open before the
                // view scrolls to the tile.
                group->expand();
                ensureWidgetVisible(tile, 50, 50);
            }
        }
        if (deselected.contains(it.key())) {
            tile->deselect();
            if (!selected.isEmpty()) tile->setBase(false);
        }
    }
}

// Ignoring an invalid index makes a move past either end leave the selection alone;
// selectAsCurrent() would clear it.
void ThumbnailCategoryView::moveTo(const QModelIndex& index) {
    if (index.isValid()) selectAsCurrent(index);
}

void ThumbnailCategoryView::keyPressEvent(QKeyEvent* event) {
    // Every key is accepted, even one without an action here, so none reaches the parent widget or
    // the scroll area's own key handling.
    event->accept();
    const QModelIndex c = m_selectionModel ? m_selectionModel->currentIndex() : QModelIndex();
    if (!c.isValid() || !c.model()) return;
    const QAbstractItemModel* model = c.model();
    const int key = event->key();
    if (!c.parent().isValid()) {
        ExpandableGroup* group = groupOf(c);
        const bool expanded = group && group->isExpanded();
        switch (key) {
            case Qt::Key_Left:
                if (group) group->collapse();
                break;
            // The first press opens a closed group, and the next one steps into its first tile.
            case Qt::Key_Right:
                if (expanded)
                    moveTo(model->index(0, 0, c));
                else if (group)
                    group->expand();
                break;
            case Qt::Key_Down:
                moveTo(expanded ? model->index(0, 0, c) : model->index(c.row() + 1, 0));
                break;
            // Going up into an open group lands on its last tile, and into a closed one on the
            // group itself. From the first group the previous index is invalid and nothing moves.
            case Qt::Key_Up: {
                const QModelIndex previous = model->index(c.row() - 1, 0);
                ExpandableGroup* previousGroup = groupOf(previous);
                if (previousGroup && previousGroup->isExpanded())
                    moveTo(model->index(model->rowCount(previous) - 1, 0, previous));
                else
                    moveTo(previous);
                break;
            }
            default:
                break;
        }
        return;
    }
    // From here the current row is a tile. Tiles fill two columns, so row r sits at line r / 2,
    // column r % 2; left and right step by one, up and down by two.
    const QModelIndex parent = c.parent();
    const int r = c.row();
    const int n = model->rowCount(parent);
    const QModelIndex nextGroup = model->index(parent.row() + 1, 0);
    switch (key) {
        case Qt::Key_Left:
            moveTo(r == 0 ? QModelIndex(parent) : model->index(r - 1, 0, parent));
            break;
        case Qt::Key_Up:
            // Rows 0 and 1 form the top line, so going up from either selects the group itself.
            moveTo(r >= 2 ? model->index(r - 2, 0, parent) : QModelIndex(parent));
            break;
        case Qt::Key_Right:
            moveTo(r == n - 1 ? nextGroup : model->index(r + 1, 0, parent));
            break;
        case Qt::Key_Down:
            // The last line leads to the next group. With 4 tiles that is rows 2 and 3; with 5 it
            // is row 4 alone. Row 3 of 5 has nothing straight below it, so it goes to row 4 in the
            // left column, while row 1 goes to row 3.
            if (r == n - 1 || (n % 2 == 0 && r == n - 2))
                moveTo(nextGroup);
            else if (n % 2 == 1 && r == n - 2)
                moveTo(model->index(r + 1, 0, parent));
            else
                moveTo(model->index(r + 2, 0, parent));
            break;
        default:
            break;
    }
}

void ThumbnailCategoryView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    emit shown();
}
