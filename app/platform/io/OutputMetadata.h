// Metadata of written images: what the writer reads from a source file (orientation,
// resolution, colour profile, EXIF, IPTC and XMP) and the merge of it into an encoded output
// with exiv2, plus the repair of an odd-length IPTC record in a JPEG file's APP13 segment.
#ifndef KESTRUM_OUTPUTMETADATA_H
#define KESTRUM_OUTPUTMETADATA_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SaveSettings.h"

struct SourceMetadata;

struct SourceInfo {
    bool readable = false;                           // exiv2 opened the file and read its metadata
    int orientation = 1;                             // EXIF orientation, 1..8
    ResolutionProperties dpi;                        // JFIF density of a JPEG source
    TiffResolution tiff;                             // EXIF / TIFF resolution tags
    std::vector<uint8_t> icc;                        // embedded colour profile
    std::shared_ptr<const SourceMetadata> metadata;  // EXIF, IPTC and XMP as read
};

// Never throws; an unreadable file gives readable = false and the defaults.
SourceInfo readSourceInfo(const std::string& path);

struct OutputTags {
    bool fixOrientation = false;
    std::string software;
    TiffResolution tiff;  // resolution tags to write
    int width = 0;        // pixel size of the written image
    int height = 0;
};

// Writes the source's EXIF (with GPS and maker notes) and IPTC wholesale into the encoded file
// at `path` and merges the source's XMP over the file's own; sets orientation, software and
// resolution. Tags describing the source's pixel layout or thumbnail are not copied. False
// with a reason when exiv2 cannot rewrite the file.
bool mergeMetadata(const std::string& path, const SourceInfo& source, const OutputTags& tags,
                   std::string& error);

// Inserts the missing pad byte after an odd-length IPTC record (image resource 0x0404) in the
// first Photoshop APP13 segment. Every offset is checked against the segment and the data; the
// segment keeps its length when its last byte is a spare 0, otherwise its length grows by one
// (nothing changes when it would exceed 65535). Answers whether the bytes changed.
bool patchIptcBytes(std::vector<uint8_t>& bytes);
// The same on a JPEG file (by extension), rewritten in place; false when nothing changed.
bool patchJPEG_8BIM_IPTC(const std::string& path);

#endif
