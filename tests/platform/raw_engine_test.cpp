// The RAW engine: LibRaw bound by name at run time, defaults, a null handle, bounded camera
// strings, development of a small synthetic DNG, and the rational approximation.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "LMVRawEngine.h"
#include "address_space_cap.h"
#include "hostile_files.h"

namespace {

// A bare name without a directory, so the dynamic loader looks for it on its search path. Tests
// that need the library fail with a message when it is not found; they are not skipped.
const char* const kLibRaw = "libraw.so.20";

// A 64 x 48 RGGB mosaic DNG of a flat grey, tagged with its camera.
std::string makeDng(const QTemporaryDir& dir) {
    // Returns an empty string when the file cannot be created, so callers check for that before
    // using the path.
    const std::string path = dir.filePath(QStringLiteral("tiny.dng")).toStdString();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) return std::string();
    const uint32_t w = 64, h = 48;
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(tiff, TIFFTAG_MAKE, "Kestrum");
    TIFFSetField(tiff, TIFFTAG_MODEL, "Test One");
    const uint16_t dim[2] = {2, 2};
    TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, dim);
    // The count is passed because the pattern contains zero bytes and cannot be measured as a C
    // string; 4 entries fill the 2 x 2 repeat set above.
    TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, "\x00\x01\x01\x02");
    const uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Kestrum Test One");
    const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, matrix);
    const float neutral[3] = {1, 1, 1};
    TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(tiff, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    const uint32_t white = 4095;
    TIFFSetField(tiff, TIFFTAG_WHITELEVEL, 1, &white);
    // 1000 against a white level of 4095 is about 24 percent, well away from both black and
    // clipping. One row is enough for the whole picture, since it is written again for each of the
    // 48 lines.
    std::vector<uint16_t> row(w, 1000);
    for (uint32_t y = 0; y < h; ++y) TIFFWriteScanline(tiff, row.data(), y, 0);
    TIFFClose(tiff);
    return path;
}

// Owns the pixels that deliverImage leaves in data[0], which must be a buffer that free accepts.
// The braces start the pointer at null, so destruction is harmless when no delivery succeeded.
struct Transfer {
    LMVImageTransfer t{};
    ~Transfer() { std::free(t.data[0]); }
};

}  // namespace

TEST(RawEngine, NullHandle) {
    LMVRawEngine engine(LMVRAWENGINE_LIBRAW, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(engine.initWithFile("/some/file.cr2"));
    // The whole output is compared, so an additional line fails the test as well. The path is
    // logged and kept although the call fails, which is why filePath still answers below.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "LMVRawEngine::initWithFile:\n/some/file.cr2\n");
    EXPECT_STREQ(engine.filePath(), "/some/file.cr2");
    EXPECT_EQ(engine.imageFinalW(), 0);
    char camera[8];
    EXPECT_FALSE(engine.getCameraModelString(camera, sizeof camera));
    std::string c, l;
    EXPECT_FALSE(LmvPlatformRawIsSupported("/some/file.cr2", &c, &l, nullptr));
    EXPECT_EQ(LmvPlatformRawTerminate(nullptr), 0);

    // Without an open file nothing develops, and the caller's record stays as it was.
    LMVRAWParams p;
    LMVRawEngine::setToDefault(&p);
    // setToDefault leaves this switch false, so turning it on makes a reset of the record by the
    // failed delivery visible.
    p.bExposure = true;
    p.fExposure = 10;
    Transfer t;
    EXPECT_FALSE(engine.deliverImage(2, 0, &t.t, &p, nullptr));
    EXPECT_TRUE(p.bExposure);
    EXPECT_EQ(p.fExposure, 10);
}

TEST(RawEngine, Defaults) {
    LMVRAWParams p;
    // Fills the record with nonzero bytes first, so that a field setToDefault forgets cannot pass
    // by luck: an untouched 32-bit integer would read 0x5A5A5A5A, not 0 or 6500.
    std::memset(&p, 0x5A, sizeof p);
    LMVRawEngine::setToDefault(&p);
    EXPECT_TRUE(p.bEnabled);
    EXPECT_TRUE(p.bLensCorrection);
    EXPECT_FALSE(p.bExposure);
    EXPECT_EQ(p.iHighlightRange, 25);
    EXPECT_DOUBLE_EQ(p.dFillRange, 0.25);
    EXPECT_EQ(p.iSharpen, 3);
    EXPECT_EQ(p.iProfile, 1);
    EXPECT_EQ(p.iTemperature, 6500);
    EXPECT_FALSE(p.bPreviewQuality);
    const LMVParams zero{};
    // Compares the nested block as bytes, so a field added to it later is covered without being
    // named here.
    EXPECT_EQ(std::memcmp(&p.params, &zero, sizeof zero), 0);
}

TEST(RawEngine, LoadingTheLibrary) {
    // GoogleTest allows one stdout capture at a time, so each CaptureStdout is closed by
    // GetCapturedStdout before the next one starts.
    testing::internal::CaptureStdout();
    EXPECT_EQ(LmvPlatformRawInit("/nonexistent/libraw.so"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FAILED libpath=/nonexistent/libraw.so\n");
    // A library without LibRaw's entry points.
    testing::internal::CaptureStdout();
    // This library can be opened, unlike the path above, so the failure comes from the later step
    // that binds LibRaw's functions by name.
    EXPECT_EQ(LmvPlatformRawInit("libm.so.6"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("libraw NOT LOADED"), std::string::npos);

    testing::internal::CaptureStdout();
    void* handle = LmvPlatformRawInit(kLibRaw);
    const std::string log = testing::internal::GetCapturedStdout();
    // FAIL returns from the test, so everything below can count on a valid handle.
    if (!handle) FAIL() << kLibRaw << " is not installed (libraw-dev)";
    EXPECT_EQ(log, std::string("OK libpath=") + kLibRaw + "\nlibraw LOADED\n");
    // A file LibRaw cannot open.
    QTemporaryDir dir;
    const std::string text = dir.filePath(QStringLiteral("note.cr2")).toStdString();
    FILE* f = std::fopen(text.c_str(), "w");
    std::fputs("not a raw file", f);
    std::fclose(f);
    {
        // The inner block destroys the engine before LmvPlatformRawTerminate ends the handle it
        // was built on; keep that order.
        LMVRawEngine engine(LMVRAWENGINE_LIBRAW, handle);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(engine.initWithFile(text.c_str()));
        EXPECT_NE(testing::internal::GetCapturedStdout().find("libraw_open_file FAILS"),
                  std::string::npos);
    }
    std::string camera, lens;
    EXPECT_FALSE(LmvPlatformRawIsSupported(text.c_str(), &camera, &lens, handle));
    EXPECT_EQ(LmvPlatformRawTerminate(handle), 0);
}

TEST(RawEngine, DevelopsADng) {
    // Declared before the engine and therefore destroyed after it, so the handle stays valid for
    // as long as the engine exists.
    LibRawEngine library(kLibRaw);
    if (!library.handle()) FAIL() << kLibRaw << " is not installed (libraw-dev)";
    QTemporaryDir dir;
    const std::string dng = makeDng(dir);
    ASSERT_FALSE(dng.empty());
    // The strings start with a bracket to show that the names are appended and not assigned: "["
    // becomes "[Kestrum Test One".
    std::string camera = "[", lens = "[";
    ASSERT_TRUE(LmvPlatformRawIsSupported(dng.c_str(), &camera, &lens, library.handle()));
    EXPECT_EQ(camera, "[Kestrum Test One");

    LMVRawEngine engine(LMVRAWENGINE_LIBRAW, library.handle());
    ASSERT_TRUE(engine.initWithFile(dng.c_str()));
    EXPECT_EQ(engine.imageW(), 64);
    EXPECT_GT(engine.imageFinalW(), 0);
    // Bounded copies: a small buffer gets a cut, terminated text.
    char small[6];
    ASSERT_TRUE(engine.getCameraModelString(small, sizeof small));
    EXPECT_STREQ(small, "Kestr");
    char cam[64], len[4];
    ASSERT_TRUE(engine.getRawProperties(cam, sizeof cam, len, sizeof len));
    EXPECT_STREQ(cam, "Kestrum Test One");

    LMVRAWParams p;
    LMVRawEngine::setToDefault(&p);
    Transfer t;
    int corrections = 0;
    // Stands in for the final correction that runs on the developed picture. It counts its calls,
    // and the check below wants exactly one for the delivery.
    const RawFinalCorrection count = [&](LMVImageTransfer& image, const LMVParams&) {
        EXPECT_EQ(image.width, 64);
        ++corrections;
    };
    ASSERT_TRUE(engine.deliverImage(2, 0, &t.t, &p, count));
    EXPECT_EQ(t.t.format, 0);
    EXPECT_EQ(t.t.bytesPerPixel, 3);
    EXPECT_EQ(t.t.width, 64);
    EXPECT_EQ(t.t.height, 48);
    // Rows are packed without padding: 64 pixels of 3 bytes make 192.
    EXPECT_EQ(t.t.stride, 64 * 3);
    EXPECT_EQ(corrections, 1);
    EXPECT_FALSE(engine.needsRawConversion(&p));
    // Unchanged settings reuse the development; 16 bits develop again.
    ASSERT_TRUE(engine.deliverImage(1, 0, &t.t, &p, nullptr));
    // Asks for 16 bits per sample. The earlier development no longer fits, and the delivery
    // changes to format 1 with 3 x 2 = 6 bytes per pixel.
    p.iBitDepth = 1;
    EXPECT_TRUE(engine.needsRawConversion(&p));
    ASSERT_TRUE(engine.deliverImage(2, 0, &t.t, &p, nullptr));
    EXPECT_EQ(t.t.format, 1);
    EXPECT_EQ(t.t.bytesPerPixel, 6);
    // No thumbnail smaller than 1 pixel.
    EXPECT_FALSE(engine.deliverImage(0, 1, &t.t, &p, nullptr));
}

// A lossless-JPEG DNG develops; one of 490 bytes declaring a 16384 x 16384 sensor is refused before
// its raw data is unpacked (LibRaw would fill the sensor with zeros: 4.8 GB), within a small
// memory budget.
TEST(RawEngineDeathTest, DevelopsLosslessJpegAndRefusesASensorTheFileCannotHold) {
    // In this style the child process starts the test binary afresh and runs this test again up to
    // EXPECT_EXIT, so it opens the library and writes its own files, and its memory figures do not
    // include the parent's history.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LibRawEngine library(kLibRaw);
    if (!library.handle()) FAIL() << kLibRaw << " is not installed (libraw-dev)";
    QTemporaryDir dir;
    const std::string good = dir.filePath(QStringLiteral("lossless.dng")).toStdString();
    const std::string bomb = dir.filePath(QStringLiteral("sensor-bomb.dng")).toStdString();
    hostile::writeBytes(good, hostile::losslessDng(64, 48));
    hostile::writeBytes(bomb, hostile::losslessDng(16384, 16384, 0));
    LMVRAWParams p;
    LMVRawEngine::setToDefault(&p);
    {
        testing::internal::CaptureStdout();
        LMVRawEngine engine(LMVRAWENGINE_LIBRAW, library.handle());
        ASSERT_TRUE(engine.initWithFile(good.c_str()));
        Transfer t;
        EXPECT_TRUE(engine.deliverImage(2, 0, &t.t, &p, nullptr));
        EXPECT_EQ(t.t.width, 64);
        EXPECT_EQ(t.t.height, 48);
        testing::internal::GetCapturedStdout();
    }
    // The child answers through its exit code: 0 if the file opens as 16384 wide, deliverImage
    // refuses it and the resident peak grows by less than 48 MB. The alarm ends a hanging child
    // after 20 seconds; death by signal does not count as an exit code, so the test fails. Address
    // space is capped at 1 << 30 bytes, 1 GiB, only after the file has been opened. Sanitized
    // builds skip the cap and the growth limit, because sanitizers need much memory of their own.
    EXPECT_EXIT(
        {
            alarm(20);
            LMVRawEngine engine(LMVRAWENGINE_LIBRAW, library.handle());
            bool ok = engine.initWithFile(bomb.c_str()) && engine.imageW() == 16384;
            if (!test_support::kSanitized) test_support::capAddressSpace(size_t(1) << 30);
            hostile::resetResidentPeak();
            const double before = hostile::statusMB("VmHWM");
            Transfer t;
            ok = ok && !engine.deliverImage(2, 0, &t.t, &p, nullptr);
            const double grew = hostile::statusMB("VmHWM") - before;
            std::fprintf(stderr, "refused %d, resident peak grew by %.1f MB\n", int(ok), grew);
            std::_Exit(ok && (test_support::kSanitized || grew < 48) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RawEngine, RationalFromFloat) {
    // The results are close fractions with small terms, not the exact binary value of the float:
    // 3.14159265f gives 355/113. A value beyond the 32-bit range, such as -3e9f, gives 0/1, the
    // same as zero.
    const struct {
        float value;
        int32_t num;
        int32_t den;
    } cases[] = {{0.5f, 1, 2},  {0.3333333f, 1, 3}, {3.14159265f, 355, 113},
                 {2.0f, 2, 1},  {-0.75f, -3, 4},    {0.0f, 0, 1},
                 {-3e9f, 0, 1}, {0.001f, 1, 1000},  {1.41421356f, 1393, 985}};
    for (const auto& c : cases) {
        const uint64_t r = LMVRawEngine::rationalFromFloat(c.value);
        // The numerator sits in the low 32 bits and the denominator in the high 32, so 0.5 is
        // packed as 0x0000000200000001. The inner cast cuts out the half and the outer one
        // restores the sign: 0xFFFFFFFD becomes -3 for -0.75.
        EXPECT_EQ(int32_t(uint32_t(r)), c.num) << c.value;
        EXPECT_EQ(int32_t(uint32_t(r >> 32)), c.den) << c.value;
    }
}
