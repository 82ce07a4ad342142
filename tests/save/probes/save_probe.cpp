// Saves the pictures of a folder into another folder with the interactive save task and prints
// what the task reported, one line each: "processed <status>\t<message>", then
// "finished <saved> <failed>" and "entries <names in the target folder>".
// Usage: save_probe SOURCE_DIR TARGET_DIR [--fsize-limit BYTES]
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <csignal>
#include <cstdio>

#include "Environment.h"
#include "LmvSaveFilesTask.h"
#include "save_fixtures.h"

// System libraries that keep what they allocate for the process: fontconfig's caches and the
// offscreen platform's screen.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libqoffscreen\nleak:QScreen::QScreen\n";
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    if (argc == 5 && QByteArray(argv[3]) == "--fsize-limit") {
        // Writes beyond the limit fail with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = rlim_t(QByteArray(argv[4]).toLongLong());
        const rlimit bounds{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &bounds) != 0) return 3;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Environment::initApp(QStringLiteral("Lumora"), QStringLiteral("Lumora Kestrum v5"),
                         QStringLiteral("5.1.0.3237"));
    Environment::setBinDirectory(QStringLiteral(LMV_LIB_DIR));
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    QStringList paths;
    for (const QString& name : QDir(source).entryList(QDir::Files, QDir::Name))
        paths << QDir(source).filePath(name);

    SaveDialogOptions options;
    options.saveLocation = 1;
    options.customSaveLocation = target;
    options.overwriteMode = 1;
    options.lmvSaveSettings.fJpegQuality = 0.9f;
    auto task =
        QSharedPointer<LmvSaveFilesTask>::create(save_test::documentsFor(paths), options, false);
    save_test::SaveRecord record;
    save_test::record(task.data(), &record);
    task->start();
    if (!save_test::waitUntil([&] { return record.finishedCount > 0; }, 120000)) return 4;
    QTextStream out(stdout);
    for (const auto& p : record.processed)
        out << "processed " << p.status << '\t'
            << (p.status == 0 ? QString() : SaveFilesTask::failureMessage(p.status, p.from, p.to))
            << '\n';
    out << "finished " << record.savedPaths.size() << ' ' << record.failed << '\n';
    out << "entries "
        << QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ')
        << '\n';
    return 0;
}
