// File names that are not valid UTF-8: decoded and encoded back to the same bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDecoder>
#include <QTextEncoder>
#include <memory>

#include "FileNameCodec.h"

namespace {

// Sends raw file-name bytes through the application's text codec and back, and checks that no byte
// is lost or changed. exactCodec installs the codec and finds it by name; each test calls it
// first, so the codec is in place before QFile translates names. One table of valid and broken
// names feeds both the whole-name and the piecewise test, and the last test repeats the trip with
// a real file on disk.
QTextCodec* exactCodec() {
    // The static initialiser runs once, so the codec is installed a single time however many tests
    // ask for it.
    static QTextCodec* codec = [] {
        FileNameCodec::installForUtf8Locale();
        return QTextCodec::codecForName("X-UTF-8-Exact-Names");
    }();
    return codec;
}

const struct {
    const char* what;
    QByteArray bytes;
    bool asQtDecodesIt;  // valid UTF-8, which Qt's own codec decodes the same
} kNames[] = {
    {"ASCII", "plain name.jpg", true},
    {"two-byte UTF-8", "caf\xc3\xa9.jpg", true},
    {"four-byte UTF-8", "\xf0\x9f\x93\xb7.jpg", true},
    // Qt's codec drops it; a name keeps it.
    {"a leading byte-order mark",
     "\xef\xbb\xbf"
     "a.jpg",
     false},
    {"a Latin-1 byte", "caf\xe9.jpg", false},
    {"bytes that lead nothing", "\xff\xfe\x80.jpg", false},
    {"an overlong slash",
     "a\xc0\xaf"
     "b",
     false},
    {"an encoded surrogate",
     "a\xed\xa0\x80"
     "b",
     false},
    {"past U+10FFFF",
     "a\xf4\x90\x80\x80"
     "b",
     false},
    {"a sequence cut short",
     "a\xe2\x82"
     "b",
     false},
    {"a sequence cut by the end", "ab\xe2\x82", false},
};

}  // namespace

TEST(FileNameCodec, EveryNameDecodesAndEncodesBackToItsBytes) {
    QTextCodec* codec = exactCodec();
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(QTextCodec::codecForLocale(), codec) << "the locale's coding is UTF-8 here";
    for (const auto& n : kNames) {
        const QString decoded = codec->toUnicode(n.bytes);
        EXPECT_EQ(codec->fromUnicode(decoded), n.bytes) << n.what;
        EXPECT_EQ(QFile::encodeName(QFile::decodeName(n.bytes)), n.bytes) << n.what;
        // Names marked false need only survive the round trip, since Qt's own decoding of them
        // differs.
        if (n.asQtDecodesIt) {
            EXPECT_EQ(decoded, QString::fromUtf8(n.bytes)) << n.what;
        }
        // A replacement character would no longer tell which byte it stood for, so the name could
        // not be encoded back.
        EXPECT_FALSE(decoded.contains(QChar::ReplacementCharacter)) << n.what;
    }
    // An undecodable byte becomes 0xDC00 plus its value, here 0xDC00 + 0xE9 = 0xDCE9. Valid UTF-8
    // never yields a lone low surrogate, so encoding can tell it from a real "é", U+00E9.
    EXPECT_EQ(codec->toUnicode("caf\xe9"), QString("caf") + QChar(0xDCE9));
}

// Streams hand the bytes over in pieces that may cut a sequence; the pieces give the whole.
TEST(FileNameCodec, PiecesOfAStreamDecodeAndEncodeAsTheWhole) {
    QTextCodec* codec = exactCodec();
    ASSERT_NE(codec, nullptr);
    for (const auto& n : kNames) {
        const QString whole = codec->toUnicode(n.bytes);
        // The decoder keeps its state between calls: the "é" arrives as C3 and then A9, and C3
        // alone is not yet a broken byte.
        std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder());
        QString pieces;
        for (char c : n.bytes) pieces += decoder->toUnicode(&c, 1);
        // A sequence cut by the end of the stream waits for bytes that never come.
        if (QByteArray(n.what) != "a sequence cut by the end") {
            EXPECT_EQ(pieces, whole) << n.what;
        }

        std::unique_ptr<QTextEncoder> encoder(codec->makeEncoder());
        QByteArray encoded;
        // The four-byte name holds the pair D83D DCF7. The encoder has to remember D83D, since
        // DCF7 on its own would stand for the raw byte F7.
        for (QChar c : whole) encoded += encoder->fromUnicode(&c, 1);
        EXPECT_EQ(encoded, n.bytes) << n.what;
    }
}

TEST(FileNameCodec, AFileWithALatin1NameIsListedAndOpened) {
    ASSERT_NE(exactCodec(), nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The name is put together as bytes and created with open(), so the codec has no say in how
    // the last part is written to disk.
    const QByteArray bytes = QFile::encodeName(folder.path()) + "/caf\xe9.jpg";
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "data", 4), 4);
    ::close(fd);

    const QString named = QFile::decodeName(bytes);
    EXPECT_TRUE(QFileInfo(named).isFile());
    const QStringList listed = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_EQ(listed.size(), 1);
    QFile file(QDir(folder.path()).filePath(listed.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.errorString().toStdString();
    EXPECT_EQ(file.readAll(), "data");
    // The listing and the direct decoding must agree on one spelling, or the same file would go by
    // two names.
    EXPECT_EQ(QDir(folder.path()).filePath(listed.first()), named);
}
