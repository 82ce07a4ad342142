// The main window's film strip: its open, save and reveal requests, the open-file list it
// shows, centring on the file chosen in the open-file bar, and the thumbnails it repaints for.
#include "FilmStripWidget.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "OpenFileBrowserWidget.h"
#include "OpenFileManager.h"

void MainWindow::connectFilmStrip() {
    FilmStripWidget* strip = d->ui->filmStripWidget;
    if (!strip) return;
    strip->setFileManager(d->openFileManager);
    if (d->ui->openFileBrowser)
        connect(d->ui->openFileBrowser, &OpenFileBrowserWidget::filenameComboBoxChanged, strip,
                &FilmStripWidget::centerScrollList);
    connect(strip, &FilmStripWidget::requestOpenDialog, this, &MainWindow::on_actionOpen_triggered);
    connect(strip, &FilmStripWidget::downloadFilebyIndex, this, &MainWindow::downloadFileByIndex);
    connect(strip, &FilmStripWidget::openByImagePath, this, &MainWindow::openByImagePath);
}

void MainWindow::followThumbnail(const SharedLmvImage& image) {
    if (d->ui->filmStripWidget)
        connect(image.data(), &LmvImage::requestThumbChanged, d->ui->filmStripWidget,
                &FilmStripWidget::onThumbUpdated, Qt::UniqueConnection);
}
