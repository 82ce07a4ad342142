// The background mask manager: one library build per mask key, the preview mask sampled from
// the full one, the kept original copy.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BGMaskManager.h"
#include "pipeline_support.h"

namespace {

// Runs BGMaskManager against a spy in place of the library, which counts the mask builds and keeps
// the settings of the last one. Each test starts with a 400 x 300 full image and a 120 x 90
// preview and may swap them in the spy's world before asking for masks. The two vectors own the
// pixels and the world only points into them, so they must live as long as the images are in use.
class bgmask_Manager : public ::testing::Test {
protected:
    void SetUp() override {
        spy::World& w = spy::install();
        loadImages(w, 400, 300, 120, 90);
    }
    void TearDown() override { spy::uninstall(); }

    // Assigning may move the vectors' memory, so both transfers are made afresh afterwards.
    void loadImages(spy::World& w, int fw, int fh, int pw, int ph) {
        full.assign(static_cast<size_t>(fw) * fh * 3, 50);
        preview.assign(static_cast<size_t>(pw) * ph * 3, 50);
        w.imageLoaded = true;
        w.fullWidth = fw;
        w.fullHeight = fh;
        w.hasFullImage = w.hasPreviewImage = true;
        w.fullImage = transfer(full.data(), fw, fh);
        w.previewImage = transfer(preview.data(), pw, ph);
    }
    static LMVImageTransfer transfer(uint8_t* px, int w, int h) {
        LMVImageTransfer t;
        // Clearing first leaves the unset fields, such as the other data pointers, at zero.
        std::memset(&t, 0, sizeof t);
        t.width = w;
        t.height = h;
        t.stride = w * 3;
        t.bytesPerPixel = 3;
        t.data[0] = px;
        return t;
    }
    static LMVParams layer(int maskParam, int minArea) {
        LMVParams p;
        std::memset(&p, 0, sizeof p);
        p.bgm_iMaskParam = maskParam;
        p.bgm_iMinArea = minArea;
        return p;
    }
    std::vector<uint8_t> full, preview;
};

// The key is made of the mask parameter and the smallest area. Full and preview share one build,
// and a changed exposure needs none; going from 12 to 13 in the area makes the second.
TEST_F(bgmask_Manager, SameKeyBuildsOnce) {
    spy::World& w = spy::world();
    BGMaskManager m(spy::platform(), spy::precalc());
    LMVParams p = layer(3, 12);
    ASSERT_NE(m.getBGMask(&p, true), nullptr);
    ASSERT_NE(m.getBGMask(&p, false), nullptr);
    p.bgm_iExposure = 40;  // not part of the key
    ASSERT_NE(m.getBGMask(&p, true), nullptr);
    EXPECT_EQ(w.fillMaskCalls, 1);
    EXPECT_TRUE(m.maskParamsAreCurrent(&p));
    p.bgm_iMinArea = 13;
    // Asking whether the mask is current only compares; the rebuild comes with the next getBGMask.
    EXPECT_FALSE(m.maskParamsAreCurrent(&p));
    ASSERT_NE(m.getBGMask(&p, true), nullptr);
    EXPECT_EQ(w.fillMaskCalls, 2);

    const LMVBGMASKPARAM& s = w.lastMaskSettings;
    EXPECT_EQ(s.version, 7);
    // The mask parameter, 3, travels in unused[0], so that field does carry a value.
    EXPECT_EQ(s.unused[0], 3);
    EXPECT_EQ(s.unused[1], 100);
    EXPECT_EQ(s.fillHoles, 1);
    EXPECT_EQ(s.removeSmallBackground, 0);
    EXPECT_EQ(s.removeSmallSubject, 1);
    EXPECT_EQ(s.smallestSubject, 13);
    EXPECT_EQ(s.connectivity, 4);
}

TEST_F(bgmask_Manager, PreviewSamplesTheFullMask) {
    spy::World& w = spy::world();
    loadImages(w, 4000, 3000, 1200, 900);
    BGMaskManager m(spy::platform(), spy::precalc());
    LMVParams p = layer(1, 1);
    const uint8_t* fullMask = m.getBGMask(&p, true);
    // Both pointers are read below, so this call must leave the full mask in place.
    const uint8_t* previewMask = m.getBGMask(&p, false);
    ASSERT_TRUE(fullMask && previewMask);
    EXPECT_EQ(m.previewWidth(), 1200);
    EXPECT_EQ(m.previewHeight(), 900);
    for (int i : {0, 1, 2, 449, 898, 899})
        for (int j : {0, 1, 2, 3, 601, 1198, 1199}) {
            // Positions are rounded down: the last column, 1199, reads column 3996 of the full
            // mask, and the last row, 899, reads row 2996.
            const int x = 4000 * j / 1200, y = 3000 * i / 900;
            ASSERT_EQ(previewMask[i * 1200 + j], fullMask[static_cast<size_t>(y) * 4000 + x])
                << i << "," << j;
        }
}

TEST_F(bgmask_Manager, KeptOriginalServesAfterTheFullImageIsGone) {
    spy::World& w = spy::world();
    BGMaskManager m(spy::platform(), spy::precalc());
    std::vector<uint8_t> original(400 * 300 * 4, 9);
    // Without a copy nothing can be made once only the preview is left.
    w.fullImage = w.previewImage;
    LMVParams p = layer(2, 5);
    EXPECT_EQ(m.getBGMask(&p, true), nullptr);
    EXPECT_EQ(w.fillMaskCalls, 0);
    m.createCopyOfOriginal(original.data(), 400 * 4, 400, 300);
    // Another key than the failed request, so the mask has to be built anew, this time from the
    // kept copy.
    LMVParams q = layer(2, 6);
    ASSERT_NE(m.getBGMask(&q, true), nullptr);
    EXPECT_EQ(w.fillMaskCalls, 1);
    EXPECT_EQ(m.fullWidth(), 400);
}

TEST_F(bgmask_Manager, SixteenBitSourceIsPackedAsRGB) {
    BGMaskManager m(spy::platform(), spy::precalc());
    // Ten pixels of four 16-bit channels make a row of 80 bytes, the stride passed below.
    std::vector<uint16_t> px(10 * 4 * 4, 0x1234);
    LMVParams p = layer(0, 0);
    EXPECT_TRUE(m.calcBGMaskFull(&p, reinterpret_cast<uint8_t*>(px.data()), 10, 4, 10 * 8, true,
                                 true, true));
    EXPECT_NE(m.getBGMask(&p, true), nullptr);
    EXPECT_FALSE(m.calcBGMaskFull(&p, nullptr, 10, 4, 80, false, false, false));
    // If the library lacks the entry, the call reports failure instead of calling through null.
    spy::world().library.LMV_FillBGMask = nullptr;
    EXPECT_FALSE(
        m.calcBGMaskFull(&p, reinterpret_cast<uint8_t*>(px.data()), 10, 4, 80, true, false, true));
}

}  // namespace
