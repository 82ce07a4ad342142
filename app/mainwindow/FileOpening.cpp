/*
 * Turns requests to open files into lists of paths, and a list of paths into open images. The
 * dialog, the batch timer and the stored session open nothing themselves: they emit openRequested,
 * and its receiver has to pass the list on. add() filters a list by format and hands the supported
 * part to the OpenFileManager. The session and the dialog's starting path are kept in QSettings,
 * so they outlast this object.
 */
#include "FileOpening.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include "Environment.h"
#include "MessageBoxDialog.h"
#include "OpenFileManager.h"

namespace {

const char* const kSessionKey = "LastSessionImages";

QString lastOpenPath() {
    return QSettings()
        .value(QStringLiteral("LastOpenPath"),
               QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        .toString();
}

}  // namespace

FileOpening::FileOpening(QWidget* window, OpenFileManager* files)
    : QObject(window), m_window(window), m_files(files) {}

void FileOpening::add(QStringList files, bool append, bool calcBG) {
    // Only a lone folder is expanded, and only one level deep, since QDir::Files leaves subfolders
    // out. A folder among several paths goes through the format check like a file.
    if (files.size() == 1 && QFileInfo(files.first()).isDir()) {
        const QDir dir(files.first());
        QStringList entries;
        for (const QString& name : dir.entryList(QDir::Files, QDir::NoSort))
            entries.append(dir.absoluteFilePath(name));
        if (entries.isEmpty()) {
            QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(),
                            tr("The folder %1 holds no files to open.")
                                .arg(QDir::toNativeSeparators(dir.absolutePath())),
                            QMessageBox::Ok, m_window);
            box.setObjectName(QStringLiteral("smallMessageBox"));
            box.exec();
            return;
        }
        files = entries;
    }
    const QStringList supported = OpenFileManager::supportedFileList(files);
    if (supported.size() < files.size()) {
        QStringList unsupported;
        // The comparison is by path text, so a path passes only if supportedFileList() returned it
        // unchanged. If a.jpg, b.txt and c.jpg are given and the two pictures come back, 2 < 3
        // holds, b.txt is named in the message and the other two go on.
        for (const QString& path : files)
            if (!supported.contains(path)) unsupported << path;
        reportUnsupported(QString(), unsupported);
    }
    if (supported.isEmpty()) return;
    emit usageCounted("import", "image_opened", supported.size());
    const int opened = m_files->images().size();
    m_files->addFiles(supported, append, calcBG);
    emit imagesAdded(m_files->images().mid(opened));
    // For a lone folder `files` is by now the list of its files, so receivers never see the
    // folder's own path here.
    emit filesAdded(files, supported);
}

void FileOpening::openFilesDialog() {
    // With an empty argument the text is "Images ()", and the cut at the first space leaves
    // "Images". For the extensions jpg and png the loop then builds "Images (*.jpg *.png ", and
    // trimming the last space before the bracket gives "Images (*.jpg *.png)".
    QString filter = tr("Images (%1)").arg(QString()).split(QLatin1Char(' ')).first();
    filter += QStringLiteral(" (");
    for (const QString& extension : Environment::supportedExtensions())
        filter += QStringLiteral("*.") + extension + QLatin1Char(' ');
    filter = filter.trimmed() + QLatin1Char(')');
    const QStringList chosen = QFileDialog::getOpenFileNames(
        m_window, tr("Select one or more files to open"), lastOpenPath(), filter);
    if (!chosen.isEmpty())
        QSettings().setValue(QStringLiteral("LastOpenPath"), QDir(chosen.first()).path());
    // A cancelled dialog gives an empty list, which is emitted as well, so a receiver has to
    // accept one.
    emit openRequested(chosen);
}

void FileOpening::openLater(const QString& path) {
    // The first path of a batch starts the timer and later ones do not restart it: paths arriving
    // at 0, 40 and 90 ms go out together at about 100 ms. The timer fires from the event loop, so
    // the first path is already in the batch by then.
    if (!m_batchScheduled) {
        m_batchScheduled = true;
        QTimer::singleShot(100, this, [this] {
            const QStringList files = m_batch;
            emit openRequested(files);
            m_batchScheduled = false;
            m_batch.clear();
        });
    }
    m_batch.append(path);
}

void FileOpening::reportUnsupported(const QString& message, const QStringList& files) {
    QMessageBox box;
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setText(message.isEmpty() ? tr("One or more files are in unsupported format") : message);
    // The files by name (the first ten, then how many more), then what is read.
    constexpr int kNamed = 10;
    QStringList names;
    // Of 12 files the first ten are named and "and 2 more" follows, which keeps the message box to
    // a readable size.
    for (const QString& path : files.mid(0, kNamed)) {
        // A folder given as "dir/" has no file name; an empty argument has no name at all.
        const QString name = QFileInfo(path).fileName();
        names << (!name.isEmpty()  ? name
                  : path.isEmpty() ? tr("an empty file name")
                                   : QDir::toNativeSeparators(path));
    }
    QString text;
    if (!names.isEmpty()) {
        text = tr("Not opened: %1").arg(names.join(QStringLiteral(", ")));
        if (files.size() > kNamed)
            text += QLatin1Char(' ') + tr("and %n more", "", files.size() - kNamed);
        text += QStringLiteral("\n\n");
    }
    box.setInformativeText(text + tr("Supported files formats are: ") +
                           Environment::supportedFileTypes().join(QLatin1Char(' ')));
    box.setStandardButtons(QMessageBox::Ok);
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setStyleSheet(QStringLiteral(
            "  QPushButton:hover {border-color: rgba(255,255,255,255);} QPushButton{border-color: "
            "rgba(66,128,146,255); background-color: rgba(66,128,146,255); color: "
            "rgba(61,61,61,255);}"));
    box.exec();
}

void FileOpening::reportMissing(const QStringList& files) {
    if (files.isEmpty()) return;
    QString title;
    QString message;
    if (files.size() > 1) {
        title = tr("Missing recent files");
        message = tr("Some files can't be opened because they were moved or deleted.");
    } else {
        title = tr("Missing recent file");
        // The name is escaped so that characters such as < and & show as themselves if the dialog
        // treats the message as rich text.
        message = tr("The file %1 can't be opened because it was moved or deleted.")
                      .arg(QFileInfo(files.first()).fileName().toHtmlEscaped());
    }
    MessageBoxDialog dialog(title, message, {{MessageBoxDialog::Ok, tr("OK")}}, m_window);
    dialog.exec();
}

bool FileOpening::rememberSession() {
    const QList<SharedLmvImage> images = m_files->images();
    // With nothing open, the session stored earlier is left as it is rather than replaced by an
    // empty list.
    if (images.isEmpty()) return false;
    QStringList paths;
    for (const SharedLmvImage& image : images) paths.append(image->filePath());
    QSettings().setValue(QLatin1String(kSessionKey), paths);
    return true;
}

bool FileOpening::hasSession() {
    return !QSettings().value(QLatin1String(kSessionKey)).toStringList().isEmpty();
}

void FileOpening::reopenSession() {
    QSettings settings;
    const QStringList stored = settings.value(QLatin1String(kSessionKey)).toStringList();
    if (stored.isEmpty()) return;
    QStringList existing;
    QStringList missing;
    // Both lists keep the stored order. If one of three stored files is gone, the other two go out
    // in a single request and the third is named in a message after it.
    for (const QString& path : stored) (QFile::exists(path) ? existing : missing).append(path);
    if (!existing.isEmpty()) emit openRequested(existing);
    if (!missing.isEmpty()) reportMissing(missing);
    settings.remove(QLatin1String(kSessionKey));
}
