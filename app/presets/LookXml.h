// The reading loop that every element of a look catalogue uses: the child elements of the
// element the reader stands on, up to the first end tag, the end of the document or an error.
#ifndef KESTRUM_LOOKXML_H
#define KESTRUM_LOOKXML_H

#include <QXmlStreamReader>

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

}  // namespace lookxml

#endif
