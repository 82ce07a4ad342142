// JobConfiguration: the record of one batch job (source folder, preset or category group, where
// corrected files go, what happens to the originals, prepress resizing and sharpening). The job
// dialog builds it, the main window keeps the current one, the job save task copies it. A plain
// value: copies share the preset and the texts.
#ifndef KESTRUM_JOBCONFIGURATION_H
#define KESTRUM_JOBCONFIGURATION_H

#include <QDir>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include "LMVPlatformTypes.h"

class Preset;

struct JobConfiguration {
    // Output rules.
    enum OutputMode { OutputToFolder = 0, OutputRelativeToSource = 1, OutputOverwrite = 2 };
    // What happens to each original.
    enum BackupMode {
        BackupToFolder = 0,
        BackupRelativeToSource = 1,
        BackupDelete = 2,
        BackupLeave = 3
    };
    // For the two folder modes: 1 puts every file directly into the folder; anything else
    // keeps each file's path relative to the source folder.
    static constexpr int FlatFolderLayout = 1;

    QDir sourceFolder{QString()};
    bool includeSubfolders = false;
    bool includeAllSubfolders = false;
    QSharedPointer<Preset> preset;
    int outputMode = 0;
    QString outputFolder;
    int backupMode = 0;
    QString backupFolder;
    int folderLayout = 0;
    QStringList files;
    QString manifestPath;
    QString presetGroupName;
    QString presetName;
    bool categoryGroup = false;
    bool calcBG = false;
    LMVSaveSettings prepress{};
};

#endif
