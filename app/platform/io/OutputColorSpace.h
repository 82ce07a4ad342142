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

// Converts interleaved RGBA pixels (8 or 16 bits per sample, host order, alpha premultiplied
// when `premultiplied`) from sRGB into `target` in place, row by row. Nothing is done when the
// target is sRGB itself. Returns false when no transform can be made.
bool convertFromSRGB(uint8_t* pixels, int width, int height, int bytesPerRow, int bitsPerSample,
                     bool premultiplied, const OutputColorSpace& target);

#endif
