/*
 * Pairs a file system watch with one quiet timer per edited image. startEditing() records the
 * path, builds a Handler with its timer and then launches the editor, so the watch is in place
 * before the editor can write. A reported change restarts the timers, and settled() runs when one
 * expires: it renews the watches, checks that the files exist and emits the signal. Paths and
 * handlers are kept until the watcher is destroyed.
 */
#include "ExternalEditorWatcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

#include "Environment.h"

struct ExternalEditorWatcher::Handler {
    // Weak, so that waiting for an editor does not keep the photograph loaded; settled() emits
    // nothing once it is gone.
    QWeakPointer<LmvImage> image;
    QTimer* quiet = nullptr;
};

namespace {

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

}  // namespace

ExternalEditorWatcher::ExternalEditorWatcher(QObject* parent) : QObject(parent) {
    // Queued connections need the type registered under the name used in the signal.
    qRegisterMetaType<SharedLmvImage>("SharedLmvImage");
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this,
            &ExternalEditorWatcher::fileChanged);
}

ExternalEditorWatcher::~ExternalEditorWatcher() {
    // Handlers are plain structs and must be deleted here; their timers are children of this
    // object and go with it.
    qDeleteAll(m_handlers);
}

QString ExternalEditorWatcher::editorProgram() {
    const QString configured = QSettings().value(QStringLiteral("ExternalEditorPath")).toString();
    if (isExecutableFile(configured)) return configured;
    const QString installed = Environment::getPhotoshopPath();
    return isExecutableFile(installed) ? installed : QString();
}

void ExternalEditorWatcher::startEditing(SharedLmvImage image) {
    if (!image) return;
    const QString path = QFileInfo(image->filePath()).absoluteFilePath();
    // Kept apart from the watcher's own list, which loses a path when its file is replaced;
    // watchAgain() compares the two.
    if (!m_paths.contains(path)) m_paths << path;
    m_watcher.addPath(path);

    auto* handler = new Handler;
    handler->image = image;
    handler->quiet = new QTimer(this);
    handler->quiet->setSingleShot(true);
    handler->quiet->setInterval(kQuietMs);
    connect(handler->quiet, &QTimer::timeout, this, [this, handler] { settled(handler); });
    m_handlers << handler;

    // Started directly with the path as its one argument: no shell reads the path.
    const QString editor = editorProgram();
    if (!editor.isEmpty()) {
        if (!QProcess::startDetached(editor, {path}))
            qWarning() << "The external editor could not be started:" << editor;
    } else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        qWarning() << "No application opens" << path;
    }
}

void ExternalEditorWatcher::fileChanged(const QString&) {
    watchAgain();
    for (Handler* handler : qAsConst(m_handlers))
        handler->quiet->start();  // restarts while changes keep coming
}

void ExternalEditorWatcher::watchAgain() {
    const QStringList watched = m_watcher.files();
    for (const QString& path : qAsConst(m_paths))
        if (!watched.contains(path) && QFileInfo::exists(path)) m_watcher.addPath(path);
}

void ExternalEditorWatcher::settled(Handler* handler) {
    watchAgain();
    // A file that is still missing (an editor between its writes) is waited for.
    for (const QString& path : qAsConst(m_paths)) {
        if (!QFileInfo::exists(path)) {
            handler->quiet->start();
            return;
        }
    }
    // The strong reference keeps the image alive while directly connected receivers run.
    const SharedLmvImage image = handler->image.toStrongRef();
    if (image) emit imageUpdatedExternally(image);
}
