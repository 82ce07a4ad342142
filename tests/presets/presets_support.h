// Helpers of the preset tests: presets made as the reader makes them, the chosen interface
// language, a stand-in preset file reader and XML round trips.
#ifndef KESTRUM_TESTS_PRESETS_SUPPORT_H
#define KESTRUM_TESTS_PRESETS_SUPPORT_H

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <functional>

#include "Preset.h"
#include "PresetGroup.h"
#include "QLMVParams.h"

inline SharedPreset makePreset(const QMap<QString, QString>& names = {}, int uid = 0) {
    SharedPreset preset(new Preset, &QObject::deleteLater);
    preset->names = names;
    preset->uid = uid;
    return preset;
}

// Chooses the interface language for the life of the object, in the test settings store.
class UiLanguage {
public:
    explicit UiLanguage(const QString& bcp47) {
        store().setValue(QStringLiteral("SelectedLocale"), bcp47);
    }
    ~UiLanguage() { store().remove(QStringLiteral("SelectedLocale")); }

private:
    static QSettings& store() {
        static QSettings settings(QStringLiteral("Tolvane"),
                                  QStringLiteral("Tolvane Apps Manager"));
        return settings;
    }
};

// Answers preset files from memory: file name to the presets it holds, read with parameters.
class FakePresetFiles {
public:
    FakePresetFiles() {
        Preset::setFileOpener([this](const QString& fileName) -> Preset::FileLookup {
            ++opened;
            const QList<SharedPreset> presets = files.value(fileName);
            return [presets](const Preset& wanted) {
                for (const SharedPreset& preset : presets) {
                    if (preset->name() == wanted.name()) return preset;
                }
                return SharedPreset();
            };
        });
    }
    ~FakePresetFiles() { Preset::setFileOpener({}); }

    QMap<QString, QList<SharedPreset>> files;
    int opened = 0;
};

// The element written by `write`, with the XML declaration, as the file writer makes it.
inline QByteArray writeXml(const std::function<void(QXmlStreamWriter&)>& write) {
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.writeStartDocument();
    write(writer);
    writer.writeEndDocument();
    return bytes;
}

// Positions a reader on the first element of the document.
inline void openFirstElement(QXmlStreamReader& reader) {
    reader.readNextStartElement();
}

using Children = QList<QPair<QString, QString>>;

// Name and text of every child of the document's first element, in order.
inline Children childrenOf(const QByteArray& xml) {
    Children children;
    QXmlStreamReader reader(xml);
    reader.readNextStartElement();
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        children.append({name, reader.readElementText()});
    }
    return children;
}

// Every text written under a key, in order.
inline QStringList valuesOf(const Children& children, const QString& key) {
    QStringList values;
    for (const auto& child : children) {
        if (child.first == key) values.append(child.second);
    }
    return values;
}

inline QByteArray correctionOf(const Preset& preset) {
    return writeXml([&](QXmlStreamWriter& writer) { preset.writeCorrection(writer); });
}

// Reads a correction element with the given children into the preset (a new one when null).
inline SharedPreset readCorrection(const QString& children, SharedPreset into = {}) {
    if (!into) into = makePreset();
    QXmlStreamReader reader(QStringLiteral("<correction>") + children +
                            QStringLiteral("</correction>"));
    reader.readNextStartElement();
    into->readCorrection(reader);
    return into;
}

#endif
