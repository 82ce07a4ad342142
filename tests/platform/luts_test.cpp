// Lookup-table contexts: the file readers, resampling, application, combination, modification
// and the cube export.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LutContext.h"

namespace {

const std::string kFixtures = std::string(LMV_TEST_DATA_DIR) + "/luts/";

// Contexts come from createLutContext and must go back through deleteLutContext, not plain delete;
// the Context alias ties the two together.
struct ContextDeleter {
    void operator()(LutContext* c) const { deleteLutContext(c); }
};
using Context = std::unique_ptr<LutContext, ContextDeleter>;

Context newContext() {
    return Context(createLutContext(nullptr));
}

// lut3d_init takes no path, so the path must be stored in the context first. The context is handed
// over whatever the result, and without out it is freed on return.
int load(const std::string& path, const char* format, Context* out = nullptr) {
    Context context = newContext();
    EXPECT_TRUE(setLutContextPath(context.get(), path.c_str()));
    const int result = lut3d_init(context.get(), format);
    if (out) *out = std::move(context);
    return result;
}

// A failed load is recorded here together with its path, and the context is returned all the same,
// so the test goes on.
Context loadOk(const std::string& path, const char* format) {
    Context context;
    EXPECT_EQ(load(path, format, &context), LUT_OK) << path;
    return context;
}

std::string writeFile(const QTemporaryDir& dir, const std::string& name, const std::string& text) {
    const std::string path = dir.path().toStdString() + "/" + name;
    // Binary mode keeps line ends exactly as written. The stream is a temporary that closes at the
    // end of this statement, so the file is complete before a reader opens it; an existing file of
    // that name is replaced.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

using Rgb3 = std::function<void(double r, double g, double b, double out[3])>;

// A cube text of n points per axis (red fastest) of the given transform.
std::string cubeText(int n, const Rgb3& f) {
    // Takes n of at least 2, because coordinates are divided by n - 1. For n = 2 the header is
    // followed by 8 rows, and with identity() the last one reads "1 1 1". Numbers carry the
    // stream's default six significant digits, which limits how closely a read table can match the
    // transform.
    std::ostringstream text;
    text << "LUT_3D_SIZE " << n << "\n";
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                double v[3];
                f(r / double(n - 1), g / double(n - 1), b / double(n - 1), v);
                text << v[0] << " " << v[1] << " " << v[2] << "\n";
            }
    return text.str();
}

void identity(double r, double g, double b, double out[3]) {
    out[0] = r, out[1] = g, out[2] = b;
}

// A smooth non-linear look: gamma on red, green mixed into blue.
void curvy(double r, double g, double b, double out[3]) {
    out[0] = std::pow(r, 0.6);
    out[1] = g * g;
    out[2] = 0.5 * b + 0.5 * g;
}

// Works on a copy of the pixels, treated as a single row of 8-bit samples, three per pixel and no
// alpha. The default interpolation, 2, is the tetrahedral routine; 1 is trilinear and 0 nearest.
std::vector<uint8_t> applied(LutContext* context, std::vector<uint8_t> pixels, int strength,
                             bool isBGR = false, int interpolation = 2) {
    apply_lut_lmv(context, pixels.data(), int(pixels.size()), int(pixels.size() / 3), 1, false,
                  isBGR, false, interpolation, strength);
    return pixels;
}

void expectNear(const std::vector<uint8_t>& actual, const std::vector<int>& expected, int tolerance,
                const std::string& what) {
    // The sizes are asserted so that the loop cannot index past the end of expected.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t k = 0; k < actual.size(); ++k)
        EXPECT_NEAR(actual[k], expected[k], tolerance) << what << " sample " << k;
}

}  // namespace

TEST(LutFiles, FixturesOfEveryFormatLoadAndApply) {
    // Two pixels in one row. Inverting gives 255 - 200 = 55 for the first sample, while swapping
    // red and green turns 200, 100, 20 into 100, 200, 20.
    const std::vector<uint8_t> pixel = {200, 100, 20, 0, 128, 255};
    const struct {
        const char* file;
        const char* format;
        std::vector<int> expected;
    } cases[] = {
        {"invert.cube", "cube", {55, 155, 235, 255, 127, 0}},
        {"swap_rg.itx", "itx", {100, 200, 20, 128, 0, 255}},
        {"invert.dat", "dat", {55, 155, 235, 255, 127, 0}},
        {"swap_rg.davlut", "davlut", {100, 200, 20, 128, 0, 255}},
        {"identity8.3dl", "3dl", {200, 100, 20, 0, 128, 255}},
        {"invert.m3d", "m3d", {55, 155, 235, 255, 127, 0}},
        {"reversed.mga", "mga", {200, 100, 20, 0, 128, 255}},  // "values b g r" undoes the swap
        {"domain_after_size.cube", "cube", {200, 100, 20, 0, 128, 255}},
    };
    for (const auto& c : cases) {
        Context context = loadOk(kFixtures + c.file, c.format);
        ASSERT_TRUE(context) << c.file;
        // Whatever size the file has, the stored table is brought to the one lattice size.
        EXPECT_EQ(context->table->lutsize, LUT_LATTICE_SIZE) << c.file;
        expectNear(applied(context.get(), pixel, 100), c.expected, 1, c.file);
    }
}

TEST(LutFiles, FormatNamesAndReaderCodes) {
    // The format name is matched without regard to case. An unknown name gives LUT_EINVAL, while a
    // known one that does not fit the content, or a file that is missing, gives LUT_INVALIDDATA.
    EXPECT_EQ(load(kFixtures + "invert.cube", "CUBE"), LUT_OK);
    EXPECT_EQ(load(kFixtures + "invert.cube", "lut"), LUT_EINVAL);
    EXPECT_EQ(load(kFixtures + "invert.cube", "dat"), LUT_INVALIDDATA);
    EXPECT_EQ(load(kFixtures + "missing.cube", "cube"), LUT_INVALIDDATA);
    // Domain lines right after the size need a blank or comment line before the entries.
    EXPECT_EQ(load(kFixtures + "domain_without_break.cube", "cube"), LUT_INVALIDDATA);
    // A size beyond the cap, too few rows, or an entry that is no finite number (NaN, inf, or a
    // number beyond the float range) is no table.
    const std::string malformed = std::string(LMV_TEST_DATA_DIR) + "/malformed/";
    for (const char* file :
         {"lut-size-100000.cube", "lut-too-few-rows.cube", "lut-nan-entries.cube"})
        EXPECT_EQ(load(malformed + file, "cube"), LUT_INVALIDDATA) << file;

    QTemporaryDir dir;
    // One point per axis is a readable size but an unusable one, hence LUT_EINVAL; a cube file
    // with no size at all counts as bad data.
    EXPECT_EQ(load(writeFile(dir, "one.cube", "LUT_3D_SIZE 1\n0 0 0\n"), "cube"), LUT_EINVAL);
    EXPECT_EQ(load(writeFile(dir, "one.dat", "3DLUTSIZE 1\n0 0 0\n"), "dat"), LUT_EINVAL);
    EXPECT_EQ(load(writeFile(dir, "none.cube", "TITLE \"x\"\n0 0 0\n"), "cube"), LUT_INVALIDDATA);
    for (const char* entry : {"nan 0 0", "0 inf 0", "0 0 -inf", "0 1e39 0"}) {
        std::string text = cubeText(2, identity);
        // Searching from the back hits the last row, so every earlier entry is valid and the
        // refusal can only come from this one. 1e39 is an ordinary double but lies above the
        // largest float, about 3.4e38.
        text.replace(text.rfind("1 1 1"), 5, entry);
        EXPECT_EQ(load(writeFile(dir, "wild.cube", text), "cube"), LUT_INVALIDDATA) << entry;
        // Swaps the cube header line for the dat one and keeps the rows, so both readers meet the
        // same bad entry.
        text = "3DLUTSIZE 2\n" + text.substr(text.find('\n') + 1);
        EXPECT_EQ(load(writeFile(dir, "wild.dat", text), "dat"), LUT_INVALIDDATA) << entry;
    }
    EXPECT_EQ(load(writeFile(dir, "odd.cube", "LUT_3D_SIZE 2\nDOMAIN_X 1\n\n"), "cube"),
              LUT_INVALIDDATA);
    // Hexadecimal size; titles and domains before the size are ignored.
    const std::string hex = "TITLE \"t\"\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n" +
                            cubeText(2, identity).replace(0, 13, "LUT_3D_SIZE 0x2");
    // "LUT_3D_SIZE 2" is 13 characters long, so the replacement swaps just the size and leaves the
    // line end and the 8 rows in place.
    EXPECT_EQ(load(writeFile(dir, "hex.cube", hex), "cube"), LUT_OK);
}

TEST(LutFiles, SixteenPointsAreStoredAsReadAndOthersResampled) {
    QTemporaryDir dir;
    Context sixteen = loadOk(writeFile(dir, "c16.cube", cubeText(16, curvy)), "cube");
    ASSERT_TRUE(sixteen);
    // Takes the ends and one inner point of each axis. The table is indexed [r][g][b] whatever the
    // order of the rows in the file, so a mixed-up axis would show, as curvy() treats the channels
    // differently.
    for (int r : {0, 5, 15})
        for (int g : {0, 7, 15})
            for (int b : {0, 3, 15}) {
                double v[3];
                curvy(r / 15.0, g / 15.0, b / 15.0, v);
                const LutRgb& p = sixteen->table->lut[r][g][b];
                EXPECT_NEAR(p.r, v[0], 1e-5);
                EXPECT_NEAR(p.g, v[1], 1e-5);
                EXPECT_NEAR(p.b, v[2], 1e-5);
            }
    Context big = loadOk(writeFile(dir, "c33.cube", cubeText(33, curvy)), "cube");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->table->lutsize, 16);
    // The 33 file points do not fall on the 16 lattice points: index 3 is 3 / 15 * 32 = 6.4,
    // between points 6 and 7. The value is interpolated on a curve, hence the wider tolerance of
    // 0.02.
    for (int r = 0; r < 16; r += 3) {
        double v[3];
        curvy(r / 15.0, 1.0, 0.0, v);
        EXPECT_NEAR(big->table->lut[r][15][0].r, v[0], 0.02) << r;
    }
    // A dat file without a size line is read as 33 points, blue fastest.
    std::ostringstream dat;
    // Red is the outer loop here and blue the inner one, the reverse of cubeText().
    for (int r = 0; r < 33; ++r)
        for (int g = 0; g < 33; ++g)
            for (int b = 0; b < 33; ++b)
                dat << r / 32.0 << " " << g / 32.0 << " " << b / 32.0 << "\n";
    Context d = loadOk(writeFile(dir, "plain.dat", dat.str()), "dat");
    ASSERT_TRUE(d);
    // The rows are an identity, which is linear, so resampling from 33 to 16 points adds almost no
    // error and a tight tolerance holds.
    EXPECT_NEAR(d->table->lut[15][0][8].r, 1.0, 1e-5);
    EXPECT_NEAR(d->table->lut[15][0][8].b, 8 / 15.0, 1e-5);
}

TEST(LutFiles, ThreeDlHeaderSetsSizeAndScale) {
    QTemporaryDir dir;
    // Writes a 17-point identity as whole numbers from 0 to top, under the given header. Only the
    // scale that the reader picks decides how close the largest entry comes to 1.
    auto file = [&](const std::string& name, const std::string& header, int top) {
        std::ostringstream text;
        text << header;
        for (int r = 0; r < 17; ++r)
            for (int g = 0; g < 17; ++g)
                for (int b = 0; b < 17; ++b)
                    text << r * top / 16 << " " << g * top / 16 << " " << b * top / 16 << "\n";
        return writeFile(dir, name, text.str());
    };
    std::string tokens;
    // Yields 0, 63, 127 and so on up to 1023. No space follows the last token, so that cutting at
    // the last space below removes exactly that token.
    for (int k = 0; k < 17; ++k) tokens += std::to_string(k * 1023 / 16) + (k < 16 ? " " : "");
    // 17 header tokens ending 1023: 17 points at 1/4096.
    Context a = loadOk(file("a.3dl", tokens + "\n", 4095), "3dl");
    ASSERT_TRUE(a);
    // The largest entry, 4095, becomes 0.99976 rather than 1, which shows a divisor of 4096; the
    // tolerance of 1e-4 is fine enough to tell the two apart.
    EXPECT_NEAR(a->table->lut[15][0][0].r, 4095 / 4096.0, 1e-4);
    // The same header ending 65535: the scale becomes 1/65535.
    std::string wide = tokens.substr(0, tokens.rfind(' ')) + " 65535\n";
    // Only the last header token differs from the first case, 65535 in place of 1023, and an entry
    // of 65535 now reads as exactly 1.
    Context b = loadOk(file("b.3dl", wide, 65535), "3dl");
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->table->lut[15][15][15].g, 1.0, 1e-5);
    // "Mesh 4 12" sets 1/4096; no header at all is 17 points at 1/4096.
    Context m = loadOk(file("m.3dl", "Mesh 4 12\n" + tokens + "\n", 4095), "3dl");
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->table->lut[15][15][15].b, 4095 / 4096.0, 1e-4);
    Context bare = loadOk(file("c.3dl", "", 4095), "3dl");
    ASSERT_TRUE(bare);
    EXPECT_NEAR(bare->table->lut[0][15][0].g, 4095 / 4096.0, 1e-4);
}

TEST(LutFiles, M3dWithInputSizeOf4913IsSeventeenPoints) {
    QTemporaryDir dir;
    std::ostringstream text;
    // "in" counts entries, not points per axis: 17 * 17 * 17 = 4913.
    text << "in 4913\nout 4096\nvalues r g b\n";
    int k = 0;
    for (int r = 0; r < 17; ++r)
        for (int g = 0; g < 17; ++g)
            for (int b = 0; b < 17; ++b)
                text << k++ << " " << r * 4095 / 16 << " " << g * 4095 / 16 << " " << b * 4095 / 16
                     << "\n";
    Context c = loadOk(writeFile(dir, "a.m3d", text.str()), "m3d");
    ASSERT_TRUE(c);
    // Here 4095 reads as 1.0, so with "out 4096" the divisor is 4095, unlike the 3dl reader with
    // its 4096.
    EXPECT_NEAR(c->table->lut[15][8][0].r, 1.0, 1e-5);
    // The ramp is cut to whole numbers when written, which costs up to 1 / 4095, about 2.4e-4; the
    // tolerance leaves room for that.
    EXPECT_NEAR(c->table->lut[15][8][0].g, 8 / 15.0, 5e-4);
    // A blank line among the entries is not skipped.
    std::string broken = text.str();
    // "\n1 " finds the start of the second row, and one further on is just behind the line end, so
    // the inserted character makes an empty line between the first two entries.
    broken.insert(broken.find("\n1 ") + 1, "\n");
    EXPECT_EQ(load(writeFile(dir, "b.m3d", broken), "m3d"), LUT_INVALIDDATA);
    EXPECT_EQ(load(writeFile(dir, "c.m3d", "in 8\nvalues r g b\n"), "m3d"), LUT_INVALIDDATA);
}

// Truncated files and oversized or hostile headers end with an error code, never a crash or
// a huge allocation.
TEST(LutFiles, TruncatedAndOversizedInputFailsCleanly) {
    QTemporaryDir dir;
    const struct {
        const char* file;
        const char* format;
    } fixtures[] = {{"invert.cube", "cube"},
                    {"invert.dat", "dat"},
                    {"invert.m3d", "m3d"},
                    {"identity8.3dl", "3dl"},
                    {"reversed.mga", "mga"}};
    for (const auto& f : fixtures) {
        std::ifstream in(kFixtures + f.file, std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        // Starting two characters before the end skips the final line end, so this is where the
        // last row begins. Cuts stay before it, because a cut inside the last row could leave a
        // shorter number that still reads as valid.
        const size_t lastLine = whole.rfind('\n', whole.size() - 2) + 1;
        // Small files are cut at every byte; larger ones at every 97th, which keeps the number of
        // loads low while still hitting different places within the lines.
        const size_t step = whole.size() > 2000 ? 97 : 1;
        for (size_t cut = 0; cut < lastLine; cut += step) {
            const int result = load(
                writeFile(dir, std::string("cut.") + f.format, whole.substr(0, cut)), f.format);
            EXPECT_TRUE(result == LUT_INVALIDDATA || result == LUT_EINVAL)
                << f.file << " cut at " << cut << " gave " << result;
        }
    }
    // The sizes go from just past 128 points per axis, 129 and 128 * 128 * 128 + 1 = 2097153, to
    // numbers that no longer fit 32 or 64 bits. Other rows give an output range or depth that
    // cannot serve as a scale.
    const struct {
        const char* text;
        const char* format;
    } hostile[] = {
        {"LUT_3D_SIZE 129\n0 0 0\n", "cube"},
        {"LUT_3D_SIZE 2147483647\n0 0 0\n", "cube"},
        {"LUT_3D_SIZE 99999999999999999999\n0 0 0\n", "cube"},
        {"LUT_3D_SIZE 0x7fffffff\n0 0 0\n", "cube"},
        {"3DLUTSIZE 1000000\n0 0 0\n", "dat"},
        {"in 2097153\nout 4096\nvalues r g b\n", "m3d"},
        {"in 99999999999\nout 4096\nvalues r g b\n", "m3d"},
        {"in 8\nout 1\nvalues r g b\n0 0 0 0\n", "m3d"},
        {"in 8\nout 99999999999\nvalues r g b\n0 1 2 3\n", "m3d"},
        {"Mesh 4 -7\n0 0 0\n", "3dl"},
    };
    for (const auto& h : hostile) {
        const int result = load(writeFile(dir, "hostile", h.text), h.format);
        EXPECT_TRUE(result == LUT_INVALIDDATA || result == LUT_EINVAL)
            << h.text << " gave " << result;
    }
    std::string manyTokens;
    // 200 tokens on the first line would stand for far more points per axis than any table the
    // readers accept.
    for (int k = 0; k < 200; ++k) manyTokens += std::to_string(k) + " ";
    EXPECT_EQ(load(writeFile(dir, "wide.3dl", manyTokens + "\n0 0 0\n"), "3dl"), LUT_INVALIDDATA);
    // A line longer than the line buffer does not overflow it.
    std::string longLine(20000, '7');
    EXPECT_EQ(load(writeFile(dir, "long.cube", "LUT_3D_SIZE 2\n" + longLine + "\n"), "cube"),
              LUT_INVALIDDATA);
}

TEST(LutApply, StrengthChannelOrderAndDepth) {
    Context invert = loadOk(kFixtures + "invert.cube", "cube");
    ASSERT_TRUE(invert);
    const std::vector<uint8_t> pixel = {200, 100, 20};
    EXPECT_EQ(applied(invert.get(), pixel, 0), pixel);
    EXPECT_EQ(applied(invert.get(), pixel, -5), pixel);
    EXPECT_EQ(applied(nullptr, pixel, 100), pixel);
    // A fresh context has no table loaded yet, so applying it must leave the pixels as they are,
    // just like a null context or a strength of 0 or less.
    Context empty = newContext();
    EXPECT_EQ(applied(empty.get(), pixel, 100), pixel);
    // Halfway between 200 and its inverse 55 is 127.5, and the other two channels also meet there,
    // so all three land on 127 or 128.
    expectNear(applied(invert.get(), pixel, 50), {127, 127, 127}, 1, "strength 50");
    // Above 100 the table is applied again to its own result: inverting twice at 200.
    expectNear(applied(invert.get(), pixel, 200), {200, 100, 20}, 1, "strength 200");
    // Strength is capped at 200, two full passes.
    EXPECT_EQ(applied(invert.get(), pixel, 250), applied(invert.get(), pixel, 200));

    // BGR: the table's red acts on the third byte.
    Context swap = loadOk(kFixtures + "swap_rg.itx", "itx");
    ASSERT_TRUE(swap);
    // Read as BGR the pixel is blue 10, green 50, red 90. Swapping red and green gives green 90
    // and red 50, stored as 10, 90, 50.
    expectNear(applied(swap.get(), {10, 50, 90}, 100, true), {10, 90, 50}, 1, "bgr");
    // The map gives the byte position of each channel: red sits at 2 in BGR order, and alpha stays
    // at 3.
    uint8_t bgrMap[4];
    ff_fill_rgba_map_lmv(bgrMap, true);
    EXPECT_EQ(bgrMap[0], 2);
    EXPECT_EQ(bgrMap[3], 3);

    // 16 bits with alpha: the alpha sample stays.
    uint16_t px[8] = {65535, 0, 30000, 1234, 0, 65535, 65535, 4321};
    // Two pixels of four 16-bit samples, so the stride is given in bytes, 16. For the third sample
    // the inverse is 65535 - 30000 = 35535.
    apply_lut_lmv(invert.get(), reinterpret_cast<uint8_t*>(px), sizeof px, 2, 1, true, false, true,
                  2, 100);
    EXPECT_NEAR(px[0], 0, 2);
    EXPECT_NEAR(px[1], 65535, 2);
    EXPECT_NEAR(px[2], 35535, 2);
    EXPECT_EQ(px[3], 1234);
    EXPECT_EQ(px[7], 4321);
}

// A large picture is looked up in bands of rows side by side: the same bytes as a row at a
// time, 8 and 16 bits, with and without alpha, at strengths below, at and above 100.
TEST(LutApply, APictureInBandsGivesTheBytesOfARowAtATime) {
    QTemporaryDir dir;
    Context look = loadOk(writeFile(dir, "curvy.cube", cubeText(17, curvy)), "cube");
    ASSERT_TRUE(look);
    const int width = 997, height = 1203;  // several bands, not a multiple of their count
    for (const bool is16 : {false, true}) {
        for (const bool alpha : {false, true}) {
            for (const int strength : {60, 100, 170}) {
                SCOPED_TRACE(testing::Message() << "16 bits " << is16 << " alpha " << alpha
                                                << " strength " << strength);
                const int samples = alpha ? 4 : 3, bytes = is16 ? 2 : 1;
                // Eight spare bytes end each row. They take part in the comparison, so the two
                // ways must also agree on the padding.
                const int stride = width * samples * bytes + 8;
                std::vector<uint8_t> whole(static_cast<size_t>(stride) * height);
                uint32_t seed = 12345;
                // A fixed seed gives the same noise on every run, so a failure can be repeated.
                for (uint8_t& b : whole) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 23);
                std::vector<uint8_t> rows = whole;
                apply_lut_lmv(look.get(), whole.data(), stride, width, height, is16, false, alpha,
                              2, strength);
                // The reference: a call with a height of 1 has no rows to share out between bands.
                for (int y = 0; y < height; ++y)
                    apply_lut_lmv(look.get(), rows.data() + static_cast<size_t>(y) * stride, stride,
                                  width, 1, is16, false, alpha, 2, strength);
                EXPECT_TRUE(whole == rows);
            }
        }
    }
}

// One table applied by two corrections at once, to an RGB picture with the trilinear routine and
// a BGRA one with the tetrahedral: each gets the bytes it gets alone.
TEST(LutApply, ATableAppliedToTwoLayoutsAtOnceGivesEachItsOwnBytes) {
    QTemporaryDir dir;
    Context look = loadOk(writeFile(dir, "curvy.cube", cubeText(17, curvy)), "cube");
    ASSERT_TRUE(look);
    constexpr int width = 640, height = 480;
    struct Picture {
        // The two pictures differ in channel order, pixel size and interpolation. Anything a call
        // stored in the shared table about its own layout could therefore spoil the other one's
        // result.
        bool bgr, alpha;
        int interpolation;
        std::vector<uint8_t> source, alone;
        void apply(LutContext* context, std::vector<uint8_t>* pixels) const {
            apply_lut_lmv(context, pixels->data(), width * (alpha ? 4 : 3), width, height, false,
                          bgr, alpha, interpolation, 100);
        }
    };
    std::vector<Picture> pictures = {{false, false, 1, {}, {}}, {true, true, 2, {}, {}}};
    uint32_t seed = 777;
    for (Picture& p : pictures) {
        p.source.resize(static_cast<size_t>(width) * height * (p.alpha ? 4 : 3));
        for (uint8_t& b : p.source) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 23);
        // The expected bytes are made by a call with no other one running, before any thread
        // starts.
        p.alone = p.source;
        p.apply(look.get(), &p.alone);
    }
    // Whether the two calls overlap depends on scheduling, so the race is repeated 20 times to
    // make an overlap likely.
    for (int round = 0; round < 20; ++round) {
        std::vector<std::vector<uint8_t>> results;
        // All result vectors are in place before the first thread starts, since adding one later
        // could move the elements that a running thread writes to.
        for (const Picture& p : pictures) results.push_back(p.source);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < pictures.size(); ++i)
            threads.emplace_back([&, i] { pictures[i].apply(look.get(), &results[i]); });
        for (std::thread& t : threads) t.join();
        for (size_t i = 0; i < pictures.size(); ++i)
            ASSERT_TRUE(results[i] == pictures[i].alone) << "round " << round << " picture " << i;
    }
}

TEST(LutApply, InterpolationModesAgreeOnLinearTables) {
    Context id = loadOk(kFixtures + "domain_after_size.cube", "cube");
    ASSERT_TRUE(id);
    const std::vector<uint8_t> pixel = {17, 128, 250, 0, 255, 77};
    for (int mode : {0, 1, 2}) {
        // The 16 lattice points lie 255 / 15 = 17 apart, so snapping to the nearest moves a sample
        // by at most 8.5, which rounds to 9.
        const int tolerance = mode == 0 ? 9 : 1;  // nearest snaps to the 16-point lattice
        expectNear(applied(id.get(), pixel, 100, false, mode), {17, 128, 250, 0, 255, 77},
                   tolerance, "mode " + std::to_string(mode));
    }
    // An unknown mode keeps the previous routine.
    applied(id.get(), pixel, 100, false, 1);
    const LutInterpolation previous = id->table->interp;
    applied(id.get(), pixel, 100, false, 7);
    EXPECT_EQ(id->table->interp, previous);
}

TEST(LutApply, ValuesFarOutsideTheRangeAreClamped) {
    QTemporaryDir dir;
    std::string text = "LUT_3D_SIZE 2\n";
    // The rows alternate between values far above and far below the range in every channel but
    // one, so neighbouring points pull interpolation hard both ways.
    for (int k = 0; k < 8; ++k) text += k % 2 ? "5e30 -40 0.5\n" : "-3 7 -1e20\n";
    Context wild = loadOk(writeFile(dir, "wild.cube", text), "cube");
    ASSERT_TRUE(wild);
    // 50 blends the result with the source and 200 feeds it through the table again; both must
    // cope with the extreme entries as well as a plain pass does.
    for (int strength : {50, 100, 200}) {
        std::vector<uint8_t> out = applied(wild.get(), {0, 128, 255}, strength);
        for (uint8_t v : out) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 255);
        }
    }
    uint8_t curve[256];
    for (int k = 0; k < 256; ++k) curve[k] = uint8_t(k);
    // The curve maps each value to itself, so what is checked here is the clamping: the first
    // lattice point had a red of -3 in the file and must not stay negative.
    modifyLutContext(wild.get(), curve, 30);
    EXPECT_GE(wild->table->lut[0][0][0].r, 0);
}

TEST(LutContexts, CreateCopiesTheTableWithAFreshPath) {
    Context a = loadOk(kFixtures + "invert.cube", "cube");
    ASSERT_TRUE(a);
    Context b(createLutContext(a.get()));
    ASSERT_TRUE(b);
    EXPECT_NE(b->table, a->table);
    EXPECT_NE(b->table->path, a->table->path);
    EXPECT_EQ(b->table->path[0], '\0');
    EXPECT_EQ(b->table->lutsize, 16);
    EXPECT_EQ(std::memcmp(b->table->lut, a->table->lut, sizeof a->table->lut), 0);
    // Deleting a null context must do nothing.
    deleteLutContext(nullptr);
    // A path that does not fit the buffer is refused, not cut into another name.
    const std::string longPath(LUT_PATH_CAPACITY, 'a');
    // A name as long as the buffer leaves no room for the closing zero and is refused with the
    // stored path unchanged; one character less just fits.
    EXPECT_FALSE(setLutContextPath(b.get(), longPath.c_str()));
    EXPECT_EQ(b->table->path[0], '\0');
    EXPECT_TRUE(setLutContextPath(b.get(), longPath.substr(1).c_str()));
}

TEST(LutContexts, CombineEqualsApplyingInTurn) {
    Context swap = loadOk(kFixtures + "swap_rg.itx", "itx");
    Context invert = loadOk(kFixtures + "invert.dat", "dat");
    QTemporaryDir dir;
    Context look = loadOk(writeFile(dir, "c.cube", cubeText(9, curvy)), "cube");
    ASSERT_TRUE(swap && invert && look);
    Context combined = newContext();
    // The target starts without a table, so the first combination gives it one and the next two
    // add to it, in the same order as the separate passes below.
    EXPECT_EQ(combineWithLutContext(combined.get(), look.get(), 100), 1);
    EXPECT_EQ(combineWithLutContext(combined.get(), swap.get(), 60), 1);
    EXPECT_EQ(combineWithLutContext(combined.get(), invert.get(), 130), 1);
    const std::vector<uint8_t> pixel = {200, 100, 20, 5, 180, 240};
    std::vector<uint8_t> inTurn = applied(look.get(), pixel, 100);
    inTurn = applied(swap.get(), inTurn, 60);
    inTurn = applied(invert.get(), inTurn, 130);
    const std::vector<uint8_t> once = applied(combined.get(), pixel, 100);
    // The combined table holds the whole chain at only 16 points per axis and interpolates between
    // them, while the separate passes interpolate and round at each step; the tolerance of 6
    // covers the difference.
    for (size_t k = 0; k < pixel.size(); ++k) EXPECT_NEAR(once[k], inTurn[k], 6) << k;

    // A null source or a strength of 0 is nothing to combine and counts as success, whereas a
    // source without a table is an error and returns 0.
    EXPECT_EQ(combineWithLutContext(combined.get(), nullptr, 100), 1);
    EXPECT_EQ(combineWithLutContext(combined.get(), swap.get(), 0), 1);
    Context empty = newContext();
    EXPECT_EQ(combineWithLutContext(combined.get(), empty.get(), 100), 0);
    Context other = newContext();
    other->table->lutsize = 8;  // a target of another size
    EXPECT_EQ(combineWithLutContext(other.get(), swap.get(), 100), 0);
}

TEST(LutContexts, ModifyAppliesCurveThenSaturation) {
    Context id = loadOk(kFixtures + "domain_after_size.cube", "cube");
    ASSERT_TRUE(id);
    modifyLutContext(nullptr, nullptr, 50);
    uint8_t half[256];
    for (int k = 0; k < 256; ++k) half[k] = uint8_t(k / 2);
    modifyLutContext(id.get(), half, 0);
    // The curve takes 255 to 255 / 2 = 127 in whole numbers, so white becomes 127 / 255. The
    // saturation of 0 leaves that as it is.
    EXPECT_NEAR(id->table->lut[15][15][15].r, 127 / 255.0, 1e-5);
    modifyLutContext(id.get(), nullptr, -100);  // no saturation left: grey
    // A strong red is chosen because its channels lie far apart; on a point that was grey already,
    // the check would pass without any change.
    const LutRgb p = id->table->lut[15][0][3];
    EXPECT_NEAR(p.r, p.g, 1e-3);
    EXPECT_NEAR(p.g, p.b, 1e-3);
}

TEST(LutExport, CubeTextOfAReadableFile) {
    QTemporaryDir dir;
    const std::string path = writeFile(dir, "look.cube", cubeText(33, curvy));
    std::vector<char> text(LMV_CUBE_TEXT_CAPACITY, 'x');
    ASSERT_TRUE(LmvPlatform3dLutIsSupported(path.c_str(), text.data(), text.size()));
    const std::string cube(text.data());
    // Searching backwards from position 0 can match nowhere but at the start, so this checks that
    // the text begins with the header and the first entry.
    EXPECT_EQ(
        cube.rfind("TITLE \"look.cube\"\r\n# Converted to cube 16 format\r\nLUT_3D_SIZE 16\r\n"
                   "DOMAIN_MIN 0.000000 0.000000 0.000000\r\n"
                   "DOMAIN_MAX 1.000000 1.000000 1.000000\r\n\r\n0.000000 0.000000 0.000000\r\n",
                   0),
        0u);
    size_t lines = 0;
    for (size_t k = 0; k + 1 < cube.size(); ++k) lines += cube[k] == '\r' && cube[k + 1] == '\n';
    // Six lines come before the entries: title, comment, size, the two domain lines and the blank
    // one. The 16 * 16 * 16 = 4096 entries follow.
    EXPECT_EQ(lines, 6u + 4096u);
    // The exported text reads back as the same table.
    const std::string back = writeFile(dir, "back.cube", cube);
    Context original = loadOk(path, "cube"), copy = loadOk(back, "cube");
    ASSERT_TRUE(original && copy);
    // The export writes six decimals, so a value may shift by about half a millionth before it is
    // read back.
    EXPECT_NEAR(copy->table->lut[9][4][11].b, original->table->lut[9][4][11].b, 2e-6);

    // Too small a buffer fails and leaves it untouched; so do unsupported paths.
    std::vector<char> small(1000, 'x');
    EXPECT_FALSE(LmvPlatform3dLutIsSupported(path.c_str(), small.data(), small.size()));
    EXPECT_EQ(small[0], 'x');
    // Without a buffer the call only answers whether the file can be read.
    EXPECT_TRUE(LmvPlatform3dLutIsSupported(path.c_str(), nullptr, 0));
    // The content is a valid cube, but without an extension there is nothing to choose a reader
    // by.
    const std::string noDot = writeFile(dir, "nodot", cubeText(2, identity));
    EXPECT_FALSE(LmvPlatform3dLutIsSupported(noDot.c_str(), small.data(), small.size()));
    EXPECT_FALSE(LmvPlatform3dLutIsSupported((kFixtures + "invert.txt").c_str(), nullptr, 0));
    // A known extension alone is not enough: the file itself must load.
    EXPECT_FALSE(LmvPlatform3dLutIsSupported((kFixtures + "missing.cube").c_str(), nullptr, 0));
    EXPECT_EQ(small[0], 'x');
    EXPECT_TRUE(LmvPlatform3dLutIsSupported((kFixtures + "invert.m3d").c_str(), nullptr, 0));
}
