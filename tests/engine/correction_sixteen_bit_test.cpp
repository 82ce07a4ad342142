#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "unified_correction.h"

namespace {

// Every level of each channel in turn, the other two held at a low, a middle and a top level,
// in pixels of `step` samples; a fourth sample, when there is one, holds a marker.
std::vector<uint16_t> everyLevelImage(int32_t step, int32_t* rows) {
    const uint16_t others[3] = {0, 30000, 65535};
    *rows = 9;
    std::vector<uint16_t> px(static_cast<size_t>(65536) * step * *rows);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) {
            uint16_t* row = px.data() + static_cast<size_t>(3 * c + k) * 65536 * step;
            for (int32_t s = 0; s < 65536; ++s) {
                uint16_t* p = row + static_cast<size_t>(s) * step;
                for (int j = 0; j < 3; ++j) p[j] = j == c ? static_cast<uint16_t>(s) : others[k];
                if (step == 4) p[3] = 0xBEEF;
            }
        }
    return px;
}

TEST(CorrectionFirstPass16, TabledFormMatchesTheDirectRuleForEveryLevel) {
    struct Case {
        const char* name;
        FirstPass16 pass;
        int32_t step;
    };
    const Case cases[] = {
        {"neutral cast with levels", {true, true, 0, 0, 1000, {1000, 1000, 1000}}, 3},
        {"cast overflowing in red", {true, true, 200 * 256, 12 * 256, 1187, {1250, 980, 760}}, 4},
        {"cast without levels", {true, false, 30 * 256, 0, 1000, {1400, 1000, 600}}, 3},
        {"negative and large factors", {true, true, 0, 5 * 256, 1500, {-300, 2000, 1000}}, 3},
        {"extreme factors", {true, true, 255 * 256, 0, 1000, {1000000, 0, -1000000}}, 4},
        {"levels alone", {false, true, 40 * 256, 10 * 256, 1320, {1000, 1000, 1000}}, 3},
        {"levels with no gain", {false, true, 0, 0, 0, {1000, 1000, 1000}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t rows = 0;
        std::vector<uint16_t> tabled = everyLevelImage(c.step, &rows);
        std::vector<uint16_t> direct = tabled;
        const std::vector<uint16_t> source = tabled;
        const int32_t stride = 65536 * c.step;
        FirstPass16Rows(tabled.data(), tabled.data() + 1, tabled.data() + 2, 65536, rows, c.step,
                        stride, c.pass, true);
        FirstPass16Rows(direct.data(), direct.data() + 1, direct.data() + 2, 65536, rows, c.step,
                        stride, c.pass, false);
        ASSERT_NE(direct, source);
        size_t mismatches = 0;
        for (size_t i = 0; i < direct.size(); ++i) {
            if (tabled[i] != direct[i] && mismatches++ < 5) {
                ADD_FAILURE() << "sample " << i % c.step << " of pixel " << i / c.step << ": "
                              << tabled[i] << " tabled, " << direct[i] << " direct";
            }
        }
        EXPECT_EQ(mismatches, 0u);
        if (c.step == 4) {
            for (size_t i = 3; i < direct.size(); i += 4) ASSERT_EQ(tabled[i], 0xBEEF);
        }
    }
}

}  // namespace
