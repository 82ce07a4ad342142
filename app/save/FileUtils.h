// Stateless file and folder helpers: folder-tree copies and packing a folder with "zip".
#ifndef KESTRUM_FILEUTILS_H
#define KESTRUM_FILEUTILS_H

#include <QString>

class FileUtils {
public:
    FileUtils() = delete;

    // Copies the folder src as a new folder of its name inside dstParent. Hidden entries are
    // left out. overwrite replaces existing files, else they make that copy fail; stopOnError
    // ends the walk with false at the first failure, else failures are skipped.
    static bool copyDir(const QString& src, const QString& dstParent, bool overwrite,
                        bool stopOnError);
    // Copies everything inside src (no hidden entries) into dst, replacing files; false at the
    // first failure.
    static bool copyDirContents(const QString& src, const QString& dst);
    // Packs the contents of dir into archive (relative paths are relative to dir) with the
    // system's "zip", waiting at most 30 s.
    static bool zip(const QString& dir, const QString& archive);
};

#endif
