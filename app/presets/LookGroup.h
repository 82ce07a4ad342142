// LookGroup: a group of looks, read from a look catalogue or made from a folder of lookup-table
// files. It owns its looks, knows its catalogue (a folder group has none until it needs one)
// and its folder, and announces looks that come and go.
#ifndef KESTRUM_LOOKGROUP_H
#define KESTRUM_LOOKGROUP_H

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <memory>

#include "ExpandableGroup.h"
#include "Look.h"

class LookFile;
class QXmlStreamReader;
class QXmlStreamWriter;

class LookGroup : public ExpandableGroup {
    Q_OBJECT
public:
    explicit LookGroup(QObject* parent = nullptr);
    // A group whose user name is `name`.
    explicit LookGroup(const QString& name, QObject* parent = nullptr);
    // A group of the folder with the given names.
    LookGroup(const QString& folder, const QMap<QString, QString>& names,
              QObject* parent = nullptr);
    ~LookGroup() override;

    QString name(QString lang = QString()) const override;
    void setName(const QString& name, QString lang = QString());
    QMap<QString, QString> names() const { return m_names; }
    QList<Look*> looks() const { return m_looks; }

    // The catalogue the group was read from; null for a folder group without one.
    LookFile* lookFile() const { return m_lookFile; }
    void setLookFile(LookFile* file) { m_lookFile = file; }
    // The absolute folder of the group's catalogue or files.
    QString folder() const { return m_folder; }
    void setFolder(const QString& folder) { m_folder = folder; }

    // Reads the `group` element the reader stands on, with its looks; what it cannot take is
    // kept and written back.
    static LookGroup* fromXml(QXmlStreamReader& xml, const QString& rootParent,
                              const QString& relativeFolder, const QString& guidPrefix);
    // The folder group of the lookup-table files directly in rootParent/relativeFolder.
    static LookGroup* fromPath(const QString& rootParent, const QString& relativeFolder,
                               const QString& guidPrefix);
    void readNames(QXmlStreamReader& xml);
    // Writes the group; `omitted`, when given, is left out.
    void toXml(QXmlStreamWriter& xml, const Look* omitted = nullptr) const;
    void writeNames(QXmlStreamWriter& xml) const;

    // The group takes the look over, becomes its group and announces it.
    void appendLook(Look* look);
    void appendLook(std::unique_ptr<Look> look);
    // Removes and deletes the look that the index carries (role Qt::UserRole + 1), announcing
    // the removal with the same index first; nothing when the look is not this group's.
    void removeLook(QModelIndex index);
    // The first look whose name in `lang` is `name`, case counting; null when none.
    Look* look(const QString& name, QString lang = QString()) const;

signals:
    void lookAdded(Look* look);
    void lookRemoved(QModelIndex index);

private:
    QMap<QString, QString> m_names;
    QList<Look*> m_looks;
    // Elements the reader cannot take (a look whose file name is refused, unknown children),
    // written back after the looks.
    QStringList m_kept;
    LookFile* m_lookFile = nullptr;
    QString m_folder;
};

Q_DECLARE_METATYPE(LookGroup*)

// Suffixes (lower case) of the lookup-table files that make looks.
bool isLookFileSuffix(const QString& suffix);

#endif
