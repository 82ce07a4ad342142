// The periphery inside the real window: a job from a dropped folder through the job dialog to
// Save All with the originals moved after their own save, photographs given at start that get
// their job at Save All, Open in job mode, the Help menu's addresses and About, and File > Print
// of an open photograph.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include "../../support/event_waits.h"
#include "../../support/file_dialogs.h"
#include "../../support/window_parts.h"
#include "Environment.h"
#include "ImageLoader.h"
#include "JobDialog.h"
#include "LMVMainWindow.h"
#include "OpenFileManager.h"
#include "Startup.h"
#include "periphery_support.h"

using test_support::WindowParts;

namespace {

bool waitUntil(const std::function<bool()>& done, int ms = 60000) {
    return test_support::waitUntil(done, ms);
}

QString writePhoto(const QString& path) {
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(40, 60, 160));
    painter.fillRect(80, 60, 160, 120, QColor(200, 120, 60));
    painter.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(image.save(path, nullptr, 92));
    return path;
}

MainWindowOptions* options(bool jobMode) {
    auto* o = new MainWindowOptions;
    o->preload = true;
    o->showMenuBar = true;
    o->useChosenPreset = true;
    o->chosenPresetName = QStringLiteral("Vivra '21");
    o->hideRawPanel = true;
    o->jobMode = jobMode;
    return o;
}

class WindowPeriphery : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("WhatsNewDialog/LastShownVersion"),
                          QStringLiteral("5.1.0.3237"));
        root = QDir(tmp.path()).canonicalPath();
    }
    void TearDown() override {
        if (window) {
            window->cancelPreloading();
            QThreadPool::globalInstance()->waitForDone();
            QApplication::processEvents();
            window.reset();
            QApplication::processEvents();
        }
    }
    LMVMainWindow* make(bool jobMode) {
        window = std::make_unique<LMVMainWindow>(nullptr, nullptr, options(jobMode), nullptr);
        window->show();
        return window.get();
    }
    void drop(const QStringList& paths) {
        QMimeData urls;
        QList<QUrl> list;
        for (const QString& p : paths) list << QUrl::fromLocalFile(p);
        urls.setUrls(list);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &urls, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &event);
    }
    // Accepts the next job dialog with output and originals relative to the input folder.
    void acceptJobDialog(bool* shown, QString* source) {
        whenModal<JobDialog>([=](JobDialog* dialog) {
            *shown = true;
            *source = dialog->findChild<QLineEdit*>("sourceFolderLineEdit")->text();
            dialog->findChild<QRadioButton*>("outRelativeFolderRadioButton")->setChecked(true);
            dialog->findChild<QLineEdit*>("outputFolderLineEdit")->setText("Corrected");
            dialog->findChild<QRadioButton*>("origRelativeFolderRadioButton")->setChecked(true);
            dialog->findChild<QLineEdit*>("backupFolderLineEdit")->setText("Originals");
            dialog->accept();
        });
    }

    // A window in job mode given the folder "shoot" with a.jpg and b.jpg through the job
    // dialog; waits until both are open and the shown one is loaded. The job's source folder is
    // returned.
    QString openJobOfTwo() {
        writePhoto(root + "/shoot/a.jpg");
        writePhoto(root + "/shoot/b.jpg");
        make(true);
        bool shown = false;
        QString source;
        acceptJobDialog(&shown, &source);
        drop({root + "/shoot"});
        EXPECT_TRUE(shown);
        OpenFileManager* files = window->openFileManager();
        EXPECT_TRUE(waitUntil([&] {
            const SharedLmvImage current = window->currentImage();
            return files->images().size() == 2 && current &&
                   current->loadStatus() == LmvImage::Synced &&
                   window->imageLoader()->numPendingLoads() == 0;
        }));
        return source;
    }

    QTemporaryDir tmp;
    QString root;
    std::unique_ptr<LMVMainWindow> window;
};

TEST_F(WindowPeriphery, AJobFromADroppedFolderSavesAllAndMovesTheOriginalsAfterwards) {
    // The shown photograph loaded, the other read for its save.
    EXPECT_EQ(openJobOfTwo(), root + "/shoot");
    ASSERT_FALSE(HasFailure());
    const QString a = root + "/shoot/a.jpg", b = root + "/shoot/b.jpg";
    OpenFileManager* files = window->openFileManager();

    WindowParts(window.get())->actionSaveAll->trigger();
    // Saved images close; each original goes to "Originals" only once its own output exists.
    ASSERT_TRUE(waitUntil([&] { return files->images().isEmpty(); }));
    for (const QString& name : {QString("a"), QString("b")}) {
        QDirIterator out(root + "/shoot/Corrected", {name + "*"}, QDir::Files);
        EXPECT_TRUE(out.hasNext()) << name.toStdString();
        EXPECT_TRUE(QFile::exists(root + "/shoot/Originals/" + name + ".jpg"));
    }
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_TRUE(waitUntil([&] { return files->images().isEmpty(); }));
}

// Save All's progress dialog is made ahead once the window has shown, stays hidden (its own
// show timer does not bring it up), and is the dialog Save All then shows.
TEST_F(WindowPeriphery, AJobsProgressDialogIsMadeAheadAndShownBySaveAll) {
    openJobOfTwo();
    ASSERT_FALSE(HasFailure());
    QPointer<QProgressDialog> ahead;
    ASSERT_TRUE(waitUntil([&] {
        const QList<QProgressDialog*> made = window->findChildren<QProgressDialog*>();
        if (made.size() == 1) ahead = made.first();
        return ahead != nullptr;
    }));
    QTest::qWait(4500);
    EXPECT_FALSE(ahead->isVisible());
    bool shownAhead = false;
    auto* watch = new QTimer(window.get());
    QObject::connect(watch, &QTimer::timeout, [&] {
        if (ahead && ahead->isVisible()) shownAhead = true;
    });
    watch->start(1);
    WindowParts(window.get())->actionSaveAll->trigger();
    ASSERT_TRUE(waitUntil([&] { return window->openFileManager()->images().isEmpty(); }));
    watch->stop();
    EXPECT_TRUE(shownAhead);
    for (QProgressDialog* dialog : window->findChildren<QProgressDialog*>())
        EXPECT_FALSE(dialog->isVisible());
}

// A job save that fails says which photograph and why, and saves the others.
TEST_F(WindowPeriphery, AJobSaveThatFailsNamesEachPhotographAndTheReason) {
    openJobOfTwo();
    ASSERT_FALSE(HasFailure());
    const QString a = root + "/shoot/a.jpg";
    // One original goes away before the save reads it again.
    ASSERT_TRUE(QFile::remove(a));

    QString report;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        report = box->text() + "\n" + box->informativeText();
        box->accept();
    });
    WindowParts(window.get())->actionSaveAll->trigger();
    ASSERT_TRUE(waitUntil([&] { return !report.isEmpty(); }));
    EXPECT_TRUE(report.startsWith("1 photo(s) not saved.")) << report.toStdString();
    EXPECT_TRUE(
        report.contains(QDir::toNativeSeparators(a) + " was not saved: the photo cannot be read"))
        << report.toStdString();
    EXPECT_FALSE(report.contains("b.jpg")) << report.toStdString();
    EXPECT_TRUE(QFile::exists(root + "/shoot/Originals/b.jpg"));
}

// Photographs given at start in job mode belong to no job: Save All asks for one in the job
// dialog, and nothing is written or removed without it.
TEST_F(WindowPeriphery, SaveAllOfPhotosGivenAtStartAsksForTheirJob) {
    // Started from another working folder; files that leave the job's folders would land at
    // "/" + their path relative to it, a folder of this test's own name.
    struct WorkingFolder {
        QString saved = QDir::currentPath();
        ~WorkingFolder() { QDir::setCurrent(saved); }
    } working;
    ASSERT_TRUE(QDir::setCurrent(root));
    const QString name = "kestrum-job-" + QFileInfo(root).fileName();
    const QString outside = "/" + name;
    struct Sweep {
        QString path;
        ~Sweep() {
            if (QFileInfo::exists(path)) QDir(path).removeRecursively();
        }
    } sweep{outside};
    const QString folder = root + "/" + name;
    const QString photo = writePhoto(folder + "/p.jpg");
    auto hash = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly)
                   ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                   : QByteArray();
    };
    const QByteArray original = hash(photo);
    auto everything = [&] {
        QStringList files;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
        files.sort();
        return files;
    };

    MainWindowOptions* o = options(true);
    o->files = QStringList{photo};
    window = std::make_unique<LMVMainWindow>(nullptr, nullptr, o, nullptr);
    window->show();
    OpenFileManager* files = window->openFileManager();
    ASSERT_TRUE(waitUntil([&] {
        const SharedLmvImage current = window->currentImage();
        return current && current->loadStatus() == LmvImage::Synced;
    }));

    // Cancelled: nothing is saved, moved or written anywhere.
    bool asked = false;
    QString source;
    whenModal<JobDialog>([&](JobDialog* dialog) {
        asked = true;
        source = dialog->findChild<QLineEdit*>("sourceFolderLineEdit")->text();
        dialog->reject();
    });
    WindowParts(window.get())->actionSaveAll->trigger();
    // A save started in the background has written its first files by then.
    test_support::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(asked);
    EXPECT_EQ(source, folder);
    EXPECT_EQ(files->images().size(), 1);
    EXPECT_EQ(hash(photo), original);
    EXPECT_EQ(everything(), QStringList{name + "/p.jpg"});
    EXPECT_FALSE(QFileInfo::exists(outside));

    // Set up: the output and the original go where the job says, the original intact.
    asked = false;
    acceptJobDialog(&asked, &source);
    WindowParts(window.get())->actionSaveAll->trigger();
    EXPECT_TRUE(asked);
    ASSERT_TRUE(waitUntil([&] { return files->images().isEmpty(); }));
    const QStringList written = everything();
    ASSERT_EQ(written.size(), 2) << written.join(' ').toStdString();
    EXPECT_TRUE(written.at(0).startsWith(name + "/Corrected/p")) << written.at(0).toStdString();
    EXPECT_EQ(written.at(1), name + "/Originals/p.jpg");
    EXPECT_EQ(hash(folder + "/Originals/p.jpg"), original);
    EXPECT_FALSE(QFileInfo::exists(photo));
    EXPECT_FALSE(QFileInfo::exists(outside));
}

TEST_F(WindowPeriphery, OpenInJobModeChoosesASourceFolder) {
    writePhoto(root + "/in/one.jpg");
    make(true);
    QString title;
    whenModal<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        testsupport::choosePath(dialog, root + "/in");
        static_cast<QDialog*>(dialog)->accept();
    });
    bool shown = false;
    QString source;
    QTimer::singleShot(100, [&] { acceptJobDialog(&shown, &source); });
    WindowParts(window.get())->actionOpen->trigger();
    EXPECT_EQ(title, "Select Source folder");
    EXPECT_TRUE(shown);
    EXPECT_EQ(source, root + "/in");
    EXPECT_TRUE(waitUntil([&] { return window->openFileManager()->images().size() == 1; }));
}

TEST_F(WindowPeriphery, HelpCommandsReachTheDesktopAndAbout) {
    make(false);
    {
        const StubPageOpener opener;
        WindowParts(window.get())->actionUserManual->trigger();
        WindowParts(window.get())->actionGetSupport->trigger();
        QStringList expected{Environment::userManualUrl().toString(QUrl::FullyEncoded),
                             Environment::supportUrl().toString(QUrl::FullyEncoded)};
        expected.sort();
        EXPECT_EQ(opener.waitForOpened(2), expected);
    }
    bool about = false;
    whenModal<QDialog>([&](QDialog* dialog) {
        about = true;
        dialog->reject();
    });
    WindowParts(window.get())->actionAbout->trigger();
    EXPECT_TRUE(about);
}

TEST_F(WindowPeriphery, PrintFromTheFileMenu) {
    const QString photo = writePhoto(root + "/print/p.jpg");
    make(false);
    window->addFiles({photo}, true);
    ASSERT_TRUE(waitUntil([&] {
        const SharedLmvImage image = window->currentImage();
        return image && image->loadStatus() == LmvImage::Synced;
    }));
    const QString pdf = root + "/print/out.pdf";
    bool printed = false;
    whenModal<QPrintDialog>([&](QPrintDialog* dialog) {
        printed = true;
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(pdf);
        dialog->done(QDialog::Accepted);
    });
    WindowParts(window.get())->actionPrint->trigger();
    ASSERT_TRUE(waitUntil([&] { return printed; }));
    QApplication::processEvents();
    EXPECT_TRUE(QFileInfo(pdf).size() > 1000);
}

}  // namespace
