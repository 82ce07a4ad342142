// CropPreset: a named, reusable crop — either crop settings (flips, rotation and the relative
// rectangle of a manual crop) or the properties of the automatic head crop — with its names by
// locale and its ".crop" file form.
#ifndef KESTRUM_CROPPRESET_H
#define KESTRUM_CROPPRESET_H

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include "CropSettings.h"

class QXmlStreamReader;
class QXmlStreamWriter;

class CropPreset : public QObject {
    Q_OBJECT
public:
    enum Kind : int { CropSettingsKind = 0, HeadCropKind = 1 };

    CropPreset();

    // Stores the name under the locale (the interface language when null) and emits changed().
    void setName(const QString& name, QString locale = QString());
    // "user" wins; then the locale asked for (null: the interface language), "en", the first key.
    QString name(QString locale = QString()) const;

    void toXml(QXmlStreamWriter& writer) const;
    void writeNames(QXmlStreamWriter& writer) const;
    // Writes the preset as a ".crop" file through a temporary file renamed into place, so a
    // failed write keeps the earlier file. False on any error; the reason goes to *error.
    bool save(QString path, QString* error = nullptr) const;

    // Reads one preset from the reader's position; never null. Unsafe numbers take the field's
    // default.
    static QSharedPointer<CropPreset> fromXml(QXmlStreamReader& reader);
    // Null when the file cannot be opened; any content yields a preset.
    static QSharedPointer<CropPreset> fromFile(QString path);
    // Null also when the file holds an XML error or another root than "cropPreset"; the reason
    // goes to *error.
    static QSharedPointer<CropPreset> fromFileChecked(const QString& path, QString* error);
    // Same kind, values and names; not built in, no file.
    QSharedPointer<CropPreset> clone() const;

    // Every preset is held this way: deleted from the event loop after the last reference.
    static QSharedPointer<CropPreset> create();

    void readHeadCropProperties(QXmlStreamReader& reader);
    void readCropSettings(QXmlStreamReader& reader);
    void readNames(QXmlStreamReader& reader);

    QHeadCropProperties headCropProperties;
    CropSettings cropSettings;
    Kind kind = CropSettingsKind;
    bool builtIn = false;
    QMap<QString, QString> names;
    // The file in the crop preset folder this preset was read from or last written to.
    QString filePath;

signals:
    void changed();
};

using SharedCropPreset = QSharedPointer<CropPreset>;

Q_DECLARE_METATYPE(QSharedPointer<CropPreset>)

#endif
