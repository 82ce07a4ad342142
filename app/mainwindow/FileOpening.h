// FileOpening: the window's opening of photographs. Every road that opens files ends in add(): a
// lone folder stands for its files, unsupported files are named in a message, the rest join the
// open files. It asks for photographs with the open dialog (from the last folder opened), gathers
// the desktop's file-open events for 100 ms into one batch, keeps the open files as the last
// session (the setting "LastSessionImages") and reopens them, and names files that are gone. It
// owns the batch and tells the window by signals what to open, count and remember.
#ifndef KESTRUM_FILEOPENING_H
#define KESTRUM_FILEOPENING_H

#include <QObject>
#include <QStringList>
#include <string>

class OpenFileManager;
class QWidget;

class FileOpening : public QObject {
    Q_OBJECT
public:
    // The window is the parent of the dialogs; the open files are the window's.
    FileOpening(QWidget* window, OpenFileManager* files);

    // The files (a lone folder: its files) join the open files, with background calculation
    // when asked; unsupported ones are named in a message.
    void add(QStringList files, bool append, bool calcBG);
    // The open dialog; the chosen files are asked to open.
    void openFilesDialog();
    // A desktop file-open event: the paths of one batch are asked to open together 100 ms after
    // the first.
    void openLater(const QString& path);
    // The message that some files (named when given) cannot be opened.
    void reportUnsupported(const QString& message, const QStringList& files = {});
    // The message that files of the recent files or the last session are gone.
    void reportMissing(const QStringList& files);

    // The open files become the last session; false when none are open.
    bool rememberSession();
    // Whether a last session is stored.
    static bool hasSession();
    // The last session's files that still exist are asked to open, the others reported; the
    // session is forgotten.
    void reopenSession();

signals:
    // Files to open, appended to the open files.
    void openRequested(QStringList paths);
    // Supported files joined the open files; `files` are all that were asked for.
    void filesAdded(QStringList files, QStringList supported);
    void usageCounted(std::string category, std::string name, double value);

private:
    QWidget* m_window;
    OpenFileManager* m_files;
    // The paths of the file-open events gathered for the next batch.
    QStringList m_batch;
    bool m_batchScheduled = false;
};

#endif
