/*
 * Keeps a two-level item tree in step with the look groups and fills it with rendered pictures.
 * Opening a group collapses the others, puts the processor's original thumbnail on its rows and
 * queues one job per look. Each result carries the look's guid, which finds the rows to update.
 * m_groups runs parallel to the top rows, so a group's place in the list is also its row. For a
 * new photograph, startThumbnailsProcessing() replaces the processor and forgets which groups were
 * queued.
 */
#include "LooksModel.h"

#include <QSettings>
#include <algorithm>

#include "Look.h"
#include "LookGroup.h"
#include "LookRoles.h"
#include "ParamFunctions.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "StoredSetting.h"

using lookroles::groupAt;
using lookroles::kObjectRole;
using lookroles::lookAt;

namespace {

// Items are editable and draggable by default; these flags leave out both.
const Qt::ItemFlags kFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

}  // namespace

LooksModel::LooksModel(QObject* parent) : QStandardItemModel(parent) {
    // Creates a processor without a platform, so the other methods can use m_processor without a
    // null check.
    setupThumbnailProcessor(nullptr);
}

LooksModel::~LooksModel() {
    // Others may still hold the processor through thumbnailProcessor(), so it is stopped here and
    // not left to the release of this reference.
    m_processor->stop(true);
}

void LooksModel::setupThumbnailProcessor(QLMVPlatform* platform) {
    // Signals of the replaced processor must no longer reach this model, even if someone else
    // keeps it alive.
    if (m_processor) m_processor->disconnect(this);
    m_processor = createSharedThumbnailProcessor(platform);
    connect(m_processor.data(), &ThumbnailProcessor::setThumbnailAsync, this,
            &LooksModel::setThumbnailAsync);
    connect(m_processor.data(), &ThumbnailProcessor::imageLoaded, this, &LooksModel::imageLoaded);
}

void LooksModel::startThumbnailsProcessing(const QString& path, QLMVPlatform* platform) {
    clearThumbnails();
    // Pictures queued for the earlier photograph no longer count, so a group opened from now on is
    // queued again.
    m_queuedGroups.clear();
    setupThumbnailProcessor(platform);
    m_processor->start(path);
}

void LooksModel::setGroups(QList<LookGroup*> groups) {
    // Disconnecting first keeps a group that is also in the new list from being connected twice.
    for (const QMetaObject::Connection& connection : m_groupConnections) disconnect(connection);
    m_groupConnections.clear();
    m_groups.clear();
    clear();
    const QString last = QStringLiteral("My Looks");
    std::stable_sort(groups.begin(), groups.end(), [&last](LookGroup* a, LookGroup* b) {
        const QString na = a->name(QString()), nb = b->name(QString());
        // When exactly one of the two is "My Looks", the other comes first: comparing "My Looks"
        // with "Zebra" gives false, and the reverse gives true.
        if ((na == last) != (nb == last)) return nb == last;
        return na < nb;
    });
    for (LookGroup* group : groups) insertGroup(group, m_groups.size());
}

void LooksModel::insertGroup(LookGroup* group, int row) {
    m_groups.insert(row, group);
    const QString name = group->name(QString());
    auto* item = new QStandardItem(name);
    item->setData(QVariant::fromValue(group), kObjectRole);
    item->setFlags(kFlags);
    item->setData(name, Qt::UserRole);
    item->setData(name, Qt::ToolTipRole);
    insertRow(row, item);
    // An item has a valid index only once it is in the model, so this follows insertRow. Being
    // persistent, the index still points at the group after rows above it come or go.
    const QPersistentModelIndex index(item->index());
    m_groupConnections << connect(
        group, &ExpandableGroup::statusChanged, this, [this, group, index](bool open) {
            // Only opening is stored, so the name stays remembered after the group is closed.
            if (open) storeSetting(QStringLiteral("expandedLookGroup"), group->name(QString()));
            groupStatusChanged(index, open);
        });
    m_groupConnections << connect(group, &LookGroup::lookAdded, this, &LooksModel::addLook);
    m_groupConnections << connect(group, &LookGroup::lookRemoved, this, &LooksModel::removeLook);
    for (Look* look : group->looks()) addLookItem(look, item);
}

void LooksModel::appendGroup(LookGroup* group) {
    insertGroup(group, m_groups.size());
}

void LooksModel::removeGroup(LookGroup* group) {
    const int row = m_groups.indexOf(group);
    if (row < 0) return;
    m_groups.removeAt(row);
    removeRow(row);
}

void LooksModel::addLookItem(Look* look, QStandardItem* groupItem) {
    const QString name = look->name(QString());
    auto* item = new QStandardItem(name);
    item->setFlags(kFlags);
    item->setData(name, Qt::UserRole);
    item->setData(name, Qt::ToolTipRole);
    item->setData(QVariant::fromValue(look), kObjectRole);
    groupItem->appendRow(item);
}

void LooksModel::clearThumbnails() {
    for (int g = 0; g < rowCount(); ++g) {
        const QModelIndex group = index(g, 0);
        for (int l = 0; l < rowCount(group); ++l) setThumbnail(index(l, 0, group), QImage(), true);
    }
}

void LooksModel::setThumbnail(QModelIndex index, const QImage& image, bool loadingIndicator) {
    // Group rows and invalid indexes carry no look and are passed over.
    Look* look = index.isValid() ? lookAt(index) : nullptr;
    if (!look) return;
    look->setThumbnail(image);
    look->setLoadingIndicator(loadingIndicator);
    // The picture is kept on the look and not in the item, so the views have to be told by hand;
    // the empty role list means that all roles may have changed.
    emit dataChanged(index, index, {});
}

void LooksModel::setFavorite(QModelIndex index, bool favorite) {
    Look* look = lookAt(index);
    if (!look || look->isFavorite() == favorite) return;
    look->setFavorite(favorite);
    emit dataChanged(index, index, {});
}

// Starts from empty parameters, so only the look's table at strength 100 is applied. The guid
// doubles as the job's uid, by which setThumbnailAsync() finds the rows again.
ThumbnailInfo LooksModel::jobFor(const Look* look) {
    LMVParams layer;
    QLMVPlatform::initializeEmptyParams(&layer);
    layer.bGroupLooks = 1;
    layer.boutLUT = 1;
    layer.iOutLUTstrength = 100;
    layer.outLUT = guidFromString(look->guid().toStdString());
    return {QVariant(look->guid()), QSharedPointer<QLMVParams>::create(&layer)};
}

QList<ThumbnailInfo> LooksModel::computeParamsToApply(
    const QList<QModelIndex>& groupIndexes) const {
    QList<ThumbnailInfo> jobs;
    for (const QModelIndex& groupIndex : groupIndexes) {
        LookGroup* group = groupAt(groupIndex);
        if (!group) continue;
        for (const Look* look : group->looks()) jobs << jobFor(look);
    }
    return jobs;
}

QList<QModelIndex> LooksModel::openGroups() const {
    QList<QModelIndex> open;
    // While a group is being inserted or removed, the list and the rows differ in length for a
    // moment, so both ends are checked.
    for (int row = 0; row < m_groups.size() && row < rowCount(); ++row)
        if (m_groups[row]->isExpanded()) open << index(row, 0);
    return open;
}

QList<QModelIndex> LooksModel::indexForGuid(const QString& guid) const {
    QList<QModelIndex> found;
    for (int g = 0; g < rowCount(); ++g) {
        const QModelIndex group = index(g, 0);
        for (int l = 0; l < rowCount(group); ++l) {
            const QModelIndex child = index(l, 0, group);
            if (Look* look = lookAt(child))
                if (look->guid() == guid) found << child;
        }
    }
    return found;
}

QModelIndex LooksModel::indexForLook(Look* look) const {
    for (int g = 0; g < rowCount(); ++g) {
        const QModelIndex group = index(g, 0);
        for (int l = 0; l < rowCount(group); ++l) {
            const QModelIndex child = index(l, 0, group);
            if (lookAt(child) == look) return child;
        }
    }
    return QModelIndex();
}

QModelIndex LooksModel::indexFor(Look* look, QModelIndex groupIndex) const {
    LookGroup* group = groupAt(groupIndex);
    // The place in looks() is taken as the row, which holds as long as rows and looks keep the
    // same order.
    const int row = group ? group->looks().indexOf(look) : -1;
    return row < 0 ? QModelIndex() : index(row, 0, groupIndex);
}

QModelIndex LooksModel::findGroup(QString name) const {
    for (int row = 0; row < m_groups.size() && row < rowCount(); ++row)
        if (m_groups[row]->name(QString()) == name) return index(row, 0);
    return QModelIndex();
}

void LooksModel::setCurrentLook(const QModelIndex& index) {
    // The persistent index follows its row when others are inserted or removed, and turns invalid
    // when the row itself goes.
    m_currentLook = QPersistentModelIndex(index);
    emit currentLookChanged();
}

void LooksModel::showOriginalOn(const QModelIndex& groupIndex) {
    const QImage original = m_processor->originalThumbnail();
    for (int l = 0; l < rowCount(groupIndex); ++l)
        setThumbnail(index(l, 0, groupIndex), original, true);
}

void LooksModel::groupStatusChanged(QModelIndex groupIndex, bool open) {
    // A closing group needs no work, which also covers a close signal from the collapse() calls
    // below.
    if (!open || !groupIndex.isValid()) return;
    for (int row = 0; row < m_groups.size(); ++row)
        if (row != groupIndex.row() && m_groups[row]->isExpanded()) m_groups[row]->collapse();
    const QPersistentModelIndex key(groupIndex);
    // Reopening a group for the same photograph keeps the pictures it already has or still awaits.
    if (m_queuedGroups.contains(key)) return;
    // Set before the jobs are queued, so that the original cannot overwrite a finished picture.
    showOriginalOn(groupIndex);
    m_processor->enqueue(computeParamsToApply({groupIndex}));
    m_queuedGroups.insert(key);
}

void LooksModel::setThumbnailAsync(QVariant uid, QImage thumbnail, QString filePath,
                                   bool loadingIndicator) {
    // A late result for another photograph is dropped.
    if (filePath != m_processor->thumbnailFilePath()) return;
    for (const QModelIndex& index : indexForGuid(uid.toString()))
        setThumbnail(index, thumbnail, loadingIndicator);
}

// Hands back the jobs of the groups already open, which would otherwise get none until they were
// closed and opened again.
QList<ThumbnailInfo> LooksModel::imageLoaded() {
    const QList<QModelIndex> open = openGroups();
    for (const QModelIndex& group : open) showOriginalOn(group);
    return computeParamsToApply(open);
}

void LooksModel::removeLook(QModelIndex index) {
    removeRow(index.row(), index.parent());
}

// Appends the look under its group's row and returns the new index, or an invalid one when the
// group is not in the model.
QModelIndex LooksModel::addLook(Look* look) {
    for (int row = 0; row < rowCount(); ++row) {
        QStandardItem* groupItem = item(row);
        if (groupAt(groupItem->index()) == look->group()) {
            addLookItem(look, groupItem);
            return index(groupItem->rowCount() - 1, 0, groupItem->index());
        }
    }
    return QModelIndex();
}
