#include "XmlChecks.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QIODevice>
#include <QXmlStreamReader>

namespace {

// Reads tokens up to the root element, an error or the end; true at a declaration, with the
// error raised on the reader.
bool prologHasDocumentType(QXmlStreamReader& reader) {
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::DTD:
                reader.raiseError(documentTypeRefusal());
                return true;
            case QXmlStreamReader::StartElement:
            case QXmlStreamReader::Invalid:
                return false;
            default:
                break;
        }
    }
    return false;
}

}  // namespace

QString documentTypeRefusal() {
    return QCoreApplication::translate("XmlChecks",
                                       "it holds a document type declaration, which is not "
                                       "accepted in this file");
}

bool refuseDocumentType(QXmlStreamReader& reader) {
    QIODevice* device = reader.device();
    if (!device) return false;
    const qint64 start = device->pos();
    if (prologHasDocumentType(reader)) return true;
    // The prolog was clean: the reader starts over, so its caller sees the whole document.
    device->seek(start);
    reader.setDevice(device);
    return false;
}

bool refuseDocumentType(QXmlStreamReader& reader, const QByteArray& data) {
    reader.clear();
    reader.addData(data);
    if (prologHasDocumentType(reader)) return true;
    reader.clear();
    reader.addData(data);
    return false;
}
