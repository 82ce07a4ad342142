// Last-used value lists, numbered keys of the default settings store.
#include "SettingsStore.h"

#include <QSettings>

QString SettingsStore::KEY_FORMATTING = QStringLiteral("%1-%2");

// key("customSaveLocations", 0) gives "customSaveLocations-0". Both directions use it, so a
// changed pattern makes stored lists unreadable.
QString SettingsStore::key(const QString& name, int index) {
    return KEY_FORMATTING.arg(name, QString::number(index));
}

void SettingsStore::saveLast(int n, const QList<QVariant>& values, const QString& name) {
    if (values.isEmpty() || n <= 0) return;
    // With 12 values and n = 10, first is 2: value 11 goes to index 0 and value 2 to index 9.
    const int first = values.size() > n ? values.size() - n : 0;
    QSettings settings;
    int index = 0;
    for (int i = values.size() - 1; i >= first; --i, ++index) {
        if (!values.at(i).isNull()) settings.setValue(key(name, index), values.at(i));
    }
}

QList<QVariant> SettingsStore::readLast(int n, const QString& name) {
    QSettings settings;
    QList<QVariant> values;
    // Counting down restores the oldest-first order saveLast() expects.
    for (int index = n - 1; index >= 0; --index) {
        const QVariant value = settings.value(key(name, index));
        if (!value.isNull()) values.append(value);
    }
    return values;
}
