// Camera properties of an image file through exiv2.
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <mutex>

#include "FileChecks.h"
#include "ImageDecoders.h"
#include "PngExif.h"

namespace imagedecode {

// Cuts at a character boundary, so the result may be shorter than maxBytes. Limiting the bytes 61
// C3 A9 to 2 looks at A9, the first byte to be dropped; it is a continuation, so the cut moves
// back to C3 and only 61 remains.
std::string truncateUtf8(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    // Step back over continuation bytes so no sequence is cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

namespace {

// Longest text a model field holds, the terminator excluded.
constexpr size_t kModelTextBytes = 511;

// Keeps the text before the first NUL, then strips spaces, tabs and newlines from the end but only
// spaces from the start.
std::string trimmed(std::string text) {
    size_t end = text.find('\0');
    if (end != std::string::npos) text.resize(end);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    return text.substr(start);
}

// An entry without components counts as absent, so callers can read component 0. The pointer
// refers into data and is valid only while that stays unchanged.
const Exiv2::Exifdatum* findExif(const Exiv2::ExifData& data, const char* key) {
    auto it = data.findKey(Exiv2::ExifKey(key));
    if (it == data.end() || it->count() == 0) return nullptr;
    return &*it;
}

// A value that is infinite or NaN is treated like a missing tag, which lets the caller try another
// one. On false *value is not touched.
bool exifFloat(const Exiv2::ExifData& data, const char* key, float* value) {
    const Exiv2::Exifdatum* d = findExif(data, key);
    if (!d) return false;
    float v = d->toFloat(0);
    if (!std::isfinite(v)) return false;
    *value = v;
    return true;
}

// False only when the tag is absent; a tag of blanks gives true and an empty string.
bool exifText(const Exiv2::ExifData& data, const char* key, std::string* value) {
    const Exiv2::Exifdatum* d = findExif(data, key);
    if (!d) return false;
    *value = trimmed(d->toString());
    return true;
}

void fromExif(const Exiv2::ExifData& exif, const Exiv2::XmpData* xmp, CameraProperties& props) {
    // Orientation: the image-level value, with the EXIF tag winning when present.
    props.orientation = 1;
    // Read first so that the EXIF value below overwrites it. xmp is null when the metadata came
    // from an EXIF block alone.
    if (xmp) {
        auto it = xmp->findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
        if (it != xmp->end() && it->count() > 0) {
            props.orientation = int(it->toLong(0));
            props.hasOrientation = true;
        }
    }
    if (const Exiv2::Exifdatum* d = findExif(exif, "Exif.Image.Orientation")) {
        props.orientation = int(d->toLong(0));
        props.hasOrientation = true;
    }
    // An invalid value becomes 1, but hasOrientation stays true. An invalid EXIF value does not
    // bring back the XMP one.
    if (props.orientation < 1 || props.orientation > 8) props.orientation = 1;

    if (const Exiv2::Exifdatum* d = findExif(exif, "Exif.Photo.ISOSpeedRatings")) {
        long iso = d->toLong(0);
        props.hasIso = true;
        // Limited to 0 through 3200, so 6400 is reported as 3200.
        props.iso = int(std::max(0L, std::min(iso, 3200L)));
    }
    // Bit 0 of the tag says whether the flash fired: 16 has it clear and counts as not fired, 25
    // has it set.
    if (const Exiv2::Exifdatum* d = findExif(exif, "Exif.Photo.Flash"))
        props.flashNotFired = (d->toLong(0) & 1) == 0;

    std::string lens;
    if (exifText(exif, "Exif.Photo.LensModel", &lens))
        props.lensModel = truncateUtf8(lens, kModelTextBytes);

    float v = 0.f;
    // The f-number is preferred. ApertureValue is logarithmic (APEX), with f-number 2^(v/2), so 4
    // means f/4.
    if (exifFloat(exif, "Exif.Photo.FNumber", &v))
        props.aperture = v;
    else if (exifFloat(exif, "Exif.Photo.ApertureValue", &v))
        props.aperture = std::pow(2.f, v / 2.f);
    if (exifFloat(exif, "Exif.Photo.FocalLength", &v)) props.focalLength = v;
    if (exifFloat(exif, "Exif.Photo.ExposureBiasValue", &v)) props.exposureCompensation = v;
    // ShutterSpeedValue is logarithmic too, with time 2^-v, so 7 means 1/128 s.
    if (exifFloat(exif, "Exif.Photo.ExposureTime", &v))
        props.shutterSpeed = v;
    else if (exifFloat(exif, "Exif.Photo.ShutterSpeedValue", &v))
        props.shutterSpeed = std::pow(2.f, -v);

    std::string make, model;
    bool hasMake = exifText(exif, "Exif.Image.Make", &make);
    bool hasModel = exifText(exif, "Exif.Image.Model", &model);
    // One of the two is enough. With only the model "Z" the result is "(null) Z", and the length
    // limit applies to the joined text.
    if (hasMake || hasModel) {
        // A missing half reads as the platform's text for a missing value.
        props.hasCameraModel = true;
        props.cameraModel = truncateUtf8(
            (hasMake ? make : "(null)") + " " + (hasModel ? model : "(null)"), kModelTextBytes);
    }
}

}  // namespace

void readCameraProperties(const std::string& path, const DecodedImage& image,
                          CameraProperties& props) {
    static std::once_flag xmpInit;
    // The XMP parser needs one setup per process; call_once makes threads arriving together wait
    // until it is done.
    std::call_once(xmpInit, [] { Exiv2::XmpParser::initialize(); });
    props = CameraProperties();
    try {
        // An EXIF block already in the decoded image is used instead of opening the file, and then
        // no XMP is consulted.
        if (!image.exif.empty()) {
            Exiv2::ExifData exif;
            Exiv2::ExifParser::decode(exif, image.exif.data(), uint32_t(image.exif.size()));
            fromExif(exif, nullptr, props);
        } else {
            // A path that is not a regular file is never opened; the properties keep their
            // defaults.
            if (!filecheck::whyNotRegular(path).empty()) return;
            Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(path);
            if (!file.get()) return;
            Exiv2::ExifData exif;
            readMetadataWithPngExif(*file, path, exif);
            fromExif(exif, &file->xmpData(), props);
        }
    } catch (const std::exception&) {
        // Unreadable metadata: the properties keep what was read so far.
    }
}

}  // namespace imagedecode
