// Preset: one named correction preset with its names and descriptions by language, its number in
// its group, a few marks, an optional default-preset reference, stored icons and a four-layer
// parameter stack. The stack is loaded lazily from the group's file the first time it is needed.
// Presets travel as shared pointers and live on the GUI thread.
#ifndef KESTRUM_PRESET_H
#define KESTRUM_PRESET_H

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "LMVPlatformTypes.h"

class PresetGroup;
class QLMVParams;
class QXmlStreamReader;
class QXmlStreamWriter;

// Kind of a default-preset reference and of group filters; file texts "none", "system", "custom".
enum class PresetType : int32_t { none = 0, system = 1, custom = 2 };

// One stored icon: "svg" document bytes, "builtIn" the UTF-8 path of a compiled-in SVG, or another
// format that is kept and written back but never drawn.
struct IconRepresentation {
    QString format;
    QByteArray data;
};
bool operator==(const IconRepresentation& a, const IconRepresentation& b);
bool operator!=(const IconRepresentation& a, const IconRepresentation& b);

class Preset;
using SharedPreset = QSharedPointer<Preset>;

class Preset : public QObject {
    Q_OBJECT
public:
    // Finds in a preset file read with its parameter stacks the preset that `wanted` was read
    // as; null when the file no longer holds it.
    using FileLookup = std::function<SharedPreset(const Preset& wanted)>;
    // Reads a preset file with parameters and answers its lookup; an unreadable file gives a
    // lookup that finds nothing. Without an opener of its own the preset-file reader is used.
    using FileOpener = std::function<FileLookup(const QString& fileName)>;
    static void setFileOpener(FileOpener opener);
    static FileLookup openFile(const QString& fileName);

    struct DefaultPresetReference {
        PresetType type = PresetType::none;
        QString groupName;
        QString presetName;
    };

    Preset();
    ~Preset() override;

    // Stores the name under the language (null: the user-interface language).
    void setName(const QString& name, QString lang = QString());
    // The name: the "user" entry when there is one (even empty), else the language (null: the
    // user-interface language), else "en", else the smallest key; trimmed.
    QString name(QString lang = QString()) const;
    // The description: the language, else "user", else "en", else the first entry; not trimmed.
    QString description(QString lang = QString()) const;
    // The description with every carriage return and line feed turned into "<br>"; null when
    // the description is empty.
    QString descriptionHTML(QString lang = QString()) const;

    // Copies every field and then the parameters of `other`.
    void copyValues(const SharedPreset& other);
    // Gives this preset a default stack when it has none, then copies the stack of `other`
    // (loaded first when needed).
    void copyParams(const SharedPreset& other);

    void setSubCategory(int subCategory) { m_subCategory = subCategory; }
    int subCategory() const { return m_subCategory; }

    // Creates the default stack: four layers, graduated filters off, the finishing-tools group
    // off on layers 1 and 2. Replaces a stack that is there.
    void initializeParams() const;
    // Without a stack: the default stack, then the stack of the preset of this name in the
    // group's file when there is one.
    void ensureParamsAreInitialized() const;
    bool areParamsInitialized() const { return m_params != nullptr; }
    QLMVParams* paramsStack();
    const QLMVParams* paramsStack() const;
    // Layer 0 to 3 of the stack.
    LMVParams* params(int layer);
    const LMVParams* params(int layer) const;

    void setAutoGenerateIcon(bool generate) { m_autoGenerateIcon = generate; }
    bool autoGenerateIcon() const { return m_autoGenerateIcon; }
    // Drops the cached icon so the next request draws a new one.
    void clearIcon() { m_icon = QIcon(); }
    // The first representation of that format; one with a null format and no bytes otherwise.
    IconRepresentation representationFor(const QString& format) const;

    // The cached icon; drawn first when there is none and drawing is on.
    QIcon icon();
    // The preset's stored SVG, else its built-in SVG (a ":/" resource), else its initials; the
    // on state in the highlight colour (empty: the default highlight).
    QIcon generateIcon(const QString& highlightColor = QString()) const;

    // The profile element of preset files (PresetXml.cpp). The stream stands on the start tag;
    // a profile newer than this program reads leaves the stream with an error, and every caller
    // drops a preset that comes back so.
    static SharedPreset fromXml(QXmlStreamReader& reader, bool withoutParams, bool system,
                                int withIcons);
    // One child of the profile element: its texts and flags, or its correction; false when the
    // element is not one of them.
    bool readProfileField(QXmlStreamReader& reader, const QStringRef& name, int withIcons);
    bool readProfileCorrection(QXmlStreamReader& reader, const QStringRef& name);
    // Profiles of version 5 and before are read-only, with the skin switches of their groups.
    void upgradeOldProfile(bool withoutParams);
    void readNames(QXmlStreamReader& reader);
    void readDescriptions(QXmlStreamReader& reader);
    void readDefaultPreset(QXmlStreamReader& reader);
    void readCorrectionLayer(QXmlStreamReader& reader, int layer);
    void readIcons(QXmlStreamReader& reader, bool withIcons);
    // Loads the stack, then writes the form of the preset's version; `forExport` clears marks.
    void toXml(QXmlStreamWriter& writer, bool forExport) const;
    void writeVersion2(QXmlStreamWriter& writer, bool forExport) const;
    void writeVersion3Plus(QXmlStreamWriter& writer, bool forExport, int formatVersion) const;
    void writeNames(QXmlStreamWriter& writer) const;
    void writeDescriptions(QXmlStreamWriter& writer) const;
    void writeDefaultPreset(QXmlStreamWriter& writer) const;
    // Nothing for layer 0, a layer outside the stack or one without a mask.
    void writeCorrectionLayer(QXmlStreamWriter& writer, int layer) const;
    void writeIcons(QXmlStreamWriter& writer) const;

    // The correction element of layer 0, for format versions 3 to 6 and for version 2; the
    // reader takes every version. The reader reports nothing: a stream error stays in the stream.
    void writeCorrection(QXmlStreamWriter& writer) const;
    void writeCorrectionVersion2(QXmlStreamWriter& writer) const;
    void readCorrection(QXmlStreamReader& reader);

    // Parameter sections shared with the tool presets. A reader looks at the current start
    // element's name only: when it is one of its keys it reads the element and answers true,
    // otherwise it answers false and leaves the element unread.
    static bool readFinishingTools(QLMVParams* stack, QXmlStreamReader& reader, int layer);
    static bool readLut(QLMVParams* stack, QXmlStreamReader& reader, int layer);
    static bool readMask(QLMVParams* stack, QXmlStreamReader& reader, int layer);
    static bool readSelectiveColor(QLMVParams* stack, QXmlStreamReader& reader);
    static bool readBlackWhite(QLMVParams* stack, QXmlStreamReader& reader);
    static bool readMakeUp(QLMVParams* stack, QXmlStreamReader& reader);
    static void writeFinishingTools(const QLMVParams* stack, QXmlStreamWriter& writer, int layer);
    static void writeLut(const QLMVParams* stack, QXmlStreamWriter& writer, int layer);
    // A layer without a mask (type 0) is written only with `always`.
    static void writeMask(const QLMVParams* stack, QXmlStreamWriter& writer, int layer,
                          bool always = false);
    static void writeSelectiveColor(const QLMVParams* stack, QXmlStreamWriter& writer);
    static void writeBlackWhite(const QLMVParams* stack, QXmlStreamWriter& writer);
    static void writeMakeUp(const QLMVParams* stack, QXmlStreamWriter& writer);
    // "r|a|m|p|H|S|L"; reading needs all seven numbers, else the whole block becomes 0.
    static void readSelectiveColorBlock(LMVP_SELECTIVECOLOR* block, const char* text);
    static QString writeSelectiveColorBlock(const LMVP_SELECTIVECOLOR* block);

    QMap<QString, QString> names;         // language code to name; "user" wins
    QMap<QString, QString> descriptions;  // language code to description
    int32_t uid = 0;                      // number in the group (scene class in a category group)
    int32_t mapto = -1;                   // 0 or more: a mapping entry, no real preset
    int32_t version;                      // format version read and written
    bool current = false;
    bool readonly = false;
    bool readonly4 = false;
    bool readonly5 = false;
    QPointer<PresetGroup> group;  // the owning group; not owned, may go before the preset
    bool system = false;          // read from a built-in file
    DefaultPresetReference defaultPreset;
    QList<IconRepresentation> iconRepresentations;
    // Where the preset stood in the file it was read from: the group element (-1: outside any
    // group) and its place among that element's presets. The lazy load finds it there.
    int fileGroupIndex = -1;
    int fileIndex = -1;

signals:
    // Emitted by the code that edits the preset, never by the preset itself.
    void changed();

protected:
    int m_subCategory = 0;
    QIcon m_icon;
    bool m_autoGenerateIcon = true;
    mutable std::unique_ptr<QLMVParams> m_params;
};

// Equal stacks, names, icon representations, descriptions, uid, version, current and read-only
// marks; both stacks are loaded first.
bool operator==(const Preset& a, const Preset& b);
bool operator!=(const Preset& a, const Preset& b);

#endif
