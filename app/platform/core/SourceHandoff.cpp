/*
 * Keeps decoded pictures in one process-wide list under a mutex, next to a running byte total that
 * has to match the list. An offer adds an entry if the total stays within the budget; taking or
 * dropping removes it through one shared helper that also lowers the total. The file check and any
 * pixel copy happen after the lock is released, so a slow disk does not hold up other threads.
 */
#include "SourceHandoff.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <new>

#include "BitmapUtils.h"
#include "FileProcessing.h"

namespace SourceHandoff {

namespace {

struct Kept {
    std::mutex mutex;
    size_t budget = 0;
    size_t bytes = 0;
    std::vector<Picture> pictures;
};

Kept& kept() {
    static Kept all;
    return all;
}

size_t bytesOf(const Picture& picture) {
    return (picture.pixels ? picture.pixels->size() : 0) +
           (picture.preview ? picture.preview->size() : 0);
}

// Removes the picture of `path` from the kept ones; the caller holds the lock.
Picture removeLocked(Kept& k, const std::string& path) {
    // At most one entry can match, because an offer removes the earlier picture of its path before
    // adding.
    auto found = std::find_if(k.pictures.begin(), k.pictures.end(),
                              [&path](const Picture& p) { return p.path == path; });
    if (found == k.pictures.end()) return Picture();
    Picture taken = std::move(*found);
    k.pictures.erase(found);
    // Subtracts what the offer added, which holds only while the buffers keep their size in the
    // list.
    k.bytes -= bytesOf(taken);
    return taken;
}

}  // namespace

bool FileStamp::operator==(const FileStamp& other) const {
    // An invalid stamp equals nothing, not even itself, so a file that cannot be examined never
    // matches.
    return valid && other.valid && device == other.device && inode == other.inode &&
           size == other.size && modifiedSeconds == other.modifiedSeconds &&
           modifiedNanoseconds == other.modifiedNanoseconds;
}

FileStamp stampOf(const std::string& path) {
    FileStamp stamp;
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return stamp;
    stamp.valid = true;
    stamp.device = uint64_t(info.st_dev);
    stamp.inode = uint64_t(info.st_ino);
    stamp.size = int64_t(info.st_size);
    stamp.modifiedSeconds = int64_t(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = int64_t(info.st_mtim.tv_nsec);
    return stamp;
}

void setBudget(size_t bytes) {
    // Declared before the lock, so the pictures are freed after the mutex is released.
    std::vector<Picture> dropped;
    Kept& k = kept();
    std::lock_guard<std::mutex> lock(k.mutex);
    // Lowering the budget to a value above zero evicts nothing; offers are refused until the total
    // fits again.
    k.budget = bytes;
    if (bytes == 0) {
        dropped.swap(k.pictures);
        k.bytes = 0;
    }
}

bool enabled() {
    Kept& k = kept();
    std::lock_guard<std::mutex> lock(k.mutex);
    return k.budget > 0;
}

size_t heldBytes() {
    Kept& k = kept();
    std::lock_guard<std::mutex> lock(k.mutex);
    return k.bytes;
}

void offer(Picture picture) {
    // Four bytes a pixel: 6000 x 4000 needs 96,000,000 bytes, and a shorter buffer is refused.
    const size_t needed = size_t(picture.width) * size_t(picture.height) * 4;
    if (picture.path.empty() || !picture.stamp.valid || !picture.pixels || picture.width < 1 ||
        picture.height < 1 || picture.pixels->size() < needed)
        return;
    Picture earlier;
    Kept& k = kept();
    std::lock_guard<std::mutex> lock(k.mutex);
    // The earlier picture goes even if the new one then does not fit: with a budget of 200 MB and
    // 96 MB held for other paths, a 120 MB offer is refused and its path has no entry left.
    earlier = removeLocked(k, picture.path);
    // Pictures offered first are saved first: a later one that does not fit is not kept.
    if (k.bytes + bytesOf(picture) > k.budget) return;
    k.bytes += bytesOf(picture);
    k.pictures.push_back(std::move(picture));
}

bool take(const std::string& path, SourcePicture* out) {
    if (!out) return false;
    Picture picture;
    {
        Kept& k = kept();
        std::lock_guard<std::mutex> lock(k.mutex);
        if (k.pictures.empty()) return false;
        picture = removeLocked(k, path);
    }
    // The entry has already left the list, so a changed file costs the kept picture. Up to the end
    // of the try block, a false return leaves *out untouched.
    if (!picture.pixels || stampOf(path) != picture.stamp) return false;
    // The buffer is the save's alone once nobody else holds it; otherwise the save corrects a
    // copy.
    std::shared_ptr<std::vector<uint8_t>> pixels = std::move(picture.pixels);
    try {
        if (pixels.use_count() != 1)
            pixels = BitmapUtils::newPixelBuffer(pixels->size(), pixels->data());
        out->picture = std::make_unique<BitmapImageRep>(
            std::move(pixels), picture.width, picture.height, 8, 4, true, false,
            kDeviceRGBColorSpace, 4 * picture.width, 32);
    } catch (const std::bad_alloc&) {
        return false;
    }
    out->iso = picture.iso;
    out->orientation = picture.orientation;
    out->flashNotFired = picture.flashNotFired;
    out->camera = std::move(picture.camera);
    out->developed = false;
    out->jpeg = picture.jpeg;
    out->storedWidth = picture.storedWidth;
    out->storedHeight = picture.storedHeight;
    const int w = picture.previewWidth, h = picture.previewHeight;
    // The preview is optional: one with too few bytes for its size is skipped and the take still
    // succeeds.
    if (picture.preview && w > 0 && h > 0 && picture.preview->size() >= size_t(w) * h * 4) {
        out->preview = std::make_unique<BitmapImageRep>(std::move(picture.preview), w, h, 8, 4,
                                                        true, false, kSRGBColorSpace, 4 * w, 32);
        out->previewSize = picture.previewSize;
    }
    return true;
}

void drop(const std::string& path) {
    Picture dropped;
    Kept& k = kept();
    std::lock_guard<std::mutex> lock(k.mutex);
    dropped = removeLocked(k, path);
}

}  // namespace SourceHandoff
