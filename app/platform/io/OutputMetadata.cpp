/*
 * Carries a source picture's metadata into an encoded file through Exiv2, and pads the IPTC block
 * inside JPEG files. readSourceInfo gathers Exif, IPTC, XMP, profile, orientation and resolution
 * into a SourceInfo; mergeMetadata lays the tags over what the encoder wrote, holds back those
 * that describe the source's own pixels, and sets the output's values last so that they win. The
 * JPEG patch works on raw bytes instead and rewrites the file only when it has inserted a pad
 * byte.
 */
#include "OutputMetadata.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "FileChecks.h"
#include "ImageEncoders.h"
#include "PngExif.h"

struct SourceMetadata {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
};

namespace {

// Exiv2's XMP parser must be initialised before threads share it, and call_once makes other
// callers wait until that is done. Muting the log affects the whole process.
void initExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

std::optional<double> rationalTag(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0) return std::nullopt;
    const Exiv2::Rational r = it->toRational(0);
    if (r.second == 0) return std::nullopt;
    const double value = double(r.first) / double(r.second);
    if (!std::isfinite(value) || value <= 0.0) return std::nullopt;
    return value;
}

// JFIF density of a JPEG file, in dots per inch.
void readJfifDensity(const std::string& path, ResolutionProperties& dpi) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[20];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return;
    // Bytes 0 to 3 are the start marker and APP0, 6 to 10 the identifier with its zero. A JPEG
    // that begins with another segment, such as Exif, leaves dpi unchanged.
    if (head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF || head[3] != 0xE0 ||
        std::memcmp(head + 6, "JFIF\0", 5) != 0)
        return;
    const int unit = head[13];
    const double x = (head[14] << 8) | head[15], y = (head[16] << 8) | head[17];
    if (x <= 0 || y <= 0) return;
    // Unit 1 is per inch and unit 2 per centimetre, so 118 becomes 299.72. Unit 0 gives only a
    // pixel aspect ratio, and dpi stays as it was.
    if (unit == 1) {
        dpi.dpiWidth = x;
        dpi.dpiHeight = y;
    } else if (unit == 2) {
        dpi.dpiWidth = x * 2.54;
        dpi.dpiHeight = y * 2.54;
    }
}

Exiv2::URational toRational(double value) {
    if (!(value > 0.0) || !std::isfinite(value)) return Exiv2::URational(72, 1);
    if (value == std::floor(value) && value < 4.0e9) return Exiv2::URational(uint32_t(value), 1);
    // Four decimals, rounded: 72.5 becomes 725000/10000. The cap keeps the cast within 32 bits.
    return Exiv2::URational(uint32_t(std::min(value * 10000.0 + 0.5, 4.0e9)), 10000);
}

// Tags that describe the source's own pixel layout, strips, thumbnail or profile.
bool isLayoutTag(const Exiv2::Exifdatum& datum) {
    const std::string group = datum.groupName();
    // Groups such as Image2 belong to further directories of the source and go entirely; in the
    // plain Image group the tag's name decides, and groups such as Photo pass.
    if (group.rfind("Thumbnail", 0) == 0 || group.rfind("SubImage", 0) == 0 ||
        group.rfind("SubThumb", 0) == 0 || (group.rfind("Image", 0) == 0 && group != "Image"))
        return true;
    if (group != "Image") return false;
    static const char* const kLayout[] = {"NewSubfileType",
                                          "SubfileType",
                                          "ImageWidth",
                                          "ImageLength",
                                          "BitsPerSample",
                                          "Compression",
                                          "PhotometricInterpretation",
                                          "FillOrder",
                                          "StripOffsets",
                                          "SamplesPerPixel",
                                          "RowsPerStrip",
                                          "StripByteCounts",
                                          "PlanarConfiguration",
                                          "Predictor",
                                          "TileWidth",
                                          "TileLength",
                                          "TileOffsets",
                                          "TileByteCounts",
                                          "SubIFDs",
                                          "ExtraSamples",
                                          "SampleFormat",
                                          "JPEGInterchangeFormat",
                                          "JPEGInterchangeFormatLength",
                                          "InterColorProfile",
                                          "YCbCrSubSampling",
                                          "YCbCrPositioning",
                                          "JPEGTables",
                                          "XResolution",
                                          "YResolution",
                                          "ResolutionUnit",
                                          "Orientation",
                                          "Software"};
    const std::string name = datum.tagName();
    for (const char* layout : kLayout)
        if (name == layout) return true;
    return false;
}

// XMP properties that the written image states itself.
bool isReplacedXmp(const std::string& key) {
    // Keys are compared whole, so other properties of the same namespaces still pass.
    static const char* const kReplaced[] = {"Xmp.tiff.XResolution",     "Xmp.tiff.YResolution",
                                            "Xmp.exif.PixelYDimension", "Xmp.exif.PixelXDimension",
                                            "Xmp.tiff.Orientation",     "Xmp.tiff.ResolutionUnit",
                                            "Xmp.exif.ColorSpace",      "Xmp.xmp.CreatorTool"};
    for (const char* replaced : kReplaced)
        if (key == replaced) return true;
    return false;
}

// Gives every key of the source's data that passes keep to data: the entries data holds under
// such a key are dropped, and of source entries sharing a key only the last is added, in the
// source's order. One pass over each side: a camera's thousand tags cost no quadratic search.
template <typename Data, typename Keep>
void replaceByKey(Data& data, const Data& source, Keep keep) {
    // Maps each kept key to the position of its last entry. For source keys A, B, A it holds A at
    // 2 and B at 1, so B and then the second A are added.
    std::unordered_map<std::string, size_t> last;
    std::vector<std::string> keys;
    keys.reserve(source.count());
    for (const auto& datum : source) {
        // A rejected entry still takes a slot, which keeps this list in step with the source's
        // positions in the second pass.
        keys.push_back(keep(datum) ? datum.key() : std::string());
        if (!keys.back().empty()) last[keys.back()] = keys.size() - 1;
    }
    // erase returns the following iterator, so the loop advances by itself only where nothing was
    // removed. Keys that the source lacks, or that keep rejected, stay in data.
    for (auto it = data.begin(); it != data.end();)
        it = last.count(it->key()) ? data.erase(it) : std::next(it);
    size_t index = 0;
    for (const auto& datum : source) {
        const std::string& key = keys[index];
        const auto found = key.empty() ? last.end() : last.find(key);
        if (found != last.end() && found->second == index) data.add(datum);
        ++index;
    }
}

uint32_t readBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

SourceInfo readSourceInfo(const std::string& path) {
    SourceInfo info;
    initExiv2();
    // Only a regular file is read: a named pipe or a device would block.
    if (!filecheck::whyNotRegular(path).empty()) return info;
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        if (!image.get()) return info;
        auto metadata = std::make_shared<SourceMetadata>();
        readMetadataWithPngExif(*image, path, metadata->exif);
        metadata->iptc = image->iptcData();
        metadata->xmp = image->xmpData();
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf* icc = image->iccProfile();
            info.icc.assign(icc->pData_, icc->pData_ + icc->size_);
        }
        const auto orientation = metadata->exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (orientation != metadata->exif.end() && orientation->count() > 0) {
            const long value = orientation->toLong(0);
            info.orientation = (value >= 1 && value <= 8) ? int(value) : 1;
        }
        info.tiff.xResolution = rationalTag(metadata->exif, "Exif.Image.XResolution");
        info.tiff.yResolution = rationalTag(metadata->exif, "Exif.Image.YResolution");
        const auto unit = metadata->exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
        if (unit != metadata->exif.end() && unit->count() > 0)
            info.tiff.resolutionUnit = int(unit->toLong(0));
        info.metadata = std::move(metadata);
        info.readable = true;
    } catch (...) {
        // Drops what was gathered before the exception. The JFIF density below is still read, so
        // an unreadable JPEG may carry one.
        info = SourceInfo();
    }
    if (outputFormatForPath(path) == OutputFormat::Jpeg) readJfifDensity(path, info.dpi);
    return info;
}

// The file changes only at writeMetadata; a failure before that leaves it as the encoder wrote it.
// Failures return false with a text in error.
bool mergeMetadata(const std::string& path, const SourceInfo& source, const OutputTags& tags,
                   std::string& error) {
    initExiv2();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        if (!image.get()) {
            error = "cannot open the encoded file";
            return false;
        }
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        Exiv2::XmpData xmp = image->xmpData();
        const SourceMetadata* from = source.metadata.get();
        if (from) {
            replaceByKey(exif, from->exif,
                         [](const Exiv2::Exifdatum& datum) { return !isLayoutTag(datum); });
            // IPTC is replaced whole, unlike Exif and XMP, so an empty source set clears the
            // file's.
            image->setIptcData(from->iptc);
            replaceByKey(xmp, from->xmp,
                         [](const Exiv2::Xmpdatum& datum) { return !isReplacedXmp(datum.key()); });
        }
        // The C++ type picks the Exif type: uint16_t writes a SHORT. With source orientation 1 and
        // no fix, the file's own tag, if there is one, stays.
        if (tags.fixOrientation)
            exif["Exif.Image.Orientation"] = uint16_t(1);
        else if (source.orientation != 1)
            exif["Exif.Image.Orientation"] = uint16_t(source.orientation);
        exif["Exif.Image.Software"] = tags.software;
        // An unset resolution leaves the encoder's value, since isLayoutTag held the source's
        // back.
        if (tags.tiff.xResolution)
            exif["Exif.Image.XResolution"] = toRational(*tags.tiff.xResolution);
        if (tags.tiff.yResolution)
            exif["Exif.Image.YResolution"] = toRational(*tags.tiff.yResolution);
        if (tags.tiff.resolutionUnit)
            exif["Exif.Image.ResolutionUnit"] = uint16_t(*tags.tiff.resolutionUnit);
        // The source's pixel size need not hold for the output. It is removed first, and the new
        // size is written only if the source stated a width, so files from other sources gain
        // none.
        for (const char* key : {"Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension"}) {
            auto it = exif.findKey(Exiv2::ExifKey(key));
            if (it != exif.end()) exif.erase(it);
        }
        if (from &&
            from->exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension")) != from->exif.end()) {
            exif["Exif.Photo.PixelXDimension"] = uint32_t(tags.width);
            exif["Exif.Photo.PixelYDimension"] = uint32_t(tags.height);
        }
        image->setExifData(exif);
        image->setXmpData(xmp);
        image->writeMetadata();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "metadata could not be written";
    }
    return false;
}

// Photoshop resources are padded to an even length. This inserts the missing pad byte after an
// odd-sized IPTC resource in the first Photoshop segment found, and returns true only when the
// bytes changed.
bool patchIptcBytes(std::vector<uint8_t>& bytes) {
    const size_t length = bytes.size();
    static const char kPhotoshop[] = "Photoshop 3.0";
    // Bytes up to i + 17 are read below; adding on the left avoids the wrap that length - 17 would
    // have on short input.
    for (size_t i = 0; i + 17 < length; ++i) {
        if (bytes[i] != 0xFF || bytes[i + 1] != 0xED ||
            std::memcmp(&bytes[i + 4], kPhotoshop, 13) != 0 || bytes[i + 17] != 0)
            continue;
        // The length counts its own two bytes but not the marker, so a segment at 0 that declares
        // 40 ends at 42.
        const size_t declared = (size_t(bytes[i + 2]) << 8) | bytes[i + 3];
        if (declared == 0) return false;
        // The segment runs from its length field over `declared` bytes; never past the file.
        const size_t segmentEnd = std::min(i + 2 + declared, length);
        static const uint8_t kResource[6] = {'8', 'B', 'I', 'M', 0x04, 0x04};
        size_t s = i + 18;
        // Twelve bytes make a resource header with an empty name: signature 4, id 2, name 2, size
        // 4.
        for (; s + 12 <= segmentEnd; ++s)
            if (std::memcmp(&bytes[s], kResource, 6) == 0) break;
        if (s + 12 > segmentEnd) return false;
        if (bytes[s + 6] != 0) return false;  // the resource must have an empty name
        const uint64_t size = readBE32(&bytes[s + 8]);
        if (size % 2 == 0) return false;
        // Where the pad byte belongs: a header at 18 with 5 data bytes puts it at 35.
        const uint64_t pad = uint64_t(s) + 12 + size;
        if (pad > segmentEnd) return false;  // the record claims more than its segment holds
        if (pad < segmentEnd && bytes[size_t(pad)] == 0) return false;  // already padded
        // If the segment ends in a spare zero, that byte can make room for the pad and the length
        // stays. With the end at 42 and the pad at 35, inserting moves the last zero from 41 to
        // 42, where it is erased.
        const bool spareLastByte =
            pad < segmentEnd && segmentEnd == i + 2 + declared && bytes[segmentEnd - 1] == 0;
        if (!spareLastByte && declared + 1 > 65535) return false;
        bytes.insert(bytes.begin() + ptrdiff_t(pad), uint8_t(0));
        if (spareLastByte) {
            bytes.erase(bytes.begin() + ptrdiff_t(segmentEnd));
        } else {
            const size_t grown = declared + 1;
            bytes[i + 2] = uint8_t(grown >> 8);
            bytes[i + 3] = uint8_t(grown & 0xFF);
        }
        return true;
    }
    return false;
}

// False covers a file of another format or in no need of a patch as well as one that could not be
// read or written.
bool patchJPEG_8BIM_IPTC(const std::string& path) {
    if (outputFormatForPath(path) != OutputFormat::Jpeg) return false;
    std::vector<uint8_t> bytes;
    {
        // Read at its size, with room for the pad byte: one buffer the size of the file.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in) return false;
        const std::streamoff size = in.tellg();
        if (size <= 0) return false;
        try {
            bytes.reserve(size_t(size) + 1);
        } catch (const std::bad_alloc&) {
            return false;
        }
        bytes.resize(size_t(size));
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return false;
    }
    if (bytes.empty() || !patchIptcBytes(bytes)) return false;
    // The input stream was closed by its block, and the file is opened for writing only once the
    // bytes have changed.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Flushing first brings write errors into the stream's state before it is returned.
    out.flush();
    return bool(out);
}
