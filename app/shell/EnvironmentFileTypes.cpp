// Environment: the file types the program opens and the extensions that count as RAW images.
#include "Environment.h"

// Every one of these is read (camera files by LibRaw, the HEIF family by libheif), so the list
// the unsupported-files message shows is what the program opens; Photoshop files are not read
// and not listed.
QStringList Environment::supportedRawExtensions() {
    return {QStringLiteral("nef"), QStringLiteral("orf"),  QStringLiteral("cr2"),
            QStringLiteral("raw"), QStringLiteral("pef"),  QStringLiteral("arw"),
            QStringLiteral("nrw"), QStringLiteral("srw"),  QStringLiteral("rw2"),
            QStringLiteral("dng"), QStringLiteral("rwl"),  QStringLiteral("raf"),
            QStringLiteral("crw"), QStringLiteral("mrw"),  QStringLiteral("dcr"),
            QStringLiteral("cr3"), QStringLiteral("heif"), QStringLiteral("heic"),
            QStringLiteral("hif")};
}

void Environment::setSupportedFileTypes(const QStringList& types) {
    m_supportedFileTypes = types;
}

QStringList Environment::supportedFileTypes() {
    return m_supportedFileTypes;
}

QStringList Environment::supportedExtensions() {
    QStringList extensions;
    for (const QString& type : m_supportedFileTypes) {
        const QString lower = type.toLower();
        if (lower == QLatin1String("jpeg") || lower == QLatin1String("jpg"))
            extensions << QStringLiteral("jpg") << QStringLiteral("jpeg");
        else if (lower == QLatin1String("tiff") || lower == QLatin1String("tif"))
            extensions << QStringLiteral("tif") << QStringLiteral("tiff");
        else if (lower == QLatin1String("bmp"))
            extensions << QStringLiteral("bmp");
        else if (lower == QLatin1String("png"))
            extensions << QStringLiteral("png");
        else
            extensions << type;
    }
    return extensions;
}

bool Environment::isSupportedExtension(const QString& extension) {
    const QStringList extensions = supportedExtensions();
    return extensions.isEmpty() || extensions.contains(extension, Qt::CaseInsensitive);
}

bool Environment::isSupportedRawExtension(const QString& extension) {
    return supportedRawExtensions().contains(extension, Qt::CaseInsensitive);
}
