// MemoryBudget: one account of the memory the open photographs' pictures take, against a limit
// (by default a share of the machine's memory). Each holder (a photograph) reserves what its
// load, preload or full-resolution copy will take before anything is allocated, and releases it
// when its pictures go. A preload takes only what is free; a photograph being shown may take
// the reservations of the least recently shown holders that are not pinned, which its caller
// then releases. Plain bookkeeping, safe from any thread: it allocates and frees nothing itself.
#ifndef KESTRUM_MEMORYBUDGET_H
#define KESTRUM_MEMORYBUDGET_H

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QtGlobal>

class MemoryBudget {
public:
    using Holder = const void*;

    // The settings key of a limit in MiB that replaces the share of the machine's memory.
    static const char* const kSettingsKey;
    // The default limit: the setting when it is set, else three fifths of the physical memory.
    static qint64 defaultLimit();
    // The same for a setting of `settingMiB` (none when not positive).
    static qint64 limitFor(qint64 settingMiB);
    // The physical memory of the machine in bytes (0 when it cannot be read).
    static qint64 physicalMemory();
    // "1.5 GB"-style text of a byte count.
    static QString sizeText(qint64 bytes);

    explicit MemoryBudget(qint64 limit = defaultLimit()) : m_limit(limit) {}

    // The budget of the whole program, made at its first use with the default limit.
    static MemoryBudget& shared();

    qint64 limit() const;
    void setLimit(qint64 limit);
    qint64 used() const;
    qint64 free() const;
    qint64 reservedBy(Holder holder) const;
    bool holds(Holder holder) const;

    // Sets the holder's reservation to `bytes` when that fits in what is free besides what the
    // holder already has; false (and nothing changed) otherwise. Lowering always succeeds.
    bool reserveFree(Holder holder, qint64 bytes);

    struct Grant {
        bool granted = false;
        // Holders whose reservations were taken to make room, least recently shown first:
        // the caller lets go of their pictures.
        QList<Holder> released;
    };
    // For what is shown: sets the holder's reservation to `bytes`, taking the reservations of
    // least recently shown holders outside `pinned` until it fits. When it does not fit in the
    // whole limit it is refused and nothing changes; when the pinned holders leave too little,
    // it is granted over the limit (what is on screen is served).
    Grant reserveShown(Holder holder, qint64 bytes, const QSet<Holder>& pinned);

    // Sets a reservation the holder already has to what its pictures were found to take.
    void adjust(Holder holder, qint64 bytes);
    // Forgets the holder's reservation.
    void release(Holder holder);
    // The holder was shown now: the last to lose its reservation to a shown one.
    void touch(Holder holder);
    // Holders with reservations, least recently shown first.
    QList<Holder> holdersByAge() const;

private:
    void releaseLocked(Holder holder);
    void setLocked(Holder holder, qint64 bytes);

    mutable QMutex m_mutex;
    qint64 m_limit;
    qint64 m_used = 0;
    QHash<Holder, qint64> m_reserved;
    QList<Holder> m_order;  // least recently shown first
};

#endif
