/*
 * Reads a preset file into groups and ungrouped presets, writes them back, and finds or removes
 * presets by name. Reading streams through the document and notes on each preset the place it came
 * from, which lookupIn() later uses to find the same preset in a fresh read. A document that
 * breaks off yields what was complete before the break, with its groups locked against saving.
 * Groups are raw pointers that fromFile() hands on to its caller, while ungrouped presets are
 * reference-counted.
 */
#include "PresetFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>

#include "Environment.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "QFileChecks.h"
#include "XmlChecks.h"

namespace {

QString documentError(const QString& path, const QXmlStreamReader& reader) {
    return QCoreApplication::translate("PresetFile", "%1, line %2, column %3: %4")
        .arg(path)
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reader.errorString());
}

void logStreamError(const QXmlStreamReader& reader) {
    qDebug() << "   Error Type:" << int(reader.error());
    qDebug() << " Error String:" << reader.errorString();
    qDebug() << "  Line Number:" << reader.lineNumber();
    qDebug() << "Column Number:" << reader.columnNumber();
    qDebug() << " Char. Offset:" << reader.characterOffset();
}

// What was read before a break stays in memory only: never saved over the file, never deleted.
void keepFromRewriting(const QList<PresetGroup*>& groups) {
    // The read-only mark is what makes PresetDirectorySaver::save() pass over the group.
    for (PresetGroup* group : groups) {
        group->setReadOnly(true);
        group->setErasable(false);
    }
}

}  // namespace

QString PresetFile::profilesElementName() {
    return QLatin1String(Environment::productProfile().profilesElement);
}

// Failure shows in the error text, not in the return type: a file that cannot be opened gives an
// empty result without a loaded path, and a broken document gives a partial one.
PresetFile PresetFile::fromFile(const QString& path, bool withoutParams, bool system,
                                bool withIcons) {
    PresetFile result;
    QFile file(path);
    QString why;
    if (!openRegularFile(file, QIODevice::Text, &why)) {
        result.m_errorString = why;
        qWarning().noquote() << "cannot read preset file" << result.m_errorString;
        return result;
    }
    result.m_loadedPath = path;
    const QString root = profilesElementName();
    QXmlStreamReader reader(&file);
    refuseDocumentType(reader);
    int groupElement = 0;  // counts dropped groups too, so places stay stable
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement()) continue;
        const QStringRef name = reader.name();
        // Stepping over the root lets the loop reach its children. A document under an unknown
        // root name is skipped whole and gives no presets and no error.
        if (name == root) continue;
        if (name == QLatin1String("group")) {
            PresetGroup* group = PresetGroup::fromXml(reader, withoutParams, system, withIcons);
            for (const SharedPreset& preset : group->presets())
                preset->fileGroupIndex = groupElement;
            // Counted before the checks that may drop the group. With three group elements and the
            // second dropped, the third one's presets carry 2, although their group sits at index
            // 1 of m_groups.
            ++groupElement;
            // The group in which the document broke is incomplete, so it is deleted; its name is
            // saved first for the warning below.
            if (reader.hasError()) {
                logStreamError(reader);
                result.m_skippedGroupName = group->name(QString());
                delete group;
                break;
            }
            // Groups with a uuid are kept only when the AI engine is there.
            if (!group->uuid().isEmpty() && !Environment::aiEngine()) {
                delete group;
                continue;
            }
            group->setFileName(path);
            result.m_groups.append(group);
        } else if (name == QLatin1String("profile")) {
            // Taken before the append, so it equals the preset's position in m_ungroupedPresets,
            // where lookupIn() looks first. The group index -1 marks a preset outside any group.
            const int index = result.m_ungroupedPresets.size();
            SharedPreset preset = Preset::fromXml(reader, withoutParams, system, withIcons);
            if (reader.hasError()) break;
            preset->fileGroupIndex = -1;
            preset->fileIndex = index;
            result.m_ungroupedPresets.append(preset);
        } else {
            reader.skipCurrentElement();
        }
    }
    // Also reached when the break lies between elements, where neither branch of the loop saw it.
    if (reader.hasError()) {
        result.m_errorString = documentError(path, reader);
        qWarning().noquote()
            << "preset file read in part:" << result.m_errorString
            << (result.m_skippedGroupName.isEmpty()
                    ? QString()
                    : QStringLiteral("(group \"%1\" skipped)").arg(result.m_skippedGroupName));
        keepFromRewriting(result.m_groups);
    }
    return result;
}

bool PresetFile::save(const QString& path, bool forExport) const {
    // Comes before any writing: the path may be the very file the presets were loaded from, and
    // commit() replaces it.
    for (PresetGroup* group : m_groups) group->ensureParamsAreInitialized();
    for (const SharedPreset& preset : m_ungroupedPresets) preset->ensureParamsAreInitialized();

    // Writes to a temporary file, so the old file at the path stays whole until commit() succeeds.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QXmlStreamWriter writer(&file);
    writer.writeStartDocument();
    writer.writeStartElement(profilesElementName());
    for (PresetGroup* group : m_groups) group->toXml(writer, forExport);
    for (const SharedPreset& preset : m_ungroupedPresets) preset->toXml(writer, forExport);
    writer.writeEndElement();  // no end-of-document line break
    // The writer and the device report a short write only after a flush; commit() alone
    // would rename a cut file into place.
    if (writer.hasError() || !file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void PresetFile::removeUngroupedPreset(const QString& name) {
    for (int i = 0; i < m_ungroupedPresets.size(); ++i) {
        if (m_ungroupedPresets[i]->name() == name) {
            m_ungroupedPresets.removeAt(i);
            return;
        }
    }
}

// An ungrouped match ends the search after that one preset. Without one, each group is asked and
// loses the preset it returns, so several groups can lose one. The file on disk is unchanged until
// save().
void PresetFile::removePreset(const QString& name) {
    for (int i = 0; i < m_ungroupedPresets.size(); ++i) {
        if (m_ungroupedPresets[i]->name() == name) {
            m_ungroupedPresets.removeAt(i);
            return;
        }
    }
    for (PresetGroup* group : qAsConst(m_groups)) {
        // Holding the shared pointer keeps the preset alive while the group lets go of it.
        const SharedPreset preset = group->preset(name, QString());
        if (preset) group->removePreset(preset);
    }
}

SharedPreset PresetFile::preset(const QString& name) {
    for (const SharedPreset& preset : qAsConst(m_ungroupedPresets))
        if (preset->name() == name) return preset;
    for (PresetGroup* group : qAsConst(m_groups))
        if (const SharedPreset preset = group->preset(name, QString())) return preset;
    return SharedPreset();
}

// The caller owns the new group; it is not added to m_groups and gets no file name here.
PresetGroup* PresetFile::ungroupedAsGroup(const QString& name) const {
    auto* group = new PresetGroup;
    group->setName(name, QStringLiteral("user"));
    group->setPresets(m_ungroupedPresets);
    return group;
}

// Reads the file once, with parameters, when the lookup is made, not at each call, so later
// changes to the file are not seen. Copies of the returned function share that one read.
std::function<SharedPreset(const Preset&)> PresetFile::lookupIn(const QString& path) {
    // The groups read live as long as the lookup.
    auto file = std::shared_ptr<PresetFile>(new PresetFile(fromFile(path, false, false, true)),
                                            [](PresetFile* f) {
                                                qDeleteAll(f->m_groups);
                                                delete f;
                                            });
    return [file](const Preset& wanted) -> SharedPreset {
        const QString name = wanted.name();
        // A place alone is not enough, since the file may have changed after the wanted preset was
        // loaded; the name must agree as well.
        auto confirmed = [&](const SharedPreset& candidate) {
            return candidate && candidate->fileIndex == wanted.fileIndex &&
                   candidate->fileGroupIndex == wanted.fileGroupIndex && candidate->name() == name;
        };
        if (wanted.fileIndex >= 0) {
            if (wanted.fileGroupIndex < 0) {
                // value() gives a null pointer for an index past the end, which confirmed()
                // rejects.
                const SharedPreset candidate = file->m_ungroupedPresets.value(wanted.fileIndex);
                if (confirmed(candidate)) return candidate;
            } else {
                // All groups are tried because fileGroupIndex counts dropped groups too and so
                // cannot index m_groups; confirmed() picks out the right one.
                for (PresetGroup* group : qAsConst(file->m_groups)) {
                    const SharedPreset candidate = group->presets().value(wanted.fileIndex);
                    if (confirmed(candidate)) return candidate;
                }
            }
        }
        // Without a confirmed place, the first preset of that name is taken, wherever it is in the
        // file; null if there is none.
        return file->preset(name);
    };
}
