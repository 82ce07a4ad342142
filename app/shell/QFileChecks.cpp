#include "QFileChecks.h"

#include <unistd.h>

#include "FileChecks.h"

bool openRegularFile(QFile& file, QIODevice::OpenMode extra, QString* why) {
    // A compiled-in resource is no file of the file system and never blocks.
    if (file.fileName().startsWith(QLatin1Char(':'))) {
        if (file.open(QIODevice::ReadOnly | extra)) return true;
        if (why) *why = file.fileName() + QStringLiteral(": ") + file.errorString();
        return false;
    }
    std::string reason;
    const int fd =
        filecheck::openRegular(QFile::encodeName(file.fileName()).toStdString(), &reason);
    if (fd < 0) {
        if (why)
            *why = file.fileName() + QStringLiteral(": ") + QString::fromLocal8Bit(reason.c_str());
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (why) *why = file.fileName() + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

QString whyNotRegularFile(const QString& path) {
    if (path.startsWith(QLatin1Char(':')))
        return QFile::exists(path) ? QString() : QStringLiteral("no such resource");
    return QString::fromLocal8Bit(
        filecheck::whyNotRegular(QFile::encodeName(path).toStdString()).c_str());
}
