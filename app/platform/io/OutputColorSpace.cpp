/*
 * Makes, checks and applies ICC profiles through lcms2. The built-in spaces are generated on first
 * use and then shared, while outside profiles arrive as bytes or a file and are classified once. A
 * space keeps profile bytes alone, so each check or conversion opens its own lcms handle from them
 * and closes it again. For pixels, the SRGBConversion constructor prepares the transforms, convert
 * runs them in place row by row, and the destructor frees them; convertFromSRGB goes through these
 * steps for a single block.
 */
#include "OutputColorSpace.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

struct ProfileCloser {
    void operator()(void* p) const {
        if (p) cmsCloseProfile(p);
    }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

// Saving takes two calls: the first, without a buffer, reports the size, and the second fills the
// bytes. An empty vector stands for failure, a null profile included, and makeBuilt turns it into
// a null space.
std::vector<uint8_t> saveProfile(cmsHPROFILE profile) {
    std::vector<uint8_t> bytes;
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile, nullptr, &size) || size == 0) return bytes;
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
    return bytes;
}

// An RGB matrix-shaper profile of the given white point, primaries and pure gamma.
std::vector<uint8_t> buildRGBProfile(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries,
                                     double gamma, const char* description) {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    if (!curve) return {};
    // One curve serves the three channels. lcms stores its own copies in the profile, so the curve
    // is freed once, straight after, whether or not the profile was made.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    ProfilePtr profile(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    if (!profile) return {};
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    if (text) {
        cmsMLUsetASCII(text, "en", "US", description);
        cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, text);
        cmsMLUfree(text);
    }
    return saveProfile(profile.get());
}

ColorSpaceRef makeBuilt(OutputColorSpace::Kind kind, std::vector<uint8_t> icc) {
    if (icc.empty()) return nullptr;
    return std::make_shared<OutputColorSpace>(kind, std::move(icc), true, true);
}

std::vector<uint8_t> proPhotoBytes() {
    const cmsCIExyY d50{0.3457, 0.3585, 1.0};
    const cmsCIExyYTRIPLE primaries{
        {0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
    return buildRGBProfile(d50, primaries, 1.8, "ProPhoto RGB");
}

}  // namespace

ColorSpaceRef OutputColorSpace::sRGB() {
    // The static is initialised once even when several threads ask first together, and a null from
    // a failed build would be kept as well.
    static const ColorSpaceRef space = [] {
        ProfilePtr profile(cmsCreate_sRGBProfile());
        return makeBuilt(Kind::SRGB, saveProfile(profile.get()));
    }();
    return space;
}

ColorSpaceRef OutputColorSpace::adobeRGB1998() {
    static const ColorSpaceRef space = [] {
        const cmsCIExyY d65{0.3127, 0.3290, 1.0};
        const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
        return makeBuilt(Kind::AdobeRGB,
                         buildRGBProfile(d65, primaries, 563.0 / 256.0, "Adobe RGB (1998)"));
    }();
    return space;
}

ColorSpaceRef OutputColorSpace::proPhoto() {
    static const ColorSpaceRef space = makeBuilt(Kind::ProPhoto, proPhotoBytes());
    return space;
}

ColorSpaceRef OutputColorSpace::fromIcc(std::vector<uint8_t> icc) {
    if (icc.empty()) return nullptr;
    ProfilePtr profile(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    if (!profile) return nullptr;
    const bool rgb = cmsGetColorSpace(profile.get()) == cmsSigRgbData;
    const cmsProfileClassSignature cls = cmsGetDeviceClass(profile.get());
    // Being RGB is not enough: device links, abstract and named-colour profiles are ruled out by
    // class, and lcms must be able to use the profile in the output direction. A profile failing
    // this is still returned with the flag false, so a CMYK profile gives a space that is neither
    // RGB nor an output.
    const bool output =
        rgb &&
        (cls == cmsSigDisplayClass || cls == cmsSigOutputClass || cls == cmsSigInputClass ||
         cls == cmsSigColorSpaceClass) &&
        cmsIsIntentSupported(profile.get(), INTENT_RELATIVE_COLORIMETRIC, LCMS_USED_AS_OUTPUT);
    return std::make_shared<OutputColorSpace>(Kind::Profile, std::move(icc), rgb, output);
}

ColorSpaceRef OutputColorSpace::fromIccFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad()) return nullptr;
    return fromIcc(std::move(bytes));
}

namespace {

// Largest difference, in 16-bit steps, between the sRGB values a profile gives a grid of its
// RGB values and the values themselves.
int largestDifferenceFromSRGB(const std::vector<uint8_t>& icc) {
    // Failures return 65535, the largest difference there can be, so an unusable profile is not
    // taken for sRGB.
    ProfilePtr profile(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    ProfilePtr srgb(cmsCreate_sRGBProfile());
    if (!profile || !srgb || cmsGetColorSpace(profile.get()) != cmsSigRgbData) return 65535;
    // Without optimisation lcms runs the full calculation rather than a precomputed approximation,
    // whose error would add to the difference measured here.
    cmsHTRANSFORM transform =
        cmsCreateTransform(profile.get(), TYPE_RGB_16, srgb.get(), TYPE_RGB_16,
                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    if (!transform) return 65535;
    // Nine levels per channel give 729 colours, or 2187 samples: level 0 is 0, level 1 is 65535 /
    // 8 = 8191 in integers, level 8 is 65535.
    constexpr int kSteps = 9;
    std::vector<uint16_t> grid;
    grid.reserve(kSteps * kSteps * kSteps * 3);
    for (int r = 0; r < kSteps; ++r)
        for (int g = 0; g < kSteps; ++g)
            for (int b = 0; b < kSteps; ++b)
                for (int v : {r, g, b}) grid.push_back(uint16_t(v * 65535 / (kSteps - 1)));
    std::vector<uint16_t> out(grid.size());
    cmsDoTransform(transform, grid.data(), out.data(), cmsUInt32Number(grid.size() / 3));
    cmsDeleteTransform(transform);
    int largest = 0;
    for (size_t i = 0; i < grid.size(); ++i)
        largest = std::max(largest, std::abs(int(out[i]) - int(grid[i])));
    return largest;
}

}  // namespace

// One 8-bit step is 257 16-bit steps (65535 / 255), so the limit is 514. The built-in kind is
// answered at once; other RGB profiles cost a transform on each call, as the result is not kept.
bool OutputColorSpace::describesSRGB() const {
    if (m_kind == Kind::SRGB) return true;
    if (!m_isRGB) return false;
    // The 1998 profile's primaries are half an 8-bit step off the built-in ones, other sRGB
    // profiles' up to about one and a half; another space is far off (Adobe RGB's green by half
    // the range).
    return largestDifferenceFromSRGB(m_icc) <= 2 * 257;
}

int OutputColorSpace::renderingIntent() const {
    // The intent is a big-endian number in header bytes 64 to 67, so shorter data cannot hold it.
    if (m_icc.size() < 68) return 0;
    const uint32_t intent = (uint32_t(m_icc[64]) << 24) | (uint32_t(m_icc[65]) << 16) |
                            (uint32_t(m_icc[66]) << 8) | m_icc[67];
    return intent <= 3 ? int(intent) : 0;
}

bool writeProPhotoProfile(const std::string& path) {
    const std::vector<uint8_t> bytes = proPhotoBytes();
    // Checked before the file is opened, since opening truncates what is there.
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

SRGBConversion::SRGBConversion(int bitsPerSample, bool premultiplied,
                               const OutputColorSpace& target)
    : m_bits(bitsPerSample) {
    // For sRGB's own bytes no transform is made; convert then sees a null m_asGiven and leaves the
    // pixels alone. An sRGB profile with other bytes does get a transform.
    if (target.sameAs(*OutputColorSpace::sRGB())) {
        m_valid = true;
        return;
    }
    ProfilePtr src(cmsCreate_sRGBProfile());
    ProfilePtr dst(cmsOpenProfileFromMem(target.icc().data(),
                                         static_cast<cmsUInt32Number>(target.icc().size())));
    if (!src || !dst) return;
    const bool sixteen = bitsPerSample == 16;
    const cmsUInt32Number straight = sixteen ? TYPE_RGBA_16 : TYPE_RGBA_8;
    const cmsUInt32Number given =
        premultiplied ? (sixteen ? TYPE_RGBA_16_PREMUL : TYPE_RGBA_8_PREMUL) : straight;
    // Without the cache of the last pixel, one transform serves several threads at once; the
    // cache only repeats results.
    const cmsUInt32Number flags =
        cmsFLAGS_COPY_ALPHA | cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE;
    m_asGiven =
        cmsCreateTransform(src.get(), given, dst.get(), given, INTENT_RELATIVE_COLORIMETRIC, flags);
    // At 16 bits lcms converts straight samples otherwise than premultiplied ones even where
    // they are opaque: there every row is converted as given.
    if (m_asGiven && premultiplied && !sixteen)
        m_opaque = cmsCreateTransform(src.get(), straight, dst.get(), straight,
                                      INTENT_RELATIVE_COLORIMETRIC, flags);
    // Only m_asGiven decides validity: if m_opaque could not be made, convert uses m_asGiven for
    // opaque rows too.
    m_valid = m_asGiven != nullptr;
}

SRGBConversion::~SRGBConversion() {
    if (m_asGiven) cmsDeleteTransform(m_asGiven);
    if (m_opaque) cmsDeleteTransform(m_opaque);
}

namespace {

bool rowOpaque(const uint8_t* row, int width, int bits) {
    if (bits == 16) {
        // The row must be aligned for 16-bit samples. Alpha is the fourth of each pixel, so pixel
        // 2 has it at index 11.
        const uint16_t* p = reinterpret_cast<const uint16_t*>(row);
        for (int x = 0; x < width; ++x)
            if (p[4 * x + 3] != 0xFFFF) return false;
        return true;
    }
    for (int x = 0; x < width; ++x)
        if (row[4 * x + 3] != 0xFF) return false;
    return true;
}

}  // namespace

void SRGBConversion::convert(uint8_t* pixels, int width, int height, int bytesPerRow) const {
    if (!m_asGiven || !pixels || width <= 0 || height <= 0) return;
    for (int y = 0; y < height; ++y) {
        // Widened before multiplying: 30000 rows of 240000 bytes come to 7.2 billion, beyond a
        // 32-bit int.
        uint8_t* row = pixels + size_t(y) * size_t(bytesPerRow);
        void* transform = m_opaque && rowOpaque(row, width, m_bits) ? m_opaque : m_asGiven;
        cmsDoTransform(static_cast<cmsHTRANSFORM>(transform), row, row,
                       static_cast<cmsUInt32Number>(width));
    }
}

bool convertFromSRGB(uint8_t* pixels, int width, int height, int bytesPerRow, int bitsPerSample,
                     bool premultiplied, const OutputColorSpace& target) {
    if (target.sameAs(*OutputColorSpace::sRGB())) return true;
    // An empty block succeeds before any transform is made; false below means that the pixels were
    // not changed.
    if (!pixels || width <= 0 || height <= 0) return true;
    const SRGBConversion conversion(bitsPerSample, premultiplied, target);
    if (!conversion.valid()) return false;
    conversion.convert(pixels, width, height, bytesPerRow);
    return true;
}
