// Full-size pictures that loads decoded and no longer need, kept for a save of the same file
// that follows, so the save starts from the decoded picture instead of reading the file again.
// Off until a budget is set (a batch job's process, which saves every photograph it opens).
// Only the picture a save's own read would give is kept: an 8-bit source read by image
// reading, not reduced, upright; it is taken only while the file is as it was when decoded.
#ifndef KESTRUM_SOURCEHANDOFF_H
#define KESTRUM_SOURCEHANDOFF_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SourcePicture;

namespace SourceHandoff {

// What tells one state of a file from another: device, inode, size and modification time.
struct FileStamp {
    bool valid = false;
    uint64_t device = 0, inode = 0;
    int64_t size = -1, modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool operator==(const FileStamp& other) const;
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};
FileStamp stampOf(const std::string& path);

// A decoded picture as the save's read makes it: upright 8-bit RGBA rows of width x 4 bytes,
// with what the correction and the write take from the file's metadata.
struct Picture {
    std::string path;
    FileStamp stamp;  // taken before the decode and unchanged after it
    std::shared_ptr<std::vector<uint8_t>> pixels;
    int width = 0, height = 0;
    int iso = -1;
    int orientation = 1;
    bool flashNotFired = false;
    std::string camera;
    bool jpeg = false;
    int storedWidth = 0, storedHeight = 0;
    // The uncorrected preview the load made from the picture at previewSize (null without one),
    // shared with the load's document: nothing writes it.
    std::shared_ptr<std::vector<uint8_t>> preview;
    int previewWidth = 0, previewHeight = 0, previewSize = 0;
};

// The bytes kept at most; 0 turns keeping off and drops what is kept.
void setBudget(size_t bytes);
bool enabled();
size_t heldBytes();

// Keeps the picture when it fits the budget beside those kept (replacing an earlier picture of
// its path). The caller hands its pixels over: nothing writes them afterwards.
void offer(Picture picture);
// Takes the picture of `path` when one is kept and the file is unchanged since its decode; it is
// no longer kept either way.
bool take(const std::string& path, SourcePicture* out);
// Drops the picture of `path`, if kept.
void drop(const std::string& path);

}  // namespace SourceHandoff

#endif
