// The corrector's picture reading (PPM in both forms, EXIF orientation, exact refusals) and its
// output names.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_image_io.h"
#include "detail_measure.h"

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        char pattern[] = "/tmp/lmv_corrector_XXXXXX";
        path = mkdtemp(pattern) ? pattern : "";
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A JPEG of a 4 x 2 picture, left half red and right half blue, with an EXIF orientation.
void writeOrientedJpeg(const std::string& path, int orientation) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = 16;
    c.image_height = 8;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 98, TRUE);
    jpeg_start_compress(&c, TRUE);
    // Exif header, little-endian TIFF with one IFD entry: Orientation (SHORT).
    const uint8_t exif[] = {'E', 'x',  'i',  'f', 0,
                            0,   'I',  'I',  42,  0,
                            8,   0,    0,    0,   1,
                            0,   0x12, 0x01, 3,   0,
                            1,   0,    0,    0,   uint8_t(orientation),
                            0,   0,    0,    0,   0,
                            0,   0};
    jpeg_write_marker(&c, JPEG_APP0 + 1, exif, sizeof exif);
    std::vector<uint8_t> row(16 * 3);
    for (int x = 0; x < 16; ++x) {
        row[3 * x] = x < 8 ? 250 : 0;
        row[3 * x + 2] = x < 8 ? 0 : 250;
    }
    for (int y = 0; y < 8; ++y) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// Corrects the folder's photo.ppm with the preset made with its switch on and with it off, and
// reads both results and the input back.
void correctOnAndOff(const TempDir& dir, const std::function<std::string(bool)>& preset,
                     BenchImage& on, BenchImage& off, BenchImage& in) {
    writeBytes(dir.file("on.xml"), preset(true));
    writeBytes(dir.file("off.xml"), preset(false));
    for (const char* name : {"on", "off"}) {
        const std::string command = std::string(LMV_CORRECT) + " --out '" + dir.file(name) +
                                    "' --preset '" + dir.file(std::string(name) + ".xml") + "' '" +
                                    dir.file("photo.ppm") + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
    }
    std::string error;
    ASSERT_TRUE(readImage(dir.file("on/photo_corrected.jpg"), on, error)) << error;
    ASSERT_TRUE(readImage(dir.file("off/photo_corrected.jpg"), off, error)) << error;
    ASSERT_TRUE(readImage(dir.file("photo.ppm"), in, error)) << error;
}

}  // namespace

TEST(CorrectorRead, AsciiAndBinaryPpmOfAnyDepth) {
    TempDir dir;
    writeBytes(dir.file("a.ppm"), "P3\n# a comment\n2 1\n255\n255 0 0  0 128 255\n");
    writeBytes(dir.file("b.ppm"),
               std::string("P6 2 1 15\n", 10) + std::string("\x0f\x00\x00\x00\x0f\x0f", 6));
    writeBytes(dir.file("c.ppm"),
               std::string("P6\n1 1\n65535\n", 13) + std::string("\xff\xff\x80\x00\x00\x00", 6));
    struct Case {
        const char* name;
        int bits;
        std::vector<int> samples;
    };
    for (const Case& c :
         {Case{"a.ppm", 8, {255, 0, 0, 0, 128, 255}}, Case{"b.ppm", 8, {255, 0, 0, 0, 255, 255}},
          Case{"c.ppm", 16, {65535, 32768, 0}}}) {
        SCOPED_TRACE(c.name);
        BenchImage image;
        std::string error;
        ASSERT_TRUE(readImage(dir.file(c.name), image, error)) << error;
        EXPECT_EQ(image.bits, c.bits);
        std::vector<int> got;
        if (c.bits == 16)
            got.assign(image.rgb16.begin(), image.rgb16.end());
        else
            got.assign(image.rgb.begin(), image.rgb.end());
        EXPECT_EQ(got, c.samples);
    }
}

TEST(CorrectorRead, RefusalsSayExactlyWhy) {
    TempDir dir;
    writeBytes(dir.file("trunc.ppm"), "P6 4 4 255\nabc");
    writeBytes(dir.file("over.ppm"), "P3 1 1 100 101 0 0");
    writeBytes(dir.file("maxval.ppm"), "P3 1 1 0 0 0 0");
    writeBytes(dir.file("grey.pgm"), "P5 1 1 255\n\x10");
    writeBytes(dir.file("pic.tif"), std::string("II*\0\x08\0\0\0", 8));
    writeBytes(dir.file("empty.jpg"), "");
    writeBytes(dir.file("text.txt"), "hello");
    const std::pair<const char*, const char*> cases[] = {
        {"trunc.ppm", "PPM file is truncated"},
        {"over.ppm", "PPM value 101 exceeds the maximum 100"},
        {"maxval.ppm", "PPM maximum value 0 is outside 1 to 65535"},
        {"grey.pgm", "a P5 portable map, not a colour PPM"},
        {"pic.tif", "a TIFF file"},
        {"empty.jpg", "an empty file"},
        {"text.txt", "not a JPEG, PNG or PPM file"},
        {"missing.jpg", "cannot open"},
    };
    for (const auto& c : cases) {
        BenchImage image;
        std::string error;
        EXPECT_FALSE(readImage(dir.file(c.first), image, error)) << c.first;
        EXPECT_NE(error.find(c.second), std::string::npos) << c.first << ": " << error;
    }
}

// The picture comes out the way it is shown: orientation 6 turns the 16 x 8 picture a quarter
// clockwise (red on top), 3 a half turn (blue on the left).
TEST(CorrectorRead, JpegIsTurnedUprightFromExif) {
    TempDir dir;
    const struct {
        int orientation, width, height;
        int redX, redY;  // a pixel that must be red
    } cases[] = {{1, 16, 8, 2, 4}, {6, 8, 16, 4, 2}, {3, 16, 8, 13, 4}, {8, 8, 16, 4, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const std::string path = dir.file("o" + std::to_string(c.orientation) + ".jpg");
        writeOrientedJpeg(path, c.orientation);
        BenchImage image;
        std::string error;
        ASSERT_TRUE(readImage(path, image, error)) << error;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        const uint8_t* p = &image.rgb[(size_t(c.redY) * image.width + c.redX) * 3];
        EXPECT_GT(p[0], 200);
        EXPECT_LT(p[2], 50);
    }
}

// Two inputs with the same base name give two outputs.
TEST(Corrector, SameBaseNamesGetDistinctOutputs) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("b").c_str(), 0755), 0);
    std::string px;
    for (int i = 0; i < 64 * 48; ++i) px += std::string("\x60\x80\xa0", 3);
    writeBytes(dir.file("a/photo.ppm"), "P6 64 48 255\n" + px);
    writeBytes(dir.file("b/photo.ppm"), "P6 64 48 255\n" + px);
    const std::string command = std::string(LMV_CORRECT) + " --out '" + dir.file("out") + "' '" +
                                dir.file("a/photo.ppm") + "' '" + dir.file("b/photo.ppm") +
                                "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(access(dir.file("out/photo_corrected.jpg").c_str(), R_OK), 0);
    EXPECT_EQ(access(dir.file("out/photo-2_corrected.jpg").c_str(), R_OK), 0);
}

// A picture the analysis refuses (two flat colours) is left alone by the core correction, and
// the line under it says why.
TEST(Corrector, RefusedPictureIsNamedWithTheReason) {
    TempDir dir;
    std::string px;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            px += x < 32 ? std::string("\x60\x80\xa0", 3) : std::string("\xd0\xc0\x40", 3);
    writeBytes(dir.file("flat.ppm"), "P6 64 48 255\n" + px);
    // Only the core correction: no AI white balance and no dynamic tone stage.
    writeBytes(dir.file("core.xml"),
               "<profiles><profile><names><name lang=\"en\">p</name></names><LMVersion>7"
               "</LMVersion><correction><dp2_bEnable>false</dp2_bEnable><bDynamic>false"
               "</bDynamic></correction></profile></profiles>");
    const std::string command = std::string(LMV_CORRECT) + " --out '" + dir.file("out") +
                                "' --preset '" + dir.file("core.xml") + "' '" +
                                dir.file("flat.ppm") + "' 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
    ASSERT_EQ(pclose(out), 0) << text;
    const size_t line = text.find("flat_corrected.jpg");
    ASSERT_NE(line, std::string::npos) << text;
    EXPECT_NE(text.find("core correction skipped: the analysis refused it (status 5", line),
              std::string::npos)
        << text;
    BenchImage corrected;
    std::string error;
    ASSERT_TRUE(readImage(dir.file("out/flat_corrected.jpg"), corrected, error)) << error;
    // Unchanged but for the JPEG encoding.
    const uint8_t* left = &corrected.rgb[3 * (24 * 64 + 8)];
    const uint8_t* right = &corrected.rgb[3 * (24 * 64 + 56)];
    EXPECT_NEAR(left[0], 0x60, 4);
    EXPECT_NEAR(left[2], 0xa0, 4);
    EXPECT_NEAR(right[0], 0xd0, 4);
    EXPECT_NEAR(right[2], 0x40, 4);
}

// The output folder is made with every folder above it; a file in its way is an error.
TEST(Corrector, OutputFolderIsMadeWholeAndAFileInTheWayIsRefused) {
    TempDir dir;
    std::string px;
    for (int i = 0; i < 64 * 48; ++i) px += std::string("\x60\x80\xa0", 3);
    writeBytes(dir.file("photo.ppm"), "P6 64 48 255\n" + px);
    const auto run = [&](const std::string& out) {
        return std::system((std::string(LMV_CORRECT) + " --out '" + out + "' '" +
                            dir.file("photo.ppm") + "' > /dev/null 2>&1")
                               .c_str());
    };
    ASSERT_EQ(run(dir.file("a/b/c")), 0);
    EXPECT_EQ(access(dir.file("a/b/c/photo_corrected.jpg").c_str(), R_OK), 0);
    writeBytes(dir.file("file"), "x");
    EXPECT_NE(run(dir.file("file/d")), 0);
    EXPECT_NE(run(dir.file("file")), 0);
}

// A preset's sharpening and local contrast reach the picture: the same preset with the two
// switches off gives a smoother result.
TEST(Corrector, SharpeningAndLocalContrastSwitchesChangeTheResult) {
    TempDir dir;
    // Soft stripes with a fine texture.
    std::string px;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            const int v = 90 + 60 * ((x / 8) % 2) + ((x * 7 + y * 13) % 5);
            px += std::string(3, static_cast<char>(v));
        }
    writeBytes(dir.file("photo.ppm"), "P6 128 96 255\n" + px);
    const auto preset = [](bool on) {
        const std::string flag = on ? "true" : "false";
        return "<profiles><profile><names><name lang=\"en\">p</name></names><LMVersion>7"
               "</LMVersion><correction><tintOn>false</tintOn><exposureOn>false</exposureOn>"
               "<contrastOn>false</contrastOn><TCCOn>false</TCCOn><noiseRemovalOn>false"
               "</noiseRemovalOn><iDynamicRangeMode>2</iDynamicRangeMode><sharpenOn>" +
               flag + "</sharpenOn><shrp_scal_1>1.5</shrp_scal_1><bLocalContrast>" + flag +
               "</bLocalContrast><iLocalContrast>40</iLocalContrast></correction></profile>"
               "</profiles>";
    };
    BenchImage on, off, in;
    ASSERT_NO_FATAL_FAILURE(correctOnAndOff(dir, preset, on, off, in));
    // Contrast across a stripe edge, away from the borders.
    const auto edge = [](const BenchImage& img) {
        const size_t row = static_cast<size_t>(48) * img.width * 3;
        return std::abs(int(img.rgb[row + 8 * 3]) - int(img.rgb[row + 7 * 3]));
    };
    EXPECT_GT(edge(on), edge(off) + 5);
    EXPECT_NEAR(edge(off), edge(in), 6);
}

// The preset's dynamic tone correction runs the dynamic-range model before the library's
// correction: a ramp with its mid-tones low comes out brighter with it, as it is without it.
TEST(Corrector, DynamicToneCorrectionLiftsLowMidTones) {
    TempDir dir;
    std::string px;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            px += std::string(3, static_cast<char>(std::lround(255 * std::pow(x / 127.0, 2.5))));
    writeBytes(dir.file("photo.ppm"), "P6 128 64 255\n" + px);
    const auto preset = [](bool on) {
        return std::string(
                   "<profiles><profile><names><name lang=\"en\">p</name></names>"
                   "<LMVersion>7</LMVersion><correction><tintOn>false</tintOn>"
                   "<exposureOn>false</exposureOn><contrastOn>false</contrastOn>"
                   "<TCCOn>false</TCCOn><noiseRemovalOn>false</noiseRemovalOn>"
                   "<iDynamicRangeMode>2</iDynamicRangeMode><sharpenOn>false</sharpenOn>"
                   "<bDynamic>") +
               (on ? "true" : "false") +
               "</bDynamic><iDynamic>100</iDynamic><iDynamicWB>100</iDynamicWB></correction>"
               "</profile></profiles>";
    };
    BenchImage on, off, in;
    ASSERT_NO_FATAL_FAILURE(correctOnAndOff(dir, preset, on, off, in));
    const auto mean = [](const BenchImage& img) {
        double sum = 0;
        for (uint8_t v : img.rgb) sum += v;
        return sum / static_cast<double>(img.rgb.size());
    };
    EXPECT_GT(mean(on), mean(in) + 10);
    EXPECT_NEAR(mean(off), mean(in), 3);
}

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A binary PPM of w x h with a gentle gradient in the given colour (so the analysis accepts it).
std::string gradientPpm(int w, int h, int r, int g, int b) {
    std::string px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int d = (x * 37 + y * 11) % 40 - 20;
            for (int c : {r, g, b}) px += static_cast<char>(std::max(0, std::min(255, c + d)));
        }
    return "P6 " + std::to_string(w) + " " + std::to_string(h) + " 255\n" + px;
}

// Runs the corrector in `dir` through the shell with `args`; its standard output in `text`.
int runIn(const TempDir& dir, const std::string& args, std::string& text) {
    const std::string command =
        "cd '" + dir.path + "' && " + std::string(LMV_CORRECT) + " " + args + " 2>&1";
    FILE* out = popen(command.c_str(), "r");
    if (!out) return -1;
    text.clear();
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
    const int status = pclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double meanChannel(const BenchImage& image, int channel) {
    double sum = 0;
    for (size_t i = channel; i < image.rgb.size(); i += 3) sum += image.rgb[i];
    return sum / static_cast<double>(image.rgb.size() / 3);
}

}  // namespace

// An output is never written over one of the inputs, nor over an existing file unless
// --overwrite is given: it takes the next free "-N" name, and the line under it says so.
TEST(Corrector, OutputsNeverReplaceInputsOrExistingFiles) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // made before the run
        std::string args;
        std::vector<std::string> kept;     // files that must keep their bytes
        std::vector<std::string> outputs;  // pictures that must be there afterwards
        std::vector<std::string> absent;
        std::string said;  // in the output
    };
    const std::string grey = gradientPpm(64, 48, 110, 120, 130);
    const std::string red = gradientPpm(64, 48, 220, 40, 40);
    std::string redJpeg;
    {
        TempDir tmp;
        writeBytes(tmp.file("red.ppm"), red);
        BenchImage image;
        std::string error;
        ASSERT_TRUE(readImage(tmp.file("red.ppm"), image, error)) << error;
        ASSERT_TRUE(writeImage(tmp.file("red.jpg"), image, error)) << error;
        redJpeg = readBytes(tmp.file("red.jpg"));
    }
    const std::vector<Case> cases = {
        {"an input named like another input's output",
         {{"a.ppm", grey}, {"a_corrected.jpg", redJpeg}},
         "--out . a.ppm a_corrected.jpg",
         {"a_corrected.jpg"},
         {"a-2_corrected.jpg", "a_corrected_corrected.jpg"},
         {},
         "./a_corrected.jpg is one of the inputs: written as ./a-2_corrected.jpg"},
        {"an input is kept with --overwrite too",
         {{"a.ppm", grey}, {"a_corrected.jpg", redJpeg}},
         "--overwrite --out . a.ppm ./a_corrected.jpg",
         {"a_corrected.jpg"},
         {"a-2_corrected.jpg", "a_corrected_corrected.jpg"},
         {},
         "is one of the inputs"},
        {"an existing file without --overwrite",
         {{"photo.ppm", grey}, {"out/photo_corrected.jpg", "keep me"}},
         "--out out photo.ppm",
         {"out/photo_corrected.jpg"},
         {"out/photo-2_corrected.jpg"},
         {},
         "out/photo_corrected.jpg exists (--overwrite replaces it): written as "
         "out/photo-2_corrected.jpg"},
        {"an existing file with --overwrite",
         {{"photo.ppm", grey}, {"out/photo_corrected.jpg", "replace me"}},
         "--overwrite --out out photo.ppm",
         {},
         {"out/photo_corrected.jpg"},
         {"out/photo-2_corrected.jpg"},
         ""},
        {"same-named inputs beside an existing file",
         {{"a/photo.ppm", grey}, {"b/photo.ppm", grey}, {"out/photo-2_corrected.jpg", "keep"}},
         "--out out a/photo.ppm b/photo.ppm",
         {"out/photo-2_corrected.jpg"},
         {"out/photo_corrected.jpg", "out/photo-3_corrected.jpg"},
         {},
         "out/photo-2_corrected.jpg exists (--overwrite replaces it): written as "
         "out/photo-3_corrected.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const char* sub : {"a", "b", "out"}) mkdir(dir.file(sub).c_str(), 0755);
        for (const auto& f : c.files) writeBytes(dir.file(f.first), f.second);
        std::string text;
        ASSERT_EQ(runIn(dir, c.args, text), 0) << text;
        for (const std::string& k : c.kept)
            for (const auto& f : c.files)
                if (f.first == k) {
                    EXPECT_TRUE(readBytes(dir.file(k)) == f.second) << k << " was changed";
                }
        for (const std::string& o : c.outputs) {
            BenchImage image;
            std::string error;
            EXPECT_TRUE(readImage(dir.file(o), image, error)) << o << ": " << error << "\n" << text;
        }
        for (const std::string& a : c.absent) EXPECT_NE(access(dir.file(a).c_str(), F_OK), 0) << a;
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
    }
    // The red input was read as it was given, not after the first output replaced it.
    TempDir dir;
    writeBytes(dir.file("a.ppm"), grey);
    writeBytes(dir.file("a_corrected.jpg"), redJpeg);
    std::string text;
    ASSERT_EQ(runIn(dir, "--out . a.ppm a_corrected.jpg", text), 0) << text;
    BenchImage fromRed;
    std::string error;
    ASSERT_TRUE(readImage(dir.file("a_corrected_corrected.jpg"), fromRed, error)) << error;
    EXPECT_GT(meanChannel(fromRed, 0), meanChannel(fromRed, 2) + 60);
}

// A picture too small for the analysis (narrower or lower than 32 pixels) is written as it
// is, with the reason under its line; from 32 pixels on it is corrected. 16-bit inputs give
// PNG outputs, so "as it is" is exact.
TEST(Corrector, PictureTooSmallToAnalyseIsWrittenUnchanged) {
    const struct {
        int width, height;
        bool tooSmall;
    } cases[] = {{16, 16, true}, {31, 64, true}, {64, 31, true}, {1, 1, true}, {32, 32, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TempDir dir;
        std::string px;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    const int v = 9000 + 1500 * x + 700 * y + 4000 * ch;
                    px += static_cast<char>(v >> 8);
                    px += static_cast<char>(v & 0xff);
                }
        writeBytes(dir.file("small.ppm"), "P6 " + std::to_string(c.width) + " " +
                                              std::to_string(c.height) + " 65535\n" + px);
        std::string text;
        ASSERT_EQ(runIn(dir, "--out out small.ppm", text), 0) << text;
        BenchImage in, out;
        std::string error;
        ASSERT_TRUE(readImage(dir.file("small.ppm"), in, error)) << error;
        ASSERT_TRUE(readImage(dir.file("out/small_corrected.png"), out, error)) << error;
        const std::string reason = "too small to analyse";
        if (c.tooSmall) {
            EXPECT_EQ(out.rgb16, in.rgb16);
            EXPECT_NE(text.find(std::to_string(c.width) + " x " + std::to_string(c.height) +
                                " is " + reason),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find("written unchanged"), std::string::npos) << text;
        } else {
            EXPECT_NE(out.rgb16, in.rgb16);
            EXPECT_EQ(text.find(reason), std::string::npos) << text;
        }
    }
}

namespace {

// Photographs of the system's background package, where it is installed.
std::vector<std::string> backgroundPhotographs(size_t most) {
    std::vector<std::string> found;
    for (const char* name : {"Storm.jpg", "Garden.jpg", "LadyBird.jpg", "Dune.jpg"}) {
        const std::string path = std::string("/usr/share/backgrounds/mate/nature/") + name;
        if (found.size() < most && access(path.c_str(), R_OK) == 0) found.push_back(path);
    }
    return found;
}

// The names of the images in the corrector's lines, in the order printed.
std::vector<std::string> printedImages(const std::string& text) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (line.find("_corrected.") != std::string::npos && line[0] != ' ')
            names.push_back(line.substr(0, line.find(' ')));
        at = end + 1;
    }
    return names;
}

}  // namespace

// Several images at once give the files of a run that corrects one after the other, and the
// lines come in the order of the inputs: photographs, a 16-bit picture, one too small to
// analyse, two inputs of the same name and one that cannot be read.
TEST(Corrector, ParallelBatchWritesTheFilesOfASerialRun) {
    TempDir dir;
    std::string inputs;
    for (const std::string& photo : backgroundPhotographs(3)) inputs += " '" + photo + "'";
    ASSERT_EQ(mkdir(dir.file("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("b").c_str(), 0755), 0);
    writeBytes(dir.file("a/photo.ppm"), gradientPpm(320, 200, 90, 120, 150));
    writeBytes(dir.file("b/photo.ppm"), gradientPpm(200, 320, 160, 110, 70));
    std::string deep;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            for (int c = 0; c < 3; ++c) {
                const int v = 6000 + 300 * x + 150 * y + 5000 * c + (x * 7 + y * 3) % 900;
                deep += static_cast<char>(v >> 8);
                deep += static_cast<char>(v & 0xff);
            }
    writeBytes(dir.file("deep.ppm"), "P6 160 120 65535\n" + deep);
    writeBytes(dir.file("tiny.ppm"), gradientPpm(20, 20, 100, 100, 100));
    writeBytes(dir.file("broken.jpg"), "\xff\xd8\xff\xe0 not a picture");
    inputs += " a/photo.ppm deep.ppm broken.jpg tiny.ppm b/photo.ppm";

    std::string serial, parallel;
    EXPECT_EQ(runIn(dir, "--jobs 1 --out serial" + inputs, serial), 1) << serial;
    EXPECT_EQ(runIn(dir, "--jobs 4 --memory 4096 --out parallel" + inputs, parallel), 1)
        << parallel;
    EXPECT_NE(parallel.find("4 images at once"), std::string::npos) << parallel;
    const std::vector<std::string> order = printedImages(serial);
    EXPECT_EQ(printedImages(parallel), order) << parallel;
    ASSERT_EQ(order.size(), backgroundPhotographs(3).size() + 4) << serial;
    for (const std::string& name : order) {
        const std::string file = name + (name == "deep" ? "_corrected.png" : "_corrected.jpg");
        const std::string a = readBytes(dir.file("serial/" + file));
        ASSERT_FALSE(a.empty()) << file;
        EXPECT_TRUE(a == readBytes(dir.file("parallel/" + file))) << file;
    }
    EXPECT_NE(parallel.find("broken.jpg: "), std::string::npos) << parallel;
}

// The dynamic tone correction runs on the engine's threads and gives the same picture on any
// count of them.
TEST(Corrector, DynamicToneIsTheSameOnAnyThreadCount) {
    const std::vector<std::string> photos = backgroundPhotographs(1);
    ASSERT_FALSE(photos.empty())
        << "no photograph of mate-backgrounds (tools/setup.sh installs it)";
    TempDir dir;
    writeBytes(dir.file("dynamic.xml"),
               "<profiles><profile><names><name lang=\"en\">p</name></names>"
               "<LMVersion>7</LMVersion><correction><tintOn>false</tintOn>"
               "<exposureOn>false</exposureOn><contrastOn>false</contrastOn>"
               "<TCCOn>false</TCCOn><noiseRemovalOn>false</noiseRemovalOn>"
               "<iDynamicRangeMode>2</iDynamicRangeMode><sharpenOn>false</sharpenOn>"
               "<dp2_bEnable>false</dp2_bEnable><bDynamic>true</bDynamic><iDynamic>100"
               "</iDynamic><iDynamicWB>60</iDynamicWB></correction></profile></profiles>");
    std::string first;
    for (int threads : {1, 2, 4, 15}) {
        SCOPED_TRACE(threads);
        const std::string out = "out" + std::to_string(threads);
        std::string text;
        ASSERT_EQ(runIn(dir,
                        "--preset dynamic.xml --threads " + std::to_string(threads) + " --out " +
                            out + " '" + photos[0] + "'",
                        text),
                  0)
            << text;
        const std::string bytes = readBytes(dir.file(out + "/Storm_corrected.jpg"));
        ASSERT_FALSE(bytes.empty()) << text;
        if (first.empty()) first = bytes;
        EXPECT_EQ(std::hash<std::string>()(bytes), std::hash<std::string>()(first));
    }
}

namespace {

// Corrects `picture` with the default correction; the result read back in `out`.
void correctWithDefault(const TempDir& dir, const BenchImage& picture, BenchImage& out) {
    ASSERT_TRUE(writePpm(dir.file("photo.ppm"), picture));
    const std::string command = std::string(LMV_CORRECT) + " --out '" + dir.file("out") + "' '" +
                                dir.file("photo.ppm") + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string error;
    ASSERT_TRUE(readImage(dir.file("out/photo_corrected.jpg"), out, error)) << error;
    ASSERT_EQ(out.width, picture.width);
    ASSERT_EQ(out.height, picture.height);
}

BenchImage examplePhotograph(const std::string& name) {
    BenchImage image;
    std::string error;
    const std::string path = "/usr/share/doc/opencv-doc/examples/data/" + name;
    EXPECT_TRUE(readImage(path, image, error)) << path << ": " << error << " (opencv-doc)";
    return image;
}

double meanLuma(const BenchImage& image) {
    double sum = 0;
    for (size_t i = 0; i < image.rgb.size(); i += 3) sum += lumaOf(&image.rgb[i]);
    return sum / static_cast<double>(image.rgb.size() / 3);
}

}  // namespace

// A dark, noisy copy of a photograph is brightened and made quieter than brightening alone
// makes it, and keeps most of the photograph's fine detail: the noise removal does not smear.
TEST(Corrector, DarkNoisyPhotographKeepsItsFineDetail) {
    for (const char* name : {"fruits.jpg", "messi5.jpg"}) {
        const BenchImage photo = examplePhotograph(name);
        ASSERT_FALSE(photo.rgb.empty()) << name;
        BenchImage dark = photo;
        std::mt19937 rng(7);
        std::normal_distribution<float> noise(0.0f, 12.0f);
        for (size_t i = 0; i < dark.rgb.size(); ++i)
            dark.rgb[i] = static_cast<uint8_t>(
                std::clamp(std::lround(0.5f * photo.rgb[i] + noise(rng)), 0L, 255L));
        TempDir dir;
        BenchImage out;
        ASSERT_NO_FATAL_FAILURE(correctWithDefault(dir, dark, out)) << name;
        const double gain = meanLuma(out) / meanLuma(dark);
        EXPECT_GT(gain, 1.5) << name;
        BenchImage brightened = dark;
        for (uint8_t& v : brightened.rgb)
            v = static_cast<uint8_t>(std::min(255L, std::lround(v * gain)));
        EXPECT_LT(noiseSigma(out), noiseSigma(brightened)) << name;
        EXPECT_GE(detailKept(out, photo), 70.0) << name;
    }
}
