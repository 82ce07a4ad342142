// Helpers shared by the shell tests.
#ifndef KESTRUM_SHELL_TEST_SUPPORT_H
#define KESTRUM_SHELL_TEST_SUPPORT_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// The private home of this test run (also HOME and the XDG folders' parent).
QString testHome();

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

#endif
