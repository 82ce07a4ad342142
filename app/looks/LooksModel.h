// LooksModel: the item model of the output looks, one top row per look group and one child row
// per look, shared by the looks panel's views. It keeps the current look, lets one group be
// open at a time (remembering the last one opened) and has a thumbnail processor render every
// look of an open group on the current photograph, storing each picture on its look.
#ifndef KESTRUM_LOOKSMODEL_H
#define KESTRUM_LOOKSMODEL_H

#include <QList>
#include <QMetaObject>
#include <QPersistentModelIndex>
#include <QSet>
#include <QStandardItemModel>

#include "ThumbnailProcessor.h"

class Look;
class LookGroup;
class QLMVPlatform;

class LooksModel : public QStandardItemModel {
    Q_OBJECT
public:
    explicit LooksModel(QObject* parent = nullptr);
    ~LooksModel() override;

    void setupThumbnailProcessor(QLMVPlatform* platform);
    // Renders the looks of open groups for the photograph at `path` (or, with an empty path,
    // the one `platform` holds); results of an earlier photograph are dropped.
    void startThumbnailsProcessing(const QString& path, QLMVPlatform* platform);
    // Replaces every group (sorted by name, "My Looks" last) and its rows.
    void setGroups(QList<LookGroup*> groups);
    void insertGroup(LookGroup* group, int row);
    void appendGroup(LookGroup* group);
    void removeGroup(LookGroup* group);
    void addLookItem(Look* look, QStandardItem* groupItem);
    // Every look shows an empty thumbnail with the loading indicator.
    void clearThumbnails();
    void setThumbnail(QModelIndex index, const QImage& image, bool loadingIndicator);
    void setFavorite(QModelIndex index, bool favorite);
    // One job per look of each group row, rendering the look alone at full strength.
    QList<ThumbnailInfo> computeParamsToApply(const QList<QModelIndex>& groupIndexes) const;

    QList<LookGroup*> groups() const { return m_groups; }
    QList<QModelIndex> openGroups() const;
    QList<QModelIndex> indexForGuid(const QString& guid) const;
    QModelIndex indexForLook(Look* look) const;
    QModelIndex indexFor(Look* look, QModelIndex groupIndex) const;
    QModelIndex findGroup(QString name) const;
    QModelIndex currentLook() const { return QModelIndex(m_currentLook); }
    void setCurrentLook(const QModelIndex& index);
    SharedThumbnailProcessor thumbnailProcessor() const { return m_processor; }

    // The job that renders one look alone.
    static ThumbnailInfo jobFor(const Look* look);

signals:
    void currentLookChanged();

public slots:
    void groupStatusChanged(QModelIndex groupIndex, bool open);
    void setThumbnailAsync(QVariant uid, QImage thumbnail, QString filePath, bool loadingIndicator);
    QList<ThumbnailInfo> imageLoaded();
    void removeLook(QModelIndex index);
    QModelIndex addLook(Look* look);

private:
    void showOriginalOn(const QModelIndex& groupIndex);

    QList<LookGroup*> m_groups;
    SharedThumbnailProcessor m_processor;
    QSet<QPersistentModelIndex> m_queuedGroups;
    QPersistentModelIndex m_currentLook;
    QList<QMetaObject::Connection> m_groupConnections;
};

#endif
