// The program as a batch job that saves all its photographs and quits the moment the save has
// closed them (as a script driving the program would), so that a test can check that it then
// exits. The files and the output folder come in KESTRUM_QUIT_FILES (one path a line) and
// KESTRUM_QUIT_OUT; "saved" is printed when the save has closed every photograph.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>
#include <cstdio>

#include "ImageLoader.h"
#include "JobConfiguration.h"
#include "LMVMainWindow.h"
#include "OpenFileManager.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "Startup.h"

namespace {

class SaveAllQuitWindow : public LMVMainWindow {
public:
    using LMVMainWindow::LMVMainWindow;
    void show() {
        LMVMainWindow::show();
        QTimer::singleShot(0, this, [this] { start(); });
    }

private:
    void start() {
        const QStringList files =
            QString::fromLocal8Bit(qgetenv("KESTRUM_QUIT_FILES")).split('\n', Qt::SkipEmptyParts);
        if (files.isEmpty()) return QApplication::exit(2);
        JobConfiguration job;
        job.sourceFolder = QDir(QFileInfo(files.first()).absolutePath());
        for (PresetGroup* group : presetManager()->groups())
            if (group->isCategoryGroup() && job.presetGroupName.isEmpty())
                job.presetGroupName = group->name();
        job.categoryGroup = true;
        job.outputMode = JobConfiguration::OutputToFolder;
        job.outputFolder = QString::fromLocal8Bit(qgetenv("KESTRUM_QUIT_OUT"));
        job.backupMode = JobConfiguration::BackupLeave;
        job.folderLayout = JobConfiguration::FlatFolderLayout;
        job.files = files;
        configureJob(job);
        // Quits from within the save's own end, as soon as it closed the photographs.
        connect(openFileManager(), &OpenFileManager::openImagesChanged, this,
                [this] { quitIfSaved(); });
        m_clock.start();
        poll();
    }

    void quitIfSaved() {
        if (!m_saving || m_quit || !openFileManager()->images().isEmpty()) return;
        m_quit = true;
        std::printf("saved\n");
        std::fflush(stdout);
        QApplication::quit();
    }

    bool busy() const {
        if (imageLoader()->numPendingLoads() > 0 ||
            QThreadPool::globalInstance()->activeThreadCount() > 0)
            return true;
        for (const SharedLmvImage& image : openFileManager()->images())
            if (imageLoader()->isCorrecting(image)) return true;
        return false;
    }

    void poll() {
        if (!m_saving) {
            if (busy()) m_clock.restart();
            // Loads and corrections have been quiet for a while: save.
            if (m_clock.elapsed() >= 300) {
                m_saving = true;
                findChild<QAction*>(QStringLiteral("actionSaveAll"))->trigger();
            }
        } else {
            quitIfSaved();
            if (m_quit) return;
        }
        QTimer::singleShot(5, this, [this] { poll(); });
    }

    QElapsedTimer m_clock;
    bool m_saving = false;
    bool m_quit = false;
};

}  // namespace

int main(int argc, char** argv) {
    return KestrumStartup::main<SaveAllQuitWindow>(argc, argv);
}
