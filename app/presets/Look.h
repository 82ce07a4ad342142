// Look: one lookup-table file of the look catalogue: its display names by language, its file
// and folder, its guid (the MD5 of the guid prefix and the file's path relative to the folder
// above the looks root) and what the views show of it (thumbnail, loading flag, favourite).
#ifndef KESTRUM_LOOK_H
#define KESTRUM_LOOK_H

#include <QImage>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

class LookGroup;
class QXmlStreamReader;
class QXmlStreamWriter;

// 32 lower-case hexadecimal digits of the MD5 of the text's UTF-8 bytes.
QString calculateGuid(const QString& text);
// A name that can stand as one path component: not empty, no separator, not "." or "..", and
// no leading dot.
bool isSinglePathComponent(const QString& name);

class Look {
public:
    Look();
    // A look of the file at `relativePath` (folder and file name, '/'-separated), whose guid is
    // computed from that path.
    Look(const QString& relativePath, const QMap<QString, QString>& names);

    // The name in a language (the interface language when empty): that language's name, else
    // the user's, else the English, else the one of the smallest key.
    QString name(QString lang = QString()) const;
    void setName(const QString& name, QString lang = QString());
    QMap<QString, QString> names() const { return m_names; }
    void setNames(const QMap<QString, QString>& names) { m_names = names; }

    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }
    QString guid() const { return m_guid; }
    int order() const { return m_order; }

    // The absolute folder that holds the look's file.
    QString folder() const { return m_folder; }
    void setFolder(const QString& folder) { m_folder = folder; }
    // The look's folder with a final separator (the looks location while the look has none).
    QString filePathWitoutName() const;
    // The look's file: its folder and its file name.
    QString filePathinGroup() const;
    QString filePath() const;

    QImage thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QImage& image) { m_thumbnail = image; }
    bool loadingIndicator() const { return m_loadingIndicator; }
    void setLoadingIndicator(bool on) { m_loadingIndicator = on; }
    bool isFavorite() const { return m_favorite; }
    void setFavorite(bool favorite) { m_favorite = favorite; }
    LookGroup* group() const { return m_group; }
    void setGroup(LookGroup* group) { m_group = group; }

    // Reads the `look` element the reader stands on. Null when its file name is refused (not
    // one path component); the element is read to its end either way. Child elements it does
    // not know are kept and written back.
    static Look* fromXml(QXmlStreamReader& xml, const QString& rootParent,
                         const QString& relativeFolder, const QString& guidPrefix);
    // The look of one file of a folder group, named after the file.
    static Look* fromPath(const QString& rootParent, const QString& relativeFolder,
                          const QString& fileName, const QString& guidPrefix);
    void readNames(QXmlStreamReader& xml);
    void toXml(QXmlStreamWriter& xml) const;
    void writeNames(QXmlStreamWriter& xml) const;

    // The shared name look-up of looks and groups.
    static QString pickName(const QMap<QString, QString>& names, QString lang);
    // A `name` without a language is stored under the empty key and written back without one.
    static void readNames(QXmlStreamReader& xml, QMap<QString, QString>& names);
    static void writeNames(QXmlStreamWriter& xml, const QMap<QString, QString>& names);

private:
    int m_order = -1;
    QString m_orderText;  // an order that is no decimal integer, written back as it was
    QStringList m_kept;   // child elements the reader does not know
    QString m_fileName;
    QMap<QString, QString> m_names;
    QString m_guid;
    LookGroup* m_group = nullptr;
    QImage m_thumbnail;
    bool m_loadingIndicator = false;
    bool m_favorite = false;
    QString m_folder;
};

Q_DECLARE_METATYPE(Look*)

#endif
