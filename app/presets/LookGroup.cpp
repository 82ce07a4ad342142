/*
 * Builds look groups from a catalogue element or from a folder's table files, and writes them back
 * as XML. Both ways of building add looks through appendLook(), which makes the group their owner
 * and announces them; removeLook() and the destructor are where looks are deleted. Content that
 * cannot be turned into a look is kept as text and written after the looks.
 */
#include "LookGroup.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "Environment.h"
#include "LookXml.h"

namespace {

// Initializing this constant registers the pointer type with Qt's meta-type system under the given
// name.
const int kGroupMetaType = qRegisterMetaType<LookGroup*>("LookGroup*");

}  // namespace

bool isLookFileSuffix(const QString& suffix) {
    static const char* const extensions[] = {"cube",   "3dl", "lut", "dat",
                                             "davlut", "itx", "m3d", "mga"};
    // Lower-casing lets "CUBE" match "cube"; a file without a suffix matches nothing.
    const QString lower = suffix.toLower();
    for (const char* e : extensions)
        if (lower == QLatin1String(e)) return true;
    return false;
}

LookGroup::LookGroup(QObject* parent) : ExpandableGroup(parent) {
    (void)kGroupMetaType;
}

LookGroup::LookGroup(const QString& name, QObject* parent) : ExpandableGroup(parent) {
    m_names.insert(QStringLiteral("user"), name);
}

LookGroup::LookGroup(const QString& folder, const QMap<QString, QString>& names, QObject* parent)
    : ExpandableGroup(parent), m_names(names), m_folder(folder) {}

LookGroup::~LookGroup() {
    // Only the looks are deleted; the catalogue pointer is not owned.
    qDeleteAll(m_looks);
}

QString LookGroup::name(QString lang) const {
    return Look::pickName(m_names, lang);
}

void LookGroup::setName(const QString& name, QString lang) {
    // Only a null language falls back to the current one; an empty string that is not null is used
    // as a key itself.
    if (lang.isNull()) lang = Environment::languageIsoCode();
    m_names[lang] = name;
}

void LookGroup::readNames(QXmlStreamReader& xml) {
    Look::readNames(xml, m_names);
}

void LookGroup::writeNames(QXmlStreamWriter& xml) const {
    Look::writeNames(xml, m_names);
}

LookGroup* LookGroup::fromXml(QXmlStreamReader& xml, const QString& rootParent,
                              const QString& relativeFolder, const QString& guidPrefix) {
    auto* group = new LookGroup;
    group->m_folder = QDir(rootParent).filePath(relativeFolder);
    lookxml::readChildren(xml, [&] {
        if (xml.name() == QLatin1String("names")) {
            group->readNames(xml);
        } else if (xml.name() == QLatin1String("look")) {
            // Read from its own text, so a look that is refused is kept as it was.
            const QString text = lookxml::captureElement(xml);
            QXmlStreamReader element(text);
            // The new reader stands before the document, so it is moved onto the look's start tag,
            // the position that fromXml() gets in the main reader for a group.
            element.readNextStartElement();
            if (Look* look = Look::fromXml(element, rootParent, relativeFolder, guidPrefix))
                group->appendLook(look);
            else
                group->m_kept << text;
        } else {
            group->m_kept << lookxml::captureElement(xml);
        }
        return true;
    });
    return group;
}

LookGroup* LookGroup::fromPath(const QString& rootParent, const QString& relativeFolder,
                               const QString& guidPrefix) {
    auto* group = new LookGroup;
    // The part up to the first slash is the root's own name and is dropped: "looks/film/warm" is
    // named "film/warm", while the root folder "looks" has no slash and gets an empty name.
    const int slash = relativeFolder.indexOf(QLatin1Char('/'));
    group->m_names.insert(QStringLiteral("user"),
                          slash < 0 ? QString() : relativeFolder.mid(slash + 1));
    group->m_folder = QDir(rootParent).filePath(relativeFolder);
    const QFileInfoList files = QDir(group->m_folder).entryInfoList(QDir::Files, QDir::NoSort);
    for (const QFileInfo& file : files) {
        if (isLookFileSuffix(file.suffix()))
            group->appendLook(
                Look::fromPath(rootParent, relativeFolder, file.fileName(), guidPrefix));
    }
    return group;
}

void LookGroup::toXml(QXmlStreamWriter& xml, const Look* omitted) const {
    xml.writeStartElement(QStringLiteral("group"));
    writeNames(xml);
    for (const Look* look : m_looks)
        if (look != omitted) look->toXml(xml);
    // Kept elements go last whatever their place in the source, so their order relative to the
    // looks can change on a rewrite.
    lookxml::writeCaptured(xml, m_kept);
    xml.writeEndElement();
}

void LookGroup::appendLook(Look* look) {
    if (!look) return;
    // The look is in the list and knows its group before the signal goes out, so a directly
    // connected receiver sees the finished state. The look must not belong to another group, as
    // each group deletes its looks.
    m_looks.append(look);
    look->setGroup(this);
    emit lookAdded(look);
}

void LookGroup::appendLook(std::unique_ptr<Look> look) {
    appendLook(look.release());
}

void LookGroup::removeLook(QModelIndex index) {
    if (!index.model()) return;
    const QVariant value = index.data(Qt::UserRole + 1);
    // The type is checked first because the index may come from a model that stores something else
    // under this role.
    if (value.userType() != qMetaTypeId<Look*>()) return;
    Look* look = value.value<Look*>();
    const int position = m_looks.indexOf(look);
    if (!look || position < 0) return;
    // The look leaves the list before the signal and is deleted after it, so a directly connected
    // receiver can still reach the object through the index but no longer finds it in looks().
    m_looks.removeAt(position);
    emit lookRemoved(index);
    delete look;
}

Look* LookGroup::look(const QString& name, QString lang) const {
    for (Look* look : m_looks)
        if (look->name(lang) == name) return look;
    return nullptr;
}
