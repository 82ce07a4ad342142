// The EXIF block of a PNG file, read from its chunks: an eXIf chunk, or else the raw profile
// ("Raw profile type exif" or "APP1") of a tEXt, zTXt or iTXt chunk, as other programs write
// them. Covers the forms exiv2 does not read: an eXIf chunk that starts with the "Exif" header
// of a JPEG segment, and a raw profile holding the TIFF data without it.
#ifndef KESTRUM_PNGEXIF_H
#define KESTRUM_PNGEXIF_H

#include <cstdint>
#include <string>
#include <vector>

namespace Exiv2 {
class Image;
class ExifData;
}  // namespace Exiv2

// The EXIF data as a TIFF structure ("II*\0" or "MM\0*" first); empty when the file is not a
// PNG file, holds none, or holds one larger than the metadata cap. Reads a regular file only and
// no more of it than the chunks it looks at.
std::vector<uint8_t> readPngExif(const std::string& path);

// Reads the image's metadata with exiv2 and gives its EXIF; a PNG file's comes from
// readPngExif where exiv2 finds none, or where exiv2 stops at a form it does not know, keeping
// then what it read before. Throws what exiv2 throws otherwise.
void readMetadataWithPngExif(Exiv2::Image& image, const std::string& path, Exiv2::ExifData& exif);

// The TIFF structure of a raw profile's text ("\n" name "\n" length "\n" hex digits); empty
// when the text is not one or names more than `maxBytes` bytes.
std::vector<uint8_t> decodeRawProfile(const std::string& text, size_t maxBytes);

#endif
