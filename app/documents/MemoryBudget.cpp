/*
 * Keeps a ledger of the bytes each holder has reserved against one limit, with the holders listed
 * from oldest to most recently used. Callers reserve either from free room alone or by displacing
 * older holders, then adjust, touch or release. One mutex guards limit, total, table and order;
 * the Locked helpers expect it held, since it is not recursive.
 */
#include "MemoryBudget.h"

#include <unistd.h>

#include <QSettings>

const char* const MemoryBudget::kSettingsKey = "Memory/PictureBudgetMiB";

qint64 MemoryBudget::physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * qint64(pageSize) : 0;
}

// A missing or non-numeric setting counts as 0, which selects the limit derived from physical
// memory.
qint64 MemoryBudget::defaultLimit() {
    const QSettings settings;
    bool ok = false;
    const qint64 mib = settings.value(QLatin1String(kSettingsKey)).toLongLong(&ok);
    return limitFor(ok ? mib : 0);
}

qint64 MemoryBudget::limitFor(qint64 settingMiB) {
    if (settingMiB > 0) return settingMiB << 20;
    // Three fifths of memory; dividing first keeps the product from overflowing.
    const qint64 physical = physicalMemory();
    // Without a figure, a limit that a machine able to run the program has.
    return physical > 0 ? physical / 5 * 3 : qint64(4) << 30;
}

QString MemoryBudget::sizeText(qint64 bytes) {
    if (bytes >= (qint64(1) << 30))
        return QStringLiteral("%1 GB").arg(double(bytes) / double(qint64(1) << 30), 0, 'f', 1);
    // Rounds up, so a single byte reads as 1 MB.
    return QStringLiteral("%1 MB").arg((bytes + (1 << 20) - 1) >> 20);
}

MemoryBudget& MemoryBudget::shared() {
    static MemoryBudget budget;
    return budget;
}

qint64 MemoryBudget::limit() const {
    QMutexLocker lock(&m_mutex);
    return m_limit;
}

void MemoryBudget::setLimit(qint64 limit) {
    QMutexLocker lock(&m_mutex);
    m_limit = limit;
}

qint64 MemoryBudget::used() const {
    QMutexLocker lock(&m_mutex);
    return m_used;
}

qint64 MemoryBudget::free() const {
    QMutexLocker lock(&m_mutex);
    return m_limit > m_used ? m_limit - m_used : 0;
}

qint64 MemoryBudget::reservedBy(Holder holder) const {
    QMutexLocker lock(&m_mutex);
    return m_reserved.value(holder, 0);
}

bool MemoryBudget::holds(Holder holder) const {
    QMutexLocker lock(&m_mutex);
    return m_reserved.contains(holder);
}

QList<MemoryBudget::Holder> MemoryBudget::holdersByAge() const {
    QMutexLocker lock(&m_mutex);
    return m_order;
}

// A known holder keeps its place in the order; only touch() makes it newer.
void MemoryBudget::setLocked(Holder holder, qint64 bytes) {
    const qint64 before = m_reserved.value(holder, 0);
    if (!m_reserved.contains(holder)) m_order.append(holder);
    m_reserved.insert(holder, bytes);
    m_used += bytes - before;
}

bool MemoryBudget::reserveFree(Holder holder, qint64 bytes) {
    QMutexLocker lock(&m_mutex);
    const qint64 before = m_reserved.value(holder, 0);
    // Shrinking succeeds even when the total is over a lowered limit.
    if (bytes > before && m_used - before + bytes > m_limit) return false;
    setLocked(holder, bytes);
    return true;
}

MemoryBudget::Grant MemoryBudget::reserveShown(Holder holder, qint64 bytes,
                                               const QSet<Holder>& pinned) {
    QMutexLocker lock(&m_mutex);
    Grant grant;
    if (bytes > m_limit) return grant;
    // With limit 100 and A 40, B 30, C 20 reserved, C asking for 50 needs 90 - 20 + 50 - 100 = 20;
    // releasing A, the oldest, covers it and the total becomes 80. If pinned holders block enough
    // releases, the grant still stands and the total exceeds the limit.
    qint64 needed = m_used - m_reserved.value(holder, 0) + bytes - m_limit;
    for (int i = 0; i < m_order.size() && needed > 0; ++i) {
        const Holder other = m_order.at(i);
        if (other == holder || pinned.contains(other)) continue;
        grant.released.append(other);
        needed -= m_reserved.value(other);
    }
    // Released only after the loop, because releaseLocked() removes entries from the list being
    // indexed.
    for (Holder other : grant.released) releaseLocked(other);
    setLocked(holder, bytes);
    grant.granted = true;
    return grant;
}

void MemoryBudget::adjust(Holder holder, qint64 bytes) {
    QMutexLocker lock(&m_mutex);
    // Checks no limit, and a holder already released is not entered again.
    if (m_reserved.contains(holder)) setLocked(holder, bytes);
}

void MemoryBudget::release(Holder holder) {
    QMutexLocker lock(&m_mutex);
    releaseLocked(holder);
}

void MemoryBudget::releaseLocked(Holder holder) {
    auto it = m_reserved.find(holder);
    if (it == m_reserved.end()) return;
    m_used -= it.value();
    m_reserved.erase(it);
    m_order.removeOne(holder);
}

void MemoryBudget::touch(Holder holder) {
    QMutexLocker lock(&m_mutex);
    if (!m_reserved.contains(holder)) return;
    m_order.removeOne(holder);
    m_order.append(holder);
}
