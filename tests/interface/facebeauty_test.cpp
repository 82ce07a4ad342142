/*
 * Checks the face beautification calls on hand-made data, with no picture or model. Sets of
 * SFB_FACE are completed or scaled, compared with fixed numbers and released with
 * utilDestroySfbFaceSet; the value formula and configuration block are checked apart.
 */
#include "facebeauty.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(FaceBeauty, PrecalcBlockIsEmpty) {
    EXPECT_EQ(PrecalcSFB(nullptr, nullptr), nullptr);
    LMVENGINE* engine = LMV_CreateEngine();
    DOCFBBLOCK* block = PrecalcSFB(nullptr, engine);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->status, 1);
    EXPECT_EQ(GetFaceCount(block), 0);
    LMVFBFACEINFO info;
    for (int i : {-1, 0, 1}) EXPECT_FALSE(GetFaceInfo(block, &info, i));
    ReleaseDOCFBBLOCK(block);
    ReleaseDOCFBBLOCK(nullptr);
    LMV_DestroyEngine(engine);
    EXPECT_TRUE(InitFaceBeautificationEngine());
}

// Eye coordinates of 0 count as missing. Face 0 has none, so its eyes fall at 30 and 70 percent of
// the box: 100 + 60 = 160 and 100 + 140 = 240.
TEST(FaceBeauty, FillsMissingEyeCenters) {
    SFB_FACE* set = static_cast<SFB_FACE*>(std::calloc(3, sizeof(SFB_FACE)));
    for (int i = 0; i < 3; ++i) set[i].x = set[i].y = 100, set[i].width = set[i].height = 200;
    set[1].eye1x = 150, set[1].eye1y = 160;
    // face 2: feature points give the first eye; the estimate outside the box is refused
    set[2].pointCount = 24;
    set[2].points = static_cast<int32_t*>(std::calloc(48, sizeof(int32_t)));
    // Points 12 to 17 have x from 142 to 147; their mean, 144.5, is cut to 144. The others lie at
    // 400, past the box's right edge at 300.
    for (int k = 12; k <= 17; ++k) set[2].points[2 * k] = 130 + k, set[2].points[2 * k + 1] = 170;
    for (int k = 18; k <= 23; ++k) set[2].points[2 * k] = 400, set[2].points[2 * k + 1] = 170;
    int32_t n = 3;
    SFB_FillEmptyEyeCenters(&set, &n);
    EXPECT_EQ(set[0].eye1x, 160);
    EXPECT_EQ(set[0].eye1y, 160);
    EXPECT_EQ(set[0].eye2x, 240);
    EXPECT_EQ(set[0].eye2y, 160);
    EXPECT_EQ(set[1].eye2x, 241);
    EXPECT_EQ(set[1].eye2y, 160);
    EXPECT_EQ(set[2].eye1x, 144);
    EXPECT_EQ(set[2].eye2x, 0);
    utilDestroySfbFaceSet(3, set);
}

TEST(FaceBeauty, ScalesFaceSets) {
    SFB_FACE face{};
    face.x = 301, face.width = 100, face.eye1x = 999, face.word20 = 301;
    int32_t pts[4] = {301, 3, 1000, 1};
    face.points = pts;
    face.pointCount = 2;
    int dummy;
    // The points and this target live on the stack, so releasing the scaled set must free neither.
    face.shared = &dummy;
    SFB_FACE* out = nullptr;
    ASSERT_EQ(utilScaleSfbFaceSet(&face, 1, &out, 1000, 500), 1);
    EXPECT_EQ(out->x, 150);
    EXPECT_EQ(out->width, 50);
    EXPECT_EQ(out->eye1x, 499);
    EXPECT_EQ(out->word20, 301);
    EXPECT_EQ(out->points[0], 150);
    EXPECT_EQ(out->points[2], 500);
    EXPECT_NE(out->points, pts);
    EXPECT_EQ(out->shared, &dummy);
    utilDestroySfbFaceSet(1, out);
}

TEST(FaceBeauty, RelativeValueAndConfig) {
    // 128 is neutral: below it the value shrinks towards 0, above it it moves towards 255, as in
    // 100 + 155 x 64 / 128 = 177, fraction dropped.
    EXPECT_EQ(SFB_getRelativeValue(100, 64), 50);
    EXPECT_EQ(SFB_getRelativeValue(100, 192), 177);
    EXPECT_EQ(SFB_getRelativeValue(100, 128), 100);
    EXPECT_EQ(SFB_getRelativeValue(100, 0), 0);
    EXPECT_EQ(SFB_getRelativeValue(100, 255), 100 + 155 * 127 / 128);
    _SFB_ENGINE_CFG cfg;
    // With this fill, the zeros expected below can only come from initSfbeCfg.
    std::memset(&cfg, 0xEE, sizeof cfg);
    initSfbeCfg(&cfg);
    int32_t v;
    std::memcpy(&v, cfg.bytes + 12, 4);
    EXPECT_EQ(v, 120);
    EXPECT_EQ(cfg.bytes[87], 254);
    EXPECT_EQ(cfg.bytes[89], 87);
    std::memcpy(&v, cfg.bytes + 128, 4);
    EXPECT_EQ(v, 122);
    EXPECT_EQ(cfg.bytes[135], 0);
    EXPECT_EQ(cfg.bytes[40], 0);
}

}  // namespace
