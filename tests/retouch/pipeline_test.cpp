/*
 * Exercises the retouch library from its C entry points down to the stage runner. Most tests build
 * a random picture, fill a profile from a synthetic face and a fake segmentation engine, apply
 * stages to the buffer and compare bytes with a copy taken earlier. The conversion tests call the
 * RGB copy and write-back helpers directly, and the stage tests replace entries of the stage table
 * with lambdas to observe order, arguments, failures and merging. A profile handle is created
 * first, filled by precalc, used by apply and destroyed at the end of the test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lmvretouch.h"
#include "retouch_pipeline.h"
#include "retouch_precalc.h"
#include "retouch_support.h"

namespace {

// Sets the eight switches and gives the eight strengths one common value. The rest stays zero from
// the initialiser, so bFaceThreads is off until a test sets it.
LMVRetouchParams allStagesOn(int strength) {
    LMVRetouchParams p{};
    p.bSmoothOn = p.bEyeEnlargeOn = p.bEyeEnhanceOn = p.bEyeCirclesOn = 1;
    p.bTeethOn = p.bBlemishOn = p.bDeflashOn = p.bDepthVolumeOn = 1;
    p.iSmooth = p.iEyeEnlarge = p.iEyeEnhance = p.iEyeCircles = strength;
    p.iTeeth = p.iBlemish = p.iDeflash = p.iDepthVolume = strength;
    return p;
}

// The buffer together with the layout values the entry points expect beside it; stride is in bytes
// and may exceed the pixel data of a row.
struct Picture {
    int width, height, stride, is16bit, isBGR, hasAlpha;
    std::vector<uint8_t> bytes;
};

// A picture with a bright face area around the centre and random bytes everywhere else,
// padding included.
Picture makePicture(int width, int height, int is16bit, int isBGR, int hasAlpha, int padding) {
    Picture p{width, height, 0, is16bit, isBGR, hasAlpha, {}};
    const int bpp = (hasAlpha ? 4 : 3) * (is16bit ? 2 : 1);
    // For 200 pixels of 16-bit samples with alpha and 5 bytes of padding this is 200 * 8 + 5 =
    // 1605, so every second row starts at an odd offset.
    p.stride = width * bpp + padding;
    p.bytes.resize(size_t(p.stride) * height);
    // The seed depends on the size and layout only, so two calls with equal arguments give equal
    // bytes and a failing run can be repeated.
    std::mt19937 gen(unsigned(width * 7 + is16bit * 3 + isBGR * 5 + hasAlpha));
    for (auto& b : p.bytes) b = uint8_t(gen());
    return p;
}

// A filled profile: one face in the middle of a 200 x 160 picture of 1000 x 800 pixels.
void* filledProfile(FakeSkinSeg& engine, const Picture& pic) {
    // The caller owns the returned handle and must pass it to lmvretouch_destroyProfile. A handle
    // comes back even when the engine throws, and the profile is then not filled, so callers that
    // need a face check filled() first.
    void* profile = lmvretouch_createProfile();
    const std::vector<float> lm = syntheticFace(0.5f, 0.5f, 0.2f, 0.25f);
    const std::vector<float> shapes(52, 0.0f);
    const int skinType = 4;
    lmvretouch_precalc(profile, &engine, nullptr, 1000, 800, 1, lm.data(), shapes.data(), &skinType,
                       pic.bytes.data(), pic.width, pic.height, pic.stride, pic.is16bit, pic.isBGR,
                       pic.hasAlpha);
    return profile;
}

}  // namespace

// Each call breaks one argument and leaves the others usable, so each -1 belongs to a single
// cause.
TEST(RetouchApply, NullProfileAndBadBuffersFail) {
    Picture pic = makePicture(8, 8, 0, 0, 0, 0);
    const LMVRetouchParams p = allStagesOn(50);
    EXPECT_EQ(lmvretouch_apply(nullptr, pic.bytes.data(), 8, 8, pic.stride, 0, 0, 0, &p), -1);
    void* profile = lmvretouch_createProfile();
    EXPECT_EQ(lmvretouch_apply(profile, nullptr, 8, 8, 24, 0, 0, 0, &p), -1);
    // Eight pixels of three bytes need 24 bytes a row; 23 is the largest stride that is too short.
    EXPECT_EQ(lmvretouch_apply(profile, pic.bytes.data(), 8, 8, 23, 0, 0, 0, &p), -1);
    EXPECT_EQ(lmvretouch_apply(profile, pic.bytes.data(), 0, 8, 24, 0, 0, 0, &p), -1);
    EXPECT_EQ(lmvretouch_apply(profile, pic.bytes.data(), 8, 8, 24, 0, 0, 0, nullptr), -1);
    lmvretouch_destroyProfile(profile);
    // Destroying a null handle has to be harmless, so that clean-up code needs no check of its
    // own.
    lmvretouch_destroyProfile(nullptr);
}

// The refused calls run on one profile in a row, and the final valid call shows that none of them
// left it in a state that blocks a later fill.
TEST(RetouchPrecalcEntry, BuffersThatDoNotFitTheirDescriptionAreIgnored) {
    FakeSkinSeg engine;
    Picture pic = makePicture(200, 160, 0, 0, 1, 0);
    const std::vector<float> lm = syntheticFace(0.5f, 0.5f, 0.2f, 0.25f);
    void* profile = lmvretouch_createProfile();
    // 4-byte pixels need a stride of 800; 600 would read past each row.
    lmvretouch_precalc(profile, &engine, nullptr, 1000, 800, 1, lm.data(), nullptr, nullptr,
                       pic.bytes.data(), 200, 160, 600, 0, 0, 1);
    // Here the pixel pointer is null; the calls after it have a photograph width of zero, null
    // landmarks and a null profile.
    lmvretouch_precalc(profile, &engine, nullptr, 1000, 800, 1, lm.data(), nullptr, nullptr,
                       nullptr, 200, 160, 800, 0, 0, 1);
    lmvretouch_precalc(profile, &engine, nullptr, 0, 800, 1, lm.data(), nullptr, nullptr,
                       pic.bytes.data(), 200, 160, 800, 0, 0, 1);
    lmvretouch_precalc(profile, &engine, nullptr, 1000, 800, 1, nullptr, nullptr, nullptr,
                       pic.bytes.data(), 200, 160, 800, 0, 0, 1);
    lmvretouch_precalc(nullptr, &engine, nullptr, 1000, 800, 1, lm.data(), nullptr, nullptr,
                       pic.bytes.data(), 200, 160, 800, 0, 0, 1);
    EXPECT_FALSE(static_cast<RetouchPrecalc*>(profile)->filled());
    // Zero runs means the arguments were refused before the segmentation started, not after a
    // wasted pass.
    EXPECT_EQ(engine.runs, 0);
    // The first call again with its stride corrected to 200 * 4 = 800. Null blend shapes and skin
    // types are accepted, so they are optional, unlike the landmarks.
    lmvretouch_precalc(profile, &engine, nullptr, 1000, 800, 1, lm.data(), nullptr, nullptr,
                       pic.bytes.data(), 200, 160, 800, 0, 0, 1);
    EXPECT_TRUE(static_cast<RetouchPrecalc*>(profile)->filled());
    lmvretouch_destroyProfile(profile);
}

// A profile that was never filled is not an error: apply returns 0, unlike the -1 for a null
// handle, and the comparison covers the padding bytes as well.
TEST(RetouchApply, ProfileWithoutFacesLeavesTheBufferAlone) {
    Picture pic = makePicture(40, 30, 1, 1, 1, 6);
    const std::vector<uint8_t> before = pic.bytes;
    void* profile = lmvretouch_createProfile();
    const LMVRetouchParams p = allStagesOn(80);
    EXPECT_EQ(
        lmvretouch_apply(profile, pic.bytes.data(), pic.width, pic.height, pic.stride, 1, 1, 1, &p),
        0);
    EXPECT_EQ(pic.bytes, before);
    lmvretouch_destroyProfile(profile);
}

TEST(RetouchApply, EveryLayoutComesBackBitIdentical) {
    for (int is16bit : {0, 1})
        for (int isBGR : {0, 1})
            for (int hasAlpha : {0, 1})
                for (int threads : {0, 1}) {
                    SCOPED_TRACE(testing::Message()
                                 << "16-bit " << is16bit << " BGR " << isBGR << " alpha "
                                 << hasAlpha << " threads " << threads);
                    // Declared before the profile is made and inside the loops, so each layout
                    // gets a fresh engine that outlives its profile.
                    FakeSkinSeg engine;
                    Picture pic = makePicture(200, 160, is16bit, isBGR, hasAlpha, 5);
                    void* profile = filledProfile(engine, pic);
                    ASSERT_TRUE(static_cast<RetouchPrecalc*>(profile)->filled());
                    const std::vector<uint8_t> before = pic.bytes;
                    // Stages at strength 0 do not run: the buffer only goes through the
                    // layout conversions.
                    LMVRetouchParams p = allStagesOn(0);
                    p.bFaceThreads = threads;
                    // a preview of another size of the same photograph, too
                    for (int width : {200, 120}) {
                        // At width 120 the stride still describes the 200-pixel rows, so the
                        // columns from 120 on are skipped like padding.
                        EXPECT_EQ(lmvretouch_apply(profile, pic.bytes.data(), width, pic.height,
                                                   pic.stride, is16bit, isBGR, hasAlpha, &p),
                                  0);
                        // Whole buffers are compared, which includes alpha, row padding and the
                        // low bytes of 16-bit samples. Those low bytes do not fit in the 8-bit
                        // working copy and survive only because unchanged pixels are not written
                        // back.
                        EXPECT_EQ(pic.bytes, before);
                    }
                    lmvretouch_destroyProfile(profile);
                }
}

// Runs the stages at full strength on packed 8-bit RGB first, then on the same pixels in each
// layout, and expects the same result everywhere.
TEST(RetouchApply, EveryLayoutMatchesThePackedRgbPath) {
    const int width = 200, height = 160;
    Picture source = makePicture(width * 3, height, 0, 0, 0, 0);  // random packed RGB
    const std::vector<float> lm = syntheticFace(0.5f, 0.5f, 0.2f, 0.25f);
    const std::vector<float> shapes(52, 0.0f);
    const int skinType = 4;
    // Fills from the layout under test rather than from the reference, so the conversion inside
    // precalc is covered together with the one inside apply.
    auto fill = [&](FakeSkinSeg& engine, const LayoutPicture& pic) {
        void* profile = lmvretouch_createProfile();
        lmvretouch_precalc(profile, &engine, nullptr, 1000, 800, 1, lm.data(), shapes.data(),
                           &skinType, pic.bytes.data(), pic.width, pic.height, pic.stride,
                           pic.is16bit, pic.isBGR, pic.hasAlpha);
        return profile;
    };
    for (int threads : {0, 1})
        for (int applyWidth : {200, 120}) {  // a preview of another size, too
            LMVRetouchParams p = allStagesOn(100);
            p.bFaceThreads = threads;
            FakeSkinSeg engine;
            const LayoutPicture rgbBefore =
                layoutFromRgb(source.bytes.data(), width, height, 0, 0, 0, 0);
            void* reference = fill(engine, rgbBefore);
            ASSERT_TRUE(static_cast<RetouchPrecalc*>(reference)->filled());
            LayoutPicture rgb = rgbBefore;
            ASSERT_EQ(lmvretouch_apply(reference, rgb.bytes.data(), applyWidth, height, rgb.stride,
                                       0, 0, 0, &p),
                      0);
            lmvretouch_destroyProfile(reference);
            // Without a visible change every later comparison would hold even if the stages had
            // done nothing.
            ASSERT_NE(rgb.bytes, rgbBefore.bytes);
            // The packed copies of the applied columns, before and after.
            std::vector<uint8_t> was(size_t(applyWidth) * height * 3), now(was.size());
            // Rows are copied one at a time because the source steps by its own stride while the
            // copies are packed to the applied width: at width 120 only 360 bytes of each row are
            // taken.
            for (int y = 0; y < height; ++y) {
                std::memcpy(&was[size_t(y) * applyWidth * 3],
                            &rgbBefore.bytes[size_t(y) * rgb.stride], size_t(applyWidth) * 3);
                std::memcpy(&now[size_t(y) * applyWidth * 3], &rgb.bytes[size_t(y) * rgb.stride],
                            size_t(applyWidth) * 3);
            }
            for (int is16bit : {0, 1})
                for (int isBGR : {0, 1})
                    for (int hasAlpha : {0, 1}) {
                        SCOPED_TRACE(testing::Message() << "16-bit " << is16bit << " BGR " << isBGR
                                                        << " alpha " << hasAlpha << " threads "
                                                        << threads << " width " << applyWidth);
                        const LayoutPicture before = layoutFromRgb(
                            source.bytes.data(), width, height, is16bit, isBGR, hasAlpha);
                        // A new engine and profile for each layout keep masks of an earlier layout
                        // from hiding a difference.
                        FakeSkinSeg other;
                        void* profile = fill(other, before);
                        LayoutPicture pic = before;
                        pic.width = applyWidth;
                        EXPECT_EQ(lmvretouch_apply(profile, pic.bytes.data(), applyWidth, height,
                                                   pic.stride, is16bit, isBGR, hasAlpha, &p),
                                  0);
                        // The copies in was and now hold applyWidth columns, so both pictures are
                        // narrowed to that width before the comparison; their strides still span
                        // the full rows.
                        LayoutPicture narrow = before;
                        narrow.width = applyWidth;
                        EXPECT_EQ(layoutMismatches(pic, narrow, was.data(), now.data()), 0u);
                        lmvretouch_destroyProfile(profile);
                    }
        }
}

TEST(RetouchConversion, SixteenBitBgrAlphaWritesOnlyChangedPixels) {
    const int width = 3, height = 2, stride = width * 8 + 4;
    std::vector<uint8_t> buffer(size_t(stride) * height);
    // 37 is odd, so the 56 bytes all differ and a value identifies its offset: bytes 1, 3 and 5
    // are 48, 122 and 196, which makes the first RGB pixel 196, 122, 48.
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(i * 37 + 11);
    const std::vector<uint8_t> before = buffer;
    uint8_t* rgb = allocRGB24(buffer.data(), width, height, stride, 1, 1, 1);
    ASSERT_NE(rgb, nullptr);
    // Red first in the copy: red is the third 16-bit sample, its high byte at offset 5.
    EXPECT_EQ(rgb[0], before[5]);
    EXPECT_EQ(rgb[1], before[3]);
    EXPECT_EQ(rgb[2], before[1]);
    // Must be taken before the edits, since embedToOriginal finds the changed pixels by comparing
    // the copy with this snapshot.
    std::vector<uint8_t> snapshot(rgb, rgb + width * 3 * height);
    rgb[3 * 1 + 0] = 10;  // pixel (1, 0) changes
    rgb[3 * 1 + 2] = 30;
    rgb[3 * 4 + 1] ^= 0;  // pixel (1, 1) touched but equal: not written
    embedToOriginal(buffer.data(), width, height, stride, 1, 1, 1, rgb, snapshot.data());
    // The copy from allocRGB24 belongs to the caller and is released with std::free, not delete[].
    std::free(rgb);
    // Pixel (1, 0) begins at byte 8, as four 16-bit samples take 8 bytes.
    const uint8_t* changed = &buffer[8];
    const uint8_t* old = &before[8];
    EXPECT_EQ(changed[0], 0);  // blue: low byte 0, high byte 30
    EXPECT_EQ(changed[1], 30);
    // Change is judged for the whole pixel, not for each channel: green stays at 162 in the copy,
    // yet its low byte goes from 125 to 0 because red and blue changed.
    EXPECT_EQ(changed[2], 0);  // green: the old high byte, low byte 0
    EXPECT_EQ(changed[3], old[3]);
    EXPECT_EQ(changed[4], 0);  // red: 10 << 8
    EXPECT_EQ(changed[5], 10);
    EXPECT_EQ(changed[6], old[6]);  // alpha kept
    EXPECT_EQ(changed[7], old[7]);
    // Outside bytes 8 to 15 nothing may differ, and that includes the 4 padding bytes at the end
    // of each row.
    for (size_t i = 0; i < buffer.size(); ++i)
        if (i < 8 || i >= 16) {
            EXPECT_EQ(buffer[i], before[i]) << i;
        }
}

TEST(RetouchConversion, EightBitRoundTripKeepsChannelOrder) {
    const int width = 2, height = 1, stride = 8;
    uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // BGRA
    uint8_t* rgb = allocRGB24(buffer, width, height, stride, 0, 1, 1);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb[0], 3);
    EXPECT_EQ(rgb[2], 1);
    // Holds 3, 2, 1, 7, 6, 5, the two pixels with red first.
    const uint8_t snapshot[6] = {rgb[0], rgb[1], rgb[2], rgb[3], rgb[4], rgb[5]};
    // Red goes from 7 to 99 and has to land in byte 6, the third byte of the second BGRA pixel,
    // with alpha 8 behind it untouched.
    rgb[3] = 99;  // red of pixel 1
    embedToOriginal(buffer, width, height, stride, 0, 1, 1, rgb, snapshot);
    std::free(rgb);
    const uint8_t expected[8] = {1, 2, 3, 4, 5, 6, 99, 8};
    EXPECT_EQ(0, std::memcmp(buffer, expected, 8));
}

namespace {

// The recording lambdas capture nothing, so they reach the test's list through this pointer. It
// must be set before the stages run, and it has no lock, so recording stages may not run in
// parallel.
std::vector<std::string>* g_calls;

// Puts the strength first whatever its place in the stage's parameter list: 12 with "2000" gives
// "12 2000", and a null extra gives the number alone.
std::string argsOf(int strength, const char* extra) {
    return std::to_string(strength) + (extra ? std::string(" ") + extra : "");
}

void record(const char* name, const std::string& args) {
    g_calls->push_back(std::string(name) + " " + args);
}

}  // namespace

// Replaces all eight stages with recorders, so the text of each call shows its place in the order
// and the fixed arguments the runner adds.
TEST(RetouchStages, FixedOrderGatingAndArguments) {
    RetouchStageTable spy;
    spy.blemish = [](uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, bool b, int s,
                     DEBUGRETOUCHParam* d, RetouchThreadParam*) {
        // The word debug appears only for a non-null debug pointer; its absence from the expected
        // text checks that null is passed.
        record("blemish", argsOf(s, b ? "true" : "false") + (d ? " debug" : ""));
        return true;
    };
    spy.shineRemoval = [](uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, int s, int m,
                          DEBUGRETOUCHParam*, RetouchThreadParam*) {
        record("shine", argsOf(s, std::to_string(m).c_str()));
        return true;
    };
    spy.eyeCircles = [](uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, bool b, int s,
                        DEBUGRETOUCHParam*, RetouchThreadParam*) {
        record("circles", argsOf(s, b ? "true" : "false"));
        return true;
    };
    spy.skinSmoothing = [](uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, bool b, int s,
                           DEBUGRETOUCHParam*, RetouchThreadParam*) {
        record("smoothing", argsOf(s, b ? "true" : "false"));
        return 1;
    };
    spy.depthAndVolume = [](uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, int s, int c,
                            DEBUGRETOUCHParam*, RetouchThreadParam*) {
        record("depth", argsOf(s, std::to_string(c).c_str()));
        return true;
    };
    spy.teethWhitening = [](uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, int s,
                            uint8_t* m, int ms, bool b, DEBUGRETOUCHParam*, RetouchThreadParam*) {
        // The temporary string lives until the end of the full expression, so argsOf has copied
        // the text before the pointer from c_str() becomes invalid.
        record("teeth", argsOf(s, (std::string(m ? "mask" : "null") + " " + std::to_string(ms) +
                                   (b ? " true" : " false"))
                                      .c_str()));
        return true;
    };
    spy.eyeEnhance = [](uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, int blur, bool b,
                        int s, DEBUGRETOUCHParam*, RetouchThreadParam*) {
        // The stage receives the blur before the strength, but the record shows the strength
        // first: "enhance 17 60 false" means strength 17 and blur 60.
        record("enhance", argsOf(s, (std::to_string(blur) + (b ? " true" : " false")).c_str()));
        return true;
    };
    spy.eyeEnlarge = [](uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, int s,
                        DEBUGRETOUCHParam*, RetouchThreadParam*) {
        record("enlarge", argsOf(s, nullptr));
        return true;
    };
    std::vector<std::string> calls;
    g_calls = &calls;
    uint8_t pixel[3] = {0, 0, 0};
    LMVRetouchParams p = allStagesOn(0);
    // Every strength is different, so a value handed to the wrong stage shows up; they rise in the
    // order the stages are expected to run.
    p.iBlemish = 11;
    p.iDeflash = 12;
    p.iEyeCircles = 13;
    p.iSmooth = 14;
    p.iDepthVolume = 15;
    p.iTeeth = 16;
    p.iEyeEnhance = 17;
    p.iEyeEnlarge = 18;
    p.bSmoothOn = 7;  // any non-zero switch is on
    // The null profile is fine here because the recorders never read it.
    runRetouchStages(spy, nullptr, pixel, 1, 1, 3, 0, 0, 0, p, true, nullptr);
    const std::vector<std::string> expected = {
        "blemish 11 false", "shine 12 2000",         "circles 13 false",    "smoothing 14 false",
        "depth 15 60",      "teeth 16 null 0 false", "enhance 17 60 false", "enlarge 18"};
    EXPECT_EQ(calls, expected);

    calls.clear();
    LMVRetouchParams off = allStagesOn(0);  // switches on, strengths 0
    off.iTeeth = -5;                        // negative counts as off
    off.bEyeEnlargeOn = 0;
    off.iEyeEnlarge = 100;  // strength without its switch
    runRetouchStages(spy, nullptr, pixel, 1, 1, 3, 0, 0, 0, off, true, nullptr);
    EXPECT_TRUE(calls.empty());

    calls.clear();
    // Strength 1 is the smallest that runs a stage, and the seven stages left at zero must stay
    // silent.
    LMVRetouchParams one{};
    one.bDeflashOn = 1;
    one.iDeflash = 1;
    runRetouchStages(spy, nullptr, pixel, 1, 1, 3, 0, 0, 0, one, true, nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"shine 1 2000"});
    // The list is about to go out of scope, so the global must not keep pointing at it.
    g_calls = nullptr;
}

TEST(RetouchStages, AThrowingStageDoesNotStopTheOthers) {
    // Starts from the real table and replaces only blemish, which runs first, and eye enlarging,
    // which runs last, so the exception has to be survived across the whole sequence.
    RetouchStageTable table = retouchStages();
    static int after;
    // The static lets a lambda without captures count its calls; it keeps its value between
    // repeated runs of the test, hence the reset.
    after = 0;
    table.blemish = [](uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, bool, int,
                       DEBUGRETOUCHParam*,
                       RetouchThreadParam*) -> bool { throw std::runtime_error("stage broke"); };
    table.eyeEnlarge = [](uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, int,
                          DEBUGRETOUCHParam*, RetouchThreadParam*) {
        ++after;
        return true;
    };
    uint8_t pixel[3] = {0, 0, 0};
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(
        runRetouchStages(table, nullptr, pixel, 1, 1, 3, 0, 0, 0, allStagesOn(5), true, nullptr));
    const std::string out = testing::internal::GetCapturedStdout();
    // The exception is swallowed but not silent: the name of the failing stage has to appear on
    // standard output.
    EXPECT_NE(out.find("doBlemish"), std::string::npos);
    EXPECT_EQ(after, 1);
}

TEST(RetouchPrecalcEntry, FailedSegmentationLeavesTheProfileEmptyForALaterCall) {
    FakeSkinSeg broken;
    broken.throwOnRun = true;
    Picture pic = makePicture(200, 160, 0, 0, 0, 0);
    // Captures what the failing fill prints and drops it, to keep the test log readable.
    testing::internal::CaptureStdout();
    void* profile = filledProfile(broken, pic);
    testing::internal::GetCapturedStdout();
    auto* precalc = static_cast<RetouchPrecalc*>(profile);
    EXPECT_FALSE(precalc->filled());
    EXPECT_EQ(precalc->getFaceCount(), 0);
    const std::vector<uint8_t> before = pic.bytes;
    const LMVRetouchParams p = allStagesOn(50);
    // After a failed fill the profile acts like one without faces: apply succeeds and changes
    // nothing.
    EXPECT_EQ(lmvretouch_apply(profile, pic.bytes.data(), 200, 160, pic.stride, 0, 0, 0, &p), 0);
    EXPECT_EQ(pic.bytes, before);

    FakeSkinSeg good;
    const std::vector<float> lm = syntheticFace(0.5f, 0.5f, 0.2f, 0.25f);
    // The same handle is filled again, which works only if the failure did not mark the profile as
    // done.
    lmvretouch_precalc(profile, &good, nullptr, 1000, 800, 1, lm.data(), nullptr, nullptr,
                       pic.bytes.data(), 200, 160, pic.stride, 0, 0, 0);
    EXPECT_TRUE(precalc->filled());
    EXPECT_EQ(precalc->getFaceCount(), 1);
    lmvretouch_destroyProfile(profile);
}

TEST(RetouchPrecalcEntry, ApplyDuringAFillNeverSeesAHalfBuiltProfile) {
    FakeSkinSeg slow;
    // The delay stretches the fill so that some applies are likely to fall inside it.
    slow.sleepMs = 30;
    Picture pic = makePicture(200, 160, 0, 0, 0, 0);
    // Equal arguments give the same bytes as pic, in a buffer of its own, so the filling thread
    // reads pic while the loop works on copies of other.
    const Picture other = makePicture(200, 160, 0, 0, 0, 0);
    void* profile = lmvretouch_createProfile();
    const std::vector<float> lm = syntheticFace(0.5f, 0.5f, 0.2f, 0.25f);
    std::atomic<bool> done{false};
    std::thread filler([&] {
        lmvretouch_precalc(profile, &slow, nullptr, 1000, 800, 1, lm.data(), nullptr, nullptr,
                           pic.bytes.data(), 200, 160, pic.stride, 0, 0, 0);
        done = true;
    });
    const LMVRetouchParams p = allStagesOn(50);
    // Every apply meets either an empty profile (nothing changes) or the whole one.
    std::vector<std::vector<uint8_t>> results;
    // The second condition guarantees at least one result even if the fill ends before the loop
    // starts.
    while (!done || results.empty()) {
        std::vector<uint8_t> bytes = other.bytes;
        // Must not become an ASSERT: returning early would destroy a thread that is still
        // joinable, which terminates the program.
        EXPECT_EQ(lmvretouch_apply(profile, bytes.data(), 200, 160, other.stride, 0, 0, 0, &p), 0);
        results.push_back(std::move(bytes));
    }
    // The join comes before the profile is inspected or destroyed, as the filling thread uses it
    // until then.
    filler.join();
    EXPECT_TRUE(static_cast<RetouchPrecalc*>(profile)->filled());
    std::vector<uint8_t> whole = other.bytes;
    EXPECT_EQ(lmvretouch_apply(profile, whole.data(), 200, 160, other.stride, 0, 0, 0, &p), 0);
    // If the complete profile changed nothing, the two allowed outcomes would be the same and the
    // check below could not fail.
    EXPECT_NE(whole, other.bytes);
    for (const auto& r : results) EXPECT_TRUE(r == other.bytes || r == whole);
    lmvretouch_destroyProfile(profile);
}

TEST(RetouchThreads, EachFaceWorksOnItsCopyAndChangedChannelsAreMerged) {
    // Two overlapping faces of a 200 x 160 picture.
    FakeSkinSeg engine;
    Picture pic = makePicture(200, 160, 0, 0, 0, 0);
    // The faces are centred at x = 80 and x = 120 with a half width of 40 pixels, so they share
    // the columns from 80 to 120.
    std::vector<float> lm = syntheticFace(0.4f, 0.5f, 0.2f, 0.25f);
    const std::vector<float> second = syntheticFace(0.6f, 0.5f, 0.2f, 0.25f);
    lm.insert(lm.end(), second.begin(), second.end());
    RetouchPrecalc profile;
    profile.calc(1000, 800, 2, lm.data(), nullptr, nullptr, &engine, pic.bytes.data(), 200, 160,
                 pic.stride, 0, 0, 0);
    ASSERT_EQ(profile.getFaceCount(), 2);
    const cv::Rect roi0 = profile.faceROI(0), roi1 = profile.faceROI(1);
    // The overlap is the point of the test: only there can one face's result overwrite the
    // other's.
    ASSERT_FALSE((roi0 & roi1).empty());

    RetouchStageTable table = retouchStages();
    // Face i sets channel i of every pixel of its copy to 200 + i; the shared buffer must not
    // be written while the faces run.
    table.blemish = [](uint8_t*, int, int, int, int, int, int, RetouchPrecalc*, bool, int,
                       DEBUGRETOUCHParam*, RetouchThreadParam* t) {
        // No thread parameter means the stage was not given a face copy to work on.
        if (!t) return false;
        for (int y = 0; y < t->faceImage.rows; ++y)
            for (int x = 0; x < t->faceImage.cols; ++x)
                t->faceImage.at<cv::Vec3b>(y, x)[t->faceIndex] = uint8_t(200 + t->faceIndex);
        return true;
    };
    std::vector<uint8_t> work(size_t(200) * 160 * 3);
    // Values from 0 to 6 can never equal 200 or 201, so every sample a face writes counts as
    // changed.
    for (size_t i = 0; i < work.size(); ++i) work[i] = uint8_t(i % 7);
    const std::vector<uint8_t> before = work;
    LMVRetouchParams p{};
    p.bFaceThreads = 1;
    p.bBlemishOn = 1;
    p.iBlemish = 10;
    runRetouchFacesOnThreads(table, &profile, work.data(), 200, 160, 600, p);
    const cv::Mat out(160, 200, CV_8UC3, work.data());
    // The cast is needed because cv::Mat takes a non-const pointer; the data is only read.
    const cv::Mat old(160, 200, CV_8UC3, const_cast<uint8_t*>(before.data()));
    for (int y = 0; y < 160; y += 3)
        for (int x = 0; x < 200; x += 3) {
            const cv::Point pt(x, y);
            const cv::Vec3b o = old.at<cv::Vec3b>(pt), v = out.at<cv::Vec3b>(pt);
            // Inside both regions a pixel must end with 200 in channel 0 and 201 in channel 1.
            // Merging whole pixels instead of changed channels would let the later face restore
            // the old value of the other's channel.
            EXPECT_EQ(v[0], roi0.contains(pt) ? 200 : o[0]);
            EXPECT_EQ(v[1], roi1.contains(pt) ? 201 : o[1]);
            // No face writes channel 2, so it keeps its old value inside the regions too.
            ASSERT_EQ(v[2], o[2]);
        }
}
