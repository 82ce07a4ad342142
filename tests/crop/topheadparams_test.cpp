// The top-of-head parameter file: line forms, keys, truncation, the classic locale.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <locale>
#include <string>

#include "LMVAutoCrop.h"

namespace {

struct ParamsFile {
    QTemporaryDir dir;
    std::string path;
    explicit ParamsFile(const std::string& text) {
        path = dir.filePath("lmvautocrop.ini").toStdString();
        std::ofstream(path, std::ios::binary) << text;
    }
    LMVTOPHEADParams read() const {
        LMVTOPHEADParams p;
        p.shift = -1;  // overwritten by the defaults
        EXPECT_TRUE(LMVAutoCrop::readTopHeadParams(path.c_str(), &p));
        return p;
    }
};

TEST(TopHeadParams, LineForms) {
    struct Case {
        const char* line;
        double shift;
    } cases[] = {{"shift = 0.3\n", 0.3},      {"shift =0.3\n", 0.3},
                 {"shift=0.3\n", 0.25},       {"shift= 0.3\n", 0.25},
                 {"; shift = 0.3\n", 0.25},   {"   ; shift = 0.3\n", 0.25},
                 {"Shift = 0.3\n", 0.25},     {"shift = 0.3 ; wider\n", 0.3},
                 {"\tshift\t=\t3e-1\n", 0.3}, {"shift = 0.1\nshift = 0.2\n", 0.2},
                 {"shift = abc\n", 0.25},     {"shift : 0.3\n", 0.25},
                 {"shift = 0.3", 0.3}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ParamsFile(c.line).read().shift, c.shift) << c.line;
}

TEST(TopHeadParams, IntegerFieldsTruncateAndAperturesStayUsable) {
    const LMVTOPHEADParams p =
        ParamsFile(
            "L3_max = -2.5\ndilation_kernel = 7.9\ndisable = 1\nk1_max = 2\n"
            "search_area_width_factor = 1.5\nshift2scale = -4\nshift_trG = 1e30\n")
            .read();
    EXPECT_EQ(p.L3_max, -2);
    EXPECT_EQ(p.dilation_kernel, 7);
    EXPECT_EQ(p.disable, 1);
    EXPECT_EQ(p.k1_max, 2.0);
    EXPECT_EQ(p.search_area_width_factor, 1.5);
    EXPECT_EQ(p.shift2scale, -4.0);
    EXPECT_EQ(p.shift_trG, 2147483647) << "held to the range of int";
    EXPECT_EQ(p.y_median_window, 31);

    // Median and adaptive apertures: odd and at least 3, else the built-in value.
    struct Case {
        const char* text;
        int median, adaptive;
    } cases[] = {{"y_median_window = 15.9\ny_adaptive_gaussian = 3\n", 15, 3},
                 {"y_median_window = 16\ny_adaptive_gaussian = 1\n", 31, 5},
                 {"y_median_window = -3\ny_adaptive_gaussian = 0\n", 31, 5}};
    for (const Case& c : cases) {
        const LMVTOPHEADParams q = ParamsFile(c.text).read();
        EXPECT_EQ(q.y_median_window, c.median) << c.text;
        EXPECT_EQ(q.y_adaptive_gaussian, c.adaptive) << c.text;
    }
}

TEST(TopHeadParams, EmptyMissingAndRefused) {
    const LMVTOPHEADParams defaults;
    const LMVTOPHEADParams empty = ParamsFile("").read();
    EXPECT_EQ(empty.shift, defaults.shift);
    EXPECT_EQ(empty.k2_min_grad, defaults.k2_min_grad);
    EXPECT_EQ(empty.L3_max, defaults.L3_max);

    LMVTOPHEADParams untouched;
    untouched.shift = 9;
    EXPECT_FALSE(LMVAutoCrop::readTopHeadParams("/nonexistent/lmvautocrop.ini", &untouched));
    EXPECT_EQ(untouched.shift, 9);
    EXPECT_FALSE(LMVAutoCrop::readTopHeadParams(nullptr, &untouched));
    const ParamsFile file("shift = 0.3\n");
    EXPECT_FALSE(LMVAutoCrop::readTopHeadParams(file.path.c_str(), nullptr));
}

// A process-wide locale whose decimal separator is a comma.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(TopHeadParams, DecimalPointWhateverTheProcessLocale) {
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const LMVTOPHEADParams p = ParamsFile("k3_max = 0.125\n").read();
    std::locale::global(previous);
    EXPECT_EQ(p.k3_max, 0.125);
}

}  // namespace
