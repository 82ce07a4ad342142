// LMVMainWindow: the program's window: the main window with its interactive save road (the save
// dialog or the stored save options, a progress dialog, the keep-or-close question) and its file
// intake from drops and file-open events.
#ifndef KESTRUM_LMVMAINWINDOW_H
#define KESTRUM_LMVMAINWINDOW_H

#include <QSharedPointer>
#include <QStringList>

#include "MainWindow.h"
#include "SaveDialogOptions.h"

class LmvSaveFilesTask;
class QProgressDialog;

class LMVMainWindow : public MainWindow {
    Q_OBJECT
public:
    LMVMainWindow(QLMVPlatform* platform, QLMVParams* params, MainWindowOptions* options,
                  QWidget* parent = nullptr);
    ~LMVMainWindow() override;

    void saveCorrectedImages(SaveDialogOptions options, QList<SharedLmvImage> images);
    void showKeepOrCloseDialog(QList<SharedLmvImage> savedImages, int failedCount);
    bool isSaving() const { return !m_saveTask.isNull(); }

public slots:
    void openFile(QString& fileName);
    void slotApplyActivated();
    void slotCancelActivated();
    void saveFiles(QList<SharedLmvImage> images, bool forceDialog = false);
    void showProgress(int filesCount);
    // Counts a processed file; a file that was not written is remembered with its reason.
    void updateProgress(int status, QString fromPath, QString toPath);
    void onPresetGenerated(QSharedPointer<Preset> preset, bool cropOn);
    void closeProgress(QList<SharedLmvImage> savedImages, QList<QString> savedPaths,
                       int failedCount);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QProgressDialog* m_saveProgressDialog = nullptr;
    QSharedPointer<LmvSaveFilesTask> m_saveTask;
    // The messages of the files the running save could not write.
    QStringList m_saveFailures;
    QStringList m_filesToOpen;
    bool m_openScheduled = false;
    bool m_closeAfterSave = false;
};

#endif
