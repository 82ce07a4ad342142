/* A plain C caller of libLumoraPro. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "LumoraPro.h"

/* Exercises the library through its C interface and reports the result as text and as an exit
   status. Each test function runs on its own and creates and releases what it needs, and main runs
   them in turn. They share two counters, which CHECK updates and main turns into the summary line
   and the exit code. A failed check is printed and counted but does not stop the test. */
static int failures = 0;
static int checks = 0;

/* The do/while wrapper makes the macro one statement, so it also works under an unbraced if. The
   condition is evaluated once, and control goes on after a failure, so a pointer that was checked
   still needs its own guard before use. */
#define CHECK(cond)                                                                  \
    do {                                                                             \
        ++checks;                                                                    \
        if (!(cond)) {                                                               \
            ++failures;                                                              \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
        }                                                                            \
    } while (0)

static void test_engine(void) {
    LMVENGINE* engine = LMV_CreateEngine();
    CHECK(engine != NULL);
    if (!engine) return;
    CHECK(engine->status == 0);
    CHECK(engine->data->threadCount == 4);
    CHECK(engine->data->lastSceneClass == -1);
    LMV_SetSingleThreadedEngine(engine, true);
    CHECK(engine->data->threadCount == 1);
    LMV_SetSingleThreadedEngine(engine, false);
    CHECK(engine->data->threadCount == 4);
    LMV_SetSingleThreadedEngine(NULL, true);
    LMV_DestroyEngine(engine);
    LMV_DestroyEngine(NULL);
}

static void test_version(void) {
    int length = 0;
    char buffer[512];
    LMV_GetVersion(NULL, &length, true);
    CHECK(length > 1);
    CHECK(length <= (int)sizeof buffer);
    /* The call takes the size by pointer, so a copy goes in and length keeps the measured size,
       terminator included, for the comparisons below. */
    int full = length;
    LMV_GetVersion(buffer, &full, true);
    CHECK((int)strlen(buffer) == length - 1);
    CHECK(strncmp(buffer, "version=10.7.1.0;commit=", 24) == 0);
    CHECK(strstr(buffer,
                 ";avx=1;sfb=1;resize=1;clipart_detection=1;LMVCOREONLY=1;"
                 "NO_V3PARAM=1;ai_corrections=1;build_type=ci;") != NULL);
    CHECK(buffer[length - 2] == ';');

    /* truncation: at most length - 1 characters and a terminator */
    char small[16];
    /* The filler shows how far the call writes: with a size of 10, nine characters and the
       terminator fill indexes 0 to 9, and index 10 must still be 'x'. */
    memset(small, 'x', sizeof small);
    int ten = 10;
    LMV_GetVersion(small, &ten, true);
    CHECK(strcmp(small, "version=1") == 0);
    CHECK(small[10] == 'x');

    /* too small for any text: an empty, terminated one */
    for (int n = 1; n <= 2; ++n) {
        memset(small, 'x', sizeof small);
        int len = n;
        LMV_GetVersion(small, &len, true);
        CHECK(small[0] == '\0');
        CHECK(small[1] == 'x');
    }

    /* the plain form */
    LMV_GetVersion(NULL, &length, false);
    full = length;
    LMV_GetVersion(buffer, &full, false);
    CHECK(strncmp(buffer, "10.7.1.0 ", 9) == 0);
    /* The 40 characters between the version and the flag list are only counted, not compared. */
    CHECK(strlen(buffer) == 9 + 40 +
                                strlen(" avx sfb resize clipart_detection LMVCOREONLY "
                                       "NO_V3PARAM ai_corrections ci "));
}

static void test_profile_release(void) {
    /* null and empty profiles are released without harm */
    LMV_ReleaseProfile(NULL);
    LMVPROFILE* empty = (LMVPROFILE*)calloc(1, sizeof *empty);
    CHECK(empty != NULL);
    LMV_ReleaseProfile(empty);
}

static void test_formats(void) {
    /* Row f holds is16, bgr and alpha for format f; row 3, for example, is 16-bit, BGR, without
       alpha. The eight rows cover each combination once, so the reverse lookup has a single
       answer. */
    static const int table[8][3] = {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 1, 0},
                                    {1, 1, 1}, {0, 1, 1}, {1, 0, 0}, {1, 0, 1}};
    for (int f = 0; f < 8; ++f) {
        int is16, bgr, alpha;
        getPropertiesFromFormat(f, &is16, &bgr, &alpha);
        CHECK(is16 == table[f][0] && bgr == table[f][1] && alpha == table[f][2]);
        CHECK(getFormatFromProperties(is16, bgr, alpha) == f);
    }
    /* Starting from 5 proves that an out-of-range format writes zeros and does not leave the
       outputs untouched. */
    int is16 = 5, bgr = 5, alpha = 5;
    getPropertiesFromFormat(8, &is16, &bgr, &alpha);
    CHECK(is16 == 0 && bgr == 0 && alpha == 0);

    unsigned char px[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    LMVIMAGE image = {2, 1, 8, LMV_FMT_RGBA8, px};
    /* The image is already RGBA, so the call returns 0 and changes nothing. The opposite call
       swaps bytes 0 and 2 of each pixel, turning 1,2,3,4 into 3,2,1,4, and updates the format; the
       third call undoes both. */
    CHECK(ARGB2ABGR(&image) == 0);
    CHECK(px[0][0] == 1 && image.format == LMV_FMT_RGBA8);
    CHECK(ABGR2ARGB(&image) == 1);
    CHECK(px[0][0] == 3 && px[0][2] == 1 && px[1][0] == 7 && image.format == LMV_FMT_BGRA8);
    CHECK(ARGB2ABGR(&image) == 1);
    CHECK(px[0][0] == 1 && image.format == LMV_FMT_RGBA8);

    CHECK(toRange(0, 255, -3.0f) == 0);
    CHECK(toRange(0, 255, 300.0f) == 255);
    /* The fraction is cut off, not rounded: 12.9 gives 12. */
    CHECK(toRange(0, 255, 12.9f) == 12);
}

static void test_redeye_stubs(void) {
    DOCREBLOCK* block = PrecalcRedEye(NULL, NULL);
    CHECK(block != NULL);
    CHECK(RemoveRedEye(NULL, NULL, block) == 1);
    ReleaseDOCREBLOCK(block);
    ReleaseDOCREBLOCK(NULL);
    int flags[3] = {0, 1, 0};
    CHECK(NeedTintCorrection(flags, 1) == 1);
    CHECK(NeedTintCorrection(NULL, 1) == 0);
}

static int progress_calls = 0;
static int count_progress(int percent) {
    (void)percent;
    ++progress_calls;
    return 0;
}

/* The main road: analyse, fill a parameter block, correct. */
static void test_calc_apply(void) {
    enum { W = 200, H = 150 };
    unsigned char* pixels = (unsigned char*)malloc((size_t)W * H * 3);
    LMVENGINE* engine = LMV_CreateEngine();
    CHECK(pixels != NULL && engine != NULL);
    /* Either allocation may have failed alone, so both are released; free and LMV_DestroyEngine
       accept null. */
    if (!pixels || !engine) {
        free(pixels);
        LMV_DestroyEngine(engine);
        return;
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            unsigned char* p = pixels + ((size_t)y * W + x) * 3;
            /* The largest sum is 40 + 49 + 4 = 93, so the cast to a byte loses nothing. */
            p[0] = (unsigned char)(40 + x / 4 + (x * 7 + y * 3) % 5);
            p[1] = (unsigned char)(50 + y / 3);
            p[2] = (unsigned char)(80 + (x + y) / 6);
        }
    LMVIMAGE image = {W, H, W * 3, LMV_FMT_RGB8, pixels};
    LMVPROFILE* profile = LMV_Calc(&image, NULL, engine, LMV_CALC_CORE | LMV_CALC_NOISE, -1, NULL,
                                   NULL, count_progress, 1, NULL);
    CHECK(profile != NULL);
    if (profile) {
        CHECK(profile->coreStatus == 0);
        CHECK(profile->fbStatus == LMV_STATUS_NOT_REQUESTED);
        CHECK(progress_calls == 5);
        LMVPARAM param;
        LMV_SetParam(&param, 7);
        /* Set after LMV_SetParam, which fills the block. The later check for a non-negative value
           shows that LMV_Apply replaced it. */
        param.core.iStrength = -1;
        /* Cleared so that the count below covers LMV_Apply alone, without the five calls from
           LMV_Calc. */
        progress_calls = 0;
        int r = LMV_Apply(&image, engine, profile, &param, count_progress, 100, NULL);
        CHECK(r >= 0);
        CHECK((r & 0xFFFFFF00) == 0);
        CHECK(param.core.iStrength >= 0);
        CHECK(progress_calls == 5);
        CHECK(LMV_Apply(NULL, engine, profile, &param, NULL, 100, NULL) == LMV_ERR_IMAGE);
        CHECK(LMV_Apply(&image, NULL, profile, &param, NULL, 100, NULL) == LMV_ERR_ENGINE);
        CHECK(LMV_FillAiAutoValues(&param, NULL) == LMV_ERR_PROFILE);
        LMV_ReleaseProfile(profile);
    }
    LMV_DestroyEngine(engine);
    free(pixels);
}

int main(void) {
    test_engine();
    test_version();
    test_profile_release();
    test_formats();
    test_redeye_stubs();
    test_calc_apply();
    printf("%d passed, %d failed\n", checks - failures, failures);
    /* Returning the count itself could wrap to 0 where exit statuses keep only eight bits, as with
       256 failures. */
    return failures ? 1 : 0;
}
