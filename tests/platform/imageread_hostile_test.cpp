// Hostile files through the program's reading: each fixture and each entry that is no regular
// file gets a clear refusal naming what is wrong, or the right picture, quickly and within a
// small memory budget. Each case runs in a child process whose address space is capped at what
// is mapped plus the budget (not under AddressSanitizer, which needs far more address space)
// and whose resident peak is measured from the read.
#include <gtest/gtest.h>
#include <malloc.h>
#include <tiffio.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "../support/address_space_cap.h"
#include "../support/hostile_files.h"
#include "BitmapUtils.h"
#include "ReadPolicy.h"
#include "loaded_fixtures.h"

namespace {

using test_support::capAddressSpace;
using test_support::kSanitized;

std::string fixture(const char* name) {
    return std::string(LMV_TEST_DATA_DIR) + "/malformed/" + name;
}

struct Case {
    std::string name;
    std::string path;
    std::string reason;  // empty: the file is read
    int width = 0, height = 0;
};

// What reading costs beyond what is mapped before it: the reader's threads (their stacks and
// allocator arenas) and a small picture; far below what any of the declared sizes would take.
constexpr size_t kAddressBudget = size_t(320) << 20;
constexpr double kResidentBudgetMB = 48;

using Read = std::function<std::string(const std::string&, int*, int*)>;

// Runs the read that `prepare` gives (it answers the refusal text, or "" and the size for a
// picture) in a capped child and checks its answer against the case. What `prepare` sets up
// (a platform and its libraries) is mapped before the cap.
// The child's side: 0 when the answer is right and within the budget.
int boundedRead(const Case& c, const std::function<Read()>& prepare) {
    alarm(20);  // a read that blocks fails the test instead of hanging it
    mallopt(M_ARENA_MAX, 2);
    const Read read = prepare();
    if (!kSanitized) capAddressSpace(kAddressBudget);
    const bool measured = hostile::resetResidentPeak();
    const double before = hostile::statusMB("VmHWM");
    int w = 0, h = 0;
    const std::string refusal = read(c.path, &w, &h);
    const double grew = hostile::statusMB("VmHWM") - before;
    bool ok = c.reason.empty() ? refusal.empty() && w == c.width && h == c.height
                               : refusal.find(c.reason) != std::string::npos;
    if (!ok) std::fprintf(stderr, "got \"%s\" (%d x %d)\n", refusal.c_str(), w, h);
    if (measured && !kSanitized && grew > kResidentBudgetMB) {
        std::fprintf(stderr, "resident peak grew by %.1f MB\n", grew);
        ok = false;
    }
    std::fflush(stderr);
    return ok ? 0 : 1;
}

void expectBounded(const Case& c, const std::function<Read()>& prepare) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(std::_Exit(boundedRead(c, prepare)), ::testing::ExitedWithCode(0), "");
}

// A black 8-bit RGB TIFF of w x h pixels under `compression`, in one strip (the highest ratio
// the compression reaches on it) or in tiles of 64 pixels.
bool writeBlackTiff(const std::string& path, int w, int h, uint16_t compression,
                    bool tiled = false) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_JPEG) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    } else {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    }
    if (compression == COMPRESSION_ADOBE_DEFLATE) TIFFSetField(t, TIFFTAG_ZIPQUALITY, 9);
    const std::vector<uint8_t> black(size_t(w) * 3 * 64, 0);
    bool ok = true;
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(64));
        TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(64));
        for (int y = 0; y < h; y += 64)
            for (int x = 0; x < w; x += 64)
                ok = ok && TIFFWriteTile(t, const_cast<uint8_t*>(black.data()), uint32_t(x),
                                         uint32_t(y), 0, 0) >= 0;
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
        for (int y = 0; y < h; ++y)
            ok =
                ok && TIFFWriteScanline(t, const_cast<uint8_t*>(black.data()), uint32_t(y), 0) >= 0;
    }
    TIFFClose(t);
    return ok;
}

std::vector<Case> hostileCases(const QTemporaryDir& dir) {
    const std::string d = dir.path().toStdString();
    std::vector<Case> cases = {
        {"tEXt chunk claiming 2 GB", fixture("png-text-chunk-claims-2gb.png"),
         "the file is truncated"},
        {"292-byte BMP declaring 16136 x 14086", fixture("bmp-292-bytes-declares-16136x14086.bmp"),
         "292 bytes cannot hold the 16136 x 14086 picture"},
        {"336-byte PNG of 1 x 65535", fixture("png-336-bytes-1x65535.png"), "", 1, 65535},
        {"PNG with damaged rows", fixture("png-damaged-rows.png"), "PNG data cannot be decoded"},
        {"JPEG cut in half", fixture("jpeg-cut-in-half.jpg"), "the file is truncated"},
        {"311-byte JPEG declaring 16384 x 16384",
         fixture("jpeg-311-bytes-declares-16384x16384.jpg"),
         "311 bytes cannot hold the 16384 x 16384 picture"},
        {"19-byte PPM declaring 30000 x 30000", fixture("ppm-19-bytes-declares-30000x30000.ppm"),
         "unsupported image type"},
        {"HEIC grid canvas of 30000 x 30000", fixture("heic-grid-64x48-canvas-30000x30000.heic"),
         "30000 x 30000"},
        {"HEIC grid of 20 x 14 decoding to 34324 x 2574",
         fixture("heic-grid-20x14-decodes-34324x2574.heic"),
         "the grid's size is not the declared size"},
        {"HEIC tile of 25991 x 33234 in a 44 x 1610 grid",
         fixture("heic-tile-25991x33234-in-44x1610-grid.heic"),
         "the grid's size is not the declared size"},
        {"HEIC tile of 25991 x 33234 in a 64 x 48 grid",
         fixture("heic-tile-25991x33234-in-64x48-grid.heic"), "Security limit exceeded"},
        {"JPEG scan cut short before its end marker", fixture("jpeg-scan-cut-short-with-eoi.jpg"),
         "Corrupt JPEG data"},
        {"JPEG cut in its scan", fixture("jpeg-cut-in-scan-without-eoi.jpg"),
         "the file is truncated"},
        {"JPEG header declaring 65500 x 65500", d + "/huge.jpg", "exceeds the decoding limit"},
        {"arithmetic-coded JPEG declaring 6000 x 6000", d + "/arithmetic.jpg",
         "the file is truncated"},
        {"PNG header declaring 65535 x 65535", d + "/huge.png", "exceeds the decoding limit"},
        {"TIFF of 110 bytes declaring 12000 x 12000", d + "/short.tif",
         "110 bytes cannot hold the 12000 x 12000 picture"},
        {"empty file", d + "/empty.jpg", "empty"},
        {"link to a JPEG", d + "/link.jpg", "", 8, 8},
        {"DNG of 490 bytes declaring 16384 x 16384 in lossless JPEG", d + "/sensor-bomb.dng",
         "cannot hold the 16384 x 16384 picture"},
        {"lossless-JPEG DNG of 64 x 48", d + "/lossless.dng", "", 64, 48},
        {"TIFF of 13 KB whose 64 deflate strips point at one", d + "/shared-strips.tif",
         "cannot hold the 16384 x 16384 picture"},
        {"black deflate TIFF in one strip", d + "/black-deflate.tif", "", 1024, 1024},
        {"black deflate TIFF in tiles", d + "/black-deflate-tiles.tif", "", 1024, 1024},
        {"black LZW TIFF in one strip", d + "/black-lzw.tif", "", 1024, 1024},
        {"black PackBits TIFF in one strip", d + "/black-packbits.tif", "", 1024, 1024},
        {"black JPEG-compressed TIFF in one strip", d + "/black-jpeg.tif", "", 1024, 1024},
        {"progressive JPEG of 101 scans", d + "/scans-101.jpg", "the file has more than 100 scans"},
        {"progressive JPEG of 100 scans", d + "/scans-100.jpg", "", 64, 48},
        {"progressive JPEG of a megapixel in 190 scans", d + "/scans-190-megapixel.jpg",
         "the file has more than 100 scans"},
        {"progressive JPEG of a megapixel in 100 scans", d + "/scans-100-megapixel.jpg", "", 1024,
         1024},
    };
    hostile::writeBytes(d + "/sensor-bomb.dng", hostile::losslessDng(16384, 16384, 0));
    hostile::writeBytes(d + "/lossless.dng", hostile::losslessDng(64, 48));
    hostile::writeBytes(d + "/shared-strips.tif",
                        hostile::deflateStripsSharingOne(16384, 16384, 64));
    writeBlackTiff(d + "/black-deflate.tif", 1024, 1024, COMPRESSION_ADOBE_DEFLATE);
    writeBlackTiff(d + "/black-deflate-tiles.tif", 1024, 1024, COMPRESSION_ADOBE_DEFLATE, true);
    writeBlackTiff(d + "/black-lzw.tif", 1024, 1024, COMPRESSION_LZW);
    writeBlackTiff(d + "/black-packbits.tif", 1024, 1024, COMPRESSION_PACKBITS);
    writeBlackTiff(d + "/black-jpeg.tif", 1024, 1024, COMPRESSION_JPEG);
    hostile::writeProgressiveJpeg(d + "/scans-101.jpg", 64, 48, 101);
    hostile::writeProgressiveJpeg(d + "/scans-100.jpg", 64, 48, 100);
    hostile::writeProgressiveJpeg(d + "/scans-190-megapixel.jpg", 1024, 1024, 190);
    hostile::writeProgressiveJpeg(d + "/scans-100-megapixel.jpg", 1024, 1024, 100);
    hostile::writeJpegDeclaring(d + "/huge.jpg", 65500, 65500);
    hostile::writeJpegDeclaring(d + "/arithmetic.jpg", 6000, 6000, true);
    hostile::writePngDeclaring(d + "/huge.png", 65535, 65535);
    hostile::writeTiffDeclaring(d + "/short.tif", 12000, 12000);
    hostile::writeBytes(d + "/empty.jpg", "");
    hostile::writeJpegDeclaring(d + "/small.jpg", 8, 8);
    EXPECT_EQ(::symlink((d + "/small.jpg").c_str(), (d + "/link.jpg").c_str()), 0);
    for (const hostile::Entry& e : hostile::specialEntries(d))
        cases.push_back({e.name, e.path, e.name + ": " + e.reason + ", not a file"});
    return cases;
}

}  // namespace

// The reader on its own, as every road of the program reads a picture.
TEST(ImageReadHostileDeathTest, EachFileIsRefusedOrReadWithinBudget) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    for (const Case& c : hostileCases(dir)) {
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(c.path)) ||
                    QFileInfo(QString::fromStdString(c.path)).isSymLink())
            << c.path;
        expectBounded(c, [] {
            return [](const std::string& path, int* w, int* h) {
                ImageReadReport report;
                std::unique_ptr<BitmapImageRep> rep = BitmapUtils::sRGBA8imageFromFileName(
                    path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, 0, &report);
                if (!rep) return report.error.empty() ? std::string("no reason") : report.error;
                *w = rep->pixelsWide();
                *h = rep->pixelsHigh();
                return std::string();
            };
        });
    }
}

// Opening a photograph in the program: the platform loads it (decoding, the full-size and
// preview pictures) or keeps the reason, naming the file, for the window.
TEST(ImageReadHostileDeathTest, PlatformLoadKeepsTheReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    for (const Case& c : hostileCases(dir)) {
        expectBounded(c, [] {
            // Made before the cap; the platform reports the full size it loaded.
            std::shared_ptr<LMVPlatformImpl> platform(
                loaded_fixtures::makePlatform(false, 2).release(),
                loaded_fixtures::PlatformDeleter());
            return [platform](const std::string& path, int* w, int* h) {
                if (!platform) return std::string("no platform");
                if (platform->LoadImageFromPath(path.c_str(), nullptr, 1024, nullptr, nullptr,
                                                nullptr, nullptr) != 0) {
                    const std::string reason = platform->GetLoadError();
                    if (reason.find(path) == std::string::npos) return "unnamed: " + reason;
                    return reason;
                }
                bool raw = false;
                std::string camera, lens;
                int iso = 0;
                float a = 0, f = 0, e = 0, s = 0;
                platform->GetImageProperties(&raw, &camera, &lens, w, h, &iso, &a, &f, &e, &s);
                return std::string();
            };
        });
    }
}

// The strips of a TIFF hold what they declare only with as many distinct bytes as that takes,
// whatever their order in the file.
TEST(ImageReadPolicy, TiffStripsCountDistinctBytes) {
    using Strile = readpolicy::TiffStrile;
    const uint16_t deflate = 8, none = 1, packBits = 32773;
    const struct {
        const char* name;
        uint16_t compression;
        std::vector<Strile> striles;
        bool holds;
    } cases[] = {
        {"deflate strips, each its own bytes",
         deflate,
         {{8, 100, 100000}, {108, 100, 100000}},
         true},
        {"deflate strips in reverse order", deflate, {{108, 100, 100000}, {8, 100, 100000}}, true},
        {"deflate strips pointing at one",
         deflate,
         {{8, 100, 100000}, {8, 100, 100000}, {8, 100, 100000}},
         false},
        {"deflate strips out of order, overlapping",
         deflate,
         {{58, 100, 100000}, {8, 100, 100000}, {8, 100, 100000}},
         false},
        {"a deflate strip past deflate's ratio", deflate, {{8, 10, 200000}}, false},
        {"a strip past the end of the file", deflate, {{8, 2000, 2000}}, false},
        {"uncompressed strips, each its own bytes", none, {{8, 100, 100}, {108, 50, 50}}, true},
        {"uncompressed strip shorter than its rows", none, {{8, 99, 100}}, false},
        {"uncompressed strips sharing their bytes", none, {{8, 100, 100}, {8, 100, 100}}, false},
        {"PackBits at its highest ratio", packBits, {{8, 100, 6400 + 64 * 64}}, true},
        {"PackBits past it", packBits, {{8, 100, 6400 + 64 * 64 + 1}}, false},
    };
    for (const auto& c : cases) {
        std::string why;
        const bool holds = readpolicy::tiffDataCanHold(
            c.striles.size(), [&](size_t i) { return c.striles[i]; }, c.compression, 100, 1000, 640,
            480, &why);
        EXPECT_EQ(holds, c.holds) << c.name;
        if (!holds)
            EXPECT_NE(why.find("1000 bytes cannot hold the 640 x 480"), std::string::npos)
                << c.name << ": " << why;
    }
}
