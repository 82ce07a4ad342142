// Helpers of the looks tests: files of a fixture tree, waits that keep the event loop running.
#ifndef KESTRUM_TESTS_LOOKS_SUPPORT_H
#define KESTRUM_TESTS_LOOKS_SUPPORT_H

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <functional>

#include "../support/event_waits.h"
#include "LookDirectoryLoader.h"
#include "LookFile.h"
#include "LookGroup.h"

namespace looks_test {

// What a loader made lives as long as the process in the program; a test deletes it.
struct LoadedLooks {
    explicit LoadedLooks(const QString& root, const QString& prefix = QString()) : loader(root) {
        loader.load(prefix);
    }
    ~LoadedLooks() {
        const QList<LookGroup*> all = loader.groups();
        qDeleteAll(all);
        qDeleteAll(loader.files());
    }
    LookDirectoryLoader loader;
};

// Writes `bytes` to root/relative, making its folders.
inline bool write(const QString& root, const QString& relative, const QByteArray& bytes = "x") {
    const QString path = QDir(root).filePath(relative);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

inline QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the event loop until the condition holds or 30 s have passed; returns the condition.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    return test_support::waitUntil(condition, timeoutMs);
}

using test_support::processQueued;

// A 3-D table of `size` points per side that maps every colour through `f` (0..1 per channel).
inline QByteArray cube(int size, const std::function<void(double&, double&, double&)>& f) {
    QByteArray text = "LUT_3D_SIZE " + QByteArray::number(size) + "\n";
    for (int b = 0; b < size; ++b)
        for (int g = 0; g < size; ++g)
            for (int r = 0; r < size; ++r) {
                double R = r / double(size - 1), G = g / double(size - 1), B = b / double(size - 1);
                f(R, G, B);
                text += QByteArray::number(R, 'f', 4) + ' ' + QByteArray::number(G, 'f', 4) + ' ' +
                        QByteArray::number(B, 'f', 4) + '\n';
            }
    return text;
}

}  // namespace looks_test

#endif
