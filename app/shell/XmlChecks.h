// Checks every reader of the program's own XML files makes before it parses one. None of those
// files needs a document type declaration, and without one no entity can be declared, so no
// small file can expand into gigabytes of text.
#ifndef KESTRUM_XMLCHECKS_H
#define KESTRUM_XMLCHECKS_H

#include <QString>

class QByteArray;
class QXmlStreamReader;

// Reads the prolog of the document on `reader` (its device set, seekable and not read yet, or
// its data added) up to the first start element. A document type declaration there raises an
// error on the reader, which then reads nothing more, and the answer is true; otherwise the
// reader is set back to the start of its input and the answer is false. A document without a
// device or data is left alone.
bool refuseDocumentType(QXmlStreamReader& reader);

// The same for a reader on `data`: the reader is given `data` afresh.
bool refuseDocumentType(QXmlStreamReader& reader, const QByteArray& data);

// The reason given for a refused document, without the file's name.
QString documentTypeRefusal();

#endif
