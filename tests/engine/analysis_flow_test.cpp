// Analysis records and flow: blob copies, refusals, failures and releases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "analysis_images.h"
#include "correction_fixture.h"
#include "imageparam.h"
#include "lmv_internal.h"
#include "workers.h"

namespace {

TEST(AnalysisFlow, BlobCopiesEightBitViewsAsBlueGreenRed) {
    // RGBA pixels with two bytes of row padding.
    const int w = 5, h = 3, stride = w * 4 + 2;
    // The filler ends up in the row padding and would show in the blob if the copy stepped rows by
    // w * 4 instead of the stride.
    std::vector<uint8_t> px(stride * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[y * stride + x * 4];
            // Red stays within 0 to 42, green within 100 to 104 and blue within 200 to 202, so a
            // swapped channel cannot pass for another.
            p[0] = 10 * x + y;  // red
            p[1] = 100 + x;     // green
            p[2] = 200 + y;     // blue
            p[3] = 255;
        }
    // A view gives the sample type (0 for eight bits, 1 for sixteen), the size, the bytes from row
    // to row and from pixel to pixel, and a start pointer each for red, green and blue.
    LumoraImageTransfer t{0, w, h, stride, 4, px.data(), px.data() + 1, px.data() + 2};
    LUMORAIMAGEBLOB* blob = AllocImageBlob(&t);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->stride, 16);  // 15 bytes padded to a multiple of 4
    EXPECT_EQ(blob->width, w);
    EXPECT_EQ(blob->height, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* b = blobPixel(blob, x, y);
            EXPECT_EQ(b[0], 200 + y);
            EXPECT_EQ(b[1], 100 + x);
            EXPECT_EQ(b[2], 10 * x + y);
        }
    FreeImageBlob(blob);
}

TEST(AnalysisFlow, BlobCopiesSixteenBitViews) {
    const int w = 3, h = 2;
    std::vector<uint16_t> px(w * h * 3);
    // The largest value is 17 * 1000 + 7 = 17007, so nothing wraps and each sample is unique.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint16_t>(1000 * i + 7);
    auto* base = reinterpret_cast<uint8_t*>(px.data());
    // The pointers and steps count bytes for sixteen-bit samples too: 2 from channel to channel, 6
    // from pixel to pixel.
    LumoraImageTransfer t{1, w, h, w * 6, 6, base, base + 2, base + 4};
    LUMORAIMAGEBLOB* blob = AllocImageBlob(&t);
    ASSERT_NE(blob, nullptr);
    // 18 bytes, not rounded up to a multiple of 4 as an eight-bit row is. The loop below relies on
    // this when it indexes the blob as one packed array.
    EXPECT_EQ(blob->stride, w * 6);
    const auto* d = reinterpret_cast<const uint16_t*>(blob->data);
    for (int i = 0; i < w * h; ++i) {
        EXPECT_EQ(d[i * 3 + 0], px[i * 3 + 2]);
        EXPECT_EQ(d[i * 3 + 2], px[i * 3 + 0]);
    }
    FreeImageBlob(blob);

    // A sample type other than 0 and 1 still gives a blob, but one without pixels, which has to be
    // freed all the same.
    LumoraImageTransfer other{2, w, h, w * 6, 6, base, base + 2, base + 4};
    blob = AllocImageBlob(&other);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->data, nullptr);
    FreeImageBlob(blob);
    // A view without columns, like a null view, gives no blob at all.
    LumoraImageTransfer empty{0, 0, h, 0, 3, base, base, base};
    EXPECT_EQ(AllocImageBlob(&empty), nullptr);
    EXPECT_EQ(AllocImageBlob(nullptr), nullptr);
}

// The analysis reports failure (1) and refusal (2) as small numbers in place of the record's
// address. Such a pointer may be compared but must not be dereferenced or released.
uintptr_t code(LMIMAGEPARAM* r) {
    return reinterpret_cast<uintptr_t>(r);
}

// Analyses an image with four threads through a blob that lives only for the call. The result can
// be a record, null or a code, so the caller checks for the last two before reading it, and
// releases a record with ReleaseLMVBlock.
LMIMAGEPARAM* analyseImage(RgbImage& img, int32_t mode, int32_t tint = 1,
                           LMVStepProgress progress = nullptr, void* context = nullptr) {
    LUMORAIMAGEBLOB* blob = img.blob();
    EXPECT_NE(blob, nullptr);
    LMIMAGEPARAM* r = CalcImageBlobParam(blob, mode, tint, progress, context, 4);
    FreeImageBlob(blob);
    return r;
}

// The record without its pointers, and the detail plane they point to.
std::vector<uint8_t> recordValues(const LMIMAGEPARAM* r) {
    // Works on a shallow copy so that the pointers can be cleared: two records hold different
    // addresses even when all their values agree. The record itself keeps its buffers.
    LMIMAGEPARAM v = *r;
    v.faceList = nullptr;
    v.localContrastDetail = nullptr;
    v.dynamicGlobal = v.dynamicLocal = v.dynamicFusion = nullptr;
    v.aiCorrectionsPreview = nullptr;
    std::vector<uint8_t> bytes(sizeof v);
    std::memcpy(bytes.data(), &v, sizeof v);
    return bytes;
}
std::vector<int16_t> recordDetail(const LMIMAGEPARAM* r) {
    const int16_t* d = r->localContrastDetail;
    // Rows are alignedWidth long, so the padding columns are compared as well. The record must
    // have a detail plane; null is not handled here.
    return std::vector<int16_t>(d, d + int64_t{r->alignedWidth} * r->analysedHeight);
}

TEST(AnalysisFlow, RecordOfAPhotographLikeImage) {
    RgbImage img = tintedRamp(120, 80, 0.85f, 0.95f, 0, 250);
    LUMORAIMAGEBLOB* blob = img.blob();
    // Taken before the analysis, for the check below that the blob comes out as it went in.
    std::vector<uint8_t> before(blob->data, blob->data + blob->stride * blob->height);
    LMIMAGEPARAM* r = CalcImageBlobParam(blob, 0, 1, nullptr, nullptr, 4);
    // Two checks, because null, the answer to a cancelled analysis, is a different outcome from
    // the failure codes.
    ASSERT_FALSE(IsAnalysisFailure(r));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), blob->data));  // pixels restored
    FreeImageBlob(blob);
    EXPECT_EQ(GetParamWidth(r), 120);
    EXPECT_EQ(GetParamHeight(r), 80);
    EXPECT_EQ(r->alignedWidth, 120);
    EXPECT_EQ(r->autoSharpness, -1.0f);
    EXPECT_EQ(r->aicolorGamma, 1.0);
    EXPECT_EQ(r->localContrastValid, 1);  // from the trial correction
    EXPECT_NE(r->localContrastDetail, nullptr);
    EXPECT_EQ(r->tintDetected[TINTCORRECT_DEFAULT], 1u);
    EXPECT_GT(r->highLevels[0], 200);
    ReleaseLMVBlock(r);
}

TEST(AnalysisFlow, ThreadCountDoesNotChangeTheRecord) {
    // Large enough for the local-contrast smoothing to run in bands; a texture gives the
    // detail histogram something to count. The second size has padded map rows and fewer rows
    // than some of the thread counts, the third fewer columns (the column bands of the
    // smoothing and of the detail histogram).
    for (const auto& [width, height] :
         {std::pair{300, 270}, std::pair{301, 13}, std::pair{7, 290}}) {
        RgbImage img(width, height, [](int x, int y, uint8_t* p) {
            // Lies between 40 and 40 + 179 + 30 = 249, so it fits a byte, and the factors below 1
            // only lower it.
            const int v = 40 + (x + 2 * y) % 180 + ((x * 7 + y * 13) % 11) * 3;
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v * 0.85f);
            p[2] = static_cast<uint8_t>(v * 0.95f);
        });
        auto analyse = [&](int32_t threads) {
            LUMORAIMAGEBLOB* blob = img.blob();
            LMIMAGEPARAM* r = CalcImageBlobParam(blob, 0, 1, nullptr, nullptr, threads);
            FreeImageBlob(blob);
            return r;
        };
        const auto values = recordValues;
        const auto detail = recordDetail;
        // The single-threaded result is the reference for all the other thread counts.
        LMIMAGEPARAM* one = analyse(1);
        ASSERT_FALSE(IsAnalysisFailure(one));
        ASSERT_NE(one, nullptr);
        // recordDetail reads the plane without a check, so the map has to be there before the
        // comparison.
        ASSERT_EQ(one->localContrastValid, 1);
        // 15, 16 and 40 exceed both the 13 rows of the second size and the 7 columns of the third,
        // so some threads are left without a band.
        for (int32_t threads : {2, 4, 5, 15, 16, 40}) {
            LMIMAGEPARAM* many = analyse(threads);
            ASSERT_FALSE(IsAnalysisFailure(many));
            ASSERT_NE(many, nullptr);
            EXPECT_EQ(values(many), values(one))
                << width << "x" << height << ", " << threads << " threads";
            EXPECT_EQ(detail(many), detail(one))
                << width << "x" << height << ", " << threads << " threads";
            ReleaseLMVBlock(many);
        }
        ReleaseLMVBlock(one);
    }
}

TEST(AnalysisFlow, TrialWithoutPlanesFillsTheCacheOfTheTrialCorrection) {
    // The trial pass without planes against the trial as the correction of the blob into planes
    // of its size (with the bias stage, which keeps the map, so the cache takes a mean plane of
    // its own); and the platform's analysis of every third pixel of every third row of an
    // RGBA picture (which frees its blob before the trial and reads the picture) against the
    // analysis of a packed copy. A tinted and a grey texture take the cast removal and the
    // levels alone; the sizes give padded map rows, bands of the smoothing and fewer rows
    // than threads.
    auto texture = [](float green, float blue) {
        return [=](int x, int y, uint8_t* p) {
            const int v = 40 + (x + 2 * y) % 180 + ((x * 7 + y * 13) % 11) * 3;
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v * green);
            p[2] = static_cast<uint8_t>(v * blue);
        };
    };
    // Record which kinds of texture the sweep met. If no image had a cast, or all had one, the
    // comparisons would cover only one of the two paths.
    bool sawCast = false, sawNoCast = false;
    for (const auto& [green, blue] : {std::pair{0.85f, 0.95f}, std::pair{1.0f, 1.0f}})
        for (const auto& [w, h] : {std::pair{300, 270}, std::pair{301, 13}, std::pair{37, 23}}) {
            RgbImage img(w, h, texture(green, blue));
            for (int32_t threads : {1, 4, 15}) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << ", green " << green << ", "
                                                << threads << " threads");
                LUMORAIMAGEBLOB* blob = img.blob();
                // Both records start from the same analysis of the same blob, so a difference at
                // the end can come only from the trial. One gets it from the full correction into
                // planes, the other from the pass without planes.
                LMIMAGEPARAM* planes = NewImageParam();
                LMIMAGEPARAM* rows = NewImageParam();
                ASSERT_EQ(CalcImageBlobParamOrig8(blob, planes, 0, 1, threads), 0);
                ASSERT_EQ(CalcImageBlobParamOrig8(blob, rows, 0, 1, threads), 0);
                (planes->tintDetected[TINTCORRECT_DEFAULT] ? sawCast : sawNoCast) = true;
                // Holds three separate planes of w * h bytes, which is why the view below has a
                // pixel step of 1 and a row step of w.
                std::vector<uint8_t> out(size_t(w) * h * 3);
                LumoraImageTransfer scratch{
                    0, w, h, w, 1, out.data(), out.data() + w * h, out.data() + 2 * w * h};
                // The trial pass's settings with the bias stage's rescaling.
                CorrectionSettings trial = correction_test::trialSettings();
                trial.eBiasMode = BIAS_NONE;
                TileRun run;
                run.innerThreads = threads;
                // The corrected pixels are not looked at; what counts is the cache that the
                // correction leaves in the record.
                ASSERT_EQ(ApplyImageUnifiedParam8(&scratch, blob, planes, trial, run), 1);
                // Views the blob in place. It stores blue first, so the red pointer starts at byte
                // 2 and the blue one at byte 0.
                const LumoraImageTransfer own{
                    0, w, h, blob->stride, 3, blob->data + 2, blob->data + 1, blob->data};
                ASSERT_EQ(AnalysisTrialCorrection8(&own, rows, threads, nullptr, nullptr), 1);
                ASSERT_EQ(rows->localContrastValid, 1);
                EXPECT_EQ(recordValues(rows), recordValues(planes));
                EXPECT_EQ(recordDetail(rows), recordDetail(planes));
                ReleaseLMVBlock(planes);
                ReleaseLMVBlock(rows);

                // Must come before the blob is freed on the next line; the view of the blob above
                // is not used after that either.
                LMIMAGEPARAM* packed = CalcImageBlobParam(blob, 0, 1, nullptr, nullptr, threads);
                FreeImageBlob(blob);
                // Rows of 3 * w RGBA pixels and 8 bytes of padding: for w = 37 that is 444 + 8 =
                // 452 bytes.
                const int stride = 3 * w * 4 + 8;
                // The filler stays in the pixels that the view skips, so reading one of them would
                // change the record.
                std::vector<uint8_t> picture(size_t(stride) * 3 * h, 0x5A);
                // Sample (x, y) goes to column 3x of row 3y, at byte 3y * stride + 12x. The view
                // below reaches it with steps of three rows and 12 bytes.
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        std::memcpy(&picture[size_t(3 * y) * stride + 12 * x],
                                    &img.pixels[(size_t(y) * w + x) * 3], 3);
                LumoraImageTransfer view{0,
                                         w,
                                         h,
                                         3 * stride,
                                         12,
                                         picture.data(),
                                         picture.data() + 1,
                                         picture.data() + 2};
                // This form frees the blob itself, so there is no FreeImageBlob here. The picture
                // has to outlive the call because the trial reads its pixels from it.
                LMIMAGEPARAM* freed =
                    CalcImageBlobParamFreeing(AllocImageBlob(&view), &view, 0, 1, threads);
                ASSERT_FALSE(IsAnalysisFailure(packed));
                ASSERT_FALSE(IsAnalysisFailure(freed));
                ASSERT_NE(freed, nullptr);
                EXPECT_EQ(recordValues(freed), recordValues(packed));
                EXPECT_EQ(recordDetail(freed), recordDetail(packed));
                ReleaseLMVBlock(packed);
                ReleaseLMVBlock(freed);
            }
        }
    EXPECT_TRUE(sawCast);
    EXPECT_TRUE(sawNoCast);
}

TEST(AnalysisFlow, Refusals) {
    RgbImage flat(16, 16, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = 90; });
    // A single tone is refused in both modes, unlike the eight tones below, which are refused only
    // on request.
    EXPECT_EQ(code(analyseImage(flat, 0)), 2u);
    EXPECT_EQ(code(analyseImage(flat, LMV_MODE_REFUSE_FEW_TONES)), 2u);
    // Eight well-populated levels of the maximum channel.
    RgbImage eight(32, 32, [](int x, int, uint8_t* p) {
        p[0] = p[1] = p[2] = static_cast<uint8_t>(40 + 20 * (x % 8));
    });
    // Levels 40 to 180 in steps of 20, each with 4 columns of 32 rows, 128 pixels. With the mode
    // flag that is too few tones; without it the same image gives a record that is only marked
    // fewTones.
    EXPECT_EQ(code(analyseImage(eight, LMV_MODE_REFUSE_FEW_TONES)), 2u);
    LMIMAGEPARAM* r = analyseImage(eight, 0);
    ASSERT_FALSE(IsAnalysisFailure(r));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->fewTones, 1);
    ReleaseLMVBlock(r);
    // One level more, up to 200, is enough to pass. Every level still has at least 3 columns, 96
    // pixels.
    RgbImage nine(32, 32, [](int x, int, uint8_t* p) {
        p[0] = p[1] = p[2] = static_cast<uint8_t>(40 + 20 * (x % 9));
    });
    r = analyseImage(nine, LMV_MODE_REFUSE_FEW_TONES);
    ASSERT_FALSE(IsAnalysisFailure(r));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->fewTones, 0);
    ReleaseLMVBlock(r);
}

TEST(AnalysisFlow, SixteenBitBlobIsAFailureForTheEightBitAnalysis) {
    std::vector<uint16_t> px(8 * 8 * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint16_t>(i * 300);
    auto* base = reinterpret_cast<uint8_t*>(px.data());
    LumoraImageTransfer t{1, 8, 8, 8 * 6, 6, base, base + 2, base + 4};
    LUMORAIMAGEBLOB* blob = AllocImageBlob(&t);
    // The code is 1, a failure, and not the 2 of a refusal. The blob still belongs to the caller,
    // who frees it below.
    EXPECT_EQ(code(CalcImageBlobParam(blob, 0, 1, nullptr, nullptr, 4)), 1u);
    FreeImageBlob(blob);
    EXPECT_EQ(code(CalcImageBlobParam(nullptr, 0, 1, nullptr, nullptr, 4)), 1u);
}

TEST(AnalysisFlow, CancelledTrialCorrectionGivesNull) {
    RgbImage img = tintedRamp(40, 30, 0.9f, 0.9f, 0, 250);
    // A nonzero return asks the analysis to stop. The context pointer comes through unchanged and
    // counts the calls.
    auto cancel = [](int, int, void* ctx) {
        ++*static_cast<int*>(ctx);
        return 1;
    };
    int calls = 0;
    // There is no record to release: the cancelled analysis has already given up its own.
    EXPECT_EQ(analyseImage(img, 0, 1, cancel, &calls), nullptr);
    // After the request to stop, the callback is not called again.
    EXPECT_EQ(calls, 1);
}

// Host buffer procedures that fail at one chosen allocation.
struct FailingHost {
    static int calls;
    static int failAt;
    static int16_t allocate(int32_t size, int64_t* id) {
        // Allocations are numbered from 0, so failAt = 0 fails the first. A nonzero return means
        // failure.
        if (calls++ == failAt) return 1;
        *id = reinterpret_cast<int64_t>(std::malloc(size));
        return *id ? 0 : 1;
    }
    // The id is the address itself, so locking only converts it back and unlocking has nothing to
    // do.
    static void* lock(int64_t id, bool) { return reinterpret_cast<void*>(id); }
    static void unlock(int64_t) {}
    static void release(int64_t id) { std::free(reinterpret_cast<void*>(id)); }
};
int FailingHost::calls = 0;
// The count starts at 0 and goes up, so -1 matches no allocation.
int FailingHost::failAt = -1;

TEST(AnalysisFlow, EveryAllocationFailureEndsCleanlyWithTheBlobRestored) {
    RgbImage img = tintedRamp(64, 48, 0.8f, 0.9f, 20, 240);
    LUMORAIMAGEBLOB* blob = img.blob();
    std::vector<uint8_t> before(blob->data, blob->data + blob->stride * blob->height);
    LMVHostBufferProcs procs{&FailingHost::allocate, &FailingHost::lock, &FailingHost::unlock,
                             &FailingHost::release};
    FilterRecord host{&procs};
    // Makes the allocations go through the procedures above. The record is a local of this test,
    // so it has to be taken out again before the test ends.
    SetFilterRecord(&host);
    int failures = 0;
    bool succeeded = false;
    // Each round fails one allocation later than the round before, until a round finishes without
    // reaching its failing one.
    for (int failAt = 0; failAt < 200 && !succeeded; ++failAt) {
        FailingHost::calls = 0;
        FailingHost::failAt = failAt;
        LMIMAGEPARAM* record = NewImageParam();
        // Runs on one thread: the host's counters are plain integers, and the numbering of the
        // allocations has to be the same in each round.
        const int32_t r = CalcImageBlobParamOrig8(blob, record, 0x80, 1, 1);
        EXPECT_TRUE(r == 0 || r == -1) << failAt;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), blob->data)) << failAt;
        // Success counts only if the failure was never reached. With 7 allocations, failAt = 7
        // ends with calls = 7 and stops the loop; a result of 0 after an injected failure has
        // calls above failAt and lets it go on.
        if (r == 0) succeeded = FailingHost::calls <= failAt;
        if (r == -1) ++failures;
        // The record belongs to the caller after a failure too, and each round starts with a new
        // one.
        FreeImageParam(record);
    }
    SetFilterRecord(nullptr);
    EXPECT_TRUE(succeeded);
    EXPECT_GT(failures, 6);  // the totals, the bands and the deep statistics
    FreeImageBlob(blob);
}

// Puts a zeroed node in front of the given list, so nested calls build the list from back to
// front. The list belongs to the record it is attached to, whose release frees it.
LMVFaceRect* newFace(LMVFaceRect* next) {
    auto* f = static_cast<LMVFaceRect*>(std::calloc(1, sizeof(LMVFaceRect)));
    f->next = next;
    return f;
}

TEST(AnalysisFlow, ReleasesFreeTheFaceListAndOwnedBuffers) {
    LMIMAGEPARAM* r = NewImageParam();
    r->faceList = newFace(newFace(newFace(nullptr)));
    r->faceCount = 3;
    // Once attached, the buffers belong to the record: those from AllocBuffer, the preview from
    // malloc and the three faces all go with the one release below.
    r->localContrastDetail = reinterpret_cast<int16_t*>(AllocBuffer(64));
    r->dynamicGlobal = AllocBuffer(216);
    r->aiCorrectionsPreview = static_cast<uint8_t*>(std::malloc(16));
    ReleaseLMVBlock(r);  // the sanitizer build reports anything left behind

    LMIMAGEPARAM* p = NewImageParam();
    p->faceList = newFace(nullptr);
    FreeFaceList(p);
    // The pointer is cleared along with the list, so releasing the record afterwards cannot free
    // the faces a second time.
    EXPECT_EQ(p->faceList, nullptr);
    FreeImageParam(p);
    // Null is accepted and does nothing.
    ReleaseLMVBlock(nullptr);

    auto* profile = static_cast<LMVPROFILE*>(std::calloc(1, sizeof(LMVPROFILE)));
    profile->imageParams = NewImageParam();
    profile->imageParams->faceList = newFace(newFace(nullptr));
    // Releases the profile together with its record and that record's faces; nothing is released
    // separately here.
    LMV_ReleaseProfile(profile);
}

TEST(AnalysisFlow, CopyTintParamAndAccessors) {
    LMIMAGEPARAM* a = NewImageParam();
    LMIMAGEPARAM* b = NewImageParam();
    for (int q = 0; q < 4; ++q) {
        // Alternates 0 and 1 and gives each multiplier its own value, such as 3.1 for q = 2 and c
        // = 1, so a copy that mixes up entries is noticed.
        a->tintDetected[q] = q % 2;
        for (int c = 0; c < 3; ++c) a->tintMultipliers[q][c] = 1.0f + q + 0.1f * c;
    }
    a->staticWhite = 9;
    CopyTintParam(b, a);
    EXPECT_EQ(std::memcmp(b->tintDetected, a->tintDetected, sizeof a->tintDetected), 0);
    EXPECT_EQ(std::memcmp(b->tintMultipliers, a->tintMultipliers, sizeof a->tintMultipliers), 0);
    // Only the tint fields are copied; the 9 stays behind in the source.
    EXPECT_EQ(b->staticWhite, 0);
    // A null record counts as one of size 0.
    EXPECT_EQ(GetParamWidth(nullptr), 0);
    EXPECT_EQ(GetParamHeight(nullptr), 0);
    FreeImageParam(a);
    FreeImageParam(b);
}

TEST(AnalysisFlow, SixteenBitAnalysis) {
    const int w = 64, h = 48;
    std::vector<uint16_t> px(w * h * 3);
    for (int i = 0; i < w * h; ++i) {
        // Rises to 2000 + 3071 * 15 = 48065 at the last pixel, which still fits sixteen bits.
        const int v = 2000 + i * 15;
        px[i * 3] = static_cast<uint16_t>(v);
        px[i * 3 + 1] = static_cast<uint16_t>(v * 0.8);
        px[i * 3 + 2] = static_cast<uint16_t>(v * 0.9);
    }
    auto* base = reinterpret_cast<uint8_t*>(px.data());
    LumoraImageTransfer t{1, w, h, w * 6, 6, base, base + 2, base + 4};
    LUMORAIMAGEBLOB* blob = AllocImageBlob(&t);
    std::vector<uint8_t> before(blob->data, blob->data + blob->stride * h);
    LMIMAGEPARAM* r = NewImageParam();
    // This form fills the caller's record and returns a status, 0 for success, instead of a new
    // record or a code.
    EXPECT_EQ(CalcImageBlobParamOrig16(blob, r, 4), 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), blob->data));
    EXPECT_EQ(r->analysedWidth, w);
    EXPECT_EQ(r->staticWhite, 1600);
    EXPECT_EQ(r->tintDetected[TINTCORRECT_STRONGEST], 1u);
    EXPECT_GT(r->autoStrength[2][0], 0);
    FreeImageParam(r);
    FreeImageBlob(blob);

    std::vector<uint16_t> flat(w * h * 3, 30000);
    base = reinterpret_cast<uint8_t*>(flat.data());
    LumoraImageTransfer f{1, w, h, w * 6, 6, base, base + 2, base + 4};
    blob = AllocImageBlob(&f);
    r = NewImageParam();
    // An image of one tone is not refused here as it is in the eight-bit analysis: the call
    // succeeds and fills in the size, while the white value and the strength stay 0.
    EXPECT_EQ(CalcImageBlobParamOrig16(blob, r, 1), 0);
    EXPECT_EQ(r->analysedWidth, w);
    EXPECT_EQ(r->staticWhite, 0);
    EXPECT_EQ(r->autoStrength[0][0], 0);
    FreeImageParam(r);
    FreeImageBlob(blob);
}

}  // namespace
