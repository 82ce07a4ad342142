// The reading loop that every element of a look catalogue uses: the child elements of the
// element the reader stands on, up to the first end tag, the end of the document or an error.
#ifndef KESTRUM_LOOKXML_H
#define KESTRUM_LOOKXML_H

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace lookxml {

// `child` is called on each start element and must read it to its end tag; it returns false to
// end the loop.
template <typename Child>
void readChildren(QXmlStreamReader& xml, Child child) {
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (!child()) return;
        } else if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::Invalid) {
            return;
        }
    }
}

// The element the reader stands on, with all its content, as XML text; the reader ends on the
// element's end tag (or at an error). Elements a reader cannot take are kept this way and
// written back as they were.
inline QString captureElement(QXmlStreamReader& xml) {
    QString text;
    QXmlStreamWriter out(&text);
    out.writeCurrentToken(xml);
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid) break;
        if (token == QXmlStreamReader::StartElement) ++depth;
        if (token == QXmlStreamReader::EndElement) --depth;
        out.writeCurrentToken(xml);
    }
    return text;
}

// Writes elements kept by captureElement into `out` as they were.
inline void writeCaptured(QXmlStreamWriter& out, const QStringList& kept) {
    for (const QString& text : kept) {
        QXmlStreamReader in(text);
        while (!in.atEnd()) {
            const QXmlStreamReader::TokenType token = in.readNext();
            if (token == QXmlStreamReader::Invalid) break;
            if (token != QXmlStreamReader::StartDocument && token != QXmlStreamReader::EndDocument)
                out.writeCurrentToken(in);
        }
    }
}

}  // namespace lookxml

#endif
