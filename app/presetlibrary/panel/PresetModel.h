// PresetModel: the two-level tree of the registry's preset groups and their shown presets
// behind the presets panel. It keeps the base, default, current and AI-picked marks, moves
// presets between groups by drag and drop, closes the other groups when one opens and queues
// thumbnail jobs.
#ifndef KESTRUM_PRESETMODEL_H
#define KESTRUM_PRESETMODEL_H

#include <QAbstractItemModel>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPersistentModelIndex>
#include <QSet>
#include <QSharedPointer>

#include "ThumbnailProcessor.h"

class Preset;
class PresetCatalogItem;
class PresetGroup;
class PresetGroupItem;
class PresetItem;
class PresetManager;
class PresetRootItem;

class PresetModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static const char* mimeType() { return "LMVPresetModel"; }

    explicit PresetModel(QObject* parent = nullptr);
    ~PresetModel() override;

    void setPresetManager(PresetManager* manager) { m_manager = manager; }
    void setPresetGroups(QList<PresetGroup*> groups);
    void appendPresetGroup(PresetGroup* group);
    void insertPresetGroup(PresetGroup* group, int position);
    void insertPresetGroups(const QList<PresetGroup*>& groups, int position);
    void removeGroup(PresetGroup* group);
    void removeGroups(int position, int count);
    // Called while the preset is still in its group.
    void removePreset(QSharedPointer<Preset> preset);

    QList<PresetGroup*> presetGroups() const { return m_groups; }
    int getGroupRow(PresetGroup* group) const;
    // A sub-category preset maps to the row of its root preset.
    QModelIndex indexFor(QSharedPointer<Preset> preset) const;
    QModelIndex getBasePresetIndex() const { return m_baseIndex; }

    void setBasePreset(QSharedPointer<Preset> preset);
    void setDefaultPreset(QSharedPointer<Preset> preset);
    // Nothing open: no group keeps the marks of the last photograph's presets.
    void clearCurrentPresets();
    QSharedPointer<Preset> basePreset() const { return m_basePreset; }
    QSharedPointer<Preset> defaultPreset() const { return m_defaultPreset; }
    QSharedPointer<Preset> currentPreset() const { return m_currentPreset; }
    QSharedPointer<Preset> aiPickedPreset() const { return m_aiPickedPreset; }

    SharedThumbnailProcessor thumbnailProcessor() const { return m_processor; }
    QList<ThumbnailInfo> computePresetsToApply(const QList<PresetGroup*>& groups) const;
    void enqueuePresetForProcessing(QSharedPointer<Preset> preset);
    void setThumbnailForPreset(QSharedPointer<Preset> preset, const QImage& image, bool loading);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    QStringList mimeTypes() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The item of an index; the root for an invalid one.
    PresetCatalogItem* itemFor(const QModelIndex& index) const;
    // The preset item that a drag payload names, or null.
    PresetItem* draggedItem(const QMimeData* data) const;

public slots:
    void setThumbnailAsync(QVariant uid, QImage thumbnail, QString filePath, bool loadingIndicator);
    void groupStatusChanged(PresetGroup* group, bool open);
    QList<ThumbnailInfo> imageLoaded();
    void presetAdded(QSharedPointer<Preset> preset);
    void presetsAdded(QList<QSharedPointer<Preset>> presets);

private:
    void insertGroup(PresetGroup* group, int position);
    void connectGroup(PresetGroup* group);
    void disconnectGroup(PresetGroup* group);
    void fillGroupItem(PresetGroupItem* item, PresetGroup* group);
    PresetGroupItem* groupItemOf(PresetGroup* group) const;
    void onCurrentPresetsChanged(QSharedPointer<Preset> current, QSharedPointer<Preset> aiPicked);
    void setMark(QSharedPointer<Preset>& mark, QPersistentModelIndex& markIndex,
                 QSharedPointer<Preset> preset);
    bool inTree(const PresetCatalogItem* item) const;

    PresetManager* m_manager = nullptr;
    PresetRootItem* m_root;
    QList<PresetGroup*> m_groups;
    SharedThumbnailProcessor m_processor;
    QSet<PresetGroup*> m_queuedGroups;
    QSharedPointer<Preset> m_currentPreset;
    QSharedPointer<Preset> m_aiPickedPreset;
    QSharedPointer<Preset> m_basePreset;
    QPersistentModelIndex m_baseIndex;
    QSharedPointer<Preset> m_defaultPreset;
    QPersistentModelIndex m_defaultIndex;
    // One set of connections per group, whatever the resets.
    QHash<PresetGroup*, QList<QMetaObject::Connection>> m_connections;
    // Drag payloads: random tokens of this process for the items dragged.
    mutable QHash<QString, PresetCatalogItem*> m_dragTokens;
};

#endif
