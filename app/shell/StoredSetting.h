// A setting written only when it changes. QSettings rewrites its whole file for each write, and
// the window restores much of its state through the handlers that store it, so that a start
// would otherwise rewrite the file once for every value it has just read from it.
#ifndef KESTRUM_STOREDSETTING_H
#define KESTRUM_STOREDSETTING_H

#include <QSettings>
#include <QVariant>

// Writes `value` under `key` unless the settings hold that value already. Plain values (text,
// numbers, truth values) compare by their text, as the settings file holds them; any other value
// is always written.
inline void storeSetting(QSettings& settings, const QString& key, const QVariant& value) {
    switch (value.userType()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::QString:
            if (settings.contains(key) && settings.value(key).toString() == value.toString())
                return;
            break;
        default:
            break;
    }
    settings.setValue(key, value);
}

inline void storeSetting(const QString& key, const QVariant& value) {
    QSettings settings;
    storeSetting(settings, key, value);
}

#endif
