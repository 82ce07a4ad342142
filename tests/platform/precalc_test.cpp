// The pre-calculation: outcomes, library calls, red-eye lists, fingerprint, dynamic tables,
// and the face-mesh data.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "DetectionData.h"
#include "PrecalcParams.h"
#include "engine/face_rect.h"
#include "recording_engine.h"

namespace {

// Cuts the library path at its last slash, so "/a/b/lib.so" gives "/a/b". A path without a slash
// comes back whole, because substr then runs to npos.
std::string libraryFolder() {
    std::string path = LMV_REDEYE_LIBRARY;
    return path.substr(0, path.find_last_of('/'));
}

// A picture in memory together with the transfer record that describes it. The pointers in t point
// into pixels, so the Image must outlive each use of t, and a copied Image would still point at
// the buffer of the first one.
struct Image {
    std::vector<uint8_t> pixels;
    LMVImageTransfer t;
    Image(int w, int h, int bpp = 4, bool sixteen = false, uint8_t fill = 100) {
        std::memset(&t, 0, sizeof(t));
        t.format = sixteen ? 1 : 0;
        t.width = w;
        t.height = h;
        t.bytesPerPixel = bpp;
        t.hasAlpha = bpp == 4;
        // Bytes per row without padding: a 200 pixel wide 16-bit picture with four samples takes
        // 200 * 4 * 2 = 1600.
        t.stride = w * bpp * (sixteen ? 2 : 1);
        pixels.assign(static_cast<size_t>(t.stride) * h, fill);
        t.data[0] = pixels.data();
        t.data[1] = pixels.data() + 1;
        t.data[2] = pixels.data() + 2;
    }
    // Steps by bytesPerPixel, which counts one byte per sample. It therefore fits 8-bit pictures,
    // and so do grey and redEye, which build on it; the tests write 16-bit pixels with memcpy
    // instead. Nothing checks x and y against the size.
    uint8_t* at(int x, int y) {
        return pixels.data() + static_cast<size_t>(y) * t.stride +
               static_cast<size_t>(x) * t.bytesPerPixel;
    }
    // Writes the three colour samples and leaves a fourth one at the fill value.
    void grey(int x, int y, int v) {
        uint8_t* p = at(x, y);
        p[0] = p[1] = p[2] = static_cast<uint8_t>(v);
    }
    // A red pupil of radius 4.
    void redEye(int cx, int cy) {
        // The bounds are not clipped, so the centre has to lie at least 4 pixels from every edge.
        for (int y = cy - 4; y <= cy + 4; ++y)
            for (int x = cx - 4; x <= cx + 4; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 16) {
                    uint8_t* p = at(x, y);
                    p[0] = 220, p[1] = 30, p[2] = 40;
                }
    }
};

// What the stand-in library functions saw and answer.
struct Fake {
    // The library table takes plain function pointers, which carry no object, so the fakes and the
    // tests share this one global. A test sets the answers before the calculation and reads back
    // what was recorded after it. SetUp assigns a new Fake, so nothing leaks from one test to the
    // next.
    int calls = 0;
    LMVIMAGE image{};
    unsigned features = 0;
    int iso = 0;
    std::string camera;
    LMVENGINE* engine = nullptr;
    LMVENGINE* aiEngines = nullptr;
    int mode = 0;
    uint32_t failed = 0;
    int32_t coreStatus = 0;
    bool noise0 = false, noise4 = false;
    std::vector<LMVFaceRect> faces;
    std::vector<std::string> cartoonCalls;
    int released = 0;
} g;

// Records its arguments in g and hands out a heap profile carrying the failure bits and status the
// test chose. The profile goes back through fakeRelease, which deletes it, so the two have to be
// installed as a pair.
LMVPROFILE* fakeCalc(LMVIMAGE* image, LMVIMAGE* small, LMVENGINE* engine, unsigned features,
                     int iso, char* camera, LMVPROFILE* profile, LMVPercentCallback progress,
                     int mode, LMVENGINE* ai) {
    // The calculation is expected to pass no small image, no earlier profile and no progress
    // callback; a change there shows up in every test that reaches this fake.
    EXPECT_EQ(small, nullptr);
    EXPECT_EQ(profile, nullptr);
    EXPECT_EQ(progress, nullptr);
    ++g.calls;
    // Copies the record only: its data pointer still refers to the caller's pixels, which lets a
    // test check that the picture was handed over in place.
    g.image = *image;
    g.features = features;
    g.iso = iso;
    g.camera = camera;
    g.engine = engine;
    g.aiEngines = ai;
    g.mode = mode;
    auto* p = new LMVPROFILE();
    p->failedFeatures = g.failed;
    p->coreStatus = g.coreStatus;
    return p;
}
void fakeRelease(LMVPROFILE* p) {
    ++g.released;
    delete p;
}
int fakeNoise(LMVPROFILE*, int level) {
    // Only levels 0 and 4 have answers set by the tests. Another level yields 9, a value neither
    // of the two flags can produce.
    return level == 0 ? g.noise0 : level == 4 ? g.noise4 : 9;
}
bool fakeTint(LMVPROFILE*, int kind) {
    return kind == 2;
}
int fakeFaceCount(LMVPROFILE*) {
    return static_cast<int>(g.faces.size());
}
// Walks the list the way the library's enumerator is used: null asks for the first face, a face
// asks for the one after it, and null comes back at the end. The index is found by pointer
// subtraction, so previous must point into g.faces and the vector must not grow during the walk.
LMVFaceRect* fakeEnum(LMVPROFILE*, LMVFaceRect* previous) {
    if (g.faces.empty()) return nullptr;
    if (!previous) return &g.faces[0];
    const size_t next = static_cast<size_t>(previous - g.faces.data()) + 1;
    return next < g.faces.size() ? &g.faces[next] : nullptr;
}
void fakeCartoon(LMVPROFILE*, float* d, int* count, float* threshold, float* value, int* monolith,
                 int* version) {
    // The calculation asks twice: with a null buffer for the count alone, then with room for 90
    // floats. Recording which kind of call came lets a test check the order. The other outputs are
    // written in the second case only.
    g.cartoonCalls.push_back(d ? "buffer" : "count");
    *count = 90;
    if (!d) return;
    // Rising values that are exact in float: the last one, d[89], is 89 * 0.5 = 44.5.
    for (int i = 0; i < 90; ++i) d[i] = i * 0.5f;
    *threshold = 0.25f;
    *value = 0.5f;
    *monolith = 1;
    *version = 1;
}

// Gives each test a platform whose analysis functions are the fakes above, while the red-eye
// library is the real one, opened from its build folder.
struct PrecalcTest : ::testing::Test {
    LMVPlatformLibraries platform;
    LMVENGINE engine{};
    void SetUp() override {
        // Resets the recorded state first. Tests set their answers in g after this, since SetUp
        // runs before the test body.
        g = Fake();
        platform.lmv.calc = fakeCalc;
        platform.lmv.releaseProfile = fakeRelease;
        platform.lmv.isNoiseDetected = fakeNoise;
        platform.lmv.abnormalTintDetected = fakeTint;
        platform.lmv.faeFaceCount = fakeFaceCount;
        platform.lmv.enumFAEFaceRect = fakeEnum;
        platform.lmv.getCartoonDescriptors = fakeCartoon;
        platform.engine = &engine;
        platform.redEye.open(libraryFolder());
    }
    // Passes the same picture as full size and preview, with ISO 400, a camera name, the library
    // analysis switched on and no dynamic-range model. The flags a test may vary are the four with
    // default values.
    int run(PrecalcParams& p, Image& img, bool doNoise = true, bool doRedEye = true,
            bool doSFB = false, bool flashNotFired = false) {
        return p.precalculateParams(&img.t, &img.t, nullptr, 400, "Cam X", flashNotFired, nullptr,
                                    true, doNoise, doRedEye, doSFB, false, false, false, 0, nullptr,
                                    0, "", nullptr);
    }
};

}  // namespace

TEST_F(PrecalcTest, CallsTheAnalysisAndKeepsItsVerdicts) {
    g.noise4 = true;
    LMVFaceRect face{};
    face.faceRect = {10, 20, 30, 40};
    face.leftEyeRect = {11, 21, 5, 6};
    face.rightEyeRect = {25, 21, 5, 7};
    face.eyeBlinkPercent = 51;
    face.smilePercent = 50;
    // The faces were found on a picture 300 wide while the image below is 600 wide, so each
    // coordinate is multiplied by 600 / 300 = 2: x 10 becomes 20 and height 40 becomes 80.
    face.analysisWidth = 300;
    g.faces = {face, face};
    // The two faces mirror each other around the limit: 51 sets a flag and 50 does not. Face 0 has
    // the blink at 51, face 1 the smile, so swapped flags would be noticed.
    g.faces[1].eyeBlinkPercent = 50;
    g.faces[1].smilePercent = 51;
    PrecalcParams p(&platform);
    // Before the first calculation there is no profile, and the fingerprint is 32 zeros rather
    // than an empty string.
    EXPECT_EQ(p.getLMVProfile(), nullptr);
    EXPECT_EQ(p.imageFingerprint(), "00000000000000000000000000000000");
    Image img(600, 400);
    ASSERT_EQ(run(p, img), 0);
    EXPECT_EQ(g.calls, 1);
    EXPECT_EQ(g.features, 0x1083u);
    EXPECT_EQ(g.iso, 400);
    EXPECT_EQ(g.camera, "Cam X");
    EXPECT_EQ(g.engine, &engine);
    EXPECT_EQ(g.aiEngines, &engine);
    EXPECT_EQ(g.image.format, LMV_FMT_RGBA8);
    // Pointer equality: the analysis receives the caller's own pixels, not a converted copy.
    EXPECT_EQ(g.image.data, img.pixels.data());
    ASSERT_NE(p.getLMVProfile(), nullptr);
    EXPECT_EQ(p.getPrecalcNoiseWidth(), 600);
    // With only the level 4 answer set, preset 0 reports no noise while presets 3 and 4 do.
    EXPECT_FALSE(p.noiseDetectedForPreset(0));
    EXPECT_TRUE(p.noiseDetectedForPreset(3));
    EXPECT_TRUE(p.noiseDetectedForPreset(4));
    EXPECT_TRUE(p.noiseDetected(5));
    EXPECT_FALSE(p.noiseDetected(4));
    EXPECT_TRUE(p.tintDetected(2));
    EXPECT_FALSE(p.tintDetected(1));
    EXPECT_TRUE(p.IsNoiseEnabled());

    // Face-aware exposure faces scaled to the analysed width (x 2), flags from 51.
    ASSERT_EQ(p.m_fdFaceCount, 2);
    EXPECT_EQ(p.m_fdFaces[0].face.x, 20);
    EXPECT_EQ(p.m_fdFaces[0].face.height, 80);
    // The eye rectangles differ in height, 6 on the left and 7 on the right, so 14 shows that
    // secondFeature comes from the right one.
    EXPECT_EQ(p.m_fdFaces[0].secondFeature.height, 14);
    EXPECT_TRUE(p.m_fdFaces[0].eyeFlag);
    EXPECT_FALSE(p.m_fdFaces[0].faceFlag);
    EXPECT_FALSE(p.m_fdFaces[1].eyeFlag);
    EXPECT_TRUE(p.m_fdFaces[1].faceFlag);

    // Clip-art: the count first, then the 90 descriptors.
    EXPECT_EQ(g.cartoonCalls, (std::vector<std::string>{"count", "buffer"}));
    float d[90];
    // The outputs start at values the fake does not deliver, so an output left untouched fails its
    // check.
    float threshold = -1, value = -1;
    int version = -1;
    bool detected = false, monolith = false;
    p.getCartoonDetection(d, &threshold, &value, &version, &detected, &monolith);
    EXPECT_EQ(d[89], 44.5f);
    EXPECT_EQ(threshold, 0.25f);
    EXPECT_EQ(version, 1);
    EXPECT_TRUE(detected);
    EXPECT_TRUE(monolith);
}

// Runs one picture per row and checks the return code, whether a profile is kept, and which steps
// were switched off. A failed core analysis (bit 0x1) returns -9 for status 5, -10 for status 7
// and -1 for the status 3 tried here, and still keeps its profile; bit 0x2 alone leaves the result
// at 0.
TEST_F(PrecalcTest, Outcomes) {
    struct Case {
        int w, h;
        uint32_t failed;
        int32_t status;
        int result;
        bool profile;
    } cases[] = {
        {31, 1000, 0, 0, -1, false},  // too narrow: nothing computed
        {1000, 31, 0, 0, -1, false},
        {4000, 150, 0, 0, 0, true},  // ratio 26: marked, red-eye and
                                     // faces off
        {4200, 200, 0, 0, 0, true},  // 21 in integers: extreme
        {4199, 200, 0, 0, 0, true},  // 20: not extreme
        {200, 200, 0x1, 5, -9, true},
        {200, 200, 0x1, 7, -10, true},
        {200, 200, 0x1, 3, -1, true},
        {200, 200, 0x2, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " status " +
                     std::to_string(c.status));
        // SetUp runs once per test, not once per row, so the state is reset here for each case.
        g = Fake();
        g.failed = c.failed;
        g.coreStatus = c.status;
        // The library always reports noise at level 0, so a false verdict below can only mean that
        // the answer was not kept.
        g.noise0 = true;
        PrecalcParams p(&platform);
        Image img(c.w, c.h, 3);
        // The eyes sit 20 pixels either side of the middle. In the picture 31 wide the left one
        // would be at 15 - 20 = -5, outside the buffer, so narrow pictures get none.
        if (c.w >= 64) img.redEye(c.w / 2 - 20, c.h / 2), img.redEye(c.w / 2 + 20, c.h / 2);
        const int result =
            p.precalculateParams(&img.t, &img.t, nullptr, 100, "", false, nullptr, true, true, true,
                                 true, false, false, false, 0, nullptr, 0, "", nullptr);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(p.getLMVProfile() != nullptr, c.profile);
        if (!c.profile) {
            EXPECT_EQ(p.imageFingerprint(), "00000000000000000000000000000000");
            EXPECT_EQ(g.calls, 0);
            continue;
        }
        // Integer division sets the limit: 4200 / 200 = 21 is extreme, while 4199 / 200 = 20 is
        // not, although the true ratio is 20.995.
        const bool extreme = c.w / c.h > 20;
        // For an extreme ratio the feature word carries the additional bit 0x20, and the red-eye
        // and face steps are switched off with it.
        EXPECT_EQ(g.features, extreme ? 0x10a3u : 0x1083u);
        EXPECT_EQ(p.IsRedEyeEnabled(), !extreme);
        EXPECT_EQ(p.IsSFBEnabled(), !extreme);
        EXPECT_EQ(p.redeyeDetected(), !extreme && c.result == 0);
        // Noise verdicts are kept unless noise analysis failed or the image was refused, even
        // when the core analysis failed otherwise.
        EXPECT_EQ(p.noiseDetectedForPreset(0),
                  (c.failed & 0x2) == 0 && c.result != -9 && c.result != -10);
    }
}

// The preview shows the same two pupils at half the size and half the coordinates. Detection
// yields one list per size, each measured in the pixels of its own picture.
TEST_F(PrecalcTest, RedEyeListsForBothSizes) {
    Image full(800, 600, 3);
    full.redEye(300, 200);
    full.redEye(500, 200);
    Image preview(400, 300, 3);
    preview.redEye(150, 100);
    preview.redEye(250, 100);
    PrecalcParams p(&platform);
    ASSERT_EQ(
        p.precalculateParams(&full.t, &preview.t, nullptr, 100, "", false, nullptr, false, false,
                             true, false, false, false, false, 0, nullptr, 0, "", nullptr),
        0);
    EXPECT_EQ(g.calls, 0);  // no library analysis asked
    EXPECT_TRUE(p.redeyeDetected());
    EXPECT_TRUE(p.m_reListsMade);
    // The reference width kept is that of the preview, not of the full picture.
    EXPECT_EQ(p.m_redEyeWidth, 400);
    std::vector<RE_REGION> forFull, forPreview;
    // The lists are circular with the head as a mere marker, so a walk starts at head->next and
    // ends on reaching the head again; an empty list gives no entries. The cast to RE_ENTRY relies
    // on the link being the first thing in the entry.
    for (RE_LIST* n = p.getReList(0)->next; n != p.getReList(0); n = n->next)
        forFull.push_back(reinterpret_cast<RE_ENTRY*>(n)->region);
    for (RE_LIST* n = p.m_reListPreview.next; n != &p.m_reListPreview; n = n->next)
        forPreview.push_back(reinterpret_cast<RE_ENTRY*>(n)->region);
    ASSERT_EQ(forFull.size(), 2u);
    ASSERT_EQ(forPreview.size(), 2u);
    EXPECT_EQ(forFull[0].refWidth, 800);
    EXPECT_EQ(forPreview[0].refWidth, 400);
    // x is the left edge of a region, so half the width is added to compare with the centre of the
    // painted pupil. The tolerance is 3 pixels at full size and 2 in the preview.
    EXPECT_NEAR(forFull[0].x + forFull[0].width / 2, 300, 3);
    EXPECT_NEAR(forPreview[0].x + forPreview[0].width / 2, 150, 2);
}

// Two different reasons for finding nothing: without flash the step stays enabled but is not run,
// so no lists are made; without the library the step counts as disabled.
TEST_F(PrecalcTest, RedEyeSkippedWithoutFlashOrLibrary) {
    Image img(400, 300, 3);
    img.redEye(150, 100);
    {
        PrecalcParams p(&platform);
        ASSERT_EQ(run(p, img, false, true, false, true), 0);
        EXPECT_TRUE(p.IsRedEyeEnabled());
        EXPECT_FALSE(p.redeyeDetected());
        EXPECT_FALSE(p.m_reListsMade);
    }
    // The first PrecalcParams has ended with its block, so no object from the run above is still
    // alive when the library is closed.
    platform.redEye.close();
    PrecalcParams p(&platform);
    ASSERT_EQ(run(p, img), 0);
    EXPECT_FALSE(p.IsRedEyeEnabled());
    EXPECT_FALSE(p.redeyeDetected());
}

TEST_F(PrecalcTest, SixteenBitBGRAIsSwappedAroundDetectionOnly) {
    // 16-bit BGRA: the red pupils are in the third sample; the library sees RGBA.
    Image img(200, 100, 4, true, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            // Two discs of radius 4 centred at (60, 50) and (140, 50), the same shape redEye
            // paints in 8-bit pictures.
            const bool eye = (x - 60) * (x - 60) + (y - 50) * (y - 50) <= 16 ||
                             (x - 140) * (x - 140) + (y - 50) * (y - 50) <= 16;
            // Each value sits in the high byte, so 220 << 8 = 56320 is the 16-bit form of red 220.
            // The background samples 100, 110 and 120 all differ, so a first and third sample left
            // exchanged would change the buffer.
            const uint16_t s[4] = {static_cast<uint16_t>(eye ? 40 << 8 : 100 << 8),
                                   static_cast<uint16_t>(eye ? 30 << 8 : 110 << 8),
                                   static_cast<uint16_t>(eye ? 220 << 8 : 120 << 8), 0xffff};
            std::memcpy(img.pixels.data() + y * img.t.stride + x * 8, s, 8);
        }
    // Kept to compare byte for byte afterwards: the caller's buffer must come back as it was,
    // whatever was done to it during detection.
    const std::vector<uint8_t> before = img.pixels;
    PrecalcParams p(&platform);
    ASSERT_EQ(p.precalculateParams(&img.t, &img.t, nullptr, 100, "", false, nullptr, false, false,
                                   true, false, false, false, true, 0, nullptr, 0, "", nullptr),
              0);
    EXPECT_TRUE(p.redeyeDetected());
    EXPECT_EQ(img.pixels, before);
}

// Asks before any calculation has run. All outputs start non-zero, so the zeros below prove that
// each one is written and not left alone.
TEST_F(PrecalcTest, CartoonQueryWithoutDescriptorsDetectsNothing) {
    PrecalcParams p(&platform);
    float d[90];
    std::fill(d, d + 90, 7.0f);
    float threshold = 1, value = 1;
    int version = 1;
    bool detected = true, monolith = true;
    p.getCartoonDetection(d, &threshold, &value, &version, &detected, &monolith);
    EXPECT_EQ(d[0], 0.0f);
    EXPECT_EQ(d[89], 0.0f);
    EXPECT_EQ(threshold, 0.0f);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(version, 0);
    EXPECT_FALSE(detected);
    EXPECT_FALSE(monolith);
    // A null descriptor buffer is accepted too; the check here is only that the call returns.
    p.getCartoonDetection(nullptr, &threshold, &value, &version, &detected, &monolith);
}

// The fingerprint is 32 characters: width and height as eight hex digits each, then a 64-bit
// pattern in 16 characters, padded with blanks on the left. The pattern has one bit per sample of
// an 8 x 8 grid, taken row by row with the first sample in the highest bit, and a bit is set where
// the sample is brighter than the one before it. No platform is needed, hence the null.
TEST(Fingerprint, Table) {
    PrecalcParams p(nullptr);
    // 6000 x 4000 with the last twelve samples rising: pattern 0xfff, blank-padded.
    {
        Image img(6000, 4000, 3, false, 0);
        // The grid step is a ninth of each side, here 666 and 444, and the samples lie at
        // multiples 0 to 7.
        const int sx = 6000 / 9, sy = 4000 / 9;
        int v = 1;
        // Samples 4 to 7 of row 6 and all eight of row 7 rise steadily: twelve set bits at the low
        // end, which is 0xfff. 6000 is 0x1770 and 4000 is 0xfa0.
        for (int x = 4; x < 8; ++x) img.grey(x * sx, 6 * sy, v++);
        for (int x = 0; x < 8; ++x) img.grey(x * sx, 7 * sy, v++);
        img.grey(8 * sx, 7 * sy, 250);  // beyond the sampled grid
        p.calcImageFingerprint(img.t);
        EXPECT_EQ(p.imageFingerprint(), "0000177000000fa0" + std::string(13, ' ') + "fff");
    }
    struct Case {
        int w, h, bpp;
        bool sixteen;
        std::string expected;
    } cases[] = {
        {10, 8, 3, false, "0000000a00000008" + std::string(15, ' ') + "0"},  // too low: no pattern
        {9, 9, 3, false, "00000009000000098000000000000000"},  // flat: only the first rises
        {9, 9, 4, true, "00000009000000098000000000000000"},
    };
    for (const Case& c : cases) {
        // A flat grey of 200 rises once, from the starting value 0 to the first sample, which sets
        // the top bit alone. If the brightness restarted at each row, the first bit of every row
        // would be set. At height 8 the step 8 / 9 would be 0, and the pattern is 0.
        Image img(c.w, c.h, c.bpp, c.sixteen, 200);
        p.calcImageFingerprint(img.t);
        EXPECT_EQ(p.imageFingerprint(), c.expected);
    }
    // The brightness carries from one row to the next; 16-bit samples count by 768ths.
    Image rows(9, 9, 3, false, 0);
    // This is sample 8 of 64, so the bit is 63 - 8 = 55. The pattern 0x80000000000000 has 14
    // digits, which leaves two blanks in front.
    rows.grey(0, 1, 3);  // first sample of row 1 is brighter than the last of row 0
    p.calcImageFingerprint(rows.t);
    EXPECT_EQ(p.imageFingerprint(), "0000000900000009  80000000000000");
    Image deep(9, 9, 3, true, 0);
    // Three samples of 768 sum to 2304, and 2304 / 768 = 3, the grey used in the 8-bit picture
    // above; both therefore give the same fingerprint.
    const uint16_t bright[3] = {768, 768, 768};
    std::memcpy(deep.pixels.data() + 1 * deep.t.stride, bright, 6);
    p.calcImageFingerprint(deep.t);
    EXPECT_EQ(p.imageFingerprint(), "0000000900000009  80000000000000");
}

// Two fingerprints match when the sizes are equal and the patterns differ in at most two bits. A
// string of the wrong length or with characters that are not hex digits does not match.
TEST(Fingerprint, Comparison) {
    PrecalcParams p(nullptr);
    Image img(900, 600, 3, false, 0);
    // The steps are 900 / 9 = 100 and 600 / 9 = 66. The greys 10 to 80 rise at each of the eight
    // samples in row 0, so the pattern is ff followed by fourteen zeros.
    for (int k = 0; k < 8; ++k) img.grey(k * 100, 0, 10 * (k + 1));
    p.calcImageFingerprint(img.t);
    const std::string own = p.imageFingerprint();
    ASSERT_EQ(own.size(), 32u);
    EXPECT_TRUE(p.compareToImageFingerprint(own));
    PrecalcParams q(nullptr);
    // Samples 1 and 3 of row 1 rise from black, since sample 2 between them is still 0: the second
    // byte of the pattern goes from 00 to 50.
    img.grey(100, 66, 50);  // two samples of the second row rise now: two bits differ
    img.grey(300, 66, 60);
    q.calcImageFingerprint(img.t);
    EXPECT_TRUE(p.compareToImageFingerprint(q.imageFingerprint()));
    // Sample 5 rises as well, making the byte 54: the third differing bit is one too many.
    img.grey(500, 66, 70);  // three bits
    q.calcImageFingerprint(img.t);
    EXPECT_FALSE(p.compareToImageFingerprint(q.imageFingerprint()));
    EXPECT_FALSE(p.compareToImageFingerprint("00000384000002590000000000000000"));  // size differs
    EXPECT_FALSE(p.compareToImageFingerprint(own.substr(0, 31)));
    EXPECT_FALSE(p.compareToImageFingerprint("zz" + own.substr(2)));
}

namespace {

// A dynamic-range model that records its calls.
class FakeDynamic : public RecordingEngine {
public:
    FakeDynamic() : RecordingEngine(LMVAIInfo{1, 0, 0, 0, 1, 0}) {}
    int valid = 1;
    // The flags start at -1, so a model that was not run cannot pass for one that was given 0.
    int width = 0, height = 0, stride = 0, is16 = -1, bgr = -1, alpha = -1;
    // Fills the outputs with their own indices, so a test can tell which input position each
    // reordered value came from. The sizes are 54 integers for the curves, 16 * 16 records of 54
    // for the local table and 1024 bytes for the extra one. The tables are written even when valid
    // is 0, so only the result record marks a failed run.
    void run(LMVAIResult* r, const void*, int32_t w, int32_t h, int32_t s, int32_t a, int32_t b,
             int32_t c, void* o1, void* o2, void* o3) override {
        calls.push_back("run");
        width = w, height = h, stride = s, is16 = a, bgr = b, alpha = c;
        auto* curves = static_cast<int32_t*>(o1);
        auto* local = static_cast<int32_t*>(o2);
        for (int i = 0; i < 54; ++i) curves[i] = i;
        for (int i = 0; i < 16 * 16 * 54; ++i) local[i] = 1000 + i;
        static_cast<uint8_t*>(o3)[1023] = 9;
        *r = LMVAIResult{0, 0, 0, 0, valid, 0};
    }
};

int g_resizes = 0;
// Moves no pixels: the tests that use it look only at the sizes and flags the model receives, not
// at the content. Source and target must share a format.
int fakeResize(const LMVIMAGE* s, LMVIMAGE* t) {
    ++g_resizes;
    EXPECT_EQ(s->format, t->format);
    return 0;
}

}  // namespace

// The model delivers its 54 values in another order than the calculation keeps them. Since the
// fake writes each index as its value, the numbers checked here are the source positions: entry 0
// comes from 43, entry 53 from 11.
TEST(PrecalcDynamic, ReordersTheModelOutput) {
    LMVPlatformLibraries platform;
    platform.lmv.resize = fakeResize;
    FakeDynamic model;
    PrecalcParams p(&platform);
    Image img(64, 48, 3);
    ASSERT_EQ(p.precalculateParams(&img.t, &img.t, nullptr, -1, "", false, nullptr, false, false,
                                   false, false, false, false, true, 0, nullptr, 0, "", &model),
              0);
    EXPECT_EQ(p.m_aiEngineDynamic, &model);
    EXPECT_EQ(model.calls, (std::vector<std::string>{"getInfo 0", "run"}));
    EXPECT_EQ(model.width, 64);
    EXPECT_EQ(model.bgr, 1);
    EXPECT_EQ(model.is16, 0);
    EXPECT_EQ(model.alpha, 0);
    ASSERT_NE(p.m_dynamicCurves, nullptr);
    EXPECT_EQ(p.m_dynamicCurves[0], 43);
    EXPECT_EQ(p.m_dynamicCurves[53], 11);
    // Entry 1 of the last of the 256 records comes from position 17 of that same record: the order
    // is applied record by record, as in the curves.
    EXPECT_EQ(p.m_dynamicLocal[54 * 255 + 1], 1000 + 54 * 255 + 17);
    EXPECT_EQ(p.m_dynamicExtra[1023], 9);
    int32_t in[54], out[54];
    for (int i = 0; i < 54; ++i) in[i] = 100 + i;
    // The same order seen directly: out[1] is in[17] = 117 and out[38] is in[0] = 100.
    deshuffle(in, out);
    EXPECT_EQ(out[1], 117);
    EXPECT_EQ(out[38], 100);
}

// With a requested size of 256 the shorter side becomes 256 and the longer follows the ratio: 640
// * 256 / 480 = 341.3, cut to 341. With the square flag both sides become 256.
TEST(PrecalcDynamic, ResizesAsTheModelAsks) {
    struct Case {
        int w, h, square, tw, th;
    } cases[] = {{640, 480, 0, 341, 256}, {480, 640, 0, 256, 341}, {640, 480, 1, 256, 256}};
    for (const Case& c : cases) {
        LMVPlatformLibraries platform;
        platform.lmv.resize = fakeResize;
        FakeDynamic model;
        model.info = LMVAIInfo{1, 256, 1, c.square, 1, 0};
        PrecalcParams p(&platform);
        Image img(c.w, c.h, 4, true);
        g_resizes = 0;
        // The step is called directly here, so the model has to be set first; precalculateParams
        // otherwise does this from its last argument.
        p.m_aiEngineDynamic = &model;
        p.precalcDynamic(img.t, true);
        EXPECT_EQ(g_resizes, 1);
        EXPECT_EQ(model.width, c.tw);
        EXPECT_EQ(model.height, c.th);
        // Four samples of two bytes make 8 bytes per pixel, with no padding after the row.
        EXPECT_EQ(model.stride, 8 * c.tw);
        EXPECT_EQ(model.is16, 1);
        EXPECT_EQ(model.bgr, 1);
        EXPECT_EQ(model.alpha, 1);
    }
}

TEST(PrecalcDynamic, NoTablesFromOtherModelsOrFailedRuns) {
    LMVPlatformLibraries platform;
    Image img(64, 48, 3);
    FakeDynamic other;
    // A model of another kind is asked for its info and then left alone: no run is recorded.
    other.info.kind = 6;
    PrecalcParams p(&platform);
    p.m_aiEngineDynamic = &other;
    p.precalcDynamic(img.t, false);
    EXPECT_EQ(other.calls, (std::vector<std::string>{"getInfo 0"}));
    EXPECT_EQ(p.m_dynamicCurves, nullptr);
    FakeDynamic failing;
    // This one does run, so getInfo and run are both recorded, but its result is not valid and all
    // three tables stay null.
    failing.valid = 0;
    p.m_aiEngineDynamic = &failing;
    p.precalcDynamic(img.t, false);
    EXPECT_EQ(failing.calls.size(), 2u);
    EXPECT_EQ(p.m_dynamicCurves, nullptr);
    EXPECT_EQ(p.m_dynamicLocal, nullptr);
    EXPECT_EQ(p.m_dynamicExtra, nullptr);
}

// The stand-in dynamic-range model of our AI engine library, end to end.
TEST(PrecalcDynamic, WithTheEngineLibrary) {
    void* lib = dlopen(LMV_AIENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto create = reinterpret_cast<LMVCreateAIEngineFn>(dlsym(lib, "createLMVAIEngine"));
    ASSERT_NE(create, nullptr);
    ILMVAIEngine* model = create(LMV_RESOURCES_DIR "/dynamic.pnn");
    ASSERT_NE(model, nullptr);
    void* lumora = dlopen(LMV_LUMORA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lumora, nullptr);
    LMVPlatformLibraries platform;
    // The function table points into the library just loaded, so it can be used only until dlclose
    // below.
    platform.lmv = bindLibraryFunctions(lumora);
    // Black to white with the mid-tones low (a ramp squared twice): the curves lift.
    Image img(300, 200, 4, false, 0);
    // All rows are equal. The middle column shows how low the mid-tones are: 255 * (150 / 299)^2.5
    // is about 45, where a straight ramp would give 127.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            img.grey(x, y, static_cast<int>(255 * std::pow(x / 299.0, 2.5)));
    PrecalcParams p(&platform);
    p.m_aiEngineDynamic = model;
    p.precalcDynamic(img.t, false);
    ASSERT_NE(p.m_dynamicCurves, nullptr);
    // Gains of the first record for such a picture are above 1 (65025).
    EXPECT_GT(p.m_dynamicCurves[6], 65025);
    // The model's code lives in the engine library, so it is released before that library is
    // closed.
    model->release();
    dlclose(lumora);
    dlclose(lib);
}

TEST(DetectionData, SetCopyAndQueries) {
    DetectionData d(nullptr);
    EXPECT_FALSE(d.isSet());
    // Each face takes 1434 landmark floats and 52 blendshape floats, stored one face after the
    // other: face 1 starts at index 1434 and at index 52, whose value is 0.52.
    std::vector<float> marks(2 * 1434), shapes(2 * 52);
    for (size_t i = 0; i < marks.size(); ++i) marks[i] = static_cast<float>(i);
    for (size_t i = 0; i < shapes.size(); ++i) shapes[i] = static_cast<float>(i) / 100;
    int32_t types[2] = {3, 5};
    d.setDetectionFacemesh(2, marks.data(), shapes.data(), types);
    marks[1434] = -1;  // the copy does not follow the caller's array
    marks[0] = 42;
    // The second call replaces what the first one stored, so the 42 and -1 read below are the
    // values changed in between.
    d.setDetectionFacemesh(2, marks.data(), shapes.data(), types);
    EXPECT_TRUE(d.isSet());
    ASSERT_EQ(d.faceMeshFaceCount(), 2);
    EXPECT_EQ(d.facemeshLandmarks(0)[0], 42);
    EXPECT_EQ(d.facemeshLandmarks(1)[0], -1);
    EXPECT_EQ(d.blendshape(1)[0], 0.52f);
    EXPECT_EQ(*d.skintype(1), 5);
    // Valid indices run from 0 to the count minus one; anything outside gives null, here 2 with
    // two faces and -1.
    EXPECT_EQ(d.facemeshLandmarks(2), nullptr);
    EXPECT_EQ(d.blendshape(-1), nullptr);
    DetectionData copy(nullptr);
    copy.copyFrom(&d);
    EXPECT_EQ(copy.faceMeshFaceCount(), 2);
    EXPECT_EQ(*copy.skintype(0), 3);
    // Zero faces with null arrays is a valid result of a detection: the data counts as set, with
    // nothing to read.
    d.setDetectionFacemesh(0, nullptr, nullptr, nullptr);
    EXPECT_TRUE(d.isSet());
    EXPECT_EQ(d.faceMeshFaceCount(), 0);
    EXPECT_EQ(d.facemeshLandmarks(0), nullptr);
    EXPECT_EQ(d.skintype(0), nullptr);
}

TEST(DetectionData, DumpFile) {
    char path[] = "/tmp/kestrum-facemesh-XXXXXX";
    // mkstemp creates the file to reserve a unique name. It is removed again before the first
    // dump, so a file found afterwards could only come from toDumpFacemesh.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    DetectionData empty(nullptr);
    std::remove(path);
    EXPECT_FALSE(empty.toDumpFacemesh(path));  // no faces: no file
    EXPECT_EQ(access(path, F_OK), -1);

    std::vector<float> marks(3 * 1434);
    // Multiples of 0.25 in this range are exact in float, so the values can be compared for
    // equality after the round trip.
    for (size_t i = 0; i < marks.size(); ++i) marks[i] = static_cast<float>(i) * 0.25f;
    DetectionData d(nullptr);
    d.setDetectionFacemesh(3, marks.data(), nullptr, nullptr);
    ASSERT_TRUE(d.toDumpFacemesh(path));
    DetectionData back(nullptr);
    // Starts with one face, so that loading three has to enlarge the arrays rather than fill
    // existing ones. The dump was made without blendshapes and skin types, and they read as zeros.
    back.setDetectionFacemesh(1, marks.data(), nullptr, nullptr);
    ASSERT_TRUE(back.fromDumpFacemesh(path));
    ASSERT_EQ(back.faceMeshFaceCount(), 3);
    EXPECT_EQ(back.facemeshLandmarks(2)[1433], marks[3 * 1434 - 1]);
    ASSERT_NE(back.blendshape(2), nullptr);  // all three arrays follow the new count
    EXPECT_EQ(back.blendshape(2)[51], 0.0f);
    EXPECT_EQ(*back.skintype(2), 0);

    // Counts that the file cannot hold, beyond the cap, or not positive change nothing.
    for (int32_t count : {4, kMaxDumpFaces + 1, -1, 0}) {
        SCOPED_TRACE(count);
        FILE* f = std::fopen(path, "wb");
        ASSERT_NE(f, nullptr);
        // The file starts with a 4-byte count, followed by the landmarks. The marks cover three
        // faces, 4302 floats, while a count of 4 would need 5736.
        std::fwrite(&count, 4, 1, f);
        std::fwrite(marks.data(), sizeof(float), marks.size(), f);
        std::fclose(f);
        EXPECT_FALSE(back.fromDumpFacemesh(path));
        // A refused file leaves the earlier three faces in place.
        EXPECT_EQ(back.faceMeshFaceCount(), 3);
    }
    std::remove(path);
    EXPECT_FALSE(back.fromDumpFacemesh(path));
}

// The real correction library, our red-eye library, face kit and AI engine library together.
TEST(PrecalcWithLibraries, PhotographOfAFace) {
    // Needs the sample picture from the opencv-doc package; without it the test fails rather than
    // being skipped.
    cv::Mat bgr = cv::imread("/usr/share/doc/opencv-doc/examples/data/messi5.jpg");
    if (bgr.empty()) FAIL() << "no photograph with a face (opencv-doc)";
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    Image img(rgba.cols, rgba.rows, 4);
    // Copied row by row, since a cv::Mat may pad its rows while Image does not.
    for (int y = 0; y < rgba.rows; ++y)
        std::memcpy(img.pixels.data() + y * img.t.stride, rgba.ptr(y), rgba.cols * 4);

    void* lumora = dlopen(LMV_LUMORA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lumora, nullptr) << dlerror();
    // decltype takes only the type from the header declaration and does not evaluate the name, so
    // the test needs no link to the library; the address comes from dlsym.
    auto createEngine =
        reinterpret_cast<decltype(&LMV_CreateEngine)>(dlsym(lumora, "LMV_CreateEngine"));
    auto destroyEngine =
        reinterpret_cast<decltype(&LMV_DestroyEngine)>(dlsym(lumora, "LMV_DestroyEngine"));
    auto loadAI = reinterpret_cast<decltype(&LMV_LoadAIEngine)>(dlsym(lumora, "LMV_LoadAIEngine"));
    ASSERT_TRUE(createEngine && destroyEngine && loadAI);
    LMVPlatformLibraries platform;
    platform.lmv = bindLibraryFunctions(lumora);
    ASSERT_NE(platform.lmv.calc, nullptr);
    platform.engine = createEngine();
    ASSERT_NE(platform.engine, nullptr);
    loadAI(platform.engine, 0x30, LMV_RESOURCES_DIR);  // AI colour and the face models
    ASSERT_TRUE(platform.redEye.open(libraryFolder()));

    void* ai = dlopen(LMV_AIENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(ai, nullptr);
    auto createModel = reinterpret_cast<LMVCreateAIEngineFn>(dlsym(ai, "createLMVAIEngine"));
    ILMVAIEngine* dynamic = createModel(LMV_RESOURCES_DIR "/dynamic.pnn");
    ASSERT_NE(dynamic, nullptr);
    {
        // The block ends p and q, which hold profiles made by the library, before the engine is
        // destroyed and the libraries are closed.
        PrecalcParams p(&platform);
        ASSERT_EQ(p.precalculateParams(&img.t, &img.t, nullptr, 200, "", false, nullptr, true, true,
                                       true, true, true, false, false, 1, nullptr, 0, "", dynamic),
                  0);
        ASSERT_NE(p.getLMVProfile(), nullptr);
        EXPECT_EQ(p.getLMVProfile()->failedFeatures & 0x1, 0u);
        EXPECT_EQ(p.getPrecalcNoiseWidth(), img.t.width);
        // The verdicts are the library's own answers for this profile.
        LMVPROFILE* profile = p.getLMVProfile();
        EXPECT_EQ(p.noiseDetectedForPreset(0), platform.lmv.isNoiseDetected(profile, 0) != 0);
        EXPECT_EQ(p.noiseDetectedForPreset(4), platform.lmv.isNoiseDetected(profile, 4) != 0);
        for (int kind = 0; kind < 4; ++kind)
            EXPECT_EQ(p.tintDetected(kind), platform.lmv.abnormalTintDetected(profile, kind));
        float d[90];
        float threshold = 0, value = 0;
        int version = 0;
        bool detected = true, monolith = true;
        p.getCartoonDetection(d, &threshold, &value, &version, &detected, &monolith);
        EXPECT_EQ(version, 1);
        EXPECT_NE(p.m_cartoonDescriptors, nullptr);
        EXPECT_TRUE(p.m_reListsMade);
        EXPECT_GE(p.m_sfbFaceCount, 1);
        EXPECT_NE(p.m_sfbFaceResults, nullptr);
        EXPECT_NE(p.m_dynamicCurves, nullptr);
        // The library's face-aware exposure list, scaled to the analysed image.
        for (int i = 0; i < p.m_fdFaceCount; ++i) {
            EXPECT_GT(p.m_fdFaces[i].face.width, 0);
            EXPECT_LE(p.m_fdFaces[i].face.x + p.m_fdFaces[i].face.width, img.t.width + 1);
        }
        char expected[40];
        std::snprintf(expected, sizeof(expected), "%08x%08x", img.t.width, img.t.height);
        EXPECT_EQ(p.imageFingerprint().substr(0, 16), expected);
        EXPECT_EQ(p.imageFingerprint().size(), 32u);

        // The red-eye, face and dynamic-range steps ran beside the analysis: one after the
        // other they find the same.
        PrecalcParams::setStepsSideBySide(false);
        PrecalcParams q(&platform);
        // The switch is static and so holds for every PrecalcParams. The result is kept and the
        // switch turned back before the ASSERT, because a failing ASSERT leaves the function at
        // once and later tests would run with the steps in sequence.
        const int status =
            q.precalculateParams(&img.t, &img.t, nullptr, 200, "", false, nullptr, true, true, true,
                                 true, true, false, false, 1, nullptr, 0, "", dynamic);
        PrecalcParams::setStepsSideBySide(true);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(q.imageFingerprint(), p.imageFingerprint());
        EXPECT_EQ(q.noiseDetectedForPreset(0), p.noiseDetectedForPreset(0));
        EXPECT_EQ(q.noiseDetectedForPreset(4), p.noiseDetectedForPreset(4));
        ASSERT_NE(q.m_cartoonDescriptors, nullptr);
        EXPECT_EQ(std::memcmp(q.m_cartoonDescriptors, p.m_cartoonDescriptors, 90 * sizeof(float)),
                  0);
        EXPECT_EQ(q.m_redEyeDetected, p.m_redEyeDetected);
        EXPECT_EQ(q.m_redEyeWidth, p.m_redEyeWidth);
        ASSERT_EQ(q.m_sfbFaceCount, p.m_sfbFaceCount);
        // Compares the face results as raw bytes, 136 per face. The count is asserted equal first,
        // so neither array is read past its end.
        EXPECT_EQ(
            std::memcmp(q.m_sfbFaceResults, p.m_sfbFaceResults, 136 * size_t(p.m_sfbFaceCount)), 0);
        ASSERT_NE(q.m_dynamicCurves, nullptr);
        // The byte counts are the table sizes in 32-bit integers: 54 * 4 = 216, and 256 * 54 * 4 =
        // 55296 for the local table.
        EXPECT_EQ(std::memcmp(q.m_dynamicCurves, p.m_dynamicCurves, 216), 0);
        EXPECT_EQ(std::memcmp(q.m_dynamicLocal, p.m_dynamicLocal, 55296), 0);
        ASSERT_EQ(q.m_fdFaceCount, p.m_fdFaceCount);
        if (p.m_fdFaceCount > 0)
            EXPECT_EQ(std::memcmp(q.m_fdFaces, p.m_fdFaces,
                                  sizeof(LMV_FACE_FD) * size_t(p.m_fdFaceCount)),
                      0);
    }
    // The model and the engine are given back through code inside their libraries, so both calls
    // come before the matching dlclose.
    dynamic->release();
    destroyEngine(platform.engine);
    dlclose(ai);
    dlclose(lumora);
}
