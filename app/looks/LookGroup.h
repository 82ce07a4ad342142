// LookGroup: the looks of one folder of the look catalogue, in file-name order.
#ifndef KESTRUM_LOOKGROUP_H
#define KESTRUM_LOOKGROUP_H

#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <vector>

#include "Look.h"

class LookGroup {
public:
    // Lists the lookup-table files directly inside root/folder; `folder` is '/'-separated and
    // relative to the looks root, and each look is named after its file.
    LookGroup(const QString& root, const QString& folder);
    LookGroup(const QString& folder, const QMap<QString, QString>& names);

    QList<Look*> looks() const;
    QString name(const QString& language = QString()) const;
    QString folder() const { return m_folder; }
    // Adds a look that the group then owns.
    void appendLook(std::unique_ptr<Look> look);

    static bool isLookFile(const QString& fileName);

private:
    QString m_folder;
    QMap<QString, QString> m_names;
    std::vector<std::unique_ptr<Look>> m_looks;
};

#endif
