// The items of the preset catalogue tree: an invisible root, one item per preset group and one
// per shown preset. Each item owns its children and answers the model's questions about text,
// icon, tooltip and flags.
#ifndef KESTRUM_PRESETCATALOGITEMS_H
#define KESTRUM_PRESETCATALOGITEMS_H

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QSharedPointer>
#include <QVariant>

class Preset;
class PresetGroup;

class PresetCatalogItem {
public:
    PresetCatalogItem() = default;
    PresetCatalogItem(const PresetCatalogItem&) = delete;
    PresetCatalogItem& operator=(const PresetCatalogItem&) = delete;
    virtual ~PresetCatalogItem();

    virtual void* userData() const = 0;
    virtual QVariant displayData() const = 0;
    virtual QVariant toolTipData() const = 0;
    virtual bool setDisplayData(const QVariant& value) = 0;
    virtual QVariant icon() const = 0;
    virtual Qt::ItemFlags flags() const = 0;

    PresetCatalogItem* child(int row);
    void appendChild(PresetCatalogItem* item);
    void insertChild(int row, PresetCatalogItem* item);
    // Takes the child out of the tree without destroying it.
    void deleteChild(PresetCatalogItem* item);
    int childCount() const { return m_children.size(); }
    int columnCount() const { return 1; }
    int row() const;
    PresetCatalogItem* parentItem() { return m_parent; }
    // A child whose object is `key`; with `recursive` also a grandchild.
    PresetCatalogItem* findChild(void* key, bool recursive);

protected:
    // For the copyable preset item: a copy has no tree links.
    PresetCatalogItem(bool) {}

private:
    QList<PresetCatalogItem*> m_children;
    PresetCatalogItem* m_parent = nullptr;
};

class PresetRootItem : public PresetCatalogItem {
public:
    void* userData() const override { return nullptr; }
    QVariant displayData() const override { return QVariant(); }
    QVariant toolTipData() const override { return QVariant(); }
    bool setDisplayData(const QVariant&) override { return false; }
    QVariant icon() const override { return QVariant(); }
    Qt::ItemFlags flags() const override { return Qt::NoItemFlags; }
};

class PresetGroupItem : public PresetCatalogItem {
public:
    explicit PresetGroupItem(PresetGroup* group) : m_group(group) {}
    PresetGroup* group() const { return m_group; }

    void* userData() const override;
    QVariant displayData() const override;
    QVariant toolTipData() const override { return QVariant(); }
    // Only a group that has a "user" name takes a new one.
    bool setDisplayData(const QVariant& value) override;
    QVariant icon() const override { return QVariant(); }
    // Group rows are never edited in place; a writable group takes drops.
    Qt::ItemFlags flags() const override;

private:
    PresetGroup* m_group;
};

class PresetItem : public PresetCatalogItem {
public:
    PresetItem() : PresetCatalogItem(true) {}
    explicit PresetItem(QSharedPointer<Preset> preset)
        : PresetCatalogItem(true), m_preset(std::move(preset)) {}
    PresetItem(const PresetItem& other)
        : PresetCatalogItem(true),
          m_preset(other.m_preset),
          m_thumbnail(other.m_thumbnail),
          m_loading(other.m_loading) {}
    PresetItem& operator=(const PresetItem& other) {
        m_preset = other.m_preset;
        m_thumbnail = other.m_thumbnail;
        m_loading = other.m_loading;
        return *this;
    }

    QSharedPointer<Preset> preset() const { return m_preset; }
    QImage thumbnail() const { return m_thumbnail; }
    bool loadingIndicator() const { return m_loading; }
    void setThumbnail(const QImage& thumbnail) { m_thumbnail = thumbnail; }
    void setLoadingIndicator(bool on) { m_loading = on; }

    void* userData() const override;
    QVariant displayData() const override;
    QVariant toolTipData() const override;
    // Takes the thumbnail and loading mark of the PresetItem carried by `value`.
    bool setDisplayData(const QVariant& value) override;
    QVariant icon() const override;
    Qt::ItemFlags flags() const override;

private:
    QSharedPointer<Preset> m_preset;
    QImage m_thumbnail;
    bool m_loading = false;
};

Q_DECLARE_METATYPE(PresetItem)

#endif
