// Colour spaces of written images, held as ICC profiles: sRGB, Adobe RGB (1998) and ProPhoto
// built from their published primaries and tone curves, a profile read from a file, or a
// source image's own profile. Immutable once made; shared between users.
#ifndef KESTRUM_OUTPUTCOLORSPACE_H
#define KESTRUM_OUTPUTCOLORSPACE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OutputColorSpace;
using ColorSpaceRef = std::shared_ptr<const OutputColorSpace>;

class OutputColorSpace {
public:
    enum class Kind { SRGB, AdobeRGB, ProPhoto, Profile };

    static ColorSpaceRef sRGB();
    static ColorSpaceRef adobeRGB1998();
    static ColorSpaceRef proPhoto();
    // A profile from ICC bytes; null when they are not a profile lcms2 accepts.
    static ColorSpaceRef fromIcc(std::vector<uint8_t> icc);
    // A profile read from a file; null when it cannot be read or is not a profile.
    static ColorSpaceRef fromIccFile(const std::string& path);

    Kind kind() const { return m_kind; }
    const std::vector<uint8_t>& icc() const { return m_icc; }
    // The profile describes RGB data.
    bool isRGB() const { return m_isRGB; }
    // Pixels can be converted into this space (an output or display profile of RGB data).
    bool supportsOutput() const { return m_supportsOutput; }
    // Same profile bytes.
    bool sameAs(const OutputColorSpace& other) const { return m_icc == other.m_icc; }
    // The profile maps RGB values as sRGB does, within two 8-bit steps: the built-in one, the
    // 1998 "sRGB IEC61966-2.1" profile of cameras and editors, v4 sRGB profiles.
    bool describesSRGB() const;
    // The rendering intent of the profile's header (0..3; 0 when it names none of them).
    int renderingIntent() const;

    OutputColorSpace(Kind kind, std::vector<uint8_t> icc, bool isRGB, bool supportsOutput)
        : m_kind(kind), m_icc(std::move(icc)), m_isRGB(isRGB), m_supportsOutput(supportsOutput) {}

private:
    Kind m_kind;
    std::vector<uint8_t> m_icc;
    bool m_isRGB;
    bool m_supportsOutput;
};

// Writes the ProPhoto profile to a file (the program ships it next to its binaries).
bool writeProPhotoProfile(const std::string& path);

// The conversion of interleaved RGBA pixels (8 or 16 bits per sample, host order, alpha
// premultiplied when `premultiplied`) from sRGB into `target`, made once and run on any number
// of threads at once over rows of their own. An 8-bit row that is opaque throughout is
// converted as straight samples, which convert to the same samples there, and faster.
class SRGBConversion {
public:
    SRGBConversion(int bitsPerSample, bool premultiplied, const OutputColorSpace& target);
    ~SRGBConversion();
    SRGBConversion(const SRGBConversion&) = delete;
    SRGBConversion& operator=(const SRGBConversion&) = delete;
    // False when no transform can be made; true when the target is sRGB itself (nothing to do).
    bool valid() const { return m_valid; }
    void convert(uint8_t* pixels, int width, int height, int bytesPerRow) const;

private:
    int m_bits;
    bool m_valid = false;
    void* m_asGiven = nullptr;  // the transform of the pixels' own format
    void* m_opaque = nullptr;   // of straight samples, for opaque rows of premultiplied pixels
};

// Converts the pixels from sRGB into `target` in place, as SRGBConversion does. Nothing is done
// when the target is sRGB itself. Returns false when no transform can be made.
bool convertFromSRGB(uint8_t* pixels, int width, int height, int bytesPerRow, int bitsPerSample,
                     bool premultiplied, const OutputColorSpace& target);

#endif
