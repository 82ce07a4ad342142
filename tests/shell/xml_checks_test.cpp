// The prolog check every reader of the program's XML files makes first.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "XmlChecks.h"

namespace {

struct PrologCase {
    const char* what;
    const char* text;
    bool refused;
};

const PrologCase kProlog[] = {
    {"bare root", "<root><a>1</a></root>", false},
    {"declaration, comment and instruction",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><?pi x?>\n<root><a>1</a></root>",
     false},
    {"internal subset with an entity",
     "<?xml version=\"1.0\"?>\n<!DOCTYPE root [<!ENTITY e \"eeee\">]>\n<root><a>&e;</a></root>",
     true},
    {"external identifier only", "<!DOCTYPE root SYSTEM \"root.dtd\"><root><a>1</a></root>", true},
    {"after a comment", "<!-- c -->\n<!DOCTYPE root><root><a>1</a></root>", true},
    // Not well-formed: left to the reader, which reports it as before.
    {"broken prolog", "<?xml version=\"1.0\"?><!-- c <root/>", false},
    {"text that is no XML", "\x89PNG not xml at all", false},
};

// The first start element and the text of <a> as the caller's reader sees them next.
QString readRest(QXmlStreamReader& reader) {
    QString seen;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartDocument()) seen += "[doc]";
        if (reader.isStartElement()) seen += "<" + reader.name().toString() + ">";
        if (reader.isCharacters() && !reader.isWhitespace()) seen += reader.text().toString();
    }
    return seen;
}

}  // namespace

TEST(XmlChecks, RefusesADocumentTypeAndOtherwiseRewinds) {
    for (const PrologCase& c : kProlog) {
        SCOPED_TRACE(c.what);
        QByteArray bytes(c.text);
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        QXmlStreamReader onDevice(&device);
        EXPECT_EQ(refuseDocumentType(onDevice), c.refused);
        QXmlStreamReader onData;
        EXPECT_EQ(refuseDocumentType(onData, bytes), c.refused);
        for (QXmlStreamReader* reader : {&onDevice, &onData}) {
            if (c.refused) {
                EXPECT_TRUE(reader->hasError());
                EXPECT_EQ(reader->errorString(), documentTypeRefusal());
                // Nothing more is read, so nothing is expanded.
                EXPECT_EQ(readRest(*reader), QString());
                EXPECT_EQ(reader->errorString(), documentTypeRefusal());
            } else {
                // The caller reads the document from its start, as without the check.
                QByteArray again(c.text);
                QXmlStreamReader plain(again);
                const QString expected = readRest(plain);
                EXPECT_EQ(readRest(*reader), expected);
                EXPECT_EQ(reader->hasError(), plain.hasError());
                EXPECT_EQ(reader->errorString(), plain.errorString());
            }
        }
    }
}

TEST(XmlChecks, ALongCleanFileIsReadWholeAfterTheCheck) {
    // The check reads a buffer's worth of the file; the caller still gets every element. A
    // refusal stands where the declaration ends.
    QTemporaryDir dir;
    const QString path = dir.filePath("long.xml");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<?xml version=\"1.0\"?>\n<root>");
    for (int i = 0; i < 20000; ++i) out.write("<a>1</a>\n");
    out.write("</root>");
    out.close();
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
    QXmlStreamReader reader(&in);
    EXPECT_FALSE(refuseDocumentType(reader));
    int elements = 0;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement) ++elements;
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(elements, 20001);

    QByteArray declared(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE root [\n<!ENTITY e \"e\">\n]>\n<root/>");
    QXmlStreamReader refused(declared);
    EXPECT_TRUE(refuseDocumentType(refused, declared));
    EXPECT_EQ(refused.lineNumber(), 4);
}
