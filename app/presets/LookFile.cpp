/*
 * Reads a look catalogue into groups and writes it back without dropping elements it does not
 * understand. fromFile() hands each group element to LookGroup and stores other elements as text,
 * which toXml() appends after the groups. The stored read error links the two directions: once it
 * is set, saveWithout() refuses to write, so a partial read cannot replace the full document.
 */
#include "LookFile.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "LookGroup.h"
#include "LookXml.h"
#include "QFileChecks.h"
#include "XmlChecks.h"

LookFile* LookFile::fromFile(const QString& path, const QString& rootParent,
                             const QString& guidPrefix) {
    auto* file = new LookFile;
    file->m_filePath = path;
    QFile in(path);
    QString why;
    if (!openRegularFile(in, QIODevice::Text, &why)) {
        // Nothing read: nothing may be written over it either.
        const QString named = path + QStringLiteral(": ");
        // The path is cut off the front because LookDirectoryLoader::problems() puts it there
        // again; otherwise it would show twice.
        file->m_readError = why.startsWith(named) ? why.mid(named.size()) : why;
        qWarning().noquote() << "Look catalogue" << path << "not read:" << why;
        return file;
    }
    const QString relativeFolder =
        QDir(rootParent).relativeFilePath(QFileInfo(path).absolutePath());
    QXmlStreamReader xml(&in);
    refuseDocumentType(xml);
    lookxml::readChildren(xml, [&] {
        // Returning without reading further leaves the reader inside the root element, so the same
        // loop goes on with its children and stops at the root's end tag.
        if (xml.name() == QLatin1String("looks")) return true;  // entered: its children follow
        if (xml.name() == QLatin1String("group")) {
            LookGroup* group = LookGroup::fromXml(xml, rootParent, relativeFolder, guidPrefix);
            group->setLookFile(file);
            file->m_groups.append(group);
        } else {
            file->m_kept << lookxml::captureElement(xml);
        }
        return true;
    });
    if (xml.hasError()) {
        file->m_readError =
            QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        qWarning().noquote() << "Look catalogue" << path
                             << "read in part, not written back:" << file->m_readError;
    }
    return file;
}

QByteArray LookFile::toXml(const Look* omitted) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(false);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("looks"));
    for (const LookGroup* group : m_groups) group->toXml(xml, omitted);
    lookxml::writeCaptured(xml, m_kept);
    xml.writeEndElement();
    xml.writeEndDocument();
    while (bytes.endsWith('\n')) bytes.chop(1);
    // Whatever line ends the writer left are stripped first, so the document ends in exactly one.
    bytes.append('\n');
    return bytes;
}

bool LookFile::save(const QString& path) const {
    // No look matches null, because LookGroup::appendLook() refuses null looks.
    return saveWithout(path, nullptr);
}

bool LookFile::saveWithout(const QString& path, const Look* omitted) const {
    if (!m_readError.isEmpty()) return false;
    // QSaveFile collects the data in a temporary file and replaces the target only in commit(), so
    // an early return leaves the old catalogue as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = toXml(omitted);
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
