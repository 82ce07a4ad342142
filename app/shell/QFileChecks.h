// Qt's side of the regular-file checks (FileChecks.h): a QFile opened for reading only when it
// names a regular file, without blocking on a named pipe or a device.
#ifndef KESTRUM_QFILECHECKS_H
#define KESTRUM_QFILECHECKS_H

#include <QFile>
#include <QString>

// Opens `file` (its file name set) read-only, with `extra` mode flags such as QIODevice::Text,
// when it is a regular file or a link to one, or a compiled-in resource (":/..."). False with
// the reason, naming the file, in `why`.
bool openRegularFile(QFile& file, QIODevice::OpenMode extra = QIODevice::NotOpen,
                     QString* why = nullptr);

// Why `path` cannot be read as a file ("a folder, not a file"), without the name; empty when it
// is a regular file. Never opens it.
QString whyNotRegularFile(const QString& path);

#endif
