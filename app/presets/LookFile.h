// LookFile: one look catalogue, a "localize.xml" that lists groups with their localized names
// and, for each look, its names, its lookup-table file and its order. Holds its groups without
// owning them.
#ifndef KESTRUM_LOOKFILE_H
#define KESTRUM_LOOKFILE_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Look;
class LookGroup;

class LookFile {
public:
    LookFile() = default;

    // Reads the catalogue at `path`; a file that cannot be opened gives no groups, and an XML
    // error keeps what was read before it (the error is logged with the file) and keeps the
    // catalogue from being written back, so the part that was not read is not lost.
    static LookFile* fromFile(const QString& path, const QString& rootParent,
                              const QString& guidPrefix);
    // Writes the catalogue to `path` in one piece (the old file stays when writing fails).
    // True when the file was written; false without writing for a catalogue read in part.
    bool save(const QString& path) const;
    // The same without one look.
    bool saveWithout(const QString& path, const Look* omitted) const;
    // The document as it is written.
    QByteArray toXml(const Look* omitted = nullptr) const;

    QList<LookGroup*> groups() const { return m_groups; }
    void addGroup(LookGroup* group) { m_groups.append(group); }
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString& path) { m_filePath = path; }
    // Why the catalogue was read only in part ("line 3: ..."); empty when it was read whole.
    QString readError() const { return m_readError; }

private:
    QList<LookGroup*> m_groups;
    QString m_filePath;
    QString m_readError;
    QStringList m_kept;  // children of the root that are no group, written back after them
};

#endif
