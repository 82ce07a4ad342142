// Look: one lookup-table file of the look catalogue, with its display names by language and its
// guid (the MD5 of its path relative to the looks root).
#ifndef KESTRUM_LOOK_H
#define KESTRUM_LOOK_H

#include <QMap>
#include <QString>

class Look {
public:
    Look(const QString& relativePath, const QMap<QString, QString>& names);

    // The name for a language (the interface language when empty), else the user's name, then
    // the English one, then the first.
    QString name(const QString& language = QString()) const;
    QString guid() const { return m_guid; }
    QString relativePath() const { return m_relativePath; }

    // The shared fall-back of look and group names.
    static QString pickName(const QMap<QString, QString>& names, const QString& language);

private:
    QString m_relativePath;
    QString m_guid;
    QMap<QString, QString> m_names;
};

#endif
