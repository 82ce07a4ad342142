// The external-editor hand-off: the editor is started with the file, and each save there
// (by temporary file and rename, as editors do) is announced once.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "../support/event_waits.h"
#include "ExternalEditorWatcher.h"
#include "save_fixtures.h"

namespace {

// Whether the watcher's quiet time after a change is running.
bool waitsOutAChange(const ExternalEditorWatcher& watcher) {
    for (const QTimer* timer : watcher.findChildren<QTimer*>())
        if (timer->isActive()) return true;
    return false;
}

bool saveByRename(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.commit();
}

// Receives the file URLs that QDesktopServices would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class ExternalEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        photo = dir.filePath("photo.jpg");
        ASSERT_TRUE(save_test::writePicture(photo));
        QDesktopServices::setUrlHandler("file", &catcher, "open");
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler("file");
        QSettings().remove("ExternalEditorPath");
    }
    QTemporaryDir dir;
    QString photo;
    UrlCatcher catcher;
};

}  // namespace

TEST_F(ExternalEditor, EachSaveThereIsAnnouncedOnce) {
    auto images = save_test::documentsFor({photo});
    ExternalEditorWatcher watcher;
    QSignalSpy updated(&watcher, &ExternalEditorWatcher::imageUpdatedExternally);
    watcher.startEditing(images.first());
    ASSERT_EQ(catcher.opened.size(), 1);  // no editor configured: the desktop opens it
    EXPECT_EQ(catcher.opened.first(), QUrl::fromLocalFile(photo));

    for (int save = 1; save <= 2; ++save) {
        // A burst of writes within the quiet time counts as one save.
        ASSERT_TRUE(saveByRename(photo, "first part"));
        ASSERT_TRUE(save_test::waitUntil([&] { return waitsOutAChange(watcher); }, 5000))
            << "the first part is noticed";
        ASSERT_TRUE(saveByRename(photo, "whole"));
        ASSERT_TRUE(save_test::waitUntil([&] { return updated.count() == save; }, 5000))
            << "save " << save;
        // A later quiet time without writes announces nothing more.
        EXPECT_TRUE(test_support::holdsFor([&] { return updated.count() == save; },
                                           ExternalEditorWatcher::kQuietMs + 200));
    }
    EXPECT_EQ(updated.at(0).at(0).value<SharedLmvImage>(), images.first());
}

TEST_F(ExternalEditor, AClosedImageIsNotAnnounced) {
    auto images = save_test::documentsFor({photo});
    ExternalEditorWatcher watcher;
    QSignalSpy updated(&watcher, &ExternalEditorWatcher::imageUpdatedExternally);
    watcher.startEditing(images.first());
    QPointer<LmvImage> document = images.first().data();
    images.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(document.isNull()) << "the document is freed";
    ASSERT_TRUE(saveByRename(photo, "changed"));
    // Through two quiet times after the write, nothing is announced for the freed document.
    EXPECT_TRUE(test_support::holdsFor([&] { return updated.count() == 0; },
                                       ExternalEditorWatcher::kQuietMs * 2 + 200));
}

TEST_F(ExternalEditor, AConfiguredEditorGetsThePathAsItsOneArgument) {
    const QString script = dir.filePath("editor.sh");
    const QString log = dir.filePath("args.txt");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > '%1'\n").arg(log).toUtf8());
    }
    ASSERT_TRUE(
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QSettings().setValue("ExternalEditorPath", script);
    // A name a shell would split or expand stays one argument.
    const QString odd = dir.filePath("my photo; $(x).jpg");
    ASSERT_TRUE(QFile::copy(photo, odd));
    ExternalEditorWatcher watcher;
    watcher.startEditing(save_test::documentsFor({odd}).first());
    ASSERT_TRUE(save_test::waitUntil([&] { return QFileInfo(log).size() > 0; }, 5000));
    QFile args(log);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()), odd + "|");
    EXPECT_TRUE(catcher.opened.isEmpty());

    QSettings().setValue("ExternalEditorPath", dir.filePath("missing-editor"));
    EXPECT_TRUE(ExternalEditorWatcher::editorProgram().isEmpty());
}

#include "external_editor_test.moc"
