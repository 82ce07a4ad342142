// The batch writer's output half: takes a corrected, upright full-size picture and writes the
// output file: turned back to the stored orientation (or written upright with orientation 1),
// crop chain, watermark, library resize and sharpening, output colour space and depth, JPEG /
// TIFF / PNG / BMP encoding and the source's metadata. The file is encoded in a private
// temporary folder and moved into place through a temporary file in the target folder, so an
// output is complete or absent and an existing file is never half-overwritten.
#ifndef KESTRUM_BATCHWRITER_H
#define KESTRUM_BATCHWRITER_H

#include <QString>
#include <functional>
#include <future>
#include <string>

#include "OutputBitmaps.h"
#include "OutputMetadata.h"
#include "PlatformCropSettings.h"
#include "SaveSettings.h"

struct CorrectedImageWrite {
    std::string sourcePath;  // metadata, orientation and colour profile are read from it
    std::string outputPath;  // its extension chooses the format
    const SaveSettings* settings = nullptr;      // required
    const PlatformCropSettings* crop = nullptr;  // for the upright picture; null: none
    bool fixOrientation = false;                 // write upright pixels and orientation 1
    std::string comment;                         // written as the software tag
    const LMVImageTransfer* watermark = nullptr;
    // EXIF orientation of the source's stored pixels; 0 reads it from the source file (a
    // developed RAW image passes 1).
    int orientation = 0;
    bool sourceHasAlpha = false;  // TIFF and PNG keep the alpha channel
    std::string binDir;           // program folder holding supportfiles/Profiles/ProPhotoRGB.icm
    LibraryImageFunctions library;
    // The caller no longer needs the upright pixels: the writer may work on them where they are
    // instead of on a copy.
    bool uprightWritable = false;
    // Called once, as soon as the writer no longer reads the upright pixels (when its picture is
    // a copy of them, at the latest when they are encoded and before the metadata is added), so
    // the caller can free them. Null: the caller keeps them.
    std::function<void()> releaseUpright;
    // The source's metadata, when the caller has it read meanwhile (the same sourcePath); not
    // valid: it is read at the write.
    std::shared_future<SourceInfo> sourceInfo;
};

// Writes `upright` (sRGB samples; `premultiplied` says how its alpha is stored). Answers 0 when
// the file was written and -1 for every failure, an output extension outside jpg, jpeg, tif,
// tiff, png and bmp included; every failure logs one line.
int writeCorrectedImage(const LMVImageTransfer& upright, bool premultiplied,
                        const CorrectedImageWrite& job);

// The file name of the ProPhoto profile below the program folder.
std::string proPhotoProfilePath(const std::string& binDir);

// Removes the private encode folders ("kestrum-writer-" and six characters) that interrupted
// saves left in `tempFolder`: only this user's real folders, when nothing in them changed for
// `staleSeconds`, and only the files directly inside them. Answers how many were removed.
int removeStaleWriterFolders(const QString& tempFolder, qint64 staleSeconds = 3600);

#endif
