// The pipeline on a real pre-calculation of the library: the main pass uses a fresh analysis
// of the pixels once an earlier stage changed them; which stacks read only that one.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "CorrectionPipeline.h"
#include "LMVLibraryEntries.h"
#include "PipelineFormats.h"
#include "PipelineSeams.h"
#include "PrecalcParams.h"

namespace {

// Shared by the fixture and both seam lambdas. Its address also serves as the platform handle that
// precalcPlatform returns, so the library seam can ignore its argument and hand back this same
// table.
LMVLibraryEntries gEntries;

class pipeline_RealPrecalc : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOLOAD yields a handle only if the library is already in the process, so a missing
        // link fails the assertion below instead of loading a copy here. The dlclose further down
        // drops just the reference taken here; the linked library stays mapped.
        void* handle = dlopen("libLumoraPro.so", RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(handle, nullptr) << "the test program is linked with the library";
        libraries.lmv = bindLibraryFunctions(handle);
        dlclose(handle);
        // Starts from an empty table, so no entry or engine pointer of an earlier test survives
        // into this one.
        gEntries = LMVLibraryEntries();
        bindLinkedLMVLibrary(&gEntries);
        libraries.engine = gEntries.LMV_CreateEngine();
        gEntries.engine = libraries.engine;
        resetPipelineSeams();
        pipelineSeams().precalcPlatform = [](PrecalcParams*) {
            return reinterpret_cast<LMVPlatformImpl*>(&gEntries);
        };
        pipelineSeams().library = [](LMVPlatformImpl*) -> const LMVLibraryEntries* {
            return &gEntries;
        };
        // Values stay within 20 to 79, which leaves headroom for brightening without clipping. For
        // x=10, y=5, k=1 the sum is 30+10+11=51, giving 71; at x=13 it reaches 60 and wraps to 20.
        pixels.resize(static_cast<size_t>(W) * H * 3);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int k = 0; k < 3; ++k)
                    pixels[(static_cast<size_t>(y) * W + x) * 3 + k] =
                        static_cast<uint8_t>(20 + (x * 3 + y * 2 + 11 * k) % 60);
    }
    void TearDown() override {
        resetPipelineSeams();
        gEntries.LMV_DestroyEngine(libraries.engine);
    }

    // Describes the interleaved buffer as three channel pointers one byte apart, so channel k of
    // pixel (x, y) is data[k][y * 480 + x * 3]. The view borrows the vector's memory and is valid
    // only while that is not reallocated.
    LMVImageTransfer transfer() {
        LMVImageTransfer t;
        std::memset(&t, 0, sizeof t);
        t.width = W;
        t.height = H;
        t.stride = W * 3;
        t.bytesPerPixel = 3;
        t.data[0] = pixels.data();
        t.data[1] = pixels.data() + 1;
        t.data[2] = pixels.data() + 2;
        return t;
    }

    static constexpr int W = 160, H = 120;
    LMVPlatformLibraries libraries;
    std::vector<uint8_t> pixels;
};

TEST_F(pipeline_RealPrecalc, ExposureRunsOnTheAnalysis) {
    PrecalcParams precalc(&libraries);
    LMVImageTransfer view = transfer();
    ASSERT_EQ(
        precalc.precalculateParams(&view, &view, nullptr, -1, "", false, nullptr, true, false,
                                   false, false, false, false, false, 0, nullptr, 0, "", nullptr),
        0);
    ASSERT_NE(precalc.getLMVProfile(), nullptr);

    // Both passes share the one pre-calculation made from the untouched pixels, which is why the
    // buffer is put back at the end of each pass. Only the flag differs: iPreprocessEV is 1 both
    // times.
    for (bool preStep : {false, true}) {
        std::vector<uint8_t> before = pixels;
        ParametersLMStack stack(1);
        LMVParams zero;
        std::memset(&zero, 0, sizeof zero);
        stack.layers[0].FromLMVParams(&zero);
        ParametersLM& run = stack.layers[0];
        run.lmOpacity = 100;
        run.exposureOn = 1;
        run.strength = 100;
        run.bPreprocessEV = preStep;
        run.iPreprocessEV = 1;
        LumoraImageTransfer image = makeLumoraImageTransfer(pixels.data(), 0, W, H, W * 3, 3);
        EXPECT_TRUE(applyCorrectionToBufferStacked(image, nullptr, &stack, &precalc, nullptr,
                                                   nullptr, 2, 11, nullptr, nullptr));
        // The correction writes in place, so the copy taken earlier is the reference. Comparing
        // sums over all 57,600 bytes checks overall brightening and lets single pixels go either
        // way.
        long long sumBefore = 0, sumAfter = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            sumBefore += before[i];
            sumAfter += pixels[i];
        }
        EXPECT_GT(sumAfter, sumBefore) << "pre-step " << preStep;
        pixels = before;
    }
}

// Checks the decision alone, on stacks built by hand: no pixels, engine or library are involved.
// Cases come in pairs where a switch also needs a non-zero amount.
TEST(pipeline_FreshAnalysis, ServesTheStackWhenItsFirstRunChangesThePixelsFirstAndNoMaskFollows) {
    int look = 0;  // any look context will do: only whether the run has one counts
    struct Case {
        const char* name;
        std::function<void(ParametersLMStack&)> set;
        bool serves;
    };
    const Case cases[] = {
        {"nothing before the pass", [](ParametersLMStack&) {}, false},
        {"AI white balance", [](ParametersLMStack& s) { s.layers[0].dp2_bEnable = true; }, true},
        {"exposure pre-step", [](ParametersLMStack& s) { s.layers[0].bPreprocessEV = true; }, true},
        {"dynamic tone at 0",
         [](ParametersLMStack& s) {
             // The flag alone does not count: with amount 0 the answer is false, with 50 it is
             // true.
             s.layers[0].bDynamic = true;
             s.layers[0].iDynamic = 0;
         },
         false},
        {"dynamic tone",
         [](ParametersLMStack& s) {
             s.layers[0].bDynamic = true;
             s.layers[0].iDynamic = 50;
         },
         true},
        {"an input look",
         [&](ParametersLMStack& s) {
             s.layers[0].lutContexts[LUT_SKY] = reinterpret_cast<LutContext*>(&look);
             s.layers[0].iBuiltinInLutSky = 40;
         },
         true},
        {"an input look at 0",
         [&](ParametersLMStack& s) {
             s.layers[0].lutContexts[LUT_SKY] = reinterpret_cast<LutContext*>(&look);
             s.layers[0].iBuiltinInLutSky = 0;
         },
         false},
        {"a masked second run",
         [](ParametersLMStack& s) {
             // The pre-step alone would give true, as in the case above, so the false expected
             // here comes from the mask on the second run.
             s.layers[0].bPreprocessEV = true;
             s.masks[1].type = MASK_RADIAL;
         },
         false},
        {"a skipped image",
         [](ParametersLMStack& s) {
             s.layers[0].bPreprocessEV = true;
             s.skip = true;
         },
         false},
    };
    for (const Case& c : cases) {
        // Two runs in each case, so that masks[1] exists, and a new stack each time, so that no
        // setting leaks into the next case.
        ParametersLMStack stack(2);
        LMVParams zero;
        std::memset(&zero, 0, sizeof zero);
        for (ParametersLM& run : stack.layers) run.FromLMVParams(&zero);
        c.set(stack);
        EXPECT_EQ(freshAnalysisServesStack(stack), c.serves) << c.name;
    }
}

}  // namespace
