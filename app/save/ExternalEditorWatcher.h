// ExternalEditorWatcher: hands one open photograph to an outside photo editor and announces
// each save of its file there, so that the main window can load the new content. Editors save
// by writing a temporary file and renaming it over the photograph, which ends a file watch:
// the path is watched again once it exists, and a change is announced after 500 ms without
// further change.
#ifndef KESTRUM_EXTERNALEDITORWATCHER_H
#define KESTRUM_EXTERNALEDITORWATCHER_H

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "LmvImage.h"

class QTimer;

class ExternalEditorWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietMs = 500;

    explicit ExternalEditorWatcher(QObject* parent = nullptr);
    ~ExternalEditorWatcher() override;

    // Watches the image's file and opens it in the editor; returns at once.
    void startEditing(SharedLmvImage image);

    // The program of the setting "ExternalEditorPath" when it is an executable file, else the
    // installed editor that the environment finds; empty when there is none.
    static QString editorProgram();

signals:
    void imageUpdatedExternally(SharedLmvImage image);

private:
    struct Handler;
    void fileChanged(const QString& path);
    void settled(Handler* handler);
    void watchAgain();

    QFileSystemWatcher m_watcher;
    QStringList m_paths;
    QList<Handler*> m_handlers;
};

#endif
