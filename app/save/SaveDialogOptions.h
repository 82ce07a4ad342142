// SaveDialogOptions: the user's choices for writing corrected copies, one value record that
// travels from the save dialog (or the stored settings) to the interactive save task.
#ifndef KESTRUM_SAVEDIALOGOPTIONS_H
#define KESTRUM_SAVEDIALOGOPTIONS_H

#include <QMetaType>
#include <QString>

#include "LMVPlatformTypes.h"

struct SaveDialogOptions {
    int saveLocation = 0;     // 0 the folder of each source, 1 customSaveLocation
    bool bSubFolder = false;  // outputs go into `subfolder` inside the target folder
    int fileNameOption = 0;   // naming pattern 0 to 4
    int overwriteMode = 0;    // 0 replace, 1 keep both (counter), 2 ask for each taken name
    int saveType = 0;         // file type option 0 to 5
    int depth = 0;            // 0 8 bits per channel, 1 16 bits per channel
    int colorSpace = 0;       // output colour space option 0 to 5
    QString customSaveLocation;
    QString subfolder;
    QString customName;
    LMVSaveSettings lmvSaveSettings{};
};

Q_DECLARE_METATYPE(SaveDialogOptions)

#endif
