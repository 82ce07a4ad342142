// SettingsStore: short lists of last-used values (recent folders and the like) in the default
// settings store. A list lives under one name as the keys "<name>-<index>", the newest value
// at index 0. The store neither sorts nor removes duplicates.
#ifndef KESTRUM_SETTINGSSTORE_H
#define KESTRUM_SETTINGSSTORE_H

#include <QList>
#include <QString>
#include <QVariant>

class SettingsStore {
public:
    // The key pattern: %1 the list name, %2 the decimal index.
    static QString KEY_FORMATTING;

    // Writes the last n of `values` (oldest first), the last one under index 0. A null value
    // is not written but uses up its index; keys at or above the kept count stay as they are.
    static void saveLast(int n, const QList<QVariant>& values, const QString& name);
    // The values of the indexes n - 1 down to 0 that hold one, oldest first.
    static QList<QVariant> readLast(int n, const QString& name);

    static QString key(const QString& name, int index);

    SettingsStore() = delete;
};

#endif
