// The top-of-head parameter file: "key = number" lines, ";" comments, read in the classic
// locale whatever the process's numeric locale is.
#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>

#include "FileChecks.h"
#include "LMVAutoCrop.h"

namespace {

// The comparisons are negated so that NaN, for which both are false, ends in the first branch as
// INT_MIN. Converting a NaN or an out-of-range double to int would be undefined. 2.9 gives 2 and
// -2.9 gives -2.
int truncated(double v) {
    // Toward zero, held to the range of int.
    if (!(v > double(INT_MIN))) return INT_MIN;
    if (!(v < double(INT_MAX))) return INT_MAX;
    return int(v);
}

bool usableAperture(int v) {
    return v >= 3 && v % 2 == 1;
}

// Finds the key by exact, case-sensitive comparison and writes through the member pointer,
// integers first. An unknown key changes nothing, and a key given twice keeps its last value.
void store(LMVTOPHEADParams* p, const std::string& key, double v) {
    struct IntKey {
        const char* name;
        int LMVTOPHEADParams::*field;
    };
    struct DoubleKey {
        const char* name;
        double LMVTOPHEADParams::*field;
    };
    static const IntKey ints[] = {{"disable", &LMVTOPHEADParams::disable},
                                  {"y_median_window", &LMVTOPHEADParams::y_median_window},
                                  {"y_threshold_offset", &LMVTOPHEADParams::y_threshold_offset},
                                  {"y_adaptive_gaussian", &LMVTOPHEADParams::y_adaptive_gaussian},
                                  {"shift_trG", &LMVTOPHEADParams::shift_trG},
                                  {"dilation_kernel", &LMVTOPHEADParams::dilation_kernel},
                                  {"L3_max", &LMVTOPHEADParams::L3_max}};
    static const DoubleKey doubles[] = {
        {"shift", &LMVTOPHEADParams::shift},
        {"shift1", &LMVTOPHEADParams::shift1},
        {"delta_max", &LMVTOPHEADParams::delta_max},
        {"k1_max", &LMVTOPHEADParams::k1_max},
        {"k1_min", &LMVTOPHEADParams::k1_min},
        {"k2_min", &LMVTOPHEADParams::k2_min},
        {"k3_max", &LMVTOPHEADParams::k3_max},
        {"k1_min_grad", &LMVTOPHEADParams::k1_min_grad},
        {"k2_min_grad", &LMVTOPHEADParams::k2_min_grad},
        {"k3_max_grad", &LMVTOPHEADParams::k3_max_grad},
        {"search_area_width_factor", &LMVTOPHEADParams::search_area_width_factor},
        {"target_gap_min", &LMVTOPHEADParams::target_gap_min},
        {"rel_gap_diff_min", &LMVTOPHEADParams::rel_gap_diff_min},
        {"shift2scale", &LMVTOPHEADParams::shift2scale}};
    for (const IntKey& k : ints)
        if (key == k.name) {
            p->*k.field = truncated(v);
            return;
        }
    for (const DoubleKey& k : doubles)
        if (key == k.name) {
            p->*k.field = v;
            return;
        }
}

}  // namespace

// Fills a local record that starts from the defaults and copies it out only at the end, so a false
// answer leaves *params untouched and a key absent from the file keeps its default.
bool LMVAutoCrop::readTopHeadParams(const char* path, LMVTOPHEADParams* params) {
    if (!path || !params || !filecheck::whyNotRegular(path).empty()) return false;
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) return false;
    LMVTOPHEADParams read;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == ';') continue;
        std::istringstream items(line);
        items.imbue(std::locale::classic());
        std::string word;
        char separator = 0;
        double value = 0;
        // The word ends at white space, so the key needs a space after it: "shift = 0.25" and
        // "shift =0.25" are read, while "shift=0.25" is one word and the line is skipped. Text
        // after the number is ignored.
        if ((items >> word >> separator >> value) && separator == '=') store(&read, word, value);
    }
    // Median and adaptive apertures must be odd and at least 3.
    const LMVTOPHEADParams defaults;
    // OpenCV's median and adaptive filters refuse other sizes with an exception. An unusable
    // value, such as 4, goes back to its own default without affecting the other keys.
    if (!usableAperture(read.y_median_window)) read.y_median_window = defaults.y_median_window;
    if (!usableAperture(read.y_adaptive_gaussian))
        read.y_adaptive_gaussian = defaults.y_adaptive_gaussian;
    *params = read;
    return true;
}
