/*
 * Builds looks from a catalogue element or from a bare file, and writes them back as XML. Both
 * static makers return a new Look that the caller owns, with its folder under the root's parent
 * and a guid hashed from prefix and relative path. Reading keeps what it cannot interpret, an odd
 * order text or an unknown element, so that toXml can put it out again.
 */
#include "Look.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "Environment.h"
#include "LookXml.h"
#include "LutCatalogue.h"

QString calculateGuid(const QString& text) {
    return QString::fromStdString(md5(text.toUtf8().toStdString()));
}

// Refusing a leading dot covers "." and ".." as well. fromXml joins the name to a folder, so a
// name such as "../a.cube" would otherwise point outside it.
bool isSinglePathComponent(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.startsWith(QLatin1Char('.'));
}

namespace {

const int kLookMetaType = qRegisterMetaType<Look*>("Look*");

}  // namespace

Look::Look() {
    (void)kLookMetaType;
}

// The path is hashed without a prefix and its folder part is not stored, so filePath() uses the
// looks location until setFolder is called.
Look::Look(const QString& relativePath, const QMap<QString, QString>& names)
    : m_fileName(QFileInfo(relativePath).fileName()),
      m_names(names),
      m_guid(calculateGuid(relativePath)) {}

QString Look::pickName(const QMap<QString, QString>& names, QString lang) {
    if (lang.isEmpty()) lang = Environment::languageIsoCode();
    // With names for "de" and "en" and the language "fr", neither "fr" nor "user" is found and the
    // English name is returned.
    for (const QString& key : {lang, QStringLiteral("user"), QStringLiteral("en")}) {
        const auto it = names.constFind(key);
        if (it != names.constEnd()) return it.value();
    }
    return names.isEmpty() ? QString() : names.first();
}

QString Look::name(QString lang) const {
    return pickName(m_names, lang);
}

void Look::setName(const QString& name, QString lang) {
    // Only a null language means that of the interface. An empty but non-null one writes to the
    // empty key, where readNames puts names without a language.
    if (lang.isNull()) lang = Environment::languageIsoCode();
    m_names[lang] = name;
}

QString Look::filePathWitoutName() const {
    if (m_folder.isEmpty()) return Environment::looksLocation();
    return m_folder.endsWith(QLatin1Char('/')) ? m_folder : m_folder + QLatin1Char('/');
}

QString Look::filePathinGroup() const {
    return filePathWitoutName() + m_fileName;
}

QString Look::filePath() const {
    return filePathinGroup();
}

void Look::readNames(QXmlStreamReader& xml, QMap<QString, QString>& names) {
    // Both branches read their element to its end, which leaves the reader ready for the next
    // child.
    lookxml::readChildren(xml, [&xml, &names] {
        if (xml.name() != QLatin1String("name")) {
            xml.skipCurrentElement();
            return true;
        }
        // A name without a language is kept under the empty key, so nothing read is lost.
        const QString lang = xml.attributes().value(QLatin1String("lang")).toString();
        names[lang] = xml.readElementText(QXmlStreamReader::SkipChildElements);
        return true;
    });
}

void Look::readNames(QXmlStreamReader& xml) {
    readNames(xml, m_names);
}

void Look::writeNames(QXmlStreamWriter& xml, const QMap<QString, QString>& names) {
    xml.writeStartElement(QStringLiteral("names"));
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        xml.writeStartElement(QStringLiteral("name"));
        if (!it.key().isEmpty()) xml.writeAttribute(QStringLiteral("lang"), it.key());
        xml.writeCharacters(it.value());
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void Look::writeNames(QXmlStreamWriter& xml) const {
    writeNames(xml, m_names);
}

Look* Look::fromXml(QXmlStreamReader& xml, const QString& rootParent, const QString& relativeFolder,
                    const QString& guidPrefix) {
    auto* look = new Look;
    look->m_folder = QDir(rootParent).filePath(relativeFolder);
    bool refused = false;
    lookxml::readChildren(xml, [&] {
        const auto element = xml.name();
        if (element == QLatin1String("names")) {
            look->readNames(xml);
        } else if (element == QLatin1String("filename")) {
            const QString fileName = xml.readElementText(QXmlStreamReader::SkipChildElements);
            if (!fileName.isEmpty() && !isSinglePathComponent(fileName)) {
                qWarning() << "Look file name refused:" << fileName << "in" << look->m_folder;
                // Reading goes on after a refusal, so that the reader ends up behind this look and
                // the caller can continue with the next one.
                refused = true;
                return true;
            }
            look->m_fileName = fileName;
            if (!rootParent.isEmpty() && !fileName.isEmpty()) {
                const QString relative = relativeFolder + QLatin1Char('/') + fileName;
                const QString full = rootParent + QLatin1Char('/') + relative;
                // The guid is set only if the file exists. With the folder "Looks/Film" and the
                // file "a.cube" it is the hash of the prefix followed by "Looks/Film/a.cube";
                // otherwise it stays empty.
                if (QFileInfo(full).isFile())
                    look->m_guid = calculateGuid(guidPrefix + relative);
                else
                    qDebug() << "Cube file not found" << full;
            }
        } else if (element == QLatin1String("order")) {
            bool ok = false;
            const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
            // "12" sets the order to 12. "1.5" fails, so m_order stays -1 and the text is kept for
            // toXml.
            const int order = text.toInt(&ok, 10);
            if (ok)
                look->m_order = order;
            else
                look->m_orderText = text;
        } else {
            look->m_kept << lookxml::captureElement(xml);
        }
        return true;
    });
    if (refused) {
        delete look;
        return nullptr;
    }
    return look;
}

Look* Look::fromPath(const QString& rootParent, const QString& relativeFolder,
                     const QString& fileName, const QString& guidPrefix) {
    auto* look = new Look;
    look->m_fileName = fileName;
    look->m_folder = QDir(rootParent).filePath(relativeFolder);
    // Hashes the same form of path as fromXml, so one file gets the same guid by either way, but
    // here the disk is not checked.
    look->m_guid = calculateGuid(guidPrefix + relativeFolder + QLatin1Char('/') + fileName);
    for (const char* ending :
         {".3dl", ".lut", ".cube", ".dat", ".davlut", ".itx", ".m3d", ".mga"}) {
        // The case of the ending does not matter: "Warm.CUBE" has 9 characters, less 5 for ".cube"
        // leaves "Warm". A file with another ending gets no name at all.
        if (fileName.endsWith(QLatin1String(ending), Qt::CaseInsensitive)) {
            look->m_names[QStringLiteral("user")] =
                fileName.left(fileName.size() - int(qstrlen(ending)));
            break;
        }
    }
    return look;
}

void Look::toXml(QXmlStreamWriter& xml) const {
    xml.writeStartElement(QStringLiteral("look"));
    writeNames(xml);
    xml.writeStartElement(QStringLiteral("filename"));
    xml.writeCharacters(m_fileName);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("order"));
    // The kept text is written only while m_order is -1; a look that never had an order element
    // gets "-1".
    xml.writeCharacters(m_order == -1 && !m_orderText.isEmpty() ? m_orderText
                                                                : QString::number(m_order));
    xml.writeEndElement();
    lookxml::writeCaptured(xml, m_kept);
    xml.writeEndElement();
}
