// Environment: the configuration-override table and the values kept in the settings store.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QTextStream>
#include <QUrl>

#include "Environment.h"

namespace {

QMutex& configMutex() {
    static QMutex mutex;
    return mutex;
}

// The text between the first and the second double quote; false without two quotes.
bool quotedText(const QString& part, QString* text) {
    const int open = part.indexOf(QLatin1Char('"'));
    const int close = open < 0 ? -1 : part.indexOf(QLatin1Char('"'), open + 1);
    if (close < 0) return false;
    *text = part.mid(open + 1, close - open - 1);
    return true;
}

bool isUrlKey(const QString& key) {
    return key.startsWith(QLatin1String("https://")) || key.startsWith(QLatin1String("http://"));
}

// An override of an address must itself be an https address.
bool acceptableValue(const QString& key, const QString& value) {
    if (!isUrlKey(key)) return true;
    const QUrl url(value, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// Overrides are read only from the program's own resources folder.
bool insideResources(const QString& path) {
    const QString resources = QFileInfo(Environment::resourcesDirectory()).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !resources.isEmpty() && !file.isEmpty() && file.startsWith(resources + QLatin1Char('/'));
}

}  // namespace

void Environment::setConfigFile(const QString& path) {
    if (!insideResources(path)) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    QStringList kept;
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {  // strips LF and CR LF
        if (line.startsWith(QLatin1Char('"')) && line.endsWith(QLatin1Char(';')))
            kept << line.left(line.lastIndexOf(QLatin1Char(';')));
    }
    QMutexLocker lock(&configMutex());
    for (const QString& entry : kept) {
        const QStringList parts = entry.split(QLatin1Char('='), Qt::KeepEmptyParts);
        if (parts.size() != 2) continue;
        QString key;
        QString value;
        if (quotedText(parts[0], &key) && quotedText(parts[1], &value) &&
            acceptableValue(key, value))
            m_configMap.insert(key, value);
    }
}

QString Environment::configString(const QString& key) {
    QMutexLocker lock(&configMutex());
    const auto found = m_configMap.constFind(key);
    return found != m_configMap.constEnd() ? found.value() : key;
}

void Environment::saveLastSaveFolder(const QString& folder) {
    QSettings().setValue(QStringLiteral("sLastSaveFolder"), folder);
}

QString Environment::getLastSaveFolder() {
    return QSettings().value(QStringLiteral("sLastSaveFolder"), QString("")).toString();
}

QString Environment::getLastPresetFilePath() {
    return dataLocation() + QStringLiteral("/lastused") + presetExtension();
}

QString Environment::importedPresetsGroupName() {
    return QCoreApplication::translate("QObject", "Imported Presets");
}
