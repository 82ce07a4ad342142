/*
 * Mirrors the group list m_groups in a tree of items under m_root: row n of the root stands for
 * entry n of the list, and every valid index carries its item as internal pointer. Signals of the
 * connected groups add rows and hand thumbnail jobs to m_processor, whose results come back
 * through setThumbnailAsync and find their row through indexFor. Opening a group queues its
 * thumbnails and collapses the others. The stored marks become colours only when a view asks
 * data(). A drop resolves its token to an item and then changes the groups, not the tree. Row
 * changes stand between Qt's begin and end calls, and removed items are freed after the end call.
 */
#include "PresetModel.h"

#include <QBrush>
#include <QMimeData>
#include <QRandomGenerator>

#include "CategoryBroadcaster.h"
#include "Environment.h"
#include "NameCollisionDialogs.h"
#include "Preset.h"
#include "PresetCatalogItems.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "QLMVParams.h"

namespace {

// Built once on first use, so data() doesn't parse the colour name each time a row is painted.
const QBrush& groupMarkBrush() {
    static const QBrush brush{QColor(QStringLiteral("#03C7A7"))};
    return brush;
}

const QBrush& baseMarkBrush() {
    static const QBrush brush{QColor(QStringLiteral("#ffffff"))};
    return brush;
}

// The one test for whether a preset gets a row. fillGroupItem and visibleRow must both use it, or
// row numbers and tree items would drift apart.
bool isVisibleIn(PresetGroup* group, const SharedPreset& preset) {
    return group->isRootCategoryPreset(preset);
}

// The position of this very preset among the group's shown presets; -1 when it is not shown.
int visibleRow(PresetGroup* group, const SharedPreset& preset) {
    int row = 0;
    for (const SharedPreset& candidate : group->presets()) {
        // A preset that isn't shown takes no row number: for A, a hidden preset and B, the result
        // for B is 1, although it is third in the list.
        if (!isVisibleIn(group, candidate)) continue;
        if (candidate == preset) return row;
        ++row;
    }
    return -1;
}

}  // namespace

// The root exists from the start and is replaced but never null, because itemFor returns it for an
// invalid index and so even an empty model needs it.
PresetModel::PresetModel(QObject* parent)
    : QAbstractItemModel(parent),
      m_root(new PresetRootItem),
      m_processor(createSharedThumbnailProcessor(nullptr)) {
    connect(m_processor.data(), &ThumbnailProcessor::setThumbnailAsync, this,
            &PresetModel::setThumbnailAsync);
    connect(m_processor.data(), &ThumbnailProcessor::imageLoaded, this, &PresetModel::imageLoaded);
    connect(CategoryBroadcaster::instance(), &CategoryBroadcaster::currentPresetsChanged, this,
            &PresetModel::onCurrentPresetsChanged);
}

PresetModel::~PresetModel() {
    // The processor is stopped before the tree goes, since its results are looked up in the items
    // below m_root.
    m_processor->stop(true);
    delete m_root;
}

void PresetModel::connectGroup(PresetGroup* group) {
    // A second set of connections would run presetAdded twice for one signal and insert the row
    // twice, so a group already known is left as it is.
    if (m_connections.contains(group)) return;
    QList<QMetaObject::Connection> connections;
    connections << connect(group, &PresetGroup::presetAdded, this, &PresetModel::presetAdded);
    connections << connect(group, &PresetGroup::presetsAdded, this, &PresetModel::presetsAdded);
    connections << connect(group, &ExpandableGroup::statusChanged, this,
                           [this, group](bool expanded) { groupStatusChanged(group, expanded); });
    // By the time destroyed is emitted only the QObject part of the group is left, so the pointer
    // serves purely as a key here and must not be dereferenced.
    connections << connect(group, &QObject::destroyed, this, [this, group] {
        m_connections.remove(group);
        m_queuedGroups.remove(group);
    });
    m_connections.insert(group, connections);
}

void PresetModel::disconnectGroup(PresetGroup* group) {
    // take() also removes the entry, so a later connectGroup connects afresh. An unknown group
    // yields an empty list and nothing happens. The stored handles are what allows the lambda
    // connections to be cut.
    for (const QMetaObject::Connection& connection : m_connections.take(group))
        disconnect(connection);
}

// Sends no row signals itself, so callers run it inside a model reset or a row insertion.
void PresetModel::fillGroupItem(PresetGroupItem* item, PresetGroup* group) {
    for (const SharedPreset& preset : group->presets())
        if (isVisibleIn(group, preset)) item->appendChild(new PresetItem(preset));
}

void PresetModel::setPresetGroups(QList<PresetGroup*> groups) {
    beginResetModel();
    // keys() returns a copy, which lets disconnectGroup remove entries during the loop. Groups
    // that stay in the new list keep their connections, and connectGroup skips them below.
    for (PresetGroup* old : m_connections.keys())
        if (!groups.contains(old)) disconnectGroup(old);
    // Forgetting the queued groups lets each one queue thumbnails again when it next opens, as its
    // items are new. The drag tokens go too, because they point to items about to be deleted.
    m_queuedGroups.clear();
    m_dragTokens.clear();
    m_groups = groups;
    delete m_root;
    m_root = new PresetRootItem;
    for (PresetGroup* group : qAsConst(m_groups)) {
        connectGroup(group);
        auto* item = new PresetGroupItem(group);
        m_root->appendChild(item);
        fillGroupItem(item, group);
    }
    // A reset invalidates persistent indexes, so m_baseIndex and m_defaultIndex are invalid from
    // here until the presets are set again.
    endResetModel();
}

// Puts the group at the same position in m_groups and under m_root, which keeps the two in step.
// The caller must already have called beginInsertRows.
void PresetModel::insertGroup(PresetGroup* group, int position) {
    position = qBound(0, position, int(m_groups.size()));
    m_groups.insert(position, group);
    auto* item = new PresetGroupItem(group);
    m_root->insertChild(position, item);
    connectGroup(group);
    fillGroupItem(item, group);
}

void PresetModel::appendPresetGroup(PresetGroup* group) {
    insertPresetGroup(group, m_root->childCount());
}

void PresetModel::insertPresetGroup(PresetGroup* group, int position) {
    insertPresetGroups({group}, position);
}

void PresetModel::insertPresetGroups(const QList<PresetGroup*>& groups, int position) {
    if (groups.isEmpty()) return;
    // Clamped before the rows are announced, so that views hear the real place: two groups at
    // position 10 in a list of three become rows 3 and 4.
    position = qBound(0, position, int(m_groups.size()));
    beginInsertRows(QModelIndex(), position, position + groups.size() - 1);
    for (int i = 0; i < groups.size(); ++i) insertGroup(groups[i], position + i);
    endInsertRows();
}

void PresetModel::removeGroup(PresetGroup* group) {
    const int row = m_groups.indexOf(group);
    if (row >= 0) removeGroups(row, 1);
}

void PresetModel::removeGroups(int position, int count) {
    // A range that doesn't fit entirely is refused as a whole, not cut down to the part that
    // exists.
    if (count <= 0 || position < 0 || position + count > m_groups.size()) return;
    beginRemoveRows(QModelIndex(), position, position + count - 1);
    QList<PresetCatalogItem*> detached;
    for (int i = 0; i < count; ++i) {
        // Always taken at the same position, as later entries move up: removing two from position
        // 1 of A, B, C, D takes B, then C.
        PresetGroup* group = m_groups.takeAt(position);
        // The list may hold a group more than once. Its connections are cut only when the last
        // entry goes, since the remaining row still needs its signals.
        if (!m_groups.contains(group)) disconnectGroup(group);
        m_queuedGroups.remove(group);
        PresetCatalogItem* item = m_root->child(position);
        // deleteChild only unlinks the item; the memory is still owned here and is freed by
        // qDeleteAll.
        m_root->deleteChild(item);
        detached.append(item);
    }
    endRemoveRows();
    // Freed only after endRemoveRows, because indexes held by views carry these pointers until the
    // removal is complete.
    qDeleteAll(detached);
}

void PresetModel::removePreset(QSharedPointer<Preset> preset) {
    // The row is found through preset->group, so a preset whose group is already cleared changes
    // nothing.
    if (!preset || !preset->group) return;
    const int groupRow = m_groups.indexOf(preset->group.data());
    if (groupRow < 0) return;
    PresetCatalogItem* groupItem = m_root->child(groupRow);
    PresetCatalogItem* item = groupItem ? groupItem->findChild(preset.data(), false) : nullptr;
    // A preset without an item of its own, such as one that isn't shown, has no row to remove.
    if (!item) return;
    const int row = item->row();
    beginRemoveRows(index(groupRow, 0), row, row);
    groupItem->deleteChild(item);
    endRemoveRows();
    // The item was unlinked by deleteChild and is freed once views have finished with the row.
    delete item;
}

int PresetModel::getGroupRow(PresetGroup* group) const {
    // The cast needs no check because only PresetGroupItem objects are ever put directly under
    // m_root.
    for (int row = 0; row < m_root->childCount(); ++row)
        if (static_cast<PresetGroupItem*>(m_root->child(row))->group() == group) return row;
    return -1;
}

PresetGroupItem* PresetModel::groupItemOf(PresetGroup* group) const {
    const int row = getGroupRow(group);
    return row >= 0 ? static_cast<PresetGroupItem*>(m_root->child(row)) : nullptr;
}

QModelIndex PresetModel::indexFor(QSharedPointer<Preset> preset) const {
    if (!preset || !preset->group) return QModelIndex();
    PresetGroup* group = preset->group;
    if (!m_groups.contains(group) || !group->presets().contains(preset)) return QModelIndex();
    const SharedPreset root = group->rootCategoryPreset(preset);
    // The row is counted in the group's list while the item is searched in the tree, so both must
    // keep the same order. If either lookup fails, the result is an invalid index.
    const int row = visibleRow(group, root);
    PresetCatalogItem* item = m_root->findChild(root.data(), true);
    if (row < 0 || !item) return QModelIndex();
    return createIndex(row, 0, item);
}

void PresetModel::setMark(QSharedPointer<Preset>& mark, QPersistentModelIndex& markIndex,
                          QSharedPointer<Preset> preset) {
    // The old index is copied before markIndex is overwritten, so that both the row losing the
    // mark and the row gaining it are repainted. A null or unshown preset gives an invalid fresh
    // index, which simply clears the mark's place.
    const QModelIndex old = markIndex;
    const QModelIndex fresh = indexFor(preset);
    mark = preset;
    markIndex = fresh;
    const QVector<int> roles{Qt::ForegroundRole};
    if (old.isValid()) emit dataChanged(old, old, roles);
    if (fresh.isValid()) emit dataChanged(fresh, fresh, roles);
}

void PresetModel::setBasePreset(QSharedPointer<Preset> preset) {
    setMark(m_basePreset, m_baseIndex, preset);
}

void PresetModel::setDefaultPreset(QSharedPointer<Preset> preset) {
    setMark(m_defaultPreset, m_defaultIndex, preset);
}

void PresetModel::clearCurrentPresets() {
    if (!m_currentPreset && !m_aiPickedPreset) return;
    m_currentPreset.reset();
    m_aiPickedPreset.reset();
    // Only the top-level rows are announced, since it is the group rows whose colour depends on
    // the current preset.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::ForegroundRole});
}

void PresetModel::onCurrentPresetsChanged(QSharedPointer<Preset> current,
                                          QSharedPointer<Preset> aiPicked) {
    // Two null presets leave the earlier marks in place; clearCurrentPresets is the way to drop
    // them.
    if (!current && !aiPicked) return;
    m_currentPreset = current;
    m_aiPickedPreset = aiPicked;
    if (!aiPicked || !aiPicked->group) return;
    if (m_root->findChild(aiPicked->group.data(), true)) {
        const QModelIndex row = index(m_groups.indexOf(aiPicked->group.data()), 0);
        if (row.isValid()) emit dataChanged(row, row, {Qt::ForegroundRole});
    }
}

QList<ThumbnailInfo> PresetModel::computePresetsToApply(const QList<PresetGroup*>& groups) const {
    QList<ThumbnailInfo> jobs;
    for (PresetGroup* group : groups)
        for (const SharedPreset& preset : group->presets())
            if (preset->subCategory() == 0)
                jobs.append({QVariant::fromValue(preset),
                             QSharedPointer<QLMVParams>(new QLMVParams(preset->paramsStack()))});
    return jobs;
}

void PresetModel::enqueuePresetForProcessing(QSharedPointer<Preset> preset) {
    // The unprocessed picture with a loading indicator stands in until the processor delivers the
    // result.
    setThumbnailForPreset(preset, m_processor->originalThumbnail(), true);
    m_processor->enqueue({{QVariant::fromValue(preset),
                           QSharedPointer<QLMVParams>(new QLMVParams(preset->params(0)))}});
}

void PresetModel::setThumbnailForPreset(QSharedPointer<Preset> preset, const QImage& image,
                                        bool loading) {
    const QModelIndex at = indexFor(preset);
    auto* item = at.isValid() ? dynamic_cast<PresetItem*>(itemFor(at)) : nullptr;
    // A preset without a row is skipped silently, so callers may pass presets that aren't shown.
    if (!item) return;
    item->setThumbnail(image);
    item->setLoadingIndicator(loading);
    emit dataChanged(at, at);
}

void PresetModel::setThumbnailAsync(QVariant uid, QImage thumbnail, QString filePath,
                                    bool loadingIndicator) {
    // Drops a late result that was computed for a file other than the one the processor now holds;
    // otherwise the rows would show the wrong picture.
    if (filePath != m_processor->thumbnailFilePath()) return;
    setThumbnailForPreset(uid.value<SharedPreset>(), thumbnail, loadingIndicator);
}

void PresetModel::groupStatusChanged(PresetGroup* group, bool open) {
    // Closing needs no work, and returning here also ends the matter for groups that report a
    // close because of the collapse below.
    if (!open) return;
    for (PresetGroup* other : qAsConst(m_groups))
        if (other != group && other->isExpanded() && !other->isCategoryGroup()) other->collapse();
    // Checked after the collapse, so reopening a group still closes the others but doesn't queue
    // its thumbnails again. The entry lasts until the group is removed or the model is reset.
    if (m_queuedGroups.contains(group)) return;
    // Must precede computePresetsToApply, which copies the presets' parameters into the jobs.
    group->ensureParamsAreInitialized();
    const QImage original = m_processor->originalThumbnail();
    for (const SharedPreset& preset : group->presets())
        setThumbnailForPreset(preset, original, true);
    m_processor->enqueue(computePresetsToApply({group}));
    m_queuedGroups.insert(group);
}

// Puts placeholders in the expanded groups and returns their jobs instead of enqueuing them;
// closed groups add none.
QList<ThumbnailInfo> PresetModel::imageLoaded() {
    QList<PresetGroup*> open;
    const QImage original = m_processor->originalThumbnail();
    for (PresetGroup* group : qAsConst(m_groups)) {
        if (!group->isExpanded()) continue;
        group->ensureParamsAreInitialized();
        for (const SharedPreset& preset : group->presets())
            setThumbnailForPreset(preset, original, true);
        open.append(group);
    }
    return computePresetsToApply(open);
}

void PresetModel::presetAdded(QSharedPointer<Preset> preset) {
    // sender() is set only while a signal of the group is being delivered. Called directly, this
    // slot adds no row and just queues the thumbnail.
    if (auto* group = qobject_cast<PresetGroup*>(sender())) {
        for (int groupRow = 0; groupRow < m_root->childCount(); ++groupRow) {
            auto* groupItem = static_cast<PresetGroupItem*>(m_root->child(groupRow));
            if (groupItem->group() != group) continue;
            // The group already lists the preset while the tree doesn't, so its place among the
            // shown presets is exactly the row to insert at.
            const int row = visibleRow(group, preset);
            if (row < 0) continue;
            beginInsertRows(index(groupRow, 0), row, row);
            groupItem->insertChild(row, new PresetItem(preset));
            endInsertRows();
        }
    }
    // Queued even without a row; placing the placeholder then does nothing.
    enqueuePresetForProcessing(preset);
}

void PresetModel::presetsAdded(QList<QSharedPointer<Preset>> presets) {
    auto* group = qobject_cast<PresetGroup*>(sender());
    if (!group || presets.isEmpty()) return;
    const int groupRow = getGroupRow(group);
    if (groupRow >= 0) {
        QList<SharedPreset> shown;
        for (const SharedPreset& preset : presets)
            if (visibleRow(group, preset) >= 0) shown.append(preset);
        if (!shown.isEmpty()) {
            const int first = visibleRow(group, shown.first());
            PresetCatalogItem* groupItem = m_root->child(groupRow);
            // One insertion covers all shown presets, so they must lie next to each other in the
            // group and in list order: three starting at row 2 are announced as rows 2 to 4.
            beginInsertRows(index(groupRow, 0), first, first + shown.size() - 1);
            for (int i = 0; i < shown.size(); ++i)
                groupItem->insertChild(first + i, new PresetItem(shown[i]));
            endInsertRows();
        }
    }
    for (const SharedPreset& preset : presets) enqueuePresetForProcessing(preset);
}

PresetCatalogItem* PresetModel::itemFor(const QModelIndex& index) const {
    return index.isValid() ? static_cast<PresetCatalogItem*>(index.internalPointer()) : m_root;
}

QModelIndex PresetModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent)) return QModelIndex();
    PresetCatalogItem* child = itemFor(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex PresetModel::parent(const QModelIndex& index) const {
    if (!index.isValid()) return QModelIndex();
    PresetCatalogItem* parentItem = itemFor(index)->parentItem();
    // Group rows report an invalid parent, as Qt expects for the top level; the root never gets an
    // index of its own.
    if (!parentItem || parentItem == m_root) return QModelIndex();
    return createIndex(parentItem->row(), 0, parentItem);
}

int PresetModel::rowCount(const QModelIndex& parent) const {
    // By Qt convention only column 0 has children.
    if (parent.column() > 0) return 0;
    return itemFor(parent)->childCount();
}

int PresetModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant PresetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    PresetCatalogItem* item = itemFor(index);
    switch (role) {
        case Qt::DisplayRole:
            return item->displayData();
        case Qt::DecorationRole:
            return item->icon();
        case Qt::ToolTipRole:
            return item->toolTipData();
        case Qt::ForegroundRole: {
            if (!Environment::aiEngine()) return QVariant();
            // A group row is coloured when it holds the current or the base preset, so the mark
            // can be seen while the group is closed. The null checks keep an unset mark from
            // matching.
            if (auto* groupItem = dynamic_cast<PresetGroupItem*>(item)) {
                for (const SharedPreset& preset : groupItem->group()->presets())
                    if ((m_currentPreset && preset == m_currentPreset) ||
                        (m_basePreset && preset == m_basePreset))
                        return groupMarkBrush();
                return QVariant();
            }
            if (auto* presetItem = dynamic_cast<PresetItem*>(item))
                if (m_basePreset && presetItem->preset() == m_basePreset) return baseMarkBrush();
            return QVariant();
        }
        // Hands out raw pointers: the item itself here, and its group or preset under the next
        // role. They are valid only as long as the row exists.
        case Qt::UserRole:
            return QVariant::fromValue(static_cast<void*>(item));
        case Qt::UserRole + 1:
            if (auto* groupItem = dynamic_cast<PresetGroupItem*>(item))
                return QVariant::fromValue(groupItem->group());
            if (auto* presetItem = dynamic_cast<PresetItem*>(item))
                return QVariant::fromValue(presetItem->preset().data());
            return QVariant();
        case Qt::UserRole + 2:
            if (Environment::aiEngine() && m_defaultIndex.isValid() && m_defaultIndex == index)
                return true;
            return QVariant();
        default:
            return QVariant();
    }
}

bool PresetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Group rows are renamed through the registry, never in place.
    if (role != Qt::EditRole || !index.isValid() || !dynamic_cast<PresetItem*>(itemFor(index)))
        return false;
    // The item may refuse the new value; views are then told of no change.
    if (!itemFor(index)->setDisplayData(value)) return false;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags PresetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return itemFor(index)->flags();
}

QStringList PresetModel::mimeTypes() const {
    return {QString::fromLatin1(mimeType())};
}

QMimeData* PresetModel::mimeData(const QModelIndexList& indexes) const {
    auto* data = new QMimeData;
    if (indexes.isEmpty()) return data;
    // A random token of this process names the item; the payload means nothing elsewhere.
    const QString token = QString::number(QRandomGenerator::system()->generate64());
    // Only the first index is registered, so a drag carries one row. It may be a group row, which
    // draggedItem later turns down. The map is mutable because Qt declares mimeData const.
    m_dragTokens.insert(token, itemFor(indexes.first()));
    data->setData(QString::fromLatin1(mimeType()), token.toLatin1());
    return data;
}

// Compares addresses and never dereferences the item, so it can be asked about a pointer whose
// item has been deleted. Groups and their presets are the tree's only two levels.
bool PresetModel::inTree(const PresetCatalogItem* item) const {
    for (int g = 0; g < m_root->childCount(); ++g) {
        PresetCatalogItem* groupItem = m_root->child(g);
        if (groupItem == item) return true;
        for (int p = 0; p < groupItem->childCount(); ++p)
            if (groupItem->child(p) == item) return true;
    }
    return false;
}

PresetItem* PresetModel::draggedItem(const QMimeData* data) const {
    if (!data || !data->hasFormat(QString::fromLatin1(mimeType()))) return nullptr;
    const QString token = QString::fromLatin1(data->data(QString::fromLatin1(mimeType())));
    PresetCatalogItem* item = m_dragTokens.value(token);
    // The item may have been removed since the drag began, so membership is tested before
    // dynamic_cast reads the object. An unknown token gives null from value().
    if (!item || !inTree(item)) return nullptr;
    return dynamic_cast<PresetItem*>(item);
}

// Checks just the format and the action, whatever the position; dropMimeData decides whether the
// target suits.
bool PresetModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                  const QModelIndex&) const {
    return data && data->hasFormat(QString::fromLatin1(mimeType())) && action == Qt::MoveAction;
}

bool PresetModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                               const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent) || !parent.isValid()) return false;
    PresetItem* dragged = draggedItem(data);
    // The parent must be a group row. A drop on a preset row or in empty space fails, and so does
    // one within the same group, so drops never reorder.
    auto* target = dynamic_cast<PresetGroupItem*>(itemFor(parent));
    auto* sourceItem = dragged ? dynamic_cast<PresetGroupItem*>(dragged->parentItem()) : nullptr;
    if (!dragged || !target || !sourceItem) return false;
    // This shared pointer keeps the preset alive while it belongs to no group. Use it, not
    // dragged, after the removal below, as the item may be gone by then.
    const SharedPreset moved = dragged->preset();
    PresetGroup* source = sourceItem->group();
    PresetGroup* destination = target->group();
    if (source == destination) return false;

    // Collected before anything changes, so that those presets can be pointed to the surviving
    // preset at the end.
    const QList<SharedPreset> scenes =
        m_manager ? m_manager->categoryPresetsForDefaultPreset(moved) : QList<SharedPreset>();
    SharedPreset replacement;
    if (const SharedPreset existing = destination->preset(moved->name(QString()), QString())) {
        PresetNameCollisionDialog dialog(moved, destination);
        const int answer = dialog.exec();
        // Answer 1 overwrites the existing preset and drops the moved one, 2 moves it under a new
        // name, and any other answer leaves before either group is touched.
        if (answer == 1) {
            PresetGroup* owner = existing->group;
            existing->copyValues(moved);
            // Puts the owner back, so the existing preset stays in its group whatever copyValues
            // wrote there.
            existing->group = owner;
            emit existing->changed();
            if (m_manager)
                for (const SharedPreset& scene :
                     m_manager->categoryPresetsForDefaultPreset(existing))
                    m_manager->setDefaultPresetForCategoryPreset(scene, existing);
            replacement = existing;
        } else if (answer == 2) {
            moved->setName(dialog.newName(), QStringLiteral("user"));
        } else {
            return false;
        }
    }
    // Runs after the dialog, so a cancelled drop loses nothing. With a replacement the moved
    // preset isn't inserted anywhere again.
    source->removePreset(moved);
    if (!replacement) {
        // Set before the insertion, because indexFor finds a preset's row through its group
        // pointer.
        moved->group = destination;
        // Qt passes -1 for a drop directly on the group, and that goes through unchanged; a lower
        // value such as -2 becomes 0, and 3 stays 3.
        destination->insertPreset(moved, row < -1 ? 0 : row);
    }
    if (m_manager)
        for (const SharedPreset& scene : scenes)
            m_manager->setDefaultPresetForCategoryPreset(scene, replacement ? replacement : moved);
    // The move is complete at this point. removeRows isn't overridden, so the view's own attempt
    // to remove the source row after a move has no effect.
    return true;
}
