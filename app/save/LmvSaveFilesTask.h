// LmvSaveFilesTask: the save task of the save dialog. Answers the base's questions from one
// SaveDialogOptions record: the output folder (the source's or a custom one, optionally a
// subfolder, made on demand), the file name by naming pattern, and what a taken name gets
// (replaced, a counter, or the user's answer in the collision dialog).
#ifndef KESTRUM_LMVSAVEFILESTASK_H
#define KESTRUM_LMVSAVEFILESTASK_H

#include "SaveDialogOptions.h"
#include "SaveFilesTask.h"

class LmvSaveFilesTask : public SaveFilesTask {
    Q_OBJECT
public:
    LmvSaveFilesTask(QList<SharedLmvImage> images, SaveDialogOptions options,
                     bool rememberLastSaveFolder);

    QString getDestinationPath(SharedLmvImage image, int index) const override;
    // A copy of the image's RAW record; the TIFF choices decode at 16 bits per channel.
    QSharedPointer<LMVRAWParams> getRawParams(SharedLmvImage image) const override;
    LMVSaveSettings getLmvSaveSettings() const override;
    LMVImageTransfer* getWatermark() override { return nullptr; }

    const SaveDialogOptions& options() const { return m_options; }

    // The output folder, ending in "/", or empty when it cannot be made.
    QString getDestinationPath(SaveDialogOptions options, QString sourcePath) const;
    QString getNewFileName(SaveDialogOptions options, QString sourcePath, int sequence,
                           QString presetName) const;
    // The final path, or empty when the image is not to be saved.
    QString getFilePathAfterResolvingConflicts(SaveDialogOptions options, QString path) const;
    QString handleCollisionDialogResult(int result, QString path) const;
    // The first free "<name>-<n>.<suffix>" beside path, n from 1.
    QString addCounterToFileName(QString path) const;

    // Subfolder and custom name as single path components.
    static SaveDialogOptions withSafeNames(SaveDialogOptions options);

protected:
    // The collision dialog's answer for a taken path; the new path of a changed name in
    // `path`. Overridden by tests.
    virtual int askAboutCollision(QString& path) const;

private:
    bool isTaken(const QString& path) const;

    SaveDialogOptions m_options;
};

#endif
