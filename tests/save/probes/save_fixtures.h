// Shared pieces of the save tests and the save probe: pictures to save, the event-loop wait,
// and a save run that records its signals.
#ifndef KESTRUM_TESTS_SAVE_FIXTURES_H
#define KESTRUM_TESTS_SAVE_FIXTURES_H

#include <QImage>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "LmvImage.h"
#include "SaveFilesTask.h"

namespace save_test {

// A smooth picture with some detail, written to path in the format of its suffix.
bool writePicture(const QString& path, int width = 96, int height = 64);
// Small files: written with their folders made; read back, "<missing>" when absent.
bool writeFile(const QString& path, const QByteArray& content);
QByteArray readFile(const QString& path);
// Runs the event loop until the condition holds or the time is up; returns the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 60000);

// The signals of one save, collected on the GUI thread.
struct SaveRecord {
    int started = -1;
    struct Processed {
        int status;
        QString from;
        QString to;
        QString correctionFailure;
    };
    QList<Processed> processed;
    int presets = 0;
    int finishedCount = 0;
    QList<QString> savedPaths;
    int failed = -1;
};

// Connects the task's signals to a record (fileProcessed blocking, as the main window does).
void record(SaveFilesTask* task, SaveRecord* into);

QList<SharedLmvImage> documentsFor(const QStringList& paths);

}  // namespace save_test

#endif
