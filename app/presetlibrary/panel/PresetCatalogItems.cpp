/*
 * Implements the catalogue tree's links and the answers its group and preset items give to the
 * model. Parents own their children through raw pointers, and each child keeps a pointer back to
 * its parent, so links are changed through the add and remove methods. The group or preset object
 * behind an item serves as its search key.
 */
#include "PresetCatalogItems.h"

#include <QIcon>

#include "Preset.h"
#include "PresetGroup.h"

// Destroys the whole subtree but does not touch the parent's list, so an item still in a tree must
// be taken out with deleteChild before it is deleted alone.
PresetCatalogItem::~PresetCatalogItem() {
    for (PresetCatalogItem* child : m_children) delete child;
}

PresetCatalogItem* PresetCatalogItem::child(int row) {
    return row >= 0 && row < m_children.size() ? m_children[row] : nullptr;
}

void PresetCatalogItem::appendChild(PresetCatalogItem* item) {
    if (!item) return;
    m_children.append(item);
    item->m_parent = this;
}

void PresetCatalogItem::insertChild(int row, PresetCatalogItem* item) {
    if (!item) return;
    // The row is clamped: with three children, 7 inserts at 3 and -1 at 0.
    m_children.insert(qBound(0, row, int(m_children.size())), item);
    item->m_parent = this;
}

// Ownership passes to the caller, who must delete the item or insert it again.
void PresetCatalogItem::deleteChild(PresetCatalogItem* item) {
    if (m_children.removeOne(item)) item->m_parent = nullptr;
}

int PresetCatalogItem::row() const {
    if (!m_parent) return 0;
    return m_parent->m_children.indexOf(const_cast<PresetCatalogItem*>(this));
}

// Compares object addresses. The inner call passes false, so the search ends at grandchildren,
// which is as deep as the root, group and preset tree goes.
PresetCatalogItem* PresetCatalogItem::findChild(void* key, bool recursive) {
    for (PresetCatalogItem* child : qAsConst(m_children)) {
        if (child->userData() == key) return child;
        if (recursive)
            if (PresetCatalogItem* found = child->findChild(key, false)) return found;
    }
    return nullptr;
}

void* PresetGroupItem::userData() const {
    return m_group;
}

QVariant PresetGroupItem::displayData() const {
    return m_group->name(QString());
}

bool PresetGroupItem::setDisplayData(const QVariant& value) {
    const QString user = QStringLiteral("user");
    if (!m_group->names().contains(user)) return false;
    m_group->setName(value.toString(), user);
    return true;
}

Qt::ItemFlags PresetGroupItem::flags() const {
    if (m_group->isReadOnly()) return Qt::ItemIsSelectable;
    return Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}

void* PresetItem::userData() const {
    return m_preset.data();
}

QVariant PresetItem::displayData() const {
    return m_preset ? m_preset->name(QString()) : QString();
}

QVariant PresetItem::toolTipData() const {
    if (!m_preset || m_preset->description(QString()).isEmpty()) return QVariant();
    // Names and descriptions are text, never markup.
    QString text = m_preset->description(QString()).toHtmlEscaped();
    // Escaping is done before this, or the <br> tags would be escaped too. "\r\n" goes first so
    // that it gives one break and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    text.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<p>%1</p>").arg(text);
}

// The preset itself is not replaced. A value that carries no PresetItem counts as an empty one, so
// it clears the thumbnail and the loading mark. Cache keys spare a pixel comparison, and the
// result is true only if something changed.
bool PresetItem::setDisplayData(const QVariant& value) {
    const PresetItem carried =
        value.canConvert<PresetItem>() ? value.value<PresetItem>() : PresetItem();
    bool changed = false;
    if (m_thumbnail.cacheKey() != carried.m_thumbnail.cacheKey()) {
        m_thumbnail = carried.m_thumbnail;
        changed = true;
    }
    if (m_loading != carried.m_loading) {
        m_loading = carried.m_loading;
        changed = true;
    }
    return changed;
}

QVariant PresetItem::icon() const {
    return m_preset ? QVariant::fromValue(m_preset->icon()) : QVariant();
}

Qt::ItemFlags PresetItem::flags() const {
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Dragging is limited to presets whose group exists and is writable.
    if (m_preset && m_preset->group && !m_preset->group->isReadOnly())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}
