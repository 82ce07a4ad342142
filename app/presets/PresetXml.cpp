// The profile and group elements of preset files: reading for every format version, writing
// in the version-2 form or the form of versions 3 to 6.
#include <QCoreApplication>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "Environment.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetIconGenerator.h"
#include "PresetValues.h"
#include "QLMVParams.h"

namespace {

// Any type other than none and system is written as "custom".
const char* presetTypeText(PresetType type) {
    switch (type) {
        case PresetType::none:
            return "none";
        case PresetType::system:
            return "system";
        default:
            return "custom";
    }
}

// Profile flags count only when the text is exactly "true".
bool exactTrue(QXmlStreamReader& reader) {
    return reader.readElementText() == QLatin1String("true");
}

// Text that is no 32-bit whole number gives 0, the default fallback of intFromText.
int decimal(QXmlStreamReader& reader) {
    return presetxml::intFromText(reader.readElementText());
}

void writeText(QXmlStreamWriter& writer, const char* key, const QString& text) {
    writer.writeTextElement(QLatin1String(key), text);
}

void writeLanguageMap(QXmlStreamWriter& writer, const char* list, const char* item,
                      const QMap<QString, QString>& map) {
    writer.writeStartElement(QLatin1String(list));
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        writer.writeStartElement(QLatin1String(item));
        // An entry under the empty key gets no attribute, which is the form readLanguageMap turns
        // back into the empty key.
        if (!it.key().isEmpty()) writer.writeAttribute(QStringLiteral("lang"), it.key());
        writer.writeCharacters(it.value());
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

// Children `item` go into the map by their "lang" attribute; a later language replaces an
// earlier. One without the attribute is kept under the empty key (and written back without it),
// so a rewrite loses nothing that was read.
void readLanguageMap(QXmlStreamReader& reader, const char* item, QMap<QString, QString>& map) {
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String(item)) {
            // Consumes the unknown element up to its end tag; otherwise the next
            // readNextStartElement() would descend into its children.
            reader.skipCurrentElement();
            continue;
        }
        const QString lang = reader.attributes().value(QStringLiteral("lang")).toString();
        map.insert(lang, reader.readElementText());
    }
}

}  // namespace

// Expects the reader on the profile's start element and reads its children in whatever order they
// come. Each child is offered to readProfileField, then to readProfileCorrection if parameters are
// wanted, and is skipped if neither takes it. The returned pointer is never null, even after a
// read error, so a caller has to ask reader.hasError() before using the preset.
SharedPreset Preset::fromXml(QXmlStreamReader& reader, bool withoutParams, bool system,
                             int withIcons) {
    // The last reference only schedules the deletion; the object goes when control returns to the
    // event loop.
    SharedPreset preset(new Preset, &QObject::deleteLater);
    // Has to precede the loop, since readProfileCorrection uses m_params without a null check.
    if (!withoutParams) preset->initializeParams();
    preset->system = system;
    while (reader.readNextStartElement()) {
        // This refers to the reader's current token, so it must not be used once the reader has
        // moved on. A handler that returns false has consumed nothing, which keeps the name good
        // for the next handler.
        const QStringRef name = reader.name();
        if (preset->readProfileField(reader, name, withIcons)) continue;
        if (!withoutParams && preset->readProfileCorrection(reader, name)) continue;
        reader.skipCurrentElement();
    }
    // Runs after the loop because LMVersion and the correction values it combines may stand
    // anywhere in the profile.
    preset->upgradeOldProfile(withoutParams);
    // The error stays on the reader. PresetGroup::fromXml sees it, leaves this preset out and
    // reads no further.
    if (preset->version > Environment::lmversion())
        reader.raiseError(QCoreApplication::translate("Preset", "Skipping Too New Preset"));
    return preset;
}

// Returns true when the element was one of its own and has been consumed to its end tag, false
// with the reader untouched. A single "name" or "description" goes into the same map as the
// language lists, under the key "user".
bool Preset::readProfileField(QXmlStreamReader& reader, const QStringRef& name, int withIcons) {
    if (name == QLatin1String("name"))
        names.insert(QStringLiteral("user"), reader.readElementText());
    else if (name == QLatin1String("names"))
        readNames(reader);
    else if (name == QLatin1String("description"))
        descriptions.insert(QStringLiteral("user"), reader.readElementText());
    else if (name == QLatin1String("descriptions"))
        readDescriptions(reader);
    else if (name == QLatin1String("uid"))
        uid = decimal(reader);
    else if (name == QLatin1String("defaultPreset"))
        readDefaultPreset(reader);
    else if (name == QLatin1String("current"))
        current = exactTrue(reader);
    else if (name == QLatin1String("readonly"))
        readonly = exactTrue(reader);
    else if (name == QLatin1String("readonly4"))
        readonly4 = exactTrue(reader);
    else if (name == QLatin1String("readonly5"))
        readonly5 = exactTrue(reader);
    else if (name == QLatin1String("LMVersion"))
        version = decimal(reader);
    else if (name == QLatin1String("icons"))
        readIcons(reader, withIcons != 0);
    else if (name == QLatin1String("mapto"))
        mapto = decimal(reader);
    else
        return false;
    return true;
}

// Follows the same contract as readProfileField: true means consumed, false means untouched. It
// may be called only when the parameters exist, as redeye is stored straight into layer 0.
bool Preset::readProfileCorrection(QXmlStreamReader& reader, const QStringRef& name) {
    if (name == QLatin1String("redeye"))
        m_params->params[0].redeye = decimal(reader);
    else if (name == QLatin1String("correction"))
        readCorrection(reader);
    else if (name == QLatin1String("correctionLayer1"))
        readCorrectionLayer(reader, 1);
    else if (name == QLatin1String("correctionLayer2"))
        readCorrectionLayer(reader, 2);
    else if (name == QLatin1String("correctionLayer3"))
        readCorrectionLayer(reader, 3);
    else
        return false;
    return true;
}

// Marks profiles up to version 5 read-only and folds their old group switches into the tool
// switches. With skinDepthOn set but bGroupTone off, skinDepthOn ends up off; bGroupSkintone is
// then on only if at least one of the two tools is still on.
void Preset::upgradeOldProfile(bool withoutParams) {
    if (version > 5) return;
    readonly = true;
    // The read-only mark is set either way, but without parameters there are no switches to
    // convert.
    if (withoutParams) return;
    LMVParams& p = m_params->params[0];
    p.skinToneCorrectionOn = p.skinToneCorrectionOn && p.bGroupSkin;
    p.skinDepthOn = p.skinDepthOn && p.bGroupTone;
    // Must come last, as it is built from the two switches already combined with their groups.
    p.bGroupSkintone = p.skinDepthOn || p.skinToneCorrectionOn;
}

void Preset::readNames(QXmlStreamReader& reader) {
    readLanguageMap(reader, "name", names);
}

void Preset::readDescriptions(QXmlStreamReader& reader) {
    readLanguageMap(reader, "description", descriptions);
}

void Preset::readDefaultPreset(QXmlStreamReader& reader) {
    while (reader.readNextStartElement()) {
        const QStringRef name = reader.name();
        if (name == QLatin1String("type")) {
            // Case is ignored here. Text other than "system" or "custom", including the "none"
            // that writeDefaultPreset can produce, leaves the type as it was.
            const QString type = reader.readElementText().toLower();
            if (type == QLatin1String("system"))
                defaultPreset.type = PresetType::system;
            else if (type == QLatin1String("custom"))
                defaultPreset.type = PresetType::custom;
        } else if (name == QLatin1String("groupName")) {
            defaultPreset.groupName = reader.readElementText();
        } else if (name == QLatin1String("presetName")) {
            defaultPreset.presetName = reader.readElementText();
        } else {
            reader.skipCurrentElement();
        }
    }
}

// Reads one layer above the base. A layer number the parameter stack does not have is no error:
// its element is skipped whole, so the caller can go on with the next sibling.
void Preset::readCorrectionLayer(QXmlStreamReader& reader, int layer) {
    QLMVParams* stack = m_params.get();
    if (!stack || layer < 1 || layer >= stack->count()) {
        reader.skipCurrentElement();
        return;
    }
    while (reader.readNextStartElement()) {
        // The order of the calls is short-circuited on purpose of the stream: once one reader has
        // taken the element, the others must not run, because the stream no longer stands on it.
        if (readFinishingTools(stack, reader, layer) || readLut(stack, reader, layer) ||
            readMask(stack, reader, layer))
            continue;
        if (reader.name() == QLatin1String("bGroupFinishing"))
            stack->params[layer].bGroupFinishing =
                presetxml::boolFromText(reader.readElementText());
        else
            reader.skipCurrentElement();
    }
}

// Without withIcons the children are still walked and skipped, so the reader ends behind the icons
// element in both cases. An icon lacking a format attribute is dropped.
void Preset::readIcons(QXmlStreamReader& reader, bool withIcons) {
    while (reader.readNextStartElement()) {
        const QXmlStreamAttributes attributes = reader.attributes();
        if (!withIcons || reader.name() != QLatin1String("icon") ||
            !attributes.hasAttribute(QStringLiteral("format"))) {
            reader.skipCurrentElement();
            continue;
        }
        const QString format = attributes.value(QStringLiteral("format")).toString();
        const QByteArray data = QByteArray::fromBase64(reader.readElementText().toUtf8());
        // The limit applies to the decoded bytes, not to the longer Base64 text. A larger icon is
        // left out without an error, and the rest of the profile still reads.
        if (data.size() <= kMaxPresetIconBytes)
            iconRepresentations.append(IconRepresentation{format, data});
    }
}

// The preset's own version picks the form: 2 and below give the version-2 form, anything higher is
// written under its own number.
void Preset::toXml(QXmlStreamWriter& writer, bool forExport) const {
    // The writers below dereference m_params, so the parameters must exist before either is
    // called.
    ensureParamsAreInitialized();
    if (version <= 2)
        writeVersion2(writer, forExport);
    else
        writeVersion3Plus(writer, forExport, version);
}

// Writes just one name and one description and no finishing layers, default preset or icons.
void Preset::writeVersion2(QXmlStreamWriter& writer, bool forExport) const {
    const LMVParams& p = m_params->params[0];
    writer.writeStartElement(QStringLiteral("profile"));
    writeText(writer, "name", name());
    // An empty description is left out: read back it would become an empty "user" entry.
    const QString text = description();
    if (!text.isEmpty()) writeText(writer, "description", text);
    presetxml::writeInt(writer, "uid", uid);
    presetxml::writeBool(writer, "current", current);
    // Folds the number and its group switch into one flag: a redeye of 2 is written as 1 while
    // bGroupEyes is on and as 0 while it is off.
    writeText(writer, "redeye",
              p.redeye != 0 && p.bGroupEyes ? QStringLiteral("1") : QStringLiteral("0"));
    presetxml::writeBool(writer, "readonly", !forExport && readonly);
    // Fixed at 2, so a preset with a lower version also comes out as version 2.
    writeText(writer, "LMVersion", QStringLiteral("2"));
    writeCorrectionVersion2(writer);
    writer.writeEndElement();
}

// Writes the form with language maps, finishing layers and icons. The redeye value goes out as
// stored here, without the group switch.
void Preset::writeVersion3Plus(QXmlStreamWriter& writer, bool forExport, int formatVersion) const {
    writer.writeStartElement(QStringLiteral("profile"));
    writeNames(writer);
    writeDescriptions(writer);
    presetxml::writeInt(writer, "uid", uid);
    writeDefaultPreset(writer);
    presetxml::writeBool(writer, "current", current);
    presetxml::writeInt(writer, "redeye", m_params->params[0].redeye);
    // An export drops this mark, whatever the preset holds.
    const bool mark = !forExport && readonly5;
    // For versions 3 to 5 the newest flag carries the mark and the older ones are fixed at true.
    // An unmarked preset at version 4 thus gets readonly true and readonly4 false.
    switch (formatVersion) {
        case 3:
            presetxml::writeBool(writer, "readonly", mark);
            break;
        case 4:
            presetxml::writeBool(writer, "readonly", true);
            presetxml::writeBool(writer, "readonly4", mark);
            break;
        case 5:
            presetxml::writeBool(writer, "readonly", true);
            presetxml::writeBool(writer, "readonly4", true);
            presetxml::writeBool(writer, "readonly5", mark);
            break;
        default:
            // Version 6 keeps the preset's own mark, which its reader takes from "readonly"
            // (versions up to 5 are read-only by their version).
            if (readonly) presetxml::writeBool(writer, "readonly", true);
            break;
    }
    presetxml::writeInt(writer, "LMVersion", formatVersion);
    writeCorrection(writer);
    // Starts at 1 because layer 0 is not a finishing layer; writeCorrectionLayer would refuse it.
    for (int layer = 1; layer < m_params->count(); ++layer) writeCorrectionLayer(writer, layer);
    writeIcons(writer);
    writer.writeEndElement();
}

void Preset::writeNames(QXmlStreamWriter& writer) const {
    writeLanguageMap(writer, "names", "name", names);
}

void Preset::writeDescriptions(QXmlStreamWriter& writer) const {
    writeLanguageMap(writer, "descriptions", "description", descriptions);
}

void Preset::writeDefaultPreset(QXmlStreamWriter& writer) const {
    writer.writeStartElement(QStringLiteral("defaultPreset"));
    writeText(writer, "type", QLatin1String(presetTypeText(defaultPreset.type)));
    writeText(writer, "groupName", defaultPreset.groupName);
    writeText(writer, "presetName", defaultPreset.presetName);
    writer.writeEndElement();
}

// A layer whose mask type is MASK_NONE gets no element at all, so its other settings are not
// written either.
void Preset::writeCorrectionLayer(QXmlStreamWriter& writer, int layer) const {
    const QLMVParams* stack = m_params.get();
    if (!stack || layer < 1 || layer >= stack->count() || stack->masks[layer].type == MASK_NONE)
        return;
    writer.writeStartElement(QStringLiteral("correctionLayer%1").arg(layer));
    writeFinishingTools(stack, writer, layer);
    // Only layer 1 writes this part, although readCorrectionLayer offers elements to readLut for
    // every layer it reads.
    if (layer == 1) writeLut(stack, writer, layer);
    writeMask(stack, writer, layer);
    presetxml::writeBool(writer, "bGroupFinishing", stack->params[layer].bGroupFinishing);
    writer.writeEndElement();
}

// An empty list still writes an empty icons element, which readIcons accepts as no icons.
void Preset::writeIcons(QXmlStreamWriter& writer) const {
    writer.writeStartElement(QStringLiteral("icons"));
    for (const IconRepresentation& icon : iconRepresentations) {
        writer.writeStartElement(QStringLiteral("icon"));
        writer.writeAttribute(QStringLiteral("format"), icon.format);
        writer.writeCharacters(QString::fromLatin1(icon.data.toBase64()));
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

// Builds a group from the element the reader stands on. The caller gets a plain pointer and has to
// take care of the object; it is non-null even after an error and then holds the presets read up
// to that point, so reader.hasError() must be checked as well.
PresetGroup* PresetGroup::fromXml(QXmlStreamReader& reader, bool withoutParams, bool system,
                                  bool withIcons) {
    auto* group = new PresetGroup;
    group->system = system;
    // Taken before the loop, since the attributes belong to the group's start tag and are gone
    // once the reader advances.
    const QXmlStreamAttributes attributes = reader.attributes();
    if (attributes.hasAttribute(QStringLiteral("uuid")))
        group->setUuid(attributes.value(QStringLiteral("uuid")).toString());
    while (reader.readNextStartElement()) {
        // Lower-cased, so element names at group level match in any case, while those inside a
        // profile must match exactly.
        const QString name = reader.name().toString().toLower();
        if (name == QLatin1String("names")) {
            group->readNames(reader);
        } else if (name == QLatin1String("profile")) {
            // Counts only the presets kept so far. With a preset, a mapto entry and another preset
            // in the file, the two presets get the indexes 0 and 1.
            const int index = group->presets().size();
            SharedPreset preset = Preset::fromXml(reader, withoutParams, system, withIcons);
            if (reader.hasError()) break;
            // A mapto of 0 or more makes the profile a mere alias: uid 7 with mapto 3 adds 7 -> 3
            // to the map, and the preset object is dropped. A real preset is mapped to itself. A
            // repeated uid replaces the earlier map entry.
            if (preset->mapto < 0) {
                preset->fileIndex = index;
                group->m_labelsToUid.insert(preset->uid, preset->uid);
                group->appendPreset(preset);
            } else {
                group->m_labelsToUid.insert(preset->uid, preset->mapto);
            }
        } else if (name == QLatin1String("readonly5")) {
            group->setReadOnly(presetxml::boolFromText(reader.readElementText()));
        } else if (name == QLatin1String("default_uid")) {
            group->setDefaultUid(decimal(reader));
        } else {
            reader.skipCurrentElement();
        }
    }
    // Must follow the loop, because a readonly5 element may have set the flag; a group that is not
    // a system group ends up writable whatever its file says.
    if (!system) group->setReadOnly(false);
    return group;
}

void PresetGroup::readNames(QXmlStreamReader& reader) {
    QMap<QString, QString> names;
    readLanguageMap(reader, "name", names);
    setNames(names);
}

void PresetGroup::writeNames(QXmlStreamWriter& writer) const {
    writeLanguageMap(writer, "names", "name", names());
}

void PresetGroup::toXml(QXmlStreamWriter& writer, bool forExport) const {
    writer.writeStartElement(QStringLiteral("group"));
    if (!uuid().isEmpty()) writer.writeAttribute(QStringLiteral("uuid"), uuid());
    // -1 stands for no default, and the element is then left out.
    if (defaultUid() != -1) presetxml::writeInt(writer, "default_uid", defaultUid());
    writeNames(writer);
    ensureParamsAreInitialized();
    bool presetReadOnly = false;
    for (const SharedPreset& preset : presets()) {
        preset->toXml(writer, forExport);
        // One read-only preset, or one of version 5, is enough to set this for the group.
        presetReadOnly = presetReadOnly || preset->readonly || preset->version == 5;
    }
    // Self-mappings are written too: uid 3 gives an extra profile with uid 3 and mapto 3. On
    // reading, its mapto makes it an alias again and not a second preset.
    for (auto it = m_labelsToUid.cbegin(); it != m_labelsToUid.cend(); ++it) {
        writer.writeStartElement(QStringLiteral("profile"));
        presetxml::writeInt(writer, "uid", it.key());
        presetxml::writeInt(writer, "mapto", it.value());
        writer.writeEndElement();
    }
    // An export clears only the group's own mark. If a preset set presetReadOnly, an exported
    // group still gets readonly and readonly4 true, with readonly5 false; fromXml above takes only
    // readonly5 back.
    const bool mark = !forExport && (isSavedAsReadOnly() || isReadOnly());
    presetxml::writeBool(writer, "readonly", mark || presetReadOnly);
    presetxml::writeBool(writer, "readonly4", mark || presetReadOnly);
    presetxml::writeBool(writer, "readonly5", mark);
    writer.writeEndElement();
}
