/*
 * Moves an image's preset, tool preset names and crop between the document and an XML file beside
 * the photograph. Writing has two stages: a snapshot gathers the values from the image, then the
 * snapshot alone is turned into XML, so that stage can run in an executor task. Reading applies
 * tool preset names and crop as they are parsed, and the preset last, once the registry has
 * rebuilt it. The loading and saving switches are kept in QSettings; loading and saving here do
 * not consult them, which leaves that to the caller.
 */
#include "SidecarManager.h"

#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "PresetManager.h"
#include "QFileChecks.h"
#include "QLMVParams.h"
#include "XmlChecks.h"

namespace {

const char kLoadingKey[] = "SidecarLoadingEnabled";
const char kSavingKey[] = "SidecarSavingEnabled";

}  // namespace

SidecarManager::SidecarManager(PresetManager& registry, bool defaultEnabled, QObject* parent)
    : QObject(parent), m_registry(registry) {
    // Queued signal connections need the type registered by name to carry an image as an argument,
    // as reloadImage does.
    qRegisterMetaType<SharedLmvImage>("SharedLmvImage");
    QSettings settings;
    // The default counts only while the key is absent; a stored false wins over a default of true.
    m_loadingEnabled = settings.value(QLatin1String(kLoadingKey), defaultEnabled).toBool();
    m_savingEnabled = settings.value(QLatin1String(kSavingKey), defaultEnabled).toBool();
}

// The suffix is added to the whole file name, so "a.jpg" gives "a.jpg.sidecar" and "a.png" beside
// it keeps its own file.
QString SidecarManager::getSidecarFilePath(SharedLmvImage image) const {
    return image ? image->filePath() + QStringLiteral(".sidecar") : QString();
}

bool SidecarManager::loadSidecar(SharedLmvImage image) const {
    if (!image) return false;
    QFile file(getSidecarFilePath(image));
    if (!openRegularFile(file, QIODevice::Text)) return false;
    QString modelUuid;
    int sceneUid = 0;
    QString groupName;
    QString presetName;
    SharedPreset read;

    QXmlStreamReader reader(&file);
    refuseDocumentType(reader);
    while (!reader.atEnd()) {
        // Only start elements are looked at, so the root is passed over without a check of its
        // name, and the sections may come in any order.
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        const QStringRef name = reader.name();
        if (name == QLatin1String("info")) {
            // Ends at the closing tag of the section. Each branch has to consume its child
            // completely, or the next call would start from inside that child.
            while (reader.readNextStartElement()) {
                const QStringRef child = reader.name();
                if (child == QLatin1String("model_uuid"))
                    modelUuid = reader.readElementText();
                else if (child == QLatin1String("scene_uid"))
                    sceneUid = reader.readElementText().toInt();
                else if (child == QLatin1String("group_name"))
                    groupName = reader.readElementText();
                else if (child == QLatin1String("preset_name"))
                    presetName = reader.readElementText();
                else
                    reader.skipCurrentElement();
            }
        } else if (name == QLatin1String("tool_presets")) {
            // Names are collected locally and handed over only after the section parsed without
            // error, so a file broken off in the middle leaves the image's names as they were. A
            // tool listed twice keeps its last name.
            QMap<QString, QString> names;
            while (reader.readNextStartElement()) {
                // Fetched before readElementText, which moves the reader to the end tag, where
                // there are no attributes left.
                const QString tool = reader.attributes().value(QStringLiteral("tool")).toString();
                if (reader.name() == QLatin1String("tool_preset") &&
                    reader.attributes().hasAttribute(QStringLiteral("tool")))
                    names.insert(tool, reader.readElementText());
                else
                    reader.skipCurrentElement();
            }
            if (reader.hasError()) return false;
            image->setToolPresetNames(names);
        } else if (name == QLatin1String("profile")) {
            SharedPreset preset = Preset::fromXml(reader, false, false, 1);
            if (reader.hasError()) return false;
            // Held back until the whole file is scanned, because the group and preset names it is
            // combined with may come later. A second profile replaces the first.
            read = preset;
        } else if (name == QLatin1String("crop")) {
            const CropSettings crop = CropSettings::fromXml(reader);
            if (reader.hasError()) return false;
            image->setCropSettings(crop, NoPush);
        }
    }
    // Without a parsed profile there is no parameter stack to give the registry, and the call
    // below would dereference null.
    if (!read) return false;
    QString description;
    // The image receives the preset the registry returns, not the parsed one, which only supplies
    // its parameter stack.
    SharedPreset preset = m_registry.recreatePresetFromSavedData(groupName, sceneUid, presetName,
                                                                 description, read->paramsStack());
    Q_UNUSED(modelUuid);
    if (!preset) return false;
    image->setPreset(preset, QString(), NoPush);
    return true;
}

// A null image gives an empty snapshot and an image without a preset gives one with a null preset.
// writeSnapshot refuses both, so callers may pass either on unchecked.
SidecarSnapshot SidecarManager::snapshot(const SharedLmvImage& image) const {
    SidecarSnapshot s;
    if (!image) return s;
    s.sidecarPath = getSidecarFilePath(image);
    if (image->preset()) s.preset = image->cloneState()->preset;
    s.toolPresetNames = image->getToolPresetNames();
    s.crop = image->cropSettings();
    return s;
}

bool SidecarManager::writeSnapshot(const SidecarSnapshot& s) const {
    if (s.sidecarPath.isEmpty() || !s.preset) return false;
    QString groupName;
    int sceneUid = 0;
    QString presetName;
    QString description;
    m_registry.getDataToSavePreset(groupName, sceneUid, presetName, description, s.preset);
    const QString modelUuid;  // the registry names no model

    QSaveFile file(s.sidecarPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QXmlStreamWriter w(&file);
    w.writeStartElement(QStringLiteral("sidecar"));
    w.writeStartElement(QStringLiteral("info"));
    if (!modelUuid.isEmpty()) {
        w.writeTextElement(QStringLiteral("model_uuid"), modelUuid);
        w.writeTextElement(QStringLiteral("scene_uid"), QString::number(sceneUid));
    }
    w.writeTextElement(QStringLiteral("group_name"), groupName);
    w.writeTextElement(QStringLiteral("preset_name"), presetName);
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("tool_presets"));
    for (auto it = s.toolPresetNames.constBegin(); it != s.toolPresetNames.constEnd(); ++it) {
        // A tool with an empty name is left out, so after loading it is missing from the map
        // instead of being present with an empty value.
        if (it.value().isEmpty()) continue;
        w.writeStartElement(QStringLiteral("tool_preset"));
        w.writeAttribute(QStringLiteral("tool"), it.key());
        w.writeCharacters(it.value());
        w.writeEndElement();
    }
    w.writeEndElement();
    s.preset->toXml(w, false);
    s.crop.toXml(w);
    w.writeEndElement();
    // QSaveFile writes to a temporary file and replaces the target only here, so leaving earlier
    // does not touch an existing sidecar. Write errors on the way also surface here as false.
    return file.commit();
}

bool SidecarManager::saveSidecar(SharedLmvImage image) const {
    if (!image || !image->preset()) return false;
    return writeSnapshot(snapshot(image));
}

// Snapshots are taken in this loop, on the caller's thread, before anything is queued. The tasks
// keep a plain pointer to this manager, so it must outlive them. True means queued, not written:
// the tasks drop the result of each write.
bool SidecarManager::saveSidecars(const std::vector<SharedLmvImage>& images) {
    if (!m_executor) return false;
    std::vector<QSharedPointer<BaseTask>> tasks;
    for (const SharedLmvImage& image : images)
        tasks.push_back(QSharedPointer<SaveSidecarTask>::create(snapshot(image), this));
    m_executor->execute(tasks, ExecutionPolicy::Background);
    return true;
}

bool SidecarManager::deleteSidecar(SharedLmvImage image) {
    if (!image) return false;
    const bool removed = QFile::remove(getSidecarFilePath(image));
    // Only a file that really was removed, with loading switched on, can change what the image
    // shows, so other cases emit nothing.
    if (removed && m_loadingEnabled) emit reloadImage(image);
    return removed;
}

// The member is set before the signal, so a slot that asks sidecarLoadingEnabled already sees the
// new value. The signal is sent even when the value did not change.
void SidecarManager::setSidecarLoadingEnabled(bool enabled) {
    m_loadingEnabled = enabled;
    QSettings().setValue(QLatin1String(kLoadingKey), enabled);
    emit reloadAllImages();
}

void SidecarManager::setSidecarSavingEnabled(bool enabled) {
    m_savingEnabled = enabled;
    QSettings().setValue(QLatin1String(kSavingKey), enabled);
}
