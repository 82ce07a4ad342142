// Multi-scan JPEGs (progressive, or sequential with a scan per component) decoded side by side:
// the same pixels, status and reason as the decode in one pass, and files it does not take
// decoded in one pass.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <cstring>

#include "ImageDecoders.h"
#include "JpegScanGroups.h"
#include "imageread_fixtures.h"

using namespace imageread_fixtures;
using namespace imagedecode;

namespace {

class ImageReadScansTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }
    QTemporaryDir dir;
};

// Detail in every block, so every scan holds data for every block.
std::vector<uint8_t> texture(int w, int h, int components) {
    std::vector<uint8_t> px(size_t(w) * h * components);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c)
                px[(size_t(y) * w + x) * components + c] =
                    uint8_t(((x * (3 + c) + y * (5 - c)) & 0xff) ^
                            (((size_t(y) * w + x) * 2654435761u) >> 27));
    return px;
}

enum class Scans { Progressive, PerComponent, Incomplete };

// A colour (or grey) JPEG of the given sampling of its first component, progressive, with a
// sequential scan per component, or progressive without its last refinements.
bool writeMultiScan(const std::string& file, int w, int h, int components, int hSamp, int vSamp,
                    Scans scans) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    c.comp_info[0].h_samp_factor = hSamp;
    c.comp_info[0].v_samp_factor = vSamp;
    std::vector<jpeg_scan_info> script;
    if (scans == Scans::PerComponent) {
        for (int k = 0; k < components; ++k) {
            jpeg_scan_info s{};
            s.comps_in_scan = 1;
            s.component_index[0] = k;
            s.Ss = 0;
            s.Se = 63;
            script.push_back(s);
        }
        c.scan_info = script.data();
        c.num_scans = int(script.size());
    } else {
        jpeg_simple_progression(&c);
        // Without its last scan (the luminance's final AC refinement) the file leaves the
        // lowest bit of its AC coefficients unknown.
        if (scans == Scans::Incomplete) c.num_scans -= 1;
    }
    jpeg_start_compress(&c, TRUE);
    const std::vector<uint8_t> px = texture(w, h, components);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&px[size_t(c.next_scanline) * w * components]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    return true;
}

// Whether the file's coefficients are read side by side (else it is decoded in one pass).
bool readSideBySide(const std::string& file) {
    const std::string bytes = readBytes(file);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_calc_output_dimensions(&cinfo);
    JpegScanGroups groups;
    const bool taken = jpegScanGroupBands(cinfo) > 0 &&
                       groups.readCoefficients(reinterpret_cast<const uint8_t*>(bytes.data()),
                                               bytes.size(), cinfo);
    jpeg_destroy_decompress(&cinfo);
    return taken;
}

struct Strips : JpegRowSink {
    std::vector<uint8_t> pixels;
    bool begin(const DecodedImage& header) override {
        pixels.assign(header.bytesPerRow * size_t(header.height), 0);
        return true;
    }
    void rows(int y0, int count, uint8_t* data, size_t stride) override {
        std::memcpy(pixels.data() + size_t(y0) * stride, data, size_t(count) * stride);
    }
};

}  // namespace

TEST_F(ImageReadScansTest, SideBySideDecodeMatchesTheOnePassDecode) {
    struct Case {
        std::string file;
        int previewMaxDim;
        bool sideBySide;  // taken by the side-by-side decode
    };
    std::vector<Case> cases;
    struct Layout {
        const char* name;
        int w, h, components, hSamp, vSamp;
        Scans scans;
    };
    // Odd sizes over 1 megapixel, every sampling of the luminance.
    const Layout layouts[] = {
        {"444.jpg", 1283, 837, 3, 1, 1, Scans::Progressive},
        {"420.jpg", 1201, 901, 3, 2, 2, Scans::Progressive},
        {"422.jpg", 1367, 811, 3, 2, 1, Scans::Progressive},
        {"440.jpg", 1100, 1003, 3, 1, 2, Scans::Progressive},
        {"grey.jpg", 1031, 1029, 1, 1, 1, Scans::Progressive},
        {"per-component.jpg", 1203, 905, 3, 2, 2, Scans::PerComponent},
    };
    for (const Layout& l : layouts) {
        ASSERT_TRUE(
            writeMultiScan(path(l.name), l.w, l.h, l.components, l.hSamp, l.vSamp, l.scans));
        cases.push_back({path(l.name), 0, true});
    }
    // Reduced decoding, to a half and an eighth.
    cases.push_back({path("420.jpg"), 601, true});
    cases.push_back({path("444.jpg"), 150, true});
    cases.push_back({path("422.jpg"), 400, true});
    // Not taken: coefficients left incomplete (libjpeg smooths them), a small picture, a
    // damaged file.
    ASSERT_TRUE(writeMultiScan(path("incomplete.jpg"), 1283, 837, 3, 2, 2, Scans::Incomplete));
    cases.push_back({path("incomplete.jpg"), 0, false});
    ASSERT_TRUE(writeMultiScan(path("small.jpg"), 300, 200, 3, 2, 2, Scans::Progressive));
    cases.push_back({path("small.jpg"), 0, false});
    const std::string whole = readBytes(path("420.jpg"));
    writeBytes(path("cut.jpg"), whole.substr(0, whole.size() * 2 / 3));
    std::string spoiled = whole;
    for (size_t i = spoiled.size() * 3 / 4; i < spoiled.size() * 3 / 4 + 64; ++i)
        spoiled[i] = '\xFF';
    writeBytes(path("spoiled.jpg"), spoiled);
    writeBytes(path("no-eoi.jpg"), whole.substr(0, whole.size() - 2));
    for (const char* name : {"cut.jpg", "spoiled.jpg", "no-eoi.jpg"})
        cases.push_back({path(name), 0, false});
    // Progressive photographs, 4:4:4 and 4:2:2 (package plasma-workspace-wallpapers).
    for (const char* name :
         {"Autumn/contents/images/2560x1600.jpg", "ColorfulCups/contents/images/2560x1600.jpg",
          "Flow/contents/images/5120x2880.jpg"}) {
        const std::string file = std::string("/usr/share/wallpapers/") + name;
        ASSERT_TRUE(QFileInfo(QString::fromStdString(file)).isReadable()) << "missing " << file;
        cases.push_back({file, 0, true});
        cases.push_back({file, 1200, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " at " + std::to_string(c.previewMaxDim));
        if (c.previewMaxDim == 0) {
            EXPECT_EQ(readSideBySide(c.file), c.sideBySide);
        }
        DecodedImage onePass;
        const Result expected = decodeJpeg(c.file, c.previewMaxDim, onePass, nullptr, 1);
        DecodedImage split;
        const Result got = decodeJpeg(c.file, c.previewMaxDim, split, nullptr, 0);
        EXPECT_EQ(int(got.status), int(expected.status));
        EXPECT_EQ(got.message, expected.message);
        EXPECT_EQ(split.width, onePass.width);
        EXPECT_EQ(split.height, onePass.height);
        EXPECT_TRUE(split.pixels == onePass.pixels);
        EXPECT_EQ(split.iccProfile, onePass.iccProfile);
        EXPECT_EQ(split.markers.size(), onePass.markers.size());
        // Strip by strip to a sink, as the upright picture takes them.
        Strips expectedStrips, strips;
        DecodedImage header, stripHeader;
        EXPECT_EQ(int(decodeJpeg(c.file, c.previewMaxDim, header, &expectedStrips, 1).status),
                  int(expected.status));
        EXPECT_EQ(int(decodeJpeg(c.file, c.previewMaxDim, stripHeader, &strips, 0).status),
                  int(expected.status));
        if (expected.status == Status::Ok) {
            EXPECT_TRUE(expectedStrips.pixels == onePass.pixels);
            EXPECT_TRUE(strips.pixels == onePass.pixels);
        }
    }
}
