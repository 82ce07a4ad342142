// The locale's 8-bit coding made exact for names that are not valid UTF-8. Under a UTF-8 locale
// Qt turns each byte of a broken sequence into U+FFFD, so such a file name cannot be turned back
// into its bytes and the file cannot be opened. This codec decodes valid UTF-8 as UTF-8 and each
// byte of an invalid sequence b (0x80-0xFF) as the lone surrogate U+DC00 + b, which it encodes
// back to b: command-line arguments, folder listings and paths handed to the system keep their
// bytes.
#ifndef KESTRUM_FILENAMECODEC_H
#define KESTRUM_FILENAMECODEC_H

#include <QTextCodec>

class FileNameCodec : public QTextCodec {
public:
    // Makes the codec the locale's when the locale's coding is UTF-8; true when it is in use.
    // Call after the application object has set the locale up.
    static bool installForUtf8Locale();

    QByteArray name() const override;
    int mibEnum() const override;

protected:
    QString convertToUnicode(const char* in, int length, ConverterState* state) const override;
    QByteArray convertFromUnicode(const QChar* in, int length,
                                  ConverterState* state) const override;
};

#endif
