// The main window's film strip: its open, save and reveal requests, the open-file list it
// shows, centring on the file chosen in the open-file bar and the files it finds unreadable.
#include "FilmStripWidget.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "OpenFileBrowserWidget.h"
#include "OpenFileManager.h"
#include "UnsavedChanges.h"

void MainWindow::connectFilmStrip() {
    FilmStripWidget* strip = d->ui->filmStripWidget;
    if (!strip) return;
    strip->setFileManager(d->openFileManager);
    strip->setCloseGuard([this](const SharedLmvImage& image) {
        return !d->unsavedChanges->closable({image}).isEmpty();
    });
    if (d->ui->openFileBrowser)
        connect(d->ui->openFileBrowser, &OpenFileBrowserWidget::filenameComboBoxChanged, strip,
                &FilmStripWidget::centerScrollList);
    connect(strip, &FilmStripWidget::requestOpenDialog, this, &MainWindow::on_actionOpen_triggered);
    connect(strip, &FilmStripWidget::downloadFilebyIndex, this, &MainWindow::downloadFileByIndex);
    connect(strip, &FilmStripWidget::openByImagePath, this, &MainWindow::openByImagePath);
    // A file whose thumbnail cannot be read is taken as unreadable before it is loaded.
    connect(strip, &FilmStripWidget::fileUnreadable, this,
            [](SharedLmvImage image, QString reason) { image->setUnreadable(reason); });
}
