// Stateless file and folder helpers: renames that replace atomically, size-checked copies,
// folder-tree copies, folder containment, home expansion and packing with "zip" and "unzip".
// Every failure is reported by the result and by warning lines in the log; nothing throws.
#ifndef KESTRUM_FILEUTILS_H
#define KESTRUM_FILEUTILS_H

#include <QString>

class FileUtils {
public:
    FileUtils() = delete;

    // Nothing to do on this platform.
    static void resetAclInheritance(const QString& path);
    // Copies src to dst (never over an existing dst) and checks that both have the same size;
    // a copy of the wrong size is removed again.
    static bool robustCopy(const QString& src, const QString& dst);
    // Moves src to dst, replacing dst atomically; up to five attempts, each with a copy fallback
    // that lands on dst by rename as well. A missing src fails without touching dst; src and dst
    // naming the same file succeed without a change.
    static bool forceRename(const QString& src, const QString& dst);
    // path relative to the folder dir.
    static QString relativePath(const QString& dir, const QString& path);
    // Makes sure the folder of the file path exists; false for an empty path.
    static bool mkdirForFile(const QString& path);
    // forceRename to a path whose folder may not exist yet; a folder made for it and left empty
    // is removed again on failure.
    static bool forcedMoveFile(const QString& src, const QString& dst);
    // Copies a file into the folder dst, or a folder tree into dst as a folder of its name;
    // existing files make it fail.
    static bool cp(const QString& src, const QString& dst);
    // Copies the folder src as a new folder of its name inside dstParent. Hidden entries are
    // left out. overwrite replaces existing files, else they make that copy fail; stopOnError
    // ends the walk at the first failure, else the walk goes on. Any failed entry gives false.
    static bool copyDir(const QString& src, const QString& dstParent, bool overwrite,
                        bool stopOnError);
    // Copies everything inside src (no hidden entries) into dst, replacing files; false at the
    // first failure.
    static bool copyDirContents(const QString& src, const QString& dst);
    // Whether the existing folder other is dir or lies inside it (canonical paths).
    static bool directoryContains(const QString& dir, const QString& other);
    // "~/x" becomes the home folder followed by "/x"; anything else is returned unchanged.
    static QString expandHome(const QString& path);
    // Makes sure the file exists; an existing file keeps its content.
    static bool touchFile(const QString& path);
    // Packs the contents of dir into archive (relative paths are relative to dir) with the
    // system's "zip", waiting at most 30 s.
    static bool zip(const QString& dir, const QString& archive);
    // Unpacks archive into dir with the system's "unzip", waiting at most 30 s. dir must be a
    // fresh folder: missing or empty.
    static bool unzip(const QString& archive, const QString& dir);
    // The path with native separators as a single-quoted literal of a command shell. Only a
    // text: nothing here builds a command line.
    static QString pathForPowerShell(const QString& path);
};

#endif
