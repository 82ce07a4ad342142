// Shared helpers of the open-file tests: a recorder of the list's signals in the order they
// come and documents made without files; the waits are the documents tests' own.
#ifndef KESTRUM_TESTS_OPENFILES_SUPPORT_H
#define KESTRUM_TESTS_OPENFILES_SUPPORT_H

#include <QStringList>

#include "OpenFileManager.h"
#include "documents_support.h"

namespace openfiles_test {

// Each signal as one line: its name and arguments; images are written as their file names.
class Recorder {
public:
    // The connections have no context object and last as long as the manager, while the lambdas
    // hold a pointer to this recorder. It must therefore stay where it is, neither copied for use
    // nor destroyed, as long as the manager can still send signals.
    explicit Recorder(OpenFileManager& m) {
        // Takes the part after the last slash of each path and joins the parts with commas. An
        // empty list gives an empty text, so it is written as "images()".
        auto names = [](const QList<SharedLmvImage>& images) {
            QStringList out;
            for (const SharedLmvImage& image : images)
                out << image->filePath().section(QLatin1Char('/'), -1);
            return out.join(QLatin1Char(','));
        };
        // The other lambdas hold a copy of this one, and with it the pointer to the recorder, so
        // they all write to the same lines in the order the signals arrive.
        auto add = [this](const QString& line) { lines << line; };
        QObject::connect(&m, &OpenFileManager::currentFileWillChange,
                         [add] { add(QStringLiteral("willChange")); });
        QObject::connect(&m, &OpenFileManager::openFilesChanged, [add](QStringList f, bool a) {
            QStringList n;
            for (const QString& p : f) n << p.section(QLatin1Char('/'), -1);
            // The append flag is written as 1 or 0. The arguments are filled in one after the
            // other, so a file name containing %2 would be replaced as well; test names must avoid
            // such text.
            add(QStringLiteral("files(%1,%2)").arg(n.join(QLatin1Char(','))).arg(a));
        });
        QObject::connect(&m, &OpenFileManager::currentFileIndexChanged, [add](int i, int p, int o) {
            add(QStringLiteral("index(%1,%2,%3)").arg(i).arg(p).arg(o));
        });
        QObject::connect(&m, &OpenFileManager::currentPageChanged,
                         [add, names](QList<SharedLmvImage> images) {
                             add(QStringLiteral("page(%1)").arg(names(images)));
                         });
        QObject::connect(&m, &OpenFileManager::requestPreloadImages,
                         [add, names](QList<SharedLmvImage> images) {
                             add(QStringLiteral("preload(%1)").arg(names(images)));
                         });
        QObject::connect(&m, &OpenFileManager::openImagesChanged,
                         [add, names](QList<SharedLmvImage> images) {
                             add(QStringLiteral("images(%1)").arg(names(images)));
                         });
        QObject::connect(&m, &OpenFileManager::nextFileSelected,
                         [add](int i) { add(QStringLiteral("next(%1)").arg(i)); });
        QObject::connect(&m, &OpenFileManager::previousFileSelected,
                         [add](int i) { add(QStringLiteral("previous(%1)").arg(i)); });
        QObject::connect(&m, &OpenFileManager::imagesClosed,
                         [add] { add(QStringLiteral("closed")); });
        QObject::connect(&m, &OpenFileManager::closedImageName, [add](QString p) {
            add(QStringLiteral("closedName(%1)").arg(p.section(QLatin1Char('/'), -1)));
        });
    }
    // Returns the lines and empties the record, so the next check sees only what came after this
    // call. Calling it and ignoring the result skips the signals of a setup step.
    QStringList take() {
        QStringList out = lines;
        lines.clear();
        return out;
    }
    // Public so that a test can watch the number of lines while it waits, without emptying them as
    // take does.
    QStringList lines;
};

// Documents "/photos/0.jpg" … for the given count; no file behind them.
inline QList<SharedLmvImage> makeImages(int count, int first = 0) {
    QList<SharedLmvImage> images;
    // Numbering starts at first: (1, 99) gives the single document "/photos/99.jpg", and a count
    // of 0 an empty list. Every call makes new documents, so two calls can give equal paths but
    // never the same objects.
    for (int i = first; i < first + count; ++i)
        images << SharedLmvImage::create(QStringLiteral("/photos/%1.jpg").arg(i));
    return images;
}

using docs_test::processQueued;
using docs_test::waitUntil;
using test_support::holdsFor;

}  // namespace openfiles_test

#endif
