/*
 * Derives a look's guid from its path alone, so the same relative path gives the same guid on each
 * run.
 */
#include "Look.h"

#include <QCryptographicHash>
#include <QLocale>

Look::Look(const QString& relativePath, const QMap<QString, QString>& names)
    : m_relativePath(relativePath),
      m_guid(QString::fromLatin1(
          QCryptographicHash::hash(relativePath.toUtf8(), QCryptographicHash::Md5).toHex())),
      m_names(names) {}

QString Look::name(const QString& language) const { return pickName(m_names, language); }

QString Look::pickName(const QMap<QString, QString>& names, const QString& language) {
    // A locale name such as "de_DE" is cut at the underscore to "de", the form of the map's keys.
    const QString wanted = language.isEmpty() ? QLocale().name().section('_', 0, 0) : language;
    for (const QString& key : {wanted, QStringLiteral("user"), QStringLiteral("en")}) {
        const auto it = names.constFind(key);
        if (it != names.constEnd())
            return it.value();
    }
    // QMap sorts its keys, so this is the name with the lowest language key.
    return names.isEmpty() ? QString() : names.first();
}
