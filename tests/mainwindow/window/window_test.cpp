// The main window on the real loader and platform: its menus, enabled states, opening, one edit
// with its undo step, saving with the keep-or-close question, and the last session.
#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUrl>
#include <memory>

#include "../../support/file_dialogs.h"
#include "MessageBoxDialog.h"
#include "OpenFileManager.h"
#include "window_support.h"

namespace {

// Turns a menu into one string per action, with "-" for a separator, so that one comparison checks
// texts, order and grouping together. The texts keep their "&" mnemonic marks. A submenu counts as
// one entry under its title, and hidden actions are listed too because visibility is not looked
// at.
QStringList entries(QMenu* menu) {
    QStringList result;
    for (QAction* action : menu->actions())
        result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

}  // namespace

// The lists are read from a window that was constructed but never shown, so the menus must be
// complete once the constructor returns.
TEST_F(WindowTest, MenusListTheirCommandsInOrder) {
    WindowParts ui(makeWindow());
    QStringList titles;
    for (QAction* action : ui->menubar->actions()) titles.append(action->text());
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&View", "&Help"}));
    EXPECT_EQ(entries(ui->menuFile),
              QStringList({"&Open...", "Open Recent", "Reopen All Photos from Last Session", "-",
                           "&Save", "S&ave As...", "Sa&ve All", "-", "&Close", "C&lose All", "-",
                           "&Print...", "-", "&Quit"}));
    // The closing "-" belongs to the expected list: entries() reports a separator at the end of a
    // menu, although QMenu by default does not draw one there.
    EXPECT_EQ(entries(ui->menuEdit),
              QStringList({"Undo", "Redo", "-", "&Copy Settings", "&Paste Settings",
                           "S&ync Settings", "Sync Settings To A&ll", "-"}));
    EXPECT_EQ(entries(ui->menuView),
              QStringList({"&Single View", "&Dual View", "-", "&First Image", "Previous Image(s)",
                           "Next Image(s)", "&Last Image", "-", "Face, Blink, Smile Detection"}));
    // The help entry of another edition stays in the menu but is not shown.
    EXPECT_FALSE(ui->actionHelpQuillan->isVisible());
    EXPECT_EQ(ui->actionPasteSettings->shortcut(), QKeySequence(QStringLiteral("Ctrl+V")));
    EXPECT_EQ(ui->actionReopenAllPhotos->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Lumora Kestrum v5 - Retouching 2 Beta"));
    EXPECT_EQ(ui->pageGridView->accessibleName(), QStringLiteral("MainWindow/pageGridView"));
}

// The same list of commands is checked twice, disabled without a photo and enabled with one, so a
// command whose state never changes fails one of the two passes.
TEST_F(WindowTest, CommandsNeedAnOpenImage) {
    WindowParts ui(makeWindow());
    const QList<QAction*> imageCommands = {
        ui->actionSave,       ui->actionSaveAs,       ui->actionSaveAll,    ui->actionClose,
        ui->actionCloseAll,   ui->actionCopySettings, ui->actionSingleView, ui->actionDualView,
        ui->actionFirstImage, ui->actionPreviousPage, ui->actionNextPage,   ui->actionLastImage};
    // The object name is added to the message because a failure inside the loop would not
    // otherwise tell which action it was.
    for (QAction* action : imageCommands)
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_FALSE(ui->applyButton->isEnabled());
    EXPECT_FALSE(ui->actionSync->isEnabled());
    EXPECT_FALSE(ui->actionPasteSettings->isEnabled());
    // SetUp cleared the settings, so no last session is stored that could be reopened.
    EXPECT_FALSE(ui->actionReopenAllPhotos->isEnabled());
    EXPECT_TRUE(ui->actionOpen->isEnabled());
    // The window is never shown here, so isVisible() would be false for both pages. isVisibleTo()
    // asks whether the widget would appear if the window did, which tells the two pages apart.
    EXPECT_TRUE(ui->homeScreen->isVisibleTo(m_window.get()));
    EXPECT_FALSE(ui->pageGridView->isVisibleTo(m_window.get()));
    EXPECT_EQ(ui->applyButton->text(), QStringLiteral("Save"));

    // Nothing waits between this call and the checks below, so the enabled states and the change
    // of page must be in place when addFiles returns, whether or not the photo has finished
    // loading.
    m_window->addFiles({writePhoto(QDir(m_dir.path()), "a.jpg")}, true);
    for (QAction* action : imageCommands)
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_TRUE(ui->applyButton->isEnabled());
    // One open image: nothing follows it to sync forward to, but sync to all is offered.
    EXPECT_FALSE(ui->actionSync->isEnabled());
    EXPECT_TRUE(ui->actionSyncAll->isEnabled());
    EXPECT_FALSE(ui->homeScreen->isVisibleTo(m_window.get()));
    EXPECT_TRUE(ui->pageGridView->isVisibleTo(m_window.get()));
}

// Runs the whole path of the Open command: trigger the action, choose a file in the dialog, wait
// for the load, then compare the current image and the stored settings with that file.
TEST_F(WindowTest, OpenThroughTheFileDialogShowsTheCorrectedImage) {
    const QString path = writePhoto(QDir(m_dir.path()), "open.jpg");
    LMVMainWindow* window = makeWindow();
    window->show();
    // The handler has to be set up before the action is triggered, since trigger() does not return
    // until the dialog is closed. The helper's timer keeps firing in the dialog's own event loop
    // and finds it there.
    auto answered = answerNextModal([path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // A failed assertion returns from this handler, not from the test body around it.
        ASSERT_NE(dialog, nullptr);
        // Only the start and the end of the first filter are fixed, which leaves the formats
        // between them free to change.
        EXPECT_TRUE(dialog->nameFilters().first().startsWith(QStringLiteral("Images (*.")));
        EXPECT_TRUE(dialog->nameFilters().first().endsWith(QStringLiteral("*.png)")));
        // The dialog lists its folder in the background and may reset the chosen name meanwhile:
        // choose and accept until it closes.
        auto* retry = new QTimer(dialog);
        // The timer is a child of the dialog and so ends with it. Until then it repeats the choice
        // every 100 ms, which makes an attempt undone by a folder refresh harmless.
        QObject::connect(retry, &QTimer::timeout, dialog, [dialog, path] {
            testsupport::choosePath(dialog, path);
            // accept() is a protected slot of QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        retry->start(100);
    });
    WindowParts(window)->actionOpen->trigger();
    // No wait is needed: the flag is set before the handler runs, and trigger() has returned only
    // because the dialog was closed.
    ASSERT_TRUE(*answered);
    ASSERT_EQ(window->openFileManager()->images().size(), 1);
    const SharedLmvImage image = window->openFileManager()->images().first();
    // Loading goes on after the dialog has closed, so the corrected picture is asked for only once
    // the image is synced and shown.
    ASSERT_TRUE(waitForShown(image));
    EXPECT_FALSE(image->image(LmvImage::LowResCorrected).isNull());
    EXPECT_EQ(window->currentImage(), image);
    // QDir(path).path() does not step up to the parent folder; it gives back the path it was made
    // from. The expected value is therefore the path of open.jpg itself.
    EXPECT_EQ(QSettings().value("LastOpenPath").toString(), QDir(path).path());
    EXPECT_EQ(QSettings().value("recentFiles").toStringList(), QStringList({path}));
    EXPECT_TRUE(window->recentFilesMenu()->isEnabled());
}

// Presses one key and follows its effect in three places: the number of undo steps, the parameter
// value and the undo group of the window.
TEST_F(WindowTest, OneEditIsOneUndoStep) {
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "edit.jpg")});
    window->show();
    ASSERT_EQ(window->openFileManager()->images().size(), 1);
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    // The key press below names no photo, so this one must be loaded and be the current image
    // before the key is sent.
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    // Read after the load has settled, so that the later difference comes from the key press
    // alone.
    const int before = image->preset()->params(0)->iDynamic;
    QUndoStack* stack = image->undoStack();
    // Loading must leave the stack empty; otherwise a count of 1 below would not prove that the
    // key made exactly one step.
    ASSERT_EQ(stack->count(), 0);
    QTest::keyClick(window, Qt::Key_BracketRight);
    EXPECT_EQ(stack->count(), 1);
    // One press adds 5 and stops at 100: a value of 40 becomes 45, and 98 becomes 100 instead of
    // 103.
    EXPECT_EQ(image->preset()->params(0)->iDynamic, std::min(100, before + 5));
    EXPECT_TRUE(window->undoGroup()->canUndo());
    // A QUndoGroup passes undo on to its active stack. Undoing through the group therefore also
    // shows that the stack of the current image is the active one.
    window->undoGroup()->undo();
    EXPECT_EQ(image->preset()->params(0)->iDynamic, before);
}

// Saves two photos to a folder named in the settings, answers the closing question with its
// default button, then checks the files on disk, the emptied window and the stored session.
TEST_F(WindowTest, SaveWithStoredOptionsWritesACompleteCopyAndMayClose) {
    const QDir dir(m_dir.path());
    const QString a = writePhoto(dir, "a.jpg");
    // The second photo has another size, so the two copies can be told apart by their dimensions
    // without relying on the names they are saved under.
    const QString b = writePhoto(dir, "b.jpg", QSize(200, 300));
    QDir().mkpath(dir.filePath("out"));
    // The three settings together send the copies to "out". They go into the store that SetUp
    // cleared, and they are written before the window is made, so they are there whenever it reads
    // them.
    QSettings().setValue("bShouldUsePreservedSettings", true);
    QSettings().setValue("iSaveLocationOption", 1);
    QSettings().setValue("sCustomSaveLocation", dir.filePath("out"));
    LMVMainWindow* window = makeWindow({a, b});
    window->show();
    const QList<SharedLmvImage> images = window->openFileManager()->images();
    ASSERT_EQ(images.size(), 2);

    QString text;
    QString keep;
    // The class name limits the answer to message boxes; another kind of modal dialog that comes
    // up during the save is passed over. The handler writes to locals by reference, so the wait
    // for it has to stay in this scope.
    auto answered = answerNextModal(
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            text = box->text();
            // Both texts are read before the click, because the click closes the box.
            keep = box->findChild<QPushButton*>("keepButton")->text();
            EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Close photo(s)"));
            box->defaultButton()->click();
        },
        "QMessageBox");
    WindowParts(window)->actionSaveAll->trigger();
    // Saving may go on after trigger() returns, hence the wait, with a longer limit than the usual
    // 20 seconds. The flag and the handler belong to one timer call on the GUI thread, so the
    // texts are filled in when the wait ends.
    ASSERT_TRUE(waitFor([&] { return *answered; }, 60000));
    EXPECT_EQ(text, QStringLiteral("Corrections complete, 2 photo(s) saved."));
    EXPECT_EQ(keep, QStringLiteral("Done"));
    // Two complete copies and no temporary file beside them; the originals are untouched.
    const QDir out(dir.filePath("out"));
    // QDir::Hidden is needed for the count to include a leftover file whose name starts with a
    // dot.
    const QStringList written = out.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(written.size(), 2) << written.join(' ').toStdString();
    QList<QSize> sizes;
    for (const QString& name : written) {
        // read() decodes the pixels, which says more about a copy than its size, since a size can
        // be taken from the header alone.
        QImageReader reader(out.filePath(name));
        const QImage saved = reader.read();
        ASSERT_FALSE(saved.isNull())
            << name.toStdString() << ": " << reader.errorString().toStdString();
        sizes.append(saved.size());
    }
    // The sizes are looked up without regard to order, because the listing is sorted by names that
    // this test does not fix.
    EXPECT_TRUE(sizes.contains(QSize(320, 240)) && sizes.contains(QSize(200, 300)));
    EXPECT_EQ(QImageReader(a).size(), QSize(320, 240));
    // Closing two saved photos stores them as the last session first.
    EXPECT_TRUE(window->openFileManager()->images().isEmpty());
    // The session keeps the order in which the photos were opened.
    EXPECT_EQ(QSettings().value("LastSessionImages").toStringList(), QStringList({a, b}));
    EXPECT_TRUE(WindowParts(window)->actionReopenAllPhotos->isEnabled());
}

// One photo of two can be saved and the other cannot. A single box has to report both counts, name
// the failed file and offer a default button that leaves that file open.
TEST_F(WindowTest, FailedSavesAreReportedAndStayOpen) {
    const QDir dir(m_dir.path());
    const QString kept = writePhoto(dir, "kept.jpg");
    const QString target = writePhoto(dir, "target.jpg");
    const QString gone = dir.filePath("gone.jpg");
    // Opening needs gone.jpg to lead to a real file, so the link is made while its target exists.
    // Removing the target later leaves the path in the window's list with nothing behind it.
    ASSERT_TRUE(QFile::link(target, gone));
    QDir().mkpath(dir.filePath("out"));
    QSettings().setValue("bShouldUsePreservedSettings", true);
    QSettings().setValue("iSaveLocationOption", 1);
    QSettings().setValue("sCustomSaveLocation", dir.filePath("out"));
    LMVMainWindow* window = makeWindow({kept, gone});
    // The second original is a link whose file disappears before the save reads it again.
    ASSERT_TRUE(QFile::remove(target));
    QString text;
    QString informative;
    QString keep;
    auto answered = answerNextModal(
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            text = box->text();
            informative = box->informativeText();
            keep = box->findChild<QPushButton*>("keepButton")->text();
            box->defaultButton()->click();
        },
        "QMessageBox");
    WindowParts(window)->actionSaveAll->trigger();
    ASSERT_TRUE(waitFor([&] { return *answered; }, 60000));
    EXPECT_EQ(text,
              QStringLiteral("Corrections complete, 1 photo(s) saved.\n1 photo(s) not saved."));
    EXPECT_TRUE(
        informative.startsWith(QStringLiteral("Warning: 1 photo(s) was not saved.  Click")));
    // The file that was not written is named with its reason: the read failed, not the write.
    EXPECT_TRUE(
        informative.contains(QStringLiteral("gone.jpg was not saved: the photo cannot be read")))
        << informative.toStdString();
    // The label of this button depends on the result: it reads "Done" when both photos were saved,
    // and this text when one was not.
    EXPECT_EQ(keep, QStringLiteral("Leave photo(s) open"));
    const QStringList written = QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(written.size(), 1);
    // Only the beginning of the name is checked, so the naming of copies may add to it.
    EXPECT_TRUE(written.first().startsWith(QStringLiteral("kept")));
    // "Close photo(s)" closes only what was saved; one saved photo stores no session.
    EXPECT_EQ(window->openFileManager()->files(), QStringList({gone}));
    EXPECT_FALSE(QSettings().contains("LastSessionImages"));
}

// Walks through one session: three photos are closed and stored, two of them are deleted, and
// reopening brings back the one that is left.
TEST_F(WindowTest, CloseAllStoresTheLastSessionAndReopensIt) {
    const QDir dir(m_dir.path());
    const QStringList files = {writePhoto(dir, "1.jpg"), writePhoto(dir, "2.jpg"),
                               writePhoto(dir, "3.jpg")};
    LMVMainWindow* window = makeWindow(files);
    WindowParts ui(window);
    EXPECT_EQ(ui->applyButton->text(), QStringLiteral("Save"));
    ui->actionCloseAll->trigger();
    EXPECT_TRUE(window->openFileManager()->images().isEmpty());
    EXPECT_EQ(QSettings().value("LastSessionImages").toStringList(), files);
    EXPECT_TRUE(ui->actionReopenAllPhotos->isEnabled());
    // A second Close All with nothing open keeps what the first stored.
    ui->actionCloseAll->trigger();
    EXPECT_EQ(QSettings().value("LastSessionImages").toStringList(), files);

    // Index 0 stays on disk, so reopening has one file to open and two to report.
    QFile::remove(files.at(1));
    QFile::remove(files.at(2));
    QString message;
    // This message uses MessageBoxDialog, not QMessageBox, so both the class name given to the
    // helper and the cast have to name that class.
    auto answered = answerNextModal(
        [&](QWidget* modal) {
            message = qobject_cast<MessageBoxDialog*>(modal)->message();
            modal->close();
        },
        "MessageBoxDialog");
    ui->actionReopenAllPhotos->trigger();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(message,
              QStringLiteral("Some files can't be opened because they were moved or deleted."));
    EXPECT_EQ(window->openFileManager()->files(), QStringList({files.at(0)}));
    // Reopening used up the stored session: the key is gone and the command is disabled again,
    // although one photo is open.
    EXPECT_FALSE(QSettings().contains("LastSessionImages"));
    EXPECT_FALSE(ui->actionReopenAllPhotos->isEnabled());
}

TEST_F(WindowTest, UnsupportedFilesAreReportedOnceAndTheOthersOpen) {
    const QDir dir(m_dir.path());
    const QString photo = writePhoto(dir, "photo.jpg");
    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a photo");
    text.close();
    LMVMainWindow* window = makeWindow();
    int dialogs = 0;
    QString message, details;
    // The helper stops its timer before it calls the handler, so this answers one dialog. A second
    // modal dialog would find nothing here to close it.
    auto answered = answerNextModal([&](QWidget* modal) {
        ++dialogs;
        message = qobject_cast<QMessageBox*>(modal)->text();
        details = qobject_cast<QMessageBox*>(modal)->informativeText();
        modal->close();
    });
    // An empty argument and a folder given with a closing separator have no file name of their
    // own: they are named all the same.
    QDir().mkpath(dir.filePath("folder"));
    const QString folder = dir.filePath("folder") + QLatin1Char('/');
    // notes.txt exists and more.txt was never created, yet both are reported in the same way. The
    // empty string appears as "an empty file name", and the folder appears with its full path.
    window->addFiles(
        {photo, dir.filePath("notes.txt"), dir.filePath("more.txt"), QString(), folder}, true);
    EXPECT_TRUE(*answered);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(message, QStringLiteral("One or more files are in unsupported format"));
    // The files are named, and the formats listed are the ones that are read.
    EXPECT_TRUE(details.startsWith(QStringLiteral("Not opened: notes.txt, more.txt, an empty file "
                                                  "name, ") +
                                   QDir::toNativeSeparators(folder) + QStringLiteral("\n\n")))
        << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("Supported files formats are: JPEG TIF nef")));
    EXPECT_FALSE(details.contains(QStringLiteral("psd")));
    // The refused entries do not hold back the good one, which is opened by the same call.
    EXPECT_EQ(window->openFileManager()->files(), QStringList({photo}));
}

// The three calls build on one another in one window: inside.jpg from the first stays open, so the
// later lists contain it as well.
TEST_F(WindowTest, ALoneFolderStandsForItsFilesAndAFolderWithAFileDoesNot) {
    const QDir dir(m_dir.path());
    QDir().mkpath(dir.filePath("folder"));
    const QString inside = writePhoto(QDir(dir.filePath("folder")), "inside.jpg");
    const QString outside = writePhoto(dir, "outside.jpg");
    LMVMainWindow* window = makeWindow();
    window->addFiles({dir.filePath("folder")}, true);
    EXPECT_EQ(window->openFileManager()->files(), QStringList({inside}));
    // The default class name "QDialog" is enough for a message box too, since inherits() also
    // accepts derived classes.
    auto answered = answerNextModal([](QWidget* modal) { modal->close(); });
    window->addFiles({dir.filePath("folder"), outside}, true);
    EXPECT_TRUE(*answered);
    EXPECT_EQ(window->openFileManager()->files(), QStringList({inside, outside}));
    // A folder with nothing in it says so.
    QDir().mkpath(dir.filePath("empty"));
    QString said;
    auto told = answerNextModal(
        [&](QWidget* modal) {
            said = qobject_cast<QMessageBox*>(modal)->text();
            modal->close();
        },
        "QMessageBox");
    window->addFiles({dir.filePath("empty")}, true);
    EXPECT_TRUE(*told);
    EXPECT_EQ(said, "The folder " + dir.filePath("empty") + " holds no files to open.");
    // The empty folder added nothing and closed nothing.
    EXPECT_EQ(window->openFileManager()->files(), QStringList({inside, outside}));
}

// Of the 25 photos r0 to r24, added in order, 20 remain with r24 in front, so r0 to r4 drop out.
// r10 is still among them, which makes it a fair test for duplicates.
TEST_F(WindowTest, RecentFilesKeepTwentyMostRecentFirstWithoutDuplicates) {
    LMVMainWindow* window = makeWindow();
    QStringList paths;
    for (int i = 0; i < 25; ++i)
        paths.append(
            writePhoto(QDir(m_dir.path()), QStringLiteral("r%1.jpg").arg(i), QSize(16, 16)));
    window->addFiles(paths, true);
    QStringList recent = QSettings().value("recentFiles").toStringList();
    ASSERT_EQ(recent.size(), 20);
    EXPECT_EQ(recent.first(), paths.last());
    // r10 is already open and already listed. Adding it again must move it to the front: the size
    // stays 20 and its count stays 1.
    window->addFiles({paths.at(10)}, true);
    recent = QSettings().value("recentFiles").toStringList();
    EXPECT_EQ(recent.size(), 20);
    EXPECT_EQ(recent.first(), paths.at(10));
    EXPECT_EQ(recent.count(paths.at(10)), 1);
    // The menu mirrors the list: twenty entries, a separator and the clearing entry.
    EXPECT_EQ(window->recentFilesMenu()->actions().size(), 22);
    // The full path is compared through the tooltip, so the visible text of the entry is left
    // open.
    EXPECT_EQ(window->recentFilesMenu()->actions().first()->toolTip(), paths.at(10));
}

TEST_F(WindowTest, ATruncatedPhotoCrashesNothingAndTheOthersShow) {
    const QDir dir(m_dir.path());
    const QString good = writePhoto(dir, "good.jpg");
    // The variable keeps its name, but from the resize below on it is the path of the damaged
    // file.
    const QString whole = writePhoto(dir, "cut.jpg", QSize(640, 480));
    QFile cut(whole);
    // ReadWrite opens the file without emptying it, so resize() cuts real content: a file of 9000
    // bytes keeps its first 3000.
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    cut.resize(cut.size() / 3);
    cut.close();
    // The message that names the unreadable file comes while the other one loads.
    const auto message = std::make_shared<QString>();
    auto answered = answerNextModal(
        [message](QWidget* modal) {
            *message = qobject_cast<QMessageBox*>(modal)->text();
            modal->close();
        },
        "QMessageBox");
    LMVMainWindow* window = makeWindow({whole, good});
    window->show();
    const QList<SharedLmvImage> images = window->openFileManager()->images();
    ASSERT_EQ(images.size(), 2);
    ASSERT_TRUE(
        waitFor([&] { return !WindowParts(window)->progressLabel->text().contains("loading"); }));
    // The damaged photo is first in the list, so one step forward reaches good.jpg at index 1.
    // waitForShown needs that photo on display, not merely loaded.
    window->openFileManager()->selectNextFile();
    ASSERT_TRUE(waitForShown(images.at(1)));
    EXPECT_FALSE(images.at(1)->image(LmvImage::LowResCorrected).isNull());
    // The message is not tied to the moment the good photo appears, so it gets its own wait.
    ASSERT_TRUE(waitFor([&] { return *answered; }));
    EXPECT_TRUE(message->contains(QStringLiteral("cut.jpg"))) << message->toStdString();
}

// openFile() collects paths and opens them later from the event loop. The test looks at the list
// right after the calls, after the first change signal and after one late file.
TEST_F(WindowTest, FilesFromOpenEventsWithin100msOpenTogetherInArrivalOrder) {
    const QDir dir(m_dir.path());
    QStringList paths;
    for (int i = 0; i < 5; ++i)
        paths.append(writePhoto(dir, QStringLiteral("o%1.jpg").arg(i), QSize(16, 16)));
    const QString late = writePhoto(dir, "late.jpg", QSize(16, 16));
    LMVMainWindow* window = makeWindow();
    QList<QStringList> batches;
    QObject::connect(window->openFileManager(), &OpenFileManager::openFilesChanged, window,
                     [&](QStringList files, bool) { batches.append(files); });
    for (QString path : paths) window->openFile(path);
    // No events have been processed since the calls, so nothing may be open yet.
    EXPECT_TRUE(window->openFileManager()->images().isEmpty());
    ASSERT_TRUE(waitFor([&] { return !batches.isEmpty(); }));
    EXPECT_EQ(window->openFileManager()->files(), paths);
    // The number of signals for one batch is not fixed here. The count is remembered, and the late
    // file only has to raise it.
    const int afterFirst = batches.size();
    QString path = late;
    window->openFile(path);
    ASSERT_TRUE(waitFor([&] { return window->openFileManager()->files().size() == 6; }));
    EXPECT_GT(batches.size(), afterFirst);
}

// The drag and drop events are built by hand and sent straight to the window. sendEvent() returns
// after they are handled, so the results can be read at once.
TEST_F(WindowTest, DropsOfUrlsOpenTheirFilesAndPlainTextIsRefused) {
    const QString photo = writePhoto(QDir(m_dir.path()), "dropped.jpg");
    LMVMainWindow* window = makeWindow();
    window->show();
    // The events keep only a pointer to the mime data, so text and urls have to outlive the events
    // made from them.
    QMimeData text;
    text.setText(QStringLiteral("just words"));
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &refused);
    EXPECT_FALSE(refused.isAccepted());
    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile(photo)});
    QDragEnterEvent accepted(QPoint(10, 10), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    EXPECT_EQ(window->openFileManager()->files(), QStringList({photo}));
}

// The message comes up while the window is being constructed, so the handler must be in place
// before makeWindow(). The window object still exists afterwards, and TearDown destroys it like a
// valid one.
TEST_F(WindowTest, StartWithOnlyUnsupportedFilesLeavesTheWindowInvalid) {
    const QDir dir(m_dir.path());
    for (const char* name : {"a.txt", "b.doc"}) {
        QFile file(dir.filePath(name));
        // The file is closed and its content written out when the loop body ends, before the
        // window is made.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text");
    }
    QString message;
    auto answered = answerNextModal(
        [&](QWidget* modal) {
            message = qobject_cast<QMessageBox*>(modal)->text();
            modal->close();
        },
        "QMessageBox");
    LMVMainWindow* window = makeWindow({dir.filePath("a.txt"), dir.filePath("b.doc")});
    EXPECT_TRUE(*answered);
    EXPECT_EQ(message,
              QStringLiteral("Files are in unsupported format, the application will close"));
    EXPECT_FALSE(window->isValid());
    EXPECT_TRUE(window->openFileManager()->images().isEmpty());
}

// The first Tab is sent before edit mode is on and must change nothing; the next two, in edit
// mode, hide the panel and bring it back.
TEST_F(WindowTest, TabFoldsThePanelsOnlyInEditModeAndArrowsNeedTheGridsFocus) {
    const QDir dir(m_dir.path());
    LMVMainWindow* window = makeWindow(
        {writePhoto(dir, "1.jpg", QSize(16, 16)), writePhoto(dir, "2.jpg", QSize(16, 16))});
    WindowParts ui(window);
    window->show();
    // setFocus() takes effect only in an active window, so the focus checks below depend on this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_TRUE(ui->right_toolbar->isVisible());
    ui->modeButtonEdit->click();
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_FALSE(ui->right_toolbar->isVisible());
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_TRUE(ui->right_toolbar->isVisible());

    ui->zoomIcon->setFocus();
    QTest::keyClick(ui->zoomIcon, Qt::Key_Right);
    // Outside the page grid the arrow moves to no other photograph, now or as the grid's arrow
    // does a moment later.
    EXPECT_TRUE(holdsFor([&] { return window->openFileManager()->currentFileIndex() == 0; }, 200));
    ui->pageGridView->setFocus();
    QTest::keyClick(ui->pageGridView, Qt::Key_Right);
    // The grid's arrow acts after a short delay, so the new index is waited for instead of being
    // read at once.
    EXPECT_TRUE(waitFor([&] { return window->openFileManager()->currentFileIndex() == 1; }, 3000));
    // Shift+Left goes to zoomIcon, which had no effect with a plain arrow, while the page grid was
    // the last to be given the focus. It must lead from index 1 back to 0.
    QTest::keyClick(ui->zoomIcon, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([&] { return window->openFileManager()->currentFileIndex() == 0; }, 3000));
}

// A window as wide as edit mode needs keeps its width when edit mode is turned on from simple
// mode: simple mode's wider margins around the picture do not widen it on the way.
TEST_F(WindowTest, TurningEditModeOnKeepsAWindowThatFitsIt) {
    const QDir dir(m_dir.path());
    LMVMainWindow* window = makeWindow({writePhoto(dir, "1.jpg", QSize(16, 16))});
    WindowParts ui(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ui->modeButtonEdit->click();
    QApplication::processEvents();
    // The least width of edit mode is measured while that mode is on and after pending layout
    // events have run; in simple mode the hint would describe another layout.
    const int editWidth = window->minimumSizeHint().width();
    ui->modeButtonSimple->click();
    QApplication::processEvents();
    window->resize(editWidth, window->height());
    QApplication::processEvents();
    // Makes sure that simple mode accepted this width. If it had forced a wider window, the last
    // comparison would say nothing about the switch.
    ASSERT_EQ(window->width(), editWidth);
    ui->modeButtonEdit->click();
    QApplication::processEvents();
    // With an edit width of 1100, for example, the window must still be 1100 wide after the
    // switch; a passing demand for 1140 would have left it at 1140.
    EXPECT_EQ(window->width(), editWidth);
}
